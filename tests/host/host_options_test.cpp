// loghost's options at the edges of their bounds: the longest pass --max-rows allows and one depth
// more, and the longest lead-in and one frame more; the job's options, what they read into and the
// values they refuse. Parsed in the test process; what a refusal does to the files around it is
// host_refusal_test's.
#include "host/host_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace kl58::host {
namespace {

struct BoundCase {
    const char* name;
    std::vector<std::string> args;
    const char* error;  // empty: accepted
};

// The line parsed: refused with `expected` as the message, or (`expected` empty) accepted, and
// then holding what `holds` asks of it, when given.
void ExpectParsed(const std::vector<std::string>& args, const std::string& expected,
                  const std::function<bool(const HostOptions&)>& holds = {})
{
    std::string error;
    const std::optional<HostOptions> options = ParseHostOptions(args, error);
    if (expected.empty()) {
        ASSERT_TRUE(options.has_value()) << error;
        if (holds) {
            EXPECT_TRUE(holds(*options));
        }
    } else {
        EXPECT_FALSE(options.has_value());
        EXPECT_EQ(error, expected);
    }
}

class OptionBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(OptionBound, HoldsExactlyAtTheBound) { ExpectParsed(GetParam().args, GetParam().error); }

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
        BoundCase{"LinkCalibrate", {"calibrate", "--link", "tcp:127.0.0.1:4000"}, ""},
        BoundCase{"LinkCheck", {"check", "--link", "/dev/ttyS0"}, ""},
        BoundCase{"LinkCalibrateFault", {"calibrate", "--link", "tcp:127.0.0.1:4000", "--fault", "drop-line:3"},
                  "--link takes a tool behind a line: a replay, --truth and --fault need the simulated tool in the host"}),
    [](const auto& info) { return std::string(info.param.name); });

struct JobCase {
    const char* name;
    std::vector<std::string> args;
    std::function<bool(const HostOptions&)> holds;  // for an accepted line: what it read
    const char* error = "";                          // empty: accepted
};

class JobOptions : public ::testing::TestWithParam<JobCase> {};

TEST_P(JobOptions, ReadIntoTheJobOrRefusedAsAMistake) { ExpectParsed(GetParam().args, GetParam().error, GetParam().holds); }

// The main pass is 1000 to 1100 m in steps of 0.1 m unless a case says otherwise.
std::vector<std::string> Log(std::vector<std::string> more)
{
    std::vector<std::string> args{"log", "--from", "1000", "--to", "1100"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

INSTANTIATE_TEST_SUITE_P(
    Header, JobOptions,
    ::testing::Values(
        JobCase{"NoneGivenLeavesEveryFieldUnset", Log({}),
                [](const HostOptions& o) {
                    return o.jobFolder.empty() && o.job == JobFields{} && o.job.toleranceMm == 0.5 && !o.job.paper;
                }},
        JobCase{"EveryFieldAsGiven",
                {"calibrate", "--job", "W-17_run2", "--run", "2", "--engineer", "Петров", "--witness", "Smith",
                 "--depth-reference", "KB", "--elevation", "-12.5", "--mnemonics", "client.map", "--tolerance", "0.25",
                 "--ring1-id", "R-200/7", "--ring2-id", "R-100/3", "--paper", "a4"},
                [](const HostOptions& o) {
                    const JobFields& j = o.job;
                    return o.jobFolder == "W-17_run2" && j.run == 2 && j.engineer == "Петров" && j.witness == "Smith" &&
                           j.depthReference == "KB" && j.elevationM == -12.5 && j.mnemonics == "client.map" &&
                           j.toleranceMm == 0.25 && j.ring1Id == "R-200/7" && j.ring2Id == "R-100/3" &&
                           j.paper == PaperSize::A4;
                }},
        JobCase{"RepeatUpwardsInsideAnUpwardPass",
                {"log", "--from", "1100", "--to", "1000", "--repeat", "1050:1020.5", "--paper", "strip"},
                [](const HostOptions& o) {
                    return o.job.repeat == DepthInterval{1050000, 1020500} && o.job.paper == PaperSize::Strip;
                }},
        JobCase{"RepeatOverTheWholePass", Log({"--repeat", "1000:1100"}),
                [](const HostOptions& o) { return o.job.repeat == DepthInterval{1000000, 1100000}; }},
        JobCase{"RunZero", Log({"--run", "0"}), {}, "bad value for --run: \"0\""},
        JobCase{"RunNotANumber", Log({"--run", "2a"}), {}, "bad value for --run: \"2a\""},
        JobCase{"ElevationBeyondAnyWellSite", Log({"--depth-reference", "KB", "--elevation", "10000.5"}), {},
                "bad value for --elevation: \"10000.5\""},
        JobCase{"ElevationWithoutReference", Log({"--elevation", "12"}), {},
                "--elevation needs --depth-reference: say what the elevation is of (e.g. KB)"},
        JobCase{"ToleranceZero", Log({"--tolerance", "0"}), {}, "bad value for --tolerance: \"0\""},
        JobCase{"ToleranceNotFinite", Log({"--tolerance", "inf"}), {}, "bad value for --tolerance: \"inf\""},
        JobCase{"PaperLetter", Log({"--paper", "letter"}), {}, "bad value for --paper: \"letter\""},
        JobCase{"RepeatWithoutColon", Log({"--repeat", "1050"}), {}, "bad value for --repeat: \"1050\""},
        JobCase{"RepeatOfOneDepth", Log({"--repeat", "1050:1050"}), {}, "bad value for --repeat: \"1050:1050\""},
        JobCase{"RepeatWithFourDecimals", Log({"--repeat", "1050.0001:1060"}), {},
                "bad value for --repeat: \"1050.0001:1060\""},
        JobCase{"RepeatBeyondThePass", Log({"--repeat", "1050:1100.1"}), {},
                "--repeat FROM:TO must lie within the main pass from --from to --to"},
        JobCase{"RepeatOffTheGrid", Log({"--repeat", "1050.05:1060"}), {},
                "--repeat FROM:TO must be depths of the main pass: whole steps of --step from --from"},
        JobCase{"RepeatOfACalibration", {"calibrate", "--repeat", "1050:1060"}, {},
                "--repeat is for log: a repeat pass follows the main pass"},
        JobCase{"JobOptionOfAReplay", {"replay", "pass.tlm", "--run", "2"}, {},
                "the job options (--job, --run, --engineer, --repeat, ...) are for log, calibrate, check and print, not replay"},
        JobCase{"PrintWithoutAJob", {"print", "--paper", "a4"}, {}, "print needs the job's folder: give --job DIR"},
        JobCase{"RepeatOfACheck", {"check", "--job", "J", "--repeat", "1050:1060"}, {},
                "--repeat is for log: a repeat pass follows the main pass"},
        JobCase{"EmptyMnemonicsFile", Log({"--mnemonics", ""}), {}, "bad value for --mnemonics: \"\""}),
    [](const auto& info) { return std::string(info.param.name); });

// --job names a folder, which need not exist yet; a file of that name is a mistake.
TEST(JobFolderOption, IsAFolderOrNothingYet)
{
    test::ScratchFolder scratch("kl58-options");
    const std::filesystem::path file = scratch.folder / "job.txt";
    test::WriteFile(file, "not a folder");
    std::string error;
    EXPECT_TRUE(ParseHostOptions({"log", "--job", scratch.folder.string()}, error)) << error;
    EXPECT_TRUE(ParseHostOptions({"log", "--job", (scratch.folder / "new").string()}, error)) << error;
    EXPECT_FALSE(ParseHostOptions({"log", "--job", file.string()}, error));
    EXPECT_EQ(error, "--job names " + file.string() + ", which is no folder: name the job's folder (it is made if missing)");
}

}  // namespace
}  // namespace kl58::host
