// The LAS writer formats its numbers by hand for speed; they must read exactly as printf's
// "%.*f" writes them (the exact binary value rounded half to even), with zero unsigned and what
// is not a finite number as NULL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "hostio/las_writer.h"
#include "simulator/sim_random.h"

namespace kl58::test {
namespace {

std::string Printf(double value, int decimals)
{
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

struct NumberCase {
    const char* name;
    double value;
    int decimals;
    const char* text;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.text; }

class LasNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LasNumber, ReadsAsWritten)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(host::FormatValue(c.value, c.decimals), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Host, LasNumber,
    ::testing::Values(
        // Exact halves go to the even neighbour, as the binary value is exactly half way.
        NumberCase{"HalfToEvenDown", 0.25, 1, "0.2"}, NumberCase{"HalfToEvenUp", 0.75, 1, "0.8"},
        NumberCase{"HalfWholeEven", 2.5, 0, "2"}, NumberCase{"HalfWholeOdd", 3.5, 0, "4"},
        // 0.35f lies below 0.35 in binary: down, though it prints as 0.35.
        NumberCase{"FloatBelowItsDecimal", static_cast<double>(0.35f), 1, "0.3"},
        NumberCase{"NegativeRoundingToZeroHasNoSign", -0.04, 1, "0.0"},
        NumberCase{"Negative", -107.96, 1, "-108.0"},
        NumberCase{"CarryThroughThePoint", 99.9996, 3, "100.000"},
        NumberCase{"LeadingZerosOfTheFraction", 0.001, 3, "0.001"},
        NumberCase{"NineDecimals", 1.5, 9, "1.500000000"},
        NumberCase{"BeyondThirtyTwoBits", 150000000000000000000.0, 3, "150000000000000000000.000"},
        NumberCase{"NotAFloat", 0.1, 3, "0.100"},
        NumberCase{"NullItself", -999.25, 2, "-999.25"},
        NumberCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 1, "-999.25"},
        NumberCase{"Infinity", -std::numeric_limits<double>::infinity(), 1, "-999.25"}),
    [](const auto& info) { return std::string(info.param.name); });

// Channel values are floats over the range a caliper log holds, and doubles of every kind.
TEST(LasNumbers, AgreeWithPrintfOverManyValues)
{
    sim::SimRandom random(7);
    for (int i = 0; i < 200000; ++i) {
        const int decimals = static_cast<int>(random.Uniform() * 10);
        const double magnitude = std::pow(10.0, random.Uniform(-4.0, 9.0));
        const double sign = random.Uniform() < 0.5 ? -1.0 : 1.0;
        const double asDouble = sign * magnitude;
        const double asFloat = static_cast<double>(static_cast<float>(asDouble));
        ASSERT_EQ(host::FormatValue(asFloat, decimals), Printf(asFloat, decimals)) << asFloat << " at " << decimals;
        ASSERT_EQ(host::FormatValue(asDouble, decimals), Printf(asDouble, decimals)) << asDouble << " at " << decimals;
    }
}

}  // namespace
}  // namespace kl58::test
