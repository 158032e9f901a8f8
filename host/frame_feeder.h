// Feeds the frames of a source to a sink from the UI thread's event loop, at a set rate of frames
// per second of wall-clock time, or as fast as the host keeps up (rate 0), in batches that leave
// the loop free for the driver's windows, timers and posted calls in between.
//
// An exception thrown by the source or the sink stops the feeding; Error() then holds it.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <exception>
#include <functional>

#include "host/frame_source.h"

namespace kl58::host {

class FrameFeeder {
public:
    using Sink = std::function<void(const SourceFrame&)>;
    // Called after every step of the source, with or without a frame (time passed either way).
    using StepHook = std::function<void()>;

    FrameFeeder(FrameSource& source, double framesPerSecond, Sink sink, StepHook afterStep = {});
    ~FrameFeeder();
    FrameFeeder(const FrameFeeder&) = delete;
    FrameFeeder& operator=(const FrameFeeder&) = delete;

    void Start();
    void Stop();
    // Feeding has ended: the source is finished, Stop was called or an error stopped it.
    bool Stopped() const { return m_stopped; }
    std::exception_ptr Error() const { return m_error; }
    int64_t StepsFed() const { return m_steps; }
    int64_t FramesFed() const { return m_frames; }

private:
    void Tick();

    FrameSource& m_source;
    double m_rate;
    Sink m_sink;
    StepHook m_afterStep;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int64_t m_steps = 0;
    int64_t m_frames = 0;
    int64_t m_stepsAtStart = 0;
    bool m_stopped = true;
    std::exception_ptr m_error;
};

}  // namespace kl58::host
