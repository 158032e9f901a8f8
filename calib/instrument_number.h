// The warning the driver shows when an instrument number is too long for the calibration
// library (the rule itself is the client's: calibr/calib_client.h).
#pragma once

#include <string>

namespace kl58 {

// The warning shown when a number is refused, in code page 1251.
std::string NumberTooLongText();

}  // namespace kl58
