// The tool line: the decoder's cost per frame message (framing, CRC and the frame's fields), and
// kl58-sim over TCP loopback without pacing, frames per second as a host receives and decodes
// them after the driver's bring-up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "hostio/tool_line_codec.h"
#include "hostio/tool_line_messages.h"
#include "simulator/line_client.h"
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

BENCHMARK_MAIN();
