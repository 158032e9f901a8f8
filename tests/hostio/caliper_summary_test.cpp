// The summary of a log on holes whose figures are known: a cylinder, an elliptic hole, a cone,
// washouts at known depths, and rows the driver could not fill, bridged.
#include "hostio/caliper_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "hostio/summary_report.h"

namespace kl58::host {
namespace {

constexpr double BIT_MM = 215.9;

CaliperRow Row(double depth, double r1, double r2, double r3, double r4)
{
    return CaliperRow{depth, {r1, r2, r3, r4}, std::sqrt(r1 * r1 + r2 * r2 + r3 * r3 + r4 * r4)};
}

// Rows every `stepM` from `top` to `bottom` (both included), radii from the depth.
CaliperFigures Log(double top, double bottom, double stepM, const std::function<CaliperRow(double)>& row,
                   bool upwards = false)
{
    CaliperSummary summary(CaliperSummaryOptions{BIT_MM, 25.4});
    const int steps = static_cast<int>(std::lround((bottom - top) / stepM));
    for (int i = 0; i <= steps; ++i) {
        const double depth = upwards ? bottom - i * stepM : top + i * stepM;
        summary.Add(row(depth));
    }
    return summary.Figures();
}

TEST(CaliperSummary, CylinderHasTheVolumeOfACylinder)
{
    const double r = 100.0;  // mm
    const CaliperFigures f = Log(1000.0, 1100.0, 0.1, [&](double d) { return Row(d, r, r, r, r); });
    const double expected = std::numbers::pi * 0.1 * 0.1 * 100.0;  // m^3
    EXPECT_NEAR(f.volumeM3, expected, 0.01 * expected);
    EXPECT_EQ(f.rows, 1001);
    EXPECT_DOUBLE_EQ(f.topM, 1000.0);
    EXPECT_DOUBLE_EQ(f.bottomM, 1100.0);
    EXPECT_DOUBLE_EQ(f.holeSizeMm.mean, 200.0);
    EXPECT_DOUBLE_EQ(f.diameterMm.minimum, 200.0);  // round hole: both measures agree
    EXPECT_DOUBLE_EQ(f.ovalityMm.maximum, 0.0);
    EXPECT_NEAR(f.bitVolumeM3, std::numbers::pi / 4.0 * 0.2159 * 0.2159 * 100.0, 1e-9);
    EXPECT_TRUE(f.washouts.empty());
}

TEST(CaliperSummary, EllipticHoleAndTheDriversDiameter)
{
    // Semi-axes 130 and 100 mm: area pi * a * b; ovality 60 mm.
    const CaliperFigures f = Log(500.0, 520.0, 0.05, [](double d) { return Row(d, 130.0, 100.0, 130.0, 100.0); });
    const double expected = std::numbers::pi * 0.130 * 0.100 * 20.0;
    EXPECT_NEAR(f.volumeM3, expected, 1e-9 * expected);
    EXPECT_DOUBLE_EQ(f.ovalityMm.maximum, 60.0);
    EXPECT_DOUBLE_EQ(f.holeSizeMm.mean, 230.0);
    // Root of the sum of squares: 2 * sqrt((130^2 + 100^2) / 2) = 231.95, above the hole size.
    EXPECT_NEAR(f.diameterMm.mean, 231.948, 1e-3);
    EXPECT_GT(f.diameterMm.mean, f.holeSizeMm.mean);
}

TEST(CaliperSummary, ConeLoggedUpOrDownWithinAPerMille)
{
    // Radius from 100 mm to 150 mm over 50 m: V = pi h (r1^2 + r1 r2 + r2^2) / 3.
    const auto cone = [](double d) {
        const double r = 100.0 + (d - 1000.0);
        return Row(d, r, r, r, r);
    };
    const double r1 = 0.1, r2 = 0.15, h = 50.0;
    const double expected = std::numbers::pi * h * (r1 * r1 + r1 * r2 + r2 * r2) / 3.0;
    for (bool upwards : {false, true}) {
        const CaliperFigures f = Log(1000.0, 1050.0, 0.5, cone, upwards);
        EXPECT_NEAR(f.volumeM3, expected, 1e-3 * expected) << "upwards " << upwards;
        EXPECT_DOUBLE_EQ(f.holeSizeMm.minimum, 200.0);
        EXPECT_DOUBLE_EQ(f.holeSizeMm.maximum, 300.0);
        EXPECT_DOUBLE_EQ(f.topM, 1000.0);
        EXPECT_DOUBLE_EQ(f.bottomM, 1050.0);
        // Above bit + 25.4 mm (241.3) from 1020.65 m on: one washout to the bottom.
        ASSERT_EQ(f.washouts.size(), 1u);
        EXPECT_NEAR(f.washouts[0].topM, 1021.0, 1e-9);
        EXPECT_NEAR(f.washouts[0].bottomM, 1050.0, 1e-9);
        EXPECT_DOUBLE_EQ(f.washouts[0].largestHoleSizeMm, 300.0);
    }
}

TEST(CaliperSummary, WashoutsAreFoundWhereTheyAre)
{
    const double gauge = BIT_MM / 2.0;
    const auto hole = [gauge](double d) {
        double add = 0.0;
        if (d >= 1010.0 && d <= 1012.0) add = 20.0;              // 40 mm over bit: washed out
        if (d >= 1030.0 && d <= 1030.5) add = 30.0;
        if (d >= 1040.0 && d <= 1045.0) add = 10.0;              // 20 mm over bit: below the threshold
        return Row(d, gauge + add, gauge + add, gauge + add, gauge + add);
    };
    const CaliperFigures f = Log(1000.0, 1050.0, 0.1, hole);
    ASSERT_EQ(f.washouts.size(), 2u);
    EXPECT_NEAR(f.washouts[0].topM, 1010.0, 1e-9);
    EXPECT_NEAR(f.washouts[0].bottomM, 1012.0, 1e-9);
    EXPECT_NEAR(f.washouts[0].largestHoleSizeMm, BIT_MM + 40.0, 1e-9);
    EXPECT_NEAR(f.washouts[1].topM, 1030.0, 1e-9);
    EXPECT_NEAR(f.washouts[1].bottomM, 1030.5, 1e-9);
    EXPECT_NEAR(f.holeSizeMm.maximum, BIT_MM + 60.0, 1e-9);
    EXPECT_GT(f.volumeM3, f.bitVolumeM3);
}

// A washout is a hole more than the threshold over the bit size: one exactly that much over is
// none. Bit 200 mm and 25 mm over it: radii of 112.5 mm make a hole of 225 mm exactly.
TEST(CaliperSummary, AHoleExactlyTheThresholdOverTheBitIsNoWashout)
{
    CaliperSummary summary(CaliperSummaryOptions{200.0, 25.0, 0.1});
    for (const double depth : {100.0, 100.1, 100.2}) summary.Add(Row(depth, 112.5, 112.5, 112.5, 112.5));
    for (const double depth : {100.3, 100.4}) summary.Add(Row(depth, 112.5, 112.5, 112.5, 112.625));
    summary.Add(Row(100.5, 112.5, 112.5, 112.5, 112.5));
    const CaliperFigures f = summary.Figures();
    ASSERT_EQ(f.washouts.size(), 1u);
    EXPECT_DOUBLE_EQ(f.washouts[0].topM, 100.3);
    EXPECT_DOUBLE_EQ(f.washouts[0].bottomM, 100.4);
    EXPECT_DOUBLE_EQ(f.washouts[0].largestHoleSizeMm, 225.0625);
}

TEST(CaliperSummary, RowsWithoutNumbersAreCountedAndBridgedAndEndAWashout)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Without the step the summary cannot tell a bridge from a step; with it, it says how long.
    for (const double stepM : {0.0, 0.1}) {
        CaliperSummary summary(CaliperSummaryOptions{BIT_MM, 25.4, stepM});
        summary.Add(Row(100.0, 100.0, 100.0, 100.0, 100.0));
        summary.Add(Row(100.1, nan, 100.0, 100.0, 100.0));
        summary.Add(CaliperRow{100.2, {100.0, 100.0, 100.0, 100.0}, std::numeric_limits<double>::infinity()});
        summary.Add(Row(100.3, 100.0, 100.0, 100.0, 100.0));
        summary.Add(Row(100.4, 100.0, 100.0, 100.0, 100.0));
        const CaliperFigures f = summary.Figures();
        EXPECT_EQ(f.rows, 3);
        EXPECT_EQ(f.skippedRows, 2);
        EXPECT_NEAR(f.volumeM3, std::numbers::pi * 0.01 * 0.4, 1e-12);
        EXPECT_DOUBLE_EQ(f.diameterMm.maximum, 200.0);
        EXPECT_NEAR(f.bridgedM, stepM > 0.0 ? 0.2 : 0.0, 1e-9) << stepM;
        const std::string report = SummaryReport(f, CaliperSummaryOptions{});
        EXPECT_EQ(report.find("of which 0.2 m without values, bridged") != std::string::npos, stepM > 0.0) << report;
    }

    // A washed-out hole on both sides of depths without values: two washouts, for nothing is known
    // of the hole between them; without the step, one across.
    for (const double stepM : {0.0, 0.1}) {
        CaliperSummary summary(CaliperSummaryOptions{BIT_MM, 25.4, stepM});
        for (const double depth : {200.0, 200.1, 200.2, 205.0, 205.1}) summary.Add(Row(depth, 150.0, 150.0, 150.0, 150.0));
        const CaliperFigures f = summary.Figures();
        ASSERT_EQ(f.washouts.size(), stepM > 0.0 ? size_t{2} : size_t{1}) << stepM;
        EXPECT_DOUBLE_EQ(f.washouts.front().bottomM, stepM > 0.0 ? 200.2 : 205.1);
        EXPECT_DOUBLE_EQ(f.washouts.back().topM, stepM > 0.0 ? 205.0 : 200.0);
        EXPECT_NEAR(f.bridgedM, stepM > 0.0 ? 4.7 : 0.0, 1e-9);
    }

    const CaliperFigures none = CaliperSummary(CaliperSummaryOptions{}).Figures();
    EXPECT_EQ(none.rows, 0);
    EXPECT_EQ(none.volumeM3, 0.0);
}

}  // namespace
}  // namespace kl58::host
