#include "host/frame_feeder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/units.h"

namespace kl58::host {
namespace {

// Steps per turn of the event loop frame by frame: enough that the loop costs little per frame, few
// enough that windows and posted calls are served many times a second.
constexpr int64_t BATCH = 256;
// In bulk the batch follows the time a batch took: a turn of the loop costs some tens of
// microseconds (a quarter of a fast replay's time with batches of 256), so a batch grows while it
// takes less than the shorter time and shrinks while it takes more than the longer one.
constexpr int64_t MIN_BULK_BATCH = 16;
constexpr int64_t MAX_BULK_BATCH = 8192;
constexpr int64_t SHORT_TURN_NS = 1000000;  // 1 ms
constexpr int64_t LONG_TURN_NS = 4000000;   // 4 ms: the loop still turns 250 times a second
constexpr int MAX_TICK_MS = 20;
// At a set rate, a host this far behind its schedule has fallen behind: the pass slows down.
constexpr double BEHIND_S = 0.1;
constexpr int64_t PERCENT = 100;

}  // namespace

size_t FrameSource::NextFrames(std::span<SourceFrame>) { return 0; }

FrameFeeder::FrameFeeder(FrameSource& source, double framesPerSecond, Sink sink, StepHook afterStep)
    : m_source(source), m_rate(framesPerSecond), m_sink(std::move(sink)), m_afterStep(std::move(afterStep))
{
    m_timer.setInterval(m_rate > 0.0 ? std::clamp(static_cast<int>(MS_PER_S / m_rate), 1, MAX_TICK_MS) : 0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
}

FrameFeeder::~FrameFeeder() { m_timer.stop(); }

void FrameFeeder::Start()
{
    m_stopped = false;
    m_stepsAtStart = m_steps;
    m_clock.start();
    m_timer.start();
}

void FrameFeeder::Stop()
{
    m_timer.stop();
    m_stopped = true;
}

void FrameFeeder::Tick()
{
    int64_t due = std::numeric_limits<int64_t>::max();
    if (m_rate > 0.0) {
        const auto target = static_cast<int64_t>(std::floor(static_cast<double>(m_clock.elapsed()) / MS_PER_S * m_rate));
        due = target - (m_steps - m_stepsAtStart);
        // A host that fell behind (a turn of the loop that took long) slows the pass: the steps it
        // missed are not made up in a rush, the schedule starts again from here.
        const int64_t share = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(m_rate * m_timer.interval() / MS_PER_S)));
        if (due > std::max<int64_t>(share, static_cast<int64_t>(m_rate * BEHIND_S))) {
            m_clock.restart();
            m_stepsAtStart = m_steps;
            due = share;
        }
    }
    try {
        if (m_bulkSink && m_source.FramesInBulk()) {
            FeedBatch(due);
        } else {
            Feed(due);
        }
    } catch (...) {
        m_error = std::current_exception();
        Stop();
        return;
    }
    if (m_source.Finished()) Stop();
}

void FrameFeeder::Feed(int64_t due)
{
    due = std::min(due, BATCH);
    for (int64_t i = 0; i < due && !m_source.Finished(); ++i) {
        const std::optional<SourceFrame> frame = m_source.Next();
        ++m_steps;
        if (m_afterStep) m_afterStep();
        if (frame) {
            ++m_frames;
            m_sink(*frame);
        }
    }
}

void FrameFeeder::FeedBatch(int64_t due)
{
    // A batch covers at most a hundredth of the source, so that a progress line by whole
    // percentages, moved by the hook, still passes each of them (a source of unknown length has none).
    const int64_t total = m_source.StepsTotal();
    const int64_t most = std::max<int64_t>(1, total > 0 ? std::min(m_bulkBatch, total / PERCENT) : m_bulkBatch);
    const int64_t wanted = std::min(due, most);
    if (wanted <= 0 || m_source.Finished()) return;
    QElapsedTimer took;
    took.start();
    const size_t n = m_source.NextFrames(std::span(m_batch.data(), static_cast<size_t>(wanted)));
    m_steps += static_cast<int64_t>(n);
    m_frames += static_cast<int64_t>(n);
    if (m_afterStep) m_afterStep();
    if (n > 0) m_bulkSink(std::span<const SourceFrame>(m_batch.data(), n));
    // Only a batch as large as allowed tells whether a larger one would do.
    if (wanted != m_bulkBatch) return;
    const int64_t ns = took.nsecsElapsed();
    if (ns < SHORT_TURN_NS) m_bulkBatch = std::min(m_bulkBatch * 2, MAX_BULK_BATCH);
    if (ns > LONG_TURN_NS) m_bulkBatch = std::max(m_bulkBatch / 2, MIN_BULK_BATCH);
}

void FrameFeeder::FeedInBulk(BulkSink sink)
{
    m_bulkSink = std::move(sink);
    m_batch.resize(MAX_BULK_BATCH);
    m_bulkBatch = BATCH;
}

}  // namespace kl58::host
