/*
 * Carries driver commands and ring placements to a tool behind a serial port or TCP socket, and
 * turns what comes back into frames, counts and operator notes. Commands share one queue and go
 * out one at a time; a matching reply, or too many unanswered sends, ends the front one and lets
 * the next go. Received bytes pass through the decoder to Handle, which fills the frame queue.
 * LineFrames reads that queue as a pass and checks depths against the plan; StandingLineFrames
 * hands it on unchanged. Device signals and timers drive the link, so its event loop has to run.
 */
#include "host/tool_line_link.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QTcpSocket>

#include <algorithm>
#include <charconv>

#include "host/event_wait.h"
#include "host/host_error.h"
#include "host/tool_report.h"
#include "hostio/tool_line_messages.h"
#include "kl58platform/c_numbers.h"
#include "simulator/simulated_tool.h"

namespace kl58::host {
namespace {

constexpr size_t READ_CHUNK = 64 * 1024;
// The program that stands for the tool behind a line, named to the operator who finds none there.
constexpr const char* SIMULATED_TOOL_PROGRAM = "kl58-sim";
constexpr double MS_PER_S = 1000.0;

// Splits at the last colon, so a host may contain colons itself: "tcp:bench:9000" gives "bench"
// and 9000. "tcp:9000" and "tcp::9000" fail for want of a host. The port has to be a whole number
// from 1 to 65535; from_chars reports 70000 as out of range, and the check of `stop` refuses
// trailing characters. `host` may already be written when the port turns out bad.
bool ParseTcp(const std::string& where, std::string& host, uint16_t& port)
{
    constexpr std::string_view PREFIX = "tcp:";
    if (!where.starts_with(PREFIX)) return false;
    const size_t colon = where.rfind(':');
    if (colon <= PREFIX.size()) return false;
    host = where.substr(PREFIX.size(), colon - PREFIX.size());
    const char* first = where.data() + colon + 1;
    const char* last = where.data() + where.size();
    const auto [stop, error] = std::from_chars(first, last, port);
    return error == std::errc() && stop == last && port != 0;
}

}  // namespace

// Only sorts out the address and wires the timers; the line is opened by Connect. The reconnect
// timer gets no interval here because Lose gives it a new one at each start.
ToolLineLink::ToolLineLink(const std::string& where, int32_t baud, ToolLineEvents events)
    : m_baud(baud), m_events(std::move(events)), m_hostId(QRandomGenerator::global()->generate())
{
    if (where.starts_with("tcp:")) {
        if (!ParseTcp(where, m_host, m_port)) {
            throw HostError(OperatorText::Say("%1 %2: give the tool's address as %3").Arg("--link").Arg(where).Arg("tcp:HOST:PORT"));
        }
    } else {
        m_device = where;
    }
    m_replyTimer.setSingleShot(true);
    m_replyTimer.setInterval(REPLY_WAIT_MS);
    QObject::connect(&m_replyTimer, &QTimer::timeout, [this] { ReplyTimedOut(); });
    m_reconnectTimer.setSingleShot(true);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, [this] { Open(); });
}

ToolLineLink::~ToolLineLink()
{
    // The signals are cut before the close: closing a connected socket emits `disconnected`, which
    // would call Lose and start a reconnect on an object being destroyed.
    if (m_line) {
        m_line->disconnect();
        m_line->close();
    }
}

// Replaces the device with a fresh one and greets the tool. The line does not count as up yet:
// that waits for the tool's own hello in Handle. Commands still queued are untouched and go out
// after that hello.
void ToolLineLink::Open()
{
    if (m_line) {
        m_line->disconnect();
        m_line->close();
        // release() gives up ownership first, so that the assignment to m_line below does not
        // delete the old device as well; the event loop deletes it later.
        m_line.release()->deleteLater();
    }
    std::vector<uint8_t> hello;
    line::EncodeHostHello(m_sequence++, line::HostHello{line::LINE_PROTOCOL_VERSION, m_hostId}, hello);
    if (!m_device.empty()) {
        auto port = std::make_unique<QSerialPort>(QString::fromStdString(m_device));
        port->setBaudRate(m_baud);
        QSerialPort* p = port.get();
        QObject::connect(p, &QSerialPort::errorOccurred, [this, p](QSerialPort::SerialPortError e) {
            if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError) Lose(p->errorString().toStdString());
        });
        m_line = std::move(port);
        QObject::connect(m_line.get(), &QIODevice::readyRead, [this] { Read(); });
        if (!m_line->open(QIODevice::ReadWrite)) {
            // The failed open may already have called Lose through errorOccurred. The second call
            // then finds the reconnect timer running and only stores the text, so one failure does
            // not lengthen the wait twice.
            Lose(m_line->errorString().toStdString());
            return;
        }
        m_line->write(reinterpret_cast<const char*>(hello.data()), static_cast<qint64>(hello.size()));
        return;
    }
    auto socket = std::make_unique<QTcpSocket>();
    QTcpSocket* s = socket.get();
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A wait for bytes that ran out (WaitForBytes) is no fault of the line.
    QObject::connect(s, &QAbstractSocket::errorOccurred, [this, s](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::SocketTimeoutError) Lose(s->errorString().toStdString());
    });
    QObject::connect(s, &QAbstractSocket::disconnected, [this] { Lose("the tool closed the line"); });
    // A socket connects later, from the event loop, so the hello is captured by copy: the local
    // vector is gone by then. The serial port above is open at once and is written to directly.
    QObject::connect(s, &QAbstractSocket::connected, [s, hello] {
        s->write(reinterpret_cast<const char*>(hello.data()), static_cast<qint64>(hello.size()));
    });
    QObject::connect(s, &QIODevice::readyRead, [this] { Read(); });
    m_line = std::move(socket);
    s->connectToHost(QString::fromStdString(m_host), m_port);
}

// Blocks in the event loop until a session number is heard or `ms` has passed. Failed attempts are
// repeated by the reconnect timer meanwhile, so a tool started a little late is still found. The
// last error text, if there is one, goes into the exception.
void ToolLineLink::Connect(int ms)
{
    Open();
    const bool heard = RunEventsUntil([this] { return m_session.has_value(); }, std::chrono::milliseconds(ms));
    if (!heard) {
        const std::string where = m_device.empty() ? "tcp:" + m_host + ":" + std::to_string(m_port) : m_device;
        throw HostError(m_report.empty()
                            ? OperatorText::Say("no tool answered on %1: check that the tool (%2) is running there and the line is connected")
                                  .Arg(where)
                                  .Arg(SIMULATED_TOOL_PROGRAM)
                            : OperatorText::Say("no tool answered on %1 (%2): check that the tool (%3) is running there and the line is connected")
                                  .Arg(where)
                                  .Arg(ToolReport(m_report))
                                  .Arg(SIMULATED_TOOL_PROGRAM));
    }
}

// One break can be reported more than once, by a socket's error and then its `disconnected`. The
// first report starts the reconnect timer; those that follow while it runs only replace the text.
// A call with the line up opens the loss, with its clock, depth and note; later calls are failed
// attempts, which double the wait up to the maximum and leave the clock running from the first
// loss.
void ToolLineLink::Lose(const std::string& why)
{
    m_report = why;
    if (m_reconnectTimer.isActive()) return;
    m_lossSinceFrame = true;
    if (Up()) {
        m_counts.state = LineState::Lost;
        m_lostClock.start();
        m_lostAt = m_lastDepth;
        m_restoring = false;
        m_reconnectWaitMs = FIRST_RECONNECT_WAIT_MS;
        Note(true, m_lastDepth ? OperatorText::Say("line lost at %1 (%2)").Arg(DepthText(*m_lastDepth)).Arg(ToolReport(why))
                               : OperatorText::Say("line lost (%1)").Arg(ToolReport(why)));
        Changed();
    } else {
        m_reconnectWaitMs = std::min(2 * m_reconnectWaitMs, MAX_RECONNECT_WAIT_MS);
    }
    // The front command stays queued without a timeout while the line is down; the hello handling
    // in Handle sends it again.
    m_replyTimer.stop();
    // Waits that grow: a line that stays down is not hammered.
    m_reconnectTimer.start(m_reconnectWaitMs);
}

double ToolLineLink::LostForS() const
{
    return m_counts.state == LineState::Lost ? static_cast<double>(m_lostClock.elapsed()) / MS_PER_S : 0.0;
}

void ToolLineLink::WaitForBytes(int ms)
{
    if (!Up() || !m_line) return;
    // Waiting makes the device emit readyRead, so Read has run and the frames are in the queue
    // when this returns. Bytes already buffered need no wait: their signal is left to the event
    // loop.
    if (m_line->bytesAvailable() == 0) m_line->waitForReadyRead(ms);
}

// The message is encoded once, so a repeat carries the same sequence number and a reply to either
// copy matches. The data is copied as well, since the command may wait longer than the caller's
// buffer lives and Answer needs it. `answered` must not be empty: Answer calls it without a check.
void ToolLineLink::Send(int32_t code, std::span<const uint8_t> data, std::function<void(bool)> answered)
{
    Command c;
    c.sequence = m_sequence++;
    c.code = code;
    c.data.assign(data.begin(), data.end());
    line::EncodeCommand(c.sequence, line::CommandMessage{code, data}, c.bytes);
    c.answered = std::move(answered);
    ++m_counts.commands;
    Queue(std::move(c));
}

void ToolLineLink::PlaceInRing(double radiusMm, std::function<void(bool)> answered)
{
    Command c;
    c.sequence = m_sequence++;
    // A negative radius is sent as 0, which takes the tool out of the ring.
    line::EncodeRing(c.sequence, line::RingMessage{static_cast<float>(std::max(0.0, radiusMm))}, c.bytes);
    c.answered = std::move(answered);
    c.bench = true;
    // Those not yet taken were measured where the tool stood before.
    m_counts.framesPlacing += static_cast<int64_t>(m_frames.size());
    m_frames.clear();
    Queue(std::move(c));
}

void ToolLineLink::Queue(Command c)
{
    m_commands.push_back(std::move(c));
    // A queue longer than one has a command in front that awaits its reply or the line; Answer
    // sends the next one when that is done.
    if (m_commands.size() == 1) Transmit();
}

// Looks at the whole queue, not just its front, so frames are refused from the moment a placement
// is requested, even while driver commands are still ahead of it.
bool ToolLineLink::Placing() const
{
    return std::any_of(m_commands.begin(), m_commands.end(), [](const Command& c) { return c.bench; });
}

bool ToolLineLink::DriverCommandQueued() const
{
    return std::any_of(m_commands.begin(), m_commands.end(), [](const Command& c) { return !c.bench; });
}

void ToolLineLink::Transmit()
{
    // A line that is down takes the command once the tool has said hello again.
    if (m_commands.empty() || !Up()) return;
    Command& c = m_commands.front();
    // A command with a send behind it goes out as a repeat; Handle takes one send off after a
    // reconnect so that this count stays right.
    if (c.sends > 0) ++m_counts.repeats;
    ++c.sends;
    m_line->write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<qint64>(c.bytes.size()));
    m_replyTimer.start();
}

// The first send counts towards MAX_SENDS. After the last one has gone unanswered the command is
// reported as not taken, and the queue moves on instead of blocking behind it.
void ToolLineLink::ReplyTimedOut()
{
    if (m_commands.empty() || !Up()) return;
    if (m_commands.front().sends < MAX_SENDS) {
        Transmit();
        Changed();
        return;
    }
    m_report = "no reply to a command sent " + std::to_string(MAX_SENDS) + " times; " +
               (m_report.empty() ? std::string("the tool had said nothing") : "the tool's last word: " + m_report);
    Answer(false);
}

// Ends the front command, which has to exist. It is popped before the callback runs, so that a
// command queued from the callback finds the queue as it will be: if nothing else waits, Queue
// sends it at once.
void ToolLineLink::Answer(bool taken)
{
    m_replyTimer.stop();
    Command done = std::move(m_commands.front());
    m_commands.pop_front();
    if (done.bench) m_placementFailed = !taken;
    if (!done.bench && taken) m_mode.Took(done.code, done.data);
    done.answered(taken);  // the driver's next command, if any, is queued when it returns
    // A running reply timer means the callback has already sent the next command; sending here too
    // would put it on the line twice.
    if (!m_commands.empty() && !m_replyTimer.isActive()) Transmit();
    // A ring's answer never ends a driver sequence. After a loss of power the bring-up may be
    // announced but not yet queued, and a ring answered in that gap would otherwise pass for its
    // end.
    if (done.bench || DriverCommandQueued()) return;
    // The driver's sequence has ended.
    if (m_bringingUp) {
        m_bringingUp = false;
        // The answer to the sequence's last command decides whether the tool runs. A failure is
        // noted to the operator only if an earlier bring-up had succeeded.
        m_running = taken;
        if (taken) {
            ++m_counts.bringUps;
            if (m_events.up) m_events.up(m_report);
        } else if (m_counts.bringUps > 0) {
            Note(true, OperatorText::Say("the tool was not brought up again: %1; its frames are not taken").Arg(ToolReport(m_report)));
        }
        Changed();
    }
    // The tool lost its power while this sequence was under way, so its result does not stand:
    // `m_running`, perhaps just set above, is cleared and a new bring-up begins.
    if (m_bringUpAgain) {
        m_bringUpAgain = false;
        m_running = false;
        m_bringingUp = true;
        if (m_events.lostProgram) m_events.lostProgram();
    }
}

// Reads until the device is empty. A chunk may hold several messages or a part of one: Feed
// returns how many bytes it used, so the loop offers the rest again after each message, and the
// decoder keeps an unfinished one for the next chunk.
void ToolLineLink::Read()
{
    if (!m_line) return;
    for (;;) {
        m_in.resize(READ_CHUNK);
        const qint64 n = m_line->read(reinterpret_cast<char*>(m_in.data()), static_cast<qint64>(m_in.size()));
        if (n <= 0) break;
        std::span<const uint8_t> rest(m_in.data(), static_cast<size_t>(n));
        while (!rest.empty()) {
            rest = rest.subspan(m_decoder.Feed(rest));
            if (m_decoder.HasMessage()) Handle(m_decoder.Message());
        }
        if (!m_line) return;
    }
    const line::LineDecoderCounts& d = m_decoder.Counts();
    // The decoder's counts are running totals, so the sum is compared and stored, not added.
    // Length and framing errors are included in crcErrors.
    const int64_t dropped = d.crcErrors + d.lengthErrors + d.framingErrors;
    if (dropped != m_counts.crcErrors) {
        m_counts.crcErrors = dropped;
        Changed();
    }
}

void ToolLineLink::Handle(const line::LineMessageView& message)
{
    // The tool numbers every message it makes, sent or not, but its replies (they carry the
    // command's number): a skipped number is a message lost.
    if (message.type != line::MSG_REPLY) {
        // With 8 expected, a message numbered 10 marks a loss and 11 is expected next. The first
        // message heard has nothing to be compared with.
        if (m_nextToolSequence && message.sequence != *m_nextToolSequence) m_lossSinceFrame = true;
        m_nextToolSequence = message.sequence + 1;
    }
    switch (message.type) {
    case line::MSG_TOOL_HELLO: {
        line::ToolHello hello;
        if (!line::DecodeToolHello(message.payload, hello)) return;
        m_depthUnits = hello.depthUnitsPerMetre;
        if (!Up()) {
            const bool restored = m_counts.state == LineState::Lost;
            m_counts.state = LineState::Up;
            m_reconnectTimer.stop();
            if (restored) {
                ++m_counts.reconnects;
                m_restoring = true;
            }
            // Comes before the resend below: a new session has to be noticed while the old command
            // is still queued, so that the new bring-up waits for the driver's sequence to end.
            HeardSession(hello.session);
            Changed();
            if (!m_commands.empty()) {
                Command& c = m_commands.front();
                // Sent once before the break, a command goes from 1 to 0 here and back to 1 in
                // Transmit without counting as a repeat. One queued while the line was down stays
                // at 0.
                c.sends = std::max(0, c.sends - 1);  // lost with the line: not a repeat of its own
                Transmit();
            }
            return;
        }
        HeardSession(hello.session);
        return;
    }
    case line::MSG_REPLY: {
        line::ReplyMessage reply;
        // Only the front command can be answered. The second reply to a command that was repeated,
        // or a late one to a command given up, no longer matches and is dropped.
        if (!line::DecodeReply(message.payload, reply) || m_commands.empty() ||
            message.sequence != m_commands.front().sequence) {
            return;
        }
        m_limitSwitchCurrent = reply.limitSwitchCurrent;
        // The tool's last word about its program; a ring's reply only says where it stands.
        if (!reply.reason.empty() && !m_commands.front().bench) m_report = reply.reason;
        Answer(reply.taken);
        return;
    }
    case line::MSG_FRAME: {
        line::FrameMessage frame;
        if (!line::DecodeFrame(message.payload, frame)) return;
        ++m_counts.frames;
        m_limitSwitchCurrent = frame.limitSwitchCurrent;
        HeardDepth(frame.depth);
        if (!m_running || m_bringingUp) {
            ++m_counts.framesBeforeBringUp;
            return;
        }
        // Measured before the tool stood where it is being put (the tool answers before its next
        // frame), or where the host does not know.
        if (Placing() || m_placementFailed) {
            ++m_counts.framesPlacing;
            return;
        }
        // Frames refused above leave the loss mark set, so a loss among them still reaches the
        // next frame that is queued.
        m_frames.push_back(Heard{SourceFrame{frame.depth, frame.frameCode, frame.frame}, m_lossSinceFrame});
        m_lossSinceFrame = false;
        return;
    }
    case line::MSG_STATUS: {
        line::StatusMessage status;
        if (!line::DecodeStatus(message.payload, status)) return;
        m_limitSwitchCurrent = status.limitSwitchCurrent;
        HeardDepth(status.depth);
        // A status also carries the session, so a tool that restarted is noticed even if its hello
        // was lost.
        HeardSession(status.session);
        return;
    }
    case line::MSG_PASS_END: {
        line::PassEndMessage end;
        if (!line::DecodePassEnd(message.payload, end)) return;
        HeardDepth(end.lastDepth);
        // Only sets a mark: LineFrames ends the pass once it has also emptied the frame queue.
        m_passEnded = true;
        return;
    }
    default: return;
    }
}

// The first depth heard after a reconnect completes the note about the loss, since the hello
// itself carries no depth.
void ToolLineLink::HeardDepth(int64_t depth)
{
    m_lastDepth = depth;
    if (!m_restoring) return;
    m_restoring = false;
    Note(true, m_lostAt ? OperatorText::Say("line lost at %1, restored at %2").Arg(DepthText(*m_lostAt)).Arg(DepthText(depth))
                        : OperatorText::Say("line lost, restored at %1").Arg(DepthText(depth)));
    m_lostAt.reset();
}

// The first session number is just remembered; a different one later means that the tool
// restarted. With driver commands still queued, the new bring-up is put off until Answer has seen
// their sequence end, so that the two do not mix.
void ToolLineLink::HeardSession(uint32_t session)
{
    if (!m_session) {
        m_session = session;
        return;
    }
    if (session == *m_session) return;
    m_session = session;
    // The tool lost its power and with it its program: its frames wait for a new bring-up.
    m_running = false;
    m_mode.PoweredUp();
    Note(true, m_lastDepth ? OperatorText::Say("the tool lost its power at %1: it is brought up again").Arg(DepthText(*m_lastDepth))
                           : OperatorText::Say("the tool lost its power: it is brought up again"));
    Changed();
    if (DriverCommandQueued()) {
        m_bringUpAgain = true;
        return;
    }
    // Set before the event, so that frames are refused from now on and the driver's next sequence
    // is taken as the bring-up.
    m_bringingUp = true;
    if (m_events.lostProgram) m_events.lostProgram();
}

void ToolLineLink::Changed()
{
    if (m_events.changed) m_events.changed(m_counts);
}

OperatorText ToolLineLink::DepthText(int64_t depth) const
{
    return OperatorText::Say("%1 m").Arg(platform::NumberTextFixed(static_cast<double>(depth) / m_depthUnits, 1));
}

// Converts the plan to the line's depth units, which come with the tool's hello, so the line has
// to be connected first. The division drops fractions; a step below one unit becomes 0 and is
// refused before it is divided by. The step's sign gives the direction: from 100 to 110 by 5, or
// from 110 to 100 by -5, with 3 lead-in frames, makes 3 + 2 + 1 = 6 steps.
LineFrames::LineFrames(ToolLineLink& line, const PassPlan& plan, std::function<void(const OperatorText&)> warn)
    : m_line(line), m_leadIn(plan.leadInFrames), m_warn(std::move(warn))
{
    const int64_t units = line.DepthUnitsPerMetre();
    const auto toLine = [units](int64_t mm) { return mm * units / SIM_DEPTH_UNITS_PER_METRE; };
    m_from = toLine(plan.fromMm);
    m_to = toLine(plan.toMm);
    m_step = toLine(plan.stepMm);
    if (m_step == 0) throw HostError(OperatorText::Say("the line's depth units are too coarse for the depth step"));
    m_total = m_leadIn + (m_to - m_from) / m_step + 1;
}

int64_t LineFrames::SettleFrames() { return 2 * static_cast<int64_t>(sim::SimulatedTool::SettleFrames()); }

void LineFrames::Settle(SourceFrame& f)
{
    if (m_settleLeft <= 0) return;
    --m_settleLeft;
    f.settling = true;
    m_line.CountSettling();
}

// Lets the held frames go, once per pass. A full lead-in is the lead-in frames plus the first
// step's own frame, all at the first depth. Short or with a loss in it, it is marked as settling
// throughout. The held frames may be none, when the pass ended or moved on before one arrived.
void LineFrames::ReleaseLeadIn()
{
    m_leadInDone = true;
    const bool whole = static_cast<int64_t>(m_held.size()) == m_leadIn + 1;
    if (!whole || m_leadInLoss) {
        for (Ready& r : m_held) {
            r.frame.settling = true;
            m_line.CountSettling();
        }
        // In the lead-in the filters are still on their way from nothing, so a frame lost there
        // weighs more than one lost later: the frames after the lead-in settle in full.
        m_settleLeft = SettleFrames();
    }
    m_ready.insert(m_ready.end(), m_held.begin(), m_held.end());
    m_held.clear();
}

// Sorts heard frames into ready ones: those before the start are skipped, the first one past the
// end finishes the pass, and those at the first depth are held until the lead-in can be judged as
// a whole.
void LineFrames::Collect()
{
    std::deque<ToolLineLink::Heard>& frames = m_line.Frames();
    while (!frames.empty() && !m_done) {
        const ToolLineLink::Heard heard = frames.front();
        frames.pop_front();
        SourceFrame f = heard.frame;
        const bool before = m_step > 0 ? f.depth < m_from : f.depth > m_from;
        const bool past = m_step > 0 ? f.depth > m_to : f.depth < m_to;
        if (past) {
            m_done = true;
            break;
        }
        if (before) continue;
        // One frame per depth step after the lead-in: anything else means frames were lost.
        const bool inStep = m_last ? (f.depth == m_from ? *m_last == m_from : f.depth == *m_last + m_step)
                                   : f.depth == m_from;
        // Before the first frame of the pass, only frames lost count.
        const bool lost = (m_last && heard.afterLoss) || !inStep;
        m_last = f.depth;
        // The source's step of this frame: the lead-in's frames are the first steps, at the first
        // depth; a later depth is its own step, the frames the line carried none for passed over.
        const int64_t stepOfDepth = m_leadIn + (f.depth - m_from) / m_step + 1;
        // With 3 lead-in frames, a start at 100 and a step of 5, the frames at 100 are steps 1 to
        // 4, and further ones stay at 4. If only two of them arrived, the frame at 105 still
        // becomes step 5, not 3.
        m_taken = std::min(m_total, f.depth == m_from ? std::min(m_taken + 1, stepOfDepth) : std::max(m_taken + 1, stepOfDepth));
        if (!m_leadInDone && f.depth == m_from) {
            m_leadInLoss = m_leadInLoss || lost;
            m_held.push_back(Ready{f, m_taken});
            if (static_cast<int64_t>(m_held.size()) == m_leadIn + 1) ReleaseLeadIn();
            continue;
        }
        // A later depth has come before the lead-in was full; the held frames go first to keep the
        // order.
        if (!m_leadInDone) ReleaseLeadIn();
        // Each loss starts the settling count afresh instead of adding to what is left of it.
        if (lost) m_settleLeft = SettleFrames();
        Settle(f);
        m_ready.push_back(Ready{f, m_taken});
    }
    // The pass end counts only once the queue is empty, so frames heard before it are still handed
    // out.
    if (!m_done && frames.empty() && m_line.PassEnded()) m_done = true;
    if (!m_done && m_line.LostForS() > GIVE_UP_S) {
        m_done = true;
        if (m_warn) m_warn(OperatorText::Say("the line stayed lost for %1 s: the pass ends here").Arg(static_cast<int>(GIVE_UP_S)));
    }
    // A pass that ends during the lead-in still hands out what was held.
    if (m_done && !m_leadInDone) ReleaseLeadIn();
}

// An empty result means only that no frame is ready yet; Finished tells whether the pass is over.
std::optional<SourceFrame> LineFrames::Next()
{
    if (m_ready.empty() && m_line.Frames().empty()) m_line.WaitForBytes(1);
    Collect();
    if (m_ready.empty()) return std::nullopt;
    const Ready r = m_ready.front();
    m_ready.pop_front();
    // Follows the frames given to the caller, while m_taken may already be ahead by those still in
    // m_ready.
    m_handedOut = r.step;
    return r.frame;
}

size_t LineFrames::NextFrames(std::span<SourceFrame> out)
{
    // Nothing to do until bytes come: wait for them a moment rather than spin.
    if (m_ready.empty() && m_line.Frames().empty()) m_line.WaitForBytes(2);
    Collect();
    const size_t n = std::min(out.size(), m_ready.size());
    for (size_t i = 0; i < n; ++i) {
        out[i] = m_ready.front().frame;
        m_handedOut = m_ready.front().step;
        m_ready.pop_front();
    }
    return n;
}

bool LineFrames::Finished() const { return m_done && m_ready.empty(); }

std::optional<SourceFrame> StandingLineFrames::Next()
{
    SourceFrame f{};
    return NextFrames(std::span(&f, 1)) == 1 ? std::optional<SourceFrame>(f) : std::nullopt;
}

// Hands on the queued frames without a check of depth, loss or settling, as there is no pass to
// compare them with.
size_t StandingLineFrames::NextFrames(std::span<SourceFrame> out)
{
    std::deque<ToolLineLink::Heard>& frames = m_line.Frames();
    // Nothing to do until bytes come: wait for them a moment rather than spin.
    if (frames.empty()) m_line.WaitForBytes(2);
    const size_t n = std::min(out.size(), frames.size());
    for (size_t i = 0; i < n; ++i) {
        out[i] = frames.front().frame;
        frames.pop_front();
    }
    m_taken += static_cast<int64_t>(n);
    return n;
}

}  // namespace kl58::host
