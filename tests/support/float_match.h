// Comparison of a float with a value printed to five decimals: equal within one unit in the last
// place of the float, or within the rounding of the printed value where that is coarser.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kl58::test {

inline ::testing::AssertionResult NearPrinted(double actual, double printed)
{
    const float f = static_cast<float>(printed);
    const double ulp = std::nextafter(f, std::numeric_limits<float>::infinity()) - f;
    const double tolerance = std::max(std::fabs(ulp), 0.5e-5);
    if (std::fabs(actual - printed) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " differs from " << printed << " by "
                                         << std::fabs(actual - printed) << " (allowed "
                                         << tolerance << ")";
}

}  // namespace kl58::test
