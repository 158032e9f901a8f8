// Replay of a recorded pass through the reference host: frames read from the recording,
// converted by the real driver module and written as LAS, as `loghost replay` does it. Three
// variants separate the costs: to a LAS file (end to end), to /dev/null (formatting without the
// disk) and conversion alone (reading and ProcessFrame, no LAS); one more writes the PNG plot and
// the PDF log beside the LAS file. Another runs loghost itself at
// two sizes and reports its peak resident memory, which must not grow with the number of frames.
// Beside the end-to-end figure, in the same run: a bare writer that writes the same bytes in
// blocks of 1 MiB and syncs them (the sync timed apart, as the replay's own), and the LAS
// writer's rows per second beside those of a bare integer formatter.
//
// The recordings are made once, before the benchmarks, by a logging run of the host against the
// simulated tool, in a scratch folder that also holds the settings and calibration store.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/driver_session.h"
#include "host/instrument_setup.h"
#include "hostio/las_writer.h"
#include "host/log_job.h"
#include "host/recorded_frames.h"
#include "host/dialog_operator.h"
#include "kl58platform/com_runtime.h"
#include "bench/widget_bench_main.h"

namespace {

namespace fs = std::filesystem;
using namespace kl58::host;

constexpr int64_t SMALL = 100000;
constexpr int64_t LARGE = 1000000;
constexpr const char* NUMBER = "58";
constexpr int ITERATIONS = 3;
constexpr int64_t MM_PER_STEP = 100;

fs::path g_folder;
std::map<int64_t, fs::path> g_recordings;
std::FILE* g_quiet = nullptr;
fs::path g_referenceLas;  // the LAS file of a replay of LARGE frames, as loghost writes it

RunConsole Quiet() { return RunConsole{g_quiet, g_quiet}; }

HostOptions ReplayOptions(int64_t frames, const fs::path& las)
{
    HostOptions o;
    o.command = HostCommand::Replay;
    o.recording = g_recordings.at(frames);
    o.las = las;
    o.png.clear();
    o.rateHz = 0.0;
    o.well.date = "2024-01-01";
    return o;
}

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The LAS file's sync at the end is counted apart (zero for /dev/null, which is not synced).
void Replay(benchmark::State& state, const fs::path& las)
{
    const int64_t frames = state.range(0);
    const DriverModule module(KL58_MODULE_PATH);
    const HostOptions options = ReplayOptions(frames, las);
    Clock::duration sync{};
    for (auto _ : state) sync += RunReplay(options, module, Quiet()).lasSync;
    state.counters["sync_ms"] = Ms(sync) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * frames);
}

void BM_ReplayToLasFile(benchmark::State& state) { Replay(state, g_folder / "replay.las"); }
void BM_ReplayLasToDevNull(benchmark::State& state) { Replay(state, "/dev/null"); }

// The same replay with the PNG plot and the PDF log written beside the LAS file, as `make demo`
// and an operator's replay of a long pass do it.
void BM_ReplayWithPlots(benchmark::State& state)
{
    const int64_t frames = state.range(0);
    const DriverModule module(KL58_MODULE_PATH);
    HostOptions options = ReplayOptions(frames, g_folder / "replay.las");
    options.png = g_folder / "replay.png";
    options.pdf = g_folder / "replay.pdf";
    for (auto _ : state) RunReplay(options, module, Quiet());
    state.SetItemsProcessed(state.iterations() * frames);
}

// The floor of a replay to a file: the same bytes written in blocks of 1 MiB and synced to disk.
// Returns the whole time and the sync's share; throws when the file cannot be written.
std::pair<Clock::duration, Clock::duration> BareWrite(const std::string& bytes, const fs::path& path)
{
    constexpr size_t BLOCK = size_t{1} << 20;
    const Clock::time_point start = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string());
    for (size_t at = 0; at < bytes.size(); at += BLOCK) {
        const size_t length = std::min(BLOCK, bytes.size() - at);
        if (::write(fd, bytes.data() + at, length) != static_cast<ssize_t>(length)) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path.string());
        }
    }
    const Clock::time_point beforeSync = Clock::now();
    const bool synced = ::fsync(fd) == 0;
    const Clock::time_point end = Clock::now();
    ::close(fd);
    if (!synced) throw std::runtime_error("cannot sync " + path.string());
    return {end - start, end - beforeSync};
}

// The replay to a LAS file and the bare writer in turns, each iteration both: the counters give
// both times, the bare writer's sync apart, and the ratio.
void BM_ReplayToLasFileBesideBareWriter(benchmark::State& state)
{
    const int64_t frames = state.range(0);
    const DriverModule module(KL58_MODULE_PATH);
    const HostOptions options = ReplayOptions(frames, g_folder / "replay.las");
    // Held only here: the peak memory benchmarks fork children, which would count these pages.
    std::ifstream in(g_referenceLas, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) {
        state.SkipWithError("the reference LAS file cannot be read");
        return;
    }
    Clock::duration replayTime{}, replaySync{}, bareTime{}, syncTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        replaySync += RunReplay(options, module, Quiet()).lasSync;
        replayTime += Clock::now() - start;
        const auto [bare, sync] = BareWrite(bytes, g_folder / "bare.las");
        bareTime += bare;
        syncTime += sync;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["replay_ms"] = Ms(replayTime) / n;
    state.counters["replay_sync_ms"] = Ms(replaySync) / n;
    state.counters["bare_ms"] = Ms(bareTime) / n;
    state.counters["bare_sync_ms"] = Ms(syncTime) / n;
    state.counters["ratio"] = Ms(replayTime) / Ms(bareTime);
    state.counters["replay_frames_per_s"] = static_cast<double>(frames) * n / (Ms(replayTime) / 1000.0);
}

constexpr int ROW_VALUES = 13;

// The values of a row of the LAS benchmarks: floats, as channel values are.
void RowValues(int64_t row, double (&values)[ROW_VALUES])
{
    for (int c = 0; c < ROW_VALUES; ++c) values[c] = static_cast<float>(100.0 + c * 17.25 + (row % 977) * 0.125);
}

// The LAS writer alone: rows of 13 values, as many as a LARGE replay writes, to /dev/null.
void BM_LasRowsFormatted(benchmark::State& state)
{
    const int64_t rows = state.range(0);
    LasHeader header;
    for (int c = 0; c < ROW_VALUES; ++c) header.channels.push_back(LasChannel{"C" + std::to_string(c), "MM", "", 3});
    double values[ROW_VALUES];
    for (auto _ : state) {
        LasWriter writer("/dev/null", header);
        for (int64_t row = 0; row < rows; ++row) {
            RowValues(row, values);
            writer.AddRow(row * MM_PER_STEP, values);
        }
        writer.Finish();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// A field of the floor below: thousandths as a fixed-point number padded to 12 bytes, the plainest
// way, one digit at a time. Positive values only.
char* BareField(char* out, uint32_t thousandths)
{
    constexpr int WIDTH = 12;
    constexpr int DECIMALS = 3;
    char digits[WIDTH];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + thousandths % 10);
        thousandths /= 10;
        if (n == DECIMALS) digits[n++] = '.';
    } while (thousandths != 0 || n <= DECIMALS + 1);
    for (int pad = n; pad < WIDTH; ++pad) *out++ = ' ';
    while (n > 0) *out++ = digits[--n];
    return out;
}

// The floor of the LAS writer: the same rows by that bare integer formatter, written to /dev/null
// in blocks of 1 MiB, with nothing of the writer's checks, NULLs, widths or signs.
void BM_LasRowsBareFormatter(benchmark::State& state)
{
    constexpr size_t BLOCK = size_t{1} << 20;
    constexpr size_t ROW_ROOM = 16 * (ROW_VALUES + 1);
    const int64_t rows = state.range(0);
    std::vector<char> block(BLOCK);
    double values[ROW_VALUES];
    size_t written = 0;
    for (auto _ : state) {
        const int fd = ::open("/dev/null", O_WRONLY);
        if (fd < 0) {
            state.SkipWithError("cannot open /dev/null");
            return;
        }
        size_t used = 0;
        auto flush = [&] {
            if (::write(fd, block.data(), used) == static_cast<ssize_t>(used)) written += used;
            used = 0;
        };
        for (int64_t row = 0; row < rows; ++row) {
            if (BLOCK - used < ROW_ROOM) flush();
            RowValues(row, values);
            char* out = BareField(block.data() + used, static_cast<uint32_t>(row * MM_PER_STEP));
            for (double v : values) {
                *out++ = ' ';
                out = BareField(out, static_cast<uint32_t>(v * 1000.0 + 0.5));
            }
            *out++ = '\r';
            *out++ = '\n';
            used = static_cast<size_t>(out - block.data());
        }
        flush();
        ::close(fd);
    }
    benchmark::DoNotOptimize(written);
    state.SetItemsProcessed(state.iterations() * rows);
}

// Reading the recording and converting every frame, without a LAS file: what is left of the
// end-to-end figure beyond this is formatting and writing.
void BM_ReplayConversionOnly(benchmark::State& state)
{
    const int64_t frames = state.range(0);
    const DriverModule module(KL58_MODULE_PATH);
    for (auto _ : state) {
        DriverSession session(module);
        DialogOperator op(g_quiet, DialogOperator::Unscripted::Cancel);
        SetUpInstrument(session, &op, NUMBER);
        WaitForBringUp(session);
        RecordedFrames source(g_recordings.at(frames));
        double sum = 0.0;
        while (std::optional<SourceFrame> f = source.Next()) {
            const ValueArray cells = session.Convert(static_cast<float>(f->depth) / 1000.0f, f->frameCode, f->frame);
            if (cells) sum += cells.get()[2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

// Runs a program and returns its peak resident memory in KiB, or -1 when it failed.
long PeakKib(const std::vector<std::string>& args)
{
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return usage.ru_maxrss;
}

void BM_LoghostReplayPeakMemory(benchmark::State& state)
{
    const int64_t frames = state.range(0);
    long peak = 0;
    for (auto _ : state) {
        peak = PeakKib({KL58_LOGHOST_PATH, "replay", g_recordings.at(frames).string(), "--las",
                        (g_folder / "memory.las").string(), "--no-png"});
        if (peak < 0) state.SkipWithError("loghost replay failed");
    }
    state.counters["max_rss_KiB"] = static_cast<double>(peak);  // ru_maxrss counts KiB on Linux
    state.SetItemsProcessed(state.iterations() * frames);
}

// The same with the PNG plot and the PDF log written too: their rows are reduced as they arrive.
void BM_LoghostReplayPeakMemoryWithPlots(benchmark::State& state)
{
    const int64_t frames = state.range(0);
    long peak = 0;
    for (auto _ : state) {
        peak = PeakKib({KL58_LOGHOST_PATH, "replay", g_recordings.at(frames).string(), "--las",
                        (g_folder / "memory.las").string(), "--png", (g_folder / "memory.png").string(), "--pdf",
                        (g_folder / "memory.pdf").string()});
        if (peak < 0) state.SkipWithError("loghost replay failed");
    }
    state.counters["max_rss_KiB"] = static_cast<double>(peak);
    state.SetItemsProcessed(state.iterations() * frames);
}

BENCHMARK(BM_ReplayToLasFile)->Arg(LARGE)->Iterations(ITERATIONS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayLasToDevNull)->Arg(LARGE)->Iterations(ITERATIONS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayWithPlots)->Arg(LARGE)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayToLasFileBesideBareWriter)->Arg(LARGE)->Iterations(ITERATIONS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LasRowsFormatted)->Arg(LARGE)->Iterations(ITERATIONS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LasRowsBareFormatter)->Arg(LARGE)->Iterations(ITERATIONS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayConversionOnly)->Arg(LARGE)->Iterations(ITERATIONS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoghostReplayPeakMemory)->Arg(SMALL)->Arg(LARGE)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoghostReplayPeakMemoryWithPlots)->Arg(SMALL)->Arg(LARGE)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

bool Prepare()
{
    std::string pattern = (fs::temp_directory_path() / "kl58-replay-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    g_folder = pattern;
    setenv("XDG_CONFIG_HOME", (g_folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_folder / "data").c_str(), 1);
    g_quiet = std::fopen("/dev/null", "w");
    const std::string calibr = KL58_CALIBR_TOOL_PATH;
    const std::string store = calibr + " register > /dev/null && " + calibr + " set КЛ-58-Р " + NUMBER +
                              " 1.25 30 1.22 31 1.2 29 1.17 28 > /dev/null";
    if (std::system(store.c_str()) != 0) return false;

    const DriverModule module(KL58_MODULE_PATH);
    for (int64_t frames : {SMALL, LARGE}) {
        HostOptions o;
        o.command = HostCommand::Log;
        o.number = NUMBER;
        o.fromMm = 0;
        o.toMm = (frames - 1) * MM_PER_STEP;
        o.stepMm = MM_PER_STEP;
        o.leadInFrames = 0;
        o.rateHz = 0.0;
        o.las = "/dev/null";
        o.png.clear();
        o.recordTo = g_folder / ("pass-" + std::to_string(frames) + ".tlm");
        std::fprintf(stderr, "recording %lld frames (%s m) ...\n", static_cast<long long>(frames),
                     FormatDepth(o.toMm, 3).c_str());
        RunLog(o, module, Quiet());
        g_recordings[frames] = o.recordTo;
    }
    // The bytes the bare writer writes: those of the LAS file a replay makes.
    g_referenceLas = g_folder / "reference.las";
    RunReplay(ReplayOptions(LARGE, g_referenceLas), module, Quiet());
    return fs::exists(g_referenceLas);
}

}  // namespace

int main(int argc, char** argv)
{
    return kl58::bench::RunWidgetBenchmarks(argc, argv, "replay_bench", "the recordings", Prepare, g_folder);
}
