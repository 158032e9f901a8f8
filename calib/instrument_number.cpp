#include "calib/instrument_number.h"

#include <algorithm>

#include "kl58platform/code_page.h"

namespace kl58 {

bool ToLibraryNumber(const std::string& number1251, LibraryNumber& out)
{
    out.fill(u'\0');
    std::u16string utf16;
    // Code page 1251 maps every byte to one UTF-16 unit, so the length is the character count.
    if (number1251.size() > NUMBER_MAX_CHARACTERS) return false;
    if (!platform::Cp1251ToUtf16(number1251, utf16)) return false;
    std::copy(utf16.begin(), utf16.end(), out.begin());
    return true;
}

std::string NumberTooLongText()
{
    static const std::string text = platform::Cp1251(
        "Номер прибора длиннее 99 знаков: калибровочная библиотека его не примет.");
    return text;
}

}  // namespace kl58
