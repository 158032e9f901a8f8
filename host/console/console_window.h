// loghost's own main window, the operator's console: the live log, big readouts, the tool's state
// with the bring-up's progress, the actions (menu and toolbar, each with a shortcut) and the
// journal dock. A pass is the terminal's own LoggingJob run from the window's event loop: Setup,
// the bring-up, then the frames of the simulated tool (or of a telemetry recording) at the rate
// asked, or of the tool behind a line (--link) at its own pace, written to LAS (and plot, PDF);
// the window learns of it through the job's events and shows it. Stop pass ends it normally: its
// files are complete and renamed into place.
//
// Between passes the instrument set up by Instrument… stands on the surface and keeps streaming
// (SurfaceInstrument), so the driver's control window can move the arms and its field calibration
// window can record the rings; a calibration that saved can be certified (the check in the rings)
// into a PDF. The tool's mode, in the host or behind a line, is what the state shows of the arms.
#pragma once

#include <QGridLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/bench_tool.h"
#include "host/driver_module.h"
#include "host/driver_session.h"
#include "host/host_options.h"
#include "host/logging_job.h"
#include "host/console/console_files.h"
#include "host/console/driver_windows.h"
#include "host/console/field_calibration.h"
#include "host/console/line_panel.h"
#include "host/console/live_log_view.h"
#include "host/console/pass_figures.h"
#include "host/console/readout_panel.h"

namespace kl58::sim {
class SimulatedTool;
}  // namespace kl58::sim

namespace kl58::host {

class DialogOperator;
class SurfaceInstrument;
class ToolLineLink;

enum class ConsoleState { Idle, SettingUp, BringingUp, Logging, Done, Failed };
// What the tool is doing beside the pass, as the driver's windows show it.
enum class ToolActivity {
    None,
    ArmMotion,        // the control window's motion: the tool in arm-motion mode
    CalibrationView,  // after Calibrate chose the field window: the driver returns null for frames
};

// The live log and readouts are refreshed at most this often: 25 times a second.
inline constexpr int CONSOLE_REFRESH_MS = 40;
// Commands of a complete bring-up.
inline constexpr int BRING_UP_COMMANDS = 625;

// Whether a pass may write over files of an earlier run without asking.
enum class WriteOver { Ask, AsGiven };

class ConsoleWindow : public QMainWindow, private JobEvents {
public:
    // `op` answers the driver's dialogs when no operator sits at the display (null: the operator
    // does). The module outlives the window.
    ConsoleWindow(const HostOptions& options, const DriverModule& module, DialogOperator* op = nullptr);
    ~ConsoleWindow() override;

    // Starts a pass with the options given (the pass dialog fills them in): a pass of the simulated
    // tool, or with HostCommand::Replay the replay of pass.recording. A live pass is always
    // recorded: without a recording named, beside its LAS file (X.las: X.tlm). With Ask, when any
    // of its files is there already (of an earlier run), the operator is asked first whether to
    // write over them; AsGiven (the pass named on the command line) writes them as the terminal
    // does. False, with the reason in the journal, when a pass is already running, the operator
    // said no, or the recording cannot be read.
    bool StartPass(const HostOptions& pass, WriteOver writeOver = WriteOver::Ask);
    // Open recording…: replays a telemetry recording through the console's pass, into files named
    // after it (pass.tlm: pass.replay.las, .png, .pdf and pass.replay.journal.txt beside it), so
    // that the files of the pass that recorded it (pass.las beside pass.tlm) stay.
    bool OpenRecording(const std::filesystem::path& recording);
    // The replay of `recording` that Open recording… starts.
    HostOptions ReplayOptions(const std::filesystem::path& recording) const;
    // Gives a running pass up at once (a stop signal): its recording kept, its journal written.
    // Where the recording was kept, if it was.
    std::optional<std::filesystem::path> GiveUpPass();
    // Save certificate as…: after a field calibration that saved, Setup loads the saved record,
    // the tool is checked in both rings and the certificate is written to `pdf` whole. False, with
    // the reason in the journal, when there is no such calibration or the check fails.
    bool SaveCertificate(const std::filesystem::path& pdf);
    // Ends the running pass normally: what was logged is written completely.
    void StopPass();

    ConsoleState State() const { return m_state; }
    ToolActivity Activity() const { return m_activity; }
    // The depth of the newest frame of the pass, metres.
    std::optional<double> DepthM() const { return m_figures.DepthM(); }
    // Frames the instrument on the surface has sent since Instrument… or Calibrate… set it up.
    int64_t SurfaceFrames() const;
    bool PassRunning() const;
    // The driver and the simulated tool of the pass, else of the instrument on the surface; null
    // when there is none (no tool: a replay).
    DriverSession* Session();
    sim::SimulatedTool* Tool();
    // The tool as the field calibration and the certificate's check handle it; null for a replay
    // and for a pass over a line (the tool is in the hole).
    BenchTool* Bench();
    // The tool behind a line, of the pass or else on the surface; null for the tool in the host.
    const ToolLineLink* LineLink() const;
    const HostOptions& Options() const { return m_options; }
    LiveLogView& LiveLog() { return *m_live; }
    QProgressBar& Progress() { return *m_progress; }
    QString StateText() const { return m_stateLabel->text(); }
    QString JournalText() const { return m_journal->toPlainText(); }
    QString Readout(const char* name) const;
    int64_t FramesConverted() const { return m_figures.Converted(); }
    int64_t FramesNull() const { return m_figures.Null(); }
    // The files the last pass completed, journal.txt among them.
    const std::vector<std::filesystem::path>& FilesWritten() const { return m_written; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The job's events.
    void Note(JobNote kind, const OperatorText& text) override;
    void StateChanged(JobState state) override;
    void SetupShown(const std::vector<std::string>& shown) override;
    void BringUp(int64_t commandsSent) override;
    void PassBegun(const CaliperLogOptions& log, bool down, const std::shared_ptr<ReducedLog>& rows) override;
    void Frame(const SourceFrame& frame, const float* cells) override;
    bool FollowsRows() const override { return true; }  // the live log
    void Row(const CaliperRow& row, const CaliperSummary& summary) override;
    void Line(const LineCounts& counts) override { m_linePanel->Show(counts); }
    void PassEnded(bool written);
    void JobFailed();

    void BuildActions();
    void Journal(const QString& line);
    void JournalLines(const std::string& text);
    void SetState(ConsoleState state, const QString& text);
    void Fail(const QString& what);
    void Refresh();
    void ClearReadouts();
    void UpdateToolReadouts();
    void ShowSurfaceBringUp();
    void UpdateReadouts();
    void NoteWritten();
    // The journal beside the pass's LAS file.
    void SaveJournal();
    static std::filesystem::path JournalPath(const HostOptions& pass);
    // Whether the pass may write its files: yes when none is there, else the operator's answer.
    bool MayWriteOver(const HostOptions& pass);
    void LookForMessageBoxes();
    void AskForPass();
    void RunSetupOnly();
    void SaveCopy(const std::filesystem::path& file, const QString& filter);
    void ClearPass();
    void StartSurface(bool setup);
    void ShowArms();
    void RunCalibrate();
    void AskForRecording();
    void AskForCertificate();
    void WatchTool();
    void ShowActivity();
    // The tool's mode and its arm motor's direction (kl58r/tool_protocol.h).
    std::pair<int32_t, int32_t> ModeAndDirection();
    // What the control window shows of the limit switch once it has polled; empty before.
    QString PolledLimitSwitch() const;
    // The state's own text while the pass over a line waits for the tool to reach its interval.
    QString WaitingForInterval() const;
    void EnableActions();
    void ShowInstrument();

    HostOptions m_options;  // the console's defaults, and the pass being run
    const DriverModule& m_module;
    DialogOperator* m_op;

    LiveLogView* m_live;
    QProgressBar* m_progress;
    QLabel* m_stateLabel;
    QPlainTextEdit* m_journal;
    ReadoutPanel* m_readouts;
    LinePanel* m_linePanel;
    QTimer m_refresh;
    QTimer m_messageWatch;
    std::vector<QPointer<QWidget>> m_messagesSeen;
    QAction* m_start = nullptr;
    QAction* m_stop = nullptr;
    QAction* m_certificate = nullptr;
    QString m_stateText;  // the state's own text, under the tool's activity

    ConsoleState m_state = ConsoleState::Idle;
    std::unique_ptr<LoggingJob> m_job;
    bool m_stopped = false;  // Stop pass ended the job's frames part-way
    std::unique_ptr<SurfaceInstrument> m_surface;  // the instrument on the surface between passes
    int64_t m_commandsWhenQuiet = 0;               // its link's commands sent when last seen quiet
    std::unique_ptr<SimulatedBench> m_jobBench;    // the pass's own simulated tool, as a bench tool
    std::vector<std::filesystem::path> m_written;
    std::vector<std::filesystem::path> m_journals;  // written by this console: it may go on writing them
    std::filesystem::path m_lastLas, m_lastPng, m_lastPdf;

    // The tool's activity, and the field calibration of this session.
    ToolActivity m_activity = ToolActivity::None;
    bool m_armsMoving = false;
    bool m_calibrationView = false;  // since Calibrate… opened the field window, until the next Setup
    int64_t m_nullAtCalibrate = 0;
    FieldCalibration m_field{[this](const QString& line) { Journal(line); }};
    size_t m_boxesSeen = 0;  // of the dialog operator's

    // Readout figures.
    PassFigures m_figures;
    qint64 m_msAtReadouts = 0;  // when the readouts were last shown
    qint64 m_msAtToolReadouts = 0;  // the same on the surface
    QElapsedTimer m_clock;
    DriverWindowPlacement m_driverWindows{*this};
};

}  // namespace kl58::host
