// The instrument number as the calibration library receives it: zero-terminated UTF-16 in a
// buffer of 100 units, so at most 99 characters.
#pragma once

#include <array>
#include <string>

namespace kl58 {

inline constexpr size_t NUMBER_BUFFER_UNITS = 100;
inline constexpr size_t NUMBER_MAX_CHARACTERS = NUMBER_BUFFER_UNITS - 1;

using LibraryNumber = std::array<char16_t, NUMBER_BUFFER_UNITS>;

// Converts a code page 1251 number into the zero-filled buffer. False, with the buffer all
// zero, when the number is longer than the buffer can carry: a number cut to fit could name
// another instrument's calibration.
bool ToLibraryNumber(const std::string& number1251, LibraryNumber& out);

// The warning shown when a number is refused, in code page 1251.
std::string NumberTooLongText();

}  // namespace kl58
