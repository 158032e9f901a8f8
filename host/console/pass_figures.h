// The figures the console shows of a pass as its frames arrive: the depth of the newest frame,
// the frames converted and null, the tool current, and the frame rate and the speed along the
// hole, measured over a window of wall-clock time. No window: the readouts show what it holds.
#pragma once

#include <cstdint>
#include <optional>

namespace kl58::host {

class PassFigures {
public:
    // Figures per second are taken over at least this much wall-clock time.
    static constexpr int64_t RATE_WINDOW_MS = 500;

    // A new pass, its rates measured from `nowMs` on.
    void Clear(int64_t nowMs);
    // A frame: its depth (metres) and the source's step that brought it; whether the driver
    // returned values, and the tool current it gave.
    void Frame(double depthM, int64_t step, bool converted, std::optional<double> toolCurrent);
    void SetToolCurrent(std::optional<double> current) { m_toolCurrent = current; }
    // Measures the rates at `nowMs` once a window has passed since the last time: `framesFed` in
    // all, frames `frameIntervalS` apart in the tool's time (0: unknown).
    void Measure(int64_t nowMs, int64_t framesFed, double frameIntervalS);

    int64_t Converted() const { return m_converted; }
    int64_t Null() const { return m_null; }
    const std::optional<double>& DepthM() const { return m_depthM; }
    const std::optional<double>& FramesPerSecond() const { return m_fps; }
    const std::optional<double>& SpeedMPerH() const { return m_speedMPerH; }
    const std::optional<double>& ToolCurrent() const { return m_toolCurrent; }

private:
    int64_t m_converted = 0;
    int64_t m_null = 0;
    std::optional<double> m_depthM;
    int64_t m_stepOfDepth = 0;  // the source's step that brought the frame of m_depthM
    std::optional<double> m_toolCurrent;
    // The frame the rates were last measured from: the frames fed by then, its depth and step.
    int64_t m_framesAtLast = 0;
    std::optional<double> m_depthAtLast;
    int64_t m_stepOfDepthAtLast = 0;
    int64_t m_msAtLast = 0;
    std::optional<double> m_fps;
    std::optional<double> m_speedMPerH;
};

}  // namespace kl58::host
