#include "hostio/las_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace kl58::host {
namespace {

constexpr const char* NULL_TEXT = LAS_NULL_TEXT;
constexpr size_t NULL_LENGTH = sizeof LAS_NULL_TEXT - 1;
constexpr int32_t MAX_DECIMALS = LAS_MAX_DECIMALS;
constexpr const char* CRLF = "\r\n";

// Room for the longest fixed-point double (309 integer digits, 9 decimals, sign and point).
constexpr size_t VALUE_BUFFER_BYTES = 512;
constexpr double POWERS_OF_TEN[MAX_DECIMALS + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr double WORD_LIMIT = 2147483647.0;  // 2^31 - 1: scaled values below it are formatted in 32 bits
constexpr int DECIMAL_BASE = 10;
constexpr uint32_t PAIR_BASE = DECIMAL_BASE * DECIMAL_BASE;
// Every field is written over blanks of this many bytes laid down first: one store, where a
// loop would pad it byte by byte. Rows have room for them (see LasRowBytesAtMost).
constexpr size_t BLANK_RUN = 16;
constexpr char BLANKS[BLANK_RUN + 1] = "                ";
static_assert(LAS_COLUMN_WIDTH <= static_cast<int>(BLANK_RUN), "a field is padded by one run of blanks");

// Two digits at a time: "00", "01", ... "99".
constexpr auto DIGIT_PAIRS = [] {
    std::array<char, 2 * PAIR_BASE> pairs{};
    for (uint32_t n = 0; n < PAIR_BASE; ++n) {
        pairs[2 * n] = static_cast<char>('0' + n / DECIMAL_BASE);
        pairs[2 * n + 1] = static_cast<char>('0' + n % DECIMAL_BASE);
    }
    return pairs;
}();

// 10^n for n digits and more, but 0 in place of 1, so that 0 counts as one digit.
constexpr uint32_t DIGIT_BOUNDS[MAX_DECIMALS + 1] = {0,         10,         100,         1000,         10000,
                                                     100000,    1000000,    10000000,    100000000,    1000000000};
// log10(2) as 1233 / 4096: the digits of a number from its bits, corrected by one comparison.
constexpr uint32_t LOG10_2_NUMERATOR = 1233;
constexpr int LOG10_2_SHIFT = 12;
constexpr int WORD_BITS = 32;

// Decimal digits of `n`, 1 for 0.
int DigitCount(uint32_t n)
{
    const auto bits = static_cast<uint32_t>(WORD_BITS - __builtin_clz(n | 1));
    const auto guess = (bits * LOG10_2_NUMERATOR) >> LOG10_2_SHIFT;
    return static_cast<int>(guess) + 1 - (n < DIGIT_BOUNDS[guess] ? 1 : 0);
}

// Where a field of text `length` bytes long ends: right-aligned in `width` bytes after at least
// `minBlanks` blanks, which are laid down here (the text is then written backwards from the end).
char* FieldEnd(char* out, size_t length, size_t width, size_t minBlanks)
{
    std::memcpy(out, BLANKS, BLANK_RUN);
    const size_t blanks = length + minBlanks < width ? width - length : minBlanks;
    return out + blanks + length;
}

// Magnitudes below this have at most 8 digits: with a sign and a point they fit any field of a
// row, which can then be written backwards from its end with no count of digits first.
constexpr uint32_t SHORT_LIMIT = 100000000;

// `negative` and the digits of `magnitude` with a point before the last `Decimals` of them and
// zeros in front as needed, written backwards so that the text ends just before `end`; returns
// where it begins. Two digits at a time, with 32-bit arithmetic only: on i386 64-bit division is
// a library call, and every value of every row of a log goes through here. Decimals are a
// parameter of the template so that the divisions are by constants and the loops unrolled.
template <int32_t Decimals>
[[gnu::always_inline]] inline char* DigitsBackwards(char* end, bool negative, uint32_t magnitude)
{
    char* p = end;
    auto pair = [&p](uint32_t n) {
        p -= 2;
        std::memcpy(p, &DIGIT_PAIRS[2 * n], 2);
    };
    for (int32_t i = 0; i + 2 <= Decimals; i += 2) {
        const uint32_t rest = magnitude / PAIR_BASE;
        pair(magnitude - rest * PAIR_BASE);
        magnitude = rest;
    }
    if constexpr (Decimals % 2 == 1) {
        const uint32_t rest = magnitude / DECIMAL_BASE;
        *--p = static_cast<char>('0' + (magnitude - rest * DECIMAL_BASE));
        magnitude = rest;
    }
    if constexpr (Decimals > 0) *--p = '.';
    while (magnitude >= PAIR_BASE) {
        const uint32_t rest = magnitude / PAIR_BASE;
        pair(magnitude - rest * PAIR_BASE);
        magnitude = rest;
    }
    if (magnitude >= static_cast<uint32_t>(DECIMAL_BASE)) {
        pair(magnitude);
    } else {
        *--p = static_cast<char>('0' + magnitude);
    }
    if (negative) *--p = '-';
    return p;
}

template <int32_t Decimals>
[[gnu::always_inline]] inline char* FixedPointFieldOf(char* out, bool negative, uint32_t magnitude, size_t width, size_t minBlanks)
{
    if (magnitude < SHORT_LIMIT && width >= minBlanks + BLANK_RUN / 2 + 2) {
        // At most 8 digits, the sign and the point: right-aligned in the field whatever they are.
        std::memcpy(out, BLANKS, BLANK_RUN);
        DigitsBackwards<Decimals>(out + width, negative, magnitude);
        return out + width;
    }
    const int digits = std::max(DigitCount(magnitude), Decimals + 1);
    const size_t length = static_cast<size_t>(digits + (negative ? 1 : 0) + (Decimals > 0 ? 1 : 0));
    char* const end = FieldEnd(out, length, width, minBlanks);
    DigitsBackwards<Decimals>(end, negative, magnitude);
    return end;
}

// `negative`, the digits of `magnitude` with a point before the last `decimals` (0..9) of them
// and zeros in front as needed, as a field (see FieldEnd); returns the end.
char* FixedPointField(char* out, bool negative, uint32_t magnitude, int32_t decimals, size_t width, size_t minBlanks)
{
    switch (decimals) {
    case 0: return FixedPointFieldOf<0>(out, negative, magnitude, width, minBlanks);
    case 1: return FixedPointFieldOf<1>(out, negative, magnitude, width, minBlanks);
    case 2: return FixedPointFieldOf<2>(out, negative, magnitude, width, minBlanks);
    case 3: return FixedPointFieldOf<3>(out, negative, magnitude, width, minBlanks);
    case 4: return FixedPointFieldOf<4>(out, negative, magnitude, width, minBlanks);
    case 5: return FixedPointFieldOf<5>(out, negative, magnitude, width, minBlanks);
    case 6: return FixedPointFieldOf<6>(out, negative, magnitude, width, minBlanks);
    case 7: return FixedPointFieldOf<7>(out, negative, magnitude, width, minBlanks);
    case 8: return FixedPointFieldOf<8>(out, negative, magnitude, width, minBlanks);
    default: return FixedPointFieldOf<MAX_DECIMALS>(out, negative, magnitude, width, minBlanks);
    }
}

// Text made elsewhere, as a field.
char* TextField(char* out, const char* text, size_t length, size_t width, size_t minBlanks)
{
    char* const end = FieldEnd(out, length, width, minBlanks);
    std::memcpy(end - length, text, length);
    return end;
}

// A value that is no float or too large for 32 bits, as a field: the library's exact
// conversion, kept out of the rows' loop.
[[gnu::noinline]] char* WideValueField(char* out, double value, int32_t decimals, size_t width, size_t minBlanks)
{
    char text[VALUE_BUFFER_BYTES];
    const auto [end, error] = std::to_chars(text, text + VALUE_BUFFER_BYTES, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) return TextField(out, NULL_TEXT, NULL_LENGTH, width, minBlanks);
    const char* first = text;
    // A value that rounds to zero is written without a sign.
    if (text[0] == '-' && std::all_of(text + 1, end, [](char c) { return c == '0' || c == '.'; })) ++first;
    return TextField(out, first, static_cast<size_t>(end - first), width, minBlanks);
}

// FormatValue as a field (see FieldEnd); returns its end. The text is the one printf's "%.*f"
// gives (the exact value rounded half to even), at a fraction of its cost: a log of a million
// rows formats twelve million numbers. `out` has room for VALUE_BUFFER_BYTES and the blanks.
[[gnu::always_inline]] inline char* ValueField(char* out, double value, int32_t decimals, size_t width, size_t minBlanks)
{
    if (!std::isfinite(value) || value == LAS_NULL) return TextField(out, NULL_TEXT, NULL_LENGTH, width, minBlanks);
    // A float (24-bit mantissa) times 10^decimals (a power of two and 5^decimals, at most 21
    // bits) is exact in a double, so rounding the product rounds the exact value: channel values
    // are floats, so this is the path they take.
    const bool tabled = decimals >= 0 && decimals <= MAX_DECIMALS;
    const double scaled = tabled ? value * POWERS_OF_TEN[decimals] : WORD_LIMIT;
    if (std::fabs(scaled) >= WORD_LIMIT || static_cast<double>(static_cast<float>(value)) != value) {
        return WideValueField(out, value, decimals, width, minBlanks);
    }
    // One conversion in the current rounding mode, half to even unless a program changed it, as
    // printf rounds; the library's rounding functions save and restore the floating-point
    // environment on every call.
    const int32_t rounded = _mm_cvtsd_si32(_mm_set_sd(scaled));
    // A value that rounds to zero is written without a sign.
    const bool negative = rounded < 0;
    const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(rounded) : static_cast<uint32_t>(rounded);
    return FixedPointField(out, negative, magnitude, decimals, width, minBlanks);
}

// FormatDepth as a field (see FieldEnd); returns its end.
char* DepthField(char* out, int64_t counts, int32_t decimals, size_t width, size_t minBlanks)
{
    // Digits of the magnitude, kept as unsigned so that the most negative count works too.
    const bool negative = counts < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(counts) : static_cast<uint64_t>(counts);
    if (magnitude < static_cast<uint64_t>(WORD_LIMIT) && decimals >= 0 && decimals <= MAX_DECIMALS) {
        return FixedPointField(out, negative, static_cast<uint32_t>(magnitude), decimals, width, minBlanks);
    }
    std::string digits = std::to_string(magnitude);
    if (decimals > 0) {
        if (digits.size() <= static_cast<size_t>(decimals)) {
            digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
    }
    if (negative) digits.insert(0, "-");
    return TextField(out, digits.data(), std::min(digits.size(), VALUE_BUFFER_BYTES), width, minBlanks);
}

}  // namespace

std::string FormatDepth(int64_t counts, int32_t decimals)
{
    char buffer[VALUE_BUFFER_BYTES + BLANK_RUN];
    return std::string(buffer, DepthField(buffer, counts, decimals, 0, 0));
}

std::string FormatValue(double value, int32_t decimals)
{
    char buffer[VALUE_BUFFER_BYTES + BLANK_RUN];
    return std::string(buffer, ValueField(buffer, value, decimals, 0, 0));
}


size_t LasRowBytesAtMost(size_t channels)
{
    return (channels + 1) * (VALUE_BUFFER_BYTES + BLANK_RUN) + std::strlen(CRLF);
}

char* FormatLasRow(char* out, int64_t counts, int32_t depthDecimals, std::span<const double> values,
                   std::span<const int32_t> decimals)
{
    out = DepthField(out, counts, depthDecimals, LAS_COLUMN_WIDTH, 0);
    if (values.empty()) {
        for (size_t i = 0; i < decimals.size(); ++i) out = TextField(out, NULL_TEXT, NULL_LENGTH, LAS_COLUMN_WIDTH, 1);
    } else {
        for (size_t i = 0; i < decimals.size(); ++i) out = ValueField(out, values[i], decimals[i], LAS_COLUMN_WIDTH, 1);
    }
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

}  // namespace kl58::host
