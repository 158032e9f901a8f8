// ProcessFrame with the control window created, so that every eighth differing frame posts the
// tool current to it, beside the same frames with no window. The frames alternate between two
// tool currents, so every frame differs from the value shown.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>

#include "calibr/calib_library.h"
#include "driver/caliper_driver.h"
#include "kl58platform/com_runtime.h"
#include "res/dialogs.h"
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

// Sample buffers and an open field calibration window, as a field calibration has them; false,
// with the benchmark skipped, when the window cannot be created.
bool OpenFieldWindow(benchmark::State& state, kl58::CCaliperDriver* driver)
{
    using namespace kl58;
    if (!driver->m_ringRecorder.Renew()) {
        state.SkipWithError("no memory for the sample buffers");
        return false;
    }
    driver->m_fieldCalibWnd.m_driver = driver;
    platform::ResourceScope scope(DriverResources());
    if (driver->m_fieldCalibWnd.Create()) return true;
    state.SkipWithError("the field calibration window cannot be created");
    return false;
}

// The frame that ends a ring recording: four sorts of 512 samples, the medians, the coefficients
// and the window shown anew, all before ProcessFrame returns. The other ring is recorded already.
void BM_FrameEndingARecording(benchmark::State& state)
{
    using namespace kl58;
    platform::RegisterInprocServer(CLSID_CalibLibrary, KL58_CALIBR_LIBRARY);
    platform::OleInitialize(nullptr);
    kl58::test::OwnDriver d;
    CCaliperDriver* driver = d.driver;
    if (!OpenFieldWindow(state, driver)) return;
    driver->m_fieldCalibWnd.m_ringRecorded[0] = 1;
    for (int arm = 0; arm < ARM_COUNT; ++arm) driver->m_fieldCalibWnd.m_medians[0][arm] = 160.0f;
    uint32_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        driver->m_measureMode = MEASURE_RING2;
        // The samples stored as frames store them, the recording complete.
        driver->m_ringRecorder.Start();
        for (int n = 0; n < SAMPLES_PER_RING; ++n) {
            float radii[ARM_COUNT];
            for (float& radius : radii) {
                seed = seed * 1103515245u + 12345u;
                radius = 80.0f + static_cast<float>(seed >> 24) / 16.0f;
            }
            driver->m_ringRecorder.Store(radii);
        }
        state.ResumeTiming();
        float* cells = driver->ProcessFrame(nullptr, FRAME_CODE, &kFrames[0]);
        benchmark::DoNotOptimize(cells);
    }
    driver->m_fieldCalibWnd.DestroyWindow();
    platform::OleUninitialize();
}
BENCHMARK(BM_FrameEndingARecording)->Unit(benchmark::kMicrosecond);

// Frames 1 to 512 of a ring recording (the field calibration window open, each frame shown and
// stored) beside normal-mode frames of a driver with no window, timed in the same run, in turns
// of 512 frames each. The counters give both costs per frame and their ratio; the window takes
// its messages between turns, untimed, as a host's event loop would.
void BM_RecordingFramesBesideNormal(benchmark::State& state)
{
    using namespace kl58;
    using Clock = std::chrono::steady_clock;
    platform::RegisterInprocServer(CLSID_CalibLibrary, KL58_CALIBR_LIBRARY);
    platform::OleInitialize(nullptr);
    kl58::test::OwnDriver normal;
    kl58::test::OwnDriver recording;
    CCaliperDriver* driver = recording.driver;
    if (!OpenFieldWindow(state, driver)) return;
    Clock::duration normalTime{}, recordingTime{};
    int64_t frames = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int n = 0; n < SAMPLES_PER_RING; ++n) {
            float* cells = normal.driver->ProcessFrame(nullptr, FRAME_CODE, &kFrames[n & 1]);
            benchmark::DoNotOptimize(cells);
            std::free(cells);
        }
        const Clock::time_point middle = Clock::now();
        driver->m_measureMode = MEASURE_RING1;
        driver->m_ringRecorder.Start();
        for (int n = 0; n < SAMPLES_PER_RING; ++n) {
            benchmark::DoNotOptimize(driver->ProcessFrame(nullptr, FRAME_CODE, &kFrames[n & 1]));
        }
        const Clock::time_point end = Clock::now();
        normalTime += middle - start;
        recordingTime += end - middle;
        frames += SAMPLES_PER_RING;
        state.PauseTiming();
        driver->m_ringRecorder.Stop();  // frame 513 would end the recording: not this benchmark's
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const auto perFrame = [frames](Clock::duration d) {
        return frames ? std::chrono::duration<double, std::nano>(d).count() / frames : 0.0;
    };
    state.counters["normal_ns"] = perFrame(normalTime);
    state.counters["recording_ns"] = perFrame(recordingTime);
    state.counters["ratio"] = normalTime.count() ? perFrame(recordingTime) / perFrame(normalTime) : 0.0;
    driver->m_fieldCalibWnd.DestroyWindow();
    platform::OleUninitialize();
}
BENCHMARK(BM_RecordingFramesBesideNormal)->Unit(benchmark::kMicrosecond);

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
