// ProcessFrame in normal mode through the loaded module, beside two floors:
// - the bare floor: one malloc/free of the array and one pow, the least any conversion costs;
// - the full floor: exactly the conversion's arithmetic (the two filters, the division, the
//   power, both corrections, the calibration and the root) into a fresh array, and nothing else:
//   no frame test, no driver state beyond the filters, no display throttle.
// The frames vary as in a log (the tool current wanders by more than the throttle's 1.0, so the
// throttle counts and every eighth differing frame stores the current shown), and
// BM_ProcessFrameBesideFloors times all three in turns in the same run and gives the ratios.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "measure/frame_converter.h"
#include "support/test_host.h"

namespace {

constexpr size_t kFrameCount = 256;  // a power of two: the frame of turn n is n & (count - 1)

// Accepted frames: w0 210..465 (the tool current moves by 2 per unit of w0), arms spread over
// the scale, the reference 500..755, steady zeros.
const std::array<TelemetryFrame, kFrameCount> kFrames = [] {
    std::array<TelemetryFrame, kFrameCount> frames{};
    uint32_t seed = 58;
    const auto next = [&seed](int span) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int16_t>((seed >> 16) % static_cast<uint32_t>(span));
    };
    for (TelemetryFrame& f : frames) {
        f.words[0] = static_cast<int16_t>(210 + next(256));
        for (int arm = 1; arm <= 4; ++arm) f.words[arm] = static_cast<int16_t>(100 + next(1000));
        f.words[5] = static_cast<int16_t>(500 + next(256));
        f.words[6] = 50;
        f.words[7] = 150;
    }
    return frames;
}();

const TelemetryFrame& FrameOf(size_t n) { return kFrames[n & (kFrameCount - 1)]; }

// The arithmetic of one frame's conversion into a fresh array of `base` + 13 cells.
struct FullFloor {
    float zeroLevel = 0.0f;
    float currentZero = 0.0f;
    kl58::CalibCoefficients coefficients{};

    float* Convert(const float* upstream, int32_t base, const TelemetryFrame& frame)
    {
        kl58::ConvertedFrame c;
        kl58::ConvertFrame(frame, zeroLevel, currentZero, c);
        auto* cells = static_cast<float*>(std::malloc(sizeof(float) * static_cast<size_t>(base + 13)));
        const int32_t count = base + 12;
        std::memcpy(&cells[0], &count, sizeof count);
        if (base > 0) std::memcpy(&cells[1], upstream, sizeof(float) * static_cast<size_t>(base));
        float* own = &cells[base + 1];
        own[0] = c.toolCurrent;
        std::memcpy(&own[1], c.radii, sizeof c.radii);
        const kl58::CalibratedValues cal = kl58::ApplyCalibration(c.radii, coefficients);
        std::memcpy(&own[5], cal.radii, sizeof cal.radii);
        own[9] = cal.profile13;
        own[10] = cal.profile24;
        own[11] = cal.diameter;
        return cells;
    }
};

float* BareFloor(int32_t base, const volatile double& exponent)
{
    auto* array = static_cast<float*>(std::malloc(sizeof(float) * static_cast<size_t>(base + 13)));
    benchmark::DoNotOptimize(array);
    double p = std::pow(2.0, exponent);
    benchmark::DoNotOptimize(p);
    return array;
}

void BM_ProcessFrame(benchmark::State& state)
{
    kl58::test::TestHost host(static_cast<int32_t>(state.range(0)));
    host.Attach();
    const float* upstream = host.upstream.empty() ? nullptr : host.upstream.data();
    size_t n = 0;
    for (auto _ : state) {
        float* cells = host.driver->ProcessFrame(upstream, FRAME_CODE, &FrameOf(n++));
        benchmark::DoNotOptimize(cells);
        std::free(cells);
    }
}
BENCHMARK(BM_ProcessFrame)->Arg(0)->Arg(1);

void BM_FrameFloor(benchmark::State& state)
{
    const auto base = static_cast<int32_t>(state.range(0));
    volatile double exponent = 0.7344;
    for (auto _ : state) std::free(BareFloor(base, exponent));
}
BENCHMARK(BM_FrameFloor)->Arg(0)->Arg(1);

void BM_FrameFloorFull(benchmark::State& state)
{
    const auto base = static_cast<int32_t>(state.range(0));
    const float upstream[1] = {1.5f};
    FullFloor floor;
    size_t n = 0;
    for (auto _ : state) {
        float* cells = floor.Convert(upstream, base, FrameOf(n++));
        benchmark::DoNotOptimize(cells);
        std::free(cells);
    }
}
BENCHMARK(BM_FrameFloorFull)->Arg(0)->Arg(1);

// The three in turns of 1024 frames each, so that they share the machine's state of the moment.
void BM_ProcessFrameBesideFloors(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto base = static_cast<int32_t>(state.range(0));
    kl58::test::TestHost host(base);
    host.Attach();
    const float* upstream = host.upstream.empty() ? nullptr : host.upstream.data();
    FullFloor floor;
    volatile double exponent = 0.7344;
    constexpr int kTurn = 1024;
    Clock::duration driverTime{}, bareTime{}, fullTime{};
    int64_t frames = 0;
    size_t n = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < kTurn; ++i) {
            float* cells = host.driver->ProcessFrame(upstream, FRAME_CODE, &FrameOf(n + static_cast<size_t>(i)));
            benchmark::DoNotOptimize(cells);
            std::free(cells);
        }
        const Clock::time_point t1 = Clock::now();
        for (int i = 0; i < kTurn; ++i) std::free(BareFloor(base, exponent));
        const Clock::time_point t2 = Clock::now();
        for (int i = 0; i < kTurn; ++i) {
            float* cells = floor.Convert(upstream, base, FrameOf(n + static_cast<size_t>(i)));
            benchmark::DoNotOptimize(cells);
            std::free(cells);
        }
        const Clock::time_point t3 = Clock::now();
        n += kTurn;
        driverTime += t1 - t0;
        bareTime += t2 - t1;
        fullTime += t3 - t2;
        frames += kTurn;
    }
    const auto perFrame = [frames](Clock::duration d) {
        return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(frames);
    };
    if (frames == 0) return;
    state.counters["process_ns"] = perFrame(driverTime);
    state.counters["bare_floor_ns"] = perFrame(bareTime);
    state.counters["full_floor_ns"] = perFrame(fullTime);
    state.counters["x_bare"] = perFrame(driverTime) / perFrame(bareTime);
    state.counters["x_full"] = perFrame(driverTime) / perFrame(fullTime);
}
BENCHMARK(BM_ProcessFrameBesideFloors)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
