// The frames of a recording fed from the event loop in batches: every frame once and in order,
// the step hook at least once per hundredth of the source (the progress line's whole
// percentages), batches that grow while the sink is quick and shrink while it is slow, and the
// loop served between them.
#include "host/frame_feeder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

namespace kl58::test {
namespace {

using host::FrameFeeder;
using host::SourceFrame;

// A recording in memory: step i is a frame at depth i.
class Frames : public host::FrameSource {
public:
    explicit Frames(int64_t count) : m_count(count) {}

    std::optional<SourceFrame> Next() override
    {
        if (Finished()) return std::nullopt;
        return Frame(m_taken++);
    }
    bool Finished() const override { return m_taken == m_count; }
    bool FramesInBulk() const override { return true; }
    size_t NextFrames(std::span<SourceFrame> out) override
    {
        size_t n = 0;
        while (n < out.size() && !Finished()) out[n++] = Frame(m_taken++);
        return n;
    }
    int32_t DepthUnitsPerMetre() const override { return 1000; }
    int64_t StepsTaken() const override { return m_taken; }
    int64_t StepsTotal() const override { return m_count; }

private:
    static SourceFrame Frame(int64_t i) { return SourceFrame{i, FRAME_CODE, TelemetryFrame{}}; }

    int64_t m_count;
    int64_t m_taken = 0;
};

struct Fed {
    std::vector<size_t> batches;
    std::vector<int64_t> stepsAtHook;
    int64_t nextDepth = 0;
    bool inOrder = true;
    int loopTurns = 0;  // of a timer that fires on every turn of the event loop
};

// Feeds `source` as fast as it goes and checks that every frame came once and in order;
// `perFrame` is the sink's time for each frame, spent busy.
Fed FeedAll(Frames& source, std::chrono::microseconds perFrame)
{
    Fed fed;
    FrameFeeder feeder(source, 0.0, [](const SourceFrame&) { FAIL() << "a frame went past the bulk sink"; },
                       [&] { fed.stepsAtHook.push_back(source.StepsTaken()); });
    feeder.FeedInBulk([&](std::span<const SourceFrame> frames) {
        fed.batches.push_back(frames.size());
        for (const SourceFrame& f : frames) {
            if (f.depth != fed.nextDepth++) fed.inOrder = false;
            const auto until = std::chrono::steady_clock::now() + perFrame;
            while (perFrame.count() > 0 && std::chrono::steady_clock::now() < until) {
            }
        }
    });
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] { ++fed.loopTurns; });
    turns.start();
    feeder.Start();
    while (!feeder.Stopped()) QCoreApplication::processEvents();
    EXPECT_FALSE(feeder.Error());
    EXPECT_EQ(feeder.FramesFed(), source.StepsTotal());
    EXPECT_TRUE(fed.inOrder);
    EXPECT_EQ(fed.nextDepth, source.StepsTotal()) << "every frame once";
    return fed;
}

TEST(FrameFeeder, QuickSinkGetsEveryFrameInBatchesThatGrowUpToAHundredthOfTheSource)
{
    constexpr int64_t FRAMES = 400000;
    Frames source(FRAMES);
    const Fed fed = FeedAll(source, std::chrono::microseconds(0));
    // The progress line passes every whole percentage.
    int64_t before = 0;
    for (int64_t steps : fed.stepsAtHook) {
        EXPECT_LE(steps - before, FRAMES / 100);
        before = steps;
    }
    EXPECT_EQ(before, FRAMES);
    // Batches of a quick sink grow past the first 256, as far as the hundredth allows.
    EXPECT_EQ(*std::max_element(fed.batches.begin(), fed.batches.end()), static_cast<size_t>(FRAMES / 100));
    EXPECT_GE(fed.loopTurns, static_cast<int>(fed.batches.size()) - 1);
}

TEST(FrameFeeder, SlowSinkGetsBatchesOfAFewMilliseconds)
{
    // 20 µs a frame: the first batch of 256 takes more than 5 ms, which halves the next; 128
    // frames take more than 2.5 ms, and no batch grows again while 20 µs a frame make even 64
    // frames take more than 1 ms.
    constexpr int64_t FRAMES = 30000;
    Frames source(FRAMES);
    const Fed fed = FeedAll(source, std::chrono::microseconds(20));
    ASSERT_GT(fed.batches.size(), size_t{2});
    EXPECT_EQ(fed.batches[0], size_t{256});
    EXPECT_EQ(fed.batches[1], size_t{128});
    for (size_t i = 1; i < fed.batches.size(); ++i) EXPECT_LE(fed.batches[i], size_t{128}) << i;
}

}  // namespace
}  // namespace kl58::test
