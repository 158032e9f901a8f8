/*
 * Gathers one float per arm from each frame into fixed-size buffers and tracks how many frames are
 * inside that step. A frame raises m_storing before it tests m_recording and lowers it on each way
 * out, while Renew and Release spin until m_storing is 0. m_count is both the next write position
 * and the fill level.
 */
#include "calib/ring_recorder.h"

#include <new>
#include <thread>

#include "kl58platform/race_annotations.h"

namespace kl58 {

RingRecorder::RingRecorder()
{
    for (const auto* shared : {&m_count, &m_recording, &m_storing}) {
        platform::DeclareAtomicVariable(shared, sizeof *shared);
    }
}

RingRecorder::~RingRecorder() { Release(); }

void RingRecorder::WaitForFrames() const
{
    while (m_storing.load() != 0) std::this_thread::yield();
}

bool RingRecorder::Renew()
{
    std::unique_ptr<float[]> fresh[ARM_COUNT];
    for (auto& buffer : fresh) {
        // Plain new leaves the floats uninitialised: only positions below m_count hold samples.
        buffer.reset(new (std::nothrow) float[SAMPLES_PER_RING]);
        if (!buffer) return false;
    }
    // Recording is off; a frame that saw it on just before it went off may still be storing into
    // the held set: it finishes first.
    WaitForFrames();
    for (int arm = 0; arm < ARM_COUNT; ++arm) m_buffers[arm] = std::move(fresh[arm]);
    return true;
}

void RingRecorder::Release()
{
    WaitForFrames();
    for (auto& buffer : m_buffers) buffer.reset();
}

void RingRecorder::Start()
{
    m_count = 0;
    m_recording = 1;
}

void RingRecorder::Stop() { m_recording = 0; }

void RingRecorder::Announce() { m_storing.fetch_add(1); }
void RingRecorder::Withdraw() { m_storing.fetch_sub(1); }

RingStep RingRecorder::Store(const float radii[ARM_COUNT])
{
    Announce();
    if (!m_recording.load()) {
        Withdraw();
        return RingStep::Idle;
    }
    const int32_t stored = m_count.load();
    if (stored < SAMPLES_PER_RING) {
        for (int arm = 0; arm < ARM_COUNT; ++arm) m_buffers[arm][stored] = radii[arm];
        // The count moves after the samples are in place, so whoever reads n + 1 finds sample n
        // written.
        m_count.store(stored + 1);
        Withdraw();
        return RingStep::Stored;
    }
    // The 513th frame finds the count at 512 and ends the recording; its own radii are dropped.
    m_recording = 0;
    Withdraw();
    return RingStep::Complete;
}

std::span<float> RingRecorder::Samples(int arm)
{
    float* buffer = m_buffers[arm].get();
    return buffer ? std::span<float>(buffer, SAMPLES_PER_RING) : std::span<float>();
}

std::span<const float> RingRecorder::Samples(int arm) const
{
    const float* buffer = m_buffers[arm].get();
    return buffer ? std::span<const float>(buffer, SAMPLES_PER_RING) : std::span<const float>();
}

}  // namespace kl58
