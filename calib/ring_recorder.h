// RingRecorder: the samples of one ring recording of a field calibration, shared between frame
// conversion (the frame thread, whatever thread the host converts frames on) and the field
// calibration window (the window thread).
//
// Contract between the two threads:
// - The window thread owns the set of buffers: Renew replaces it, Release frees it, Start and Stop
//   turn recording on and off. It renews or releases a set only while recording is off.
// - The frame thread stores through Store. A frame announces itself before it looks at the flag
//   and withdraws once it is done with the buffers; it touches them only while recording is on
//   after it announced itself. Renew and Release wait until no frame is announced before they free
//   a set, and recording is off by then, so a set is never freed under a frame that writes it.
// - Start clears the count before it raises the flag: a frame that sees the flag sees the count
//   at 0 and the set of this opening.
// - Store turns recording off itself when the frame after the last stored one arrives and says so
//   (RingStep::Complete); its caller then hands the samples to the window thread, which has them
//   until it returns (the window's end-of-recording message is sent, not posted). The frame
//   thread no longer touches the buffers after that step.
// All the shared values are sequentially consistent atomics: no lock is held on either side.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "measure/frame_converter.h"

namespace kl58 {

inline constexpr int32_t SAMPLES_PER_RING = 512;

// What one frame's Store did.
enum class RingStep {
    Idle,      // recording is off: nothing stored
    Stored,    // the frame's radii were stored
    Complete,  // all samples were stored before: recording is now off and the samples complete
};

class RingRecorder {
public:
    RingRecorder();
    ~RingRecorder();
    RingRecorder(const RingRecorder&) = delete;
    RingRecorder& operator=(const RingRecorder&) = delete;

    // Window thread. A fresh set of buffers in place of the one held, which is released once no
    // frame uses it. False, with the held set kept, when memory for the fresh set cannot be had.
    bool Renew();
    // Window thread: releases the set held, once no frame uses it; recording must be off.
    void Release();
    // Window thread: a recording from the first sample.
    void Start();
    // Either thread: no sample is stored after this.
    void Stop();

    // Frame thread: stores one frame's R1..R4 as the next sample while recording.
    RingStep Store(const float radii[ARM_COUNT]);
    // The two halves of Store's use of the buffers, for a frame that stores on its own terms.
    // A frame between them keeps any set from being released.
    void Announce();
    void Withdraw();

    bool HasBuffers() const { return m_buffers[0] != nullptr; }
    bool Recording() const { return m_recording.load() != 0; }
    int32_t Count() const { return m_count.load(); }
    // The samples of `arm`, empty when no set is held. The window thread may read and reorder
    // them while recording is off.
    std::span<float> Samples(int arm);
    std::span<const float> Samples(int arm) const;

private:
    void WaitForFrames() const;

    std::unique_ptr<float[]> m_buffers[ARM_COUNT];
    std::atomic<int32_t> m_count{0};
    std::atomic<int32_t> m_recording{0};
    // Frames inside Store's use of the buffers.
    std::atomic<int32_t> m_storing{0};
};

}  // namespace kl58
