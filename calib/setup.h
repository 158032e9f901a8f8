// Setup: the operator picks the instrument; its number is stored, its coefficients loaded from
// the calibration library, the calibrated channels switched on or off by the outcome, and the
// measurement started. It works on the driver's fields through SetupFields and reaches the rest
// of the driver through SetupPort.
#pragma once

#include <cstdint>

#include "kl58r/tool_driver.h"
#include "measure/frame_converter.h"

namespace kl58 {

// An OLE Automation date (days from 30 December 1899) with its status.
struct CalibDate {
    double value;
    int32_t status;  // 0 valid, 1 invalid
};
inline constexpr int32_t DATE_VALID = 0;
inline constexpr int32_t DATE_INVALID = 1;

// The driver's fields that Setup writes.
struct SetupFields {
    HostString* instrumentNumber;  // code page 1251
    CalibCoefficients* coefficients;
    int32_t* coefficientsOk;
    CalibDate* calibDate;
    uint8_t* calibKind;
};

// What Setup needs from its driver.
class SetupPort {
public:
    virtual SetupFields SetupState() = 0;
    // The instrument number into the settings store.
    virtual void SaveInstrumentNumber() = 0;
    virtual void EnableMillimetreChannels() = 0;
    virtual void DisableCalibratedChannels() = 0;
    // The control window opened the first time, normal acquisition, and the bring-up started.
    virtual void StartMeasuring() = 0;

protected:
    ~SetupPort() = default;
};

// 1 when the operator accepted the dialog (`typeName` then holds the instrument type), 0 when
// the dialog was cancelled or could not be shown, with nothing changed.
int32_t Setup(SetupPort& port, HostString* typeName);

}  // namespace kl58
