// What the host and the calibration tool refuse, and what they leave on disk when they do: a log
// without a usable calibration, commands given in the wrong order, numbers and options that
// cannot be carried out, runs that fail or are stopped, and recordings cut short or with depths
// that jump. Each case runs the built programs in a scratch folder and compares the folder
// before and after.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <regex>
#include <set>

#include "host/host_home.h"
#include "hostio/telemetry_file.h"
#include "hostio/las_test_reader.h"

namespace kl58::test {
namespace {

constexpr const char* TYPE = "КЛ-58-Р";
constexpr const char* NULL_VALUE = "-999.25";
constexpr size_t FIRST_MILLIMETRE_COLUMN = 6;  // DEPT, I, CAL1_..CAL4_, then CALI1..CALI4, PROF1, PROF2, CALI
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int COUNT_AT = 16;  // int64 frame count in a recording's header

std::vector<std::string> Plus(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Coefficients that measure: instrument `number` gets them typed in.
void GiveCoefficients(const HostHome& home, const std::string& number)
{
    ASSERT_EQ(home.Calibr({"register"}).exitCode, 0);
    const ProgramRun set = home.Calibr({"set", TYPE, number, "1.25", "31", "1.18", "31", "1.2", "32", "1.25", "32"});
    ASSERT_EQ(set.exitCode, 0) << set.Transcript();
}

void ExpectUncalibratedLas(const std::string& text)
{
    const LasFile f = ParseLas(text);
    EXPECT_TRUE(f.problems.empty()) << ::testing::PrintToString(f.problems);
    ASSERT_FALSE(f.rows.empty());
    for (const std::vector<std::string>& row : f.rows) {
        ASSERT_GT(row.size(), FIRST_MILLIMETRE_COLUMN);
        EXPECT_NE(row[2], NULL_VALUE) << "a raw reading is missing";
        for (size_t c = FIRST_MILLIMETRE_COLUMN; c < row.size(); ++c) EXPECT_EQ(row[c], NULL_VALUE) << "column " << c;
    }
    EXPECT_NE(text.find("~Other information\r\nUNCALIBRATED"), std::string::npos);
}

// Item: no made-up values. Each way of having no usable calibration stops the log before the
// pass, naming the number and what to do, and leaves the folder as it was; --uncalibrated logs
// the raw readings with every millimetre curve NULL, no plot and no figures.
struct NoCalibration {
    const char* name;
    std::function<void(const HostHome&)> prepare;
    const char* reason;
};

void PrintTo(const NoCalibration& c, std::ostream* os) { *os << c.name; }

class WithoutCalibration : public ::testing::TestWithParam<NoCalibration> {};

TEST_P(WithoutCalibration, LogStopsBeforeThePassOrLogsRawReadingsOnly)
{
    const NoCalibration& c = GetParam();
    HostHome home;
    c.prepare(home);
    home.Write("caliper.las", "an earlier log");
    const auto before = home.Snapshot();
    const std::vector<std::string> pass = {"log", "--number", "7", "--from", "1000", "--to", "1001"};

    const ProgramRun refused = home.Loghost(pass);
    EXPECT_EQ(refused.exitCode, EXIT_FAILED) << refused.Transcript();
    EXPECT_NE(refused.err.find("instrument 7 has no usable calibration: "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(c.reason), std::string::npos) << refused.err;
    for (const char* advice : {"calibr register", "loghost calibrate --number 7", "calibr set КЛ-58-Р 7", "--uncalibrated"}) {
        EXPECT_NE(refused.err.find(advice), std::string::npos) << advice << " in\n" << refused.err;
    }
    EXPECT_EQ(refused.out.find("is up"), std::string::npos) << "the pass began:\n" << refused.out;
    EXPECT_EQ(home.Snapshot(), before);

    const ProgramRun raw = home.Loghost(Plus(pass, {"--uncalibrated", "--record", "raw.tlm"}));
    ASSERT_EQ(raw.exitCode, 0) << raw.Transcript();
    EXPECT_NE(raw.out.find("logging the raw readings only"), std::string::npos) << raw.out;
    EXPECT_NE(raw.out.find("uncalibrated: no diameters, no volume"), std::string::npos) << raw.out;
    EXPECT_EQ(raw.out.find("summary:"), std::string::npos) << raw.out;
    EXPECT_EQ(raw.out.find("hole volume"), std::string::npos) << raw.out;
    ExpectUncalibratedLas(home.Read("caliper.las"));
    EXPECT_FALSE(std::filesystem::exists(home.Path("caliper.png")));

    // A replay of that pass follows the same rule.
    const ProgramRun replay = home.Loghost({"replay", "raw.tlm", "--las", "again.las"});
    EXPECT_EQ(replay.exitCode, EXIT_FAILED) << replay.Transcript();
    EXPECT_NE(replay.err.find("instrument 7 has no usable calibration"), std::string::npos) << replay.err;
    EXPECT_FALSE(std::filesystem::exists(home.Path("again.las")));
    const ProgramRun rawReplay = home.Loghost({"replay", "raw.tlm", "--las", "again.las", "--uncalibrated"});
    ASSERT_EQ(rawReplay.exitCode, 0) << rawReplay.Transcript();
    ExpectUncalibratedLas(home.Read("again.las"));
}

INSTANTIATE_TEST_SUITE_P(
    Host, WithoutCalibration,
    ::testing::Values(
        // The README's own order: nothing registered yet, so Setup cannot read any coefficients
        // and the driver keeps its zeros with the calibrated channels on.
        NoCalibration{"NoLibraryRegistered", [](const HostHome&) {}, "Невозможно получить тарировочные коэффициенты"},
        // A registered library without a record for the number: Setup switches the radii off.
        NoCalibration{"NoRecordForTheNumber", [](const HostHome& h) { GiveCoefficients(h, "8"); },
                      "switched the calibrated radii off"},
        // A record whose slopes are all 0 maps every reading to b_i.
        NoCalibration{"EverySlopeZero",
                      [](const HostHome& h) {
                          ASSERT_EQ(h.Calibr({"register"}).exitCode, 0);
                          ASSERT_EQ(h.Calibr({"set", TYPE, "7", "0", "110", "0", "110", "0", "110", "0", "110"}).exitCode, 0);
                      },
                      "every coefficient a1..a4 is 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Item: the README's commands in their order. A newcomer who calibrates first is told the one
// command that comes before; the toolkit's own chatter never reaches the terminal.
TEST(HostFirstSteps, CalibrateBeforeRegisteringNamesTheCommandThatComesFirst)
{
    HostHome home;
    const ProgramRun run = home.Loghost({"calibrate", "--number", "1207"});
    EXPECT_EQ(run.exitCode, EXIT_FAILED) << run.Transcript();
    EXPECT_NE(run.err.find("run \"calibr register\" first"), std::string::npos) << run.err;
    for (const char* chatter : {"propagateSizeHints", "QStandardPaths", "XDG_RUNTIME_DIR"}) {
        EXPECT_EQ(run.err.find(chatter), std::string::npos) << chatter << " in\n" << run.err;
        EXPECT_EQ(run.out.find(chatter), std::string::npos) << chatter << " in\n" << run.out;
    }
    EXPECT_TRUE(home.Snapshot().empty());

    ASSERT_EQ(home.Calibr({"register"}).exitCode, 0);
    const ProgramRun calibrated = home.Loghost({"calibrate", "--number", "1207"});
    EXPECT_EQ(calibrated.exitCode, 0) << calibrated.Transcript();
    EXPECT_EQ(calibrated.err.find("propagateSizeHints"), std::string::npos) << calibrated.err;

    const ProgramRun help = home.Calibr({"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.Transcript();
    EXPECT_TRUE(help.out.starts_with("usage: calibr")) << help.out;
}

// Item: the ring radii asked for. The number is typed first and its reload lets the radii typed
// after it stand: the tool goes into rings of 150 and 120 mm, and the coefficients are the
// simulated tool's own.
TEST(HostCalibration, RingRadiiOtherThanTheDefaultsAreTheOnesCalibratedIn)
{
    HostHome home;
    ASSERT_EQ(home.Calibr({"register"}).exitCode, 0);
    const ProgramRun run = home.Loghost({"calibrate", "--number", "1207", "--ring1", "150", "--ring2", "120"});
    ASSERT_EQ(run.exitCode, 0) << run.Transcript();
    EXPECT_NE(run.out.find("placed in a ring of 150 mm\nring 1 recorded"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("placed in a ring of 120 mm\nring 2 recorded"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("ring of 200 mm"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("ring of 100 mm"), std::string::npos) << run.out;
    // "  a1 = 1.2567...   (1.257306)   b1 = 31.04...   (30.9753)"
    const std::regex line(R"(a(\d) = (\S+)\s+\((\S+)\)\s+b\d = (\S+)\s+\((\S+)\))");
    int arms = 0;
    for (auto m = std::sregex_iterator(run.out.begin(), run.out.end(), line); m != std::sregex_iterator(); ++m, ++arms) {
        EXPECT_NEAR(std::stod((*m)[2]), std::stod((*m)[3]), 0.005) << "a" << (*m)[1];
        EXPECT_NEAR(std::stod((*m)[4]), std::stod((*m)[5]), 0.5) << "b" << (*m)[1];
    }
    EXPECT_EQ(arms, 4) << run.out;
}

// Item: bad input gets a clear error, exit 1 or the usage exit, and nothing half-done.
struct BadInput {
    const char* name;
    std::vector<std::string> args;
    const char* says;
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class RefusedOption : public ::testing::TestWithParam<BadInput> {};

TEST_P(RefusedOption, IsAUsageErrorAndTouchesNothing)
{
    const BadInput& c = GetParam();
    HostHome home;
    home.Write("x", "an earlier file");
    const auto before = home.Snapshot();
    const ProgramRun run = home.Loghost(c.args);
    EXPECT_EQ(run.exitCode, EXIT_USAGE) << run.Transcript();
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with("; see loghost --help\n")) << run.err;
    EXPECT_EQ(home.Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Host, RefusedOption,
    ::testing::Values(
        BadInput{"Emoji", {"log", "--number", "😀"}, "bad value for --number"},
        BadInput{"Cjk", {"calibrate", "--number", "中文"}, "bad value for --number"},
        BadInput{"EmptyNumber", {"log", "--number", ""}, "bad value for --number"},
        BadInput{"DropBeyondTheProgram", {"log", "--fault", "drop-line:620"}, "bad value for --fault"},
        BadInput{"DepthBeyond100Km", {"log", "--from", "1e15"}, "bad value for --from"},
        BadInput{"OverflowingSteps", {"log", "--from", "-9e15", "--to", "9e15", "--step", "1e15"}, "bad value for --from"},
        BadInput{"TooManyRows", {"log", "--from", "-99999", "--to", "99999", "--step", "0.001"}, "more than --max-rows"},
        BadInput{"LongerThanADay", {"log", "--rate", "0.01"}, "more than a day"},
        BadInput{"FromEqualsTo", {"log", "--from", "1000", "--to", "1000"}, "the same depth"},
        BadInput{"SameFileTwice", {"log", "--las", "x", "--record", "x"}, "name the same file x"},
        BadInput{"SameFileByAnotherName", {"log", "--las", "x", "--png", "./x"}, "name the same file"},
        BadInput{"OutputOverTheRecording", {"replay", "x", "--las", "x"}, "names the recording being read"}),
    [](const auto& info) { return std::string(info.param.name); });

// A device takes any number of outputs, written directly.
TEST(HostOutputs, DeviceTakesSeveralOutputs)
{
    HostHome home;
    GiveCoefficients(home, "1");
    const ProgramRun run = home.Loghost(
        {"log", "--from", "1000", "--to", "1001", "--las", "/dev/null", "--png", "/dev/null", "--record", "/dev/null"});
    EXPECT_EQ(run.exitCode, 0) << run.Transcript();
    EXPECT_TRUE(home.Snapshot().empty()) << ::testing::PrintToString(home.OutputFiles());
}

TEST(HostNumber, OneTheDriverRefusesStopsTheRun)
{
    HostHome home;
    GiveCoefficients(home, "1");
    const ProgramRun run = home.Loghost({"log", "--number", std::string(100, '7'), "--from", "1000", "--to", "1001"});
    EXPECT_EQ(run.exitCode, EXIT_FAILED) << run.Transcript();
    EXPECT_NE(run.err.find("the driver refused the instrument number (100 bytes)"), std::string::npos) << run.err;
    EXPECT_TRUE(home.Snapshot().empty()) << ::testing::PrintToString(home.OutputFiles());
}

class RefusedByCalibr : public ::testing::TestWithParam<BadInput> {};

// The store and the registration stay as they were; the folder gains nothing.
TEST_P(RefusedByCalibr, WithItsReasonAndNothingStored)
{
    const BadInput& c = GetParam();
    HostHome home;
    GiveCoefficients(home, "1");
    std::filesystem::create_directory(home.Path("folder"));
    home.Write("not-a-library.so", "\x7F" "ELF but not really");
    const std::string store = home.Read("data/calibr/Calibr.sqlite");
    const std::string registry = home.Read("config/kl58r/registry.sqlite");
    ASSERT_FALSE(store.empty());
    ASSERT_FALSE(registry.empty());
    const auto before = home.Snapshot();

    const ProgramRun run = home.Calibr(c.args);
    EXPECT_EQ(run.exitCode, EXIT_FAILED) << run.Transcript();
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(home.Read("data/calibr/Calibr.sqlite"), store);
    EXPECT_EQ(home.Read("config/kl58r/registry.sqlite"), registry);
    EXPECT_EQ(home.Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Calibr, RefusedByCalibr,
    ::testing::Values(
        BadInput{"EmptyNumber", {"set", TYPE, "", "1", "0", "1", "0", "1", "0", "1", "0"}, "must not be empty"},
        BadInput{"EmojiNumber", {"set", TYPE, "😀", "1", "0", "1", "0", "1", "0", "1", "0"}, "code page 1251 cannot hold"},
        BadInput{"CjkNumberShown", {"show", TYPE, "中文"}, "code page 1251 cannot hold"},
        BadInput{"NumberOf100", {"set", TYPE, std::string(100, '7'), "1", "0", "1", "0", "1", "0", "1", "0"},
                  "100 characters, more than 99"},
        BadInput{"NotANumber", {"set", TYPE, "1", "nan", "0", "1", "0", "1", "0", "1", "0"}, "a1: \"nan\" is not a finite number"},
        BadInput{"Infinite", {"set", TYPE, "1", "1", "0", "inf", "0", "1", "0", "1", "0"}, "a2: \"inf\" is not a finite number"},
        BadInput{"ImportAFolder", {"import", "folder"}, "cannot read folder: Is a directory"},
        BadInput{"ImportNothing", {"import", "nowhere.csv"}, "cannot read nowhere.csv: No such file or directory"},
        BadInput{"RegisterNoLibrary", {"register", "not-a-library.so"}, "is no loadable library"},
        BadInput{"RegisterAnotherLibrary", {"register", KL58_PLATFORM_LIBRARY}, "exports no DllGetClassObject"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalibrStore, OneItCannotOpenIsNamedWithTheReason)
{
    HostHome home;
    std::filesystem::create_directories(home.Path("data/calibr"));
    home.Write("data/calibr/Calibr.sqlite", "these bytes are no database at all, not even close to one");
    ProgramRun run = home.Calibr({"list"});
    EXPECT_EQ(run.exitCode, EXIT_FAILED) << run.Transcript();
    EXPECT_NE(run.err.find("Calibr.sqlite: reading the header: file is not a database"), std::string::npos) << run.err;
    EXPECT_EQ(home.Read("data/calibr/Calibr.sqlite"), "these bytes are no database at all, not even close to one");

    std::filesystem::remove(home.Path("data/calibr/Calibr.sqlite"));
    std::filesystem::create_directory(home.Path("data/calibr/Calibr.sqlite"));
    run = home.Calibr({"list"});
    EXPECT_EQ(run.exitCode, EXIT_FAILED) << run.Transcript();
    EXPECT_NE(run.err.find("Calibr.sqlite: unable to open database file: Is a directory"), std::string::npos) << run.err;
}

// Item: outputs are safe. A run that fails or is stopped leaves every earlier file as it was and
// no temporary file; the recording of the frames taken before the stop is kept, complete.
class EarlierFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        GiveCoefficients(home, "1");
        for (const char* name : {"caliper.las", "caliper.png", "truth.csv"}) home.Write(name, std::string("earlier ") + name);
        before = home.Snapshot();
    }
    HostHome home;
    std::map<std::string, std::string> before;
};

TEST_F(EarlierFiles, StayWhenTheRunFails)
{
    // The plot cannot be written (its folder does not exist): the log, the truth file and the
    // recording must not be left either.
    for (const std::vector<std::string>& failing :
         {std::vector<std::string>{"log", "--from", "1000", "--to", "1002", "--png", "nowhere/caliper.png"},
          std::vector<std::string>{"log", "--fault", "alter-line:37"}}) {
        const ProgramRun run = home.Loghost(Plus(failing, {"--record", "pass.tlm", "--truth", "truth.csv"}));
        EXPECT_EQ(run.exitCode, EXIT_FAILED) << run.Transcript();
        EXPECT_EQ(home.Snapshot(), before);
    }
}

TEST_F(EarlierFiles, StayWhenTheRunIsStoppedAndTheRecordingIsKept)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // Stopped once the pass has recorded a good part of its frames.
        // The names the log is written under meanwhile: one temporary name beside its own.
        std::set<std::string> lasNames;
        const auto recording = [this, &lasNames](const ProgramRun&) {
            for (const auto& entry : std::filesystem::directory_iterator(home.folder)) {
                const std::string name = entry.path().filename().string();
                if (name.starts_with("caliper.las.")) lasNames.insert(name);
                // The file holds what was written out: with its header, beyond 100 records.
                if (name.starts_with("pass.tlm.tmp-") && entry.file_size() > 101 * host::TELEMETRY_RECORD_BYTES + 64) return true;
            }
            return false;
        };
        const ProgramRun run = home.Run(KL58_LOGHOST, {"log", "--rate", "200", "--record", "pass.tlm", "--truth", "truth.csv"},
                                        StopRule{signal, recording});
        EXPECT_EQ(run.exitCode, 128 + signal) << run.Transcript();
        EXPECT_NE(run.err.find(signal == SIGTERM ? "stopped by SIGTERM" : "stopped by SIGINT"), std::string::npos) << run.err;
        ASSERT_FALSE(lasNames.empty());
        for (const std::string& name : lasNames) {
            EXPECT_TRUE(name.starts_with("caliper.las.tmp-") && name.find(".tmp-", 12) == std::string::npos) << name;
        }
        std::map<std::string, std::string> after = home.Snapshot();
        ASSERT_TRUE(after.count("pass.tlm")) << ::testing::PrintToString(home.OutputFiles());
        const std::string kept = after["pass.tlm"];
        after.erase("pass.tlm");
        EXPECT_EQ(after, before);
        // Closed properly: its frame count is written and matches its records.
        host::TelemetryReader reader(home.Path("pass.tlm"));
        EXPECT_GT(reader.Info().frameCount, 100);
        host::TelemetryRecord r;
        while (reader.Next(r)) {
        }
        EXPECT_EQ(reader.FramesRead(), reader.Info().frameCount);
        EXPECT_NE(run.err.find("the recording pass.tlm is kept (" + std::to_string(reader.FramesRead()) + " frames)"),
                  std::string::npos) << run.err;
        std::filesystem::remove(home.Path("pass.tlm"));
    }
}

// The operator's console takes the same signals: a session that logs out stops it as a stop on
// the terminal does, with no temporary file left behind.
TEST_F(EarlierFiles, StayWhenTheConsoleIsStopped)
{
    // The console waits for the operator in the driver's selection dialog: stopped there, it
    // ends as a stopped run does instead of ignoring the signal.
    const auto started = [](const ProgramRun& sofar) { return sofar.err.find("driver module") != std::string::npos; };
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const ProgramRun run = home.Run(KL58_LOGHOST, {"--gui", "log", "--truth", "truth.csv"}, StopRule{signal, started});
        EXPECT_EQ(run.exitCode, 128 + signal) << run.Transcript();
        EXPECT_NE(run.err.find(signal == SIGTERM ? "stopped by SIGTERM" : "stopped by SIGINT"), std::string::npos) << run.err;
        EXPECT_EQ(home.Snapshot(), before);
    }
}

// Item: recordings are taken as they are.
class Recording : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home = new HostHome;
        GiveCoefficients(*home, "1");
        made = home->Loghost({"log", "--from", "1000", "--to", "1010", "--record", "pass.tlm", "--las", "made.las", "--no-png"});
    }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }
    void SetUp() override { ASSERT_EQ(made.exitCode, 0) << made.Transcript(); }

    static HostHome* home;
    static ProgramRun made;
};

HostHome* Recording::home = nullptr;
ProgramRun Recording::made;

TEST_F(Recording, CutShortByAPowerFailureReplaysItsCompleteFramesWithAWarning)
{
    std::string bytes = home->Read("pass.tlm");
    int64_t count = 0;
    std::memcpy(&count, bytes.data() + COUNT_AT, sizeof count);
    ASSERT_GT(count, 100);
    // As the power failure leaves it: count -1, the last record half written.
    const int64_t unknown = -1;
    std::memcpy(bytes.data() + COUNT_AT, &unknown, sizeof unknown);
    bytes.resize(bytes.size() - host::TELEMETRY_RECORD_BYTES / 2);
    home->Write("cut.tlm", bytes);

    const ProgramRun run = home->Loghost({"replay", "cut.tlm", "--las", "cut.las", "--no-png"});
    ASSERT_EQ(run.exitCode, 0) << run.Transcript();
    EXPECT_NE(run.err.find("warning: cut.tlm was cut short"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("ends in a partial frame record (12 of 24 bytes"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("frames: " + std::to_string(count - 1) + " converted"), std::string::npos) << run.out;
    const LasFile cut = ParseLas(home->Read("cut.las"));
    const LasFile whole = ParseLas(home->Read("made.las"));
    EXPECT_TRUE(cut.problems.empty());
    // The last frame is the last depth's: the log lacks it, or holds an earlier frame there.
    ASSERT_FALSE(cut.rows.empty());
    EXPECT_LE(cut.rows.size(), whole.rows.size());
    EXPECT_GE(cut.rows.size() + 1, whole.rows.size());
}

// Two frames of a real recording (header 43 bytes, with the number "1"), put at 1000 m and at
// 1,000,000 m: 91 bytes.
std::string JumpingRecording(const std::string& recording)
{
    uint16_t headerLength = 0;
    std::memcpy(&headerLength, recording.data() + 10, sizeof headerLength);
    std::string bytes = recording.substr(0, headerLength);
    const int64_t count = 2;
    std::memcpy(bytes.data() + COUNT_AT, &count, sizeof count);
    int i = 0;
    for (const int32_t depth : {1000000, 1000000000}) {
        std::string record = recording.substr(headerLength + host::TELEMETRY_RECORD_BYTES * (100 + i++), host::TELEMETRY_RECORD_BYTES);
        std::memcpy(record.data(), &depth, sizeof depth);
        bytes += record;
    }
    return bytes;
}

TEST_F(Recording, WhoseDepthJumpsStopsAtTheGapOrTheRowBound)
{
    const std::string bytes = JumpingRecording(home->Read("pass.tlm"));
    ASSERT_EQ(bytes.size(), 91u);
    home->Write("jump.tlm", bytes);
    const auto before = home->Snapshot();

    const ProgramRun gap = home->Loghost({"replay", "jump.tlm", "--las", "jump.las"});
    EXPECT_EQ(gap.exitCode, EXIT_FAILED) << gap.Transcript();
    EXPECT_NE(gap.err.find("the depth jumps from 1000.000 m to 1000000.000 m, more than the largest gap of 100.000 m"),
              std::string::npos) << gap.err;
    EXPECT_EQ(home->Snapshot(), before);

    const ProgramRun rows = home->Loghost({"replay", "jump.tlm", "--las", "jump.las", "--max-gap", "1000000"});
    EXPECT_EQ(rows.exitCode, EXIT_FAILED) << rows.Transcript();
    EXPECT_NE(rows.err.find("the log would have more than 2000000 depth rows (from 1000.000 m to 1000000.000 m"),
              std::string::npos) << rows.err;
    EXPECT_EQ(home->Snapshot(), before);
}

// The host's numbers under an operator's Russian locale read as under "C": the same LAS, byte
// for byte, with "BS.MM 215.9", and the same figures in the summary.
TEST_F(Recording, LogUnderARussianLocaleIsTheSameAsUnderC)
{
    HostHome& h = *home;
    const std::vector<std::string> pass = {"log", "--from", "1000", "--to", "1005", "--date", "2024-05-17", "--no-png"};
    const ProgramRun c = h.Loghost(Plus(pass, {"--las", "c.las"}));
    h.environment["LC_ALL"] = "ru_RU.UTF-8";
    const ProgramRun ru = h.Loghost(Plus(pass, {"--las", "ru.las"}));
    h.environment.erase("LC_ALL");
    ASSERT_EQ(c.exitCode, 0) << c.Transcript();
    ASSERT_EQ(ru.exitCode, 0) << ru.Transcript();
    // The calibration's date follows the operator's locale, as the platform's default date format
    // does; every number is the same.
    const auto numbers = [](std::string las) {
        return std::regex_replace(las, std::regex("; Data kalibrovki kavernomera [^\r]*"), "; (date)");
    };
    const std::string las = h.Read("ru.las");
    EXPECT_EQ(numbers(las), numbers(h.Read("c.las")));
    EXPECT_TRUE(std::regex_search(las, std::regex(R"(BS\.MM +215\.9 :)"))) << las.substr(0, 2000);
    // The summary in the locale's language, Russian here, with the same numbers in the same order.
    const auto summaryNumbers = [](const std::string& out, const std::string& heading) {
        std::vector<std::string> numbers;
        const size_t at = out.find(heading);
        if (at == std::string::npos) return numbers;
        const std::string summary = out.substr(at);
        const std::regex number(R"(-?\b[0-9]+(\.[0-9]+)?)");  // not the 3 of "m3"
        for (auto it = std::sregex_iterator(summary.begin(), summary.end(), number); it != std::sregex_iterator(); ++it) {
            numbers.push_back(it->str());
        }
        return numbers;
    };
    const std::vector<std::string> english = summaryNumbers(c.out, "summary:");
    ASSERT_FALSE(english.empty()) << c.out;
    EXPECT_EQ(summaryNumbers(ru.out, "сводка:"), english) << ru.out;
}

}  // namespace
}  // namespace kl58::test
