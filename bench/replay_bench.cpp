// Replay of a recorded pass through the reference host: frames read from the recording,
// converted by the real driver module and written as LAS, as `loghost replay` does it. Three
// variants separate the costs: to a LAS file (end to end), to /dev/null (formatting without the
// disk) and conversion alone (reading and ProcessFrame, no LAS); one more writes the PNG plot and
// the PDF log beside the LAS file. Another runs loghost itself at
// two sizes and reports its peak resident memory, which must not grow with the number of frames.
// Beside the end-to-end figure, in the same run, its floor: a bare formatter that formats the same
// rows, writes them in blocks of 1 MiB and syncs them (the sync timed apart, as the replay's own),
// and a stricter one still, which writes the bytes formatted beforehand; and the LAS writer's rows
// per second beside those of a bare integer formatter.
//
// The recordings are made once, before the benchmarks, by a logging run of the host against the
// simulated tool, in a scratch folder that also holds the settings and calibration store.
//
// The recording's sync every half second: a replay recorded again and a log recorded, each with
// that sync and without it, beside the same runs not recorded; and the recording writer's pace.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <fcntl.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/driver_session.h"
#include "host/instrument_setup.h"
#include "hostio/las_writer.h"
#include "host/log_job.h"
#include "host/recorded_frames.h"
#include "hostio/telemetry_file.h"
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

// The recording's half-second sync, as a replay and a log pay it: the same replay (recorded
// again) and the same log (LAS to a file, flat out, 100 km) recording with the sync every half
// second and with none before the one at the end (range(1): the interval in milliseconds), beside
// the runs without --record; and the recording writer alone.
constexpr int64_t SYNC_EVERY_HALF_SECOND_MS = 500;
constexpr int64_t NO_SYNC_BEFORE_THE_CLOSE_MS = 3600000;

// The interval for the writers a run makes, put back to the half second after it.
class SyncInterval {
public:
    explicit SyncInterval(int64_t ms) { SetTelemetrySyncInterval(std::chrono::milliseconds(ms)); }
    ~SyncInterval() { SetTelemetrySyncInterval(TELEMETRY_SYNC_INTERVAL); }
    SyncInterval(const SyncInterval&) = delete;
    SyncInterval& operator=(const SyncInterval&) = delete;
};

void BM_ReplayRecordedAgain(benchmark::State& state)
{
    const int64_t frames = state.range(0);
    const SyncInterval interval(state.range(1));
    const DriverModule module(KL58_MODULE_PATH);
    HostOptions options = ReplayOptions(frames, g_folder / "replay.las");
    options.recordTo = g_folder / "again.tlm";
    for (auto _ : state) RunReplay(options, module, Quiet());
    state.SetItemsProcessed(state.iterations() * frames);
}

HostOptions LogOptions(int64_t frames, const fs::path& las, const fs::path& record)
{
    HostOptions o;
    o.command = HostCommand::Log;
    o.number = NUMBER;
    o.fromMm = 0;
    o.toMm = (frames - 1) * MM_PER_STEP;
    o.stepMm = MM_PER_STEP;
    o.leadInFrames = 0;
    o.rateHz = 0.0;
    o.las = las;
    o.png.clear();
    o.recordTo = record;
    return o;
}

void Log(benchmark::State& state, const fs::path& record)
{
    const int64_t frames = state.range(0);
    const DriverModule module(KL58_MODULE_PATH);
    const HostOptions options = LogOptions(frames, g_folder / "log.las", record);
    for (auto _ : state) RunLog(options, module, Quiet());
    state.SetItemsProcessed(state.iterations() * frames);
}

void BM_LogToLasFile(benchmark::State& state) { Log(state, {}); }
void BM_LogRecorded(benchmark::State& state)
{
    const SyncInterval interval(state.range(1));
    Log(state, g_folder / "log.tlm");
}

// The writer's own pace: it takes a million frames in a fraction of the interval, so no sync
// but the one at the close falls in it.
void BM_RecordingWriter(benchmark::State& state)
{
    const int64_t frames = state.range(0);
    TelemetryInfo info;
    info.depthStep = MM_PER_STEP;
    info.instrumentNumber = NUMBER;
    TelemetryRecord record{};
    record.frameCode = FRAME_CODE;
    for (auto _ : state) {
        TelemetryWriter writer(g_folder / "writer.tlm", info);
        for (int64_t i = 0; i < frames; ++i) {
            record.depth = static_cast<int32_t>(i * MM_PER_STEP);
            record.frame.words[1] = static_cast<int16_t>(i);
            writer.Append(record);
        }
        writer.Close();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

// A field of the floors below: a whole number of units of the last decimal, as a fixed-point
// number right-aligned in `width` bytes, the plainest way, one digit at a time (32-bit: a 64-bit
// division is a library call on i386). `negative` puts a minus sign before it. Inlined, so that
// where the decimals and the width are constants the code is what it would be written with them.
[[gnu::always_inline]] inline char* BareField(char* out, uint32_t units, int decimals, int width, bool negative = false)
{
    char digits[16];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + units % 10);
        units /= 10;
        if (n == decimals) digits[n++] = '.';
    } while (units != 0 || n <= decimals + 1);
    if (negative) digits[n++] = '-';
    for (int pad = n; pad < width; ++pad) *out++ = ' ';
    while (n > 0) *out++ = digits[--n];
    return out;
}

constexpr size_t BARE_BLOCK = size_t{1} << 20;

// The plainest writing of a file: what `next` hands out (a span of bytes, empty at the end),
// written piece after piece, then synced. Returns the whole time and the sync's share; throws
// when the file cannot be written.
template <class Next>
std::pair<Clock::duration, Clock::duration> BareWrite(const fs::path& path, Next next)
{
    const Clock::time_point start = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string());
    for (std::string_view piece = next(); !piece.empty(); piece = next()) {
        if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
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

// The stricter floor: the bytes of the replay's file, formatted beforehand, written in blocks of
// 1 MiB and synced.
std::pair<Clock::duration, Clock::duration> BareWriteBytes(const std::string& bytes, const fs::path& path)
{
    size_t at = 0;
    return BareWrite(path, [&] {
        const std::string_view piece = std::string_view(bytes).substr(at, BARE_BLOCK);
        at += piece.size();
        return piece;
    });
}

// The rows of the replay's file as a bare formatter takes them: each field a whole number of
// units of its column's last decimal (or NULL), with the columns' widths and decimals, read from
// the file itself.
struct BareRows {
    std::string header;  // every line up to and including the ~A line
    std::vector<int> widths;
    std::vector<int> decimals;
    std::vector<int32_t> fields;  // row after row, a column at a time
};
constexpr int32_t BARE_NULL = std::numeric_limits<int32_t>::min();
constexpr std::string_view LAS_NULL_TEXT = "-999.25";

// Empty when the file's rows are not all of fixed-width fields with fixed decimals per column.
std::optional<BareRows> ReadBareRows(const std::string& bytes)
{
    const size_t asciiLine = bytes.find("\n~A");
    const size_t rowsStart = asciiLine == std::string::npos ? asciiLine : bytes.find("\r\n", asciiLine);
    if (rowsStart == std::string::npos) return std::nullopt;
    BareRows rows;
    rows.header = bytes.substr(0, rowsStart + 2);
    for (size_t at = rowsStart + 2; at < bytes.size();) {
        const size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) return std::nullopt;
        const std::string_view line = std::string_view(bytes).substr(at, end - at);
        const bool first = rows.widths.empty();
        size_t column = 0;
        for (size_t fieldEnd = 0, fieldStart = 0; fieldStart < line.size(); fieldStart = fieldEnd, ++column) {
            const size_t text = line.find_first_not_of(' ', fieldStart);
            if (text == std::string_view::npos) return std::nullopt;
            fieldEnd = std::min(line.find(' ', text), line.size());
            if (first) {
                rows.widths.push_back(static_cast<int>(fieldEnd - fieldStart));
                rows.decimals.push_back(-1);
            } else if (column >= rows.widths.size() || static_cast<int>(fieldEnd - fieldStart) != rows.widths[column]) {
                return std::nullopt;
            }
            const std::string_view field = line.substr(text, fieldEnd - text);
            if (field == LAS_NULL_TEXT) {
                rows.fields.push_back(BARE_NULL);
                continue;
            }
            const size_t point = field.find('.');
            const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(field.size() - point - 1);
            if (rows.decimals[column] < 0) rows.decimals[column] = decimals;
            if (decimals != rows.decimals[column]) return std::nullopt;
            std::string digits(field);
            if (point != std::string_view::npos) digits.erase(point, 1);
            int32_t units = 0;
            const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), units);
            if (error != std::errc() || rest != digits.data() + digits.size() || units == BARE_NULL) return std::nullopt;
            rows.fields.push_back(units);
        }
        if (column != rows.widths.size()) return std::nullopt;
        at = end + 2;
    }
    for (int& d : rows.decimals) d = std::max(d, 0);  // a column of NULLs only
    return rows;
}

// The floor of a replay to a file: a bare formatter (BareField) that formats the same rows into
// blocks of 1 MiB, writes them and syncs the file.
std::pair<Clock::duration, Clock::duration> BareFormatAndWrite(const BareRows& rows, const fs::path& path)
{
    const size_t columns = rows.widths.size();
    size_t rowRoom = 2;
    for (int w : rows.widths) rowRoom += static_cast<size_t>(std::max(w, 16));
    std::vector<char> block(std::max(BARE_BLOCK, rows.header.size() + rowRoom));
    size_t next = 0;
    bool headerDone = false;
    return BareWrite(path, [&] {
        char* out = block.data();
        if (!headerDone) {
            out = std::copy(rows.header.begin(), rows.header.end(), out);
            headerDone = true;
        }
        while (next < rows.fields.size() && static_cast<size_t>(block.data() + block.size() - out) >= rowRoom) {
            for (size_t c = 0; c < columns; ++c) {
                const int32_t units = rows.fields[next++];
                if (units == BARE_NULL) {
                    out = std::fill_n(out, rows.widths[c] - static_cast<int>(LAS_NULL_TEXT.size()), ' ');
                    out = std::copy(LAS_NULL_TEXT.begin(), LAS_NULL_TEXT.end(), out);
                } else {
                    out = BareField(out, units < 0 ? 0 - static_cast<uint32_t>(units) : static_cast<uint32_t>(units),
                                    rows.decimals[c], rows.widths[c], units < 0);
                }
            }
            *out++ = '\r';
            *out++ = '\n';
        }
        return std::string_view(block.data(), static_cast<size_t>(out - block.data()));
    });
}

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The replay to a LAS file and its two floors in turns, each iteration all three: the bare
// formatter that formats, writes and syncs the same rows (the floor), and the stricter bare
// writer of the bytes formatted beforehand. The counters give the times, the syncs apart,
// and the ratios to both.
void BM_ReplayToLasFileBesideBareWriter(benchmark::State& state)
{
    const int64_t frames = state.range(0);
    const DriverModule module(KL58_MODULE_PATH);
    const HostOptions options = ReplayOptions(frames, g_folder / "replay.las");
    // Held only here: the peak memory benchmarks fork children, which would count these pages.
    const std::string bytes = ReadWhole(g_referenceLas);
    const std::optional<BareRows> rows = ReadBareRows(bytes);
    if (!rows) {
        state.SkipWithError("the reference LAS file cannot be read as rows of fixed-width fields");
        return;
    }
    Clock::duration replayTime{}, replaySync{}, bareTime{}, syncTime{}, formatTime{}, formatSync{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        replaySync += RunReplay(options, module, Quiet()).lasSync;
        replayTime += Clock::now() - start;
        const auto [formatted, formattedSync] = BareFormatAndWrite(*rows, g_folder / "bare-formatted.las");
        formatTime += formatted;
        formatSync += formattedSync;
        const auto [bare, sync] = BareWriteBytes(bytes, g_folder / "bare.las");
        bareTime += bare;
        syncTime += sync;
    }
    // A floor counts only when it wrote the same file.
    if (ReadWhole(g_folder / "bare-formatted.las") != bytes) {
        state.SkipWithError("the bare formatter wrote other bytes than the replay");
        return;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["replay_ms"] = Ms(replayTime) / n;
    state.counters["replay_sync_ms"] = Ms(replaySync) / n;
    state.counters["bare_formatter_ms"] = Ms(formatTime) / n;
    state.counters["bare_formatter_sync_ms"] = Ms(formatSync) / n;
    state.counters["ratio_to_bare_formatter"] = Ms(replayTime) / Ms(formatTime);
    state.counters["bare_writer_ms"] = Ms(bareTime) / n;
    state.counters["bare_writer_sync_ms"] = Ms(syncTime) / n;
    state.counters["ratio_to_bare_writer"] = Ms(replayTime) / Ms(bareTime);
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

// The floor of the LAS writer: the same rows by that bare integer formatter, written to /dev/null
// in blocks of 1 MiB, with nothing of the writer's checks, NULLs, widths or signs.
void BM_LasRowsBareFormatter(benchmark::State& state)
{
    constexpr size_t ROW_ROOM = 16 * (ROW_VALUES + 1);
    const int64_t rows = state.range(0);
    std::vector<char> block(BARE_BLOCK);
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
            if (BARE_BLOCK - used < ROW_ROOM) flush();
            RowValues(row, values);
            char* out = BareField(block.data() + used, static_cast<uint32_t>(row * MM_PER_STEP), 3, 12);
            for (double v : values) {
                *out++ = ' ';
                out = BareField(out, static_cast<uint32_t>(v * 1000.0 + 0.5), 3, 12);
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
BENCHMARK(BM_LogToLasFile)->Arg(LARGE)->Iterations(ITERATIONS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogRecorded)->Args({LARGE, NO_SYNC_BEFORE_THE_CLOSE_MS})->Args({LARGE, SYNC_EVERY_HALF_SECOND_MS})
    ->Iterations(ITERATIONS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayRecordedAgain)->Args({LARGE, NO_SYNC_BEFORE_THE_CLOSE_MS})->Args({LARGE, SYNC_EVERY_HALF_SECOND_MS})
    ->Iterations(ITERATIONS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordingWriter)->Arg(LARGE)->Iterations(ITERATIONS)->Unit(benchmark::kMillisecond)->UseRealTime();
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
        const HostOptions o = LogOptions(frames, "/dev/null", g_folder / ("pass-" + std::to_string(frames) + ".tlm"));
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
