// kl58-sim driven over its line as a host drives it: hello, the driver's whole bring-up, the
// frames of the pass with their depths (the very frames of the in-process run with the same
// seeds), a command repeated with its sequence number taken once, and each fault on the line
// counted as it was put on: what reaches the host is either a frame of the clean run or nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/host_options.h"
#include "host/pass_outputs.h"
#include "host/simulated_frames.h"
#include "simulator/driver_view.h"
#include "simulator/line_client.h"
#include "simulator/tool_link.h"

namespace kl58::test {
namespace {

using Counts = std::map<std::string, int64_t>;

constexpr auto WAIT = std::chrono::seconds(20);
const std::vector<std::string> SHORT_PASS = {"--from", "950", "--to", "953", "--hole-seed", "3", "--tool-seed", "5"};
const std::vector<std::string> LONGER_PASS = {"--from", "950", "--to", "960", "--hole-seed", "3", "--tool-seed", "5"};

struct Frame {
    int64_t depth;
    int32_t code;
    TelemetryFrame words;
    bool operator==(const Frame& o) const
    {
        return depth == o.depth && code == o.code && std::memcmp(words.words, o.words.words, sizeof words.words) == 0;
    }
};

// The pass as loghost logs it in its own process: the same hole, tool and plan, brought up by the
// driver's sequencer.
std::vector<Frame> InProcessFrames(const std::vector<std::string>& pass)
{
    std::vector<std::string> args = {"log"};
    args.insert(args.end(), pass.begin(), pass.end());
    std::string error;
    const std::optional<host::HostOptions> o = host::ParseHostOptions(args, error);
    EXPECT_TRUE(o) << error;
    sim::BoreholeConfig holeConfig;
    holeConfig.bitSizeMm = o->bitSizeMm;
    holeConfig.seed = o->holeSeed;
    const sim::BoreholeModel hole(holeConfig);
    sim::SimulatedToolConfig toolConfig;
    toolConfig.serialNumber = o->number.value_or(host::DEFAULT_INSTRUMENT_NUMBER);
    toolConfig.noiseSeed = o->toolSeed;
    sim::SimulatedTool tool(toolConfig, &hole);
    ToolLink link(tool);
    link.BringUp();
    EXPECT_TRUE(tool.Streaming()) << tool.Report();
    host::SimulatedPass source(tool, host::PlanOfPass(*o), {});
    std::vector<Frame> frames;
    while (!source.Finished()) {
        if (const std::optional<host::SourceFrame> f = source.Next()) frames.push_back(Frame{f->depth, f->frameCode, f->frame});
    }
    return frames;
}

std::vector<std::string> Args(const std::string& line, const std::vector<std::string>& pass,
                              const std::vector<std::string>& more = {})
{
    std::vector<std::string> args = line == "tcp" ? std::vector<std::string>{"--listen", "tcp:127.0.0.1:0"}
                                                  : std::vector<std::string>{"--pty"};
    args.insert(args.end(), pass.begin(), pass.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The driver's bring-up over the line; every command sent `times` times with its number.
int BringUp(LineClient& client, int times = 1)
{
    SequencerDrive drive([&](int32_t code, int32_t length, const void* data) {
        return client.Command(code, length, data, times);
    });
    drive.BringUp();
    return drive.commands;
}

// What the line brings, sorted out: frames in order, and whether the pass's end came.
struct Heard {
    std::vector<Frame> frames;
    std::vector<line::ToolHello> hellos;
    bool passEnd = false;
};

void Sort(const Received& m, Heard& heard)
{
    line::FrameMessage f;
    line::ToolHello h;
    if (m.type == line::MSG_FRAME && line::DecodeFrame(m.payload, f)) heard.frames.push_back(Frame{f.depth, f.frameCode, f.frame});
    if (m.type == line::MSG_TOOL_HELLO && line::DecodeToolHello(m.payload, h)) heard.hellos.push_back(h);
    if (m.type == line::MSG_PASS_END) heard.passEnd = true;
}

// Everything kept while waiting for replies, then the line until the pass's end (or it closes).
void ListenToPassEnd(LineClient& client, Heard& heard)
{
    for (const Received& m : client.seen) Sort(m, heard);
    client.seen.clear();
    const Clock::time_point end = Clock::now() + WAIT;
    while (!heard.passEnd && Clock::now() < end) {
        const std::optional<Received> m = client.Next(end - Clock::now());
        if (!m) break;
        Sort(*m, heard);
    }
}

// Every frame heard is a frame of the clean run, in its order.
bool InOrderWithin(const std::vector<Frame>& heard, const std::vector<Frame>& clean)
{
    size_t at = 0;
    for (const Frame& f : heard) {
        while (at < clean.size() && !(clean[at] == f)) ++at;
        if (at == clean.size()) return false;
        ++at;
    }
    return true;
}

class SimLine : public ::testing::TestWithParam<std::string> {};

TEST_P(SimLine, BringsUpAndSendsTheFramesOfTheInProcessRun)
{
    SimProcess sim(Args(GetParam(), SHORT_PASS));
    if (GetParam() == "tcp") {
        EXPECT_TRUE(sim.where.starts_with("tcp:127.0.0.1:")) << sim.where;
    } else {
        EXPECT_TRUE(sim.where.starts_with("/dev/pts/")) << sim.where;
    }
    LineClient client(sim.where);
    const line::ToolHello hello = client.Hello(7);
    EXPECT_EQ(hello.number, "1");
    EXPECT_EQ(hello.depthUnitsPerMetre, 1000);
    EXPECT_EQ(BringUp(client), 625);
    EXPECT_EQ(client.lastReason.substr(0, 15), "program loaded:");

    Heard heard;
    ListenToPassEnd(client, heard);
    EXPECT_TRUE(heard.passEnd);
    const std::vector<Frame> clean = InProcessFrames(SHORT_PASS);
    ASSERT_EQ(heard.frames.size(), clean.size());
    EXPECT_TRUE(heard.frames == clean);
    EXPECT_EQ(heard.frames.front().depth, 950000);
    EXPECT_EQ(heard.frames.back().depth, 953000);

    const Counts counts = sim.Stop();
    EXPECT_TRUE(sim.exitedCleanly);
    EXPECT_EQ(counts.at("commands-taken"), 625);
    EXPECT_EQ(counts.at("commands-refused"), 0);
    EXPECT_EQ(counts.at("frames-sent"), static_cast<int64_t>(clean.size()));
    EXPECT_EQ(counts.at("messages-damaged"), 0);
    EXPECT_EQ(counts.at("session"), hello.session);
    EXPECT_EQ(counts.at("pass-over"), 1);
}

TEST_P(SimLine, ACommandRepeatedWithItsNumberIsTakenOnce)
{
    SimProcess sim(Args(GetParam(), SHORT_PASS));
    LineClient client(sim.where);
    client.Hello(8);
    // Each command twice: a program line taken twice would break the upload's line count.
    BringUp(client, 2);
    EXPECT_FALSE(client.repliesDiffered);
    Heard heard;
    ListenToPassEnd(client, heard);
    EXPECT_TRUE(heard.passEnd);
    EXPECT_TRUE(heard.frames == InProcessFrames(SHORT_PASS));
    const Counts counts = sim.Stop();
    EXPECT_EQ(counts.at("commands-taken"), 625);
    EXPECT_EQ(counts.at("replies-repeated"), 625);
}

// Bit errors and lost bytes, each way: every damaged message the tool sent is missing at the
// host and no other is, every command is taken once in spite of those lost on the way, and what
// frames come are frames of the clean run.
TEST_P(SimLine, BitErrorsAndLostBytesAreCountedAndNoWrongFrameComes)
{
    struct Case {
        const char* name;
        std::vector<std::string> fault;
        const char* toHost;
        const char* fromHost;
    };
    const Case cases[] = {
        {"bit errors", {"--bit-errors", "5e-5"}, "bits-flipped-to-host", "bits-flipped-from-host"},
        {"lost bytes", {"--drop-bytes", "4e-4"}, "bytes-dropped-to-host", "bytes-dropped-from-host"},
        {"both", {"--bit-errors", "5e-5", "--drop-bytes", "4e-4", "--fault-seed", "4"}, "bits-flipped-to-host",
         "bytes-dropped-from-host"},
    };
    const std::vector<Frame> clean = InProcessFrames(LONGER_PASS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimProcess sim(Args(GetParam(), LONGER_PASS, c.fault));
        LineClient client(sim.where);
        client.Hello(9);
        EXPECT_EQ(BringUp(client), 625);
        Heard heard;
        ListenToPassEnd(client, heard);
        const Counts counts = sim.Stop();
        // The rest of what the tool sent, up to its end.
        while (std::optional<Received> m = client.Next(std::chrono::seconds(5))) Sort(*m, heard);

        EXPECT_GT(counts.at(c.toHost), 0);
        EXPECT_GT(counts.at(c.fromHost), 0);
        EXPECT_GT(counts.at("messages-damaged"), 0);
        EXPECT_EQ(client.Counts().messages, counts.at("messages-sent") - counts.at("messages-damaged"));
        EXPECT_GT(client.resent, 0);
        EXPECT_EQ(counts.at("commands-taken"), 625);
        EXPECT_EQ(counts.at("commands-refused"), 0);
        EXPECT_EQ(counts.at("pass-over"), 1);
        EXPECT_TRUE(InOrderWithin(heard.frames, clean));
        EXPECT_LT(heard.frames.size(), clean.size());
        EXPECT_GT(heard.frames.size(), clean.size() / 2);
    }
}

// The serial device: a pseudo-terminal of the test's own, whose slave kl58-sim opens with Qt
// Serial Port as it would a serial adapter.
TEST(SimSerial, BringsUpAndSendsFramesOverASerialDevice)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string device = ::ptsname(master);
    std::vector<std::string> args = {"--serial", device, "--baud", "115200"};
    args.insert(args.end(), SHORT_PASS.begin(), SHORT_PASS.end());
    SimProcess sim(args);
    EXPECT_EQ(sim.where, device);
    LineClient client(master);
    client.Hello(13);
    EXPECT_EQ(BringUp(client), 625);
    Heard heard;
    ListenToPassEnd(client, heard);
    EXPECT_TRUE(heard.passEnd);
    EXPECT_TRUE(heard.frames == InProcessFrames(SHORT_PASS));
    const Counts counts = sim.Stop();
    EXPECT_EQ(counts.at("commands-taken"), 625);
}

// On the surface the tool streams at depth 0 once it is up, and the bench's ring puts its arms
// against the ring's wall, as the driver reads them.
TEST(SimSurface, TheRingMessagePutsTheToolIntoARing)
{
    SimProcess sim(Args("tcp", {"--surface", "--rate", "500"}));
    LineClient client(sim.where);
    client.Hello(14);
    BringUp(client);
    DriverView view(sim::CharacteristicsForSerial("1").calibration);
    Heard heard;
    for (const Received& m : client.seen) Sort(m, heard);
    client.seen.clear();
    const auto take = [&](size_t count) {
        while (heard.frames.size() < count) {
            const std::optional<Received> m = client.Next(WAIT);
            if (!m) return false;
            Sort(*m, heard);
        }
        return true;
    };
    // Settled filters first (a new driver's start at 0 fades out), with the arms at their reach.
    ASSERT_TRUE(take(100));
    for (const Frame& f : heard.frames) {
        EXPECT_EQ(f.depth, 0);
        ASSERT_TRUE(view.Take(f.words));
    }
    EXPECT_GT(view.mm.radii[0], 200.0f);
    ASSERT_TRUE(client.Ring(100.0f));
    for (const Received& m : client.seen) Sort(m, heard);  // frames that came before the reply
    client.seen.clear();
    for (size_t i = 100; i < heard.frames.size(); ++i) view.Take(heard.frames[i].words);
    const size_t inRing = heard.frames.size();
    ASSERT_TRUE(take(inRing + 50));
    double mean[ARM_COUNT] = {};
    for (size_t i = inRing; i < heard.frames.size(); ++i) {
        ASSERT_TRUE(view.Take(heard.frames[i].words));
        for (int arm = 0; arm < ARM_COUNT; ++arm) mean[arm] += view.mm.radii[arm] / static_cast<double>(heard.frames.size() - inRing);
    }
    for (int arm = 0; arm < ARM_COUNT; ++arm) EXPECT_NEAR(mean[arm], 100.0, 0.5) << "arm " << arm;
    const Counts counts = sim.Stop();
    EXPECT_EQ(counts.at("commands-taken"), 625);
}

INSTANTIATE_TEST_SUITE_P(Lines, SimLine, ::testing::Values("tcp", "pty"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// A line cut while frames stream: the host's next connection hears the same session, the frames
// the winch passed meanwhile are missing and counted, the rest are the clean run's.
TEST(SimLineFaults, ACutLineIsTakenAgainAndLeavesAHole)
{
    SimProcess sim(Args("tcp", SHORT_PASS, {"--rate", "100", "--cut-after", "0.4"}));
    LineClient client(sim.where);
    const line::ToolHello first = client.Hello(10);
    BringUp(client);
    Heard before;
    ListenToPassEnd(client, before);
    ASSERT_TRUE(client.Closed());
    ASSERT_FALSE(before.passEnd);
    // A host waits a little before it connects again; the winch does not.
    ::usleep(200000);
    client.Reconnect();
    const line::ToolHello again = client.Hello(10);
    EXPECT_EQ(again.session, first.session);
    Heard after;
    ListenToPassEnd(client, after);
    EXPECT_TRUE(after.passEnd);
    const Counts counts = sim.Stop();

    const std::vector<Frame> clean = InProcessFrames(SHORT_PASS);
    ASSERT_FALSE(before.frames.empty());
    ASSERT_FALSE(after.frames.empty());
    std::vector<Frame> heard = before.frames;
    heard.insert(heard.end(), after.frames.begin(), after.frames.end());
    EXPECT_TRUE(InOrderWithin(heard, clean));
    EXPECT_EQ(counts.at("cuts"), 1);
    EXPECT_EQ(counts.at("lines-opened"), 2);
    EXPECT_GT(counts.at("frames-unsent-closed"), 0);
    EXPECT_LE(static_cast<int64_t>(heard.size()) + counts.at("frames-unsent-closed"), static_cast<int64_t>(clean.size()));
}

TEST(SimLineFaults, AStallLeavesAHoleCounted)
{
    SimProcess sim(Args("pty", SHORT_PASS, {"--rate", "100", "--stall", "300"}));
    LineClient client(sim.where);
    client.Hello(11);
    BringUp(client);
    Heard heard;
    ListenToPassEnd(client, heard);
    EXPECT_TRUE(heard.passEnd);
    const Counts counts = sim.Stop();
    const std::vector<Frame> clean = InProcessFrames(SHORT_PASS);
    EXPECT_EQ(counts.at("stalls"), 1);
    EXPECT_GT(counts.at("frames-unsent-stalled"), 0);
    EXPECT_EQ(static_cast<int64_t>(heard.frames.size()), counts.at("frames-sent"));
    EXPECT_EQ(counts.at("frames-made"), counts.at("frames-sent") + counts.at("frames-unsent-stalled"));
    EXPECT_EQ(counts.at("frames-made"), static_cast<int64_t>(clean.size()));
    EXPECT_TRUE(InOrderWithin(heard.frames, clean));
}

// The tool loses its power while it streams: it says hello with a new session, sends nothing until
// it has been brought up again, and the winch has gone on meanwhile.
TEST(SimLineFaults, APowerCycleSaysHelloWithANewSession)
{
    // The lead-in takes about 0.6 s at this rate: the power fails once the winch moves.
    SimProcess sim(Args("tcp", LONGER_PASS, {"--rate", "100", "--power-cycle-after", "0.8"}));
    LineClient client(sim.where);
    const line::ToolHello first = client.Hello(12);
    BringUp(client);
    Heard heard;
    for (const Received& m : client.seen) Sort(m, heard);
    client.seen.clear();
    const auto newSession = [&] { return !heard.hellos.empty() && heard.hellos.back().session != first.session; };
    const Clock::time_point end = Clock::now() + WAIT;
    while (!newSession() && Clock::now() < end) {
        const std::optional<Received> m = client.Next(end - Clock::now());
        if (!m) break;
        Sort(*m, heard);
    }
    ASSERT_TRUE(newSession());
    EXPECT_EQ(heard.hellos.back().session, first.session + 1);
    const size_t framesBefore = heard.frames.size();
    ASSERT_GT(framesBefore, 0u);
    ::usleep(200000);  // the host takes a while to notice
    BringUp(client);
    ListenToPassEnd(client, heard);
    EXPECT_TRUE(heard.passEnd);
    ASSERT_GT(heard.frames.size(), framesBefore);
    // The frames after the second bring-up stand deeper than the last before it, by a hole.
    EXPECT_GT(heard.frames[framesBefore].depth, heard.frames[framesBefore - 1].depth + 100);
    const Counts counts = sim.Stop();
    EXPECT_EQ(counts.at("power-cycles"), 1);
    EXPECT_EQ(counts.at("commands-taken"), 1250);
    EXPECT_EQ(counts.at("session"), first.session + 1);
    EXPECT_EQ(counts.at("frames-sent"), static_cast<int64_t>(heard.frames.size()));
}

}  // namespace
}  // namespace kl58::test
