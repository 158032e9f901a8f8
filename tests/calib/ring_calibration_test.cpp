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
        std::vector<float> before = samples;
        EXPECT_EQ(RingMedian(samples), 256.0f);
        // Reordered in place, nothing lost or added.
        std::sort(before.begin(), before.end());
        std::sort(samples.begin(), samples.end());
        EXPECT_EQ(samples, before);
    }
}

// The element a full sort puts at MEDIAN_INDEX, over sets chosen to trip a selection: all equal,
// few distinct values, sorted, reversed, organ pipe, the float extremes (no NaNs), and random.
TEST(RingMedian, EqualsTheFullSortsElement256)
{
    const float max = std::numeric_limits<float>::max();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<std::pair<const char*, std::vector<float>>> sets;
    sets.push_back({"all equal", std::vector<float>(kSamples, 160.0f)});
    std::vector<float> twoValues(kSamples), sorted = ZeroTo511(), reversed = ZeroTo511(), pipe(kSamples);
    std::vector<float> extremes(kSamples), zeros(kSamples);
    for (int n = 0; n < kSamples; ++n) {
        const auto i = static_cast<size_t>(n);
        twoValues[i] = n < 257 ? 1.0f : 2.0f;  // element 256 is the last of the low value
        pipe[i] = static_cast<float>(n < kSamples / 2 ? n : kSamples - n);
        const float cycle[] = {-max, max, -inf, inf, tiny, -tiny, 0.0f, -0.0f};
        extremes[i] = cycle[n % 8];
        zeros[i] = n % 2 ? 0.0f : -0.0f;
    }
    std::reverse(reversed.begin(), reversed.end());
    sets.push_back({"two values, low ones first", twoValues});
    std::reverse(twoValues.begin(), twoValues.end());
    sets.push_back({"two values, high ones first", twoValues});
    sets.push_back({"sorted", sorted});
    sets.push_back({"reversed", reversed});
    sets.push_back({"organ pipe", pipe});
    sets.push_back({"float extremes", extremes});
    sets.push_back({"signed zeros", zeros});
    std::mt19937 random(58);
    for (int round = 0; round < 20; ++round) {
        std::vector<float> samples(kSamples);
        std::normal_distribution<float> radius(150.0f, round < 10 ? 30.0f : 0.5f);
        for (float& v : samples) v = std::round(radius(random) * 4.0f) / 4.0f;  // many repeats
        sets.push_back({"random", samples});
    }
    for (auto& [name, samples] : sets) {
        std::vector<float> full = samples;
        std::sort(full.begin(), full.end());
        const float median = RingMedian(samples);
        EXPECT_EQ(median, full[256]) << name;  // -0 and +0 are one number to the sort as well
    }
}

// Fewer or more samples than a ring's, on both sides of the count up to which the selection
// works on keys: still the full sort's element.
TEST(RingMedian, EqualsTheFullSortsElement256ForAnyCountAboveIt)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> radius(-500.0f, 500.0f);
    for (size_t count : {size_t{257}, size_t{300}, RING_MEDIAN_KEYS, RING_MEDIAN_KEYS + 1, size_t{3000}}) {
        std::vector<float> samples(count);
        for (float& v : samples) v = radius(random);
        std::vector<float> full = samples;
        std::sort(full.begin(), full.end());
        EXPECT_EQ(RingMedian(samples), full[256]) << count;
    }
}

// -0 and +0 are one number: a median among zeros is +0, whichever zero the sort left there.
TEST(RingMedian, AMedianOfZeroIsPlusZero)
{
    std::vector<float> samples(kSamples, -0.0f);
    for (size_t n = 400; n < samples.size(); ++n) samples[n] = 0.0f;
    const float median = RingMedian(samples);
    EXPECT_EQ(median, 0.0f);
    EXPECT_FALSE(std::signbit(median));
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
