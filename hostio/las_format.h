// The numbers of a LAS file: depths as exact decimals of whole counts of a fraction of a metre,
// values in fixed point (never with an exponent) as printf's "%.*f" writes them, and NULL for what
// is no number; and a whole row of the ~ASCII section formatted in place, the bulk of a log.
// Pure: no file, no lock, and nothing allocated on the path of a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kl58::host {

inline constexpr double LAS_NULL = -999.25;
// NULL as every column writes it.
inline constexpr char LAS_NULL_TEXT[] = "-999.25";
// Digits after the point of a depth or a value in a row.
inline constexpr int32_t LAS_MAX_DECIMALS = 9;
// Bytes of a column of the ~ASCII section: the depth fills it, each value has a blank before it,
// so that the names of the ~A line stand over their values.
inline constexpr int LAS_COLUMN_WIDTH = 12;

// An exact decimal of `counts` * 10^-decimals: FormatDepth(-1500, 3) is "-1.500".
std::string FormatDepth(int64_t counts, int32_t decimals);
// Fixed-point with `decimals` digits, or "-999.25" for what is not a finite number (and for
// -999.25 itself, so that NULL reads the same in every column).
std::string FormatValue(double value, int32_t decimals);

// The most bytes FormatLasRow writes for a row of `channels` values, its CR LF included.
size_t LasRowBytesAtMost(size_t channels);
// One row of the ~ASCII section at `out`, ended by CR LF: the depth `counts` with
// `depthDecimals` (0..9) and each value with its own `decimals` (0..9), or NULL in all
// `decimals.size()` columns when `values` is empty (a depth without values). `out` has room for
// LasRowBytesAtMost(decimals.size()) bytes; returns the end of the row.
char* FormatLasRow(char* out, int64_t counts, int32_t depthDecimals, std::span<const double> values,
                   std::span<const int32_t> decimals);

}  // namespace kl58::host
