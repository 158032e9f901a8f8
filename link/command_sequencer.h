// The command sequencer: the one fixed sequence through which the driver talks to the instrument
// (mode, parameter block, "newpribor", the program image, two closing commands), one command per
// host-paced step. Pure: it works on the driver's fields through SequencerFields and reaches the
// send callback, the blocking wait and the arm poll timer through SequencerPort.
#pragma once

#include <cstdint>

#include "kl58r/tool_driver.h"
#include "kl58r/tool_protocol.h"

namespace kl58 {

// Steps of the sequence. 4, 8, 9 and 10 are never entered and have no step.
enum SequencerState : int32_t {
    SEQ_IDLE = 0,
    SEQ_PARAMS_SENT = 1,
    SEQ_LOADING = 2,
    SEQ_ARM_HALTED = 3,
    SEQ_MODE_SENT = 5,
    SEQ_LOAD_END_SENT = 6,
    SEQ_ARM_REQUESTED = 7,
    SEQ_LOADED = 11,
};

// Scale factors of the parameter block conversion (single precision).
inline constexpr float SCALE_EVEN = 4.096f;     // words 0 and 2
inline constexpr float SCALE_ODD = 1.3653333f;  // words 1 and 3

inline constexpr uint32_t LOAD_WAIT_MS = 500;        // before the download and before arm motion
inline constexpr uint32_t ARM_FIRST_POLL_MS = 1000;  // from step 7 to the first limit-switch poll

// The mode command's source: the first six bytes go out.
struct ModePayload {
    int32_t mode;  // MODE_NORMAL or MODE_ARM_MOTION
    int32_t zero;
};

// The blocks stored by Attach and never changed afterwards.
extern const ParamBlock MEASURE_PARAMS;  // 00 00 00 00 A0 00 90 01 90 01 51
extern const ParamBlock ARM_PARAMS;      // 50 00 F4 01 00 00 00 00 00 00 32

// The driver's sequencer fields.
struct SequencerFields {
    int32_t* state;
    const ParamBlock* measureParams;
    const ParamBlock* armParams;
    int32_t* lineIndex;
    ModePayload* modePayload;
    int32_t* pollCount;
    const int32_t* armDirection;  // ARM_CLOSE, ARM_NONE or ARM_OPEN
};

// What the sequencer needs from outside: the host's send callback, the blocking wait and the
// arm poll timer.
class SequencerPort {
public:
    virtual int32_t Send(int32_t code, int32_t length, const void* data) = 0;
    virtual void Wait(uint32_t milliseconds) = 0;
    virtual void StartArmTimer(uint32_t milliseconds) = 0;

protected:
    ~SequencerPort() = default;
};

// The block as the instrument must receive it: words scaled, signed by the direction.
ParamBlock ConvertParamBlock(const ParamBlock& stored, int32_t direction);
// The stored block in use: the arm block while a direction is set.
const ParamBlock* ParameterBlockInUse(const SequencerFields& f);

// Sends the converted parameter block; returns the send callback's result.
int32_t StartMeasurement(const SequencerFields& f, SequencerPort& port);
// One step; ok = 0 abandons the sequence without sending.
void Advance(const SequencerFields& f, SequencerPort& port, int32_t ok);
// Starts the measurement bring-up with the normal mode word.
void StartBringUp(const SequencerFields& f, SequencerPort& port);
// Sends the stop block: CMD_PARAMS with 11 zero bytes.
void SendZeroBlock(SequencerPort& port);

}  // namespace kl58
