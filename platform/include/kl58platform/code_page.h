// Conversions between the code page 1251 texts of the host boundary, the UTF-8 of the sources and
// of the stores, and the UTF-16 of the calibration library.
#pragma once

#include <string>
#include <string_view>

#include "kl58platform/export.h"

namespace kl58::platform {

// Each conversion returns false (and leaves `out` empty) when the input holds a sequence that is
// not valid in its encoding or a character that the target cannot hold.
KL58_PLATFORM_API bool Utf8ToCp1251(std::string_view utf8, std::string& out);
KL58_PLATFORM_API bool Cp1251ToUtf8(std::string_view cp1251, std::string& out);
KL58_PLATFORM_API bool Cp1251ToUtf16(std::string_view cp1251, std::u16string& out);
KL58_PLATFORM_API bool Utf16ToCp1251(std::u16string_view utf16, std::string& out);

// For texts that are known to convert (literals of the sources): the converted text, or an empty
// one when the conversion fails.
KL58_PLATFORM_API std::string Cp1251(std::string_view utf8);
KL58_PLATFORM_API std::string Utf8(std::string_view cp1251);

}  // namespace kl58::platform
