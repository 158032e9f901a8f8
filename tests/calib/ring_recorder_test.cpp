// The ring recorder on its own: what a recording stores, where it ends, and what stops it.
#include "calib/ring_recorder.h"

#include <gtest/gtest.h>

#include <utility>

namespace kl58 {
namespace {

// The radii of frame n: each arm its own, each frame different.
void FrameRadii(int n, float radii[ARM_COUNT])
{
    for (int arm = 0; arm < ARM_COUNT; ++arm) radii[arm] = 100.0f * static_cast<float>(arm + 1) + n;
}

TEST(RingRecorder, StoresExactlyOneRingThenCompletesOnceAndStoresNoMore)
{
    RingRecorder recorder;
    float radii[ARM_COUNT];
    FrameRadii(0, radii);
    EXPECT_FALSE(recorder.HasBuffers());
    EXPECT_EQ(recorder.Store(radii), RingStep::Idle);  // nothing to store into, nothing stored

    ASSERT_TRUE(recorder.Renew());
    EXPECT_EQ(recorder.Store(radii), RingStep::Idle);  // buffers, but no recording yet
    recorder.Start();
    for (int n = 0; n < SAMPLES_PER_RING; ++n) {
        FrameRadii(n, radii);
        ASSERT_EQ(recorder.Store(radii), RingStep::Stored) << n;
        ASSERT_EQ(recorder.Count(), n + 1);
    }
    EXPECT_TRUE(recorder.Recording());
    EXPECT_EQ(recorder.Store(radii), RingStep::Complete);
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(recorder.Store(radii), RingStep::Idle);
    EXPECT_EQ(recorder.Count(), SAMPLES_PER_RING);
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        const std::span<const float> samples = std::as_const(recorder).Samples(arm);
        ASSERT_EQ(samples.size(), static_cast<size_t>(SAMPLES_PER_RING));
        for (int n = 0; n < SAMPLES_PER_RING; ++n) {
            FrameRadii(n, radii);
            ASSERT_EQ(samples[static_cast<size_t>(n)], radii[arm]) << arm << " " << n;
        }
    }
}

TEST(RingRecorder, StartCountsAfreshAndStopEndsARecordingPartWay)
{
    RingRecorder recorder;
    ASSERT_TRUE(recorder.Renew());
    float radii[ARM_COUNT];
    FrameRadii(7, radii);
    recorder.Start();
    for (int n = 0; n < 10; ++n) recorder.Store(radii);
    recorder.Start();
    EXPECT_EQ(recorder.Count(), 0);
    recorder.Store(radii);
    recorder.Stop();
    EXPECT_EQ(recorder.Store(radii), RingStep::Idle);
    EXPECT_EQ(recorder.Count(), 1);
}

TEST(RingRecorder, RenewHandsOutAFreshSetAndReleaseDropsIt)
{
    RingRecorder recorder;
    ASSERT_TRUE(recorder.Renew());
    const float* first = recorder.Samples(0).data();
    ASSERT_TRUE(recorder.Renew());
    // The fresh set is allocated while the old one is still held: never the same memory.
    EXPECT_NE(recorder.Samples(0).data(), first);
    recorder.Release();
    EXPECT_FALSE(recorder.HasBuffers());
    EXPECT_TRUE(recorder.Samples(0).empty());
}

}  // namespace
}  // namespace kl58
