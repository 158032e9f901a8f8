// The library's object behind ICalibLibrary: one open store, the type listed for enumeration,
// the selected record, the write gathered since BeginWrite and the type and probe defined for
// the entry window. A write reaches the store only at Finish; releasing the last reference
// without it discards the write. One thread uses an object at a time.
#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "calibr/calib_library.h"
#include "calib_store.h"

namespace calibr {

using kl58::platform::IID;
using kl58::platform::ULONG;

class CCalibLibraryObject final : public kl58::ICalibLibrary {
public:
    CCalibLibraryObject() = default;

    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT OpenStore(const char16_t* storeName) override;
    HRESULT BeginWrite() override;
    HRESULT SelectType(const char16_t* typeName) override;
    HRESULT ReservedSlot6() override;
    HRESULT SelectInstrument(const char16_t* typeName, const char16_t* number,
                             const char16_t* probeName, int32_t create) override;
    HRESULT EnumInstrument(int32_t position, uint8_t* kind, int32_t* probeCount,
                           const char16_t** number) override;
    HRESULT GetCoefficient(int32_t index, float* singleValue, double* value) override;
    HRESULT ReservedSlot10() override;
    HRESULT SelectWriteType(int32_t mode, const char16_t* typeName) override;
    HRESULT MarkTyped() override;
    HRESULT SetDate(DATE date) override;
    HRESULT SetCoefficient(int32_t index, double value) override;
    HRESULT GetKind(uint8_t* kind) override;
    HRESULT GetDate(DATE* date) override;
    HRESULT ReservedSlot17() override;
    HRESULT ReservedSlot18() override;
    HRESULT DefineType(const char16_t* typeName) override;
    HRESULT DefineProbe(const char16_t* probeName, const char16_t* formula, int32_t count,
                        const char16_t* const* names) override;
    HRESULT RunEntry() override;
    HRESULT Finish() override;

private:
    ~CCalibLibraryObject() = default;

    HRESULT ReadSelected(Calibration& calibration);
    // One optional field of the selected record; fails when the record has none.
    template <typename Value>
    HRESULT ReadOptional(Value* out, std::optional<Value> Calibration::*field);
    // The gathered change of the selected record, or null outside a write or without one.
    Calibration* WriteTarget();

    std::atomic<ULONG> m_references{1};
    CCalibStore m_store;

    std::vector<InstrumentSummary> m_list;  // snapshot taken by SelectType
    bool m_listSelected = false;
    std::u16string m_enumNumber;  // the text EnumInstrument handed out last

    std::optional<InstrumentKey> m_selected;

    bool m_writing = false;
    std::optional<std::string> m_writeType;
    std::map<InstrumentKey, Calibration> m_changes;

    std::optional<std::string> m_definedType;
    std::optional<std::string> m_definedProbe;
};

}  // namespace calibr
