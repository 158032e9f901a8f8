// The arm drive's poll of the limit-switch current. Each poll runs on a one-shot timer: the tick
// kills the timer that fired and polls the driver that started it, which starts the next one.
#include <cmath>
#include <cstring>
#include <map>

#include "driver/caliper_driver.h"
#include "driver/window_messages.h"
#include "kl58platform/timer.h"

namespace kl58 {

namespace {

constexpr uint32_t kPollPeriodMs = 200;
constexpr int32_t kLastContinuingCount = 5;  // a poll whose count was above this ends the motion
constexpr double kLimitThreshold = 100.0;    // a current counts as high only above this

// Pending timers and the driver that started each; timers run on the UI thread only. Routing by
// timer lets several drivers in one module each poll their own motion.
std::map<uint32_t, CCaliperDriver*>& PendingPolls()
{
    static std::map<uint32_t, CCaliperDriver*> polls;
    return polls;
}

void OnArmTimer(uint32_t timerId)
{
    platform::KillTimer(timerId);
    auto& polls = PendingPolls();
    auto it = polls.find(timerId);
    if (it == polls.end()) return;
    CCaliperDriver* driver = it->second;
    polls.erase(it);
    driver->m_armTimer = 0;
    driver->PollArm();
}

float LimitCurrent(const HostStatus* status)
{
    float value;
    std::memcpy(&value, &status->limitSwitchCurrent, sizeof value);
    return value;
}

}  // namespace

// One pending poll per driver: a second Open or Close while a motion is polled replaces it.
void CCaliperDriver::StartArmTimer(uint32_t milliseconds)
{
    StopArmTimer();
    m_armTimer = platform::SetTimer(milliseconds, OnArmTimer);
    if (m_armTimer != 0) PendingPolls()[m_armTimer] = this;
}

void CCaliperDriver::StopArmTimer()
{
    if (m_armTimer == 0) return;
    platform::KillTimer(m_armTimer);
    PendingPolls().erase(m_armTimer);
    m_armTimer = 0;
}

void CCaliperDriver::PollArm()
{
    if (m_controlWnd.m_armDirection != ARM_NONE) {
        const int32_t count = m_pollCount;
        m_pollCount = count + 1;
        if (count <= kLastContinuingCount) {
            // NaN is not greater: it counts as low.
            if (std::fabs(static_cast<double>(LimitCurrent(m_hostStatus))) > kLimitThreshold) {
                m_pollCount = 0;
            }
            StartArmTimer(kPollPeriodMs);
            m_controlWnd.m_limitCurrent = LimitCurrent(m_hostStatus);
            m_controlWnd.PostMessage(UM_LIMITCURRENT);
            return;
        }
    }
    // End of motion: the stop block, then the measurement bring-up from the next Advance.
    m_state = SEQ_ARM_HALTED;
    m_controlWnd.m_armDirection = ARM_NONE;
    SendZeroBlock();
}

}  // namespace kl58
