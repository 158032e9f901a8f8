// loghost's options at the edges of their bounds: the longest pass --max-rows allows and one depth
// more, and the longest lead-in and one frame more. Parsed in the test process; what a refusal
// does to the files around it is host_refusal_test's.
#include "host/host_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kl58::host {
namespace {

struct BoundCase {
    const char* name;
    std::vector<std::string> args;
    const char* error;  // empty: accepted
};

class OptionBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(OptionBound, HoldsExactlyAtTheBound)
{
    const BoundCase& c = GetParam();
    std::string error;
    const std::optional<HostOptions> options = ParseHostOptions(c.args, error);
    if (std::string(c.error).empty()) {
        EXPECT_TRUE(options.has_value()) << error;
    } else {
        EXPECT_FALSE(options.has_value());
        EXPECT_EQ(error, c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Log, OptionBound,
    ::testing::Values(
        // From 1000 to 1001 m in steps of 0.1 m: 11 depths, either way.
        BoundCase{"AsManyDepthsAsMaxRows", {"log", "--from", "1000", "--to", "1001", "--step", "0.1", "--max-rows", "11"}, ""},
        BoundCase{"AsManyDepthsAsMaxRowsUpwards", {"log", "--from", "1001", "--to", "1000", "--step", "0.1", "--max-rows", "11"}, ""},
        BoundCase{"OneDepthMoreThanMaxRows",
                  {"log", "--from", "1000", "--to", "1001", "--step", "0.1", "--max-rows", "10"},
                  "the pass from --from to --to in steps of --step has 11 depths, more than --max-rows 10"},
        // A billion frames is the longest lead-in; fed fast enough to stay within a day.
        BoundCase{"LongestLeadIn", {"log", "--from", "1000", "--to", "1001", "--rate", "1000000", "--lead-in", "1000000000"}, ""},
        BoundCase{"LeadInOneFrameTooLong",
                  {"log", "--from", "1000", "--to", "1001", "--rate", "1000000", "--lead-in", "1000000001"},
                  "bad value for --lead-in: \"1000000001\""},
        // A tool behind a line: only what has a tool to talk to over it.
        BoundCase{"LinkLog", {"log", "--link", "tcp:127.0.0.1:4000", "--baud", "2147483647"}, ""},
        BoundCase{"LinkBaudTooHigh", {"log", "--link", "/dev/ttyS0", "--baud", "2147483648"}, "bad value for --baud: \"2147483648\""},
        BoundCase{"LinkReplay", {"replay", "pass.tlm", "--link", "tcp:127.0.0.1:4000"},
                  "--link takes a tool behind a line: a replay, --truth and --fault need the simulated tool in the host"},
        BoundCase{"LinkCalibrate", {"calibrate", "--link", "tcp:127.0.0.1:4000"},
                  "--link: a field calibration over a line is not available yet; calibrate without --link (the simulated "
                  "tool in the host), then log over the line"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl58::host
