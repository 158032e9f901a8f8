// The operator's console during a pass: the share of one core the whole process takes (frames
// converted by the real driver module, written to LAS and PNG, the readouts and the live log
// redrawn at most 25 times a second) at 100 and 1000 frames a second, with the window shown and,
// for comparison, hidden (no readouts or log painted). CPU time of the process over a few seconds
// of wall-clock time once the pass is logging and its log fills the view.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/console/console_window.h"
#include "host/event_wait.h"
#include "host/dialog_operator.h"
#include "kl58platform/com_runtime.h"
#include "bench/widget_bench_main.h"

namespace {

namespace fs = std::filesystem;
using namespace kl58::host;

constexpr const char* NUMBER = "58";
constexpr std::chrono::milliseconds MEASURE{3000};
constexpr std::chrono::milliseconds START_TIMEOUT{30000};
constexpr double NS_PER_S = 1e9;

fs::path g_folder;

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / NS_PER_S;
}

void Console(benchmark::State& state, bool shown)
{
    const double rate = static_cast<double>(state.range(0));
    const DriverModule module(KL58_MODULE_PATH);
    std::FILE* quiet = std::fopen("/dev/null", "w");
    DialogOperator op(quiet ? quiet : stderr);
    HostOptions o;
    o.command = HostCommand::Log;
    o.gui = true;
    o.number = NUMBER;
    o.fromMm = 0;
    o.toMm = 10000000;  // 10 km: far longer than the measurement
    o.rateHz = rate;
    o.las = g_folder / "console.las";
    o.png = g_folder / "console.png";
    for (auto _ : state) {
        ConsoleWindow window(o, module, &op);
        window.resize(1400, 1000);
        if (shown) window.show();
        if (!window.StartPass(o) ||
            !RunEventsUntil([&] { return window.State() == ConsoleState::Logging; }, START_TIMEOUT)) {
            state.SkipWithError("the pass did not start");
            return;
        }
        // Measured once the log fills the view and scrolls, as it does through most of a pass.
        if (!RunEventsUntil([&] { return window.LiveLog().BinsKept() > static_cast<size_t>(window.LiveLog().height()); },
                            START_TIMEOUT)) {
            state.SkipWithError("the log did not fill the view");
            return;
        }
        const int64_t repaintsBefore = window.LiveLog().Repaints();
        const int64_t fullBefore = window.LiveLog().FullRedraws();
        const int64_t framesBefore = window.FramesConverted();
        const double cpuBefore = CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        RunEventsUntil([&] { return wall.elapsed() >= MEASURE.count(); }, START_TIMEOUT);
        const double cpu = CpuSeconds() - cpuBefore;
        const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
        const auto frames = static_cast<double>(window.FramesConverted() - framesBefore);
        state.counters["core_share_pct"] = 100.0 * cpu / seconds;
        state.counters["frames_per_s"] = frames / seconds;
        state.counters["cpu_us_per_frame"] = frames > 0 ? cpu / frames * 1e6 : 0.0;
        state.counters["repaints_per_s"] = static_cast<double>(window.LiveLog().Repaints() - repaintsBefore) / seconds;
        state.counters["full_redraws_per_s"] =
            static_cast<double>(window.LiveLog().FullRedraws() - fullBefore) / seconds;
        window.StopPass();
    }
    if (quiet) std::fclose(quiet);
}

void BM_ConsoleLiveLogShown(benchmark::State& state) { Console(state, true); }
void BM_ConsoleHidden(benchmark::State& state) { Console(state, false); }
BENCHMARK(BM_ConsoleLiveLogShown)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConsoleHidden)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

bool Prepare()
{
    std::string pattern = (fs::temp_directory_path() / "kl58-console-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    g_folder = pattern;
    setenv("XDG_CONFIG_HOME", (g_folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_folder / "data").c_str(), 1);
    const std::string calibr = KL58_CALIBR_TOOL_PATH;
    const std::string store = calibr + " register > /dev/null && " + calibr + " set КЛ-58-Р " + NUMBER +
                              " 1.25 30 1.22 31 1.2 29 1.17 28 > /dev/null";
    return std::system(store.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    return kl58::bench::RunWidgetBenchmarks(argc, argv, "console_bench", "the calibration store", Prepare, g_folder);
}
