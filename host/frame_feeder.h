// Feeds the frames of a source to a sink from the UI thread's event loop, at a set rate of frames
// per second of wall-clock time, or as fast as the host keeps up (rate 0), in batches that leave
// the loop free for the driver's windows, timers and posted calls in between.
//
// A source that gives its frames in bulk (a recording) goes, when FeedInBulk has named a sink for
// that, a batch at a time to that sink, with the step hook called once per batch. Such a batch is
// as large as keeps a turn of the loop within a few milliseconds, and at most a hundredth of
// the source.
//
// At a set rate, a host that falls behind its schedule by more than a tenth of a second slows the
// pass: the schedule starts again from where it stands, the steps it missed are not made up in a
// rush.
//
// An exception thrown by the source, the sink or the step hook stops the feeding; Error() then
// holds it.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <vector>

#include "host/frame_source.h"

namespace kl58::host {

class FrameFeeder {
public:
    using Sink = std::function<void(const SourceFrame&)>;
    // Called after every step of the source, with or without a frame (time passed either way).
    using StepHook = std::function<void()>;
    using BulkSink = std::function<void(std::span<const SourceFrame>)>;

    FrameFeeder(FrameSource& source, double framesPerSecond, Sink sink, StepHook afterStep = {});
    ~FrameFeeder();
    FrameFeeder(const FrameFeeder&) = delete;
    FrameFeeder& operator=(const FrameFeeder&) = delete;

    // The frames of a source that gives them in bulk go to `sink`, a batch per call, in place of
    // the sink frame by frame. Called before Start.
    void FeedInBulk(BulkSink sink);
    void Start();
    void Stop();
    // Feeding has ended: the source is finished, Stop was called or an error stopped it.
    bool Stopped() const { return m_stopped; }
    std::exception_ptr Error() const { return m_error; }
    int64_t StepsFed() const { return m_steps; }
    int64_t FramesFed() const { return m_frames; }

private:
    void Tick();
    // Up to `due` steps: frame by frame, or in one batch to the bulk sink.
    void Feed(int64_t due);
    void FeedBatch(int64_t due);

    FrameSource& m_source;
    double m_rate;
    Sink m_sink;
    StepHook m_afterStep;
    BulkSink m_bulkSink;
    std::vector<SourceFrame> m_batch;
    int64_t m_bulkBatch = 0;  // frames the next batch in bulk may have
    QTimer m_timer;
    QElapsedTimer m_clock;
    int64_t m_steps = 0;
    int64_t m_frames = 0;
    int64_t m_stepsAtStart = 0;
    bool m_stopped = true;
    std::exception_ptr m_error;
};

}  // namespace kl58::host
