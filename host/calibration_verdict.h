// Whether the coefficients the driver holds after Setup measure anything. They do not when Setup
// switched the calibrated radii off (no calibration for the number), when Setup said it could not
// read the coefficients (the driver then keeps what it had, zeros on a fresh driver), or when
// every slope a_i in the driver's calibration text is 0. The radii, profiles and diameter the
// driver computes from such coefficients are no measurements.
#pragma once

#include <string>
#include <vector>

#include "host/log_channels.h"
#include "hostio/operator_text.h"

namespace kl58::host {

// What Setup told the operator when the coefficients could not be read (UTF-8).
inline constexpr const char* COEFFICIENTS_UNREADABLE = "Невозможно получить тарировочные коэффициенты";

struct CalibrationVerdict {
    bool usable = false;
    OperatorText reason;  // when not usable: why, in words for the operator
};

// `infoText`: the driver's calibration text (UTF-8); `setupMessages`: the message boxes Setup
// showed (UTF-8).
CalibrationVerdict JudgeCalibration(const LogChannels& channels, const std::string& infoText,
                                    const std::vector<std::string>& setupMessages);

// The slopes a1..a4 as the calibration text gives them ("a1 = 1.25"); false when one is missing.
bool SlopesOfInfoText(const std::string& infoText, double (&a)[ARM_COUNT]);

// The message that stops an uncalibrated run, naming the number and what to do.
std::string UncalibratedAdvice(const std::string& number, const CalibrationVerdict& verdict);

}  // namespace kl58::host
