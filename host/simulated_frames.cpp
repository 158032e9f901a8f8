#include "host/simulated_frames.h"

#include <stdexcept>

#include "hostio/las_writer.h"
#include "kl58platform/c_numbers.h"
#include "simulator/simulated_tool.h"

namespace kl58::host {
SimulatedPass::SimulatedPass(sim::SimulatedTool& tool, const PassPlan& plan, const std::filesystem::path& truth)
    : m_tool(tool), m_plan(plan)
{
    int64_t steps = 0;
    if (!PassSteps(plan.fromMm, plan.toMm, plan.stepMm, steps)) {
        throw std::invalid_argument("the depth step does not lead from the first depth to the last");
    }
    m_total = plan.leadInFrames + steps + 1;
    m_truthPath = truth;
    if (!truth.empty()) {
        m_truth = std::fopen(truth.c_str(), "w");
        if (!m_truth) throw std::runtime_error(truth.string() + ": cannot be written");
        std::fputs("depth_m,r1_mm,r2_mm,r3_mm,r4_mm\n", m_truth);
    }
}

SimulatedPass::~SimulatedPass()
{
    if (m_truth) std::fclose(m_truth);
}

void SimulatedPass::Close()
{
    if (!m_truth) return;
    const bool written = std::ferror(m_truth) == 0;
    const bool closed = std::fclose(m_truth) == 0;
    m_truth = nullptr;
    if (!written || !closed) throw std::runtime_error(m_truthPath.string() + ": the truth file could not be written");
}

int64_t SimulatedPass::NextDepth() const
{
    const int64_t moved = m_taken < m_plan.leadInFrames ? 0 : m_taken - m_plan.leadInFrames;
    return m_plan.fromMm + moved * m_plan.stepMm;
}

std::optional<SourceFrame> SimulatedPass::Next()
{
    if (Finished()) return std::nullopt;
    const int64_t depth = NextDepth();
    const double depthM = static_cast<double>(depth) / SIM_DEPTH_UNITS_PER_METRE;
    const std::optional<TelemetryFrame> frame = m_tool.NextFrame(depthM, m_plan.frameIntervalS);
    if (frame || !m_plan.winchWaitsForFrames) ++m_taken;
    if (!frame) return std::nullopt;
    if (m_truth) {
        const sim::ArmRadii& r = m_tool.LastRadiiMm();
        std::string line = FormatDepth(depth, SIM_DEPTH_DECIMALS);
        for (const double radius : r) line += "," + platform::NumberTextFixed(radius, 4);
        line += "\n";
        std::fputs(line.c_str(), m_truth);
    }
    return SourceFrame{depth, FRAME_CODE, *frame};
}

std::optional<SourceFrame> StationaryTool::Next()
{
    ++m_taken;
    const std::optional<TelemetryFrame> frame = m_tool.NextFrame(0.0, m_interval);
    if (!frame) return std::nullopt;
    return SourceFrame{0, FRAME_CODE, *frame};
}

}  // namespace kl58::host
