// The calibration text the host shows beside the first calibrated radius channel: the date and the
// kind of the calibration in use and the eight coefficients of Ri = ai*ri + bi. Pure: the caller
// formats the date and decides whether it is shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "measure/frame_converter.h"

namespace kl58 {

// The calibration library's kind byte (uint8); any value but these two means calibrated in
// metrology.
inline constexpr uint8_t CALIB_KIND_NONE = 0xFF;  // no kind known: no line for it
inline constexpr uint8_t CALIB_KIND_TYPED = 0;    // coefficients typed by hand

// The info text, UTF-8 (the host receives it in code page 1251), lines separated by a line feed,
// none after the last.
// dateValid: the calibration date's status is valid; only then the first line names the date.
// dateText: that date as text, UTF-8 (ignored when the date is not valid).
// kind: the kind byte; CALIB_KIND_NONE adds no line.
// Coefficients print as %g of the "C" locale, whatever numeric locale the process holds.
std::string BuildCalibInfoText(const CalibCoefficients& coefficients, bool dateValid,
                               std::string_view dateText, uint8_t kind);

}  // namespace kl58
