// The simulated tool spoken to by the driver's own sequencer: what it accepts, what it refuses and
// says why, how its arms move and what its frames give once the driver has converted them.
#include "simulator/simulated_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "link/command_sequencer.h"
#include "link/program_image.h"
#include "simulator/driver_view.h"
#include "simulator/tool_link.h"

namespace kl58 {
namespace {

using sim::SimulatedTool;
using sim::ToolState;

// Puts a simulated tool through the driver's command sequence and checks its state, its report and
// its frames. A test builds a tool, usually brings it up through a link, and may then hand single
// commands straight to Receive, which answers 1 for accepted and 0 for refused. Arm, wall and ring
// tests pass the frames through a view that turns them into millimetres. Simulated time is the
// step given to NextFrame, so no test waits on a clock.
constexpr double FRAME_STEP_S = 0.1;
constexpr double HOLE_DEPTH_M = 1100.0;

// gtest builds a new fixture for each test, so the hole starts from the default configuration, and
// it outlives the tools that test bodies create as locals.
class ToolFixture : public ::testing::Test {
protected:
    sim::SimulatedToolConfig Config()
    {
        sim::SimulatedToolConfig c;
        c.serialNumber = "217";
        return c;
    }

    // Frames until the driver's filters have settled.
    void Settle(SimulatedTool& tool, test::DriverView& view, double depth = HOLE_DEPTH_M)
    {
        for (int i = 0; i < SimulatedTool::SettleFrames(); ++i) {
            auto frame = tool.NextFrame(depth, FRAME_STEP_S);
            // A failed ASSERT leaves only this helper, not the calling test; here it keeps an
            // empty frame from being dereferenced.
            ASSERT_TRUE(frame);
            view.Take(*frame);
        }
    }

    sim::BoreholeModel hole{sim::BoreholeConfig{}};
};

TEST_F(ToolFixture, NothingStreamsBeforeTheProgramIsLoaded)
{
    SimulatedTool tool(Config(), &hole);
    EXPECT_EQ(tool.State(), ToolState::NoProgram);
    EXPECT_FALSE(tool.NextFrame(HOLE_DEPTH_M, FRAME_STEP_S));
    test::ToolLink link(tool);
    link.BringUp();
    // One command carries one program line: 620 lines plus five other commands make 625. The link
    // counts each Send, so a repeated or dropped line would show here.
    EXPECT_EQ(link.commands, 625);
    EXPECT_EQ(tool.State(), ToolState::Running) << tool.Report();
    EXPECT_EQ(tool.Report(), "program loaded: 620 lines, 5 sections verified");
    EXPECT_EQ(tool.Mode(), MODE_NORMAL);
    EXPECT_TRUE(tool.NextFrame(HOLE_DEPTH_M, FRAME_STEP_S));
}

// Each command that is wrong in itself, sent to a running tool after a good bring-up.
struct CommandFault {
    const char* name;
    int32_t code;
    std::vector<uint8_t> payload;
    const char* reportPart;
};

class ToolRefuses : public ToolFixture, public ::testing::WithParamInterface<CommandFault> {};

TEST_P(ToolRefuses, AndSaysWhyThenRecoversOnlyByACorrectUpload)
{
    const CommandFault& f = GetParam();
    SimulatedTool tool(Config(), &hole);
    test::ToolLink link(tool);
    link.BringUp();
    ASSERT_TRUE(tool.Streaming());

    // Sent past the link, so the sequencer stays idle and can run a whole new bring-up below.
    EXPECT_EQ(tool.Receive(f.code, static_cast<int32_t>(f.payload.size()), f.payload.empty() ? nullptr : f.payload.data()), 0);
    EXPECT_EQ(tool.State(), ToolState::Rejected);
    EXPECT_NE(tool.Report().find(f.reportPart), std::string::npos) << tool.Report();
    EXPECT_FALSE(tool.NextFrame(HOLE_DEPTH_M, FRAME_STEP_S));

    link.BringUp();
    EXPECT_EQ(tool.State(), ToolState::Running) << tool.Report();
    EXPECT_TRUE(tool.NextFrame(HOLE_DEPTH_M, FRAME_STEP_S));
}

// Order counts as well as content: the program is already running, so the load end, the program
// line and the empty finish are refused for lack of an upload in progress. LoadBeginText carries a
// tenth byte, a terminating zero, where the accepted text has nine. The generated names become
// part of the test names and must be unique, without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Commands, ToolRefuses,
    ::testing::Values(
        CommandFault{"ModeWordUnknown", CMD_MODE, {0x00, 0x03, 0x00, 0x00, 0x00, 0x00}, "unknown mode word 00 03 00 00 00 00"},
        CommandFault{"ModeTooShort", CMD_MODE, {0x00, 0x02, 0x00, 0x00}, "mode command: 4 bytes, expected 6"},
        CommandFault{"ModeTrailingBytes", CMD_MODE, {0x00, 0x02, 0x00, 0x00, 0x01, 0x00}, "not zero"},
        CommandFault{"ParamsTooLong", CMD_PARAMS, std::vector<uint8_t>(12, 0), "parameter block: 12 bytes, expected 11"},
        CommandFault{"LoadBeginText", CMD_LOAD_BEGIN, {'n', 'e', 'w', 'p', 'r', 'i', 'b', 'o', 'r', 0}, "expected \"newpribor\""},
        CommandFault{"LoadEndOutsideUpload", CMD_LOAD_END, {0x01, 0x08, 0x09, 0x00}, "load end outside an upload"},
        CommandFault{"LineOutsideUpload", CMD_PROGRAM_LINE, {'0', '0', '0', '0'}, "outside an upload"},
        CommandFault{"FinishWithPayload", CMD_FINISH, {0x00}, "finish: expected no payload"},
        CommandFault{"FinishWithoutUpload", CMD_FINISH, {}, "finish without a loaded program"},
        CommandFault{"UnknownCode", 0x42, {}, "unknown command 0x42"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolFixture, ArmWordsOfOppositeSignsAreRefusedInArmMotionMode)
{
    SimulatedTool tool(Config(), &hole);
    test::ToolLink link(tool);
    link.BringUp();
    const uint8_t mode[] = {0x00, 0x06, 0x00, 0x00, 0x00, 0x00};
    ASSERT_EQ(tool.Receive(CMD_MODE, sizeof mode, mode), 1);
    // The first two words are signed and little-endian: 47 01 is 0x0147 = 327, and 56 FD is 0xFD56
    // = 64854, less 65536 = -682. The array has the 11 bytes a parameter block needs, so its
    // length is not the cause of the refusal.
    const uint8_t mixed[] = {0x47, 0x01, 0x56, 0xFD, 0, 0, 0, 0, 0, 0, 0x32};  // +327, -682
    EXPECT_EQ(tool.Receive(CMD_PARAMS, sizeof mixed, mixed), 0);
    EXPECT_NE(tool.Report().find("opposite signs (327, -682)"), std::string::npos) << tool.Report();
    EXPECT_EQ(tool.MotorDirection(), 0);
}

TEST_F(ToolFixture, UploadEndsUnfinishedWhenAnotherCommandCutsIn)
{
    SimulatedTool tool(Config(), &hole);
    const uint8_t begin[] = {'n', 'e', 'w', 'p', 'r', 'i', 'b', 'o', 'r'};
    ASSERT_EQ(tool.Receive(CMD_LOAD_BEGIN, sizeof begin, begin), 1);
    for (int i = 0; i < 312; ++i) {
        ASSERT_EQ(tool.Receive(CMD_PROGRAM_LINE, ProgramImage[i].length, ProgramImage[i].text), 1) << i;
    }
    const ParamBlock stop{};
    // Even a block of the right length breaks off the upload, since program lines may not have
    // another command between them. Indices 0 to 311 were taken, hence 312 in the report.
    tool.Receive(CMD_PARAMS, sizeof stop, &stop);
    EXPECT_EQ(tool.State(), ToolState::Rejected);
    EXPECT_EQ(tool.Report(), "program upload interrupted after 312 of 620 lines by command 0x41");
    // The rest of the abandoned upload is not a program.
    EXPECT_EQ(tool.Receive(CMD_PROGRAM_LINE, ProgramImage[312].length, ProgramImage[312].text), 0);
    EXPECT_FALSE(tool.NextFrame(HOLE_DEPTH_M, FRAME_STEP_S));
}

// A motion as the driver runs it: Open or Close, the motor until the stop, then the end of the
// motion and the measurement bring-up after it.
struct Motion {
    const char* name;
    bool startOpen;
    int32_t direction;
};

class ArmMotion : public ToolFixture, public ::testing::WithParamInterface<Motion> {};

TEST_P(ArmMotion, CurrentIsHighWhileTheArmsMoveAndFallsAtTheStop)
{
    const Motion& m = GetParam();
    sim::SimulatedToolConfig config = Config();
    config.armsOpenAtStart = m.startOpen;
    SimulatedTool tool(config, nullptr);  // in the open air the arms read their reach
    const sim::ArmMotorConfig& arms = config.arms;
    test::ToolLink link(tool);
    link.BringUp();
    test::DriverView view(tool.TrueCalibration());
    EXPECT_EQ(tool.LimitSwitchCurrent(), 0.0f);

    link.StartArmMotion(m.direction);
    EXPECT_EQ(tool.Mode(), MODE_ARM_MOTION);
    EXPECT_EQ(tool.MotorDirection(), m.direction);
    ASSERT_TRUE(tool.Streaming()) << tool.Report();

    const double travel = arms.openRadiusMm - arms.closedRadiusMm;
    const double expectedS = travel / arms.speedMmPerS;
    double elapsed = 0.0;
    double previousReach = tool.ArmReachMm();
    // The current may not have risen before the first frame, so elapsed == 0.0 forces one pass;
    // after that the loop ends at the first frame with 100 or less.
    while (tool.LimitSwitchCurrent() > 100.0f || elapsed == 0.0) {
        auto frame = tool.NextFrame(0.0, FRAME_STEP_S);
        ASSERT_TRUE(frame);
        elapsed += FRAME_STEP_S;
        if (tool.LimitSwitchCurrent() > 100.0f) {
            EXPECT_GE(tool.LimitSwitchCurrent(), 300.0f);
            EXPECT_LE(tool.LimitSwitchCurrent(), 400.0f);
            // Multiplying by the direction makes closing steps positive too: a change of -2 mm
            // times -1 gives +2. The frame that reaches the stop is left out, as it may cover less
            // than a full step.
            EXPECT_NEAR((tool.ArmReachMm() - previousReach) * m.direction, arms.speedMmPerS * FRAME_STEP_S, 1e-9);
        }
        previousReach = tool.ArmReachMm();
        // Bounds the loop: a motor that keeps drawing current fails the test after twice the
        // expected time instead of hanging it.
        ASSERT_LT(elapsed, 2 * expectedS) << "the arms never reached the stop";
    }
    EXPECT_NEAR(elapsed, expectedS, 2 * FRAME_STEP_S);
    // Compared exactly, so the last step must not leave the arms past or short of the end radius.
    EXPECT_EQ(tool.ArmReachMm(), m.direction > 0 ? arms.openRadiusMm : arms.closedRadiusMm);

    // The driver polls six times (1.2 s) at or below 100 before it ends the motion.
    for (int poll = 0; poll < 6; ++poll) {
        auto frame = tool.NextFrame(0.0, 0.2);
        ASSERT_TRUE(frame);
        EXPECT_LT(tool.LimitSwitchCurrent(), 100.0f);
        view.Take(*frame);
    }
    link.EndArmMotion();
    EXPECT_EQ(tool.MotorDirection(), 0);
    EXPECT_EQ(tool.Mode(), MODE_NORMAL);
    EXPECT_EQ(tool.State(), ToolState::Running) << tool.Report();
    EXPECT_EQ(tool.UploadsCompleted(), 3);  // bring-up, motion, bring-up after it
    tool.NextFrame(0.0, FRAME_STEP_S);
    EXPECT_EQ(tool.LimitSwitchCurrent(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Directions, ArmMotion,
                         ::testing::Values(Motion{"Open", false, ARM_OPEN}, Motion{"Close", true, ARM_CLOSE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolFixture, StopBlockHaltsTheArmsWhereTheyAre)
{
    sim::SimulatedToolConfig config = Config();
    config.armsOpenAtStart = false;
    SimulatedTool tool(config, nullptr);
    test::ToolLink link(tool);
    link.BringUp();
    link.StartArmMotion(ARM_OPEN);
    // One second of travel must leave the arms between the stops, or the later check that they
    // stay put would prove nothing; the two range checks confirm it.
    for (int i = 0; i < 10; ++i) tool.NextFrame(0.0, FRAME_STEP_S);
    const double reach = tool.ArmReachMm();
    EXPECT_GT(reach, config.arms.closedRadiusMm);
    EXPECT_LT(reach, config.arms.openRadiusMm);

    link.EndArmMotion();
    for (int i = 0; i < 10; ++i) tool.NextFrame(0.0, FRAME_STEP_S);
    EXPECT_EQ(tool.ArmReachMm(), reach);
    EXPECT_EQ(tool.LimitSwitchCurrent(), 0.0f);
}

TEST_F(ToolFixture, ArmsReadTheWallOrTheirReachWhicheverIsNearer)
{
    // Closed arms in a gauge hole read their reach; open ones read the wall.
    const double gaugeDepth = hole.Config().topM - 10.0;
    sim::SimulatedToolConfig config = Config();
    for (bool open : {false, true}) {
        config.armsOpenAtStart = open;
        SimulatedTool tool(config, &hole);
        test::ToolLink link(tool);
        link.BringUp();
        test::DriverView view(tool.TrueCalibration());
        Settle(tool, view, gaugeDepth);
        const double expected = open ? hole.BitSizeMm() / 2.0 : config.arms.closedRadiusMm;
        for (int arm = 0; arm < 4; ++arm) {
            // Allows the 1.5 mm granted to a reading in a ring, plus the roughness of the wall.
            EXPECT_NEAR(view.mm.radii[arm], expected, hole.Config().roughnessMm + 1.5) << "open " << open << " arm " << arm;
        }
    }
}

TEST_F(ToolFixture, RingReadsItsRadiusOnEveryArm)
{
    SimulatedTool tool(Config(), &hole);
    test::ToolLink link(tool);
    link.BringUp();
    test::DriverView view(tool.TrueCalibration());
    for (double ring : {60.0, 125.0}) {
        tool.PlaceInRing(ring);
        // Settling after each placement clears the previous radius from the filters; otherwise the
        // first 125 mm readings could still carry some of the 60.
        Settle(tool, view);
        double mean[4] = {};
        constexpr int FRAMES = 200;
        for (int i = 0; i < FRAMES; ++i) {
            view.Take(*tool.NextFrame(HOLE_DEPTH_M, FRAME_STEP_S));
            for (int arm = 0; arm < 4; ++arm) {
                EXPECT_NEAR(view.mm.radii[arm], ring, 1.5) << "ring " << ring << " arm " << arm;
                // Adds a two-hundredth of each reading, so the sum ends as the average.
                // Independent noise shrinks by the square root of 200, about 14, which is why the
                // mean can be held to 0.15 mm against 1.5 for one reading.
                mean[arm] += view.mm.radii[arm] / FRAMES;
            }
        }
        // The noise averages out: what remains is the rounding of the words.
        for (int arm = 0; arm < 4; ++arm) EXPECT_NEAR(mean[arm], ring, 0.15) << "ring " << ring << " arm " << arm;
    }
    tool.RemoveFromRing();
    view.Take(*tool.NextFrame(hole.Config().topM - 10.0, FRAME_STEP_S));
    EXPECT_NEAR(view.mm.radii[0], hole.BitSizeMm() / 2.0, 2.5);
}

TEST_F(ToolFixture, SameSeedSameFramesOtherSerialOtherTool)
{
    // Returns the raw words of a fresh tool, 20 frames of 8 = 160, while the depth goes from
    // 1100.0 to 1101.9 m. Comparing them before conversion keeps filtering from hiding a
    // difference.
    auto run = [&](const char* serial) {
        sim::SimulatedToolConfig config = Config();
        config.serialNumber = serial;
        SimulatedTool tool(config, &hole);
        test::ToolLink link(tool);
        link.BringUp();
        std::vector<int16_t> words;
        for (int i = 0; i < 20; ++i) {
            const TelemetryFrame f = *tool.NextFrame(HOLE_DEPTH_M + i * 0.1, FRAME_STEP_S);
            words.insert(words.end(), f.words, f.words + 8);
        }
        return words;
    };
    EXPECT_EQ(run("217"), run("217"));
    // Only the serial number differs between these runs, so it must influence the words.
    EXPECT_NE(run("217"), run("218"));
}

}  // namespace
}  // namespace kl58
