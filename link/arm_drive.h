// The arm drive: the buttons of the control window start a motion, and a poll of the limit-switch
// current every 200 ms, on a one-shot timer, ends it. It works on the driver's fields through
// ArmDriveFields and reaches the sequencer and the host's status record through ArmDrivePort.
#pragma once

#include <cstdint>

namespace kl58 {

class CControlDlg;

// The driver's arm drive fields.
struct ArmDriveFields {
    int32_t* pollCount;       // polls since the current last ran high
    uint32_t* armTimer;       // the pending poll, 0 for none
    CControlDlg* controlWnd;  // its direction and the limit-switch current it shows
};

// What the arm drive needs from its driver.
class ArmDrivePort {
public:
    virtual ArmDriveFields ArmFields() = 0;
    // The sequencer goes to `state` (a SequencerState) and the stop block goes out at once.
    virtual void SendStopBlock(int32_t state) = 0;
    // The limit-switch current of the host's status record (float32, instrument units), as its
    // 32 bits: a float result would pass through the x87 stack and lose a NaN's payload.
    virtual uint32_t LimitSwitchCurrentBits() = 0;

protected:
    ~ArmDrivePort() = default;
};

// One pending poll per driver: a second start while a motion is polled replaces it. The poll
// reaches `port` when its timer fires, so the port must stop its timer before it goes.
void StartArmTimer(ArmDrivePort& port, uint32_t milliseconds);
void StopArmTimer(ArmDrivePort& port);
// One poll: the next one is started while the motion goes on; otherwise the motion ends, with
// the stop block and the measurement bring-up from the next Advance.
void PollArm(ArmDrivePort& port);

}  // namespace kl58
