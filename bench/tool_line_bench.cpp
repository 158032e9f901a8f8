// The tool line: the decoder's cost per frame message (framing, CRC and the frame's fields);
// the host's feed of a pass per frame, from the simulated tool in the host and from the line
// (TCP loopback: reading, framing, CRC, the frame's fields, the pass's interval, handing it over),
// in the same run; and kl58-sim over TCP loopback without pacing, frames per second as a host
// receives and decodes them after the driver's bring-up.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <array>
#include <chrono>
#include <thread>
#include <vector>

#include "host/simulated_frames.h"
#include "host/tool_line_link.h"
#include "hostio/tool_line_codec.h"
#include "hostio/tool_line_messages.h"
#include "simulator/borehole_model.h"
#include "simulator/line_client.h"
#include "simulator/simulated_tool.h"
#include "simulator/tool_link.h"

namespace {

using namespace kl58;

constexpr int FRAMES_IN_BUFFER = 10000;

std::vector<uint8_t> FrameStream()
{
    std::vector<uint8_t> bytes;
    line::FrameMessage m;
    m.frameCode = FRAME_CODE;
    for (int i = 0; i < FRAMES_IN_BUFFER; ++i) {
        m.depth = 950000 + 100 * i;
        for (int w = 0; w < 8; ++w) m.frame.words[w] = static_cast<int16_t>(i * 37 + w * 1013);
        m.limitSwitchCurrent = static_cast<float>(i % 400);
        line::EncodeFrame(static_cast<uint32_t>(i), m, bytes);
    }
    return bytes;
}

void BM_DecodeFrameMessages(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = FrameStream();
    const size_t chunk = static_cast<size_t>(state.range(0));
    int64_t depthSum = 0;
    for (auto _ : state) {
        line::LineDecoder decoder;
        for (size_t at = 0; at < bytes.size(); at += chunk) {
            std::span<const uint8_t> rest(bytes.data() + at, std::min(chunk, bytes.size() - at));
            while (!rest.empty()) {
                rest = rest.subspan(decoder.Feed(rest));
                if (!decoder.HasMessage()) continue;
                line::FrameMessage f;
                if (line::DecodeFrame(decoder.Message().payload, f)) depthSum += f.depth;
            }
        }
        if (decoder.Counts().messages != FRAMES_IN_BUFFER) state.SkipWithError("frames lost in decoding");
    }
    benchmark::DoNotOptimize(depthSum);
    state.SetItemsProcessed(state.iterations() * FRAMES_IN_BUFFER);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
// Chunks of a read from a socket, and of a slow serial line.
BENCHMARK(BM_DecodeFrameMessages)->Arg(65536)->Arg(16);

// The frames of a pass of the simulated tool, running (brought up by the sequencer's commands).
constexpr int64_t FEED_FRAMES = 100000;

host::PassPlan FeedPlan()
{
    host::PassPlan plan;
    plan.fromMm = 0;
    plan.toMm = (FEED_FRAMES - 1) * 10;
    plan.stepMm = 10;
    plan.leadInFrames = 0;
    return plan;
}

struct RunningTool {
    sim::BoreholeModel hole{sim::BoreholeConfig{}};
    sim::SimulatedTool tool{sim::SimulatedToolConfig{}, &hole};
    RunningTool()
    {
        test::SequencerDrive drive([this](int32_t code, int32_t length, const void* data) { return tool.Receive(code, length, data); });
        drive.BringUp();
    }
};

// In the host: each frame made by the simulated tool and handed over.
void BM_HostFeedInProcess(benchmark::State& state)
{
    int64_t depthSum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RunningTool t;
        host::SimulatedPass pass(t.tool, FeedPlan(), {});
        state.ResumeTiming();
        while (!pass.Finished()) {
            if (const std::optional<host::SourceFrame> f = pass.Next()) depthSum += f->depth;
        }
    }
    benchmark::DoNotOptimize(depthSum);
    state.SetItemsProcessed(state.iterations() * FEED_FRAMES);
}
BENCHMARK(BM_HostFeedInProcess)->Unit(benchmark::kMillisecond);

// A tool on 127.0.0.1 that answers one command and then puts the pass's frames on the line as
// fast as it takes them (made before the clock starts): only the host's side is measured.
class LoopbackTool {
public:
    explicit LoopbackTool(const std::vector<uint8_t>& frames) : m_frames(frames)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), size) != 0 || ::listen(m_listen, 1) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
            throw std::runtime_error("no loopback port");
        }
        port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackTool()
    {
        m_thread.join();
        ::close(m_listen);
    }
    uint16_t port = 0;

private:
    void Write(int fd, const std::vector<uint8_t>& bytes)
    {
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) return;
            at += static_cast<size_t>(n);
        }
    }
    void Serve()
    {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        std::vector<uint8_t> out;
        line::EncodeToolHello(0, line::ToolHello{line::LINE_PROTOCOL_VERSION, 1, 1000, "1"}, out);
        Write(fd, out);
        line::LineDecoder decoder;
        std::array<uint8_t, 4096> buffer{};
        bool answered = false;
        while (!answered) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0) break;
            std::span<const uint8_t> rest(buffer.data(), static_cast<size_t>(n));
            while (!rest.empty()) {
                rest = rest.subspan(decoder.Feed(rest));
                if (!decoder.HasMessage() || decoder.Message().type != line::MSG_COMMAND) continue;
                out.clear();
                line::EncodeReply(decoder.Message().sequence, line::ReplyMessage{true, 0, 0.0f, "running"}, out);
                Write(fd, out);
                answered = true;
            }
        }
        Write(fd, m_frames);
        ::shutdown(fd, SHUT_WR);
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    }

    const std::vector<uint8_t>& m_frames;
    int m_listen = -1;
    std::thread m_thread;
};

// Over the line: the same frames, read from the socket, decoded and handed over by the pass's source.
void BM_HostFeedOverLine(benchmark::State& state)
{
    std::vector<uint8_t> bytes;
    {
        RunningTool t;
        host::SimulatedPass pass(t.tool, FeedPlan(), {});
        uint32_t sequence = 1;
        while (!pass.Finished()) {
            const std::optional<host::SourceFrame> f = pass.Next();
            if (!f) continue;
            line::EncodeFrame(sequence++, line::FrameMessage{static_cast<int32_t>(f->depth), f->frameCode, f->frame, 0.0f}, bytes);
        }
        line::EncodePassEnd(sequence, line::PassEndMessage{static_cast<int32_t>(FeedPlan().toMm), static_cast<uint32_t>(FEED_FRAMES)}, bytes);
    }
    int64_t depthSum = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LoopbackTool tool(bytes);
        host::ToolLineLink link("tcp:127.0.0.1:" + std::to_string(tool.port), 0, {});
        link.Connect(5000);
        bool answered = false;
        link.Send(1, {}, [&answered](bool) { answered = true; });
        while (!answered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        host::LineFrames pass(link, FeedPlan(), {});
        std::vector<host::SourceFrame> batch(4096);
        state.ResumeTiming();
        while (!pass.Finished()) {
            const size_t n = pass.NextFrames(batch);
            for (size_t i = 0; i < n; ++i) depthSum += batch[i].depth;
            frames += static_cast<int64_t>(n);
            QCoreApplication::processEvents();
        }
    }
    if (frames != state.iterations() * FEED_FRAMES) state.SkipWithError("frames lost on the loopback line");
    benchmark::DoNotOptimize(depthSum);
    state.SetItemsProcessed(state.iterations() * FEED_FRAMES);
}
BENCHMARK(BM_HostFeedOverLine)->Unit(benchmark::kMillisecond);

// kl58-sim unpaced over TCP loopback: the frames one host receives in the time measured.
void BM_SimOverTcpLoopback(benchmark::State& state)
{
    // 1,000,000 depth steps: far more than the host reads in the time measured.
    test::SimProcess sim({"--listen", "tcp:127.0.0.1:0", "--rate", "0", "--from", "0", "--to", "10000", "--step",
                          "0.01", "--lead-in", "0"});
    test::LineClient client(sim.where);
    client.Hello(1);
    test::SequencerDrive drive([&](int32_t code, int32_t length, const void* data) {
        return client.Command(code, length, data);
    });
    drive.BringUp();
    int64_t frames = 0;
    for (auto _ : state) {
        const auto start = test::Clock::now();
        const auto end = start + std::chrono::seconds(2);
        while (test::Clock::now() < end) {
            const std::optional<test::Received> m = client.Next(std::chrono::seconds(1));
            if (!m) break;
            if (m->type == line::MSG_FRAME) ++frames;
        }
        state.SetIterationTime(std::chrono::duration<double>(test::Clock::now() - start).count());
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(frames);
    sim.Stop();
}
BENCHMARK(BM_SimOverTcpLoopback)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // the host's line runs on Qt's event loop
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
