// The block pipe's rules: every block handed over is worked on once and in the order it came; a
// block is filled again only once its work has returned, the one freed last first; and a failure
// of the work comes back on the handing thread, at the next hand-over and at the end.
#include "hostio/block_pipe.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace kl58::host {
namespace {

constexpr int EMPTY = -1;

TEST(BlockPipe, WorksOnEveryBlockOnceInTheOrderHandedOver)
{
    constexpr size_t BLOCKS = 4;
    constexpr int COUNT = 20000;
    // What the handing thread put into each block; the work takes it out and leaves the block empty.
    std::vector<int> content(BLOCKS, EMPTY);
    std::vector<int> worked;  // the pipe's thread's until Drain has returned
    BlockPipe pipe(BLOCKS, [&](size_t block) {
        worked.push_back(content[block]);
        content[block] = EMPTY;
    });
    for (int i = 0; i < COUNT; ++i) {
        // A block the work still holds is never given out to be filled.
        ASSERT_EQ(content[pipe.Filling()], EMPTY) << "block " << pipe.Filling() << " at " << i;
        content[pipe.Filling()] = i;
        pipe.HandOver();
    }
    content[pipe.Filling()] = COUNT;
    pipe.Drain(true);

    std::vector<int> expected(COUNT + 1);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(worked, expected);
}

// The work of each block waits until the test lets it return, so that the test knows which blocks
// are free when it hands the next one over.
class GatedWork {
public:
    void operator()(size_t block)
    {
        std::unique_lock lock(m_mutex);
        m_started.push_back(block);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released >= m_started.size(); });
    }
    // Lets the oldest waiting work return.
    void ReleaseOne()
    {
        const std::lock_guard lock(m_mutex);
        ++m_released;
        m_changed.notify_all();
    }
    void ReleaseAll()
    {
        const std::lock_guard lock(m_mutex);
        m_released = SIZE_MAX;
        m_changed.notify_all();
    }
    // Waits until the work of `calls` blocks has begun: every block before the last of them has
    // then been freed, for the pipe frees a block before it takes the next one.
    void AwaitStarted(size_t calls)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_started.size() >= calls; });
    }
    std::vector<size_t> Started()
    {
        const std::lock_guard lock(m_mutex);
        return m_started;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<size_t> m_started;
    size_t m_released = 0;
};

TEST(BlockPipe, ReusesTheBlockFreedLastFirst)
{
    constexpr size_t BLOCKS = 4;
    GatedWork gate;
    BlockPipe pipe(BLOCKS, [&gate](size_t block) { gate(block); });
    // Three blocks handed over: the first is being worked on, two wait behind it.
    std::vector<size_t> handed;
    for (int i = 0; i < 3; ++i) {
        handed.push_back(pipe.Filling());
        pipe.HandOver();
    }
    gate.AwaitStarted(1);
    // The first two worked on and freed, the first before the second.
    gate.ReleaseOne();
    gate.AwaitStarted(2);
    gate.ReleaseOne();
    gate.AwaitStarted(3);
    const size_t filling = pipe.Filling();
    pipe.HandOver();
    EXPECT_EQ(pipe.Filling(), handed[1]) << "the block freed last is filled next";
    gate.ReleaseAll();
    pipe.Drain(false);
    handed.push_back(filling);
    EXPECT_EQ(gate.Started(), handed);
}

struct FailureCase {
    const char* name;
    size_t blocks;
    int failingCall;  // the work's call that throws, from 0
    int handOvers;    // before Drain(true)
    int throwingHandOver;  // the hand-over that must throw, or -1: Drain only
};

class BlockPipeFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(BlockPipeFailure, ComesBackOnTheHandingThreadAndAgainAtTheEnd)
{
    const FailureCase& c = GetParam();
    int calls = 0;  // the pipe's thread's
    BlockPipe pipe(c.blocks, [&](size_t) {
        if (calls++ == c.failingCall) throw std::runtime_error("write failed: No space left on device");
    });
    int thrownAt = -1;
    for (int i = 0; i < c.handOvers && thrownAt < 0; ++i) {
        try {
            pipe.HandOver();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "write failed: No space left on device");
            thrownAt = i;
        }
    }
    EXPECT_EQ(thrownAt, c.throwingHandOver);
    std::string atTheEnd;
    try {
        pipe.Drain(true);
    } catch (const std::runtime_error& e) {
        atTheEnd = e.what();
    }
    EXPECT_EQ(atTheEnd, "write failed: No space left on device");
}

INSTANTIATE_TEST_SUITE_P(
    Work, BlockPipeFailure,
    ::testing::Values(
        // Two blocks: the one failed is never freed, so the very next hand-over cannot go on.
        FailureCase{"FirstBlockWithTheNextHandOver", 2, 0, 5, 1},
        // The block handed over by Drain is the one that fails.
        FailureCase{"LastBlockAtTheEnd", 4, 3, 3, -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl58::host
