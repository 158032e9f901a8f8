/*
 * Builds the console's main window and runs one logging pass at a time from the event loop.
 * StartPass checks the options, opens a LoggingJob and starts it; the job then calls back through
 * its events, which StateChanged turns into console states, journal lines and readouts. PassEnded
 * or JobFailed closes the pass, and the journal is saved beside its LAS file. Two owners may hold
 * a driver session, m_job for the pass and m_surface for the instrument between passes, and
 * ClearPass drops both. A finished job stays in m_job until the next ClearPass, so whether a pass
 * is running is read from m_state, not from the pointer.
 */
#include "host/console/console_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "host/console/console_text.h"
#include "host/calibration_run.h"
#include "host/command_link.h"
#include "host/console/console_files.h"
#include "host/console/field_calibration.h"
#include "host/console/job_actions.h"
#include "host/console/pass_dialog.h"
#include "host/console/readout_panel.h"
#include "host/instrument_setup.h"
#include "host/log_channels.h"
#include "host/surface_instrument.h"
#include "host/tool_line_link.h"
#include "host/tool_report.h"
#include "kl58platform/c_numbers.h"
#include "hostio/translation.h"
#include "kl58r/tool_protocol.h"
#include "simulator/simulated_tool.h"

namespace kl58::host {
namespace {

// The period of the watch that looks for message boxes and follows the tool, slower than the 40 ms
// refresh of the live log and readouts.
constexpr int MESSAGE_WATCH_MS = 100;
constexpr const char* JOURNAL_FILE = "journal.txt";
// A replay's files are named after its recording: pass.tlm gives pass.replay.las and so on.
constexpr const char* REPLAY_SUFFIX = ".replay";

}  // namespace

// The widgets come first, because Journal writes straight into m_journal and the state label and
// progress bar are borrowed from the readout panel. The timers start last, once everything their
// slots may touch exists.
ConsoleWindow::ConsoleWindow(const HostOptions& options, const DriverModule& module, DialogOperator* op)
    : m_options(options), m_module(module), m_op(op)
{
    setObjectName(QStringLiteral("console"));
    setWindowTitle(QStringLiteral("loghost — КЛ-58-Р"));

    auto* central = new QWidget;
    auto* row = new QHBoxLayout(central);
    m_live = new LiveLogView;
    row->addWidget(m_live);
    auto* side = new QVBoxLayout;
    m_readouts = new ReadoutPanel(BRING_UP_COMMANDS);
    side->addWidget(m_readouts);
    side->addWidget(m_linePanel = new LinePanel);
    // The state line and the progress bar belong to the readout panel; these pointers only borrow
    // them and are valid as long as the panel is.
    m_stateLabel = &m_readouts->StateLine();
    m_progress = &m_readouts->Progress();
    side->addStretch(1);
    row->addLayout(side, 1);
    setCentralWidget(central);

    auto* dock = new QDockWidget(ConsoleText::tr("Journal"), this);
    dock->setObjectName(QStringLiteral("journalDock"));
    m_journal = new QPlainTextEdit;
    m_journal->setObjectName(QStringLiteral("journal"));
    m_journal->setReadOnly(true);
    // Beyond 100000 blocks Qt drops the oldest ones. SaveJournal writes what this widget holds, so
    // lines dropped here are gone from the saved file too.
    m_journal->setMaximumBlockCount(100000);
    dock->setWidget(m_journal);
    addDockWidget(Qt::BottomDockWidgetArea, dock);

    BuildActions();

    QSettings settings(Utf8(ConsoleSettingsPath().string()), QSettings::IniFormat);
    // restoreGeometry returns false for the empty array that a settings file without this key
    // gives, and the window then gets a default size.
    if (!restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray())) resize(1280, 900);
    // The job header goes first and the remembered settings second: each setting below fills its
    // field only if that is still empty, so a stored value does not replace one given for this
    // run.
    TakeJobHeader(m_options);
    if (m_options.well.well.empty()) m_options.well.well = settings.value(QStringLiteral("well")).toString().toStdString();
    if (m_options.well.field.empty()) m_options.well.field = settings.value(QStringLiteral("field")).toString().toStdString();
    if (m_options.well.company.empty()) {
        m_options.well.company = settings.value(QStringLiteral("company")).toString().toStdString();
    }
    KeepRingIds(m_options);

    m_refresh.setInterval(CONSOLE_REFRESH_MS);
    QObject::connect(&m_refresh, &QTimer::timeout, this, [this] { Refresh(); });
    m_refresh.start();
    m_messageWatch.setInterval(MESSAGE_WATCH_MS);
    QObject::connect(&m_messageWatch, &QTimer::timeout, this, [this] {
        LookForMessageBoxes();
        WatchTool();
    });
    m_messageWatch.start();
    m_clock.start();
    Journal(ConsoleText::tr("console started, driver module %1, version %2").arg(Utf8(m_module.Path().string()), ModuleVersion(m_module)));
}

// The job was handed this window as its JobEvents, and m_job is declared before m_figures and
// other members its events use. Left to member destruction, those would go before the job does, so
// it is ended here while the whole window still stands.
ConsoleWindow::~ConsoleWindow() { ClearPass(); }

void ConsoleWindow::BuildActions()
{
    QMenu* pass = menuBar()->addMenu(ConsoleText::tr("&Pass"));
    QMenu* tool = menuBar()->addMenu(ConsoleText::tr("&Instrument"));
    QMenu* view = menuBar()->addMenu(ConsoleText::tr("&View"));
    QToolBar* bar = addToolBar(ConsoleText::tr("Actions"));
    bar->setObjectName(QStringLiteral("actions"));
    // Each action is one QAction placed in both the menu and the toolbar, so enabling or disabling
    // it acts on both at once. It is returned so that the caller can name it or keep it for
    // EnableActions.
    auto add = [&](QMenu* menu, const QString& text, const QKeySequence& key, auto slot) {
        auto* action = new QAction(text, this);
        action->setShortcut(key);
        QObject::connect(action, &QAction::triggered, this, slot);
        menu->addAction(action);
        bar->addAction(action);
        return action;
    };
    add(tool, ConsoleText::tr("Instrument…"), QKeySequence(Qt::CTRL | Qt::Key_I), [this] { RunSetupOnly(); })
        ->setObjectName(QStringLiteral("instrument"));
    add(tool, ConsoleText::tr("Arms…"), QKeySequence(Qt::CTRL | Qt::Key_M), [this] { ShowArms(); })
        ->setObjectName(QStringLiteral("arms"));
    add(tool, ConsoleText::tr("Calibrate…"), QKeySequence(Qt::CTRL | Qt::Key_K), [this] { RunCalibrate(); })
        ->setObjectName(QStringLiteral("calibrate"));
    m_start = add(pass, ConsoleText::tr("Start pass…"), QKeySequence(Qt::Key_F5), [this] { AskForPass(); });
    m_start->setObjectName(QStringLiteral("startPass"));
    m_stop = add(pass, ConsoleText::tr("Stop pass"), QKeySequence(Qt::Key_F6), [this] { StopPass(); });
    m_stop->setEnabled(false);
    add(pass, ConsoleText::tr("Open recording…"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { AskForRecording(); })
        ->setObjectName(QStringLiteral("openRecording"));
    pass->addSeparator();
    // The three save actions read m_lastLas, m_lastPng and m_lastPdf when triggered, not when
    // built, so they follow the newest completed pass.
    add(pass, ConsoleText::tr("Save LAS as…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
        [this] { SaveCopy(m_lastLas, QStringLiteral("LAS (*.las)")); });
    add(pass, ConsoleText::tr("Save PNG as…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
        [this] { SaveCopy(m_lastPng, QStringLiteral("PNG (*.png)")); });
    add(pass, ConsoleText::tr("Save PDF as…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
        [this] { SaveCopy(m_lastPdf, QStringLiteral("PDF (*.pdf)")); });
    add(pass, JobActions::tr("Print…"), QKeySequence::Print, [this] { PrintJob(m_options, PassRunning(), [this](const QString& line) { Journal(line); }); })
        ->setObjectName(QStringLiteral("print"));
    m_certificate = add(tool, ConsoleText::tr("Save certificate as…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                        [this] { AskForCertificate(); });
    m_certificate->setObjectName(QStringLiteral("saveCertificate"));
    m_certificate->setEnabled(false);
    pass->addSeparator();
    add(pass, ConsoleText::tr("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); })->setObjectName(QStringLiteral("quit"));
    add(view, ConsoleText::tr("Scale 1:200"), QKeySequence(Qt::CTRL | Qt::Key_2), [this] { m_live->SetScale(200); });
    add(view, ConsoleText::tr("Scale 1:500"), QKeySequence(Qt::CTRL | Qt::Key_5), [this] { m_live->SetScale(500); });
    add(view, ConsoleText::tr("Follow the newest depth"), QKeySequence(Qt::Key_End), [this] { m_live->Follow(); });
}

QString ConsoleWindow::Readout(const char* name) const { return m_readouts->Text(name); }

// True from Setup to the last frame. Done and Failed count as not running even though m_job may
// still hold the ended job, whose session the readouts and the certificate can go on using.
bool ConsoleWindow::PassRunning() const
{
    return m_state == ConsoleState::SettingUp || m_state == ConsoleState::BringingUp || m_state == ConsoleState::Logging;
}

void ConsoleWindow::Journal(const QString& line)
{
    const QString stamp = JournalDateTime(QDateTime::currentDateTime());
    QString text = line;
    // Continuation lines are indented by the stamp's length plus the one space after it, so they
    // line up under the text: a stamp of 19 characters gives 20 spaces.
    text.replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(stamp.size() + 1, QLatin1Char(' ')));
    m_journal->appendPlainText(stamp + QLatin1Char(' ') + text);
}

void ConsoleWindow::JournalLines(const std::string& text)
{
    QString lines = Utf8(text).trimmed();
    if (!lines.isEmpty()) Journal(lines);
}

// m_state is stored before EnableActions is called, because that decides from PassRunning. Each
// change also leaves its text in the journal, so a caller should not journal the same text again.
void ConsoleWindow::SetState(ConsoleState state, const QString& text)
{
    m_state = state;
    m_stateText = text;
    ShowActivity();
    EnableActions();
    Journal(text);
}

void ConsoleWindow::AskForPass()
{
    // The dialog edits a copy, so cancelling leaves the console's options alone. StartPass takes
    // the new ones over only once the job has opened.
    HostOptions pass = m_options;
    // The instrument Instrument… set up is the one the pass logs.
    if (m_surface && !m_surface->Session().InstrumentNumber().empty()) pass.number = m_surface->Session().InstrumentNumber();
    if (!EditPass(this, pass)) return;
    StartPass(pass);
}

// The instrument and the calibration its Setup loaded (the driver's info text).
void ConsoleWindow::ShowInstrument()
{
    // Needs a session to exist. StateChanged calls it on BringingUp, after Setup, and not on
    // SettingUp.
    DriverSession& session = *Session();
    m_readouts->Show("instrument", Utf8(session.TypeName() + " № " + session.InstrumentNumber()));
    const LogChannels channels = PickLogChannels(session.Table());
    // firstCalibrated is negative when the table has no calibrated channel; the info text is then
    // left empty and a dash is shown.
    const std::string info = channels.firstCalibrated >= 0 ? session.ChannelInfo(channels.firstCalibrated) : "";
    m_readouts->Show("calibration", info.empty() ? QStringLiteral("—") : Utf8(info));
}

// Arms…: the driver's control window, which the first Setup of its driver opened.
void ConsoleWindow::ShowArms()
{
    // The test is on the job held, not on the running state, so a replay that has ended but not
    // been cleared gets this answer as well.
    if (m_job && m_job->IsReplay()) {
        Journal(ConsoleText::tr("Arms…: a replay has no instrument; once it has ended, Instrument… sets up the "
                                "instrument on the surface"));
        return;
    }
    QWidget* control = FindWindow(CONTROL_WINDOW);
    if (!control || !Session()) {
        Journal(ConsoleText::tr("Arms…: the control window opens with the instrument's Setup: Instrument… or Start pass first"));
        return;
    }
    BringForward(*control);
    Journal(ConsoleText::tr("Arms…: the control window \"%1\"").arg(control->windowTitle()));
}

void ConsoleWindow::AskForRecording()
{
    const QString file = AskForFile(this, FileChoice::Open, "recordingFolder", ConsoleText::tr("Open recording"),
                                    ConsoleText::tr("Telemetry recordings (*.tlm);;All files (*)"));
    if (!file.isEmpty()) OpenRecording(file.toStdString());
}

HostOptions ConsoleWindow::ReplayOptions(const std::filesystem::path& recording) const
{
    // Starts from the console's options, so a PNG or PDF is made only if they already ask for one,
    // while the LAS file is always named. With pass.tlm the LAS name becomes pass.replay.las in
    // the recording's folder.
    HostOptions pass = m_options;
    pass.command = HostCommand::Replay;
    pass.recording = recording;
    // Never the names of the pass that recorded it (X.las beside X.tlm).
    const auto named = [&recording](const char* extension) {
        std::filesystem::path path = recording;
        return path.replace_filename(recording.stem().string() + REPLAY_SUFFIX + extension);
    };
    pass.las = named(".las");
    if (!pass.png.empty()) pass.png = named(".png");
    if (!pass.pdf.empty()) pass.pdf = named(".pdf");
    // The recording and truth paths of a live pass must not carry over into the replay, or it
    // would aim at that pass's files.
    pass.recordTo.clear();
    pass.truth.clear();
    return pass;
}

bool ConsoleWindow::OpenRecording(const std::filesystem::path& recording) { return StartPass(ReplayOptions(recording)); }

// The order matters: the job is abandoned before it is asked what it kept, and the journal is
// saved before ClearPass, because SaveJournal reads the job. The kept path is a copy, so it
// outlives the job. Returns nothing when no pass is running.
std::optional<std::filesystem::path> ConsoleWindow::GiveUpPass()
{
    if (!PassRunning() || !m_job) return std::nullopt;
    m_job->Abandon();
    const std::optional<std::filesystem::path> kept = m_job->KeptRecording();
    QString text = ConsoleText::tr("the pass was given up: its files were not written.");
    if (kept) text += ConsoleText::tr(" Its recording %1 is kept: Open recording… replays it.").arg(Utf8(kept->string()));
    Fail(text);
    SaveJournal();
    ClearPass();
    return kept;
}

bool ConsoleWindow::MayWriteOver(const HostOptions& o)
{
    // StartPass has already settled o.recordTo, so the recording is checked under the name the
    // pass will use. Empty paths are files that were not asked for.
    std::vector<std::filesystem::path> targets{o.las, o.png, o.pdf, o.recordTo, o.truth};
    QStringList there;
    for (const std::filesystem::path& target : targets) {
        std::error_code error;
        // The error_code overload keeps an unreadable path from throwing; such a path counts as
        // not there and is not asked about.
        if (!target.empty() && std::filesystem::is_regular_file(target, error)) there << Utf8(target.string());
    }
    const std::filesystem::path journal = JournalPath(o);
    std::error_code error;
    // A journal this console has already written is left out of the question, since the next save
    // writes the window's continuing text. For a second pass in the same folder, journal.txt is
    // not listed, but an existing LAS file still is.
    if (std::filesystem::is_regular_file(journal, error) &&
        std::find(m_journals.begin(), m_journals.end(), journal) == m_journals.end()) {
        there << Utf8(journal.string());
    }
    if (there.isEmpty()) return true;
    const auto answer = QMessageBox::question(
        this, ConsoleText::tr("Write over files"),
        ConsoleText::tr("These files of an earlier run are there:\n%1\n\nWrite over them?").arg(there.join(QLatin1Char('\n'))),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) return true;
    Journal(ConsoleText::tr("not started: the files of an earlier run are left as they were (") + there.join(QStringLiteral(", ")) +
            QLatin1Char(')'));
    return false;
}

void ConsoleWindow::AskForCertificate()
{
    const QString target = AskForFile(this, FileChoice::Save, "folder", ConsoleText::tr("Save certificate as"),
                                      QStringLiteral("PDF (*.pdf)"));
    if (!target.isEmpty()) SaveCertificate(target.toStdString());
}

std::filesystem::path ConsoleWindow::JournalPath(const HostOptions& o)
{
    // Made absolute first because a bare name such as pass.las has an empty parent path. It also
    // lets the entries of m_journals be compared whichever way the LAS path was given. A live pass
    // yields journal.txt in that folder.
    const std::filesystem::path folder = std::filesystem::absolute(o.las).parent_path();
    if (o.command != HostCommand::Replay) return folder / JOURNAL_FILE;
    return folder / (o.recording.stem().string() + REPLAY_SUFFIX + "." + JOURNAL_FILE);
}

// Must run while m_job is still held, as the heading takes the instrument's type and number from
// it. The path comes from m_options, which StartPass has set to the job's own.
void ConsoleWindow::SaveJournal()
{
    const std::filesystem::path path = JournalPath(m_options);
    // Journalled before the write so that the saved file contains this line too. If the write
    // fails, the error line after it appears only in the window.
    Journal(ConsoleText::tr("written: ") + Utf8(path.string()));
    const QString heading = JournalHeading(m_options.well.well, m_job->Session() ? m_job->Session()->TypeName() : "",
                                           m_job->Number(), m_module);
    QString reason;
    if (WriteWhole(path, (heading + m_journal->toPlainText() + QLatin1Char('\n')).toUtf8(), &reason)) {
        // m_written lists the files of this pass and is cleared by the next one; m_journals lasts
        // as long as the console and holds each path once, for MayWriteOver.
        m_written.push_back(path);
        if (std::find(m_journals.begin(), m_journals.end(), path) == m_journals.end()) m_journals.push_back(path);
    } else {
        Journal(ConsoleText::tr("error: the journal could not be written: ") + reason);
    }
}

void ConsoleWindow::SaveCopy(const std::filesystem::path& file, const QString& filter)
{
    // The path is empty until a pass has completed such a file, and empty again after a pass that
    // made no picture. The file may also have been removed since.
    if (file.empty() || !std::filesystem::exists(file)) {
        Journal(ConsoleText::tr("nothing to save: no pass has written this file yet"));
        return;
    }
    const QString target = AskForFile(this, FileChoice::Save, "folder", ConsoleText::tr("Save as"), filter);
    if (target.isEmpty()) return;
    if (!CopyWhole(file, target.toStdString())) {
        Journal(ConsoleText::tr("error: could not save ") + target);
        return;
    }
    Journal(ConsoleText::tr("written: ") + target);
}

// The console's close ends the application: the question while a pass runs comes first, then the
// quit, whatever windows of the driver are open.
void ConsoleWindow::closeEvent(QCloseEvent* event)
{
    // Only a pass that is logging has data to lose, so only then is the operator asked. StopPass
    // has to come before ClearPass, which destroys the job and gives up whatever is unfinished.
    if (m_state == ConsoleState::Logging) {
        const auto answer = QMessageBox::question(this, ConsoleText::tr("Quit"),
                                                  ConsoleText::tr("A pass is running. Stop it, write its files and quit?"));
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        StopPass();
    }
    ClearPass();  // Setup or the bring-up: nothing has been logged yet; the surface's instrument
    QSettings settings(Utf8(ConsoleSettingsPath().string()), QSettings::IniFormat);
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    event->accept();
    // The zero timer lets this close event finish before the application is told to quit. The
    // explicit quit is needed because Qt's own quit on the last closed window would wait for the
    // driver's windows.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

// The pass goes before the surface. LineLink, Tool and Bench make the same test on the job's
// session, so all four answer for the same instrument; keep them alike when changing one.
DriverSession* ConsoleWindow::Session()
{
    if (m_job && m_job->Session()) return m_job->Session();
    return m_surface ? &m_surface->Session() : nullptr;
}

const ToolLineLink* ConsoleWindow::LineLink() const
{
    if (m_job && m_job->Session()) return m_job->Line();
    return m_surface ? m_surface->LineLink() : nullptr;
}

sim::SimulatedTool* ConsoleWindow::Tool()
{
    if (m_job && m_job->Session()) return m_job->SimulatedTool();
    return m_surface ? m_surface->Bench().InHost() : nullptr;
}

BenchTool* ConsoleWindow::Bench()
{
    if (!(m_job && m_job->Session())) return m_surface ? &m_surface->Bench() : nullptr;
    sim::SimulatedTool* tool = m_job->SimulatedTool();
    if (!tool) return nullptr;
    // The wrapper refers to the job's tool, so it is kept between calls and rebuilt only when the
    // job has a different tool. ClearPass drops it with the job.
    if (!m_jobBench || m_jobBench->InHost() != tool) m_jobBench = std::make_unique<SimulatedBench>(*tool);
    return m_jobBench.get();
}

int64_t ConsoleWindow::SurfaceFrames() const { return m_surface ? m_surface->Frames() : 0; }

// Nothing here updates by itself: the actions change only when this is called, as SetState does on
// every state change.
void ConsoleWindow::EnableActions()
{
    m_start->setEnabled(!PassRunning());
    m_stop->setEnabled(m_state == ConsoleState::Logging);
    // A certificate needs a field calibration that was saved, no running pass, and both a session
    // and a bench tool for the check. A replay or a pass over a line has no bench, so the action
    // stays off.
    m_certificate->setEnabled(m_field.Saved() && !PassRunning() && Session() && Bench());
}

void ConsoleWindow::Fail(const QString& what)
{
    m_stateLabel->setStyleSheet(QStringLiteral("color: #b00000"));
    SetState(ConsoleState::Failed, what);
}

// Whatever can refuse the pass comes before ClearPass, so a refusal leaves the held job, the
// surface instrument and m_options in place. True means that the pass has started, not that it has
// ended; its outcome arrives through StateChanged.
bool ConsoleWindow::StartPass(const HostOptions& pass, WriteOver writeOver)
{
    if (PassRunning()) {
        Journal(ConsoleText::tr("a pass is running already: Stop pass first"));
        return false;
    }
    HostOptions o;
    try {
        o = ConsolePassOfJob(pass, m_module.Version());
    } catch (const std::exception& e) {
        Journal(ProblemText(e));
        return false;
    }
    // Any command other than Replay is run as a live log. This is set before the recording and
    // journal names are worked out, since JournalPath depends on it.
    o.command = pass.command == HostCommand::Replay ? HostCommand::Replay : HostCommand::Log;
    o.recordTo = PassRecording(o);
    if (writeOver == WriteOver::Ask && !MayWriteOver(o)) return false;
    // A recording is opened first: a file that is no recording ends here, before anything is set up.
    auto job = std::make_unique<LoggingJob>(m_module, m_op, static_cast<JobEvents&>(*this));
    try {
        BeginConsoleJob(o);
        job->Open(o);
    } catch (const std::exception& e) {
        Journal(ProblemText(e));
        return false;
    }
    // Clears the previous pass and the surface instrument before the new job moves in, as
    // ClearPass resets m_job itself. The move must precede Start, because StateChanged and Frame
    // read m_job.
    ClearPass();
    m_job = std::move(job);
    m_options = m_job->Options();
    m_written.clear();
    ClearReadouts();
    RememberWell(m_options);
    m_readouts->Show("bit", Fixed(m_options.bitSizeMm, 1));
    try {
        m_job->Start();
    } catch (const std::exception& e) {
        // The job goes before Fail, so that EnableActions, called through SetState, no longer
        // finds a session.
        ClearPass();
        Fail(ProblemText(e));
        return false;
    }
    return true;
}

void ConsoleWindow::Note(JobNote, const OperatorText& text)
{
    const QString lines = text.Shown().trimmed();
    if (!lines.isEmpty()) Journal(lines);
}

void ConsoleWindow::SetupShown(const std::vector<std::string>& shown)
{
    for (const std::string& message : shown) Journal(ConsoleText::tr("message: ") + Utf8(message));
}

void ConsoleWindow::BringUp(int64_t commandsSent)
{
    // The minimum is taken in 64 bits before the narrowing, so a count above the bar's range just
    // shows as full: 700 commands give 625.
    m_progress->setValue(static_cast<int>(std::min<int64_t>(commandsSent, BRING_UP_COMMANDS)));
}

void ConsoleWindow::PassBegun(const CaliperLogOptions& log, bool down, const std::shared_ptr<ReducedLog>& rows)
{
    m_live->Begin(log.plotHeader, log.plot, down, rows);
}

void ConsoleWindow::Frame(const SourceFrame& f, const float* cells)
{
    // Null cells mean that the driver converted nothing for this frame. It is passed on as such,
    // and the tool current is left empty rather than read from a missing row. Depth is scaled to
    // metres: at 1000 units per metre, 1234500 becomes 1234.5 m.
    m_figures.Frame(static_cast<double>(f.depth) / m_job->DepthUnitsPerMetre(), m_job->StepsTaken(), cells != nullptr,
                    cells ? std::optional<double>(ToolCurrentOf(*m_job->Session(), cells)) : std::nullopt);
}

void ConsoleWindow::Row(const CaliperRow& row, const CaliperSummary& summary) { m_live->Took(row, summary); }

void ConsoleWindow::StateChanged(JobState state)
{
    const bool replay = m_job->IsReplay();
    switch (state) {
    case JobState::Idle: break;
    case JobState::SettingUp:
        SetState(ConsoleState::SettingUp, ConsoleText::tr("Setup of instrument %1").arg(Utf8(m_job->Number())));
        if (replay) Journal(ConsoleText::tr("replaying ") + Utf8(std::filesystem::absolute(m_options.recording).string()));
        break;
    case JobState::BringingUp:
        ShowInstrument();
        SetState(ConsoleState::BringingUp, replay ? ConsoleText::tr("bring-up: no instrument is connected to a replay")
                                                  : ConsoleText::tr("bring-up: loading the program into the instrument"));
        break;
    case JobState::Logging: {
        const QString report = m_job->SourceReport().Shown();
        // Fills the bar whatever count BringUp reported last; a replay has no instrument to send
        // commands to.
        m_progress->setValue(BRING_UP_COMMANDS);
        Journal((replay ? ConsoleText::tr("replay: ") : ConsoleText::tr("instrument is up: ")) + report);
        m_progress->setFormat(report);
        // The figures restart at the present clock reading, so the frames of an earlier pass do
        // not count towards this one.
        m_figures.Clear(m_clock.elapsed());
        SetState(ConsoleState::Logging,
                 replay ? ConsoleText::tr("replaying %1").arg(Utf8(m_options.recording.filename().string()))
                        : ConsoleText::tr("logging %1 → %2 m")
                              .arg(Fixed(m_options.fromMm / MM_PER_M, 2), Fixed(m_options.toMm / MM_PER_M, 2)));
        break;
    }
    case JobState::Done: PassEnded(true); break;
    case JobState::Failed: JobFailed(); break;
    }
}

// The pass's end: what it wrote, or that it wrote nothing, and the journal beside its files.
void ConsoleWindow::PassEnded(bool written)
{
    // The refresh timer may not have run since the last frames, so the readouts and the live log
    // are brought up to date before the result is announced.
    UpdateReadouts();
    m_live->RefreshIfChanged();
    // Nothing written is not a failure here: the operator stopped a pass over a line before any
    // frame gave a depth, so it ends as Done. Any other unwritten pass falls through to the error
    // branch.
    if (!written && m_stopped && LineLink() && !m_figures.DepthM()) {
        // The tool behind the line never reached the interval: there was no depth to write.
        SetState(ConsoleState::Done, ConsoleText::tr("stopped before the instrument reached %1 m: no depth was logged, "
                                                     "so no file was written")
                                         .arg(Fixed(m_options.fromMm / MM_PER_M, 2)));
    } else if (written) {
        NoteWritten();
        // A tool behind a line may pass the last depths sending nothing (an arm motion, a power
        // cycle): the log then ends at the last frame that came.
        const double toM = static_cast<double>(m_options.toMm) / MM_PER_M;
        // Half a depth step is the tolerance. With an end at 1500 m and a step of 100 mm it is
        // 0.05 m: a last frame at 1499.98 m is complete, one at 1499.80 m ends short. The absolute
        // difference serves both logging directions.
        const double halfStepM = static_cast<double>(m_options.stepMm) / MM_PER_M / 2.0;
        const bool endsShort = LineLink() && m_figures.DepthM() && std::abs(*m_figures.DepthM() - toM) > halfStepM;
        // A stop takes precedence over a short end, because a stopped pass is expected to end
        // before its last depth.
        const QString end = m_stopped   ? ConsoleText::tr("stopped at %1 m").arg(FigureText(m_figures.DepthM(), 1))
                            : endsShort ? ConsoleText::tr("pass complete, but the log ends at %1 m: the instrument sent no "
                                                          "frame from there to %2 m")
                                              .arg(Fixed(*m_figures.DepthM(), 1), Fixed(toM, 2))
                                        : ConsoleText::tr("pass complete");
        SetState(ConsoleState::Done, ConsoleText::tr("%1: %2 frames converted, %3 null").arg(end).arg(m_figures.Converted()).arg(m_figures.Null()));
    } else {
        QString text = ConsoleText::tr("error: ") + TextOf(m_job->Error()).Shown() + ConsoleText::tr(". The pass's files were not written.");
        if (const std::optional<std::filesystem::path>& kept = m_job->KeptRecording()) {
            text += ConsoleText::tr(" Its recording %1 is kept: Open recording… replays it.").arg(Utf8(kept->string()));
        }
        Fail(text);
    }
    // Comes last so that the saved journal includes the result line that SetState or Fail has just
    // added.
    SaveJournal();
}

void ConsoleWindow::NoteWritten()
{
    // Called only for a pass that was written, when the job has a report to dereference.
    const JobReport& r = *m_job->Report();
    m_lastLas = std::filesystem::absolute(r.las);
    m_written.push_back(m_lastLas);
    Journal(ConsoleText::tr("written: %1 (%2 depths)").arg(Utf8(m_lastLas.string())).arg(r.log.rows));
    // Without a picture the path is set empty, not left at the previous pass's file, so that Save
    // PNG as… and Save PDF as… cannot hand out an older pass's picture.
    m_lastPng = r.png ? std::filesystem::absolute(*r.png) : std::filesystem::path();
    m_lastPdf = r.pdf ? std::filesystem::absolute(*r.pdf) : std::filesystem::path();
    for (const std::filesystem::path& picture : {m_lastPng, m_lastPdf}) {
        if (picture.empty()) continue;
        m_written.push_back(picture);
        Journal(ConsoleText::tr("written: ") + Utf8(picture.string()));
    }
    if (r.recording) {
        m_written.push_back(std::filesystem::absolute(*r.recording));
        Journal(ConsoleText::tr("written: %1 (%2 frames)").arg(Utf8(m_written.back().string())).arg(*r.recordedFrames));
    }
}

void ConsoleWindow::JobFailed()
{
    // A failure while logging ends a pass that may have kept its recording, so PassEnded reports
    // it and saves the journal. A failure in Setup or the bring-up has logged nothing and is only
    // shown.
    const JobState in = m_job->FailedIn();
    if (in == JobState::Logging) {
        PassEnded(false);
        return;
    }
    const QString what = TextOf(m_job->Error()).Shown();
    try {
        // Rethrown only to tell the exception types apart: a silent instrument gets its own
        // explanation with the tool's report, anything else the general text prepared above.
        std::rethrow_exception(m_job->Error());
    } catch (const InstrumentSilent& e) {
        Fail(ConsoleText::tr("the instrument did not start: %1. It sends no data, so nothing is logged.").arg(ToolReport(e.Report()).Shown()));
    } catch (...) {
        Fail(ConsoleText::tr("error: ") + what);
    }
    // What the bring-up left goes once the job's watch has returned.
    QTimer::singleShot(0, this, [this] {
        if (m_job && m_job->State() == JobState::Failed && m_job->FailedIn() != JobState::Logging) ClearPass();
    });
}

void ConsoleWindow::StopPass()
{
    // Ignored during Setup and the bring-up, when there are no frames to end.
    if (m_state != ConsoleState::Logging || !m_job) return;
    Journal(ConsoleText::tr("Stop pass"));
    // Set before Stop, because the job's end leads to PassEnded, which reads this flag to tell a
    // stopped pass from a complete one.
    m_stopped = true;
    m_job->Stop();
}

// The pass (its job gives up what it has not finished) or the instrument on the surface.
void ConsoleWindow::ClearPass()
{
    m_job.reset();
    m_stopped = false;
    m_jobBench.reset();
    m_surface.reset();
    m_commandsWhenQuiet = 0;
    m_field.Forget();
    m_armsMoving = false;
    m_calibrationView = false;
    m_activity = ToolActivity::None;
}

}  // namespace kl58::host
