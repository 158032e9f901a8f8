// The caliper log renderer on a long log: 100,000 rows (10 km at 0.1 m) reduced and drawn to PNG
// and to PDF, and the peak memory of a process that renders 100,000 and 1,000,000 rows, which
// must not grow with the length of the log.
//
//   log_render_bench [benchmark options]
//   log_render_bench --render png|pdf ROWS FILE   (the child the memory benchmark runs)
#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hostio/log_pdf.h"
#include "hostio/log_picture.h"

namespace fs = std::filesystem;
using namespace kl58::host;

namespace {

constexpr int64_t ROWS_10_KM = 100000;
constexpr int64_t ROWS_100_KM = 1000000;
// At this step 100,000 rows cover 10 km and 1,000,000 rows cover 100 km.
constexpr double STEP_M = 0.1;
constexpr double BIT_MM = 215.9;

// Set once in main before the benchmarks run; PeakKib executes this path to start the rendering
// child.
std::string g_self;
fs::path g_folder;

// A hole at gauge with a washout of 5 m every 100 m and a slow oval swing.
CaliperRow RowAt(int64_t i)
{
    const double depth = 100.0 + static_cast<double>(i) * STEP_M;
    // Row 0 lies at 100.0 m, where the remainder 0 is below 5, so base is 107.95 + 40 = 147.95 mm;
    // at 105 m and on to 200 m it is 107.95 - 2 = 105.95 mm.
    const double base = BIT_MM / 2.0 + (std::fmod(depth, 100.0) < 5.0 ? 40.0 : -2.0);
    const double swing = 6.0 * std::sin(depth / 37.0);
    // The swing enters neighbouring radii with opposite signs, so their mean stays at base and the
    // diameter, 2 * base, does not depend on it.
    return CaliperRow{depth, {base + swing, base - swing, base + swing, base - swing}, 2.0 * base};
}

LogHeaderData Header()
{
    LogHeaderData h;
    h.well = "Bench well";
    h.instrumentType = "КЛ-58-Р";
    h.instrumentNumber = "1";
    h.calibrationText = "Ri = ai*ri + bi\nДля r1: a1 = 1, b1 = 0";
    h.bitSizeMm = BIT_MM;
    h.lasFile = "bench.las";
    return h;
}

// Renders `rows` rows; true when the file was written.
bool Render(const std::string& kind, int64_t rows, const fs::path& file)
{
    CaliperSummary summary(CaliperSummaryOptions{});
    LogRenderOptions options;
    options.casingMm = 177.8;
    ReducedLog reduced(summary, options.casingMm);
    if (kind == "png") {
        LogPicture picture(Header(), options, summary, reduced);
        // Rows are computed one at a time and never collected here, so memory that grows with the
        // row count would have to come from the renderer's side.
        for (int64_t i = 0; i < rows; ++i) {
            const CaliperRow row = RowAt(i);
            summary.Add(row);
            reduced.Add(row);
        }
        return picture.SavePng(file);
    }
    // Unlike the picture, which gets its file name only in SavePng, the PDF takes it at the start
    // and is handed each row through Took, after both reducers have it.
    LogPdf pdf(file, Header(), options, summary, reduced);
    for (int64_t i = 0; i < rows; ++i) {
        const CaliperRow row = RowAt(i);
        summary.Add(row);
        reduced.Add(row);
        pdf.Took(row);
    }
    pdf.Finish();
    return true;
}

void BM_RenderPng(benchmark::State& state)
{
    for (auto _ : state) {
        if (!Render("png", state.range(0), g_folder / "bench.png")) state.SkipWithError("the PNG was not written");
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(g_folder / "bench.png"));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RenderPdf(benchmark::State& state)
{
    for (auto _ : state) Render("pdf", state.range(0), g_folder / "bench.pdf");
    state.counters["bytes"] = static_cast<double>(fs::file_size(g_folder / "bench.pdf"));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Peak resident memory, KiB, of a child that renders; -1 when it failed.
long PeakKib(const std::string& kind, int64_t rows)
{
    // Both strings are built before the fork and outlive the execv call, since argv only points
    // into them.
    const std::string count = std::to_string(rows);
    const std::string file = (g_folder / ("memory." + kind)).string();
    const pid_t child = fork();
    if (child == 0) {
        const char* argv[] = {g_self.c_str(), "--render", kind.c_str(), count.c_str(), file.c_str(), nullptr};
        execv(argv[0], const_cast<char* const*>(argv));
        // Reached only when execv fails; _exit leaves without running the parent's exit handlers
        // or flushing its copied stdio buffers, and 127 turns into -1 below.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // The fork result is tested first because wait4 with -1 would wait for any child. The usage
    // covers this child alone, so the peak of an earlier, larger run cannot hide a smaller one.
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

void BM_PeakMemory(benchmark::State& state, const char* kind)
{
    long peak = 0;
    for (auto _ : state) {
        peak = PeakKib(kind, state.range(0));
        if (peak < 0) state.SkipWithError("the rendering child failed");
    }
    state.counters["max_rss_KiB"] = static_cast<double>(peak);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_RenderPng)->Arg(ROWS_10_KM)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderPdf)->Arg(ROWS_10_KM)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PeakMemory, png, "png")->Arg(ROWS_10_KM)->Arg(ROWS_100_KM)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PeakMemory, pdf, "pdf")->Arg(ROWS_10_KM)->Arg(ROWS_100_KM)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Must precede the QGuiApplication, which picks its platform when constructed. A value already
    // set is kept, and the child inherits the environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The child branches off before the scratch folder and the benchmark library are set up, so it
    // only renders; a row count that is not a number throws and ends in exit code 1.
    if (argc == 5 && std::strcmp(argv[1], "--render") == 0) {
        try {
            return Render(argv[2], std::stoll(argv[3]), argv[4]) ? 0 : 1;
        } catch (const std::exception&) {
            return 1;
        }
    }
    // execv does not search PATH, so the child needs a full path rather than argv[0].
    g_self = fs::canonical("/proc/self/exe").string();
    std::string pattern = (fs::temp_directory_path() / "kl58-render-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    g_folder = pattern;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removed only after the last benchmark, as they all write into this folder.
    fs::remove_all(g_folder);
    return 0;
}
