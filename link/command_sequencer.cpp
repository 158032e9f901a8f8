/*
 * Advance takes the step named by the driver's state field, sends at most one command and sets the
 * state for the next call. A measurement goes from StartBringUp through the parameter block, load
 * begin, the program lines, load end and finish, then rests at idle. Arm motion joins the same
 * path at the mode command, and the direction field decides which parameter block follows. All
 * progress lives in the driver's fields.
 */
#include "link/command_sequencer.h"

#include "link/program_image.h"

namespace kl58 {

const ParamBlock MEASURE_PARAMS = {{0, 0, 160, 400, 400}, 0x51};
const ParamBlock ARM_PARAMS = {{80, 500, 0, 0, 0}, 0x32};

namespace {

// Spelled as single characters so that sizeof gives 9; a string literal would add a terminator to
// the payload.
constexpr char kLoadBegin[] = {'n', 'e', 'w', 'p', 'r', 'i', 'b', 'o', 'r'};
constexpr uint8_t kLoadEnd[] = {0x01, 0x08, 0x09, 0x00};
constexpr uint8_t kZeroBlock[PARAM_BLOCK_LENGTH] = {};

// The product of a 16-bit word and a float is exact in double; truncated toward zero, the low
// 16 bits are kept.
int16_t Scale(int16_t word, float factor)
{
    return static_cast<int16_t>(static_cast<int32_t>(word * static_cast<double>(factor)));
}

void SendMode(const SequencerFields& f, SequencerPort& port, int32_t mode)
{
    *f.modePayload = ModePayload{mode, 0};
    port.Send(CMD_MODE, MODE_COMMAND_LENGTH, f.modePayload);
}

}  // namespace

// Word 4 and the last byte pass through unscaled. The measuring block's 160, 400, 400 become 655,
// 546, 400; the arm block's 80, 500 become 327, 682, or -327, -682 when closing.
ParamBlock ConvertParamBlock(const ParamBlock& stored, int32_t direction)
{
    ParamBlock block = stored;
    block.words[0] = Scale(block.words[0], SCALE_EVEN);
    block.words[1] = Scale(block.words[1], SCALE_ODD);
    // Without this test, ARM_NONE (0) would multiply words 0 and 1 to zero.
    if (direction != ARM_NONE) {
        block.words[0] = static_cast<int16_t>(block.words[0] * direction);
        block.words[1] = static_cast<int16_t>(block.words[1] * direction);
    }
    block.words[2] = Scale(block.words[2], SCALE_EVEN);
    block.words[3] = Scale(block.words[3], SCALE_ODD);
    return block;
}

const ParamBlock* ParameterBlockInUse(const SequencerFields& f)
{
    return *f.armDirection != ARM_NONE ? f.armParams : f.measureParams;
}

int32_t StartMeasurement(const SequencerFields& f, SequencerPort& port)
{
    *f.state = SEQ_PARAMS_SENT;
    const int32_t direction = *f.armDirection;
    const ParamBlock block = ConvertParamBlock(*ParameterBlockInUse(f), direction);
    // The block is a local, so its bytes are valid only until Send returns.
    return port.Send(CMD_PARAMS, PARAM_BLOCK_LENGTH, &block);
}

void StartBringUp(const SequencerFields& f, SequencerPort& port)
{
    *f.state = SEQ_MODE_SENT;
    SendMode(f, port, MODE_NORMAL);
}

void SendZeroBlock(SequencerPort& port)
{
    // The state stays as it is: the caller chooses the step that the next Advance takes.
    port.Send(CMD_PARAMS, PARAM_BLOCK_LENGTH, kZeroBlock);
}

// Steps 1, 2 and 6 write the state only after the send has returned; the others before it.
void Advance(const SequencerFields& f, SequencerPort& port, int32_t ok)
{
    if (ok == 0) {
        *f.state = SEQ_IDLE;
        return;
    }
    switch (*f.state) {
    case SEQ_PARAMS_SENT:
        port.Wait(LOAD_WAIT_MS);
        *f.lineIndex = 0;
        port.Send(CMD_LOAD_BEGIN, sizeof kLoadBegin, kLoadBegin);
        *f.state = SEQ_LOADING;
        break;
    case SEQ_LOADING: {
        const int32_t index = *f.lineIndex;
        if (index >= 0 && index < PROGRAM_LINE_COUNT) {
            const ProgramLine& line = ProgramImage[index];
            port.Send(CMD_PROGRAM_LINE, line.length, line.text);
            *f.lineIndex = index + 1;
        } else {
            // Never reached through the host's calls: ends the download instead of reading
            // outside the image.
            *f.lineIndex = PROGRAM_LINE_COUNT;
        }
        // Index 619 sends the last line and moves on at once, so the next call sends the load end.
        if (*f.lineIndex >= PROGRAM_LINE_COUNT) *f.state = SEQ_LOADED;
        break;
    }
    // PollArm has cleared the direction by now, so the measuring block follows.
    case SEQ_ARM_HALTED:
        *f.state = SEQ_MODE_SENT;
        SendMode(f, port, MODE_NORMAL);
        break;
    case SEQ_MODE_SENT:
        StartMeasurement(f, port);
        break;
    case SEQ_LOAD_END_SENT:
        port.Send(CMD_FINISH, 0, nullptr);
        *f.state = SEQ_IDLE;
        break;
    case SEQ_ARM_REQUESTED:
        port.Wait(LOAD_WAIT_MS);
        *f.pollCount = 0;
        *f.state = SEQ_MODE_SENT;
        // With the count at zero and the current never high, the seventh poll ends the motion,
        // about 1000 + 6 * 200 = 2200 ms from here.
        port.StartArmTimer(ARM_FIRST_POLL_MS);
        SendMode(f, port, MODE_ARM_MOTION);
        break;
    case SEQ_LOADED:
        *f.state = SEQ_LOAD_END_SENT;
        port.Send(CMD_LOAD_END, sizeof kLoadEnd, kLoadEnd);
        break;
    default:  // SEQ_IDLE and the values without a step
        break;
    }
}

}  // namespace kl58
