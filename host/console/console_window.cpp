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

#include "host/caliper_log.h"
#include "host/command_link.h"
#include "host/driver_session.h"
#include "host/frame_feeder.h"
#include "host/host_error.h"
#include "host/instrument_setup.h"
#include "host/log_channels.h"
#include "host/log_job.h"
#include "host/output_files.h"
#include "host/simulated_frames.h"
#include "kl58platform/c_numbers.h"
#include "simulator/simulated_tool.h"

namespace kl58::host {
namespace {

constexpr int BRING_UP_WATCH_MS = 50;
constexpr int MESSAGE_WATCH_MS = 100;
constexpr int READOUT_POINT_SIZE = 22;
constexpr int STATE_POINT_SIZE = 16;
constexpr double SECONDS_PER_HOUR = 3600.0;
constexpr double MS_PER_S = 1000.0;
// Figures per second are taken over at least this much wall-clock time.
constexpr qint64 RATE_WINDOW_MS = 500;
// The figures are read by a person, who reads no faster than this; each new text lays out and
// repaints its label, at a cost that the log's refreshes would multiply for nothing.
constexpr qint64 READOUT_PERIOD_MS = 200;
constexpr const char* JOURNAL_FILE = "journal.txt";
constexpr const char* TIME_FORMAT = "hh:mm:ss";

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
    AddReadout(grid, 0, 0, "depth", QStringLiteral("Depth, m"));
    AddReadout(grid, 0, 1, "speed", QStringLiteral("Speed, m/h"));
    AddReadout(grid, 1, 0, "fps", QStringLiteral("Frames/s"));
    AddReadout(grid, 1, 1, "switch", QStringLiteral("Limit switch"));
    AddReadout(grid, 2, 0, "converted", QStringLiteral("Frames converted"));
    AddReadout(grid, 2, 1, "null", QStringLiteral("Frames null"));
    AddReadout(grid, 3, 0, "instrument", QStringLiteral("Instrument"));
    AddReadout(grid, 3, 1, "bit", QStringLiteral("Bit size, mm"));
    AddReadout(grid, 4, 0, "current", QStringLiteral("Tool current"));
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
    QObject::connect(&m_messageWatch, &QTimer::timeout, this, [this] { LookForMessageBoxes(); });
    m_messageWatch.start();
    m_clock.start();
    Journal(QStringLiteral("console started, driver module %1").arg(Utf8(m_module.Path().string())));
}

ConsoleWindow::~ConsoleWindow() { ClearPass(); }

QLabel* ConsoleWindow::AddReadout(QGridLayout* grid, int row, int column, const char* name, const QString& title)
{
    auto* box = new QVBoxLayout;
    auto* caption = new QLabel(title);
    auto* value = new QLabel(QStringLiteral("—"));
    value->setObjectName(QString::fromLatin1(name));
    QFont font = value->font();
    font.setPointSize(READOUT_POINT_SIZE);
    font.setBold(true);
    value->setFont(font);
    value->setMinimumWidth(180);
    box->addWidget(caption);
    box->addWidget(value);
    grid->addLayout(box, row, column);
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
    add(tool, QStringLiteral("Instrument…"), QKeySequence(Qt::CTRL | Qt::Key_I), [this] { RunSetupOnly(); });
    m_start = add(pass, QStringLiteral("Start pass…"), QKeySequence(Qt::Key_F5), [this] { AskForPass(); });
    m_stop = add(pass, QStringLiteral("Stop pass"), QKeySequence(Qt::Key_F6), [this] { StopPass(); });
    m_stop->setEnabled(false);
    pass->addSeparator();
    add(pass, QStringLiteral("Save LAS as…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
        [this] { SaveCopy(m_lastLas, QStringLiteral("LAS (*.las)")); });
    add(pass, QStringLiteral("Save PNG as…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
        [this] { SaveCopy(m_lastPng, QStringLiteral("PNG (*.png)")); });
    add(pass, QStringLiteral("Save PDF as…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
        [this] { SaveCopy(m_lastPdf, QStringLiteral("PDF (*.pdf)")); });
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
    m_stateLabel->setText(text);
    m_start->setEnabled(!PassRunning());
    m_stop->setEnabled(m_state == ConsoleState::Logging);
    Journal(text);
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
    }
    std::erase_if(m_messagesSeen, [](const QPointer<QWidget>& s) { return s.isNull() || !s->isVisible(); });
}

void ConsoleWindow::AskForPass()
{
    HostOptions pass = m_options;
    if (!EditPass(this, pass)) return;
    StartPass(pass);
}

void ConsoleWindow::RunSetupOnly()
{
    if (PassRunning()) {
        Journal(QStringLiteral("Instrument…: not while a pass runs"));
        return;
    }
    try {
        DriverSession session(m_module);
        const std::vector<std::string> shown =
            SetUpInstrument(session, m_op, m_options.number.value_or(DEFAULT_INSTRUMENT_NUMBER));
        for (const std::string& message : shown) Journal(QStringLiteral("message: ") + Utf8(message));
        Journal(QStringLiteral("Setup: instrument %1 %2").arg(Utf8(session.TypeName()), Utf8(session.InstrumentNumber())));
    } catch (const std::exception& e) {
        Journal(QStringLiteral("error: ") + Utf8(e.what()));
    }
}

// The feeder and the log go before the session and the tool they use.
void ConsoleWindow::ClearPass()
{
    m_bringUpWatch.stop();
    m_feeder.reset();
    m_log.reset();
    m_source.reset();
    m_files.reset();
    m_session.reset();
    m_tool.reset();
    m_hole.reset();
}

bool ConsoleWindow::StartPass(const HostOptions& pass)
{
    if (PassRunning()) {
        Journal(QStringLiteral("a pass is running already: stop it first"));
        return false;
    }
    ClearPass();
    m_options = pass;
    m_options.command = HostCommand::Log;
    m_written.clear();
    m_converted = m_null = 0;
    m_depthM.reset();
    m_depthAtLast.reset();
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
    const std::string number = m_options.number.value_or(DEFAULT_INSTRUMENT_NUMBER);
    SetState(ConsoleState::SettingUp, QStringLiteral("Setup of instrument %1").arg(Utf8(number)));
    try {
        m_session = std::make_unique<DriverSession>(m_module);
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
    m_readouts["instrument"]->setText(Utf8(m_session->TypeName() + " № " + m_session->InstrumentNumber()));
    const LogChannels channels = PickLogChannels(m_session->Table());
    const std::string info = channels.firstCalibrated >= 0 ? m_session->ChannelInfo(channels.firstCalibrated) : "";
    m_readouts["calibration"]->setText(info.empty() ? QStringLiteral("—") : Utf8(info));
    SetState(ConsoleState::BringingUp, QStringLiteral("bring-up: loading the program into the instrument"));
    m_bringUpWatch.start();
    return true;
}

void ConsoleWindow::WatchBringUp()
{
    CommandLink& link = m_session->Link();
    m_progress->setValue(static_cast<int>(std::min<int64_t>(link.CommandsSent(), BRING_UP_COMMANDS)));
    if (!link.Quiet()) return;
    m_bringUpWatch.stop();
    if (!m_tool->Streaming()) {
        const QString report = Utf8(m_tool->Report());
        ClearPass();
        Fail(QStringLiteral("the instrument did not start: %1. It sends no data, so nothing is logged.").arg(report));
        return;
    }
    BeginLogging();
}

void ConsoleWindow::BeginLogging()
{
    const QString report = Utf8(m_tool->Report());
    try {
        m_files = std::make_unique<OutputFiles>();
        AddOutputs(*m_files, m_options, m_calibration);
        const PassPlan plan = PlanOfPass(m_options);
        m_source = std::make_unique<SimulatedPass>(
            *m_tool, plan, m_options.truth.empty() ? std::filesystem::path() : m_files->Add(m_options.truth));
        const PassOutputs out{m_options, SIM_DEPTH_UNITS_PER_METRE, m_options.stepMm,
                              m_options.well.date.empty() ? Today() : m_options.well.date, plan.frameIntervalS,
                              "logging", m_calibration};
        const LogChannels channels = PickLogChannels(m_session->Table());
        CaliperLogOptions lo = PassLogOptions(*m_session, channels, *m_files, out, m_session->InstrumentNumber());
        lo.onRow = [this](const CaliperRow& row, const CaliperSummary& summary) { m_live->Add(row, summary); };
        m_live->Begin(lo.plotHeader, lo.plot, m_options.stepMm > 0);
        m_log = std::make_unique<CaliperLog>(channels, lo);
        auto sink = [this](const SourceFrame& f) {
            m_depthM = static_cast<double>(f.depth) / SIM_DEPTH_UNITS_PER_METRE;
            const ValueArray cells = ConvertFrame(*m_session, f, 1.0 / SIM_DEPTH_UNITS_PER_METRE);
            if (!cells) {
                ++m_null;
                return;
            }
            ++m_converted;
            // The driver's first record is its tool current; a record's value is the cell after it.
            m_toolCurrent = cells.get()[1 + m_session->Table().Raw()->firstChannel];
            m_log->Take(f.depth, cells.get());
        };
        m_feeder = std::make_unique<FrameFeeder>(*m_source, FeedRateHz(m_options), sink,
                                                 [this] { m_session->Link().UpdateStatus(); });
    } catch (const std::exception& e) {
        ClearPass();
        Fail(QStringLiteral("error: ") + Utf8(e.what()));
        return;
    }
    m_progress->setValue(BRING_UP_COMMANDS);
    Journal(QStringLiteral("instrument is up: ") + report);
    m_progress->setFormat(report);
    m_framesAtLast = 0;
    m_stepsAtLast = 0;
    m_msAtLast = m_clock.elapsed();
    SetState(ConsoleState::Logging, QStringLiteral("logging %1 → %2 m")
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
        m_feeder.reset();
        m_log.reset();
        SetState(ConsoleState::Done, QStringLiteral("pass complete: %1 frames converted, %2 null").arg(m_converted).arg(m_null));
    } catch (const std::exception& e) {
        m_feeder.reset();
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
    QSettings settings(Utf8(ConsoleSettingsPath().string()), QSettings::IniFormat);
    const QString start = settings.value(QStringLiteral("folder")).toString();
    const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("Save as"), start, filter);
    if (target.isEmpty()) return;
    QFile in(Utf8(file.string()));
    if (!in.open(QIODevice::ReadOnly) || !WriteWhole(target.toStdString(), in.readAll())) {
        Journal(QStringLiteral("error: could not save ") + target);
        return;
    }
    settings.setValue(QStringLiteral("folder"), QFileInfo(target).absolutePath());
    Journal(QStringLiteral("written: ") + target);
}

void ConsoleWindow::Refresh()
{
    if (m_state == ConsoleState::Logging) {
        const qint64 now = m_clock.elapsed();
        if (now - m_msAtReadouts >= READOUT_PERIOD_MS) {
            m_msAtReadouts = now;
            UpdateReadouts();
        }
        if (m_feeder && m_feeder->Stopped()) FinishPass();
    }
    m_live->RefreshIfChanged();
}

void ConsoleWindow::UpdateReadouts()
{
    if (!m_feeder || !m_source) return;
    const qint64 now = m_clock.elapsed();
    if (now - m_msAtLast >= RATE_WINDOW_MS) {
        const double seconds = static_cast<double>(now - m_msAtLast) / MS_PER_S;
        m_fps = static_cast<double>(m_feeder->FramesFed() - m_framesAtLast) / seconds;
        // The speed along the hole in the tool's own time: depth passed over the frames' interval.
        const int64_t steps = m_source->StepsTaken() - m_stepsAtLast;
        const double interval = PlanOfPass(m_options).frameIntervalS;
        if (m_depthM && m_depthAtLast && steps > 0 && interval > 0.0) {
            m_speedMPerH = std::fabs(*m_depthM - *m_depthAtLast) / (static_cast<double>(steps) * interval) * SECONDS_PER_HOUR;
        }
        m_framesAtLast = m_feeder->FramesFed();
        m_stepsAtLast = m_source->StepsTaken();
        m_depthAtLast = m_depthM;
        m_msAtLast = now;
    }
    // A label is touched only when its text changed: a new text lays out and repaints it.
    const auto show = [this](const char* name, const QString& text) {
        QLabel* label = m_readouts[name];
        if (label->text() != text) label->setText(text);
    };
    show("depth", OrDash(m_depthM, 2));
    show("speed", OrDash(m_speedMPerH, 0));
    show("fps", OrDash(m_fps, 1));
    show("converted", QString::number(m_converted));
    show("null", QString::number(m_null));
    show("current", OrDash(m_toolCurrent, 1));
    if (m_tool) show("switch", Fixed(m_tool->LimitSwitchCurrent(), 2));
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
