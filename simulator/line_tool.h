// The simulated tool as it stands behind the tool line (docs/tool-line.md): it takes the host's
// messages and answers them, and at each step of the winch it puts the frame it measured on the
// line. Pure: messages in, bytes out; the program kl58-sim gives it a line, a clock and faults.
//
// The winch starts when the tool first runs its program, as a logging pass starts once the tool
// is up; from then on it moves one depth step per frame interval whatever the line does, so a
// frame the line could not carry leaves a hole in depth. A power cycle loses the program: the
// winch goes on, the tool sends no frames until it has been brought up again.
//
// A command is answered once per sequence number: the same number again (a host that heard no
// reply) gets the earlier reply again, and the tool does not take the command a second time. The
// replies are remembered per host (its hello names it) and forgotten at a power cycle.
//
// Threads: none of its own; one thread drives it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/simulated_frames.h"
#include "hostio/tool_line_codec.h"
#include "hostio/tool_line_messages.h"
#include "simulator/borehole_model.h"
#include "simulator/simulated_tool.h"

namespace kl58::sim {

struct LineToolConfig {
    SimulatedToolConfig tool;
    BoreholeConfig hole;
    host::PassPlan plan;
    bool surface = false;       // the tool stands on the surface, out of the hole (calibration): frames at
                                // depth 0, one per plan.frameIntervalS
    uint32_t firstSession = 1;  // the session of the first power-up; each power cycle adds one
};

enum class LineStep {
    Idle,      // the pass has not begun: no time passed, nothing sent
    Frame,     // a frame was appended
    NoFrame,   // time passed without a frame: the tool is not running its program
    PassEnd,   // the last depth was passed: the pass's end was appended
    Over,      // after the pass's end: nothing more
};

struct LineToolCounts {
    int64_t commandsTaken = 0;     // commands the tool took (each sequence number once)
    int64_t commandsRefused = 0;   // commands it refused, with its reason
    int64_t repliesRepeated = 0;   // a sequence number heard again: the earlier reply sent again
    int64_t messagesIgnored = 0;   // whole messages of an unknown type or with a payload that does not fit it
    int64_t hellosSent = 0;
    int64_t framesMade = 0;        // frames the tool measured on the pass (sent or not)
    int64_t powerCycles = 0;
};

class LineTool {
public:
    explicit LineTool(const LineToolConfig& config);
    ~LineTool();

    // The tool's hello, sent when the line opens and in answer to the host's.
    void SayHello(std::vector<uint8_t>& out);
    // One whole message from the host; its answer (one message), if any, is appended to `out`.
    void Take(const line::LineMessageView& message, std::vector<uint8_t>& out);
    // One step of the winch (one frame interval of the tool's time), once the pass has begun; at
    // most one message is appended.
    LineStep Step(std::vector<uint8_t>& out);
    // The limit-switch current and where the tool stands, for a line without frames; after the
    // pass's end, the end again (a host may have missed it).
    void Status(std::vector<uint8_t>& out);
    // The tool loses its power and comes back: a new session, announced with a hello.
    void PowerCycle(std::vector<uint8_t>& out);

    bool PassBegun() const { return m_begun; }
    bool PassOver() const { return m_ended; }
    bool Streaming() const { return m_tool.Streaming(); }
    int64_t StepsTaken() const { return m_source->StepsTaken(); }
    int64_t StepsTotal() const { return m_source->StepsTotal(); }
    double FrameIntervalS() const { return m_config.plan.frameIntervalS; }
    uint32_t Session() const { return m_session; }
    const LineToolCounts& Counts() const { return m_counts; }
    const SimulatedTool& Tool() const { return m_tool; }

private:
    // The reply to the message `sequence`, remembered for a repeat of it.
    bool AnsweredAlready(uint32_t sequence, std::vector<uint8_t>& out);
    void Answer(uint32_t sequence, const line::ReplyMessage& reply, std::vector<uint8_t>& out);
    void TakeHostHello(const line::LineMessageView& message, std::vector<uint8_t>& out);
    void TakeCommand(const line::LineMessageView& message, std::vector<uint8_t>& out);
    void TakeRing(const line::LineMessageView& message, std::vector<uint8_t>& out);
    int32_t DepthNow() const;
    uint32_t NextSequence() { return m_sequence++; }

    LineToolConfig m_config;
    BoreholeModel m_hole;
    SimulatedTool m_tool;
    std::unique_ptr<host::FrameSource> m_source;
    uint32_t m_session;
    uint32_t m_sequence = 0;
    bool m_begun = false;
    bool m_ended = false;
    int32_t m_lastDepth;

    uint32_t m_hostId = 0;
    std::optional<uint32_t> m_answered;  // the sequence number of the remembered reply
    std::vector<uint8_t> m_answer;       // that reply, as encoded
    LineToolCounts m_counts;
};

}  // namespace kl58::sim
