// The driver's inner state, which the host never sees: display throttle, calibration view, the
// guarded scale, the current driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "driver/caliper_driver.h"
#include "kl58platform/message_box.h"
#include "support/own_driver.h"

namespace kl58 {
namespace {

// A driver attached to a table of its own, destroyed at the end.
class DriverFixture : public ::testing::Test {
protected:
    bool Frame(const TelemetryFrame& f)
    {
        float* cells = driver->ProcessFrame(nullptr, FRAME_CODE, &f);
        std::free(cells);
        return cells != nullptr;
    }

    test::OwnDriver own;
    CCaliperDriver* driver = own.driver;
};

// With w7 = 0 the current zero stays 0 and T = 700 - 2 * w0 exactly: 583.6 is not reachable with
// integer words, 284 is (w0 = 208).
const TelemetryFrame kSteadyCurrent = {{208, 300, 700, 1100, 650, 600, 50, 0}};

TEST_F(DriverFixture, ThrottleShowsEveryEighthDifferingFrame)
{
    for (int n = 1; n <= 7; ++n) {
        ASSERT_TRUE(Frame(kSteadyCurrent));
        EXPECT_EQ(driver->m_controlWnd.m_toolCurrent.load(), 0.0f) << "frame " << n;
        EXPECT_EQ(driver->m_throttleCount, n);
    }
    ASSERT_TRUE(Frame(kSteadyCurrent));
    EXPECT_EQ(driver->m_controlWnd.m_toolCurrent.load(), 284.0f);
    EXPECT_EQ(driver->m_throttleCount, 8);
    // Equal to the shown value: neither the count nor the display moves.
    for (int n = 0; n < 20; ++n) Frame(kSteadyCurrent);
    EXPECT_EQ(driver->m_throttleCount, 8);
    // A difference of exactly 1.0 does not count either.
    driver->m_controlWnd.m_toolCurrent = 283.0f;
    const TelemetryFrame oneOff = {{209, 300, 700, 1100, 650, 600, 50, 0}};  // T = 282
    Frame(oneOff);
    EXPECT_EQ(driver->m_throttleCount, 8);
}

TEST_F(DriverFixture, CalibrationViewFeedsTheWindowAndReturnsNull)
{
    for (int32_t mode : {MEASURE_CALIB_VIEW, MEASURE_RING1, MEASURE_RING2}) {
        driver->m_measureMode = mode;
        const float zeroBefore = driver->m_zeroLevel;
        const int32_t throttleBefore = driver->m_throttleCount;
        const float shownBefore = driver->m_controlWnd.m_toolCurrent.load();
        const TelemetryFrame f = {{210, 300, static_cast<int16_t>(700 + mode), 1100, 650, 600, 50, 150}};
        EXPECT_FALSE(Frame(f)) << "mode " << mode;
        EXPECT_NE(driver->m_zeroLevel, zeroBefore);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(driver->m_fieldCalibWnd.m_displayRadii[i], driver->m_radii[i]);
        }
        EXPECT_EQ(driver->m_throttleCount, throttleBefore);
        EXPECT_EQ(driver->m_controlWnd.m_toolCurrent.load(), shownBefore);
    }
    driver->m_measureMode = MEASURE_NORMAL;
    EXPECT_TRUE(Frame(kSteadyCurrent));
}

TEST_F(DriverFixture, FirstFrameWorksWithATenthOfTheZeroReadings)
{
    const TelemetryFrame f = {{210, 300, 700, 1100, 650, 600, 50, 150}};
    ASSERT_TRUE(Frame(f));
    EXPECT_EQ(driver->m_zeroLevel, static_cast<float>(50 * static_cast<double>(0.1f)));
    EXPECT_EQ(driver->m_currentZero, static_cast<float>(150 * static_cast<double>(0.1f)));
}

TEST_F(DriverFixture, ReferenceEqualToTheZeroFilterYieldsNoArray)
{
    driver->m_zeroLevel = 500.0f;
    const TelemetryFrame f = {{300, 400, 400, 400, 400, 500, 500, 100}};
    EXPECT_FALSE(Frame(f));
    EXPECT_EQ(driver->m_zeroLevel, 500.0f);
    EXPECT_EQ(driver->m_currentZero, 10.0f);  // the filters keep their update
}

TEST(DriverObject, CreatedInertAndCurrentIsTheLastCreated)
{
    auto* a = static_cast<CCaliperDriver*>(CreateInstance());
    EXPECT_EQ(g_currentDriver, a);
    auto* b = static_cast<CCaliperDriver*>(CreateInstance());
    EXPECT_EQ(g_currentDriver, b);
    EXPECT_EQ(a->m_state, SEQ_IDLE);
    EXPECT_EQ(a->m_calibKind, CALIB_KIND_NONE);
    EXPECT_EQ(a->m_controlWnd.m_armDirection, ARM_NONE);
    EXPECT_EQ(a->m_fieldCalibWnd.m_ring1Radius, 200.0f);
    EXPECT_EQ(a->m_fieldCalibWnd.m_ring2Radius, 100.0f);
    EXPECT_EQ(a->GetTypeCode(), 0x0202);
    a->Destroy();
    EXPECT_EQ(g_currentDriver, b);
    b->Destroy();
    EXPECT_EQ(g_currentDriver, nullptr);  // a destroyed driver is never the current one
}

}  // namespace
}  // namespace kl58

namespace kl58 {
namespace {

// This suite runs without an application object, as a host without a window system would.
TEST_F(DriverFixture, WithoutAnApplicationNothingCanBeShownAndNothingChanges)
{
    HostString typeName = {nullptr};
    HostStringAssign(&driver->m_instrumentNumber, "12");
    EXPECT_EQ(driver->Setup(&typeName), 0);  // the selection dialog cannot be shown: cancelled
    EXPECT_STREQ(HostStringText(&driver->m_instrumentNumber), "12");
    EXPECT_STREQ(HostStringText(&typeName), "");
    EXPECT_EQ(driver->m_state, SEQ_IDLE);
    driver->EnsureControlWindow();
    EXPECT_FALSE(driver->m_controlWnd.IsWindowOpen());
    EXPECT_EQ(platform::MessageBox("x", platform::MB_ICONHAND), platform::MESSAGE_BOX_NOT_SHOWN);
    HostStringFree(&typeName);
    // Calibrate answers 0, as for a field calibration, yet no window opened and frames go on
    // reaching the host.
    EXPECT_EQ(driver->Calibrate(), 0);
    EXPECT_FALSE(driver->m_fieldCalibWnd.IsWindowOpen());
    EXPECT_EQ(driver->m_measureMode.load(), MEASURE_NORMAL);
    EXPECT_TRUE(Frame(kSteadyCurrent));
}

}  // namespace
}  // namespace kl58
