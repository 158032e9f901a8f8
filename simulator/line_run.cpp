/*
 * Drives a simulated tool from a timer and passes bytes between it and a line endpoint, damaging
 * them on the way. Each Pump applies the planned faults, decodes what a stall held back, steps the
 * winch and flushes. What the tool says is made in m_message; Emit damages it and appends it to
 * m_out, which FlushOut hands to the endpoint. Bytes from the host pass through m_held to the
 * decoder, and the answers leave by the same way. Nothing is queued for a line that is down: the
 * message is dropped and the winch moves on.
 */
#include "simulator/line_run.h"

#include <algorithm>
#include <cinttypes>
#include <span>

namespace kl58::sim {
namespace {

// Ticks only start the work: paced steps are counted from m_clock, so a late tick makes more steps
// instead of losing them. At 5000 frames a second, a tick 1 ms after the last adds 5 steps and one
// 3 ms after adds 15.
constexpr int PUMP_MS = 1;
// Unpaced, the winch waits while the line's buffer holds this much: the pace is then the line's.
constexpr int64_t HIGH_WATER_BYTES = 256 * 1024;
// Paced, a frame due while the line's buffer holds this much is not sent: the line is slower
// than the rate, and a tool does not wait for its line.
constexpr int64_t OVERRUN_BYTES = 1024 * 1024;
// Steps in one turn of the event loop, so that the host's commands are read between batches.
constexpr int BATCH_STEPS = 8192;
// While no frames go out, the tool's status this often (seconds), and the pass's end again.
constexpr double STATUS_INTERVAL_S = 0.2;
// A clock that stood still (a slow machine, a stopped process) is caught up by at most this much.
constexpr double MAX_CATCH_UP_S = 1.0;
constexpr double MS_PER_S = 1000.0;
// The two streams must differ: equal ones would give both directions the same seed and so the same
// run of faults.
constexpr uint64_t TO_HOST_STREAM = 1;
constexpr uint64_t FROM_HOST_STREAM = 2;

}  // namespace

LineRun::LineRun(const LineRunConfig& config, LineEndpoint& endpoint)
    : m_config(config),
      m_endpoint(endpoint),
      m_tool(config.tool),
      m_toHost(config.bitErrorRate, config.dropByteRate, DeriveSeed(config.faultSeed, TO_HOST_STREAM)),
      m_fromHost(config.bitErrorRate, config.dropByteRate, DeriveSeed(config.faultSeed, FROM_HOST_STREAM))
{
    // The callbacks hold `this`, so the object has to stay at one address and the endpoint must
    // raise no event once it is gone.
    m_endpoint.SetEvents(LineEvents{[this] { Opened(); }, [this] { Closed(); },
                                    [this](const uint8_t* bytes, size_t size) { Received(bytes, size); }});
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(PUMP_MS);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Pump(); });
}

void LineRun::Start()
{
    // Opened and Received read this clock as well as Pump, so it has to run before the first line
    // event, not only before the first tick.
    m_clock.start();
    m_timer.start();
}

void LineRun::Opened()
{
    ++m_counts.linesOpened;
    if (m_openedAt < 0.0) m_openedAt = Now();
    m_message.clear();
    m_tool.SayHello(m_message);
    Emit();
    FlushOut();
}

void LineRun::Closed()
{
    m_out.clear();
}

void LineRun::Received(const uint8_t* bytes, size_t size)
{
    // Behind what a stall held back, in the order they came.
    m_held.insert(m_held.end(), bytes, bytes + size);
    // During a stall the bytes stay in m_held; Pump decodes them on the first turn that can carry
    // again.
    if (Now() < m_stallUntil) return;
    DecodeHeld();
    FlushOut();
}

void LineRun::DecodeHeld()
{
    m_in.swap(m_held);
    m_held.clear();
    Decode(m_in);
    m_in.clear();
}

void LineRun::Decode(std::vector<uint8_t>& bytes)
{
    if (m_fromHost.Active()) m_fromHost.Damage(bytes, 0);
    // Taken only after the damage, which can shorten the vector.
    std::span<const uint8_t> rest(bytes);
    while (!rest.empty()) {
        rest = rest.subspan(m_decoder.Feed(rest));
        if (!m_decoder.HasMessage()) continue;
        m_message.clear();
        m_tool.Take(m_decoder.Message(), m_message);
        Emit();
    }
}

void LineRun::Emit()
{
    if (m_message.empty() || !Carrying(Now())) return;
    // Damage comes after the check above, so an unsent message uses up no draws of the fault
    // generator.
    if (m_toHost.Active() && m_toHost.Damage(m_message, 0)) ++m_counts.messagesDamaged;
    m_out.insert(m_out.end(), m_message.begin(), m_message.end());
    ++m_counts.messagesSent;
    m_lastSent = Now();
}

void LineRun::FlushOut()
{
    if (m_out.empty()) return;
    if (m_endpoint.Up()) m_endpoint.Write(m_out);
    m_out.clear();
}

void LineRun::Schedule(double now)
{
    // Set once and kept through a power cycle.
    if (m_runningSince < 0.0 && m_tool.Streaming()) m_runningSince = now;
    // The time counts from the first opening. If no line is up when it has passed, the cut waits
    // for the next one that is.
    if (m_config.cutAfterS >= 0.0 && !m_cutDone && m_endpoint.Up() && m_openedAt >= 0.0 &&
        now - m_openedAt >= m_config.cutAfterS) {
        m_cutDone = true;
        ++m_counts.cuts;
        m_out.clear();
        m_endpoint.Cut();
    }
    // At the middle of the pass, or on the surface once the tool runs.
    const bool middle = m_tool.StepsTotal() == 0 ? m_runningSince >= 0.0
                                                 : m_tool.PassBegun() && 2 * m_tool.StepsTaken() >= m_tool.StepsTotal();
    // A pass of 1000 steps stalls once 500 are taken, one of 1001 at 501. A stallMs of 1500 puts
    // m_stallUntil 1.5 s ahead.
    if (m_config.stallMs > 0 && !m_stallDone && middle) {
        m_stallDone = true;
        ++m_counts.stalls;
        FlushOut();
        m_stallUntil = now + m_config.stallMs / MS_PER_S;
    }
    if (m_config.powerCycleAfterS >= 0.0 && !m_cycleDone && m_runningSince >= 0.0 &&
        now - m_runningSince >= m_config.powerCycleAfterS) {
        m_cycleDone = true;
        m_message.clear();
        m_tool.PowerCycle(m_message);
        Emit();
    }
}

// The tool is stepped before the line is looked at, so depth advances whatever the line does, and
// a frame that is not sent is counted under one cause. The closed line is tested first because
// `carrying` is false for it too.
bool LineRun::StepOnce(bool carrying)
{
    m_message.clear();
    switch (m_tool.Step(m_message)) {
    case LineStep::Idle:
    case LineStep::Over: return false;
    case LineStep::NoFrame: return true;
    // If the line is down the end is dropped here, and the status in Pump repeats it later.
    case LineStep::PassEnd: Emit(); return false;
    case LineStep::Frame: break;
    }
    if (!m_endpoint.Up()) {
        ++m_counts.framesUnsentClosed;
    } else if (!carrying) {
        ++m_counts.framesUnsentStalled;
    } else if (m_config.rateHz > 0.0 && m_endpoint.Pending() + static_cast<int64_t>(m_out.size()) > OVERRUN_BYTES) {
        ++m_counts.framesUnsentOverrun;
    } else {
        // Emit raises this count by at most one, so the difference tells whether this very frame
        // was changed.
        const int64_t damaged = m_counts.messagesDamaged;
        Emit();
        ++m_counts.framesSent;
        m_counts.framesDamaged += m_counts.messagesDamaged - damaged;
    }
    return true;
}

void LineRun::Pump()
{
    const double now = Now();
    // Faults come first, so that a stall beginning in this turn already holds back the frames of
    // the steps below.
    Schedule(now);
    const bool carrying = Carrying(now);
    if (carrying && !m_held.empty()) DecodeHeld();
    if (m_config.rateHz <= 0.0 && carrying && m_tool.Streaming()) {
        // These steps are not owed to the clock. Resetting both values keeps a return to clock
        // pacing, as at a stall, from stepping through the same time again.
        m_credit = 0.0;
        m_lastStep = now;
        for (int i = 0; i < BATCH_STEPS; ++i) {
            if (m_endpoint.Pending() + static_cast<int64_t>(m_out.size()) >= HIGH_WATER_BYTES) break;
            if (!StepOnce(carrying)) break;
        }
    } else {
        const double rate = m_config.rateHz > 0.0 ? m_config.rateHz : 1.0 / m_tool.FrameIntervalS();
        // After 5 s without a tick at 10 steps a second, 50 are owed but the cap leaves 11. The
        // added 1.0 serves slow rates: at 0.5 steps a second a cap of 0.5 would never reach the
        // whole credit that a step costs.
        m_credit = std::min(m_credit + (now - m_lastStep) * rate, rate * MAX_CATCH_UP_S + 1.0);
        m_lastStep = now;
        while (m_credit >= 1.0) {
            m_credit -= 1.0;
            if (!StepOnce(carrying)) {
                // While the tool is idle no steps pile up, so the start of the pass is not
                // followed by a burst.
                m_credit = 0.0;
                break;
            }
        }
    }
    if (carrying && now - m_lastSent >= STATUS_INTERVAL_S && (!m_tool.Streaming() || m_tool.PassOver())) {
        m_message.clear();
        m_tool.Status(m_message);
        Emit();
    }
    FlushOut();
}

void LineRun::Finish(int ms, std::FILE* out)
{
    m_timer.stop();
    FlushOut();
    m_endpoint.Flush(ms);
    const LineToolCounts& t = m_tool.Counts();
    const std::pair<const char*, int64_t> lines[] = {
        {"messages-sent", m_counts.messagesSent},
        {"messages-damaged", m_counts.messagesDamaged},
        {"bits-flipped-to-host", m_toHost.BitsFlipped()},
        {"bytes-dropped-to-host", m_toHost.BytesDropped()},
        {"bits-flipped-from-host", m_fromHost.BitsFlipped()},
        {"bytes-dropped-from-host", m_fromHost.BytesDropped()},
        {"frames-made", t.framesMade},
        {"frames-sent", m_counts.framesSent},
        {"frames-damaged", m_counts.framesDamaged},
        {"frames-unsent-closed", m_counts.framesUnsentClosed},
        {"frames-unsent-stalled", m_counts.framesUnsentStalled},
        {"frames-unsent-overrun", m_counts.framesUnsentOverrun},
        {"messages-from-host", m_decoder.Counts().messages},
        {"crc-errors-from-host", m_decoder.Counts().crcErrors},
        {"length-errors-from-host", m_decoder.Counts().lengthErrors},
        {"framing-errors-from-host", m_decoder.Counts().framingErrors},
        {"messages-ignored", t.messagesIgnored},
        {"commands-taken", t.commandsTaken},
        {"commands-refused", t.commandsRefused},
        {"replies-repeated", t.repliesRepeated},
        {"hellos-sent", t.hellosSent},
        {"lines-opened", m_counts.linesOpened},
        {"cuts", m_counts.cuts},
        {"stalls", m_counts.stalls},
        {"power-cycles", t.powerCycles},
        {"session", m_tool.Session()},
        {"pass-over", m_tool.PassOver() ? 1 : 0},
    };
    for (const auto& [name, value] : lines) std::fprintf(out, "%s: %" PRId64 "\n", name, value);
    std::fflush(out);
}

}  // namespace kl58::sim
