// The logging job in the test process, without a window: the real module loaded by dlopen, the
// simulated tool, Setup answered as an operator would, a calibration made by loghost beforehand
// in a scratch home of the test's own. The job driven as the console drives it (Start, its watch
// running the rest) writes what the terminal's run writes; and the console's passes that are
// about the pass (a bring-up refused, a stop part-way, a pass given up, a replay of a recording
// that was cut or has a gap) are the job's own, with its events.
#include "host/logging_job.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/event_wait.h"
#include "host/host_home.h"
#include "host/in_process_host.h"
#include "host/log_job.h"
#include "host/output_files.h"
#include "hostio/summary_report.h"
#include "hostio/telemetry_file.h"
#include "kl58platform/c_numbers.h"
#include "kl58platform/com_runtime.h"

namespace {

using namespace kl58::host;
namespace fs = std::filesystem;

constexpr std::chrono::milliseconds PASS_TIMEOUT{60000};
constexpr int COUNT_AT = 16;  // int64 frame count in a recording's header

// What the job told, as the console takes it: the notes, the states, the frames and the rows.
class Recorded final : public JobEvents {
public:
    void Note(JobNote, const OperatorText& text) override { notes += text.English() + "\n"; }
    void StateChanged(JobState state) override { states.push_back(state); }
    void Frame(const SourceFrame&, const float* cells) override { cells ? ++converted : ++null; }
    bool FollowsRows() const override { return true; }
    void Row(const CaliperRow& row, const CaliperSummary&) override { rows.push_back(row); }

    std::string notes;
    std::vector<JobState> states;
    int64_t converted = 0;
    int64_t null = 0;
    std::vector<CaliperRow> rows;
};

class Job : public kl58::test::InProcessHost {
protected:
    // A short pass down, with its files named after `name`.
    static HostOptions Pass(const std::string& name, double rateHz = 0.0)
    {
        HostOptions o;
        o.command = HostCommand::Log;
        o.number = NUMBER;
        o.fromMm = 1000000;
        o.toMm = 1010000;
        o.rateHz = rateHz;
        o.las = home->Path(name + ".las");
        o.png = home->Path(name + ".png");
        o.recordTo = home->Path(name + ".tlm");
        o.well.well = "Тестовая-1";
        o.well.date = "2024-01-01";
        return o;
    }
    static HostOptions Replay(const std::string& recording, const std::string& name)
    {
        HostOptions o = Pass(name);
        o.command = HostCommand::Replay;
        o.recording = home->Path(recording);
        o.recordTo.clear();
        return o;
    }

    // The job started as the console starts it; true once it has ended (done or failed).
    bool RunToEnd(LoggingJob& job, const HostOptions& o) const
    {
        job.Open(o);
        job.Start();
        return RunEventsUntil([&] { return job.State() == JobState::Done || job.State() == JobState::Failed; },
                              PASS_TIMEOUT);
    }

};

// The LAS data rows (after ~A).
std::string DataRows(const std::string& las) { return las.substr(std::min(las.size(), las.find("~A"))); }

// The ~A line of a depth, as the file writes it.
std::string RowAt(const std::string& las, const std::string& depth)
{
    const size_t at = las.find("\r\n" + std::string(12 - depth.size(), ' ') + depth + " ");
    return at == std::string::npos ? std::string() : las.substr(at + 2, las.find("\r\n", at + 2) - at - 2);
}

TEST_F(Job, TheConsolesPathWritesTheRowsRecordingAndFiguresOfTheTerminalsRun)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    const CaliperLogResult terminal = RunLog(Pass("terminal"), *module, RunConsole{out, out});
    std::fclose(out);

    Recorded events;
    LoggingJob job(*module, op.get(), events);
    ASSERT_TRUE(RunToEnd(job, Pass("console"))) << events.notes;
    ASSERT_EQ(job.State(), JobState::Done) << job.ErrorText() << "\n" << events.notes;
    const JobReport& console = *job.Report();

    const std::string las = home->Read("console.las");
    ASSERT_NE(las.find("1010.000"), std::string::npos);
    EXPECT_EQ(DataRows(las), DataRows(home->Read("terminal.las")));
    EXPECT_EQ(home->Read("console.tlm"), home->Read("terminal.tlm"));
    EXPECT_GT(home->Read("console.tlm").size(), 100u * kl58::host::TELEMETRY_RECORD_BYTES);
    ASSERT_TRUE(console.log.figures && terminal.figures);
    EXPECT_EQ(SummaryReport(*console.log.figures, console.summary), SummaryReport(*terminal.figures, console.summary));
    EXPECT_EQ(console.log.rows, terminal.rows);
    EXPECT_EQ(console.log.rows, 101);
    EXPECT_EQ(console.log.framesTaken, terminal.framesTaken);
    EXPECT_EQ(console.recordedFrames, console.log.framesTaken);
    EXPECT_TRUE(fs::exists(home->Path("console.png")));
    // Every row went to the events too, in depth order.
    ASSERT_EQ(events.rows.size(), 101u);
    for (size_t i = 0; i < events.rows.size(); ++i) EXPECT_NEAR(events.rows[i].depthM, 1000.0 + 0.1 * i, 1e-9);
    EXPECT_EQ(events.states, (std::vector<JobState>{JobState::SettingUp, JobState::BringingUp, JobState::Logging, JobState::Done}));
}

TEST_F(Job, ABringUpRefusedByTheToolLogsNothing)
{
    HostOptions o = Pass("refused");
    ASSERT_TRUE(ParseLinkFault("alter-line:7", o.fault));
    Recorded events;
    LoggingJob job(*module, op.get(), events);
    ASSERT_TRUE(RunToEnd(job, o));
    ASSERT_EQ(job.State(), JobState::Failed);
    EXPECT_EQ(job.FailedIn(), JobState::BringingUp);
    try {
        std::rethrow_exception(job.Error());
    } catch (const InstrumentSilent& e) {
        EXPECT_TRUE(e.Report().starts_with("program upload rejected: ")) << e.Report();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not the tool's refusal: " << e.what();
    }
    EXPECT_NE(events.notes.find("fault on the link: "), std::string::npos) << events.notes;
    EXPECT_EQ(events.converted + events.null, 0);
    for (const char* file : {"refused.las", "refused.png", "refused.tlm"}) EXPECT_FALSE(fs::exists(home->Path(file))) << file;
}

TEST_F(Job, AStopPartWayCompletesTheFilesOfWhatWasLogged)
{
    HostOptions o = Pass("stopped", 400.0);
    o.toMm = 1400000;  // far longer than the test waits
    Recorded events;
    LoggingJob job(*module, op.get(), events);
    job.Open(o);
    job.Start();
    ASSERT_TRUE(RunEventsUntil([&] { return events.converted > 100; }, PASS_TIMEOUT)) << events.notes;
    job.Stop();
    ASSERT_EQ(job.State(), JobState::Done) << job.ErrorText();
    const JobReport& r = *job.Report();
    const std::string las = home->Read("stopped.las");
    // Complete: the header's stop depth is the last row's, every row of the report is in the file.
    const std::string lastDepth = std::to_string(1000 + (r.log.rows - 1) / 10) + "." + std::to_string((r.log.rows - 1) % 10) + "00";
    const size_t stop = las.find("STOP.M");
    ASSERT_NE(stop, std::string::npos);
    const std::string stopLine = las.substr(stop, las.find("\r\n", stop) - stop);
    EXPECT_NE(stopLine.find(" " + lastDepth + " "), std::string::npos) << stopLine << " against " << lastDepth;
    EXPECT_FALSE(RowAt(las, lastDepth).empty()) << lastDepth;
    EXPECT_EQ(las.substr(las.size() - 2), "\r\n");
    EXPECT_GT(r.log.rows, 10);  // a hundred frames, the lead-in's among them
    EXPECT_LT(r.log.rows, 4001);
    kl58::host::TelemetryReader reader(home->Path("stopped.tlm"));
    EXPECT_EQ(reader.Info().frameCount, events.converted + events.null);
    for (const std::string& name : home->OutputFiles()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(Job, APassGivenUpLeavesEarlierFilesAndKeepsTheRecording)
{
    HostOptions o = Pass("given-up", 400.0);
    o.toMm = 1400000;
    home->Write("given-up.las", "earlier log");
    home->Write("given-up.png", "earlier plot");
    Recorded events;
    {
        LoggingJob job(*module, op.get(), events);
        job.Open(o);
        job.Start();
        ASSERT_TRUE(RunEventsUntil([&] { return events.converted > 100; }, PASS_TIMEOUT)) << events.notes;
    }
    EXPECT_EQ(home->Read("given-up.las"), "earlier log");
    EXPECT_EQ(home->Read("given-up.png"), "earlier plot");
    for (const std::string& name : home->OutputFiles()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    kl58::host::TelemetryReader reader(home->Path("given-up.tlm"));
    EXPECT_EQ(reader.Info().frameCount, events.converted + events.null);
    EXPECT_NE(events.notes.find("the recording " + home->Path("given-up.tlm").string() + " is kept (" +
                                std::to_string(reader.Info().frameCount) + " frames)"),
              std::string::npos)
        << events.notes;
}

// An output kept on failure never goes over a file that is there: its own name when free, else
// the first free X.interrupted-N beside it.
TEST_F(Job, AKeptOutputTakesTheFirstFreeName)
{
    struct Case {
        std::vector<std::string> there;
        std::string keptAs;
    };
    for (const Case& c : {Case{{}, "kept.tlm"}, Case{{"kept.tlm"}, "kept.interrupted-1.tlm"},
                          Case{{"kept.tlm", "kept.interrupted-1.tlm"}, "kept.interrupted-2.tlm"}}) {
        SCOPED_TRACE(c.keptAs);
        for (const std::string& name : home->OutputFiles()) fs::remove(home->Path(name));
        for (const std::string& name : c.there) home->Write(name, "earlier " + name);
        {
            OutputFiles files;
            const fs::path temporary = files.Add(home->Path("kept.tlm"));
            files.Add(home->Path("kept.las"));
            kl58::test::WriteFile(temporary, "the frames taken");
            EXPECT_EQ(files.Keep(home->Path("kept.tlm")), home->Path(c.keptAs));
        }
        EXPECT_EQ(home->Read(c.keptAs), "the frames taken");
        for (const std::string& name : c.there) EXPECT_EQ(home->Read(name), "earlier " + name);
        EXPECT_FALSE(fs::exists(home->Path("kept.las")));
        EXPECT_EQ(home->OutputFiles().size(), c.there.size() + 1) << ::testing::PrintToString(home->OutputFiles());
    }
}

TEST_F(Job, AReplayOfARecordingCutShortWarnsAndTakesItsCompleteFrames)
{
    Recorded recorded;
    {
        LoggingJob job(*module, op.get(), recorded);
        ASSERT_TRUE(RunToEnd(job, Pass("whole")));
        ASSERT_EQ(job.State(), JobState::Done) << job.ErrorText();
    }
    // As a power failure leaves it: the count never written, the last record half written.
    std::string bytes = home->Read("whole.tlm");
    const int64_t unknown = -1;
    std::memcpy(bytes.data() + COUNT_AT, &unknown, sizeof unknown);
    bytes.resize(bytes.size() - kl58::host::TELEMETRY_RECORD_BYTES / 2);
    home->Write("cut.tlm", bytes);

    Recorded events;
    LoggingJob job(*module, op.get(), events);
    ASSERT_TRUE(RunToEnd(job, Replay("cut.tlm", "cut")));
    ASSERT_EQ(job.State(), JobState::Done) << job.ErrorText();
    EXPECT_NE(events.notes.find("warning: " + home->Path("cut.tlm").string() + " was cut short"), std::string::npos) << events.notes;
    EXPECT_NE(events.notes.find("ends in a partial frame record (12 of 24 bytes"), std::string::npos) << events.notes;
    EXPECT_EQ(job.Report()->log.framesTaken, recorded.converted + recorded.null - 1);
    // The frames before the cut give the rows they gave.
    const std::string cut = DataRows(home->Read("cut.las"));
    const std::string whole = DataRows(home->Read("whole.las"));
    ASSERT_GT(cut.size(), 1000u);
    const size_t lastRow = cut.rfind("\r\n", cut.size() - 3);
    EXPECT_EQ(cut.substr(0, lastRow), whole.substr(0, lastRow));
}

TEST_F(Job, AGapInARecordingIsGapRowsForEveryConsumer)
{
    Recorded recorded;
    {
        LoggingJob job(*module, op.get(), recorded);
        ASSERT_TRUE(RunToEnd(job, Pass("full")));
        ASSERT_EQ(job.State(), JobState::Done) << job.ErrorText();
    }
    {
        kl58::host::TelemetryReader in(home->Path("full.tlm"));
        kl58::host::TelemetryWriter out(home->Path("gap.tlm"), in.Info());
        kl58::host::TelemetryRecord r{};
        while (in.Next(r)) {
            if (r.depth < 1004100 || r.depth > 1004400) out.Append(r);
        }
        out.Close();
    }
    Recorded events;
    LoggingJob job(*module, op.get(), events);
    ASSERT_TRUE(RunToEnd(job, Replay("gap.tlm", "gap")));
    ASSERT_EQ(job.State(), JobState::Done) << job.ErrorText();
    EXPECT_EQ(job.Report()->log.rows, 101);
    const std::string las = home->Read("gap.las");
    ASSERT_EQ(events.rows.size(), 101u);
    for (const CaliperRow& row : events.rows) {
        const bool inGap = row.depthM > 1004.05 && row.depthM < 1004.45;
        EXPECT_EQ(std::isnan(row.radiiMm[0]), inGap) << row.depthM;
        const std::string line = RowAt(las, kl58::platform::NumberTextFixed(row.depthM, 3));
        ASSERT_FALSE(line.empty()) << row.depthM;
        EXPECT_EQ(line.find("-999.25") != std::string::npos, inGap) << line;
    }
    // The figures bridge the gap, as they did when the console worked it out for itself.
    ASSERT_TRUE(job.Report()->log.figures);
    EXPECT_NEAR(job.Report()->log.figures->bridgedM, 0.4, 1e-9);
    EXPECT_EQ(job.Report()->log.figures->skippedRows, 0);
}

}  // namespace
