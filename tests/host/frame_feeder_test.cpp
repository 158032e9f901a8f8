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
#include <thread>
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

// At a set rate, a sink that holds the loop up for half a second once does not get the frames it
// missed in a rush afterwards: the pass goes on at its rate from where it stands.
TEST(FrameFeeder, AtARateAHostThatFellBehindSlowsThePass)
{
    constexpr double RATE = 1000.0;
    constexpr int64_t STALL_AT = 100;
    constexpr auto STALL = std::chrono::milliseconds(500);
    constexpr auto AFTER = std::chrono::milliseconds(50);
    Frames source(400);
    std::vector<std::chrono::steady_clock::time_point> at;
    int64_t nextDepth = 0;
    bool inOrder = true;
    FrameFeeder feeder(source, RATE, [&](const SourceFrame& f) {
        if (f.depth != nextDepth++) inOrder = false;
        at.push_back(std::chrono::steady_clock::now());
        if (f.depth == STALL_AT) std::this_thread::sleep_for(STALL);
    });
    feeder.Start();
    while (!feeder.Stopped()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    EXPECT_FALSE(feeder.Error());
    EXPECT_TRUE(inOrder);
    ASSERT_EQ(nextDepth, 400);
    // At 1000 frames a second, 50 ms after the stall hold some 50 frames (a few more at the
    // turn of a timer), not the 500 the stall missed.
    const auto resumed = at[STALL_AT] + STALL;
    const auto within = std::count_if(at.begin() + STALL_AT + 1, at.end(), [&](auto t) { return t < resumed + AFTER; });
    EXPECT_LT(within, 100) << "frames in the first 50 ms after the stall";
}

}  // namespace
}  // namespace kl58::test
