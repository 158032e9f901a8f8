// ProcessFrame with the control window created, so that every eighth differing frame posts the
// tool current to it, beside the same frames with no window. The frames alternate between two
// tool currents, so every frame differs from the value shown.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

#include "driver/caliper_driver.h"
#include "support/own_driver.h"

namespace {

const TelemetryFrame kFrames[2] = {{{208, 300, 700, 1100, 650, 600, 50, 0}},
                                   {{230, 300, 700, 1100, 650, 600, 50, 0}}};

void Run(benchmark::State& state, bool window)
{
    kl58::test::OwnDriver d;
    if (window) d.driver->EnsureControlWindow();
    size_t n = 0;
    for (auto _ : state) {
        float* cells = d.driver->ProcessFrame(nullptr, FRAME_CODE, &kFrames[n & 1]);
        benchmark::DoNotOptimize(cells);
        std::free(cells);
        // The window takes its messages now and then, as a host's event loop would.
        if ((++n & 4095) == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
}

void BM_ProcessFrameNoWindow(benchmark::State& state) { Run(state, false); }
void BM_ProcessFrameWithWindow(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_ProcessFrameNoWindow);
BENCHMARK(BM_ProcessFrameWithWindow);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
