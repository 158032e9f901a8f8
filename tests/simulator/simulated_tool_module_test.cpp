// The simulated tool behind the real module, loaded with dlopen: the module's own bring-up reaches
// the tool through the host's send callback, the tool's frames go back through ProcessFrame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "link/command_sequencer.h"
#include "simulator/driver_view.h"
#include "simulator/simulated_tool.h"
#include "support/test_host.h"

namespace kl58 {
namespace {

using sim::SimulatedTool;
using sim::ToolState;

constexpr double FRAME_STEP_S = 0.1;
constexpr size_t CELL_TOOL_CURRENT = 1;  // with no upstream channels
constexpr size_t CELL_RADIUS1 = 2;

// What happens to one program line on its way to the tool.
using LineTamper = std::function<bool(int32_t index, std::string& line)>;  // false drops it

SimulatedTool* g_tool = nullptr;
LineTamper g_tamper;
int32_t g_lineIndex = 0;

// The host's send callback: recorded for the fixture's pacing, then handed to the tool.
int32_t SendToTool(int32_t code, int32_t length, const void* data)
{
    test::CommandLog::Send(code, length, data);
    if (code == CMD_LOAD_BEGIN) g_lineIndex = 0;
    if (code == CMD_PROGRAM_LINE && g_tamper) {
        std::string line(static_cast<const char*>(data), static_cast<size_t>(length));
        if (!g_tamper(g_lineIndex++, line)) return 1;
        return g_tool->Receive(code, static_cast<int32_t>(line.size()), line.data());
    }
    return g_tool->Receive(code, length, data);
}

class ToolBehindModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_tool = &tool;
        g_tamper = nullptr;
        host.Attach(&SendToTool);
    }
    void TearDown() override
    {
        g_tool = nullptr;
        g_tamper = nullptr;
    }

    // StartMeasurement and Advance(1) after each command until the module falls silent.
    void BringUp()
    {
        host.driver->StartMeasurement();
        host.RunSequence();
    }

    sim::BoreholeModel hole{sim::BoreholeConfig{}};
    SimulatedTool tool{sim::SimulatedToolConfig{}, &hole};
    test::TestHost host;
};

TEST_F(ToolBehindModule, AcceptsTheBringUpAndItsFramesComeOutAtTheTruth)
{
    BringUp();
    ASSERT_EQ(tool.State(), ToolState::Running) << tool.Report();
    EXPECT_EQ(tool.UploadsCompleted(), 1);

    const test::DriverView truth(tool.TrueCalibration());
    const sim::ToolCalibration& calibration = tool.TrueCalibration();
    const double top = hole.Config().topM;
    double worstR = 0.0, worstMm = 0.0, firstFrameError = 0.0;
    const int frames = 4000;  // 400 m at 0.1 m, through washouts, the oval and the ledge
    for (int i = 0; i < frames; ++i) {
        const auto frame = tool.NextFrame(top + i * 0.1, FRAME_STEP_S);
        ASSERT_TRUE(frame);
        const std::vector<float> cells = host.Frame(*frame);
        ASSERT_EQ(cells.size(), 13u);
        const bool settled = i >= SimulatedTool::SettleFrames();
        if (settled) {
            EXPECT_GE(cells[CELL_TOOL_CURRENT], 400.0f);
            EXPECT_LE(cells[CELL_TOOL_CURRENT], 600.0f);
        }

        float radii[ARM_COUNT];
        for (int arm = 0; arm < ARM_COUNT; ++arm) radii[arm] = cells[CELL_RADIUS1 + arm];
        const CalibratedValues mm = ApplyCalibration(radii, truth.coefficients);
        for (int arm = 0; arm < ARM_COUNT; ++arm) {
            const double trueMm = tool.LastRadiiMm()[arm];
            const double errorR = std::fabs(radii[arm] - sim::InstrumentUnits(calibration, arm, trueMm));
            const double errorMm = std::fabs(mm.radii[arm] - trueMm);
            if (i == 0) firstFrameError = std::max(firstFrameError, errorR);
            if (settled) {
                worstR = std::max(worstR, errorR);
                worstMm = std::max(worstMm, errorMm);
            }
        }
    }
    // Whole counts in the words: R within a count's worth, millimetres within a slope times that.
    EXPECT_LT(worstR, 0.2);
    EXPECT_LT(worstMm, 0.3);
    // The filters of a new driver start at 0: the first frame is visibly off, as documented.
    EXPECT_GT(firstFrameError, 1.0);
}

// A line dropped or changed on the way: the tool names the line and the fault and sends nothing
// until the next correct upload.
struct LineFault {
    const char* name;
    LineTamper tamper;
    ImageFault fault;
    int32_t reportedLine;
};

class LineFaultBehindModule : public ToolBehindModule, public ::testing::WithParamInterface<LineFault> {};

TEST_P(LineFaultBehindModule, StopsTheToolWithAClearReport)
{
    const LineFault& f = GetParam();
    g_tamper = f.tamper;
    BringUp();
    EXPECT_EQ(tool.State(), ToolState::Rejected);
    const std::string expected = "line " + std::to_string(f.reportedLine);
    EXPECT_EQ(tool.Report().rfind("program upload rejected: " + expected, 0), 0u) << tool.Report();
    EXPECT_NE(tool.Report().find(FaultName(f.fault)), std::string::npos) << tool.Report();
    ASSERT_FALSE(tool.UploadErrors().empty());
    EXPECT_EQ(tool.UploadErrors().front().fault, f.fault);
    EXPECT_FALSE(tool.NextFrame(1000.0, FRAME_STEP_S));

    g_tamper = nullptr;
    BringUp();
    EXPECT_EQ(tool.State(), ToolState::Running) << tool.Report();
    EXPECT_TRUE(tool.NextFrame(1000.0, FRAME_STEP_S));
}

bool Drop(int32_t index, int32_t target) { return index != target; }

INSTANTIATE_TEST_SUITE_P(
    Lines, LineFaultBehindModule,
    ::testing::Values(
        // A program word: its section's sum no longer holds.
        LineFault{"DroppedProgramWord", [](int32_t i, std::string&) { return Drop(i, 100); }, ImageFault::WrongSum, 532},
        // A zero data word leaves every sum intact: only the line count catches it.
        LineFault{"DroppedZeroWord", [](int32_t i, std::string&) { return Drop(i, 10); }, ImageFault::MissingLine, 619},
        LineFault{"DroppedCheckRecord", [](int32_t i, std::string&) { return Drop(i, 28); }, ImageFault::MissingLine, 28},
        LineFault{"AlteredDigit",
                  [](int32_t i, std::string& line) {
                      if (i == 36) line[5] = line[5] == '4' ? '5' : '4';
                      return true;
                  },
                  ImageFault::WrongSum, 533},
        LineFault{"LowerCaseDigit",
                  [](int32_t i, std::string& line) {
                      if (i == 35) line = "3c0003";
                      return true;
                  },
                  ImageFault::BadDigit, 35},
        LineFault{"LineWithTerminator",
                  [](int32_t i, std::string& line) {
                      if (i == 200) line += '\0';
                      return true;
                  },
                  ImageFault::TerminatorByte, 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolBehindModule, RingThroughTheModule)
{
    BringUp();
    ASSERT_TRUE(tool.Streaming()) << tool.Report();
    const test::DriverView truth(tool.TrueCalibration());
    tool.PlaceInRing(85.0);
    for (int i = 0; i < SimulatedTool::SettleFrames() + 100; ++i) {
        const std::vector<float> cells = host.Frame(*tool.NextFrame(0.0, FRAME_STEP_S));
        if (i < SimulatedTool::SettleFrames()) continue;
        float radii[ARM_COUNT];
        for (int arm = 0; arm < ARM_COUNT; ++arm) radii[arm] = cells[CELL_RADIUS1 + arm];
        const CalibratedValues mm = ApplyCalibration(radii, truth.coefficients);
        for (int arm = 0; arm < ARM_COUNT; ++arm) EXPECT_NEAR(mm.radii[arm], 85.0, 1.5) << "arm " << arm;
    }
}

}  // namespace
}  // namespace kl58
