// The tool behind a line (docs/tool-line.md): TCP through Qt Network or a serial device through Qt
// Serial Port. It carries the driver's commands to the tool and their replies back, hears the
// tool's frames, and keeps the line going:
//
// - a message whose length or CRC does not hold is dropped and counted, never handed on;
// - a command without a reply within REPLY_WAIT_MS is sent again with the same sequence number
//   (the tool takes it once), up to MAX_SENDS times; then the command counts as refused and the
//   bring-up fails with the tool's last word;
// - a lost line is opened again after a growing wait; a command under way is sent again once the
//   tool has said hello, and the frames go on from where the tool stands then;
// - a tool that says hello (or reports its status) with a new session has lost its program: it is
//   brought up again, and none of its frames is taken before that bring-up has ended.
//
// LineFrames is the frame source of a logging pass over the line: the frames within the pass's
// interval, in the order they came; the depths the line carried no frame for stay empty.
//
// Threads: the event loop's thread only.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/command_link.h"
#include "host/frame_source.h"
#include "host/simulated_frames.h"
#include "host/tool_mode.h"
#include "hostio/operator_text.h"
#include "hostio/tool_line_codec.h"

class QIODevice;

namespace kl58::host {

enum class LineState { Connecting, Up, Lost };

// What the host saw of the line, for the operator.
struct LineCounts {
    LineState state = LineState::Connecting;
    int64_t frames = 0;       // good frame messages heard
    int64_t crcErrors = 0;    // messages dropped: the CRC, the length or the framing wrong
    int64_t commands = 0;     // commands of the driver carried
    int64_t repeats = 0;      // of them, sent again for want of a reply (each time counted)
    int64_t reconnects = 0;   // a lost line restored
    int64_t bringUps = 0;     // bring-ups that ended with the tool running
    int64_t framesBeforeBringUp = 0;  // frames heard from a tool not (yet again) brought up: not taken
    int64_t framesSettling = 0;       // frames converted after a loss while the driver's filters settled: not logged
    int64_t framesPlacing = 0;        // frames heard while the tool was put into a ring or out of it: not taken
};

struct ToolLineEvents {
    std::function<void(bool warning, const OperatorText&)> note;
    std::function<void(const LineCounts&)> changed;
    // The tool lost its program: the driver is to bring it up again.
    std::function<void()> lostProgram;
    // A bring-up ended with the tool running; the tool's report.
    std::function<void(const std::string&)> up;
};

class ToolLineLink final : public RemoteTool {
public:
    static constexpr int REPLY_WAIT_MS = 200;
    static constexpr int MAX_SENDS = 10;
    static constexpr int FIRST_RECONNECT_WAIT_MS = 100;
    static constexpr int MAX_RECONNECT_WAIT_MS = 3200;

    // `where`: "tcp:HOST:PORT" or a serial device. Throws HostError for an address that does not read.
    ToolLineLink(const std::string& where, int32_t baud, ToolLineEvents events);
    ~ToolLineLink() override;
    ToolLineLink(const ToolLineLink&) = delete;
    ToolLineLink& operator=(const ToolLineLink&) = delete;

    // Opens the line and waits on the event loop for the tool's hello. Throws HostError when the
    // line does not open or no tool answers within `ms`.
    void Connect(int ms);

    void Send(int32_t code, std::span<const uint8_t> data, std::function<void(bool)> answered) override;
    float LimitSwitchCurrent() const override { return m_limitSwitchCurrent.value_or(0.0f); }
    // The limit-switch current the tool last reported (float32); none before its first report.
    const std::optional<float>& LimitSwitchReported() const { return m_limitSwitchCurrent; }
    // The tool's mode and its arm motor's direction, as the driver's commands it took set them.
    const ToolMode& Mode() const { return m_mode; }
    // The tool on a test bench is put into a calibration ring of `radiusMm` (0: out of it), after
    // the driver's command under way if any; `answered` is told whether it took that. The frames
    // heard until then were measured where the tool stood before, and are not taken.
    void PlaceInRing(double radiusMm, std::function<void(bool)> answered);
    // The latest ring message was refused or never answered: where the tool stands is not known,
    // and no frame is taken until a ring message is answered.
    bool PlacementFailed() const { return m_placementFailed; }

    // The last bring-up ended with the tool taking every command, and it has not lost its program since.
    bool ToolRunning() const { return m_running; }
    // The tool's last word: the reason of its latest reply, or why the host heard none.
    const std::string& Report() const { return m_report; }
    int32_t DepthUnitsPerMetre() const { return m_depthUnits; }
    // The depth the tool last reported (with a frame, its status or its pass's end), depth units.
    const std::optional<int64_t>& LastDepth() const { return m_lastDepth; }
    // A frame heard from a running tool, and whether messages of the tool were lost since the
    // frame before it (their sequence numbers skipped, or the line lost).
    struct Heard {
        SourceFrame frame;
        bool afterLoss;
    };
    // Oldest first; the caller takes them out.
    std::deque<Heard>& Frames() { return m_frames; }
    // The tool said its pass has ended: no more frames come.
    bool PassEnded() const { return m_passEnded; }
    // Seconds the line has been lost for (0 while it is up).
    double LostForS() const;
    // Waits up to `ms` for bytes from the line (while it is up), handling what comes.
    void WaitForBytes(int ms);
    const LineCounts& Counts() const { return m_counts; }
    void CountSettling() { ++m_counts.framesSettling; }
    // A depth the line carried, in metres: "1020.5 m".
    OperatorText DepthText(int64_t depth) const;

private:
    struct Command {
        uint32_t sequence = 0;
        int32_t code = 0;
        std::vector<uint8_t> data;   // the driver's bytes, for the tool's mode once it took them
        std::vector<uint8_t> bytes;  // the message on the line
        int sends = 0;
        std::function<void(bool)> answered;
        bool bench = false;  // the ring message, not a command of the driver
    };

    void Open();
    void Queue(Command c);
    bool Placing() const;
    bool DriverCommandQueued() const;
    void Transmit();
    void ReplyTimedOut();
    void Read();
    void Handle(const line::LineMessageView& message);
    void HeardSession(uint32_t session);
    void HeardDepth(int64_t depth);
    void Answer(bool taken);
    void Lose(const std::string& why);
    void Changed();
    void Note(bool warning, const OperatorText& text) { if (m_events.note) m_events.note(warning, text); }
    bool Up() const { return m_counts.state == LineState::Up; }

    std::string m_host;
    uint16_t m_port = 0;
    std::string m_device;
    int32_t m_baud;
    ToolLineEvents m_events;
    std::unique_ptr<QIODevice> m_line;
    line::LineDecoder m_decoder;
    std::vector<uint8_t> m_in;
    std::vector<uint8_t> m_out;
    uint32_t m_hostId;
    uint32_t m_sequence = 1;
    std::deque<Command> m_commands;  // the first is under way
    QTimer m_replyTimer;
    QTimer m_reconnectTimer;
    int m_reconnectWaitMs = FIRST_RECONNECT_WAIT_MS;
    QElapsedTimer m_lostClock;

    std::optional<uint32_t> m_session;
    int32_t m_depthUnits = SIM_DEPTH_UNITS_PER_METRE;
    bool m_running = false;
    bool m_bringingUp = true;      // the first bring-up is under way from the start
    bool m_bringUpAgain = false;   // the program was lost while a command was under way
    bool m_passEnded = false;
    bool m_placementFailed = false;
    std::optional<int64_t> m_lastDepth;
    std::optional<int64_t> m_lostAt;  // the depth at which the line was lost, until restored
    bool m_restoring = false;         // restored, and the first depth since not yet heard
    std::optional<float> m_limitSwitchCurrent;
    ToolMode m_mode;
    std::string m_report;
    std::deque<Heard> m_frames;
    std::optional<uint32_t> m_nextToolSequence;
    bool m_lossSinceFrame = false;
    LineCounts m_counts;
};

class LineFrames final : public FrameSource {
public:
    // How long the line may stay lost before the pass ends where it stands.
    static constexpr double GIVE_UP_S = 120.0;
    // Frames whose values are not logged after frames were lost: the driver's zero filters take
    // a share of every frame, so what a lost frame would have given still shows in the values for
    // a while. Twice the frames the filters take to settle from nothing.
    static int64_t SettleFrames();

    LineFrames(ToolLineLink& line, const PassPlan& plan, std::function<void(const OperatorText&)> warn);

    std::optional<SourceFrame> Next() override;
    bool Finished() const override;
    bool FramesInBulk() const override { return true; }
    size_t NextFrames(std::span<SourceFrame> out) override;
    int32_t DepthUnitsPerMetre() const override { return m_line.DepthUnitsPerMetre(); }
    // The step of the latest frame handed out, so that its depth and its step go together.
    int64_t StepsTaken() const override { return m_handedOut; }
    int64_t StepsTotal() const override { return m_total; }

private:
    struct Ready {
        SourceFrame frame;
        int64_t step;
    };

    // Moves what has come from the line to m_ready; sets m_done once past the interval.
    void Collect();
    // The frames at the first depth to m_ready, all of them held back from the log if any was lost.
    void ReleaseLeadIn();
    void Settle(SourceFrame& f);

    ToolLineLink& m_line;
    int64_t m_from;  // depth units of the line
    int64_t m_to;
    int64_t m_step;
    int64_t m_leadIn;
    int64_t m_total = 0;
    int64_t m_taken = 0;       // the step of the latest frame collected
    int64_t m_handedOut = 0;   // the step of the latest frame handed out
    std::optional<int64_t> m_last;  // depth of the latest frame of the interval
    // The frames at the first depth wait until the lead-in is whole: the log keeps the last frame
    // at a depth, so the lead-in's row can be left empty when one of its frames was lost.
    std::vector<Ready> m_held;
    bool m_leadInDone = false;
    bool m_leadInLoss = false;
    int64_t m_settleLeft = 0;
    std::deque<Ready> m_ready;
    bool m_done = false;
    std::function<void(const OperatorText&)> m_warn;
};

// The frames of a tool standing on the surface, as they come over the line: no depths, no end.
class StandingLineFrames final : public FrameSource {
public:
    explicit StandingLineFrames(ToolLineLink& line) : m_line(line) {}

    std::optional<SourceFrame> Next() override;
    bool Finished() const override { return false; }
    bool FramesInBulk() const override { return true; }
    size_t NextFrames(std::span<SourceFrame> out) override;
    int32_t DepthUnitsPerMetre() const override { return m_line.DepthUnitsPerMetre(); }
    int64_t StepsTaken() const override { return m_taken; }
    int64_t StepsTotal() const override { return 0; }

private:
    ToolLineLink& m_line;
    int64_t m_taken = 0;
};

}  // namespace kl58::host
