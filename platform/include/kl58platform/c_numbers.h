// Numbers as text with the decimal point, whatever the process's LC_NUMERIC: the host's toolkit
// sets the numeric locale from the environment, where the decimal separator may be a comma, and
// every number the driver shows, reads or writes to a file must mean the same on any machine.
#pragma once

#include <string>
#include <string_view>

#include "kl58platform/export.h"

namespace kl58::platform {

// printf's "%.*g" of the "C" locale: `significant` digits (at least 1), trailing zeros dropped;
// "inf", "-inf" and "nan" for the values that are not finite.
KL58_PLATFORM_API std::string NumberTextG(double value, int significant);

// printf's "%.*f" of the "C" locale, right-aligned in `width` characters (no padding when 0).
KL58_PLATFORM_API std::string NumberTextFixed(double value, int decimals, int width = 0);

// Reads a whole text as one number as strtod of the "C" locale does: blanks and tabs around it are
// allowed, a comma is not a decimal separator, "inf" and "nan" are numbers. False, with `value`
// untouched, for an empty text, anything left over, or a value beyond the range of a double.
KL58_PLATFORM_API bool ParseNumberText(std::string_view text, double& value);

}  // namespace kl58::platform
