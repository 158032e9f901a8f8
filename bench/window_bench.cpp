// ProcessFrame with the control window created, so that every eighth differing frame posts the
// tool current to it, beside the same frames with no window; and the frames of a ring recording
// with the field calibration window open. The frames alternate between two
// tool currents, so every frame differs from the value shown.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

#include "calib/calib_library.h"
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

// A driver whose field calibration window is open, with a fresh set of sample buffers, the
// calibration library registered as a host would have it.
bool OpenFieldWindow(kl58::CCaliperDriver* driver, benchmark::State& state)
{
    using namespace kl58;
    for (float*& buffer : driver->m_sampleBuffers) {
        buffer = static_cast<float*>(std::malloc(sizeof(float) * SAMPLES_PER_RING));
    }
    driver->m_fieldCalibWnd.m_driver = driver;
    platform::ResourceScope scope(DriverResources());
    if (!driver->m_fieldCalibWnd.Create()) {
        state.SkipWithError("the field calibration window cannot be created");
        return false;
    }
    return true;
}

// Frames 1 to 512 of a ring recording, the window open: each shows its radii through the one
// waiting post and stores one sample per arm. Compare with BM_ProcessFrameNoWindow, the frame of
// normal acquisition.
void BM_FramesOfARecording(benchmark::State& state)
{
    using namespace kl58;
    platform::RegisterInprocServer(CLSID_CalibLibrary, KL58_CALIBR_LIBRARY);
    platform::OleInitialize(nullptr);
    {
        kl58::test::OwnDriver d;
        CCaliperDriver* driver = d.driver;
        if (OpenFieldWindow(driver, state)) {
            driver->m_measureMode = MEASURE_RING1;
            size_t n = 0;
            for (auto _ : state) {
                // A recording stores 512 frames; the 513th, which ends it, is measured below.
                if (n % SAMPLES_PER_RING == 0) {
                    state.PauseTiming();
                    driver->m_sampleCount = 0;
                    driver->m_recording = 1;
                    state.ResumeTiming();
                }
                float* cells = driver->ProcessFrame(nullptr, FRAME_CODE, &kFrames[n & 1]);
                benchmark::DoNotOptimize(cells);
                if ((++n & 4095) == 0) {
                    state.PauseTiming();
                    QCoreApplication::processEvents();
                    state.ResumeTiming();
                }
            }
            driver->m_fieldCalibWnd.DestroyWindow();
        }
    }
    platform::OleUninitialize();
}
BENCHMARK(BM_FramesOfARecording);

// The frame that ends a ring recording: four sorts of 512 samples, the medians, the coefficients
// and the window shown anew, all before ProcessFrame returns. The other ring is recorded already.
void BM_FrameEndingARecording(benchmark::State& state)
{
    using namespace kl58;
    platform::RegisterInprocServer(CLSID_CalibLibrary, KL58_CALIBR_LIBRARY);
    platform::OleInitialize(nullptr);
    kl58::test::OwnDriver d;
    CCaliperDriver* driver = d.driver;
    if (!OpenFieldWindow(driver, state)) return;
    driver->m_fieldCalibWnd.m_ringRecorded[0] = 1;
    for (int arm = 0; arm < ARM_COUNT; ++arm) driver->m_fieldCalibWnd.m_medians[0][arm] = 160.0f;
    uint32_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        driver->m_measureMode = MEASURE_RING2;
        driver->m_recording = 1;
        driver->m_sampleCount = SAMPLES_PER_RING;
        for (float* buffer : driver->m_sampleBuffers) {
            for (int n = 0; n < SAMPLES_PER_RING; ++n) {
                seed = seed * 1103515245u + 12345u;
                buffer[n] = 80.0f + static_cast<float>(seed >> 24) / 16.0f;
            }
        }
        state.ResumeTiming();
        float* cells = driver->ProcessFrame(nullptr, FRAME_CODE, &kFrames[0]);
        benchmark::DoNotOptimize(cells);
    }
    driver->m_fieldCalibWnd.DestroyWindow();
    platform::OleUninitialize();
}
BENCHMARK(BM_FrameEndingARecording)->Unit(benchmark::kMicrosecond);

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
