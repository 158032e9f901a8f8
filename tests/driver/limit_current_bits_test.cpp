// The arm poll hands the host's limit-switch current to the control window as its 32 bits: a
// signalling NaN keeps its payload and a negative zero its sign.
#include <cstring>

#include "kl58platform/timer.h"
#include "link/control_dlg.h"
#include "support/sequencer_fixture.h"

namespace kl58 {
namespace {

class LimitCurrentBits : public test::SequencerFixture,
                         public ::testing::WithParamInterface<uint32_t> {};

TEST_P(LimitCurrentBits, ReachTheControlWindowUnchanged)
{
    const uint32_t bits = GetParam();
    std::memcpy(&status().limitSwitchCurrent, &bits, sizeof bits);
    driver->EnsureControlWindow();
    ASSERT_TRUE(driver->m_controlWnd.IsWindowOpen());
    platform::ManualClock clock;
    driver->m_controlWnd.OnArmOpen();
    driver->Advance(1);  // the arm mode goes out and the first poll is due in 1000 ms
    clock.Advance(1000);
    ASSERT_EQ(driver->m_pollCount, 1);  // the poll read the current and went on
    uint32_t shown = 0;
    std::memcpy(&shown, &driver->m_controlWnd.m_limitCurrent, sizeof shown);
    EXPECT_EQ(shown, bits) << std::hex << shown;
}

INSTANTIATE_TEST_SUITE_P(Currents, LimitCurrentBits,
                         ::testing::Values(0x7F812345u,   // signalling NaN with a payload
                                           0x80000000u),  // -0.0
                         [](const auto& info) {
                             return info.param == 0x80000000u ? "NegativeZero" : "SignallingNaN";
                         });

}  // namespace
}  // namespace kl58
