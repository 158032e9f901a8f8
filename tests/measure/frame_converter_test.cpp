// The conversion arithmetic on its own: the worked example of both frames, the acceptance limits
// and the current correction.
#include "measure/frame_converter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/float_match.h"

namespace kl58 {
namespace {

using test::NearPrinted;

const CalibCoefficients kExampleCoefficients = {{1.25, 1.3, 1.2, 1.275}, {30.0, 28.5, 31.0, 29.25}};
const TelemetryFrame kExampleFrame = {{210, 300, 700, 1100, 650, 600, 50, 150}};

TEST(FrameConverter, WorkedExampleFirstFrame)
{
    float zero = 48.0f, currentZero = 152.0f;
    ConvertedFrame c;
    ASSERT_EQ(ConvertFrame(kExampleFrame, zero, currentZero, c), FrameOutcome::Converted);

    EXPECT_TRUE(NearPrinted(zero, 48.20000));
    EXPECT_TRUE(NearPrinted(currentZero, 151.80000));
    EXPECT_EQ(c.k, 0.181225076f);
    EXPECT_EQ(c.toolCurrent, 583.6f);
    const double r[] = {45.63247, 118.12251, 190.61253, 109.06125};
    const double rc[] = {26.73003, 110.23772, 190.61253, 99.79926};
    const double R[] = {34.87610, 109.97495, 181.94092, 100.58759};
    for (int i = 0; i < ARM_COUNT; ++i) {
        EXPECT_TRUE(NearPrinted(c.scaledRadii[i], r[i])) << "r" << i + 1;
        EXPECT_TRUE(NearPrinted(c.correctedRadii[i], rc[i])) << "r'" << i + 1;
        EXPECT_TRUE(NearPrinted(c.radii[i], R[i])) << "R" << i + 1;
    }
    // Not below 170: the third radius passes the current correction unchanged.
    EXPECT_EQ(c.correctedRadii[2], c.scaledRadii[2]);

    const CalibratedValues cal = ApplyCalibration(c.radii, kExampleCoefficients);
    const double C[] = {73.59513, 171.46742, 249.32910, 157.49918};
    for (int i = 0; i < ARM_COUNT; ++i) EXPECT_TRUE(NearPrinted(cal.radii[i], C[i])) << "C" << i + 1;
    EXPECT_TRUE(NearPrinted(cal.profile13, 322.92422));
    EXPECT_TRUE(NearPrinted(cal.profile24, 328.96661));
    EXPECT_TRUE(NearPrinted(cal.diameter, 348.98181));
}

TEST(FrameConverter, WorkedExampleSecondFrame)
{
    float zero = 48.0f, currentZero = 152.0f;
    ConvertedFrame c;
    ConvertFrame(kExampleFrame, zero, currentZero, c);
    ASSERT_EQ(ConvertFrame(kExampleFrame, zero, currentZero, c), FrameOutcome::Converted);

    EXPECT_TRUE(NearPrinted(zero, 48.38000));
    EXPECT_TRUE(NearPrinted(currentZero, 151.62000));
    EXPECT_TRUE(NearPrinted(c.toolCurrent, 583.23999));
    const double R[] = {34.90560, 110.00140, 181.96765, 100.61442};
    for (int i = 0; i < ARM_COUNT; ++i) EXPECT_TRUE(NearPrinted(c.radii[i], R[i])) << "R" << i + 1;
    const CalibratedValues cal = ApplyCalibration(c.radii, kExampleCoefficients);
    const double C[] = {73.63200, 171.50182, 249.36118, 157.53339};
    for (int i = 0; i < ARM_COUNT; ++i) EXPECT_TRUE(NearPrinted(cal.radii[i], C[i])) << "C" << i + 1;
    EXPECT_TRUE(NearPrinted(cal.profile13, 322.99319));
    EXPECT_TRUE(NearPrinted(cal.profile24, 329.03519));
    EXPECT_TRUE(NearPrinted(cal.diameter, 349.04486));
}

struct AcceptanceCase {
    const char* name;
    int32_t code;
    int16_t w0;
    int16_t w5;
    bool accepted;
};

class Acceptance : public ::testing::TestWithParam<AcceptanceCase> {};

TEST_P(Acceptance, Limits)
{
    const AcceptanceCase& p = GetParam();
    const TelemetryFrame frame = {{p.w0, 300, 300, 300, 300, p.w5, 50, 150}};
    EXPECT_EQ(AcceptFrame(p.code, frame), p.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Acceptance,
    ::testing::Values(AcceptanceCase{"code8", 8, 300, 600, false},
                      AcceptanceCase{"code10", 10, 300, 600, false},
                      AcceptanceCase{"supply199", 9, 199, 600, false},
                      AcceptanceCase{"supply200", 9, 200, 600, true},
                      AcceptanceCase{"supplyNegative", 9, -1, 600, false},
                      AcceptanceCase{"reference399", 9, 300, 399, false},
                      AcceptanceCase{"reference400", 9, 300, 400, true},
                      AcceptanceCase{"reference800", 9, 300, 800, true},
                      AcceptanceCase{"reference801", 9, 300, 801, false},
                      AcceptanceCase{"referenceNegative", 9, 300, -600, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A frame whose four arms read `arm` against a reference of 500 and a zero of 0. From filters at
// zero, T = 700 - 2 * (w0 - 0.1 * w7).
TelemetryFrame FrameForCurrent(int16_t w0, int16_t w7, int16_t arm)
{
    return TelemetryFrame{{w0, arm, arm, arm, arm, 500, 0, w7}};
}

TEST(FrameConverter, CurrentCorrectionAtTheLimitAndAtT400)
{
    // With the reference at 500 and zero at 0 a reading of 850 scales to exactly 170.
    float zero = 0.0f, currentZero = 0.0f;
    ConvertedFrame c;
    ConvertFrame(FrameForCurrent(210, 0, 850), zero, currentZero, c);
    ASSERT_EQ(c.scaledRadii[0], 170.0f);
    EXPECT_EQ(c.correctedRadii[0], 170.0f);

    // Just below 170 the current (T = 280, well below 400) raises the radius.
    zero = currentZero = 0.0f;
    ConvertFrame(FrameForCurrent(210, 0, 849), zero, currentZero, c);
    ASSERT_LT(c.scaledRadii[0], 170.0f);
    EXPECT_GT(c.correctedRadii[0], c.scaledRadii[0]);

    // At T = 400 the single-precision constants leave a power of 1 + 3.6e-8, not exactly 1: the
    // correction all but vanishes.
    zero = currentZero = 0.0f;
    ConvertFrame(FrameForCurrent(200, 500, 100), zero, currentZero, c);
    ASSERT_EQ(c.toolCurrent, 400.0f);
    for (int i = 0; i < ARM_COUNT; ++i) {
        EXPECT_NEAR(c.correctedRadii[i], c.scaledRadii[i], 1e-5);
    }
}

TEST(FrameConverter, ZeroScaleYieldsNoValuesButMovesTheFilters)
{
    float zero = 500.0f, currentZero = 0.0f;  // w6 = 500 keeps the zero filter at 500
    const TelemetryFrame frame = {{300, 400, 400, 400, 400, 500, 500, 100}};
    ConvertedFrame c;
    EXPECT_EQ(ConvertFrame(frame, zero, currentZero, c), FrameOutcome::ZeroScale);
    EXPECT_EQ(zero, 500.0f);
    EXPECT_EQ(currentZero, 10.0f);
}

// The tool current takes the new supply-current zero as computed, before its rounding to a float.
// For most frames the rounding changes nothing; the frame here is one where it changes T by a
// unit in the last place, found among the supply readings of a steady current zero.
TEST(FrameConverter, ToolCurrentUsesTheCurrentZeroBeforeItsRounding)
{
    constexpr float kZeroBefore = 151.8f;
    const auto newZero = [](int16_t w7) {
        return kZeroBefore + (w7 - static_cast<double>(kZeroBefore)) * static_cast<double>(FILTER_FACTOR);
    };
    const auto current = [](int16_t w0, double zero) {
        return static_cast<float>(700.0 - 2.0 * (w0 - zero));
    };
    for (int16_t w7 = 140; w7 < 170; ++w7) {
        for (int16_t w0 = 200; w0 < 400; ++w0) {
            const double zero = newZero(w7);
            const float exact = current(w0, zero);
            if (exact == current(w0, static_cast<float>(zero))) continue;
            const TelemetryFrame frame = {{w0, 300, 700, 1100, 650, 600, 50, w7}};
            float zeroLevel = 48.0f, currentZero = kZeroBefore;
            ConvertedFrame c;
            ASSERT_EQ(ConvertFrame(frame, zeroLevel, currentZero, c), FrameOutcome::Converted);
            EXPECT_EQ(c.toolCurrent, exact) << "w0 " << w0 << ", w7 " << w7;
            EXPECT_EQ(currentZero, static_cast<float>(zero));
            return;
        }
    }
    FAIL() << "no frame where the rounding of the current zero changes the tool current";
}

}  // namespace
}  // namespace kl58
