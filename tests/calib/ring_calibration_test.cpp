// The median of a ring's samples and the line through two rings: tables of numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "calib/ring_calibration.h"

namespace kl58 {
namespace {

constexpr int kSamples = 512;

std::vector<float> ZeroTo511() 
{
    std::vector<float> samples(kSamples);
    std::iota(samples.begin(), samples.end(), 0.0f);
    return samples;
}

TEST(RingMedian, OfZeroTo511InAnyOrderIs256)
{
    std::vector<std::vector<float>> orders = {ZeroTo511()};
    std::vector<float> descending = ZeroTo511();
    std::reverse(descending.begin(), descending.end());
    orders.push_back(descending);
    for (unsigned seed : {1u, 2u, 3u, 58u}) {
        std::vector<float> shuffled = ZeroTo511();
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
        orders.push_back(shuffled);
    }
    for (std::vector<float>& samples : orders) {
        EXPECT_EQ(RingMedian(samples), 256.0f);
        EXPECT_TRUE(std::is_sorted(samples.begin(), samples.end()));  // sorted in place
    }
}

TEST(RingMedian, NotANumberSortsLastAndLeavesTheMedianAlone)
{
    std::vector<float> samples = ZeroTo511();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int n = 0; n < 100; ++n) samples[static_cast<size_t>(n * 5)] = nan;  // 100 of the low ones
    std::shuffle(samples.begin(), samples.end(), std::mt19937(7));
    // 412 numbers remain, 1..511 without the multiples of 5 below 500; element 256 is the 257th.
    std::vector<float> numbers;
    for (float v : samples) {
        if (!std::isnan(v)) numbers.push_back(v);
    }
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(RingMedian(samples), numbers[256]);
    for (int n = 412; n < kSamples; ++n) EXPECT_TRUE(std::isnan(samples[static_cast<size_t>(n)])) << n;
}

struct LineCase {
    const char* name;
    float ring1, ring2, median1, median2;
    bool ok;
    double a, b;
};

class Line : public ::testing::TestWithParam<LineCase> {};

TEST_P(Line, ThroughBothRings)
{
    const LineCase& c = GetParam();
    ArmLine line{-1.0, -1.0};
    EXPECT_EQ(LineThroughRings(c.ring1, c.ring2, c.median1, c.median2, line), c.ok);
    if (c.ok) {
        EXPECT_EQ(line.a, c.a);
        EXPECT_EQ(line.b, c.b);
    } else {
        EXPECT_EQ(line.a, -1.0);  // untouched
        EXPECT_EQ(line.b, -1.0);
    }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, Line,
    ::testing::Values(
        LineCase{"Example", 200, 100, 160.0f, 85.0f, true, -100.0 / -75.0, (200.0 * 85 - 160.0 * 100) / -75.0},
        LineCase{"RingsSwapped", 100, 200, 85.0f, 160.0f, true, 100.0 / 75.0, (100.0 * 160 - 85.0 * 200) / 75.0},
        LineCase{"EqualRings", 120, 120, 80.0f, 150.0f, true, 0.0, 120.0},
        LineCase{"StuckArm", 200, 100, 158.0f, 158.0f, false, 0, 0},
        LineCase{"NotANumberMedian", 200, 100, kNaN, 85.0f, false, 0, 0},
        LineCase{"InfiniteMedian", 200, 100, kInf, 85.0f, false, 0, 0},
        // The difference 300.1 - 0.001 needs more bits than a float has: d is rounded.
        LineCase{"DifferenceRoundedToFloat", 1, 2, 0.001f, 300.1f, true,
                 1.0 / static_cast<float>(static_cast<double>(300.1f) - 0.001f),
                 (1.0 * 300.1f - 0.001f * 2.0) / static_cast<float>(static_cast<double>(300.1f) - 0.001f)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl58
