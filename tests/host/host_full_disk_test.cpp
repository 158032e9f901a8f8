// What the host leaves when the disk under one of its outputs fills, and what a recording holds
// when the host is killed. The full disk is a small tmpfs of the run's own, mounted in a mount
// namespace that only the run sees (as root, or as a user who may make a user namespace).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>

#include "host/host_home.h"
#include "hostio/telemetry_file.h"

namespace kl58::test {
namespace {

constexpr const char* UNSHARE = "/usr/bin/unshare";
constexpr const char* DISK_FULL = "No space left on device";
// Mounts a tmpfs of SIZE at DISK, runs the rest of the line, copies what it left on DISK to
// AFTER (the tmpfs goes with the namespace) and exits as the run did.
constexpr const char* ON_SMALL_DISK =
    "size=$1; disk=$2; after=$3; shift 3; mount -t tmpfs -o size=$size none \"$disk\" || exit 97; "
    "\"$@\"; rc=$?; cp -a \"$disk/.\" \"$after/\"; exit $rc";
constexpr int MOUNT_FAILED = 97;

// Frames a recording holds as a reader takes them (cut short or counted).
int64_t FramesIn(const std::filesystem::path& recording)
{
    host::TelemetryReader reader(recording);
    host::TelemetryRecord r{};
    while (reader.Next(r)) {
    }
    return reader.FramesRead();
}

class SmallDisk : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home = new HostHome;
        home->Calibr({"register"});
        calibrated = home->Loghost({"calibrate"});
    }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(calibrated.exitCode, 0) << calibrated.Transcript();
        for (const char* folder : {"disk", "after"}) {
            std::filesystem::remove_all(home->Path(folder));
            std::filesystem::create_directories(home->Path(folder));
        }
        if (!Namespace()) GTEST_SKIP() << "no tmpfs can be mounted here (neither \"unshare -m\" as root nor "
                                          "\"unshare -rm\" in a user namespace works), so no disk can be made to fill";
    }

    // The unshare flags that let this process mount a tmpfs, found once.
    static std::optional<std::string> Namespace()
    {
        static const std::optional<std::string> flags = [] () -> std::optional<std::string> {
            for (const char* f : {"-m", "-rm"}) {
                const ProgramRun run = home->Run(UNSHARE, {f, "sh", "-c", "mount -t tmpfs -o size=16k none \"$1\"", "sh",
                                                           home->Path("disk").string()});
                if (run.exitCode == 0) return f;
            }
            return std::nullopt;
        }();
        return flags;
    }

    // loghost with `args`, with a tmpfs of `size` at disk/; what it left there lands in after/.
    static ProgramRun LoghostOnSmallDisk(const std::string& size, const std::vector<std::string>& args)
    {
        std::vector<std::string> all{*Namespace(), "sh", "-c", ON_SMALL_DISK, "sh", size,
                                     home->Path("disk").string(), home->Path("after").string(), KL58_LOGHOST};
        all.insert(all.end(), args.begin(), args.end());
        return home->Run(UNSHARE, all);
    }

    static HostHome* home;
    static ProgramRun calibrated;
};

HostHome* SmallDisk::home = nullptr;
ProgramRun SmallDisk::calibrated;

struct FillingOutput {
    const char* name;
    std::vector<std::string> args;  // the output under test is disk/NAME
    const char* onDisk;             // its file name there
    const char* says;               // what the message names besides the reason
};

void PrintTo(const FillingOutput& c, std::ostream* os) { *os << c.name; }

class OutputOnAFullDisk : public SmallDisk, public ::testing::WithParamInterface<FillingOutput> {};

TEST_P(OutputOnAFullDisk, FailsTheRunNamesTheReasonAndPutsNothingInPlace)
{
    const FillingOutput& c = GetParam();
    home->Write("pass.las", "the earlier log\n");
    const bool recordingUnderTest = std::string(c.onDisk) == "pass.tlm";
    std::vector<std::string> args = c.args;
    if (!recordingUnderTest && args[0] == "log") args.insert(args.end(), {"--record", "kept.tlm"});
    const ProgramRun run = LoghostOnSmallDisk("16k", args);
    ASSERT_NE(run.exitCode, MOUNT_FAILED) << run.Transcript();
    EXPECT_EQ(run.exitCode, 1) << run.Transcript();
    EXPECT_NE(run.err.find(DISK_FULL), std::string::npos) << run.Transcript();
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.Transcript();
    EXPECT_EQ(run.err.find("Unknown error"), std::string::npos) << run.Transcript();
    EXPECT_TRUE(home->Read("pass.las") == "the earlier log\n") << "the earlier pass.las was replaced";
    EXPECT_FALSE(std::filesystem::exists(home->Path("pass.png")));

    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(home->Path("after"))) {
        left.push_back(entry.path().filename().string());
    }
    if (recordingUnderTest) {
        // The frames written before the disk filled are kept, under the recording's name, and
        // the message counts them as they stand in the file.
        ASSERT_EQ(left, std::vector<std::string>{"pass.tlm"}) << run.Transcript();
        const int64_t frames = FramesIn(home->Path("after") / "pass.tlm");
        EXPECT_GT(frames, 0);
        EXPECT_NE(run.err.find("(" + std::to_string(frames) + " frames)"), std::string::npos) << run.Transcript();
        return;
    }
    EXPECT_TRUE(left.empty()) << left.front() << " was left on the full disk\n" << run.Transcript();
    if (args[0] == "log") {
        const int64_t frames = FramesIn(home->Path("kept.tlm"));
        EXPECT_GT(frames, 1000);
        EXPECT_NE(run.err.find("kept.tlm is kept (" + std::to_string(frames) + " frames)"), std::string::npos)
            << run.Transcript();
        std::filesystem::remove(home->Path("kept.tlm"));
    }
}

const std::string PASS_FROM = "1000";
const std::string PASS_TO = "1100";

INSTANTIATE_TEST_SUITE_P(
    EachOutputInTurn, OutputOnAFullDisk,
    ::testing::Values(
        FillingOutput{"Las", {"log", "--from", PASS_FROM, "--to", PASS_TO, "--las", "disk/pass.las", "--no-png"},
                      "pass.las", "pass.las"},
        FillingOutput{"Png", {"log", "--from", PASS_FROM, "--to", PASS_TO, "--las", "pass.las", "--png", "disk/pass.png"},
                      "pass.png", "cannot write the plot"},
        FillingOutput{"Pdf", {"log", "--from", PASS_FROM, "--to", PASS_TO, "--las", "pass.las", "--no-png", "--pdf",
                              "disk/pass.pdf"},
                      "pass.pdf", "cannot write the PDF log"},
        FillingOutput{"Recording", {"log", "--from", PASS_FROM, "--to", PASS_TO, "--las", "pass.las", "--no-png",
                                    "--record", "disk/pass.tlm"},
                      "pass.tlm", "pass.tlm"},
        FillingOutput{"TruthCsv", {"log", "--from", PASS_FROM, "--to", PASS_TO, "--las", "pass.las", "--no-png",
                                   "--truth", "disk/truth.csv"},
                      "truth.csv", "the truth file"},
        FillingOutput{"Certificate", {"calibrate", "--certificate", "disk/certificate.pdf"}, "certificate.pdf",
                      "cannot write the certificate"}),
    [](const ::testing::TestParamInfo<FillingOutput>& info) { return std::string(info.param.name); });

// The leftover temporary recording of a killed run.
std::filesystem::path LeftoverRecording(const HostHome& home)
{
    for (const std::string& name : home.OutputFiles()) {
        if (name.rfind("pass.tlm.tmp-", 0) == 0) return home.Path(name);
    }
    return {};
}

// SIGKILL `delay` after the program first printed `line` on its standard error.
StopRule KillAfter(const std::string& line, std::chrono::milliseconds delay)
{
    using Clock = std::chrono::steady_clock;
    auto seen = std::make_shared<std::optional<Clock::time_point>>();
    return StopRule{SIGKILL, [=](const ProgramRun& sofar) {
                        if (!*seen && sofar.err.find(line) != std::string::npos) *seen = Clock::now();
                        return seen->has_value() && Clock::now() - **seen >= delay;
                    }};
}

class KilledRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        home.Calibr({"register"});
        const ProgramRun calibrated = home.Loghost({"calibrate"});
        ASSERT_EQ(calibrated.exitCode, 0) << calibrated.Transcript();
    }
    // The leftover replays, as a recording cut short or complete.
    void ExpectReplays(const std::filesystem::path& leftover)
    {
        const ProgramRun replay = home.Loghost({"replay", leftover.string(), "--las", "replayed.las", "--no-png"});
        EXPECT_EQ(replay.exitCode, 0) << replay.Transcript();
    }
    HostHome home;
};

TEST_F(KilledRun, DuringThePassTheRecordingHoldsEveryFrameUpToASecondBefore)
{
    // 1001 frames at 100 a second: the progress line says "20%" once 200 of them are taken; the
    // kill comes a second after that line, so those 200 must be in the file.
    const ProgramRun run = home.Run(KL58_LOGHOST, {"log", "--from", "1000", "--to", "1100", "--lead-in", "0", "--rate",
                                                   "100", "--record", "pass.tlm", "--las", "pass.las", "--no-png"},
                                    KillAfter("logging: 20%", std::chrono::milliseconds(1050)));
    ASSERT_EQ(run.exitCode, -1) << "the run was to be killed\n" << run.Transcript();
    const std::filesystem::path leftover = LeftoverRecording(home);
    ASSERT_FALSE(leftover.empty()) << run.Transcript();
    EXPECT_GE(FramesIn(leftover), 200) << run.Transcript();
    ExpectReplays(leftover);
}

TEST_F(KilledRun, WhileDrawingTheRecordingHoldsEveryFrame)
{
    // The last frame is in at "100%"; the PNG of 4 km is drawn for most of a second after.
    const ProgramRun run = home.Run(KL58_LOGHOST, {"log", "--from", "1000", "--to", "5000", "--lead-in", "0",
                                                   "--record", "pass.tlm", "--las", "pass.las", "--png", "pass.png"},
                                    KillAfter("logging: 100%", std::chrono::milliseconds(200)));
    ASSERT_EQ(run.exitCode, -1) << "the run was to be killed while drawing\n" << run.Transcript();
    EXPECT_FALSE(std::filesystem::exists(home.Path("pass.png")));
    const std::filesystem::path leftover = LeftoverRecording(home);
    ASSERT_FALSE(leftover.empty()) << run.Transcript();
    EXPECT_EQ(FramesIn(leftover), 40001);
    ExpectReplays(leftover);
}

}  // namespace
}  // namespace kl58::test
