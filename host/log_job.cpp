/*
 * Runs a log or a replay from the terminal by taking a LoggingJob through its steps in a fixed
 * order. With a job folder, the log hands its single-pass function to RunLoggingJob as a callback;
 * without one, and for a replay, that function is called directly. While a pass runs, the job
 * reports through TerminalEvents, and the finished report is printed afterwards. Warnings and the
 * progress line go to the error stream and results to the output, so the two can be redirected
 * apart.
 */
#include "host/log_job.h"

#include <cstdio>
#include <optional>

#include "host/dialog_operator.h"
#include "host/job_folder.h"
#include "host/logging_job.h"
#include "host/pass_outputs.h"
#include "host/progress_line.h"
#include "host/tool_line_link.h"
#include "hostio/summary_report.h"
#include "simulator/simulated_tool.h"

namespace kl58::host {
namespace {

// The job's events on the terminal: notes on the output or, as complaints, on the error stream;
// the instrument once it is up; the progress line while the frames are fed.
class TerminalEvents final : public JobEvents {
public:
    explicit TerminalEvents(const RunConsole& console) : m_console(console) {}

    // The job takes the events in its constructor, so it can be made known to them only
    // afterwards. StateChanged dereferences this pointer, so the call must come before the job
    // reaches its logging state.
    void Attach(LoggingJob& job) { m_job = &job; }
    void Note(JobNote kind, const OperatorText& note) override
    {
        const std::string text = note.English();
        if (kind == JobNote::Warning) {
            std::fprintf(m_console.err, "loghost: %s\n", text.c_str());
            return;
        }
        std::fprintf(m_console.out, "%s\n", text.c_str());
        // Flushed for each note, so that a redirected output shows it while the job is still
        // running.
        std::fflush(m_console.out);
    }
    void StateChanged(JobState state) override
    {
        if (state != JobState::Logging) return;
        // The progress line exists from this state on; until then Stepped and FeedEnded do
        // nothing.
        m_progress.emplace(m_job->IsReplay() ? "replaying" : "logging", m_console.err);
    }
    void Stepped(int64_t taken, int64_t total) override
    {
        if (m_progress) m_progress->Show(taken, total);
    }
    // Called by RunPass rather than by the job, between the end of the feed and the report, so
    // that the progress line is finished before the results are printed.
    void FeedEnded()
    {
        if (m_progress) m_progress->Done();
    }

private:
    // Held by reference: the console must outlive the events.
    const RunConsole& m_console;
    LoggingJob* m_job = nullptr;
    std::optional<ProgressLine> m_progress;
};

// What the pass wrote and how its frames fared, and the summary of the hole.
void PrintReport(const JobReport& r, const RunConsole& console)
{
    std::FILE* out = console.out;
    if (r.uncalibrated) std::fprintf(out, "%s\n", UNCALIBRATED_NOTE);
    // The casts to long long match %lld on platforms where the 64-bit integer type is a plain
    // long.
    std::fprintf(out, "LAS: %s (%lld depths, %zu curves besides the depth)\n", r.las.c_str(),
                 static_cast<long long>(r.log.rows), r.curves);
    if (r.recording) {
        // The frame count is dereferenced on the strength of `recording` alone, so a report that
        // sets one must set both.
        std::fprintf(out, "telemetry: %s (%lld frames)\n", r.recording->c_str(), static_cast<long long>(*r.recordedFrames));
    }
    std::fprintf(out, "frames: %lld converted", static_cast<long long>(r.log.framesTaken));
    // Counts of zero are left out: 1200 frames with 3 rejected print as "frames: 1200 converted, 3
    // rejected by the driver", and without losses the line ends after "converted".
    if (r.rejected) std::fprintf(out, ", %lld rejected by the driver", static_cast<long long>(r.rejected));
    if (r.log.framesOffGrid) std::fprintf(out, ", %lld off the depth step", static_cast<long long>(r.log.framesOffGrid));
    if (r.log.framesBehind) std::fprintf(out, ", %lld behind the log", static_cast<long long>(r.log.framesBehind));
    std::fprintf(out, "\n");
    // Without a calibration the diameters mean nothing, so a fixed note takes the place of the
    // plot, PDF and summary lines. Those lines also need the figures, and are left out when the
    // log has none.
    if (r.uncalibrated) {
        std::fprintf(out, "%s\n", UNCALIBRATED_SUMMARY);
    } else if (r.log.figures) {
        if (r.png) std::fprintf(out, "plot: %s\n", r.png->c_str());
        if (r.pdf) std::fprintf(out, "PDF: %s\n", r.pdf->c_str());
        std::fputs(SummaryReport(*r.log.figures, r.summary).c_str(), out);
    }
    std::fflush(out);
}

// What the line carried and what it cost.
void PrintLine(const LineCounts& c, std::FILE* out)
{
    std::fprintf(out, "line: %lld frames heard, %lld messages dropped (CRC, length or framing), %lld commands, %lld of them repeated, "
                      "%lld reconnects, %lld bring-ups; %lld frames not logged while the driver's filters settled after a loss\n",
                 static_cast<long long>(c.frames), static_cast<long long>(c.crcErrors), static_cast<long long>(c.commands), static_cast<long long>(c.repeats),
                 static_cast<long long>(c.reconnects), static_cast<long long>(c.bringUps),
                 static_cast<long long>(c.framesSettling));
    std::fflush(out);
}

// One run of the job, waiting on the event loop between its steps.
CaliperLogResult RunPass(const HostOptions& o, const DriverModule& module, const RunConsole& console)
{
    TerminalEvents events(console);
    std::optional<DialogOperator> op;
    // With the GUI no operator is made and the job gets a null pointer, which leaves the dialogs
    // to the person at the display.
    if (!o.gui) op.emplace(console.out, DialogOperator::Unscripted::Cancel);
    // The events and the operator are declared before the job, so they are destroyed after it and
    // stay valid for as long as it lives.
    LoggingJob job(module, op ? &*op : nullptr, events);
    events.Attach(job);
    job.Open(o);
    job.SetUp();
    // The bring-up started by SetUp has to end before the pass begins, since frames are to flow
    // only once the instrument is ready.
    job.WaitForBringUp();
    if (job.ToolUp()) std::fprintf(console.out, "%s\n", job.UpLine().English().c_str());
    job.BeginPass();
    job.WaitForFeed();
    events.FeedEnded();
    // The report is copied into a local, and the line's counts are read after Finish, so they
    // cover the whole pass.
    const JobReport report = job.Finish();
    PrintReport(report, console);
    if (job.Line()) PrintLine(job.Line()->Counts(), console.out);
    return report.log;
}

}  // namespace

CaliperLogResult RunLog(const HostOptions& o, const DriverModule& module, const RunConsole& console)
{
    HostOptions log = o;
    log.command = HostCommand::Log;
    if (!log.jobFolder.empty()) {
        // The lambda captures by reference, which holds because RunLoggingJob calls it before
        // returning. Each pass gets options derived from `log`, so the command set above reaches
        // them all.
        return RunLoggingJob(log, module.Version(), [&](const HostOptions& pass) { return RunPass(pass, module, console); }, console);
    }
    return RunPass(log, module, console);
}

CaliperLogResult RunReplay(const HostOptions& o, const DriverModule& module, const RunConsole& console)
{
    HostOptions replay = o;
    replay.command = HostCommand::Replay;
    // A replay is a single pass even when the options name a job folder: no header is merged and
    // no repeat pass follows.
    return RunPass(replay, module, console);
}

}  // namespace kl58::host
