/*
 * Converts the refusal text once, on the first call, and returns a copy each time.
 */
#include "calib/instrument_number.h"

#include "kl58platform/code_page.h"

namespace kl58 {

std::string NumberTooLongText()
{
    static const std::string text = platform::Cp1251(
        "Номер прибора длиннее 99 знаков: калибровочная библиотека его не примет.");
    return text;
}

}  // namespace kl58
