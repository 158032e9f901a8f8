// ProcessFrame in normal mode through the loaded module, beside a floor that does only the
// unavoidable work of one frame: one malloc/free of the array and one pow.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "support/test_host.h"

namespace {

const TelemetryFrame kFrame = {{210, 300, 700, 1100, 650, 600, 50, 150}};

void BM_ProcessFrame(benchmark::State& state)
{
    kl58::test::TestHost host(static_cast<int32_t>(state.range(0)));
    host.Attach();
    const float* upstream = host.upstream.empty() ? nullptr : host.upstream.data();
    for (auto _ : state) {
        float* cells = host.driver->ProcessFrame(upstream, FRAME_CODE, &kFrame);
        benchmark::DoNotOptimize(cells);
        std::free(cells);
    }
}
BENCHMARK(BM_ProcessFrame)->Arg(0)->Arg(1);

void BM_FrameFloor(benchmark::State& state)
{
    const size_t cells = static_cast<size_t>(state.range(0)) + 13;
    volatile double exponent = 0.7344;
    for (auto _ : state) {
        float* array = static_cast<float*>(std::malloc(sizeof(float) * cells));
        benchmark::DoNotOptimize(array);
        double p = std::pow(2.0, exponent);
        benchmark::DoNotOptimize(p);
        std::free(array);
    }
}
BENCHMARK(BM_FrameFloor)->Arg(0)->Arg(1);

}  // namespace
