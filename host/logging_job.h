// One logging run from start to end, without a window: the driver session, where the frames come
// from (the simulated tool in its hole, or a recording) and where the commands go, Setup and the
// bring-up, the pass fed at its rate, the log with its outputs staged until the run has succeeded,
// the recording, a stop asked for, and the report of what was written. The terminal and the
// console both drive it; what happens reaches them through its events (JobEvents).
//
// Two ways to drive it, on the thread that runs the event loop: step by step, waiting in between
// (Open, SetUp, WaitForBringUp, BeginPass, WaitForFeed, Finish: the terminal), or Start, after
// which the job's own watch takes the bring-up to the pass and the pass to its end (the console).
// A job destroyed before its end gives the run up: nothing half-written is left, earlier files
// stay as they were, and a recording holding frames is closed and kept.
#pragma once

#include <QTimer>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/caliper_log.h"
#include "host/calibration_verdict.h"
#include "host/dialog_operator.h"
#include "host/driver_module.h"
#include "host/driver_session.h"
#include "host/frame_source.h"
#include "host/host_error.h"
#include "host/host_options.h"
#include "host/log_channels.h"
#include "hostio/reduced_log.h"
#include "hostio/telemetry_file.h"

namespace kl58::sim {
class SimulatedTool;
class BoreholeModel;
}  // namespace kl58::sim

namespace kl58::host {

class OutputFiles;
class FrameFeeder;
class PassSink;
class RecordedFrames;
class SimulatedPass;
class ToolLineLink;
struct LineCounts;

enum class JobState { Idle, SettingUp, BringingUp, Logging, Done, Failed };

// A line for the operator: Info where a run's results go, Warning where its complaints go.
enum class JobNote { Info, Warning };

// The instrument set up but sending nothing: the tool's own word for it.
class InstrumentSilent : public HostError {
public:
    explicit InstrumentSilent(std::string report);
    const std::string& Report() const { return m_report; }

private:
    std::string m_report;
};

// What a pass wrote and how its frames fared.
struct JobReport {
    CaliperLogResult log;
    int64_t rejected = 0;                   // frames the driver returned no values for
    std::optional<int64_t> recordedFrames;  // of the recording, when one was made
    bool uncalibrated = false;
    size_t curves = 0;                      // LAS curves besides the depth
    CaliperSummaryOptions summary;          // what the figures were taken with
    // The outputs put in place, as the options name them: the LAS file, the plot, the PDF, the
    // recording (the truth file of a simulated pass left out).
    std::filesystem::path las;
    std::optional<std::filesystem::path> png;
    std::optional<std::filesystem::path> pdf;
    std::optional<std::filesystem::path> recording;
};

// Events of a job, called on the event loop's thread while the job runs. Every one has a default
// that does nothing.
class JobEvents {
public:
    virtual ~JobEvents() = default;
    // The terminal prints the note's English(), the console shows it.
    virtual void Note(JobNote, const OperatorText&) {}
    virtual void StateChanged(JobState) {}
    // The texts of the message boxes Setup showed (none with an operator at the display).
    virtual void SetupShown(const std::vector<std::string>&) {}
    // Commands the link has carried since Setup, while the bring-up runs.
    virtual void BringUp(int64_t) {}
    // The pass begins: its log's options (the plot's head among them), whether its depth grows,
    // and the reduced rows its pictures read (null: none, an uncalibrated pass).
    virtual void PassBegun(const CaliperLogOptions&, bool, const std::shared_ptr<ReducedLog>&) {}
    // After each step of the source, with a frame or time passed without one.
    virtual void Stepped(int64_t, int64_t) {}
    // A frame through the driver: cells null when it returned none.
    virtual void Frame(const SourceFrame&, const float*) {}
    // A row of the log (gap rows included) once the summary and the reduced rows have it; only
    // for events that follow the rows, whose log then keeps its reduced rows for them even
    // without a PNG or a PDF (and its summary on the converting thread, where they read it).
    virtual bool FollowsRows() const { return false; }
    virtual void Row(const CaliperRow&, const CaliperSummary&) {}
    // The tool's line, over one: its state and counts, when they change and as the frames come.
    virtual void Line(const LineCounts&) {}
};

class LoggingJob {
public:
    // `op` answers the driver's dialogs when no operator sits at the display (null: the operator
    // does). The module, the operator and the events outlive the job.
    LoggingJob(const DriverModule& module, DialogOperator* op, JobEvents& events);
    ~LoggingJob();
    LoggingJob(const LoggingJob&) = delete;
    LoggingJob& operator=(const LoggingJob&) = delete;

    // What must hold before anything is set up: a replay's recording opened and its depth step
    // checked, and its instrument number. Throws HostError (TelemetryFileError for a damaged file).
    void Open(const HostOptions& pass);
    // Setup of the instrument, the calibration judged; the bring-up runs from here. Throws HostError.
    void SetUp();
    // Waits on the event loop until the bring-up is over. Throws HostError when it takes too long.
    void WaitForBringUp();
    // The outputs, the log and the recording made and the frames started. Throws InstrumentSilent
    // when the tool sends nothing, HostError (and the files' errors) otherwise.
    void BeginPass();
    // Waits on the event loop until the frames have ended (or a stop or an error ended them).
    void WaitForFeed();
    // Completes the outputs and puts them in place; the report. On failure the run is given up
    // and the error thrown.
    JobReport Finish();

    // After Open: SetUp, then the job's watch runs the rest from the event loop; a failure after
    // SetUp is told by StateChanged(Failed), with Error(). Throws what SetUp throws.
    void Start();
    // Ends the pass normally: what was logged is written completely (Finish, at once).
    void Stop();
    // Gives the run up (see the header comment); the state stays as it was.
    void Abandon();

    JobState State() const { return m_state; }
    // The state the job failed in, and what failed.
    JobState FailedIn() const { return m_failedIn; }
    std::exception_ptr Error() const { return m_error; }
    // What failed, in English (TextOf(Error()) for the text to show).
    std::string ErrorText() const;
    const std::optional<JobReport>& Report() const { return m_report; }

    const HostOptions& Options() const { return m_options; }
    bool IsReplay() const { return m_recording != nullptr; }
    // The instrument number Setup is given.
    const std::string& Number() const { return m_number; }
    // The session and, for a pass of the simulated tool, the tool: null before SetUp.
    DriverSession* Session() { return m_session.get(); }
    sim::SimulatedTool* SimulatedTool() { return m_tool.get(); }
    // The tool behind a line (--link): null otherwise, and before SetUp.
    const ToolLineLink* Line() const { return m_line.get(); }
    // The bring-up left the tool sending frames; the terminal's line saying so.
    bool ToolUp() const;
    OperatorText UpLine() const;
    const CalibrationVerdict& Calibration() const { return m_calibration; }
    // What the source says of itself: the tool's report, or the recording's instrument and frames.
    OperatorText SourceReport() const;
    // Tool time from one frame to the next, seconds (0 unknown).
    double FrameIntervalS() const;
    int64_t StepsTaken() const;
    int32_t DepthUnitsPerMetre() const;
    int64_t FramesFed() const { return m_framesFed; }
    // Where the recording of a pass that was given up was kept (see KeepRecording), if it was.
    const std::optional<std::filesystem::path>& KeptRecording() const { return m_kept; }

private:
    void Watch();
    void SetState(JobState state);
    void Fail(std::exception_ptr error);
    void MakeTool();
    // Throws HostError when the simulated tool has stopped sending with no command on its way
    // that would start it again.
    void CheckToolSending() const;
    void MakeLine();
    CaliperLogOptions LogOptions();
    void Note(JobNote kind, const OperatorText& text) { m_events.Note(kind, text); }

    const DriverModule& m_module;
    DialogOperator* m_op;
    JobEvents& m_events;
    HostOptions m_options;
    std::string m_number;
    JobState m_state = JobState::Idle;
    JobState m_failedIn = JobState::Idle;
    std::exception_ptr m_error;
    std::optional<JobReport> m_report;
    CalibrationVerdict m_calibration;
    int64_t m_framesFed = 0;
    QTimer m_watch;

    // The source of the frames and the sink of the commands: the simulated tool in its hole, or
    // a recording with no instrument behind the link.
    std::unique_ptr<sim::BoreholeModel> m_hole;
    std::unique_ptr<sim::SimulatedTool> m_tool;
    RecordedFrames* m_recording = nullptr;  // m_source, when it is one
    SimulatedPass* m_simulated = nullptr;   // m_source, when it is one
    std::optional<std::filesystem::path> m_kept;
    std::unique_ptr<ToolLineLink> m_line;   // the tool behind a line: outlives the session that sends to it
    std::unique_ptr<DriverSession> m_session;
    std::unique_ptr<OutputFiles> m_files;
    std::unique_ptr<FrameSource> m_source;
    std::unique_ptr<CaliperLog> m_log;
    std::unique_ptr<PassSink> m_sink;
    std::unique_ptr<FrameFeeder> m_feeder;  // goes first: it feeds the sink, the log and the source
};

}  // namespace kl58::host
