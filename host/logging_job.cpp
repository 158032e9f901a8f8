/*
 * Drives one logging run through its states: the driver is set up against a simulated tool, a tool
 * behind a line or a recording, the bring-up is waited for, frames flow, and the outputs are put
 * in place. Frames go from the source through the feeder to the sink, which passes them to the
 * driver session and the log. The caller makes the steps in order, or calls Start and leaves
 * BeginPass and Finish to the watch timer. Output files stay staged until Finish commits them; a
 * failure in Finish or under the watch goes to Fail, which gives the run up.
 */
#include "host/logging_job.h"

#include <cmath>

#include "host/event_wait.h"
#include "host/frame_feeder.h"
#include "host/instrument_setup.h"
#include "host/output_files.h"
#include "host/pass_outputs.h"
#include "host/recorded_frames.h"
#include "host/simulated_frames.h"
#include "host/stop_signal.h"
#include "hostio/las_format.h"
#include "host/tool_line_link.h"
#include "host/tool_report.h"
#include "simulator/borehole_model.h"
#include "simulator/simulated_tool.h"

namespace kl58::host {
namespace {

// How often the job's watch looks at the bring-up and at the frames of a pass started by Start.
constexpr int WATCH_MS = 50;
// How long a tool behind a line has to say hello.
constexpr int LINE_CONNECT_MS = 10000;

}  // namespace

// The base class is built before m_report, so the message is made from the text before it is moved
// away.
InstrumentSilent::InstrumentSilent(std::string report)
    : HostError(OperatorText::Say("the instrument did not start: %1. It sends no data, so nothing was logged.").Arg(ToolReport(report))),
      m_report(std::move(report))
{
}

LoggingJob::LoggingJob(const DriverModule& module, DialogOperator* op, JobEvents& events)
    : m_module(module), m_op(op), m_events(events)
{
    // Only configured here; Start sets it running, so a job driven step by step never has
    // BeginPass or Finish called behind its caller's back.
    m_watch.setInterval(WATCH_MS);
    QObject::connect(&m_watch, &QTimer::timeout, [this] { Watch(); });
}

// After a finished run this does nothing more: Finish has already released the feeder, the sink,
// the log and the files.
LoggingJob::~LoggingJob() { Abandon(); }

void LoggingJob::Open(const HostOptions& pass)
{
    m_options = pass;
    m_number = pass.number.value_or(DEFAULT_INSTRUMENT_NUMBER);
    if (pass.command != HostCommand::Replay) return;
    // The recording is opened first: a file that is no recording ends the run before anything is
    // set up or written.
    auto recording = std::make_unique<RecordedFrames>(pass.recording);
    const TelemetryInfo& info = recording->Info();
    if (info.depthStep == 0) {
        throw HostError(OperatorText::Say("%1: the depth of this recording does not step evenly; a LAS file needs an even depth step")
                            .Arg(pass.recording.string()));
    }
    m_number = ReplayNumber(pass, info);
    // A replay takes its date from the recording unless the options name one; LogOptions falls
    // back on Today() only when it is still empty.
    if (m_options.well.date.empty()) m_options.well.date = DayOfRecording(pass.recording);
    // The plain pointer is taken before the move and stays valid while m_source owns the object.
    // IsReplay tests this pointer, so the job becomes a replay only once the depth step and the
    // number have been accepted.
    m_recording = recording.get();
    m_source = std::move(recording);
}

// The tool is given a bare pointer to the hole, so the hole is made first. m_hole is also declared
// before m_tool, which destroys it after the tool.
void LoggingJob::MakeTool()
{
    sim::BoreholeConfig holeConfig;
    holeConfig.bitSizeMm = m_options.bitSizeMm;
    holeConfig.seed = m_options.holeSeed;
    m_hole = std::make_unique<sim::BoreholeModel>(holeConfig);
    sim::SimulatedToolConfig toolConfig;
    toolConfig.serialNumber = m_number;
    toolConfig.noiseSeed = m_options.toolSeed;
    m_tool = std::make_unique<sim::SimulatedTool>(toolConfig, m_hole.get());
}

void LoggingJob::MakeLine()
{
    // The callbacks capture the job itself. The deferred start of the measurement has m_watch as
    // its context, so Qt drops the call if the job is destroyed first.
    ToolLineEvents e;
    e.note = [this](bool warning, const OperatorText& text) { Note(warning ? JobNote::Warning : JobNote::Info, text); };
    e.changed = [this](const LineCounts& counts) { m_events.Line(counts); };
    // Not from inside the line's reading: the driver starts its sequence from the event loop.
    e.lostProgram = [this] { QTimer::singleShot(0, &m_watch, [this] { m_session->Driver().StartMeasurement(); }); };
    // While SetUp connects the line the state is still SettingUp, so the first coming up is not
    // noted here; one during the pass is.
    e.up = [this](const std::string&) {
        if (m_state == JobState::Logging) Note(JobNote::Info, UpLine());
    };
    m_line = std::make_unique<ToolLineLink>(m_options.link, m_options.baud, std::move(e));
    m_line->Connect(LINE_CONNECT_MS);
    m_session->Link().SetRemote(m_line.get());
}

// The far end of the link is chosen before SetUpInstrument runs. A recording goes before a line
// and a line before the simulated tool, so a fault from the options is applied to the simulated
// tool only.
void LoggingJob::SetUp()
{
    SetState(JobState::SettingUp);
    m_session = std::make_unique<DriverSession>(m_module);
    if (IsReplay()) {
        // No instrument is connected: every command of the bring-up is answered as not carried
        // out, so the driver gives the sequence up at once.
        m_session->Link().SetTool(nullptr);
    } else if (!m_options.link.empty()) {
        MakeLine();
    } else {
        MakeTool();
        m_session->Link().SetTool(m_tool.get());
        if (m_options.fault.kind != LinkFaultKind::None) {
            m_session->Link().SetFault(m_options.fault);
            Note(JobNote::Warning, OperatorText::Say("fault on the link: %1").Arg(DescribeLinkFault(m_options.fault)));
        }
    }
    const std::vector<std::string> shown = SetUpInstrument(*m_session, m_op, m_number);
    m_events.SetupShown(shown);
    // The verdict is kept for BeginPass, which hands it to AddOutputs, and for LogOptions.
    m_calibration = JudgeSetup(*m_session, shown, m_options, [this](const OperatorText& line) { Note(JobNote::Info, line); });
    SetState(JobState::BringingUp);
}

// The host:: is needed: inside the class the plain name finds this method, not the free function.
void LoggingJob::WaitForBringUp() { host::WaitForBringUp(*m_session); }

// Reads m_source, m_files and the session's channel table, so BeginPass calls it only after the
// source is chosen and the outputs are added.
CaliperLogOptions LoggingJob::LogOptions()
{
    const int32_t unitsPerMetre = m_source->DepthUnitsPerMetre();
    // The step counts in the source's depth units: at 1000 units per metre a step of 100 is 0.1 m.
    const int64_t depthStep = IsReplay() ? m_recording->Info().depthStep : m_options.stepMm;
    const std::string date = m_options.well.date.empty() ? Today() : m_options.well.date;
    const PassOutputs out{m_options, unitsPerMetre, depthStep, date, FrameIntervalS(), m_calibration};
    const LogChannels channels = PickLogChannels(m_session->Table());
    CaliperLogOptions lo = PassLogOptions(*m_session, channels, *m_files, out, m_number);
    // The frames of a recording come in bulk: the driver converts the next ones while the rows
    // are formatted.
    lo.writeOnThread = true;
    // A stop is looked at between the long steps of the output phase too.
    lo.betweenSteps = [] { ThrowIfStopped(); };
    if (m_events.FollowsRows()) {
        lo.keepReduced = true;
        lo.onRow = [this](const CaliperRow& row, const CaliperSummary& summary) { m_events.Row(row, summary); };
    }
    return lo;
}

void LoggingJob::BeginPass()
{
    // A replay has neither tool nor line and passes this check by. The throw comes before
    // OutputFiles exists, so a silent instrument leaves no temporary file behind.
    if ((m_tool || m_line) && !ToolUp()) throw InstrumentSilent(m_line ? m_line->Report() : m_tool->Report());
    m_files = std::make_unique<OutputFiles>();
    AddOutputs(*m_files, m_options, m_calibration);
    if (m_line) {
        m_source = std::make_unique<LineFrames>(*m_line, PlanOfPass(m_options),
                                                [this](const OperatorText& text) { Note(JobNote::Warning, text); });
    } else if (!IsReplay()) {
        // The truth file is staged only for a simulated pass; an empty path means none was asked
        // for. m_simulated stays null for the other sources, which is how CheckToolSending knows
        // to leave them alone.
        auto pass = std::make_unique<SimulatedPass>(
            *m_tool, PlanOfPass(m_options), m_options.truth.empty() ? std::filesystem::path() : m_files->Add(m_options.truth));
        m_simulated = pass.get();
        m_source = std::move(pass);
    } else if (m_recording->Info().frameCount == TELEMETRY_COUNT_UNKNOWN) {
        Note(JobNote::Warning,
             OperatorText::Say("warning: %1 was cut short (its frame count was never written): its complete frames are replayed")
                 .Arg(m_options.recording.string()));
    }
    const CaliperLogOptions lo = LogOptions();
    const LogChannels channels = PickLogChannels(m_session->Table());
    m_log = std::make_unique<CaliperLog>(channels, lo);

    TelemetryInfo recordInfo;
    recordInfo.depthUnitsPerMetre = m_source->DepthUnitsPerMetre();
    recordInfo.depthStep = static_cast<int32_t>(lo.header.depth.step);
    recordInfo.frameIntervalS = FrameIntervalS();
    recordInfo.instrumentNumber = m_session->InstrumentNumber();
    // PathOf throws for a target that was never added, so AddOutputs must have staged the
    // recording by now.
    const std::filesystem::path recordPath =
        m_options.recordTo.empty() ? std::filesystem::path() : m_files->PathOf(m_options.recordTo);
    m_sink = std::make_unique<PassSink>(*m_session, *m_log, recordPath, recordInfo);

    // A frame is counted before the sink takes it, so FramesFed() includes those the driver
    // returns no values for. The bulk callback below captures this local by value because it is
    // used after BeginPass has returned.
    const auto take = [this](const SourceFrame& f) {
        ++m_framesFed;
        const ValueArray cells = m_sink->Take(f);
        m_events.Frame(f, cells.get());
    };
    // Over a line the frames come at the tool's pace.
    m_feeder = std::make_unique<FrameFeeder>(*m_source, m_line ? 0.0 : FeedRateHz(m_options), take, [this] {
        m_session->Link().UpdateStatus();
        CheckToolSending();
        if (m_line) m_events.Line(m_line->Counts());
        m_events.Stepped(m_source->StepsTaken(), m_source->StepsTotal());
    });
    m_feeder->FeedInBulk([take](std::span<const SourceFrame> frames) {
        for (const SourceFrame& f : frames) take(f);
    });
    // Report() has a value from here on, but the log's result, the rejected count and the file
    // names are filled in only by Finish.
    m_report.emplace();
    m_report->uncalibrated = lo.uncalibrated;
    m_report->curves = channels.curves.size();
    m_report->summary = lo.summary;
    SetState(JobState::Logging);
    // Told before the feeder starts, so listeners know the log's options ahead of the first frame.
    // A step of -100 gives false: the depth does not grow.
    m_events.PassBegun(lo, lo.header.depth.step > 0, m_log->Reduced());
    m_feeder->Start();
}

void LoggingJob::WaitForFeed()
{
    // A missing feeder counts as an end too, as Abandon may reset it from an event handled inside
    // this wait.
    RunEventsUntil([this] { return !m_feeder || m_feeder->Stopped(); }, WAIT_FOREVER);
}

JobReport LoggingJob::Finish()
{
    // The state stays Logging until the end of Finish, so a tick handled meanwhile would enter it
    // a second time.
    m_watch.stop();
    try {
        if (m_feeder->Error()) std::rethrow_exception(m_feeder->Error());
        // A stop signal gives the run up through the catch below, unlike Stop(), which completes
        // the files.
        ThrowIfStopped();
        // The last frame is in: the recording is complete on the disk before anything is drawn.
        std::optional<TelemetryWriter>& recorder = m_sink->Recorder();
        if (recorder) recorder->Close();
        m_report->log = m_log->Finish();
        // Closed before the commit, as a simulated pass may have been given a staged truth file
        // that is about to be renamed.
        m_source->Close();
        // The last look at a stop: once the renames begin, they complete.
        ThrowIfStopped();
        m_files->Commit();
        if (StopSignalArrived() != 0) {
            Note(JobNote::Warning,
                 OperatorText::Say("%1 came while the pass's files were put in place: they are complete, the run ends normally")
                     .Arg(StopSignalName(StopSignalArrived())));
        }
        m_report->rejected = m_sink->Rejected();
        m_feeder.reset();
        m_report->las = m_options.las;
        // An uncalibrated pass reports no plot and no PDF, even when the options name them.
        if (!m_report->uncalibrated && !m_options.png.empty()) m_report->png = m_options.png;
        if (!m_report->uncalibrated && !m_options.pdf.empty()) m_report->pdf = m_options.pdf;
        if (recorder) {
            m_report->recording = m_options.recordTo;
            // The commit has given a staged recording its final name, so its frames are counted in
            // the finished file; for a target written directly the writer's own count is used.
            m_report->recordedFrames =
                WrittenDirectly(m_options.recordTo) ? recorder->FramesWritten() : FramesOnDisk(m_options.recordTo);
        }
    } catch (...) {
        // The caller gets the same exception that Error() keeps. The state is Failed by then,
        // which tells Watch not to fail the job again.
        Fail(std::current_exception());
        std::rethrow_exception(m_error);
    }
    m_sink.reset();
    m_log.reset();
    m_files.reset();
    if (m_recording && m_recording->PartialRecordBytes() > 0) {
        Note(JobNote::Warning, OperatorText::Say("warning: %1 ends in a partial frame record (%2 of %3 bytes at byte %4), left out")
                                   .Arg(m_options.recording.string())
                                   .Arg(m_recording->PartialRecordBytes())
                                   .Arg(TELEMETRY_RECORD_BYTES)
                                   .Arg(m_recording->PartialRecordOffset()));
    }
    SetState(JobState::Done);
    return *m_report;
}

void LoggingJob::Start()
{
    SetUp();
    m_watch.start();
}

// Errors end here and are told through Fail, because Qt does not support exceptions thrown out of
// a slot into its event loop.
void LoggingJob::Watch()
{
    try {
        if (m_state == JobState::BringingUp) {
            const CommandLink& link = m_session->Link();
            m_events.BringUp(link.CommandsSent());
            // A quiet link means the bring-up is over, not that it worked; BeginPass finds that
            // out with ToolUp.
            if (link.Quiet()) BeginPass();
        } else if (m_state == JobState::Logging && m_feeder->Stopped()) {
            Finish();
        }
    } catch (...) {
        if (m_state != JobState::Failed) Fail(std::current_exception());
    }
}

void LoggingJob::Stop()
{
    // During the bring-up there is nothing to complete, so Stop does nothing; Abandon gives such a
    // run up.
    if (m_state != JobState::Logging) return;
    m_feeder->Stop();
    try {
        Finish();
    } catch (...) {
        // Told by StateChanged(Failed).
    }
}

// m_failedIn is taken before SetState overwrites the state, and m_error is set before the event,
// so a listener told of Failed can read both.
void LoggingJob::Fail(std::exception_ptr error)
{
    m_watch.stop();
    Abandon();
    m_error = std::move(error);
    m_failedIn = m_state;
    SetState(JobState::Failed);
}

// The feeder goes first because it feeds the sink and the log. The recording is kept before
// m_files is reset, since that removes the temporaries. A second call finds no sink and keeps
// nothing twice.
void LoggingJob::Abandon()
{
    m_watch.stop();
    m_feeder.reset();
    if (m_sink && m_files) {
        m_kept = KeepRecording(m_sink->Recorder(), *m_files, m_options.recordTo,
                               [this](const OperatorText& line) { Note(JobNote::Warning, line); });
    }
    m_sink.reset();
    m_log.reset();
    m_files.reset();  // the temporary files go: nothing half-written is left
}

void LoggingJob::SetState(JobState state)
{
    // Stored before the event, so a listener that asks State() gets the new one.
    m_state = state;
    m_events.StateChanged(state);
}

// With a line only its word counts; a replay has neither and is never up.
bool LoggingJob::ToolUp() const { return m_line ? m_line->ToolRunning() : m_tool && m_tool->Streaming(); }

OperatorText LoggingJob::UpLine() const
{
    return OperatorText::Say("instrument %1 %2 is up: %3").Arg(m_session->TypeName()).Arg(m_number).Arg(SourceReport());
}

OperatorText LoggingJob::SourceReport() const
{
    if (m_line) return ToolReport(m_line->Report());
    if (m_tool) return ToolReport(m_tool->Report());
    if (!m_recording) return {};
    return OperatorText::Say("recording of instrument %1, %2 frames")
        .Arg(m_recording->Info().instrumentNumber)
        .Arg(m_recording->StepsTotal());
}

double LoggingJob::FrameIntervalS() const
{
    return IsReplay() ? m_recording->Info().frameIntervalS : PlanOfPass(m_options).frameIntervalS;
}

std::string LoggingJob::ErrorText() const { return TextOf(m_error).English(); }

void LoggingJob::CheckToolSending() const
{
    // Commands still on the link may yet restart the tool, so a silent tool ends the pass only
    // when the link is quiet.
    if (!m_simulated || m_tool->Streaming() || !m_session->Link().Quiet()) return;
    // Not a command on its way: nothing will start the tool again.
    throw HostError(OperatorText::Say("the instrument stopped sending frames at %1 m (the tool: %2); the pass ends there")
                        .Arg(FormatDepth(m_simulated->NextDepth(), SIM_DEPTH_DECIMALS))
                        .Arg(ToolReport(m_tool->Report())));
}

int32_t LoggingJob::DepthUnitsPerMetre() const { return m_source ? m_source->DepthUnitsPerMetre() : SIM_DEPTH_UNITS_PER_METRE; }

int64_t LoggingJob::StepsTaken() const { return m_source ? m_source->StepsTaken() : 0; }


}  // namespace kl58::host
