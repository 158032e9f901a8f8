// The arm drive's poll of the limit-switch current. Each poll runs on a one-shot timer: the tick
// kills the timer that fired and polls the driver that started it, which starts the next one.
#include "link/arm_drive.h"

#include <cmath>
#include <cstring>
#include <map>

#include "kl58platform/timer.h"
#include "link/command_sequencer.h"
#include "link/control_dlg.h"

namespace kl58 {

namespace {

constexpr uint32_t kPollPeriodMs = 200;
constexpr int32_t kLastContinuingCount = 5;  // a poll whose count was above this ends the motion
constexpr double kLimitThreshold = 100.0;    // a current counts as high only above this

// Pending timers and the driver that started each; timers run on the UI thread only. Routing by
// timer lets several drivers in one module each poll their own motion.
std::map<uint32_t, ArmDrivePort*>& PendingPolls()
{
    static std::map<uint32_t, ArmDrivePort*> polls;
    return polls;
}

void OnArmTimer(uint32_t timerId)
{
    platform::KillTimer(timerId);
    auto& polls = PendingPolls();
    auto it = polls.find(timerId);
    if (it == polls.end()) return;
    ArmDrivePort* port = it->second;
    polls.erase(it);
    *port->ArmFields().armTimer = 0;
    PollArm(*port);
}

}  // namespace

void StartArmTimer(ArmDrivePort& port, uint32_t milliseconds)
{
    StopArmTimer(port);
    uint32_t& timer = *port.ArmFields().armTimer;
    timer = platform::SetTimer(milliseconds, OnArmTimer);
    if (timer != 0) PendingPolls()[timer] = &port;
}

void StopArmTimer(ArmDrivePort& port)
{
    uint32_t& timer = *port.ArmFields().armTimer;
    if (timer == 0) return;
    platform::KillTimer(timer);
    PendingPolls().erase(timer);
    timer = 0;
}

void PollArm(ArmDrivePort& port)
{
    const ArmDriveFields f = port.ArmFields();
    CControlDlg& window = *f.controlWnd;
    if (window.m_armDirection != ARM_NONE) {
        const int32_t count = *f.pollCount;
        *f.pollCount = count + 1;
        if (count <= kLastContinuingCount) {
            const uint32_t bits = port.LimitSwitchCurrentBits();
            float current;
            std::memcpy(&current, &bits, sizeof current);
            // NaN is not greater: it counts as low.
            if (std::fabs(static_cast<double>(current)) > kLimitThreshold) *f.pollCount = 0;
            StartArmTimer(port, kPollPeriodMs);
            std::memcpy(&window.m_limitCurrent, &bits, sizeof bits);  // bit for bit
            window.PostMessage(UM_LIMITCURRENT);
            return;
        }
    }
    // End of motion: the stop block, then the measurement bring-up from the next Advance.
    window.m_armDirection = ARM_NONE;
    port.SendStopBlock(SEQ_ARM_HALTED);
}

}  // namespace kl58
