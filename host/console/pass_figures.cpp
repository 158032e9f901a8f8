#include "host/console/pass_figures.h"

#include <cmath>

#include "host/units.h"

namespace kl58::host {

void PassFigures::Clear(int64_t nowMs)
{
    *this = PassFigures{};
    m_msAtLast = nowMs;
}

void PassFigures::Frame(double depthM, int64_t step, bool converted, std::optional<double> toolCurrent)
{
    m_depthM = depthM;
    m_stepOfDepth = step;
    if (!converted) {
        ++m_null;
        return;
    }
    ++m_converted;
    m_toolCurrent = toolCurrent;
}

void PassFigures::Measure(int64_t nowMs, int64_t framesFed, double frameIntervalS)
{
    if (nowMs - m_msAtLast < RATE_WINDOW_MS) return;
    const double seconds = static_cast<double>(nowMs - m_msAtLast) / MS_PER_S;
    m_fps = static_cast<double>(framesFed - m_framesAtLast) / seconds;
    // The speed along the hole in the tool's own time, between two frames that reached the host:
    // the depth passed over the source's steps between them. Steps that brought no frame (the tool
    // silent) count as time passed, not as a depth unmoved; with no new frame the speed cannot be
    // measured and shows a dash.
    const int64_t steps = m_stepOfDepth - m_stepOfDepthAtLast;
    if (m_depthM && m_depthAtLast && steps > 0 && frameIntervalS > 0.0) {
        m_speedMPerH = std::fabs(*m_depthM - *m_depthAtLast) / (static_cast<double>(steps) * frameIntervalS) * SECONDS_PER_HOUR;
    } else {
        m_speedMPerH.reset();
    }
    m_framesAtLast = framesFed;
    m_depthAtLast = m_depthM;
    m_stepOfDepthAtLast = m_stepOfDepth;
    m_msAtLast = nowMs;
}

}  // namespace kl58::host
