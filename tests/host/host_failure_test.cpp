// What the host does when a run cannot be completed: a program upload damaged on its way to the
// tool, and recordings that are cut short or are no recordings at all. Each time the host says
// what went wrong in plain words, exits with a failure and leaves no output file behind.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <regex>

#include "host/host_home.h"

namespace kl58::test {
namespace {

constexpr int32_t RECORD_BYTES = 24;       // a frame record of a recording
constexpr int32_t HEADER_LENGTH_AT = 10;   // uint16: where the first record starts

struct BrokenUpload {
    const char* name;
    const char* fault;
    const char* finding;  // what the tool found, as it says it
};

void PrintTo(const BrokenUpload& c, std::ostream* os) { *os << c.fault; }

class UploadOnTheWay : public ::testing::TestWithParam<BrokenUpload> {};

TEST_P(UploadOnTheWay, ToolReportsItNothingStreamsAndTheHostSaysSo)
{
    const BrokenUpload& c = GetParam();
    HostHome home;
    const ProgramRun run =
        home.Loghost({"log", "--uncalibrated", "--fault", c.fault, "--record", "pass.tlm", "--truth", "truth.csv"});
    EXPECT_NE(run.exitCode, 0) << run.Transcript();
    EXPECT_NE(run.err.find("the instrument did not start: program upload rejected"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.finding), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was logged"), std::string::npos) << run.err;
    // Not a frame streamed: no log, no plot, no recording, no truth file, no temporary file.
    EXPECT_TRUE(home.OutputFiles().empty()) << ::testing::PrintToString(home.OutputFiles());
}

INSTANTIATE_TEST_SUITE_P(
    Host, UploadOnTheWay,
    ::testing::Values(
        // A line lost inside a section: the section's sum no longer holds.
        BrokenUpload{"LineDroppedInsideASection", "drop-line:100", "wrong sum"},
        BrokenUpload{"LineAltered", "alter-line:37", "wrong sum"},
        // The last line lost: the upload ends short of the closing escape.
        BrokenUpload{"LastLineDropped", "drop-line:619", "missing closing escape"},
        BrokenUpload{"OpeningEscapeAltered", "alter-line:0", "missing opening escape"}),
    [](const auto& info) { return std::string(info.param.name); });

// A recording made by a short logging run, and copies of it damaged in various ways.
class DamagedRecording : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home = new HostHome;
        // Instrument 1 with coefficients of its own, so that replays get as far as the frames.
        home->Calibr({"register"});
        home->Calibr({"set", "КЛ-58-Р", "1", "1.25", "31", "1.18", "31", "1.2", "32", "1.25", "32"});
        made = home->Loghost({"log", "--from", "1000", "--to", "1010", "--record", "pass.tlm", "--las", "made.las",
                              "--no-png"});
        recording = home->Read("pass.tlm");
    }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(made.exitCode, 0) << made.Transcript();
        ASSERT_GT(recording.size(), 100u * RECORD_BYTES);
    }

    static int64_t HeaderLength()
    {
        uint16_t length = 0;
        std::memcpy(&length, recording.data() + HEADER_LENGTH_AT, sizeof length);
        return length;
    }

    // Replays `bytes` as `name`; expects a failure that names the file and `offset`, and no output.
    void ExpectRefused(const std::string& name, const std::string& bytes, int64_t offset, const std::string& what)
    {
        home->Write(name, bytes);
        const ProgramRun run = home->Loghost({"replay", name, "--las", "replay.las", "--png", "replay.png"});
        EXPECT_NE(run.exitCode, 0) << run.Transcript();
        const std::string expected = name + ": at byte " + std::to_string(offset) + ": ";
        EXPECT_NE(run.err.find(expected), std::string::npos) << "expected \"" << expected << "\" in\n" << run.err;
        EXPECT_NE(run.err.find(what), std::string::npos) << run.err;
        for (const std::string& file : home->OutputFiles()) {
            EXPECT_EQ(file.find("replay"), std::string::npos) << file << " was left behind";
        }
        std::filesystem::remove(home->Path(name));
    }

    static HostHome* home;
    static ProgramRun made;
    static std::string recording;
};

HostHome* DamagedRecording::home = nullptr;
ProgramRun DamagedRecording::made;
std::string DamagedRecording::recording;

TEST_F(DamagedRecording, CutInsideAFrameRecordIsReportedAtThatRecord)
{
    // Rows of the frames before the cut have been formatted by then: the LAS must still vanish.
    const int64_t record = 80;
    const int64_t start = HeaderLength() + record * RECORD_BYTES;
    ExpectRefused("cut.tlm", recording.substr(0, static_cast<size_t>(start + RECORD_BYTES / 2)), start,
                  "truncated frame record " + std::to_string(record));
}

TEST_F(DamagedRecording, CutInsideTheHeaderIsReported)
{
    ExpectRefused("header.tlm", recording.substr(0, 20), 20, "header");
}

TEST_F(DamagedRecording, ForeignFileIsRefusedAtItsFirstByte)
{
    ExpectRefused("foreign.tlm", home->Read("made.las"), 0, "not a telemetry recording");
}

TEST_F(DamagedRecording, MissingFileIsNamed)
{
    const ProgramRun run = home->Loghost({"replay", "nowhere.tlm", "--las", "replay.las"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("nowhere.tlm: at byte 0: cannot open"), std::string::npos) << run.err;
}

TEST(HostCommandLine, MistakesAreUsageErrors)
{
    HostHome home;
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"log", "--from", "1000.0001"},
                                                 {"log", "--step", "0.3", "--from", "1000", "--to", "1001"},
                                                 {"log", "--fault", "drop-everything"},
                                                 {"replay"},
                                                 {"survey"}}) {
        const ProgramRun run = home.Loghost(args);
        EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(args) << "\n" << run.Transcript();
        // One line that says what is wrong and where the help is, not the whole help.
        EXPECT_TRUE(run.err.ends_with("; see loghost --help\n")) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST(HostCommandLine, RingsBeyondTheReachOfTheArmsAreRefusedAtOnce)
{
    HostHome home;
    // Refused before anything is set up: no calibration library is even registered here.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"calibrate", "--ring1", "1e308"},
                                                 {"calibrate", "--ring1", "1e6"},
                                                 {"calibrate", "--ring2", "0.001"},
                                                 {"calibrate", "--ring2", "nan"},
                                                 {"calibrate", "--ring1", "260.001"},
                                                 {"calibrate", "--ring2", "39.999"}}) {
        const ProgramRun run = home.Loghost(args);
        EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(args) << "\n" << run.Transcript();
        EXPECT_NE(run.err.find(args[1]), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("40 to 260 mm"), std::string::npos) << run.err;
    }
    // The ends of the reach are rings the arms reach: past the options, to the missing library.
    const ProgramRun edge = home.Loghost({"calibrate", "--ring1", "260", "--ring2", "40"});
    EXPECT_NE(edge.exitCode, 2) << edge.Transcript();
}

}  // namespace
}  // namespace kl58::test
