// The whole way of a field calibration: two rings recorded from frames, saved to the library,
// loaded by the next Setup, and frames taken in each ring coming back as the ring's radius.
#include "calib/field_fixture.h"
#include "kl58platform/c_numbers.h"
#include "kl58platform/code_page.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kl58 {
namespace {

using test::FieldCalibration;

TEST_F(FieldCalibration, SavedRingsComeBackAsMillimetresAfterTheNextSetup)
{
    test::RingFrames frames;  // sees every frame the driver takes, from its first
    OpenWindow(false);
    Type(IDC_CALIB_NUMBER, "R-77");
    LeaveNumber();
    RecordFromFrames(1, frames, 200.0);
    RecordFromFrames(2, frames, 100.0);
    Press(IDC_SAVE_CALIB);
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{"Калибровки записаны."});
    Press(IDC_CLOSE_CALIB);
    EXPECT_FALSE(Wnd().IsWindowOpen());
    EXPECT_FALSE(Feed(frames.Next(150.0)));  // still in calibration view until Setup

    op.OnDialog(IDD_SETTINGS, [](QWidget* dialog) {
        test::PutText(dialog, 1004, "R-77", test::Focus::Leave);
        test::PressButton(dialog, 1);
    });
    HostString typeName = {nullptr};
    ASSERT_EQ(driver->Setup(&typeName), 1);
    HostStringFree(&typeName);
    EXPECT_EQ(driver->m_calibKind, 1);  // measured, not typed

    for (double ring : {200.0, 100.0}) {
        for (int n = 0; n < 20; ++n) {
            const TelemetryFrame frame = frames.Next(ring);
            float* cells = driver->ProcessFrame(nullptr, FRAME_CODE, &frame);
            ASSERT_NE(cells, nullptr);
            for (int arm = 0; arm < ARM_COUNT; ++arm) {
                EXPECT_NEAR(cells[6 + arm], ring, 0.5) << "ring " << ring << " arm " << arm;
            }
            std::free(cells);
        }
    }
    const std::string info = platform::Utf8(
        HostStringText(driver->GetChannelInfo(table->records[5].id)));
    EXPECT_NE(info.find("\nКалибровка в метрологии\n"), std::string::npos) << info;
    // %g of the "C" locale, whatever the operator's.
    const std::string a1 = "a1 = " + platform::NumberTextG(driver->m_coefficients.a[0], 6) + ",";
    EXPECT_NE(info.find(a1), std::string::npos) << info;
    // Near the tool's true slope: one count of a 16-bit word is about 0.18 instrument units here,
    // so the medians, and the slope through them, carry that quantisation.
    EXPECT_NEAR(driver->m_coefficients.a[0], frames.Truth().slope[0], 5e-3);
}

}  // namespace
}  // namespace kl58

namespace kl58 {
namespace {

// A frame on another thread that is still storing into the previous set of samples when the
// window opens again holds back that set's release until it is done.
TEST_F(FieldCalibration, AFrameStillStoringHoldsBackTheReleaseOfItsBuffers)
{
    OpenWindow();
    Press(IDC_CLOSE_CALIB);
    const float* const previous = driver->m_ringRecorder.Samples(0).data();
    driver->m_ringRecorder.Announce();  // as a frame that stores announces itself
    std::atomic<bool> frameDone{false};
    std::thread frame([this, &frameDone] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        frameDone = true;
        driver->m_ringRecorder.Withdraw();
    });
    op.OnDialog(IDD_CALIB_MODE, [](QWidget* dialog) { test::PressButton(dialog, test::MODE_FIELD_BUTTON); });
    EXPECT_EQ(driver->Calibrate(), 0);
    EXPECT_TRUE(frameDone);
    EXPECT_NE(driver->m_ringRecorder.Samples(0).data(), previous);
    frame.join();
}

}  // namespace
}  // namespace kl58
