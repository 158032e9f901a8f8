/*
 * Makes frames from the simulated tool, for a pass along a plan or for a tool standing still at
 * depth 0. In a pass one step counter gives the depth, the progress and the end, so whether it
 * advances decides whether the winch moves. Truth lines gather in memory and are written in
 * blocks; Close must be called to write the last of them.
 */
#include "host/simulated_frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "hostio/checked_writes.h"
#include "hostio/las_writer.h"
#include "kl58platform/c_numbers.h"
#include "simulator/simulated_tool.h"

namespace kl58::host {
namespace {

constexpr size_t TRUTH_WRITE_BYTES = size_t{64} << 10;  // lines gathered before they are written
constexpr mode_t TRUTH_FILE_MODE = 0644;

}  // namespace

SimulatedPass::SimulatedPass(sim::SimulatedTool& tool, const PassPlan& plan, const std::filesystem::path& truth)
    : m_tool(tool), m_plan(plan)
{
    int64_t steps = 0;
    if (!PassSteps(plan.fromMm, plan.toMm, plan.stepMm, steps)) {
        throw std::invalid_argument("the depth step does not lead from the first depth to the last");
    }
    // Both end depths get a frame: 0 to 1000 by 100 is 10 steps but 11 frames, and 16 with a
    // lead-in of 5.
    m_total = plan.leadInFrames + steps + 1;
    m_truthPath = truth;
    if (!truth.empty()) {
        m_truth = ::open(truth.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, TRUTH_FILE_MODE);
        if (m_truth < 0) TruthFailed("cannot be created", errno);
        m_truthText = "depth_m,r1_mm,r2_mm,r3_mm,r4_mm\n";
    }
}

// Only frees the descriptor: lines still in memory are dropped unless Close ran.
SimulatedPass::~SimulatedPass()
{
    if (m_truth >= 0) ::close(m_truth);
}

// `error` is handed in because the close here may change errno.
void SimulatedPass::TruthFailed(const char* what, int error)
{
    if (m_truth >= 0) ::close(m_truth);
    m_truth = -1;
    throw std::runtime_error(m_truthPath.string() + ": the truth file " + what + ": " + SystemReason(error).English());
}

void SimulatedPass::WriteTruth()
{
    if (const int e = WriteAll(m_truth, m_truthText.data(), m_truthText.size())) TruthFailed("could not be written", e);
    m_truthText.clear();
}

void SimulatedPass::Close()
{
    if (m_truth < 0) return;
    WriteTruth();
    if (const int e = SyncData(m_truth)) TruthFailed("could not be synced to the disk", e);
    const int fd = m_truth;
    // Cleared before the close, so that TruthFailed does not close the same descriptor again.
    m_truth = -1;
    if (::close(fd) != 0) TruthFailed("could not be closed", errno);
}

int64_t SimulatedPass::NextDepth() const
{
    // With a lead-in of 5, counts 0 to 5 stand at the first depth and count 6 is one step on.
    const int64_t moved = m_taken < m_plan.leadInFrames ? 0 : m_taken - m_plan.leadInFrames;
    return m_plan.fromMm + moved * m_plan.stepMm;
}

std::optional<SourceFrame> SimulatedPass::Next()
{
    if (Finished()) return std::nullopt;
    const int64_t depth = NextDepth();
    const double depthM = static_cast<double>(depth) / SIM_DEPTH_UNITS_PER_METRE;
    const std::optional<TelemetryFrame> frame = m_tool.NextFrame(depthM, m_plan.frameIntervalS);
    // When the winch waits, a step without a frame leaves the counter alone and the next call asks
    // for the same depth. An empty result therefore does not mean the end; Finished tells that.
    if (frame || !m_plan.winchWaitsForFrames) ++m_taken;
    if (!frame) return std::nullopt;
    if (m_truth >= 0) {
        const sim::ArmRadii& r = m_tool.LastRadiiMm();
        std::string line = FormatDepth(depth, SIM_DEPTH_DECIMALS);
        for (const double radius : r) line += "," + platform::NumberTextFixed(radius, 4);
        m_truthText += line;
        m_truthText += '\n';
        if (m_truthText.size() >= TRUTH_WRITE_BYTES) WriteTruth();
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
