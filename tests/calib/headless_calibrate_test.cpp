// Calibrate in a process without the application object, where no dialog can be shown: the mode
// choice then counts as the field calibration, whose window cannot open either.
#include "support/sequencer_fixture.h"

namespace kl58::test {
namespace {

using HeadlessCalibrate = SequencerFixture;

TEST_F(HeadlessCalibrate, AModeDialogThatCannotShowTakesTheFieldBranchAndReturnsZero)
{
    EXPECT_EQ(driver->Calibrate(), 0);
    // The field branch ran: fresh buffers for the window...
    for (int arm = 0; arm < ARM_COUNT; ++arm) EXPECT_NE(driver->m_ringRecorder.Samples(arm).data(), nullptr);
    // ...whose creation failed, so nothing else changed and nothing was sent.
    EXPECT_FALSE(driver->m_fieldCalibWnd.IsWindowOpen());
    EXPECT_EQ(driver->m_measureMode.load(), MEASURE_NORMAL);
    EXPECT_TRUE(log.sent.empty());
    // A second request replaces the set; the driver frees the last one when it is destroyed.
    EXPECT_EQ(driver->Calibrate(), 0);
    for (int arm = 0; arm < ARM_COUNT; ++arm) EXPECT_NE(driver->m_ringRecorder.Samples(arm).data(), nullptr);
}

}  // namespace
}  // namespace kl58::test
