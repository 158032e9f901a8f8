// The calibration library's interface, as its component exposes it. The order of declaration is
// the slot order of the component's table and must never change; slots 6, 10, 17 and 18 are
// occupied by operations the driver never calls.
//
// Every operation returns a status, negative for failure. Texts are zero-terminated UTF-16 owned
// by the caller, except the number EnumInstrument hands out, which stays the library's and is
// valid until the next call on the same interface or its release. Dates are OLE Automation
// dates. Coefficients are numbered 0 a1, 1 b1, 2 a2, 3 b2, 4 a3, 5 b3, 6 a4, 7 b4.
#pragma once

#include <cstdint>

#include "kl58platform/com_runtime.h"

namespace kl58 {

using platform::DATE;
using platform::HRESULT;

constexpr platform::CLSID CLSID_CalibLibrary =
    platform::MakeGuid("{6D7A20F4-E0D4-484F-B2AB-3593C5D10F99}");
constexpr platform::IID IID_ICalibLibrary =
    platform::MakeGuid("{67ADEA5F-67F6-4AA1-9634-F0003EBF196D}");

// The only write mode of SelectWriteType: calibration coefficients of one instrument type.
constexpr int32_t CALIB_WRITE_COEFFICIENTS = 1;

struct ICalibLibrary : platform::IUnknown {
    // Slot 3. Opens the named store; every other operation needs an open store.
    virtual HRESULT OpenStore(const char16_t* storeName) = 0;
    // Slot 4. Starts gathering a write; nothing reaches the store before Finish.
    virtual HRESULT BeginWrite() = 0;
    // Slot 5. Chooses the type whose instruments EnumInstrument lists; fails for an unknown type.
    virtual HRESULT SelectType(const char16_t* typeName) = 0;
    // Slot 6, never called by the driver.
    virtual HRESULT ReservedSlot6() = 0;
    // Slot 7. Chooses one instrument's calibration record for the reads and writes that follow.
    // create 0: fails when there is no record; create 1: makes the record (inside a write, at
    // Finish).
    virtual HRESULT SelectInstrument(const char16_t* typeName, const char16_t* number,
                                     const char16_t* probeName, int32_t create) = 0;
    // Slot 8. The instrument number at `position` (from 0, in number order) of the selected type;
    // fails past the end. `kind` (uint8) receives the kind of its latest calibration or 0xFF,
    // `probeCount` (int32) the number of its probe records; either may be null.
    virtual HRESULT EnumInstrument(int32_t position, uint8_t* kind, int32_t* probeCount,
                                   const char16_t** number) = 0;
    // Slot 9. Coefficient `index` of the selected record; fails when it is missing.
    // `singleValue` (float32, may be null) receives it rounded to single precision.
    virtual HRESULT GetCoefficient(int32_t index, float* singleValue, double* value) = 0;
    // Slot 10, never called by the driver.
    virtual HRESULT ReservedSlot10() = 0;
    // Slot 11. Names what the open write writes: CALIB_WRITE_COEFFICIENTS of `typeName`.
    virtual HRESULT SelectWriteType(int32_t mode, const char16_t* typeName) = 0;
    // Slot 12. The calibration being written was typed by hand (kind 0), not measured (kind 1).
    virtual HRESULT MarkTyped() = 0;
    // Slot 13. Date of the calibration being written.
    virtual HRESULT SetDate(DATE date) = 0;
    // Slot 14. One coefficient of the calibration being written.
    virtual HRESULT SetCoefficient(int32_t index, double value) = 0;
    // Slot 15. Kind of the selected record (uint8: 0 typed, 1 measured); `kind` is left as it
    // was when the record has none.
    virtual HRESULT GetKind(uint8_t* kind) = 0;
    // Slot 16. Calibration date of the selected record; fails when it has none.
    virtual HRESULT GetDate(DATE* date) = 0;
    // Slots 17 and 18, never called by the driver.
    virtual HRESULT ReservedSlot17() = 0;
    virtual HRESULT ReservedSlot18() = 0;
    // Slot 19. Declares an instrument type (kept if it exists) and makes it current for
    // DefineProbe and RunEntry.
    virtual HRESULT DefineType(const char16_t* typeName) = 0;
    // Slot 20. Declares a probe of the current type with its formula and its `count` coefficient
    // names, in index order.
    virtual HRESULT DefineProbe(const char16_t* probeName, const char16_t* formula, int32_t count,
                                const char16_t* const* names) = 0;
    // Slot 21. Lets the operator type coefficients of the defined probe in the library's own
    // window; modal.
    virtual HRESULT RunEntry() = 0;
    // Slot 22. Commits the gathered write in one transaction; releasing the interface without it
    // discards the write.
    virtual HRESULT Finish() = 0;

protected:
    ~ICalibLibrary() = default;
};

}  // namespace kl58
