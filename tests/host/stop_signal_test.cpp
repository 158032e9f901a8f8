// SIGTERM and SIGINT at moments spread over every phase of a logging run (the bring-up, the pass,
// the drawing of the plot and the PDF, the files put in place) over the complete files of an
// earlier run, a complete recording among them; and a second signal, which ends the process at
// once. loghost runs as a process in a scratch folder, as a supervisor would stop it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "host/host_home.h"
#include "hostio/telemetry_file.h"

namespace kl58::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int EXIT_OK = 0;
constexpr int EXIT_SIGNAL_BASE = 128;
// The pass: 30,001 depths at the host's own pace, with a plot and a PDF to draw at its end.
constexpr int64_t PASS_FRAMES_AT_LEAST = 30001;
const std::vector<std::string> LOG = {"log",    "--rate", "0",           "--from", "1000",          "--to",
                                      "4000",   "--png",  "caliper.png", "--pdf",  "caliper.pdf",   "--record",
                                      "pass.tlm"};
// The earlier run's files the runs here must leave as they were when they are stopped.
const std::vector<std::string> EARLIER = {"caliper.las", "caliper.png", "caliper.pdf", "pass.tlm"};

// Where in the run a stop lands: after the text that opens the phase, by up to some milliseconds.
struct Phase {
    const char* name;
    const char* opensWith;  // on the standard error or output
    int spreadMs;
};
const Phase BRING_UP{"bring-up", "driver module", 400};
const Phase PASS{"pass", "logging: 20%", 120};
const Phase OUTPUT{"drawing and finishing", "logging: 100%", 500};
const Phase PLACED{"files in place", "LAS: caliper.las", 20};

struct Moment {
    const Phase* phase;
    int delayMs;
    int signal;
    int times;  // 2: a second signal right after the first
};

bool Printed(const ProgramRun& run, const char* text)
{
    return run.err.find(text) != std::string::npos || run.out.find(text) != std::string::npos;
}

// Every record of a recording: the frames read, and whether its count was written.
struct Replayed {
    int64_t frames = 0;
    int64_t counted = host::TELEMETRY_COUNT_UNKNOWN;
};
Replayed ReadWhole(const std::filesystem::path& path)
{
    host::TelemetryReader reader(path);
    host::TelemetryRecord r{};
    while (reader.Next(r)) {
    }
    return {reader.FramesRead(), reader.Info().frameCount};
}

void NoTemporaryFiles(const HostHome& home)
{
    for (const std::string& name : home.OutputFiles()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

class StopSignals : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(home.Calibr({"register"}).exitCode, 0);
        ASSERT_EQ(home.Calibr({"set", "КЛ-58-Р", "1", "1.25", "31", "1.18", "31", "1.2", "32", "1.25", "32"}).exitCode, 0);
        // The earlier run: complete files, its recording among them.
        const ProgramRun earlier = home.Loghost({"log", "--from", "1000", "--to", "1005", "--png", "caliper.png", "--pdf",
                                                 "caliper.pdf", "--record", "pass.tlm"});
        ASSERT_EQ(earlier.exitCode, EXIT_OK) << earlier.Transcript();
        for (const std::string& name : EARLIER) before[name] = home.Read(name);
    }

    // Puts the earlier run's files back after a run that completed over them.
    void PutBack() const
    {
        for (const auto& [name, bytes] : before) home.Write(name, bytes);
    }

    // Runs the log and stops it at `m`; what it had printed when the signal went, if it went.
    ProgramRun Stop(const Moment& m, std::optional<ProgramRun>& atSignal) const
    {
        std::optional<Clock::time_point> opened;
        const auto when = [&](const ProgramRun& sofar) {
            if (!opened && Printed(sofar, m.phase->opensWith)) opened = Clock::now();
            if (!opened || Clock::now() - *opened < std::chrono::milliseconds(m.delayMs)) return false;
            atSignal = sofar;
            return true;
        };
        return home.Run(KL58_LOGHOST, LOG, StopRule{m.signal, when, m.times});
    }

    HostHome home;
    std::map<std::string, std::string> before;
};

TEST_F(StopSignals, AtAnyMomentLeaveEarlierFilesOrCompleteOnes)
{
    // Moments drawn at random within each phase, the same on every run of the test.
    std::mt19937 random(20240101);
    std::vector<Moment> moments;
    const auto add = [&](const Phase& phase, int count, int times) {
        std::uniform_int_distribution<int> delay(0, phase.spreadMs);
        for (int i = 0; i < count; ++i) {
            moments.push_back(Moment{&phase, delay(random), moments.size() % 2 ? SIGINT : SIGTERM, times});
        }
    };
    add(BRING_UP, 4, 1);
    add(PASS, 5, 1);
    add(OUTPUT, 10, 1);
    add(PLACED, 2, 1);
    add(PASS, 1, 2);
    add(OUTPUT, 2, 2);

    // What became of the stops, by the phase they landed in.
    std::map<std::string, std::map<std::string, int>> table;
    for (const Moment& m : moments) {
        SCOPED_TRACE(std::string(m.phase->name) + " +" + std::to_string(m.delayMs) + " ms, signal " +
                     std::to_string(m.signal) + " x" + std::to_string(m.times));
        std::optional<ProgramRun> atSignal;
        const ProgramRun run = Stop(m, atSignal);
        NoTemporaryFiles(home);
        if (!atSignal) {
            // The run was over before the moment came.
            ++table["after the run"]["completed"];
            EXPECT_EQ(run.exitCode, EXIT_OK) << run.Transcript();
            EXPECT_TRUE(m.phase == &OUTPUT || m.phase == &PLACED) << run.Transcript();
            PutBack();
            continue;
        }
        const bool feedEnded = Printed(*atSignal, OUTPUT.opensWith);
        const bool placed = Printed(*atSignal, PLACED.opensWith);
        const std::string landed = placed ? PLACED.name : feedEnded ? OUTPUT.name : Printed(*atSignal, "logging:") ? PASS.name : BRING_UP.name;
        EXPECT_EQ(run.err.find("nothing was written"), std::string::npos) << run.err;
        const std::filesystem::path kept = home.Path("pass.interrupted-1.tlm");

        if (run.exitCode == EXIT_OK) {
            // Only a stop that came once the files were being put in place lets the run complete.
            ++table[landed]["completed"];
            EXPECT_TRUE(feedEnded) << run.Transcript();
            EXPECT_EQ(m.times, 1);
            EXPECT_NE(run.out.find("LAS: caliper.las (30001 depths"), std::string::npos) << run.Transcript();
            if (!placed) {
                EXPECT_NE(run.err.find("came while the pass's files were put in place: they are complete"), std::string::npos)
                    << run.Transcript();
            }
            const Replayed recording = ReadWhole(home.Path("pass.tlm"));
            EXPECT_EQ(recording.frames, recording.counted);
            EXPECT_GE(recording.frames, PASS_FRAMES_AT_LEAST);
            EXPECT_FALSE(std::filesystem::exists(kept));
            PutBack();
            continue;
        }
        ++table[landed][m.times == 2 ? "ended at once" : "stopped"];
        EXPECT_EQ(run.exitCode, EXIT_SIGNAL_BASE + m.signal) << run.Transcript();
        for (const std::string& name : EARLIER) EXPECT_EQ(home.Read(name), before.at(name)) << name;
        if (m.times == 1) {
            EXPECT_NE(run.err.find(std::string("stopped by ") + (m.signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                   " before the run's files were complete: none of them was put in place"),
                      std::string::npos)
                << run.err;
        }
        if (landed == BRING_UP.name && !Printed(run, "logging:")) {
            EXPECT_FALSE(std::filesystem::exists(kept)) << "no frame, no recording";
            continue;
        }
        // The frames taken are kept beside the earlier recording, which stays as it was.
        ASSERT_TRUE(std::filesystem::exists(kept)) << run.Transcript();
        const Replayed recording = ReadWhole(kept);
        EXPECT_GT(recording.frames, 0);
        if (m.times == 1) {
            EXPECT_EQ(recording.frames, recording.counted);
            EXPECT_NE(run.err.find("the recording " + kept.filename().string() + " is kept (" +
                                   std::to_string(recording.frames) +
                                   " frames; pass.tlm was there already and is left as it was): replay it with"),
                      std::string::npos)
                << run.err;
            // Stopped while the outputs were drawn: every frame of the pass is in it.
            if (landed == OUTPUT.name) {
                EXPECT_GE(recording.frames, PASS_FRAMES_AT_LEAST);
            }
        }
        std::filesystem::remove(kept);
    }
    std::string shown;
    for (const auto& [phase, outcomes] : table) {
        shown += phase + ":";
        for (const auto& [outcome, count] : outcomes) shown += " " + outcome + " " + std::to_string(count);
        shown += "\n";
    }
    std::printf("%s", shown.c_str());
    // The stops that matter landed where they were meant to: in the pass and while drawing.
    EXPECT_GT(table[PASS.name]["stopped"], 0) << shown;
    EXPECT_GT(table[OUTPUT.name]["stopped"], 0) << shown;
    EXPECT_GT(table[OUTPUT.name]["ended at once"], 0) << shown;
}

}  // namespace
}  // namespace kl58::test
