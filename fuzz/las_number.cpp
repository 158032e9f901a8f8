// The LAS number formatters. A value: the text printf's "%.*f" gives (a zero without its sign),
// "-999.25" for what is no number and for the NULL value itself, and read back with strtod it lies
// within half a unit of the last decimal of the value. A depth: the exact decimal of its count.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz/fuzz_support.h"
#include "hostio/las_format.h"

using kl58::host::FormatDepth;
using kl58::host::FormatValue;
using kl58::host::LAS_NULL;

namespace {

constexpr int MAX_CHECKED_DECIMALS = 20;
constexpr int MAX_DEPTH_DECIMALS = 18;
constexpr double DOUBLE_EPSILON = std::numeric_limits<double>::epsilon();

// "-"? digits, then "." and exactly `decimals` digits when there are any; no exponent.
bool IsFixedPoint(const std::string& text, int decimals)
{
    size_t i = text.starts_with('-') ? 1 : 0;
    const size_t integerStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == integerStart) return false;
    if (decimals == 0) return i == text.size();
    if (i == text.size() || text[i] != '.') return false;
    const size_t fractionStart = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i == text.size() && i - fractionStart == static_cast<size_t>(decimals);
}

bool AllZeros(const std::string& text) { return text.find_first_not_of("-0.") == std::string::npos; }

void CheckValue(double value, int decimals)
{
    const std::string text = FormatValue(value, decimals);
    if (!std::isfinite(value) || value == LAS_NULL) {
        FUZZ_CHECK(text == "-999.25");
        return;
    }
    FUZZ_CHECK(IsFixedPoint(text, decimals));

    char printed[512];
    const int length = std::snprintf(printed, sizeof printed, "%.*f", decimals, value);
    FUZZ_CHECK(length > 0 && static_cast<size_t>(length) < sizeof printed);
    std::string expected(printed);
    if (AllZeros(expected) && expected.starts_with('-')) expected.erase(0, 1);
    FUZZ_CHECK(text == expected);

    // strtod gives the double nearest the decimal; the decimal is within half a unit of the value.
    const double back = std::strtod(text.c_str(), nullptr);
    const double halfUnit = 0.5 * std::pow(10.0, -decimals);
    FUZZ_CHECK(std::fabs(back - value) <= halfUnit * (1 + 4 * DOUBLE_EPSILON) + 2 * DOUBLE_EPSILON * std::fabs(value));
}

void CheckDepth(int64_t counts, int decimals)
{
    const std::string text = FormatDepth(counts, decimals);
    FUZZ_CHECK(IsFixedPoint(text, decimals));
    FUZZ_CHECK(text.starts_with('-') == (counts < 0));
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits += c;
    }
    // No leading zero before the point but the one of "0.x"; the digits are those of the count.
    const size_t integerDigits = digits.size() - static_cast<size_t>(decimals);
    FUZZ_CHECK(integerDigits >= 1 && (integerDigits == 1 || digits[0] != '0'));
    const uint64_t magnitude = counts < 0 ? 0 - static_cast<uint64_t>(counts) : static_cast<uint64_t>(counts);
    const size_t first = digits.find_first_not_of('0');
    FUZZ_CHECK((first == std::string::npos ? "0" : digits.substr(first)) == std::to_string(magnitude));
}

}  // namespace

// The input: a byte whose low bits choose the decimals (0..20) and whose top bit says that the
// value is a float; the value's bits (a float in the first 4 bytes, else a double); a depth count
// (int64) and a byte choosing its decimals (0..18).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kl58::fuzz::FieldReader input(data, size);
    const auto choice = input.Take<uint8_t>();
    const int decimals = (choice & 0x7F) % (MAX_CHECKED_DECIMALS + 1);
    // Channel values arrive as floats; any double must format as well, NaN and infinities too.
    double value = 0.0;
    if (choice & 0x80) {
        value = static_cast<double>(input.Take<float>());
        input.Take<uint32_t>();
    } else {
        value = input.Take<double>();
    }
    CheckValue(value, decimals);
    const auto counts = input.Take<int64_t>();
    CheckDepth(counts, input.Take<uint8_t>() % (MAX_DEPTH_DECIMALS + 1));
    return 0;
}
