// The inverse of the driver's conversion: words found for a target give the target back, through
// the current correction below 170, at and above it, and at tool currents on both sides of 400.
#include "simulator/frame_synthesis.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "measure/frame_converter.h"

namespace kl58::sim {
namespace {

struct Target {
    const char* name;
    std::array<double, 4> radii;  // instrument units
    int16_t supply;               // w0; w7 is 150, so T = 700 - 2 * (supply - 150)
};

class Synthesis : public ::testing::TestWithParam<Target> {};

TEST_P(Synthesis, ConversionReturnsTheTarget)
{
    const Target& t = GetParam();
    const FrameBase base{t.supply, 590, 48, 150};
    ReceiverFilters filters{48.0f, 150.0f};  // settled
    const TelemetryFrame frame = SynthesizeFrame(base, t.radii, filters);

    float zero = filters.zeroLevel, currentZero = filters.currentZero;
    ConvertedFrame c;
    ASSERT_EQ(ConvertFrame(frame, zero, currentZero, c), FrameOutcome::Converted);
    // Half a count of an arm word moves R by about k / 2.
    const double tolerance = 0.6 * c.k;
    for (int arm = 0; arm < 4; ++arm) EXPECT_NEAR(c.radii[arm], t.radii[arm], tolerance) << "arm " << arm;

    // TakeFrame moves the filters as the conversion did.
    TakeFrame(filters, frame);
    EXPECT_EQ(filters.zeroLevel, zero);
    EXPECT_EQ(filters.currentZero, currentZero);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, Synthesis,
    ::testing::Values(Target{"GaugeAtT500", {62.0, 62.0, 62.0, 62.0}, 250},
                      Target{"UnevenAtT560", {10.0, 80.0, 150.0, 40.0}, 220},
                      Target{"AroundTheLimitAtT440", {168.0, 169.5, 170.5, 172.0}, 280},
                      Target{"LargeAtT400", {190.0, 200.0, 180.0, 175.0}, 300},
                      Target{"ClosedArmsAtT590", {4.0, 5.0, 6.0, 3.0}, 205}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl58::sim
