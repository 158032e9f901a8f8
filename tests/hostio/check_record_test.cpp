// The verdict of a check in the rings and its drift: a residual at the tolerance passes, one just
// beyond it or one that is no number fails; rings of other radii give no drift. A check kept in
// its file reads back number for number, a median that is no number as none. A residual or a
// drift shows its sign unless it rounds to zero.
#include "hostio/check_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/scratch_folder.h"

namespace kl58 {
namespace {

using host::CalibrationOutcome;
using host::CheckRecord;

CheckRecord Check(double residualOfArm3)
{
    CheckRecord c;
    c.instrumentNumber = "№ 17";
    c.calibrated = "2024-05-17 10:00:00";
    c.coefficients.a = {1.25, 1.5, 1.125, 1.0};
    c.coefficients.b = {30.0, 31.5, 29.0, 28.25};
    c.ringIds = {"R-200/7", "R-100/3"};
    for (int ring = 0; ring < 2; ++ring) {
        c.rings[ring].ringRadiusMm = ring == 0 ? 200.0 : 100.0;
        c.rings[ring].frames = 512;
        for (int arm = 0; arm < ARM_COUNT; ++arm) {
            c.rings[ring].rawMedian[arm] = 130.0 + arm;
            c.rings[ring].calibratedMedianMm[arm] = c.rings[ring].ringRadiusMm + (ring == 1 && arm == 2 ? residualOfArm3 : 0.1);
        }
    }
    return c;
}

TEST(CheckVerdict, TheLargestResidualAgainstTheTolerance)
{
    const struct {
        double residual;
        CalibrationOutcome outcome;
    } cases[] = {
        {0.5, CalibrationOutcome::Pass},
        {-0.5, CalibrationOutcome::Pass},
        {0.5001, CalibrationOutcome::Fail},
        {-2.0, CalibrationOutcome::Fail},
        {std::numeric_limits<double>::quiet_NaN(), CalibrationOutcome::Fail},
    };
    for (const auto& c : cases) EXPECT_EQ(host::JudgeCheck(Check(c.residual).rings, 0.5), c.outcome) << c.residual;
}

TEST(CheckDrift, AgainstTheSameRingsOnly)
{
    const CheckRecord reference = Check(0.1);
    const auto drift = host::DriftOf(Check(2.1), reference);
    ASSERT_TRUE(drift);
    EXPECT_NEAR((*drift)[1][2], 2.0, 1e-9);
    EXPECT_NEAR((*drift)[0][0], 0.0, 1e-9);
    CheckRecord otherRings = Check(0.1);
    otherRings.rings[1].ringRadiusMm = 90.0;
    EXPECT_FALSE(host::DriftOf(otherRings, reference));
}

// A residual or a drift that rounds to zero shows no sign: "-0.000" would read as a fault.
TEST(CheckNumbers, TheSignOnlyWhereTheValueDoesNotRoundToZero)
{
    const CheckRecord justBelow = Check(-0.0004);
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {justBelow.rings[1].ResidualMm(2), "0.000"},
        {0.0004, "0.000"},
        {-0.0, "0.000"},
        {0.0, "0.000"},
        {-0.0006, "-0.001"},
        {0.0006, "+0.001"},
        {-0.04, "-0.040"},
        {12.5, "+12.500"},
        {std::numeric_limits<double>::quiet_NaN(), "+nan"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(host::SignedFixed(c.value, 3), c.text) << c.value;
    EXPECT_EQ(host::SignedFixed(-0.04, 1), "0.0");
}

class CheckFile : public test::ScratchTest {};

TEST_F(CheckFile, ReadsBackWhatWasWritten)
{
    CheckRecord written = Check(std::numeric_limits<double>::quiet_NaN());
    written.toleranceMm = 0.25;
    host::WriteCheckRecord(folder / "check.json", written);
    const CheckRecord read = host::ReadCheckRecord(folder / "check.json");
    EXPECT_EQ(read.instrumentNumber, written.instrumentNumber);
    EXPECT_EQ(read.calibrated, written.calibrated);
    EXPECT_EQ(read.ringIds, written.ringIds);
    EXPECT_EQ(read.coefficients.a, written.coefficients.a);
    EXPECT_EQ(read.coefficients.b, written.coefficients.b);
    EXPECT_EQ(read.toleranceMm, 0.25);
    for (int ring = 0; ring < 2; ++ring) {
        EXPECT_EQ(read.rings[ring].ringRadiusMm, written.rings[ring].ringRadiusMm);
        EXPECT_EQ(read.rings[ring].frames, 512);
        EXPECT_EQ(read.rings[ring].rawMedian, written.rings[ring].rawMedian);
    }
    EXPECT_TRUE(std::isnan(read.rings[1].calibratedMedianMm[2]));
    EXPECT_EQ(read.rings[1].calibratedMedianMm[1], written.rings[1].calibratedMedianMm[1]);
}

TEST_F(CheckFile, ADamagedFileIsRefusedNamingIt)
{
    test::WriteFile(folder / "check.json", "{\"format\": \"loghost-ring-check\", \"version\": 1, \"instrument_number\": 17}");
    try {
        host::ReadCheckRecord(folder / "check.json");
        ADD_FAILURE() << "accepted";
    } catch (const host::CheckRecordError& e) {
        EXPECT_NE(std::string(e.what()).find("check.json: \"instrument_number\" must be a text"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace kl58
