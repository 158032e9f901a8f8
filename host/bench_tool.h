// The tool on the surface as the host handles it for calibration and checks: put into a
// calibration ring and out of it, and its frames while it stands there. The simulated tool in the
// host's own process, or the tool behind a line (SurfaceInstrument).
#pragma once

#include <memory>
#include <string>

#include "host/frame_source.h"
#include "host/simulated_frames.h"
#include "hostio/operator_text.h"
#include "simulator/simulated_tool.h"

namespace kl58::host {

class BenchTool {
public:
    virtual ~BenchTool() = default;
    // Into a ring of `radiusMm`; 0 takes the tool out. Behind a line the tool stands there from
    // its next frame on that the host takes.
    virtual void PlaceInRing(double radiusMm) = 0;
    void RemoveFromRing() { PlaceInRing(0.0); }
    // The tool runs its program (its frames stream), and what it last had to say.
    virtual bool Running() const = 0;
    virtual std::string Report() const = 0;
    virtual float LimitSwitchCurrent() const = 0;
    // Why the tool is not where the host last put it (empty while it is): no frame of it then counts.
    virtual OperatorText PlacementFault() const { return {}; }
    // The frames of the tool standing where it is, and the pace to feed them at, given the pace
    // asked for: the host's own tool goes at that, a tool behind a line at its own.
    virtual std::unique_ptr<FrameSource> StandingFrames() = 0;
    virtual double FeedRateHz(double asked) const = 0;
    // The simulated tool itself when it runs in the host; null behind a line.
    virtual sim::SimulatedTool* InHost() = 0;
};

class SimulatedBench final : public BenchTool {
public:
    // The tool's own pace between frames standing on the surface or in a ring, tool time.
    static constexpr double FRAME_INTERVAL_S = 0.1;

    explicit SimulatedBench(sim::SimulatedTool& tool) : m_tool(tool) {}

    void PlaceInRing(double radiusMm) override
    {
        if (radiusMm > 0.0) {
            m_tool.PlaceInRing(radiusMm);
        } else {
            m_tool.RemoveFromRing();
        }
    }
    bool Running() const override { return m_tool.Streaming(); }
    std::string Report() const override { return m_tool.Report(); }
    float LimitSwitchCurrent() const override { return m_tool.LimitSwitchCurrent(); }
    std::unique_ptr<FrameSource> StandingFrames() override { return std::make_unique<StationaryTool>(m_tool, FRAME_INTERVAL_S); }
    double FeedRateHz(double asked) const override { return asked; }
    sim::SimulatedTool* InHost() override { return &m_tool; }

private:
    sim::SimulatedTool& m_tool;
};

}  // namespace kl58::host
