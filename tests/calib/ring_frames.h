// Frames of a ring recording: what a caliper with a known true calibration sends while its arms
// rest in a ring of a given radius. The frames go through the inverse of the driver's conversion,
// so the radii the driver computes from them are the tool's instrument units for that ring, to
// within the rounding of whole counts (about 0.1 unit).
#pragma once

#include <array>

#include "simulator/frame_synthesis.h"
#include "simulator/tool_characteristics.h"

namespace kl58::test {

// A plausible tool: rings of 100 and 200 mm read about 85 and 160 instrument units.
inline constexpr sim::ToolCalibration kTrueCalibration = {{1.3125, 1.35, 1.3, 1.325},
                                                          {-13.5, -12.0, -14.25, -13.0}};

// Supply current, reference, zero and current zero words (counts) of every ring frame.
inline constexpr sim::FrameBase kRingFrameBase = {210, 600, 50, 150};

class RingFrames {
public:
    // `filters` are the driver's zero filters before the first frame made here (0 and 0 for a
    // driver that has taken no frame); the driver must then take every frame made here, in order.
    explicit RingFrames(const sim::ToolCalibration& truth = kTrueCalibration,
                        sim::ReceiverFilters filters = {0.0f, 0.0f},
                        const sim::FrameBase& base = kRingFrameBase)
        : m_truth(truth), m_filters(filters), m_base(base)
    {
    }

    // The next frame with every arm `mm` from the tool's axis.
    TelemetryFrame Next(double mm)
    {
        std::array<double, 4> units{};
        for (int arm = 0; arm < 4; ++arm) units[arm] = sim::InstrumentUnits(m_truth, arm, mm);
        return NextUnits(units);
    }

    // The next frame whose radii the driver computes as `units` (instrument units, per arm).
    TelemetryFrame NextUnits(const std::array<double, 4>& units)
    {
        const TelemetryFrame frame = sim::SynthesizeFrame(m_base, units, m_filters);
        sim::TakeFrame(m_filters, frame);
        return frame;
    }

    const sim::ToolCalibration& Truth() const { return m_truth; }

private:
    sim::ToolCalibration m_truth;
    sim::ReceiverFilters m_filters;
    sim::FrameBase m_base;
};

}  // namespace kl58::test
