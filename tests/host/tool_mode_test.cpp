// The mode and arm direction the host reads from the commands a tool behind a line took, beside
// the simulated tool's own after the same commands: the driver's own mode words and parameter
// blocks, an arm motion opened, closed, halted by the stop block and ended, and a power cycle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/tool_mode.h"
#include "link/command_sequencer.h"
#include "simulator/simulated_tool.h"

namespace {

using kl58::host::ToolMode;

struct Command {
    // Zero is this test's own mark and is never sent as a command: the loop tests for it before it
    // calls Receive.
    int32_t code;  // 0: the tool loses its power
    std::vector<uint8_t> data;
};

Command Mode(int32_t mode)
{
    const kl58::ModePayload payload{mode, 0};
    std::vector<uint8_t> bytes(kl58::MODE_COMMAND_LENGTH);
    // Copies only the first MODE_COMMAND_LENGTH bytes of the payload, so ModePayload must be at
    // least that long.
    std::memcpy(bytes.data(), &payload, bytes.size());
    return {kl58::CMD_MODE, bytes};
}

// Copies the block's bytes as they lie in memory, so the command stays valid after a temporary
// block passed in is gone.
Command Block(const ParamBlock& block)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&block);
    return {kl58::CMD_PARAMS, std::vector<uint8_t>(p, p + sizeof block)};
}

Command Arms(int32_t direction) { return Block(kl58::ConvertParamBlock(kl58::ARM_PARAMS, direction)); }
// ARM_NONE here does not halt a motor: after Arms(ARM_OPEN), Mode(MODE_NORMAL) and Measure(), the
// expected direction is still ARM_OPEN. Stop() is what brings it to ARM_NONE.
Command Measure() { return Block(kl58::ConvertParamBlock(kl58::MEASURE_PARAMS, kl58::ARM_NONE)); }
Command Stop() { return Block(ParamBlock{}); }
const Command POWER_CYCLE{0, {}};

struct Case {
    const char* name;
    std::vector<Command> commands;
    int32_t mode;
    int32_t direction;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ToolModeOfCommands : public ::testing::TestWithParam<Case> {};

TEST_P(ToolModeOfCommands, IsTheSimulatedToolsAfterTheSameCommands)
{
    kl58::sim::SimulatedTool tool(kl58::sim::SimulatedToolConfig{}, nullptr);
    ToolMode read;
    for (const Command& c : GetParam().commands) {
        if (c.code == 0) {
            tool.PowerCycle();
            read.PoweredUp();
            continue;
        }
        // A command the tool does not take ends the test here, before ToolMode hears of it, so
        // both sides have always followed the same commands.
        ASSERT_EQ(tool.Receive(c.code, static_cast<int32_t>(c.data.size()), c.data.data()), 1) << tool.Report();
        read.Took(c.code, c.data);
    }
    // The tool is held to the expected values first, then ToolMode to the tool, so an error shared
    // by both still fails.
    EXPECT_EQ(tool.Mode(), GetParam().mode);
    EXPECT_EQ(tool.MotorDirection(), GetParam().direction);
    EXPECT_EQ(read.Mode(), tool.Mode());
    EXPECT_EQ(read.MotorDirection(), tool.MotorDirection());
}

using namespace kl58;
// The empty command list compares the two starting states. HaltedByTheStopBlock keeps
// MODE_ARM_MOTION while the direction drops to ARM_NONE, whereas a power cycle resets both.
INSTANTIATE_TEST_SUITE_P(
    Driver, ToolModeOfCommands,
    ::testing::Values(Case{"PowersUpMeasuring", {}, MODE_NORMAL, ARM_NONE},
                      Case{"Opening", {Stop(), Mode(MODE_ARM_MOTION), Arms(ARM_OPEN)}, MODE_ARM_MOTION, ARM_OPEN},
                      Case{"Closing", {Stop(), Mode(MODE_ARM_MOTION), Arms(ARM_CLOSE)}, MODE_ARM_MOTION, ARM_CLOSE},
                      Case{"HaltedByTheStopBlock", {Mode(MODE_ARM_MOTION), Arms(ARM_OPEN), Stop()}, MODE_ARM_MOTION, ARM_NONE},
                      Case{"MotionEnded", {Mode(MODE_ARM_MOTION), Arms(ARM_CLOSE), Stop(), Mode(MODE_NORMAL), Measure()},
                           MODE_NORMAL, ARM_NONE},
                      Case{"MeasurementParametersLeaveTheMotor", {Mode(MODE_ARM_MOTION), Arms(ARM_OPEN), Mode(MODE_NORMAL), Measure()},
                           MODE_NORMAL, ARM_OPEN},
                      Case{"PowerCycleDuringAMotion", {Mode(MODE_ARM_MOTION), Arms(ARM_OPEN), POWER_CYCLE}, MODE_NORMAL, ARM_NONE}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
