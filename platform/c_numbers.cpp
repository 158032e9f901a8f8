#include "kl58platform/c_numbers.h"

#include <charconv>
#include <system_error>

namespace kl58::platform {
namespace {

// "-1.79769313486232e+308" at 17 digits, and 308 integer digits of "%.*f" with room for decimals.
constexpr size_t G_CAPACITY = 64;
constexpr size_t FIXED_CAPACITY = 400;
constexpr int MAX_DIGITS = 40;  // more than a double holds; keeps the buffers' bounds

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// The white space that strtod skips before a number in the "C" locale.
bool IsSpace(char c) { return IsBlank(c) || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::string NumberTextG(double value, int significant)
{
    if (significant < 1) significant = 1;
    if (significant > MAX_DIGITS) significant = MAX_DIGITS;
    char text[G_CAPACITY];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, significant);
    return std::string(text, r.ptr);
}

std::string NumberTextFixed(double value, int decimals, int width)
{
    if (decimals < 0) decimals = 0;
    if (decimals > MAX_DIGITS) decimals = MAX_DIGITS;
    char text[FIXED_CAPACITY];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    std::string out(text, r.ptr);
    if (width > 0 && out.size() < static_cast<size_t>(width)) {
        out.insert(0, static_cast<size_t>(width) - out.size(), ' ');
    }
    return out;
}

bool ParseNumberText(std::string_view text, double& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && IsSpace(*begin)) ++begin;
    while (end != begin && IsBlank(end[-1])) --end;
    // strtod takes an explicit plus; from_chars does not.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+') {
        ++begin;
    }
    if (begin == end) return false;
    double parsed = 0.0;
    const std::from_chars_result r = std::from_chars(begin, end, parsed);
    if (r.ec != std::errc() || r.ptr != end) return false;
    value = parsed;
    return true;
}

}  // namespace kl58::platform
