// The repeatability figures on small passes worked out by hand: only the depths both passes hold
// are compared, a NULL leaves that depth out of its curve's figures alone, and a curve compared at
// no depth has no figures rather than differences of 0.
#include "hostio/repeatability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kl58 {
namespace {

using host::CompareRepeatPass;
using host::PassDepth;

constexpr double NUL = std::numeric_limits<double>::quiet_NaN();

PassDepth Row(int64_t depth, double diameter, double r1, double r2 = 100.0, double r3 = 100.0, double r4 = 100.0)
{
    return PassDepth{depth, diameter, {r1, r2, r3, r4}};
}

TEST(Repeatability, ComparesTheCommonDepthsAndLeavesNullsOut)
{
    // Main pass down in steps of 100, the repeat up in steps of 50: 1000, 1100 and 1200 are common.
    const std::vector<PassDepth> main = {Row(900, 200.0, 99.0), Row(1000, 200.0, 100.0), Row(1100, 210.0, NUL),
                                         Row(1200, 220.0, 101.0)};
    const std::vector<PassDepth> repeat = {Row(1250, 0.0, 0.0),   Row(1200, 219.0, 103.0), Row(1150, 0.0, 0.0),
                                           Row(1100, 212.5, 95.0), Row(1050, 0.0, 0.0),    Row(1000, NUL, 100.5)};
    const host::Repeatability r = CompareRepeatPass(main, repeat);
    EXPECT_EQ(r.commonDepths, 3);

    // Diameter: 1000 is NULL in the repeat; |212.5 - 210| and |219 - 220|.
    EXPECT_EQ(r.diameter.depths, 2);
    EXPECT_DOUBLE_EQ(*r.diameter.meanAbsMm, 1.75);
    EXPECT_DOUBLE_EQ(*r.diameter.largestAbsMm, 2.5);
    EXPECT_EQ(*r.diameter.largestAt, 1100);
    // Radius 1: 1100 is NULL in the main pass; |100.5 - 100| and |103 - 101|.
    EXPECT_EQ(r.radii[0].depths, 2);
    EXPECT_DOUBLE_EQ(*r.radii[0].meanAbsMm, 1.25);
    EXPECT_DOUBLE_EQ(*r.radii[0].largestAbsMm, 2.0);
    EXPECT_EQ(*r.radii[0].largestAt, 1200);
    // Radius 2: the same everywhere, at every common depth.
    EXPECT_EQ(r.radii[1].depths, 3);
    EXPECT_EQ(*r.radii[1].meanAbsMm, 0.0);
    EXPECT_EQ(*r.radii[1].largestAbsMm, 0.0);
}

TEST(Repeatability, NothingComparedHasNoFigures)
{
    // No common depth at all, and common depths where one curve is NULL throughout.
    const host::Repeatability apart = CompareRepeatPass({Row(1000, 200.0, 100.0)}, {Row(1001, 200.0, 100.0)});
    EXPECT_EQ(apart.commonDepths, 0);
    const host::Repeatability nulls =
        CompareRepeatPass({Row(1000, 200.0, NUL), Row(1100, 200.0, 100.0)}, {Row(1000, 201.0, 100.0), Row(1100, 202.0, NUL)});
    EXPECT_EQ(nulls.commonDepths, 2);
    EXPECT_EQ(nulls.diameter.depths, 2);
    for (const host::CurveAgreement& c : {apart.diameter, apart.radii[3], nulls.radii[0]}) {
        EXPECT_EQ(c.depths, 0);
        EXPECT_FALSE(c.meanAbsMm || c.largestAbsMm || c.largestAt);
    }
}

TEST(Repeatability, ADepthHeldTwiceCountsWithItsLastRow)
{
    const host::Repeatability r =
        CompareRepeatPass({Row(1000, 200.0, 100.0), Row(1000, 204.0, 100.0)}, {Row(1000, 203.0, 100.0)});
    EXPECT_EQ(r.commonDepths, 1);
    EXPECT_DOUBLE_EQ(*r.diameter.meanAbsMm, 1.0);
}

TEST(Repeatability, ALogsRowsCompareOnTheirDepthAxis)
{
    // 950.1 m is 950.0999... as a double: its counts are still 950100.
    const host::CaliperRow first{950.1, {100.0, NUL, 101.0, 102.0}, 203.0};
    const host::CaliperRow second{1234.567, {100.0, 100.0, 100.0, 100.0}, 200.0};
    const PassDepth a = host::PassDepthOf(first, 3);
    EXPECT_EQ(a.depth, 950100);
    EXPECT_EQ(a.diameterMm, 203.0);
    EXPECT_TRUE(std::isnan(a.radiiMm[1]));
    EXPECT_EQ(host::PassDepthOf(second, 3).depth, 1234567);
    EXPECT_EQ(host::PassDepthOf(host::CaliperRow{-0.1, {}, 0.0}, 1).depth, -1);
}

}  // namespace
}  // namespace kl58
