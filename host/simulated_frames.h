// Frames from the simulated tool: a logging pass (the tool stands at the first depth for a
// lead-in while the readings settle, then the winch moves it one depth step per frame to the last
// depth) and a tool standing still on the surface (for calibration in rings).
//
// The winch moves only with the frames the host takes (unless the plan says otherwise): a step
// in which the tool sends no frame (its program reloaded, or lost) leaves the tool where it
// stands, so the depths of the frames never jump, and a host that cannot keep up slows the pass
// down instead of losing depths.
//
// For tests and comparisons the pass can write what the tool really measured for each frame
// (the radii the frame stands for, noise included) as CSV: "depth_m,r1_mm,r2_mm,r3_mm,r4_mm".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "host/frame_source.h"
#include "host/pass_steps.h"

namespace kl58::sim {
class SimulatedTool;
}

namespace kl58::host {

inline constexpr int32_t SIM_DEPTH_UNITS_PER_METRE = 1000;  // depths count millimetres
inline constexpr int32_t SIM_DEPTH_DECIMALS = 3;            // of a metre, in those units

struct PassPlan {
    int64_t fromMm = 950000;
    int64_t toMm = 1400000;
    int64_t stepMm = 100;      // signed: negative when the pass goes up the hole
    int64_t leadInFrames = 0;  // frames at the first depth before the tool moves
    double frameIntervalS = 0.2;  // tool time from one frame to the next
    // The winch moves only with the frames the host takes (see above). False: it moves on a step
    // whether or not the tool sent a frame, as a winch no host holds does (a tool on a line).
    bool winchWaitsForFrames = true;
};

class SimulatedPass : public FrameSource {
public:
    // `plan` must be valid (see PassSteps). `truth` may be empty (no file).
    SimulatedPass(sim::SimulatedTool& tool, const PassPlan& plan, const std::filesystem::path& truth);
    ~SimulatedPass() override;

    std::optional<SourceFrame> Next() override;
    bool Finished() const override { return m_taken >= m_total; }
    int32_t DepthUnitsPerMetre() const override { return SIM_DEPTH_UNITS_PER_METRE; }
    int64_t StepsTaken() const override { return m_taken; }
    int64_t StepsTotal() const override { return m_total; }
    // Writes the rest of the truth file and syncs it. Throws std::runtime_error naming the file
    // and the system's reason.
    void Close() override;
    // Where the tool stands for the next frame, in depth units.
    int64_t NextDepth() const;

private:
    [[noreturn]] void TruthFailed(const char* what, int error);
    void WriteTruth();

    sim::SimulatedTool& m_tool;
    PassPlan m_plan;
    std::filesystem::path m_truthPath;
    int64_t m_total = 0;
    int64_t m_taken = 0;      // steps the winch has made (with the lead-in)
    int m_truth = -1;         // the truth file, -1 when none is written
    std::string m_truthText;  // its lines not written yet
};

class StationaryTool : public FrameSource {
public:
    StationaryTool(sim::SimulatedTool& tool, double frameIntervalS) : m_tool(tool), m_interval(frameIntervalS) {}

    std::optional<SourceFrame> Next() override;
    bool Finished() const override { return false; }
    int32_t DepthUnitsPerMetre() const override { return SIM_DEPTH_UNITS_PER_METRE; }
    int64_t StepsTaken() const override { return m_taken; }
    int64_t StepsTotal() const override { return 0; }

private:
    sim::SimulatedTool& m_tool;
    double m_interval;
    int64_t m_taken = 0;
};

}  // namespace kl58::host
