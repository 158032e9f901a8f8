// The borehole and the tool's own characteristics: what the seed and the serial number decide,
// and that each feature has the shape the log is meant to show.
#include "simulator/borehole_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "simulator/tool_characteristics.h"

namespace kl58::sim {
namespace {

// Radius of the undisturbed hole: the model's radii are compared with half the bit diameter.
double Gauge(const BoreholeModel& hole) { return hole.BitSizeMm() / 2.0; }

// The kind must be present, since the search result is dereferenced as it is. The reference leads
// into the model's own list, so the model must outlive it.
const BoreholeFeature& First(const BoreholeModel& hole, FeatureKind kind)
{
    return *std::find_if(hole.Features().begin(), hole.Features().end(),
                         [kind](const BoreholeFeature& f) { return f.kind == kind; });
}

// The parameter is the seed: every TEST_P below runs once for each seed in the Seeds list.
class Borehole : public ::testing::TestWithParam<uint64_t> {
protected:
    // Only the seed differs from the default configuration, so the limits the tests check come
    // from Config() and not from numbers repeated here.
    BoreholeModel Model() const
    {
        BoreholeConfig c;
        c.seed = GetParam();
        return BoreholeModel(c);
    }
};

TEST_P(Borehole, FeaturesLieApartInsideTheInterval)
{
    const BoreholeModel hole = Model();
    const auto& features = hole.Features();
    ASSERT_EQ(features.size(), 5u);
    // 3 + 1 + 1 makes up the five features, so no other kind can occur.
    EXPECT_EQ(std::count_if(features.begin(), features.end(), [](auto& f) { return f.kind == FeatureKind::Washout; }), 3);
    EXPECT_EQ(std::count_if(features.begin(), features.end(), [](auto& f) { return f.kind == FeatureKind::Oval; }), 1);
    EXPECT_EQ(std::count_if(features.begin(), features.end(), [](auto& f) { return f.kind == FeatureKind::Ledge; }), 1);
    for (size_t i = 0; i < features.size(); ++i) {
        EXPECT_GE(features[i].topM, hole.Config().topM);
        EXPECT_LE(features[i].bottomM, hole.Config().bottomM);
        EXPECT_LT(features[i].topM, features[i].bottomM);
        if (i > 0) {
            // Looking only at the previous feature is enough because the list must run in order of
            // depth. Features may touch but not overlap.
            EXPECT_GE(features[i].topM, features[i - 1].bottomM) << "feature " << i << " overlaps";
        }
    }
    // Between features, and outside the interval, the hole is at gauge.
    for (double depth : {hole.Config().topM - 50.0, hole.Config().bottomM + 50.0,
                         (features[0].bottomM + features[1].topM) / 2.0}) {
        // SmoothRadiiAt leaves the roughness out, which is why gauge can be expected to within
        // rounding.
        for (double r : hole.SmoothRadiiAt(depth)) EXPECT_DOUBLE_EQ(r, Gauge(hole)) << depth;
    }
}

TEST_P(Borehole, EachFeatureHasItsShape)
{
    const BoreholeModel hole = Model();
    const double gauge = Gauge(hole);

    const BoreholeFeature& washout = First(hole, FeatureKind::Washout);
    const ArmRadii middle = hole.SmoothRadiiAt((washout.topM + washout.bottomM) / 2.0);
    for (double r : middle) EXPECT_GT(r, gauge + 0.5 * washout.amplitudeMm);
    // Smooth towards its ends.
    for (double r : hole.SmoothRadiiAt(washout.topM + 0.01)) EXPECT_LT(r - gauge, 0.01 * washout.amplitudeMm);

    const BoreholeFeature& oval = First(hole, FeatureKind::Oval);
    const ArmRadii o = hole.SmoothRadiiAt((oval.topM + oval.bottomM) / 2.0);
    // The profile is 0 or 1 and names the wide pair of opposite arms. With 0, arms 0 and 2 are
    // wide and 1 and 3 stay at gauge; with 1, the expressions below swap the pairs.
    const int wide = oval.profile;
    EXPECT_DOUBLE_EQ(o[wide], gauge + oval.amplitudeMm);
    EXPECT_DOUBLE_EQ(o[wide + 2], gauge + oval.amplitudeMm);
    EXPECT_DOUBLE_EQ(o[1 - wide], gauge);
    EXPECT_DOUBLE_EQ(o[3 - wide], gauge);

    // A ledge: fully enlarged right above its lower edge, at gauge right below it.
    const BoreholeFeature& ledge = First(hole, FeatureKind::Ledge);
    for (double r : hole.SmoothRadiiAt(ledge.bottomM - 0.001)) EXPECT_DOUBLE_EQ(r, gauge + ledge.amplitudeMm);
    // The lower edge no longer belongs to the ledge: one millimetre above it the radius is full,
    // at bottomM itself it is back at gauge.
    for (double r : hole.SmoothRadiiAt(ledge.bottomM)) EXPECT_DOUBLE_EQ(r, gauge);
}

TEST_P(Borehole, RoughnessStaysWithinItsAmplitude)
{
    const BoreholeModel hole = Model();
    double largest = 0.0;
    for (double depth = 900.0; depth < 1500.0; depth += 0.05) {
        // Both calls describe the same depth, so their difference is the roughness alone, whatever
        // feature lies there.
        const ArmRadii rough = hole.RadiiAt(depth);
        const ArmRadii smooth = hole.SmoothRadiiAt(depth);
        for (int arm = 0; arm < ARM_COUNT; ++arm) largest = std::max(largest, std::fabs(rough[arm] - smooth[arm]));
    }
    EXPECT_LE(largest, hole.Config().roughnessMm);
    // The upper bound alone would also pass with no roughness at all; this one demands that it
    // reaches more than half its amplitude somewhere.
    EXPECT_GT(largest, 0.5 * hole.Config().roughnessMm);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Borehole, ::testing::Values(1u, 2u, 77u, 123456789u));

TEST(BoreholeSeed, DecidesEverything)
{
    BoreholeConfig c;
    // Two models from one configuration must agree exactly, so the radii below are compared
    // without a tolerance. The seed is changed only after both are built.
    const BoreholeModel a(c), b(c);
    c.seed = 2;
    const BoreholeModel other(c);
    for (double depth = 1000.0; depth < 1400.0; depth += 7.3) {
        EXPECT_EQ(a.RadiiAt(depth), b.RadiiAt(depth));
    }
    EXPECT_NE(a.Features().front().topM, other.Features().front().topM);
}

// The same serial must give identical numbers, a neighbouring one a different slope on every arm,
// and converting millimetres to instrument units and back must return the start value.
TEST(ToolCharacteristicsOfSerial, RepeatableDistinctAndInverse)
{
    const ToolCharacteristics a = CharacteristicsForSerial("0451");
    const ToolCharacteristics again = CharacteristicsForSerial("0451");
    const ToolCharacteristics other = CharacteristicsForSerial("0452");
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        EXPECT_EQ(a.calibration.slope[arm], again.calibration.slope[arm]);
        EXPECT_EQ(a.calibration.intercept[arm], again.calibration.intercept[arm]);
        EXPECT_NE(a.calibration.slope[arm], other.calibration.slope[arm]);
        EXPECT_NEAR(Millimetres(a.calibration, arm, InstrumentUnits(a.calibration, arm, 107.95)), 107.95, 1e-12);
    }
    // Levels the driver accepts: a reference within 400..800 and a supply reading that keeps the
    // tool current (700 - 2 * supply) within 400..600.
    for (const char* serial : {"1", "0451", "KL-9", "99999"}) {
        // The margins of 20 and 10 counts leave room for readings that vary around their level.
        // The reference must therefore lie between 420 and 780.
        const ToolCharacteristics c = CharacteristicsForSerial(serial);
        EXPECT_GT(c.referenceCounts - 20.0, 400.0) << serial;
        EXPECT_LT(c.referenceCounts + 20.0, 800.0) << serial;
        // The sum is the reading with its zero included; the current formula below takes the
        // supply without it. Those two checks confine supplyCounts to between 60 and 140: at 100
        // the current is 500.
        EXPECT_GE(c.currentZeroCounts + c.supplyCounts - 10.0, 200.0) << serial;
        EXPECT_GT(700.0 - 2.0 * (c.supplyCounts + 10.0), 400.0) << serial;
        EXPECT_LT(700.0 - 2.0 * (c.supplyCounts - 10.0), 600.0) << serial;
    }
}

}  // namespace
}  // namespace kl58::sim
