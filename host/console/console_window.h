// loghost's own main window, the operator's console: the live log, big readouts, the tool's state
// with the bring-up's progress, the actions (menu and toolbar, each with a shortcut) and the
// journal dock. A pass runs on the window's thread from timers: Setup, the bring-up through the
// command link, then frames from the simulated tool at the rate asked, converted by the driver
// and written to LAS (and plot, PDF) as the terminal's pass does. Stop pass ends it normally: its
// files are complete and renamed into place.
#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/calibration_verdict.h"
#include "host/driver_module.h"
#include "host/host_options.h"
#include "host/console/live_log_view.h"

namespace kl58::sim {
class SimulatedTool;
class BoreholeModel;
}  // namespace kl58::sim

namespace kl58::host {

class DriverSession;
class DialogOperator;
class CaliperLog;
class OutputFiles;
class SimulatedPass;
class FrameFeeder;

enum class ConsoleState { Idle, SettingUp, BringingUp, Logging, Done, Failed };

// The live log and readouts are refreshed at most this often: 25 times a second.
inline constexpr int CONSOLE_REFRESH_MS = 40;
// Commands of a complete bring-up.
inline constexpr int BRING_UP_COMMANDS = 625;

class ConsoleWindow : public QMainWindow {
public:
    // `op` answers the driver's dialogs when no operator sits at the display (null: the operator
    // does). The module outlives the window.
    ConsoleWindow(const HostOptions& options, const DriverModule& module, DialogOperator* op = nullptr);
    ~ConsoleWindow() override;

    // Starts a pass with the options given (the pass dialog fills them in). False, with the reason
    // in the journal, when a pass is already running.
    bool StartPass(const HostOptions& pass);
    // Ends the running pass normally: what was logged is written completely.
    void StopPass();

    ConsoleState State() const { return m_state; }
    bool PassRunning() const;
    const HostOptions& Options() const { return m_options; }
    LiveLogView& LiveLog() { return *m_live; }
    QProgressBar& Progress() { return *m_progress; }
    QString StateText() const { return m_stateLabel->text(); }
    QString JournalText() const { return m_journal->toPlainText(); }
    QString Readout(const char* name) const;
    int64_t FramesConverted() const { return m_converted; }
    int64_t FramesNull() const { return m_null; }
    // The files the last pass completed, journal.txt among them.
    const std::vector<std::filesystem::path>& FilesWritten() const { return m_written; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildActions();
    QLabel* AddReadout(QGridLayout* grid, int row, int column, const char* name, const QString& title);
    void Journal(const QString& line);
    void JournalLines(const std::string& text);
    void SetState(ConsoleState state, const QString& text);
    void Fail(const QString& what);
    void WatchBringUp();
    void BeginLogging();
    void FinishPass();
    void Refresh();
    void UpdateReadouts();
    void SaveJournal(const std::filesystem::path& folder);
    void LookForMessageBoxes();
    void AskForPass();
    void RunSetupOnly();
    void SaveCopy(const std::filesystem::path& file, const QString& filter);
    void ClearPass();

    HostOptions m_options;  // the console's defaults, and the pass being run
    const DriverModule& m_module;
    DialogOperator* m_op;

    LiveLogView* m_live;
    QProgressBar* m_progress;
    QLabel* m_stateLabel;
    QPlainTextEdit* m_journal;
    std::map<std::string, QLabel*> m_readouts;
    QTimer m_refresh;
    QTimer m_bringUpWatch;
    QTimer m_messageWatch;
    std::vector<QPointer<QWidget>> m_messagesSeen;
    QAction* m_start = nullptr;
    QAction* m_stop = nullptr;

    ConsoleState m_state = ConsoleState::Idle;
    std::unique_ptr<sim::BoreholeModel> m_hole;
    std::unique_ptr<sim::SimulatedTool> m_tool;
    std::unique_ptr<DriverSession> m_session;
    std::unique_ptr<OutputFiles> m_files;
    std::unique_ptr<SimulatedPass> m_source;
    std::unique_ptr<CaliperLog> m_log;
    std::unique_ptr<FrameFeeder> m_feeder;
    CalibrationVerdict m_calibration;
    std::vector<std::filesystem::path> m_written;
    std::filesystem::path m_lastLas, m_lastPng, m_lastPdf;

    // Readout figures.
    int64_t m_converted = 0;
    int64_t m_null = 0;
    std::optional<double> m_depthM;
    int64_t m_framesAtLast = 0;
    std::optional<double> m_depthAtLast;
    int64_t m_stepsAtLast = 0;
    qint64 m_msAtLast = 0;
    qint64 m_msAtReadouts = 0;  // when the readouts were last shown
    QElapsedTimer m_clock;
    std::optional<double> m_fps;
    std::optional<double> m_toolCurrent;  // the driver's tool current channel of the latest frame
    std::optional<double> m_speedMPerH;
};

// The console's own settings (window geometry, last well names, last folder), apart from the
// driver's store: ${XDG_CONFIG_HOME:-$HOME/.config}/loghost/console.ini.
std::filesystem::path ConsoleSettingsPath();

}  // namespace kl58::host
