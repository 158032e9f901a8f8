// The recording calibration library: each object holds one object of the stand-in library and
// passes every call on to it, after noting the call and unless that operation is told to fail.
#include "support/recording_calib_library.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <new>
#include <set>
#include <type_traits>

#include "calibr/calib_library.h"
#include "calib_library_object.h"
#include "class_factory.h"

namespace kl58::test {
namespace {

using namespace kl58::platform;

// Turns a null-terminated UTF-16 text into UTF-8 for a note. A null pointer becomes "null", which
// reads the same as a text of that word.
std::string Text(const char16_t* text)
{
    return text ? QString::fromUtf16(text).toStdString() : std::string("null");
}

// The notes of the whole process: the driver connects anew for each operation, so one object
// sees only part of what a Setup does.
class CCallRecorder final : public ICallRecorder {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_ICallRecorder) return E_NOINTERFACE;
        *object = static_cast<ICallRecorder*>(this);
        // The pointer is handed out without AddRef, as the recorder lives in static storage and
        // nothing is counted.
        return S_OK;
    }
    // Fixed answers: no caller's Release can bring the recorder to its end.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT Calls(std::vector<std::string>* calls) override
    {
        if (!calls) return E_POINTER;
        // The caller gets a copy in place of whatever the vector held, so later calls do not
        // change it.
        std::lock_guard lock(m_mutex);
        *calls = m_calls;
        return S_OK;
    }
    HRESULT Clear() override
    {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
        m_failing.clear();
        // Objects alive now keep their old numbers: one made as number 3 still notes "release 3"
        // when it goes, even if the next object is "connect 1".
        m_objects = 0;
        return S_OK;
    }
    HRESULT Fail(const char* operation) override
    {
        if (!operation) return E_POINTER;
        std::lock_guard lock(m_mutex);
        // The bare operation name, spelt as Pass gets it; a name that matches none has no effect.
        // Asking twice is the same as once, and only Clear takes it back.
        m_failing.insert(operation);
        return S_OK;
    }

    // Notes the call; true when the operation is to fail.
    bool Note(const char* operation, const std::string& arguments)
    {
        std::lock_guard lock(m_mutex);
        // Empty arguments drop the parentheses, so OpenStore with an empty name is noted as
        // "OpenStore", while index 7 gives "GetCoefficient(7)".
        m_calls.push_back(arguments.empty() ? std::string(operation)
                                            : std::string(operation) + "(" + arguments + ")");
        return m_failing.count(operation) > 0;
    }
    // Notes a new object; returns its number.
    int NoteObject()
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back("connect " + std::to_string(++m_objects));
        return m_objects;
    }
    void NoteRelease(int object)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back("release " + std::to_string(object));
    }

private:
    // Guards the three members below, which all library objects share.
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::set<std::string> m_failing;
    int m_objects = 0;
};

CCallRecorder g_recorder;

// Each operation builds the text of its inputs and gives Pass the matching call on `m_inner`. The
// lambdas capture by reference, which holds because Pass runs them before it returns.
class CRecordingLibrary final : public ICalibLibrary {
public:
    // Takes over the reference of `inner`.
    explicit CRecordingLibrary(ICalibLibrary* inner) : m_inner(inner), m_number(g_recorder.NoteObject()) {}

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        // Answered here and not by `m_inner`: a pointer to the inner object would let calls go by
        // without a note.
        if (iid != IID_IUnknown && iid != IID_ICalibLibrary) return E_NOINTERFACE;
        *object = static_cast<ICalibLibrary*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        // `left` is a local because the object no longer exists at the return. The release is
        // noted first, while `m_number` can still be read, and the inner reference goes before the
        // wrapper itself.
        const ULONG left = --m_references;
        if (left == 0) {
            g_recorder.NoteRelease(m_number);
            m_inner->Release();
            delete this;
        }
        return left;
    }

    HRESULT OpenStore(const char16_t* storeName) override
    {
        return Pass("OpenStore", Text(storeName), [&] { return m_inner->OpenStore(storeName); });
    }
    HRESULT BeginWrite() override
    {
        return Pass("BeginWrite", "", [&] { return m_inner->BeginWrite(); });
    }
    HRESULT SelectType(const char16_t* typeName) override
    {
        return Pass("SelectType", Text(typeName), [&] { return m_inner->SelectType(typeName); });
    }
    HRESULT ReservedSlot6() override
    {
        return Pass("ReservedSlot6", "", [&] { return m_inner->ReservedSlot6(); });
    }
    HRESULT SelectInstrument(const char16_t* typeName, const char16_t* number,
                             const char16_t* probeName, int32_t create) override
    {
        // Texts are joined with ", " and not escaped, so a comma inside a name looks like a
        // separator.
        return Pass("SelectInstrument",
                    Text(typeName) + ", " + Text(number) + ", " + Text(probeName) + ", " +
                        std::to_string(create),
                    [&] { return m_inner->SelectInstrument(typeName, number, probeName, create); });
    }
    HRESULT EnumInstrument(int32_t position, uint8_t* kind, int32_t* probeCount,
                           const char16_t** number) override
    {
        return Pass("EnumInstrument", std::to_string(position),
                    [&] { return m_inner->EnumInstrument(position, kind, probeCount, number); });
    }
    HRESULT GetCoefficient(int32_t index, float* singleValue, double* value) override
    {
        return Pass("GetCoefficient", std::to_string(index),
                    [&] { return m_inner->GetCoefficient(index, singleValue, value); });
    }
    HRESULT ReservedSlot10() override
    {
        return Pass("ReservedSlot10", "", [&] { return m_inner->ReservedSlot10(); });
    }
    HRESULT SelectWriteType(int32_t mode, const char16_t* typeName) override
    {
        return Pass("SelectWriteType", std::to_string(mode) + ", " + Text(typeName),
                    [&] { return m_inner->SelectWriteType(mode, typeName); });
    }
    HRESULT MarkTyped() override
    {
        return Pass("MarkTyped", "", [&] { return m_inner->MarkTyped(); });
    }
    HRESULT SetDate(DATE date) override
    {
        // to_string writes six decimals: 2.5 is noted as "SetDate(2.500000)", and finer
        // differences do not show.
        return Pass("SetDate", std::to_string(date), [&] { return m_inner->SetDate(date); });
    }
    HRESULT SetCoefficient(int32_t index, double value) override
    {
        // The value is left out of the note, so two calls with index 7 and different values read
        // alike.
        return Pass("SetCoefficient", std::to_string(index),
                    [&] { return m_inner->SetCoefficient(index, value); });
    }
    HRESULT GetKind(uint8_t* kind) override
    {
        return Pass("GetKind", "", [&] { return m_inner->GetKind(kind); });
    }
    HRESULT GetDate(DATE* date) override
    {
        return Pass("GetDate", "", [&] { return m_inner->GetDate(date); });
    }
    HRESULT ReservedSlot17() override
    {
        return Pass("ReservedSlot17", "", [&] { return m_inner->ReservedSlot17(); });
    }
    HRESULT ReservedSlot18() override
    {
        return Pass("ReservedSlot18", "", [&] { return m_inner->ReservedSlot18(); });
    }
    HRESULT DefineType(const char16_t* typeName) override
    {
        return Pass("DefineType", Text(typeName), [&] { return m_inner->DefineType(typeName); });
    }
    HRESULT DefineProbe(const char16_t* probeName, const char16_t* formula, int32_t count,
                        const char16_t* const* names) override
    {
        // The note holds the number of names but not the names themselves.
        return Pass("DefineProbe", Text(probeName) + ", " + Text(formula) + ", " + std::to_string(count),
                    [&] { return m_inner->DefineProbe(probeName, formula, count, names); });
    }
    HRESULT RunEntry() override
    {
        return Pass("RunEntry", "", [&] { return m_inner->RunEntry(); });
    }
    HRESULT Finish() override
    {
        return Pass("Finish", "", [&] { return m_inner->Finish(); });
    }

private:
    ~CRecordingLibrary() = default;

    template <typename Call>
    HRESULT Pass(const char* operation, const std::string& arguments, Call call)
    {
        if (g_recorder.Note(operation, arguments)) return E_FAIL;
        // An operation with no failure asked for gives back the inner object's own result, whether
        // success or error.
        return call();
    }

    ICalibLibrary* m_inner;
    std::atomic<ULONG> m_references{1};
    int m_number;
};

ICalibLibrary* MakeRecording()
{
    auto* inner = new (std::nothrow) calibr::CCalibLibraryObject;
    if (!inner) return nullptr;
    auto* created = new (std::nothrow) CRecordingLibrary(inner);
    // No wrapper took over the inner reference, so it is given back here. The wrapper's
    // constructor did not run either, and no "connect" is noted.
    if (!created) inner->Release();
    return created;
}

calibr::CClassFactory g_factory(MakeRecording);

}  // namespace
}  // namespace kl58::test

extern "C" __attribute__((visibility("default"))) kl58::platform::HRESULT DllGetClassObject(
    const kl58::platform::CLSID& clsid, const kl58::platform::IID& iid, void** object)
{
    using namespace kl58::platform;
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != kl58::CLSID_CalibLibrary) return CLASS_E_CLASSNOTAVAILABLE;
    // The recorder is reached through the same entry point as the factory, so the test gets the
    // one inside this loaded library, the very object the wrappers write to. Other interfaces are
    // left to the factory to answer.
    if (iid == kl58::test::IID_ICallRecorder) {
        return kl58::test::g_recorder.QueryInterface(iid, object);
    }
    return kl58::test::g_factory.QueryInterface(iid, object);
}

// The runtime finds the entry point by name at run time, where a wrong signature would go
// unnoticed; here it stops the build.
static_assert(std::is_same_v<decltype(&DllGetClassObject), kl58::platform::DllGetClassObjectFn>,
              "the entry point must have the signature the runtime calls");
