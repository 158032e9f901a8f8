// ProcessFrame with the control window created, so that every eighth differing frame posts the
// tool current to it, beside the same frames with no window. The frames alternate between two
// tool currents, so every frame differs from the value shown. The windows' handling of their
// messages is timed with the frames: it is part of what a frame costs the host.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "calibr/calib_library.h"
#include "driver/caliper_driver.h"
#include "kl58platform/com_runtime.h"
#include "res/dialogs.h"
#include "support/own_driver.h"
#include "support/widgets.h"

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
        if ((++n & 4095) == 0) QCoreApplication::processEvents();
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

// The frame that ends a ring recording, ring 2 started by a click on its button as the operator
// starts it (the other ring is recorded already): the medians, the coefficients and the window's
// texts, all before ProcessFrame returns; and apart from it, the window's handling of what that
// left behind when the event loop next runs.
// Beside it, timed in the same run on the same samples, a full sort of the four arms' 512
// samples: the counters give both and their ratio.
void BM_FrameEndingARecording(benchmark::State& state)
{
    using namespace kl58;
    using Clock = std::chrono::steady_clock;
    platform::RegisterInprocServer(CLSID_CalibLibrary, KL58_CALIBR_LIBRARY);
    platform::OleInitialize(nullptr);
    kl58::test::OwnDriver d;
    CCaliperDriver* driver = d.driver;
    if (!OpenFieldWindow(state, driver)) return;
    auto* record = kl58::test::ControlOf<QPushButton>(driver->m_fieldCalibWnd, IDC_RECORD_RING2);
    if (!record) {
        state.SkipWithError("the field calibration window has no ring 2 button");
        return;
    }
    driver->m_fieldCalibWnd.m_ringRecorded[0] = 1;
    for (int arm = 0; arm < ARM_COUNT; ++arm) driver->m_fieldCalibWnd.m_medians[0][arm] = 160.0f;
    std::array<std::vector<float>, ARM_COUNT> copies;
    Clock::duration endTime{}, windowTime{}, sortTime{};
    int64_t rounds = 0;
    uint32_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        record->click();
        QCoreApplication::processEvents();
        // The samples stored as frames store them, the recording complete.
        for (int n = 0; n < SAMPLES_PER_RING; ++n) {
            float radii[ARM_COUNT];
            for (float& radius : radii) {
                seed = seed * 1103515245u + 12345u;
                radius = 80.0f + static_cast<float>(seed >> 24) / 16.0f;
            }
            driver->m_ringRecorder.Store(radii);
        }
        for (int arm = 0; arm < ARM_COUNT; ++arm) {
            const std::span<const float> samples = driver->m_ringRecorder.Samples(arm);
            copies[static_cast<size_t>(arm)].assign(samples.begin(), samples.end());
        }
        state.ResumeTiming();
        const Clock::time_point t0 = Clock::now();
        float* cells = driver->ProcessFrame(nullptr, FRAME_CODE, &kFrames[0]);
        benchmark::DoNotOptimize(cells);
        const Clock::time_point t1 = Clock::now();
        QCoreApplication::processEvents();
        const Clock::time_point t2 = Clock::now();
        for (std::vector<float>& copy : copies) std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copies);
        const Clock::time_point t3 = Clock::now();
        endTime += t1 - t0;
        windowTime += t2 - t1;
        sortTime += t3 - t2;
        ++rounds;
    }
    if (rounds > 0) {
        const auto us = [rounds](Clock::duration t) {
            return std::chrono::duration<double, std::micro>(t).count() / static_cast<double>(rounds);
        };
        // The frame until ProcessFrame returns, and what the window does with the messages it
        // left behind (the repaint of what changed) when the event loop next runs.
        state.counters["end_frame_us"] = us(endTime);
        state.counters["window_after_us"] = us(windowTime);
        state.counters["full_sort_us"] = us(sortTime);
        state.counters["ratio"] = us(endTime) / us(sortTime);
    }
    driver->m_fieldCalibWnd.DestroyWindow();
    platform::OleUninitialize();
}
BENCHMARK(BM_FrameEndingARecording)->Unit(benchmark::kMicrosecond);

// Frames 1 to 512 of a ring recording (the field calibration window open, each frame shown and
// stored) beside normal-mode frames of a driver with no window, timed in the same run, in turns
// of 512 frames each. The counters give both costs per frame and their ratio; the window takes
// its messages after each turn of the recording, as a host's event loop would, and that is
// counted with the recording's frames.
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
        driver->m_ringRecorder.Stop();  // frame 513 would end the recording: not this benchmark's
        QCoreApplication::processEvents();
        const Clock::time_point end = Clock::now();
        normalTime += middle - start;
        recordingTime += end - middle;
        frames += SAMPLES_PER_RING;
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
