/*
 * Gives callers access to a calibration store through a reference-counted COM object whose calls
 * build on earlier ones. OpenStore comes first; SelectInstrument picks the record the getters
 * read, SelectType takes the list EnumInstrument walks, and DefineType with DefineProbe prepares
 * RunEntry. A write goes from BeginWrite through SelectWriteType, SelectInstrument and the setters
 * to Finish. Its values gather in m_changes and go to the store in one Commit, so until then the
 * getters, which ask the store, do not show them.
 */
#include "calib_library_object.h"

#include <QApplication>
#include <QString>
#include <QThread>

#include <cmath>
#include <new>

#include "calibr_status.h"
#include "entry_dialog.h"

namespace calibr {
namespace {

using namespace kl58::platform;

constexpr uint8_t kNoKind = 0xFF;  // EnumInstrument's kind of a number never calibrated

// No exception may leave the object: its caller is another module, possibly not C++.
template <typename Body>
HRESULT Guarded(Body body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// Without a length, fromUtf16 reads up to the terminating zero, so the text must have one.
std::string Utf8(const char16_t* text) { return QString::fromUtf16(text).toStdString(); }

bool IsIndex(int32_t index) { return index >= 0 && index < COEFFICIENT_LIMIT; }

}  // namespace

HRESULT CCalibLibraryObject::QueryInterface(const IID& iid, void** object)
{
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == kl58::IID_ICalibLibrary) {
        *object = static_cast<kl58::ICalibLibrary*>(this);
        // The pointer handed out carries its own reference, which the caller must release.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CCalibLibraryObject::AddRef() { return ++m_references; }

ULONG CCalibLibraryObject::Release()
{
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const ULONG left = --m_references;
    if (left == 0) delete this;  // an unfinished write goes with the object
    return left;
}

HRESULT CCalibLibraryObject::OpenStore(const char16_t* storeName)
{
    return Guarded([&] {
        if (!storeName) return E_POINTER;
        // Everything tied to the previous store goes before the new one is opened, so a failed
        // open leaves no list, selection or gathered write behind. m_writeType may stay: it is
        // consulted only during a write, and BeginWrite clears it.
        m_listSelected = false;
        m_selected.reset();
        m_writing = false;
        m_changes.clear();
        m_definedType.reset();
        m_definedProbe.reset();
        return m_store.Open(Utf8(storeName));
    });
}

HRESULT CCalibLibraryObject::BeginWrite()
{
    return Guarded([&] {
        if (!m_store.IsOpen()) return CALIBR_E_NOSTORE;
        // A second BeginWrite is refused and leaves the values gathered so far in place; Finish or
        // OpenStore ends the write in progress.
        if (m_writing) return CALIBR_E_SEQUENCE;
        m_writing = true;
        m_writeType.reset();
        m_changes.clear();
        m_selected.reset();  // a write names its own record
        return S_OK;
    });
}

HRESULT CCalibLibraryObject::SelectType(const char16_t* typeName)
{
    return Guarded([&] {
        if (!typeName) return E_POINTER;
        if (!m_store.IsOpen()) return CALIBR_E_NOSTORE;
        // Cleared first, so that EnumInstrument refuses the list if filling it fails or throws
        // half way.
        m_listSelected = false;
        HRESULT status = m_store.ListInstruments(Utf8(typeName), m_list);
        m_listSelected = SUCCEEDED(status);
        return status;
    });
}

HRESULT CCalibLibraryObject::ReservedSlot6() { return E_NOTIMPL; }

HRESULT CCalibLibraryObject::SelectInstrument(const char16_t* typeName, const char16_t* number,
                                              const char16_t* probeName, int32_t create)
{
    return Guarded([&] {
        if (!typeName || !number || !probeName) return E_POINTER;
        if (create != 0 && create != 1) return E_INVALIDARG;
        if (!m_store.IsOpen()) return CALIBR_E_NOSTORE;
        // From here on a failing call leaves nothing selected, so a caller that ignores the status
        // cannot go on reading or writing the previous instrument.
        m_selected.reset();
        InstrumentKey key{Utf8(typeName), Utf8(number), Utf8(probeName)};
        if (key.type.empty() || key.probe.empty()) return E_INVALIDARG;
        // Within a write the type must have been named by SelectWriteType, and the record must be
        // of that type.
        if (m_writing && !m_writeType) return CALIBR_E_SEQUENCE;
        if (m_writing && key.type != *m_writeType) return E_INVALIDARG;

        // A record created earlier in this write is in m_changes but not yet in the store, where
        // the search would not find it.
        const bool gathered = m_writing && m_changes.count(key) > 0;
        HRESULT status = gathered ? S_OK : m_store.FindRecord(key);
        // Only a record that is not found is created; another failure is returned as it is.
        if (status == CALIBR_E_NOTFOUND && create) {
            // Inside a write the record is made with the write; outside it at once.
            if (m_writing) {
                // operator[] inserts an empty Calibration, so the record goes to Commit even if no
                // setter follows.
                m_changes[key];
                status = S_OK;
            } else {
                status = m_store.Commit(std::map<InstrumentKey, Calibration>{{key, Calibration{}}});
            }
        }
        if (SUCCEEDED(status)) m_selected = std::move(key);
        return status;
    });
}

HRESULT CCalibLibraryObject::EnumInstrument(int32_t position, uint8_t* kind, int32_t* probeCount,
                                            const char16_t** number)
{
    return Guarded([&] {
        if (!number) return E_POINTER;
        if (!m_listSelected) return CALIBR_E_SEQUENCE;
        if (position < 0 || static_cast<size_t>(position) >= m_list.size()) {
            return CALIBR_E_NOTFOUND;
        }
        const InstrumentSummary& entry = m_list[static_cast<size_t>(position)];
        // The object owns the text: the pointer returned holds until the next successful call
        // replaces it or the object goes, so a caller that needs the number longer must copy it.
        m_enumNumber = QString::fromStdString(entry.number).toStdU16String();
        *number = m_enumNumber.c_str();
        if (kind) *kind = entry.latestKind.value_or(kNoKind);
        if (probeCount) *probeCount = entry.probeCount;
        return S_OK;
    });
}

// Nothing is kept between calls: reading eight coefficients asks the store for the whole record
// eight times.
HRESULT CCalibLibraryObject::ReadSelected(Calibration& calibration)
{
    if (!m_store.IsOpen()) return CALIBR_E_NOSTORE;
    if (!m_selected) return CALIBR_E_SEQUENCE;
    return m_store.ReadCalibration(*m_selected, calibration);
}

HRESULT CCalibLibraryObject::GetCoefficient(int32_t index, float* singleValue, double* value)
{
    return Guarded([&] {
        if (!value) return E_POINTER;
        if (!IsIndex(index)) return E_INVALIDARG;
        Calibration calibration;
        HRESULT status = ReadSelected(calibration);
        if (FAILED(status)) return status;
        auto found = calibration.coefficients.find(index);
        // A record may hold some coefficients and lack others. For a missing one both outputs stay
        // as the caller left them.
        if (found == calibration.coefficients.end()) return CALIBR_E_NOTFOUND;
        *value = found->second;
        if (singleValue) *singleValue = static_cast<float>(found->second);
        return S_OK;
    });
}

HRESULT CCalibLibraryObject::ReservedSlot10() { return E_NOTIMPL; }

HRESULT CCalibLibraryObject::SelectWriteType(int32_t mode, const char16_t* typeName)
{
    return Guarded([&] {
        if (!typeName) return E_POINTER;
        if (!m_writing) return CALIBR_E_SEQUENCE;
        std::string type = Utf8(typeName);
        if (mode != kl58::CALIB_WRITE_COEFFICIENTS || type.empty()) return E_INVALIDARG;
        m_writeType = std::move(type);
        // The selected record may be of another type, so it must be selected again. Records
        // already gathered stay in m_changes.
        m_selected.reset();
        return S_OK;
    });
}

// Null outside a write or before a record is selected in it; the setters answer that with
// CALIBR_E_SEQUENCE. For a record not yet touched in this write, operator[] adds an empty entry,
// so the entry holds what the setters put there and not the values already stored.
Calibration* CCalibLibraryObject::WriteTarget()
{
    return m_writing && m_selected ? &m_changes[*m_selected] : nullptr;
}

// Overwrites the kind, while SetDate and SetCoefficient fill it only when unset, so the order of
// these calls does not matter: SetDate, MarkTyped, SetCoefficient ends as KIND_TYPED.
HRESULT CCalibLibraryObject::MarkTyped()
{
    return Guarded([&] {
        Calibration* target = WriteTarget();
        if (!target) return CALIBR_E_SEQUENCE;
        target->kind = KIND_TYPED;
        return S_OK;
    });
}

HRESULT CCalibLibraryObject::SetDate(DATE date)
{
    return Guarded([&] {
        // Tested before WriteTarget, which could otherwise add an entry to m_changes for a refused
        // date.
        if (!std::isfinite(date)) return E_INVALIDARG;
        Calibration* target = WriteTarget();
        if (!target) return CALIBR_E_SEQUENCE;
        target->date = date;
        if (!target->kind) target->kind = KIND_MEASURED;
        return S_OK;
    });
}

HRESULT CCalibLibraryObject::SetCoefficient(int32_t index, double value)
{
    return Guarded([&] {
        if (!IsIndex(index)) return E_INVALIDARG;
        Calibration* target = WriteTarget();
        if (!target) return CALIBR_E_SEQUENCE;
        target->coefficients[index] = value;
        if (!target->kind) target->kind = KIND_MEASURED;
        return S_OK;
    });
}

// The common body of GetKind and GetDate: the member pointer says which optional field of the
// record to hand out, and its type fixes Value.
template <typename Value>
HRESULT CCalibLibraryObject::ReadOptional(Value* out, std::optional<Value> Calibration::*field)
{
    return Guarded([&] {
        if (!out) return E_POINTER;
        Calibration calibration;
        HRESULT status = ReadSelected(calibration);
        if (FAILED(status)) return status;
        const std::optional<Value>& stored = calibration.*field;
        if (!stored) return CALIBR_E_NOTFOUND;  // `out` keeps what the caller preset
        *out = *stored;
        return S_OK;
    });
}

HRESULT CCalibLibraryObject::GetKind(uint8_t* kind)
{
    return ReadOptional(kind, &Calibration::kind);
}

HRESULT CCalibLibraryObject::GetDate(DATE* date)
{
    return ReadOptional(date, &Calibration::date);
}

HRESULT CCalibLibraryObject::ReservedSlot17() { return E_NOTIMPL; }

HRESULT CCalibLibraryObject::ReservedSlot18() { return E_NOTIMPL; }

HRESULT CCalibLibraryObject::DefineType(const char16_t* typeName)
{
    return Guarded([&] {
        if (!typeName) return E_POINTER;
        if (!m_store.IsOpen()) return CALIBR_E_NOSTORE;
        std::string type = Utf8(typeName);
        if (type.empty()) return E_INVALIDARG;
        // A probe belongs to its type, so it is forgotten even when defining the new type fails;
        // RunEntry then refuses until DefineProbe succeeds again.
        m_definedProbe.reset();
        HRESULT status = m_store.DefineType(type);
        if (SUCCEEDED(status)) m_definedType = std::move(type);
        return status;
    });
}

HRESULT CCalibLibraryObject::DefineProbe(const char16_t* probeName, const char16_t* formula,
                                         int32_t count, const char16_t* const* names)
{
    return Guarded([&] {
        if (!probeName || !formula || (count > 0 && !names)) return E_POINTER;
        if (count < 0 || count > COEFFICIENT_LIMIT) return E_INVALIDARG;
        if (!m_store.IsOpen()) return CALIBR_E_NOSTORE;
        if (!m_definedType) return CALIBR_E_SEQUENCE;
        std::string probe = Utf8(probeName);
        if (probe.empty()) return E_INVALIDARG;
        // The definition is completed before the store is called, so a null among the names
        // returns with the store unchanged. With a count of 0, `names` itself may be null.
        ProbeDefinition definition{Utf8(formula), {}};
        for (int32_t index = 0; index < count; ++index) {
            if (!names[index]) return E_POINTER;
            definition.names.push_back(Utf8(names[index]));
        }
        HRESULT status = m_store.DefineProbe(*m_definedType, probe, definition);
        if (SUCCEEDED(status)) m_definedProbe = std::move(probe);
        return status;
    });
}

HRESULT CCalibLibraryObject::RunEntry()
{
    return Guarded([&] {
        if (!m_store.IsOpen()) return CALIBR_E_NOSTORE;
        if (!m_definedType || !m_definedProbe) return CALIBR_E_SEQUENCE;
        // Widgets exist only in a process with a QApplication, and only on its thread.
        auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
        // The cast gives null both when there is no application object and when it is a
        // QCoreApplication without widgets.
        if (!application || QThread::currentThread() != application->thread()) {
            return CALIBR_E_NOWINDOWS;
        }
        ProbeDefinition definition;
        // The object remembers only the two names, so the formula and the coefficient names come
        // from the store.
        HRESULT status = m_store.ReadProbe(*m_definedType, *m_definedProbe, definition);
        if (FAILED(status)) return status;
        CEntryDialog dialog(m_store, *m_definedType, *m_definedProbe, definition);
        // Blocks in its own event loop until the dialog closes. The outcome is judged by the saves
        // made, not by how it was closed; S_FALSE, for none, still counts as success in SUCCEEDED.
        dialog.exec();
        return dialog.SavedCount() > 0 ? S_OK : S_FALSE;
    });
}

HRESULT CCalibLibraryObject::Finish()
{
    return Guarded([&] {
        if (!m_writing) return S_FALSE;  // nothing gathered: nothing to commit
        HRESULT status = m_store.Commit(m_changes);
        // The write ends whatever status Commit returned: after a failure the gathered values are
        // gone and the caller starts again from BeginWrite. If Commit throws, these lines are
        // skipped and the write stays open. m_selected is kept, so the getters can read the record
        // afterwards.
        m_writing = false;
        m_writeType.reset();
        m_changes.clear();
        return status;
    });
}

}  // namespace calibr
