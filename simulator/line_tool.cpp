/*
 * Answers the host's messages and turns steps of the winch into encoded frames, appending the
 * bytes to the caller's buffer. Take sorts messages by type; commands and ring placements act on
 * m_tool, and the last reply is kept to answer a repeat. Step draws frames from m_source, which is
 * built on m_tool. The pass goes from not begun to begun to ended and never back, even at a power
 * cycle. A reply carries the number of the message it answers; the other outgoing messages are
 * numbered by NextSequence.
 */
#include "simulator/line_tool.h"

#include <algorithm>
#include <string>

#include "hostio/tool_line_messages.h"
#include "kl58platform/c_numbers.h"

namespace kl58::sim {

// m_tool keeps the address of m_hole, so m_hole has to be declared before it and the object must
// not be moved.
LineTool::LineTool(const LineToolConfig& config)
    : m_config(config),
      m_hole(config.hole),
      m_tool(config.tool, config.surface ? nullptr : &m_hole),  // on the surface, out of the hole
      m_session(config.firstSession),
      m_lastDepth(static_cast<int32_t>(config.surface ? 0 : config.plan.fromMm))
{
    if (config.surface) {
        m_source = std::make_unique<host::StationaryTool>(m_tool, config.plan.frameIntervalS);
        m_begun = true;  // on the surface time passes from the start: the arms can be moved
    } else {
        m_source = std::make_unique<host::SimulatedPass>(m_tool, config.plan, std::filesystem::path());
    }
}

LineTool::~LineTool() = default;

void LineTool::SayHello(std::vector<uint8_t>& out)
{
    line::ToolHello hello;
    hello.session = m_session;
    hello.depthUnitsPerMetre = m_source->DepthUnitsPerMetre();
    hello.number = m_config.tool.serialNumber;
    line::EncodeToolHello(NextSequence(), hello, out);
    ++m_counts.hellosSent;
}

void LineTool::Take(const line::LineMessageView& message, std::vector<uint8_t>& out)
{
    switch (message.type) {
    case line::MSG_HOST_HELLO: TakeHostHello(message, out); return;
    case line::MSG_COMMAND: TakeCommand(message, out); return;
    case line::MSG_RING: TakeRing(message, out); return;
    default: ++m_counts.messagesIgnored; return;
    }
}

void LineTool::TakeHostHello(const line::LineMessageView& message, std::vector<uint8_t>& out)
{
    line::HostHello hello;
    if (!line::DecodeHostHello(message.payload, hello)) {
        ++m_counts.messagesIgnored;
        return;
    }
    // Another host's sequence numbers say nothing about what this one has sent.
    if (hello.hostId != m_hostId) m_answered.reset();
    // A hello from the same host keeps the remembered reply, so a command sent again over a new
    // line is still not taken twice.
    m_hostId = hello.hostId;
    SayHello(out);
}

// Only the latest reply is kept: once 8 is answered, a repeat of 7 counts as new. The encoded
// bytes are stored apart from `out`, so faults put on the sent copy do not reach a later repeat.
void LineTool::Answer(uint32_t sequence, const line::ReplyMessage& reply, std::vector<uint8_t>& out)
{
    m_answer.clear();
    line::EncodeReply(sequence, reply, m_answer);
    m_answered = sequence;
    out.insert(out.end(), m_answer.begin(), m_answer.end());
}

bool LineTool::AnsweredAlready(uint32_t sequence, std::vector<uint8_t>& out)
{
    // A message sent again with the same sequence number gets the earlier reply, never taken twice.
    if (m_answered != sequence) return false;
    ++m_counts.repliesRepeated;
    out.insert(out.end(), m_answer.begin(), m_answer.end());
    return true;
}

void LineTool::TakeCommand(const line::LineMessageView& message, std::vector<uint8_t>& out)
{
    line::CommandMessage command;
    if (!line::DecodeCommand(message.payload, command)) {
        ++m_counts.messagesIgnored;
        return;
    }
    if (AnsweredAlready(message.sequence, out)) return;
    const int32_t length = static_cast<int32_t>(command.data.size());
    // An empty payload is passed as null because the finish command is refused when it comes with
    // a data pointer, even at length 0.
    const int32_t taken = m_tool.Receive(command.code, length, length ? command.data.data() : nullptr);
    ++(taken ? m_counts.commandsTaken : m_counts.commandsRefused);
    line::ReplyMessage reply;
    reply.taken = taken != 0;
    reply.code = command.code;
    reply.limitSwitchCurrent = m_tool.LimitSwitchCurrent();
    reply.reason = m_tool.Report();
    Answer(message.sequence, reply, out);
}

void LineTool::TakeRing(const line::LineMessageView& message, std::vector<uint8_t>& out)
{
    line::RingMessage ring;
    if (!line::DecodeRing(message.payload, ring)) {
        ++m_counts.messagesIgnored;
        return;
    }
    // Commands and rings share one remembered number, so the host has to number both from one
    // sequence.
    if (AnsweredAlready(message.sequence, out)) return;
    line::ReplyMessage reply;
    reply.taken = true;
    reply.limitSwitchCurrent = m_tool.LimitSwitchCurrent();
    // Zero, a negative radius and NaN all take the tool out of the ring.
    if (ring.radiusMm > 0.0f) {
        m_tool.PlaceInRing(ring.radiusMm);
        reply.reason = "in a ring of radius " + platform::NumberTextG(ring.radiusMm, 6) + " mm";
    } else {
        m_tool.RemoveFromRing();
        reply.reason = "out of the ring";
    }
    Answer(message.sequence, reply, out);
}

LineStep LineTool::Step(std::vector<uint8_t>& out)
{
    if (m_ended) return LineStep::Over;
    if (!m_begun) {
        // Asked only until the pass begins; a tool that stops streaming later gives NoFrame, not
        // Idle.
        if (!m_tool.Streaming()) return LineStep::Idle;
        m_begun = true;
    }
    if (m_source->Finished()) {
        // Set before the call, because Status writes the pass's end only when it finds this flag.
        m_ended = true;
        Status(out);
        return LineStep::PassEnd;
    }
    const std::optional<host::SourceFrame> frame = m_source->Next();
    // Updated before the return for a missing frame, so that the status still follows the depth
    // while the tool sends none.
    m_lastDepth = DepthNow();
    if (!frame) return LineStep::NoFrame;
    ++m_counts.framesMade;
    line::FrameMessage message;
    message.depth = static_cast<int32_t>(frame->depth);
    message.frameCode = frame->frameCode;
    message.frame = frame->frame;
    message.limitSwitchCurrent = m_tool.LimitSwitchCurrent();
    // The number is used up even if the caller then drops the frame, which leaves a gap in the
    // sequence the host sees.
    line::EncodeFrame(NextSequence(), message, out);
    return LineStep::Frame;
}

void LineTool::Status(std::vector<uint8_t>& out)
{
    if (m_ended) {
        line::PassEndMessage end;
        end.lastDepth = m_lastDepth;
        // Counts the frames made, including those the line did not carry: with 1000 made and 50
        // dropped in a stall, it says 1000.
        end.framesSent = static_cast<uint32_t>(m_counts.framesMade);
        line::EncodePassEnd(NextSequence(), end, out);
        return;
    }
    line::StatusMessage status;
    status.depth = m_lastDepth;
    status.limitSwitchCurrent = m_tool.LimitSwitchCurrent();
    status.session = m_session;
    line::EncodeStatus(NextSequence(), status, out);
}

void LineTool::PowerCycle(std::vector<uint8_t>& out)
{
    m_tool.PowerCycle();
    // Raised before SayHello so that the hello names the new session.
    ++m_session;
    ++m_counts.powerCycles;
    m_answered.reset();
    SayHello(out);
}

int32_t LineTool::DepthNow() const
{
    if (m_config.surface) return 0;
    const host::PassPlan& p = m_config.plan;
    // The first step and the lead-in do not move the depth. With leadInFrames 3, fromMm 2000 and
    // stepMm 10, steps 1 to 4 stay at 2000 and step 6 gives 2020.
    const int64_t moved = std::max<int64_t>(0, m_source->StepsTaken() - 1 - p.leadInFrames);
    return static_cast<int32_t>(p.fromMm + moved * p.stepMm);
}

}  // namespace kl58::sim
