#include "host/console/console_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "host/calibration_run.h"
#include "host/calibration_store.h"
#include "host/caliper_log.h"
#include "host/command_link.h"
#include "host/driver_session.h"
#include "host/frame_feeder.h"
#include "host/host_error.h"
#include "host/instrument_setup.h"
#include "host/log_channels.h"
#include "host/log_job.h"
#include "host/output_files.h"
#include "host/recorded_frames.h"
#include "host/simulated_frames.h"
#include "host/units.h"
#include "kl58platform/c_numbers.h"
#include "link/command_sequencer.h"
#include "simulator/simulated_tool.h"

namespace kl58::host {
namespace {

constexpr int BRING_UP_WATCH_MS = 50;
constexpr int MESSAGE_WATCH_MS = 100;
constexpr int READOUT_POINT_SIZE = 22;
constexpr int READOUT_MIN_WIDTH = 180;
constexpr int STATE_POINT_SIZE = 16;
// Figures per second are taken over at least this much wall-clock time.
constexpr qint64 RATE_WINDOW_MS = 500;
// The figures are read by a person, who reads no faster than this; each new text lays out and
// repaints its label, at a cost that the log's refreshes would multiply for nothing.
constexpr qint64 READOUT_PERIOD_MS = 200;
constexpr const char* JOURNAL_FILE = "journal.txt";
constexpr const char* TIME_FORMAT = "hh:mm:ss";
// The driver's control window and its limit-switch field.
constexpr int32_t CONTROL_WINDOW = 132;
constexpr int32_t LIMIT_TEXT = 1018;
// The surface instrument's pace between frames, tool time, as for the calibration in rings.
constexpr double SURFACE_FRAME_INTERVAL_S = 0.1;

QString Utf8(const std::string& text) { return QString::fromStdString(text); }
QString Fixed(double value, int decimals) { return Utf8(platform::NumberTextFixed(value, decimals)); }
// A figure not measured yet is shown as a dash, never as a number.
QString OrDash(const std::optional<double>& value, int decimals)
{
    return value ? Fixed(*value, decimals) : QStringLiteral("—");
}

// A file written under a temporary name beside its target and renamed when complete.
bool WriteWhole(const std::filesystem::path& path, const QByteArray& bytes)
{
    QSaveFile file(Utf8(path.string()));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Lines of a text a FILE* collected (the run's terminal output), for the journal.
class CapturedText {
public:
    CapturedText() : m_file(std::tmpfile()) {}
    ~CapturedText()
    {
        if (m_file) std::fclose(m_file);
    }
    CapturedText(const CapturedText&) = delete;
    CapturedText& operator=(const CapturedText&) = delete;
    std::FILE* File() const { return m_file ? m_file : stderr; }
    std::string Text() const
    {
        if (!m_file) return {};
        std::fflush(m_file);
        std::rewind(m_file);
        std::string text;
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0) text.append(buffer, n);
        return text;
    }

private:
    std::FILE* m_file;
};

// The pass dialog: the `log` options an operator changes from pass to pass.
bool EditPass(QWidget* parent, HostOptions& o)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("passDialog"));
    dialog.setWindowTitle(QStringLiteral("Start pass"));
    auto* form = new QFormLayout(&dialog);
    auto metres = [](int64_t mm) { return Fixed(static_cast<double>(mm) / MM_PER_M, 3); };
    auto* from = new QLineEdit(metres(o.fromMm));
    auto* to = new QLineEdit(metres(o.toMm));
    auto* step = new QLineEdit(metres(o.stepMm));
    auto* speed = new QLineEdit(Fixed(o.speedMPerH, 0));
    auto* bit = new QLineEdit(Fixed(o.bitSizeMm, 1));
    auto* company = new QLineEdit(Utf8(o.well.company));
    auto* well = new QLineEdit(Utf8(o.well.well));
    auto* field = new QLineEdit(Utf8(o.well.field));
    form->addRow(QStringLiteral("From, m"), from);
    form->addRow(QStringLiteral("To, m"), to);
    form->addRow(QStringLiteral("Step, m"), step);
    form->addRow(QStringLiteral("Speed, m/h"), speed);
    form->addRow(QStringLiteral("Bit size, mm"), bit);
    form->addRow(QStringLiteral("Company"), company);
    form->addRow(QStringLiteral("Well"), well);
    form->addRow(QStringLiteral("Field"), field);
    auto* error = new QLabel;
    error->setStyleSheet(QStringLiteral("color: #b00000"));
    form->addRow(error);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // The same parser and checks as the command line, so the dialog takes what `log` takes.
        std::vector<std::string> args{"log",
                                      "--from", from->text().trimmed().toStdString(),
                                      "--to", to->text().trimmed().toStdString(),
                                      "--step", step->text().trimmed().toStdString(),
                                      "--speed", speed->text().trimmed().toStdString(),
                                      "--bit-size", bit->text().trimmed().toStdString()};
        std::string why;
        const std::optional<HostOptions> parsed = ParseHostOptions(args, why);
        if (!parsed) {
            error->setText(Utf8(why));
            return;
        }
        o.fromMm = parsed->fromMm;
        o.toMm = parsed->toMm;
        o.stepMm = parsed->stepMm;
        o.speedMPerH = parsed->speedMPerH;
        o.bitSizeMm = parsed->bitSizeMm;
        o.well.company = company->text().toStdString();
        o.well.well = well->text().toStdString();
        o.well.field = field->text().toStdString();
        dialog.accept();
    });
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

std::filesystem::path ConsoleSettingsPath()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home ? home : ".") / ".config";
    }
    return base / "loghost" / "console.ini";
}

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
    auto* grid = new QGridLayout;
    AddReadout(grid, 0, 0, "depth", QStringLiteral("Depth, m"), Figure::Live);
    AddReadout(grid, 0, 1, "speed", QStringLiteral("Speed, m/h"), Figure::Live);
    AddReadout(grid, 1, 0, "fps", QStringLiteral("Frames/s"), Figure::Live);
    AddReadout(grid, 1, 1, "switch", QStringLiteral("Limit switch"), Figure::Live);
    AddReadout(grid, 2, 0, "converted", QStringLiteral("Frames converted"), Figure::Live);
    AddReadout(grid, 2, 1, "null", QStringLiteral("Frames null"), Figure::Live);
    AddReadout(grid, 3, 0, "instrument", QStringLiteral("Instrument"), Figure::Steady);
    AddReadout(grid, 3, 1, "bit", QStringLiteral("Bit size, mm"), Figure::Steady);
    AddReadout(grid, 4, 0, "current", QStringLiteral("Tool current"), Figure::Live);
    side->addLayout(grid);
    auto* calibrationTitle = new QLabel(QStringLiteral("Calibration"));
    side->addWidget(calibrationTitle);
    auto* calibration = new QLabel(QStringLiteral("—"));
    calibration->setObjectName(QStringLiteral("calibration"));
    calibration->setWordWrap(true);
    m_readouts["calibration"] = calibration;
    side->addWidget(calibration);

    m_stateLabel = new QLabel(QStringLiteral("idle"));
    m_stateLabel->setObjectName(QStringLiteral("state"));
    m_stateLabel->setWordWrap(true);
    QFont stateFont = m_stateLabel->font();
    stateFont.setPointSize(STATE_POINT_SIZE);
    stateFont.setBold(true);
    m_stateLabel->setFont(stateFont);
    side->addWidget(m_stateLabel);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, BRING_UP_COMMANDS);
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("%v of %m commands"));
    m_progress->setMinimumHeight(36);
    side->addWidget(m_progress);
    side->addStretch(1);
    row->addLayout(side, 1);
    setCentralWidget(central);

    auto* dock = new QDockWidget(QStringLiteral("Journal"), this);
    dock->setObjectName(QStringLiteral("journalDock"));
    m_journal = new QPlainTextEdit;
    m_journal->setObjectName(QStringLiteral("journal"));
    m_journal->setReadOnly(true);
    m_journal->setMaximumBlockCount(100000);
    dock->setWidget(m_journal);
    addDockWidget(Qt::BottomDockWidgetArea, dock);

    BuildActions();

    QSettings settings(Utf8(ConsoleSettingsPath().string()), QSettings::IniFormat);
    if (!restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray())) resize(1280, 900);
    if (m_options.well.well.empty()) m_options.well.well = settings.value(QStringLiteral("well")).toString().toStdString();
    if (m_options.well.field.empty()) m_options.well.field = settings.value(QStringLiteral("field")).toString().toStdString();
    if (m_options.well.company.empty()) {
        m_options.well.company = settings.value(QStringLiteral("company")).toString().toStdString();
    }

    m_refresh.setInterval(CONSOLE_REFRESH_MS);
    QObject::connect(&m_refresh, &QTimer::timeout, this, [this] { Refresh(); });
    m_refresh.start();
    m_bringUpWatch.setInterval(BRING_UP_WATCH_MS);
    QObject::connect(&m_bringUpWatch, &QTimer::timeout, this, [this] { WatchBringUp(); });
    m_messageWatch.setInterval(MESSAGE_WATCH_MS);
    QObject::connect(&m_messageWatch, &QTimer::timeout, this, [this] {
        LookForMessageBoxes();
        WatchTool();
    });
    m_messageWatch.start();
    m_clock.start();
    Journal(QStringLiteral("console started, driver module %1").arg(Utf8(m_module.Path().string())));
}

ConsoleWindow::~ConsoleWindow() { ClearPass(); }

QLabel* ConsoleWindow::AddReadout(QGridLayout* grid, int row, int column, const char* name, const QString& title,
                                  Figure figure)
{
    auto* box = new QVBoxLayout;
    auto* caption = new QLabel(title);
    auto* value = new QLabel(QStringLiteral("—"));
    value->setObjectName(QString::fromLatin1(name));
    QFont font = value->font();
    font.setPointSize(READOUT_POINT_SIZE);
    font.setBold(true);
    value->setFont(font);
    if (figure == Figure::Live) {
        // A size of its own that any figure fits: a new text then repaints the label and lays out
        // nothing else in the window.
        const int wide = std::max(READOUT_MIN_WIDTH, QFontMetrics(font).horizontalAdvance(QStringLiteral("0000000000")));
        value->setFixedSize(wide, value->sizeHint().height());
    } else {
        value->setMinimumWidth(READOUT_MIN_WIDTH);
    }
    box->addWidget(caption);
    box->addWidget(value);
    grid->addLayout(box, row, column, Qt::AlignLeft);
    m_readouts[name] = value;
    return value;
}

void ConsoleWindow::BuildActions()
{
    QMenu* pass = menuBar()->addMenu(QStringLiteral("&Pass"));
    QMenu* tool = menuBar()->addMenu(QStringLiteral("&Instrument"));
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QToolBar* bar = addToolBar(QStringLiteral("Actions"));
    bar->setObjectName(QStringLiteral("actions"));
    auto add = [&](QMenu* menu, const QString& text, const QKeySequence& key, auto slot) {
        auto* action = new QAction(text, this);
        action->setShortcut(key);
        QObject::connect(action, &QAction::triggered, this, slot);
        menu->addAction(action);
        bar->addAction(action);
        return action;
    };
    add(tool, QStringLiteral("Instrument…"), QKeySequence(Qt::CTRL | Qt::Key_I), [this] { RunSetupOnly(); })
        ->setObjectName(QStringLiteral("instrument"));
    add(tool, QStringLiteral("Arms…"), QKeySequence(Qt::CTRL | Qt::Key_M), [this] { ShowArms(); })
        ->setObjectName(QStringLiteral("arms"));
    add(tool, QStringLiteral("Calibrate…"), QKeySequence(Qt::CTRL | Qt::Key_K), [this] { RunCalibrate(); })
        ->setObjectName(QStringLiteral("calibrate"));
    m_start = add(pass, QStringLiteral("Start pass…"), QKeySequence(Qt::Key_F5), [this] { AskForPass(); });
    m_stop = add(pass, QStringLiteral("Stop pass"), QKeySequence(Qt::Key_F6), [this] { StopPass(); });
    m_stop->setEnabled(false);
    add(pass, QStringLiteral("Open recording…"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { AskForRecording(); })
        ->setObjectName(QStringLiteral("openRecording"));
    pass->addSeparator();
    add(pass, QStringLiteral("Save LAS as…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
        [this] { SaveCopy(m_lastLas, QStringLiteral("LAS (*.las)")); });
    add(pass, QStringLiteral("Save PNG as…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
        [this] { SaveCopy(m_lastPng, QStringLiteral("PNG (*.png)")); });
    add(pass, QStringLiteral("Save PDF as…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
        [this] { SaveCopy(m_lastPdf, QStringLiteral("PDF (*.pdf)")); });
    m_certificate = add(tool, QStringLiteral("Save certificate as…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                        [this] { AskForCertificate(); });
    m_certificate->setObjectName(QStringLiteral("saveCertificate"));
    m_certificate->setEnabled(false);
    pass->addSeparator();
    add(pass, QStringLiteral("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
    add(view, QStringLiteral("Scale 1:200"), QKeySequence(Qt::CTRL | Qt::Key_2), [this] { m_live->SetScale(200); });
    add(view, QStringLiteral("Scale 1:500"), QKeySequence(Qt::CTRL | Qt::Key_5), [this] { m_live->SetScale(500); });
    add(view, QStringLiteral("Follow the newest depth"), QKeySequence(Qt::Key_End), [this] { m_live->Follow(); });
}

QString ConsoleWindow::Readout(const char* name) const
{
    const auto it = m_readouts.find(name);
    return it == m_readouts.end() ? QString() : it->second->text();
}

bool ConsoleWindow::PassRunning() const
{
    return m_state == ConsoleState::SettingUp || m_state == ConsoleState::BringingUp || m_state == ConsoleState::Logging;
}

void ConsoleWindow::Journal(const QString& line)
{
    const QString stamp = QDateTime::currentDateTime().toString(QString::fromLatin1(TIME_FORMAT));
    QString text = line;
    text.replace(QLatin1Char('\n'), QStringLiteral("\n         "));
    m_journal->appendPlainText(stamp + QLatin1Char(' ') + text);
}

void ConsoleWindow::JournalLines(const std::string& text)
{
    QString lines = Utf8(text).trimmed();
    if (!lines.isEmpty()) Journal(lines);
}

void ConsoleWindow::SetState(ConsoleState state, const QString& text)
{
    m_state = state;
    m_stateText = text;
    ShowActivity();
    EnableActions();
    Journal(text);
}

void ConsoleWindow::EnableActions()
{
    m_start->setEnabled(!PassRunning());
    m_stop->setEnabled(m_state == ConsoleState::Logging);
    m_certificate->setEnabled(m_saved.has_value() && !PassRunning() && m_session && m_tool);
}

// The state's own text, or what the tool is doing beside it.
void ConsoleWindow::ShowActivity()
{
    QString text = m_stateText;
    if (m_activity == ToolActivity::ArmMotion) {
        QWidget* control = FindWindow(CONTROL_WINDOW);
        const QString limit = control ? ControlText(control, LIMIT_TEXT) : QStringLiteral("—");
        const int32_t direction = m_tool ? m_tool->MotorDirection() : 0;
        text = QStringLiteral("arm motion%1: limit switch %2 (control window)")
                   .arg(direction > 0   ? QStringLiteral(", opening")
                        : direction < 0 ? QStringLiteral(", closing")
                                        : QString(),
                        limit);
    } else if (m_activity == ToolActivity::CalibrationView) {
        const int64_t nulls = PassRunning() ? m_null - m_nullAtCalibrate : m_surfaceNull;
        text = QStringLiteral("calibration view: the driver returns no values (%1 frames null); "
                              "Instrument… sets the instrument up to log again")
                   .arg(nulls);
    }
    if (m_stateLabel->text() != text) m_stateLabel->setText(text);
}

// A field calibration of this console's driver saved: the radii of its rings, from its window.
void ConsoleWindow::NoteSaved()
{
    if (!m_fieldWindow || !m_session) return;
    bool ok1 = false, ok2 = false;
    const double ring1 = ControlText(m_fieldWindow, FIELD_RING1_EDIT).toDouble(&ok1);
    const double ring2 = ControlText(m_fieldWindow, FIELD_RING2_EDIT).toDouble(&ok2);
    if (!ok1 || !ok2) {
        Journal(QStringLiteral("error: the field calibration saved, but its ring radii cannot be read: no certificate"));
        return;
    }
    // The number the window saved under, which the operator may have changed there.
    m_saved = SavedCalibration{ControlText(m_fieldWindow, FIELD_NUMBER_COMBO).trimmed().toStdString(), {ring1, ring2}};
    Journal(QStringLiteral("field calibration saved for instrument %1: Save certificate as… checks it in the rings")
                .arg(Utf8(m_saved->number)));
    EnableActions();
}

// The tool's activity from what the driver's windows and the tool show, every MESSAGE_WATCH_MS.
void ConsoleWindow::WatchTool()
{
    const bool moving = m_tool && m_tool->Mode() == MODE_ARM_MOTION;
    if (moving != m_armsMoving) {
        m_armsMoving = moving;
        Journal(moving ? QStringLiteral("arm motion started from the control window") : QStringLiteral("arm motion ended"));
    }
    if (m_fieldWindow && !m_fieldWindow->isVisible()) {
        m_fieldWindow.clear();
        if (m_tool) m_tool->RemoveFromRing();
        Journal(QStringLiteral("the field calibration window was closed"));
    }
    // The driver's word that the field calibration saved, as the operator answered it.
    if (m_op) {
        for (size_t i = m_boxesSeen; i < m_op->Boxes().size(); ++i) {
            if (m_op->Boxes()[i].text == CALIBRATION_SAVED) NoteSaved();
        }
        m_boxesSeen = m_op->Boxes().size();
    }
    m_activity = m_armsMoving ? ToolActivity::ArmMotion
                 : m_calibrationView ? ToolActivity::CalibrationView
                                     : ToolActivity::None;
    ShowActivity();
    EnableActions();
}

void ConsoleWindow::Fail(const QString& what)
{
    m_bringUpWatch.stop();
    m_stateLabel->setStyleSheet(QStringLiteral("color: #b00000"));
    SetState(ConsoleState::Failed, what);
}

// Every message box the driver shows goes into the journal once, with its text.
void ConsoleWindow::LookForMessageBoxes()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        bool seen = false;
        for (const QPointer<QWidget>& s : m_messagesSeen) seen = seen || s == box;
        if (seen) continue;
        m_messagesSeen.emplace_back(box);
        Journal(QStringLiteral("message: ") + box->text());
        if (!m_op && box->text() == QString::fromUtf8(CALIBRATION_SAVED)) NoteSaved();
    }
    std::erase_if(m_messagesSeen, [](const QPointer<QWidget>& s) { return s.isNull() || !s->isVisible(); });
}

void ConsoleWindow::AskForPass()
{
    HostOptions pass = m_options;
    if (!EditPass(this, pass)) return;
    StartPass(pass);
}

// The instrument and the calibration its Setup loaded (the driver's info text).
void ConsoleWindow::ShowInstrument()
{
    m_readouts["instrument"]->setText(Utf8(m_session->TypeName() + " № " + m_session->InstrumentNumber()));
    const LogChannels channels = PickLogChannels(m_session->Table());
    const std::string info = channels.firstCalibrated >= 0 ? m_session->ChannelInfo(channels.firstCalibrated) : "";
    m_readouts["calibration"]->setText(info.empty() ? QStringLiteral("—") : Utf8(info));
}

// Instrument…: Setup. Between passes the instrument then stands on the surface, streaming, for the
// control window and the field calibration. During a pass only the calibration view is left this
// way: Setup on the pass's own driver loads the coefficients again and the frames log again.
void ConsoleWindow::RunSetupOnly()
{
    if (PassRunning() && !(m_state == ConsoleState::Logging && m_calibrationView)) {
        Journal(QStringLiteral("Instrument…: not while a pass runs"));
        return;
    }
    if (PassRunning()) {
        try {
            const std::vector<std::string> shown = SetUpInstrument(*m_session, m_op, m_session->InstrumentNumber());
            for (const std::string& message : shown) Journal(QStringLiteral("message: ") + Utf8(message));
        } catch (const std::exception& e) {
            Journal(QStringLiteral("error: ") + Utf8(e.what()));
            return;
        }
        m_calibrationView = false;
        ShowInstrument();
        Journal(QStringLiteral("Setup: instrument %1 %2 logs again").arg(Utf8(m_session->TypeName()), Utf8(m_session->InstrumentNumber())));
        WatchTool();
        return;
    }
    StartSurface(true);
}

// The instrument out of the hole, streaming to the driver between passes (its values are not
// logged). `setup`: through the driver's Setup first, as Instrument… does.
void ConsoleWindow::StartSurface(bool setup)
{
    ClearPass();
    const std::string number = m_options.number.value_or(DEFAULT_INSTRUMENT_NUMBER);
    try {
        m_session = std::make_unique<DriverSession>(m_module);
        sim::SimulatedToolConfig toolConfig;
        toolConfig.serialNumber = number;
        toolConfig.noiseSeed = m_options.toolSeed;
        m_tool = std::make_unique<sim::SimulatedTool>(toolConfig, nullptr);
        m_session->Link().SetTool(m_tool.get());
        if (setup) {
            const std::vector<std::string> shown = SetUpInstrument(*m_session, m_op, number);
            for (const std::string& message : shown) Journal(QStringLiteral("message: ") + Utf8(message));
            ShowInstrument();
        }
        m_surfaceFrames = m_surfaceNull = 0;
        StartSurfaceFeeder();
    } catch (const std::exception& e) {
        ClearPass();
        Journal(QStringLiteral("error: ") + Utf8(e.what()));
        return;
    }
    SetState(ConsoleState::Idle, setup ? QStringLiteral("instrument %1 %2 on the surface: Arms…, Calibrate…")
                                             .arg(Utf8(m_session->TypeName()), Utf8(m_session->InstrumentNumber()))
                                       : QStringLiteral("instrument %1 on the surface").arg(Utf8(number)));
}

void ConsoleWindow::StartSurfaceFeeder()
{
    m_surfaceSource = std::make_unique<StationaryTool>(*m_tool, SURFACE_FRAME_INTERVAL_S);
    m_surfaceFeeder = std::make_unique<FrameFeeder>(
        *m_surfaceSource, FeedRateHz(m_options),
        [this](const SourceFrame& f) {
            ++m_surfaceFrames;
            const ValueArray cells = m_session->Convert(0.0f, f.frameCode, f.frame);
            if (!cells) {
                ++m_surfaceNull;
                return;
            }
            m_toolCurrent = ToolCurrent(cells);
        },
        [this] { m_session->Link().UpdateStatus(); });
    m_surfaceFeeder->Start();
}

void ConsoleWindow::StopSurface()
{
    if (m_surfaceFeeder) m_surfaceFeeder->Stop();
    m_surfaceFeeder.reset();
    m_surfaceSource.reset();
}

// Arms…: the driver's control window, which the first Setup of its driver opened.
void ConsoleWindow::ShowArms()
{
    if (m_session && !m_tool) {
        Journal(QStringLiteral("Arms…: no instrument is connected to a replay"));
        return;
    }
    QWidget* control = FindWindow(CONTROL_WINDOW);
    if (!control || !m_session) {
        Journal(QStringLiteral("Arms…: the control window opens with the instrument's Setup: Instrument… or Start pass first"));
        return;
    }
    control->showNormal();
    control->raise();
    control->activateWindow();
    Journal(QStringLiteral("Arms…: the control window \"") + control->windowTitle() + QLatin1Char('"'));
}

// Calibrate…: the driver's Calibrate. The field calibration window takes the frames from then on
// (the driver returns null for them) until the next Setup; the typed entry goes to the library.
void ConsoleWindow::RunCalibrate()
{
    if (m_state == ConsoleState::SettingUp || m_state == ConsoleState::BringingUp) {
        Journal(QStringLiteral("Calibrate…: not during the instrument's bring-up"));
        return;
    }
    if (PassRunning() && !m_tool) {
        Journal(QStringLiteral("Calibrate…: no instrument is connected to a replay"));
        return;
    }
    if (!PassRunning() && !m_surfaceFeeder) StartSurface(false);
    if (!m_session || !m_tool) return;  // StartSurface said why
    const std::string number = m_session->InstrumentNumber().empty() ? m_options.number.value_or(DEFAULT_INSTRUMENT_NUMBER)
                                                                     : m_session->InstrumentNumber();
    const std::optional<StoredCalibration> previous = ReadStoredCalibration(number);
    m_previousCalibration = previous ? std::make_unique<StoredCalibration>(*previous) : nullptr;
    if (m_session->Driver().Calibrate() != 0) {
        Journal(QStringLiteral("Calibrate…: the coefficients were typed into the calibration library; Instrument… loads them"));
        return;
    }
    m_fieldWindow = FindWindow(FIELD_CALIB_WINDOW);
    if (m_fieldWindow) {
        try {
            PlaceToolOnPress(m_fieldWindow, *m_tool, [this](const std::string& line, bool error) {
                Journal((error ? QStringLiteral("error: ") : QString()) + Utf8(line));
            });
        } catch (const std::exception& e) {
            Journal(QStringLiteral("error: ") + Utf8(e.what()));
        }
    }
    m_calibrationView = true;
    m_nullAtCalibrate = m_null;
    m_surfaceNull = 0;
    Journal(QStringLiteral("Calibrate…: the field calibration window of instrument %1").arg(Utf8(number)));
    WatchTool();
}

QString ConsoleWindow::AskForFile(FileChoice choice, const char* folderKey, const QString& title, const QString& filter)
{
    QSettings settings(Utf8(ConsoleSettingsPath().string()), QSettings::IniFormat);
    const QString key = QString::fromLatin1(folderKey);
    const QString start = settings.value(key).toString();
    const QString file = choice == FileChoice::Open ? QFileDialog::getOpenFileName(this, title, start, filter)
                                                    : QFileDialog::getSaveFileName(this, title, start, filter);
    // The next choice of the same kind opens where the operator went this time.
    if (!file.isEmpty()) settings.setValue(key, QFileInfo(file).absolutePath());
    return file;
}

void ConsoleWindow::AskForRecording()
{
    const QString file = AskForFile(FileChoice::Open, "recordingFolder", QStringLiteral("Open recording"),
                                    QStringLiteral("Telemetry recordings (*.tlm);;All files (*)"));
    if (!file.isEmpty()) OpenRecording(file.toStdString());
}

bool ConsoleWindow::OpenRecording(const std::filesystem::path& recording)
{
    HostOptions pass = m_options;
    pass.command = HostCommand::Replay;
    pass.recording = recording;
    return StartPass(pass);
}

void ConsoleWindow::AskForCertificate()
{
    const QString target = AskForFile(FileChoice::Save, "folder", QStringLiteral("Save certificate as"),
                                      QStringLiteral("PDF (*.pdf)"));
    if (!target.isEmpty()) SaveCertificate(target.toStdString());
}

bool ConsoleWindow::SaveCertificate(const std::filesystem::path& pdf)
{
    if (!m_saved || PassRunning() || !m_session || !m_tool) {
        Journal(QStringLiteral("Save certificate as…: no field calibration of this instrument has saved since it was set up"));
        return false;
    }
    // The check takes the tool's frames itself.
    const bool surface = m_surfaceFeeder != nullptr;
    StopSurface();
    SetState(m_state, QStringLiteral("certificate: Setup loads the saved record, then the check in the rings"));
    bool written = false;
    try {
        OutputFiles files;
        files.Add(pdf);
        const CertificateData data = CertifyCalibration(*m_session, m_op, *m_tool, m_saved->number, m_saved->ringsMm,
                                                        m_previousCalibration ? std::optional(*m_previousCalibration)
                                                                              : std::nullopt,
                                                        FeedRateHz(m_options));
        m_calibrationView = false;
        ShowInstrument();
        std::string error;
        if (!SaveCertificatePdf(files.PathOf(pdf), data, &error)) throw HostError(error);
        files.Commit();
        JournalLines(CertificateText(data));
        Journal(QStringLiteral("written: ") + Utf8(std::filesystem::absolute(pdf).string()));
        written = true;
    } catch (const std::exception& e) {
        Journal(QStringLiteral("error: ") + Utf8(e.what()) + QStringLiteral(". The certificate was not written."));
    }
    if (surface && m_tool) StartSurfaceFeeder();
    WatchTool();
    SetState(m_state, written ? QStringLiteral("certificate written: ") + Utf8(pdf.filename().string())
                              : QStringLiteral("the certificate was not written"));
    return written;
}

// The feeder and the log go before the session and the tool they use.
void ConsoleWindow::ClearPass()
{
    m_bringUpWatch.stop();
    StopSurface();
    m_feeder.reset();
    KeepRecordingOfPass();
    m_sink.reset();
    m_log.reset();
    m_source.reset();
    m_files.reset();
    m_session.reset();
    m_tool.reset();
    m_hole.reset();
    m_fieldWindow.clear();
    m_armsMoving = false;
    m_calibrationView = false;
    m_activity = ToolActivity::None;
}

void ConsoleWindow::KeepRecordingOfPass()
{
    if (!m_sink || !m_files) return;
    CapturedText said;
    KeepRecording(m_sink->Recorder(), *m_files, m_options.recordTo, RunConsole{said.File(), said.File()});
    JournalLines(said.Text());
}

bool ConsoleWindow::StartPass(const HostOptions& pass)
{
    if (PassRunning()) {
        Journal(QStringLiteral("a pass is running already: stop it first"));
        return false;
    }
    // A recording is opened first: a file that is no recording ends here, before anything is set up.
    std::unique_ptr<RecordedFrames> recording;
    std::string number = pass.number.value_or(DEFAULT_INSTRUMENT_NUMBER);
    HostOptions o = pass;
    if (pass.command == HostCommand::Replay) {
        try {
            recording = std::make_unique<RecordedFrames>(pass.recording);
            const TelemetryInfo& info = recording->Info();
            if (info.depthStep == 0) {
                throw HostError(pass.recording.string() + ": the depth of this recording does not step evenly; "
                                "a LAS file needs an even depth step");
            }
            number = ReplayNumber(pass, info);
            // The pass's step and speed are the recording's, for the live log and the readouts.
            o.stepMm = std::llround(static_cast<double>(info.depthStep) * MM_PER_M / info.depthUnitsPerMetre);
            o.speedMPerH = info.frameIntervalS > 0.0
                               ? std::fabs(static_cast<double>(info.depthStep)) / info.depthUnitsPerMetre /
                                     info.frameIntervalS * SECONDS_PER_HOUR
                               : std::numeric_limits<double>::quiet_NaN();  // unknown: no speed shown
            if (o.well.date.empty()) o.well.date = DayOfRecording(pass.recording);
        } catch (const std::exception& e) {
            Journal(QStringLiteral("error: ") + Utf8(e.what()));
            return false;
        }
    }
    ClearPass();
    m_options = o;
    m_options.command = pass.command == HostCommand::Replay ? HostCommand::Replay : HostCommand::Log;
    m_written.clear();
    m_converted = m_null = 0;
    m_depthM.reset();
    m_stepOfDepth = 0;
    m_depthAtLast.reset();
    m_stepOfDepthAtLast = 0;
    m_fps.reset();
    m_toolCurrent.reset();
    m_speedMPerH.reset();
    m_progress->setRange(0, BRING_UP_COMMANDS);
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("%v of %m commands"));
    m_stateLabel->setStyleSheet(QString());
    {
        QSettings settings(Utf8(ConsoleSettingsPath().string()), QSettings::IniFormat);
        settings.setValue(QStringLiteral("company"), Utf8(m_options.well.company));
        settings.setValue(QStringLiteral("well"), Utf8(m_options.well.well));
        settings.setValue(QStringLiteral("field"), Utf8(m_options.well.field));
        settings.setValue(QStringLiteral("folder"),
                          Utf8(std::filesystem::absolute(m_options.las).parent_path().string()));
    }
    m_readouts["bit"]->setText(Fixed(m_options.bitSizeMm, 1));
    SetState(ConsoleState::SettingUp, QStringLiteral("Setup of instrument %1").arg(Utf8(number)));
    try {
        m_session = std::make_unique<DriverSession>(m_module);
        if (recording) {
            // No instrument is connected: the driver gives its bring-up up at the first command.
            m_session->Link().SetTool(nullptr);
            m_source = std::move(recording);
            Journal(QStringLiteral("replaying ") + Utf8(std::filesystem::absolute(m_options.recording).string()));
        } else {
            sim::BoreholeConfig holeConfig;
            holeConfig.bitSizeMm = m_options.bitSizeMm;
            holeConfig.seed = m_options.holeSeed;
            m_hole = std::make_unique<sim::BoreholeModel>(holeConfig);
            sim::SimulatedToolConfig toolConfig;
            toolConfig.serialNumber = number;
            toolConfig.noiseSeed = m_options.toolSeed;
            m_tool = std::make_unique<sim::SimulatedTool>(toolConfig, m_hole.get());
            m_session->Link().SetTool(m_tool.get());
            if (m_options.fault.kind != LinkFaultKind::None) {
                m_session->Link().SetFault(m_options.fault);
                Journal(QStringLiteral("fault on the link: ") + Utf8(DescribeLinkFault(m_options.fault)));
            }
        }
        const std::vector<std::string> shown = SetUpInstrument(*m_session, m_op, number);
        for (const std::string& message : shown) Journal(QStringLiteral("message: ") + Utf8(message));
        CapturedText said;
        m_calibration = JudgeSetup(*m_session, shown, m_options, RunConsole{said.File(), said.File()});
        JournalLines(said.Text());
    } catch (const std::exception& e) {
        ClearPass();
        Fail(QStringLiteral("error: ") + Utf8(e.what()));
        return false;
    }
    ShowInstrument();
    SetState(ConsoleState::BringingUp, m_tool ? QStringLiteral("bring-up: loading the program into the instrument")
                                              : QStringLiteral("bring-up: no instrument is connected to a replay"));
    m_bringUpWatch.start();
    return true;
}

void ConsoleWindow::WatchBringUp()
{
    CommandLink& link = m_session->Link();
    m_progress->setValue(static_cast<int>(std::min<int64_t>(link.CommandsSent(), BRING_UP_COMMANDS)));
    if (!link.Quiet()) return;
    m_bringUpWatch.stop();
    if (m_tool && !m_tool->Streaming()) {
        const QString report = Utf8(m_tool->Report());
        ClearPass();
        Fail(QStringLiteral("the instrument did not start: %1. It sends no data, so nothing is logged.").arg(report));
        return;
    }
    BeginLogging();
}

void ConsoleWindow::BeginLogging()
{
    const auto* recording = dynamic_cast<const RecordedFrames*>(m_source.get());
    const QString report = m_tool ? Utf8(m_tool->Report())
                                  : QStringLiteral("recording of instrument %1, %2 frames")
                                        .arg(Utf8(recording->Info().instrumentNumber))
                                        .arg(recording->StepsTotal());
    try {
        m_files = std::make_unique<OutputFiles>();
        AddOutputs(*m_files, m_options, m_calibration);
        const PassPlan plan = PlanOfPass(m_options);
        if (!recording) {
            m_source = std::make_unique<SimulatedPass>(
                *m_tool, plan, m_options.truth.empty() ? std::filesystem::path() : m_files->Add(m_options.truth));
        }
        const int32_t unitsPerMetre = m_source->DepthUnitsPerMetre();
        const int64_t depthStep = recording ? recording->Info().depthStep : m_options.stepMm;
        const PassOutputs out{m_options, unitsPerMetre, depthStep,
                              m_options.well.date.empty() ? Today() : m_options.well.date,
                              recording ? recording->Info().frameIntervalS : plan.frameIntervalS,
                              recording ? "replaying" : "logging", m_calibration};
        const LogChannels channels = PickLogChannels(m_session->Table());
        CaliperLogOptions lo = PassLogOptions(*m_session, channels, *m_files, out, m_session->InstrumentNumber());
        // Depths the driver gave no values for (null frames: the calibration view, a bring-up) are
        // NULL rows in the LAS file; the live log breaks its curves there too, never drawing a line
        // across them.
        const double stepM = static_cast<double>(depthStep) / unitsPerMetre;
        lo.onRow = [this, stepM, last = std::optional<double>()](const CaliperRow& row, const CaliperSummary& summary) mutable {
            if (last && std::fabs(row.depthM - *last) > 1.5 * std::fabs(stepM)) {
                constexpr double NONE = std::numeric_limits<double>::quiet_NaN();
                m_live->Add(CaliperRow{row.depthM - stepM, {NONE, NONE, NONE, NONE}, NONE}, summary);
            }
            m_live->Add(row, summary);
            last = row.depthM;
        };
        m_live->Begin(lo.plotHeader, lo.plot, depthStep > 0);
        m_log = std::make_unique<CaliperLog>(channels, lo);
        TelemetryInfo recordInfo;
        recordInfo.depthUnitsPerMetre = unitsPerMetre;
        recordInfo.depthStep = static_cast<int32_t>(depthStep);
        recordInfo.frameIntervalS = out.frameIntervalS;
        recordInfo.instrumentNumber = m_session->InstrumentNumber();
        m_sink = std::make_unique<PassSink>(
            *m_session, *m_log, m_options.recordTo.empty() ? std::filesystem::path() : m_files->PathOf(m_options.recordTo),
            recordInfo);
        auto sink = [this, unitsPerMetre](const SourceFrame& f) {
            m_depthM = static_cast<double>(f.depth) / unitsPerMetre;
            m_stepOfDepth = m_source->StepsTaken();
            const ValueArray cells = m_sink->Take(f);
            if (!cells) {
                ++m_null;
                return;
            }
            ++m_converted;
            m_toolCurrent = ToolCurrent(cells);
        };
        m_feeder = std::make_unique<FrameFeeder>(*m_source, FeedRateHz(m_options), sink,
                                                 [this] { m_session->Link().UpdateStatus(); });
    } catch (const std::exception& e) {
        ClearPass();
        Fail(QStringLiteral("error: ") + Utf8(e.what()));
        return;
    }
    m_progress->setValue(BRING_UP_COMMANDS);
    Journal((m_tool ? QStringLiteral("instrument is up: ") : QStringLiteral("replay: ")) + report);
    m_progress->setFormat(report);
    m_framesAtLast = 0;
    m_msAtLast = m_clock.elapsed();
    SetState(ConsoleState::Logging,
             recording ? QStringLiteral("replaying %1").arg(Utf8(m_options.recording.filename().string()))
                       : QStringLiteral("logging %1 → %2 m")
                             .arg(Fixed(m_options.fromMm / MM_PER_M, 2), Fixed(m_options.toMm / MM_PER_M, 2)));
    m_feeder->Start();
}

void ConsoleWindow::StopPass()
{
    if (m_state != ConsoleState::Logging || !m_feeder) return;
    Journal(QStringLiteral("Stop pass"));
    m_feeder->Stop();
    FinishPass();
}

void ConsoleWindow::FinishPass()
{
    UpdateReadouts();
    m_live->RefreshIfChanged();
    const std::filesystem::path folder = std::filesystem::absolute(m_options.las).parent_path();
    try {
        if (m_feeder->Error()) std::rethrow_exception(m_feeder->Error());
        // The last frame is in: the recording is complete on the disk before anything is drawn.
        std::optional<TelemetryWriter>& recorder = m_sink->Recorder();
        if (recorder) recorder->Close();
        const CaliperLogResult result = m_log->Finish();
        m_source->Close();
        m_files->Commit();
        m_lastLas = std::filesystem::absolute(m_options.las);
        m_written.push_back(m_lastLas);
        Journal(QStringLiteral("written: %1 (%2 depths)").arg(Utf8(m_lastLas.string())).arg(result.rows));
        m_lastPng.clear();
        m_lastPdf.clear();
        if (m_calibration.usable && !m_options.png.empty()) {
            m_lastPng = std::filesystem::absolute(m_options.png);
            m_written.push_back(m_lastPng);
            Journal(QStringLiteral("written: ") + Utf8(m_lastPng.string()));
        }
        if (m_calibration.usable && !m_options.pdf.empty()) {
            m_lastPdf = std::filesystem::absolute(m_options.pdf);
            m_written.push_back(m_lastPdf);
            Journal(QStringLiteral("written: ") + Utf8(m_lastPdf.string()));
        }
        if (recorder) {
            m_written.push_back(std::filesystem::absolute(m_options.recordTo));
            Journal(QStringLiteral("written: %1 (%2 frames)")
                        .arg(Utf8(m_written.back().string()))
                        .arg(recorder->FramesWritten()));
        }
        m_sink.reset();
        m_feeder.reset();
        m_log.reset();
        SetState(ConsoleState::Done, QStringLiteral("pass complete: %1 frames converted, %2 null").arg(m_converted).arg(m_null));
    } catch (const std::exception& e) {
        m_feeder.reset();
        KeepRecordingOfPass();
        m_sink.reset();
        m_log.reset();
        m_files.reset();  // the temporary files go: nothing half-written is left
        Fail(QStringLiteral("error: ") + Utf8(e.what()) + QStringLiteral(". The pass's files were not written."));
    }
    SaveJournal(folder);
}

void ConsoleWindow::SaveJournal(const std::filesystem::path& folder)
{
    const std::filesystem::path path = folder / JOURNAL_FILE;
    Journal(QStringLiteral("written: ") + Utf8(path.string()));
    if (WriteWhole(path, (m_journal->toPlainText() + QLatin1Char('\n')).toUtf8())) {
        m_written.push_back(path);
    } else {
        Journal(QStringLiteral("error: the journal could not be written to ") + Utf8(path.string()));
    }
}

void ConsoleWindow::SaveCopy(const std::filesystem::path& file, const QString& filter)
{
    if (file.empty() || !std::filesystem::exists(file)) {
        Journal(QStringLiteral("nothing to save: no pass has written this file yet"));
        return;
    }
    const QString target = AskForFile(FileChoice::Save, "folder", QStringLiteral("Save as"), filter);
    if (target.isEmpty()) return;
    QFile in(Utf8(file.string()));
    if (!in.open(QIODevice::ReadOnly) || !WriteWhole(target.toStdString(), in.readAll())) {
        Journal(QStringLiteral("error: could not save ") + target);
        return;
    }
    Journal(QStringLiteral("written: ") + target);
}

void ConsoleWindow::Refresh()
{
    const qint64 now = m_clock.elapsed();
    if (m_state == ConsoleState::Logging) {
        if (now - m_msAtReadouts >= READOUT_PERIOD_MS) {
            m_msAtReadouts = now;
            UpdateReadouts();
        }
        if (m_feeder && m_feeder->Stopped()) FinishPass();
    } else if (m_surfaceFeeder && now - m_msAtToolReadouts >= READOUT_PERIOD_MS) {
        m_msAtToolReadouts = now;
        UpdateToolReadouts();
        ShowSurfaceBringUp();
    }
    m_live->RefreshIfChanged();
}

// The driver's first record is its tool current; a record's value is the cell after it.
float ConsoleWindow::ToolCurrent(const ValueArray& cells) const
{
    return cells.get()[1 + m_session->Table().Raw()->firstChannel];
}

// What the tool itself measures, on the surface as in the hole: its current and the limit
// switch's. The pass's own figures (depth, speed, frames) stay as the last pass left them.
void ConsoleWindow::UpdateToolReadouts()
{
    ShowReadout("current", OrDash(m_toolCurrent, 1));
    if (m_tool) ShowReadout("switch", Fixed(m_tool->LimitSwitchCurrent(), 2));
}

// The commands of a bring-up on the surface (after Instrument…), and then the tool's report, as a
// pass's bring-up shows them.
void ConsoleWindow::ShowSurfaceBringUp()
{
    if (!m_session || !m_tool) return;
    const CommandLink& link = m_session->Link();
    const int sent = static_cast<int>(std::min<int64_t>(link.CommandsSent(), BRING_UP_COMMANDS));
    if (m_progress->value() != sent) m_progress->setValue(sent);
    const QString format = sent > 0 && link.Quiet() ? Utf8(m_tool->Report()) : QStringLiteral("%v of %m commands");
    if (m_progress->format() != format) m_progress->setFormat(format);
}

// A label is touched only when its text changed: a new text lays out and repaints it.
void ConsoleWindow::ShowReadout(const char* name, const QString& text)
{
    QLabel* label = m_readouts[name];
    if (label->text() != text) label->setText(text);
}

void ConsoleWindow::UpdateReadouts()
{
    if (!m_feeder || !m_source) return;
    const qint64 now = m_clock.elapsed();
    if (now - m_msAtLast >= RATE_WINDOW_MS) {
        const double seconds = static_cast<double>(now - m_msAtLast) / MS_PER_S;
        m_fps = static_cast<double>(m_feeder->FramesFed() - m_framesAtLast) / seconds;
        // The speed along the hole in the tool's own time, between two frames that reached the
        // host: the depth passed over the source's steps between them. Steps that brought no frame
        // (the tool silent) count as time passed, not as a depth unmoved; with no new frame the
        // speed cannot be measured and shows a dash.
        const int64_t steps = m_stepOfDepth - m_stepOfDepthAtLast;
        const double interval = PlanOfPass(m_options).frameIntervalS;
        if (m_depthM && m_depthAtLast && steps > 0 && interval > 0.0) {
            m_speedMPerH = std::fabs(*m_depthM - *m_depthAtLast) / (static_cast<double>(steps) * interval) * SECONDS_PER_HOUR;
        } else {
            m_speedMPerH.reset();
        }
        m_framesAtLast = m_feeder->FramesFed();
        m_depthAtLast = m_depthM;
        m_stepOfDepthAtLast = m_stepOfDepth;
        m_msAtLast = now;
    }
    ShowReadout("depth", OrDash(m_depthM, 2));
    ShowReadout("speed", OrDash(m_speedMPerH, 0));
    ShowReadout("fps", OrDash(m_fps, 1));
    ShowReadout("converted", QString::number(m_converted));
    ShowReadout("null", QString::number(m_null));
    UpdateToolReadouts();
}

void ConsoleWindow::closeEvent(QCloseEvent* event)
{
    if (m_state == ConsoleState::Logging) {
        const auto answer = QMessageBox::question(this, QStringLiteral("Quit"),
                                                  QStringLiteral("A pass is running. Stop it, write its files and quit?"));
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        StopPass();
    } else if (PassRunning()) {
        // Setup or the bring-up: nothing has been logged yet.
        ClearPass();
    }
    QSettings settings(Utf8(ConsoleSettingsPath().string()), QSettings::IniFormat);
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    event->accept();
}

}  // namespace kl58::host
