// What the console watches while it runs: the tool's activity (an arm motion, the calibration
// view, a line lost) and the driver's message boxes, and the readouts of the pass and of the tool
// itself, refreshed no faster than a person reads them.
#include "host/console/console_window.h"

#include <QApplication>
#include <QMessageBox>

#include <algorithm>

#include "host/command_link.h"
#include "host/console/console_text.h"
#include "host/console/driver_windows.h"
#include "host/console/readout_panel.h"
#include "host/surface_instrument.h"
#include "host/tool_line_link.h"
#include "host/tool_report.h"
#include "kl58r/tool_protocol.h"
#include "simulator/simulated_tool.h"

namespace kl58::host {
namespace {

// The figures are read by a person, who reads no faster than this; each new text lays out and
// repaints its label, at a cost that the log's refreshes would multiply for nothing.
constexpr qint64 READOUT_PERIOD_MS = 200;

}  // namespace

// The state's own text, or what the tool is doing beside it.
void ConsoleWindow::ShowActivity()
{
    QString text = m_state == ConsoleState::Logging && !m_figures.DepthM() ? WaitingForInterval() : m_stateText;
    if (m_activity == ToolActivity::ArmMotion) {
        const QString polled = PolledLimitSwitch();
        const QString limit = polled.isEmpty() ? QStringLiteral("—") : polled;
        const int32_t direction = ModeAndDirection().second;
        text = ConsoleText::tr("arm motion%1: limit switch %2 (control window)")
                   .arg(direction > 0   ? ConsoleText::tr(", opening")
                        : direction < 0 ? ConsoleText::tr(", closing")
                                        : QString(),
                        limit);
    } else if (m_activity == ToolActivity::CalibrationView) {
        const int64_t nulls = PassRunning() ? m_figures.Null() - m_nullAtCalibrate : m_surface ? m_surface->NullFrames() : 0;
        text = ConsoleText::tr("calibration view: the driver returns no values (%1 frames null); "
                               "Instrument… sets the instrument up to log again")
                   .arg(nulls);
    }
    // What the console would have the tool do waits while the line is down.
    if (const ToolLineLink* line = LineLink(); line && line->Counts().state == LineState::Lost) {
        text = ConsoleText::tr("%1\nthe line to the instrument is lost (%2): reconnecting").arg(text, ToolReport(line->Report()).Shown());
    }
    if (m_stateLabel->text() != text) m_stateLabel->setText(text);
}

// The tool's activity from what the driver's windows and the tool show, every MESSAGE_WATCH_MS.
void ConsoleWindow::WatchTool()
{
    const bool moving = ModeAndDirection().first == MODE_ARM_MOTION;
    if (m_surface) {
        if (const std::optional<bool> up = m_surface->BringUpEnded()) {
            const QString report = ToolReport(m_surface->Bench().Report()).Shown();
            Journal(*up ? ConsoleText::tr("instrument is up: ") + report
                        : ConsoleText::tr("the instrument did not start: %1. It sends no data: check the instrument "
                                          "and its line, then Instrument… sets it up again")
                              .arg(report));
        }
    }
    if (moving != m_armsMoving) {
        m_armsMoving = moving;
        Journal(moving ? ConsoleText::tr("arm motion started from the control window") : ConsoleText::tr("arm motion ended"));
    }
    if (m_field.Closed(Bench())) Journal(ConsoleText::tr("the field calibration window was closed"));
    // The driver's word that the field calibration saved, as the operator answered it.
    if (m_op) {
        for (size_t i = m_boxesSeen; i < m_op->Boxes().size(); ++i) {
            if (m_op->Boxes()[i].text == CALIBRATION_SAVED) m_field.NoteSaved();
        }
        m_boxesSeen = m_op->Boxes().size();
    }
    m_activity = m_armsMoving ? ToolActivity::ArmMotion
                 : m_calibrationView ? ToolActivity::CalibrationView
                                     : ToolActivity::None;
    ShowActivity();
    EnableActions();
}

// Every message box the driver shows goes into the journal once, with its text; the console's own
// questions (over this window) are not the driver's messages.
void ConsoleWindow::LookForMessageBoxes()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible() || box->parentWidget() == this) continue;
        bool seen = false;
        for (const QPointer<QWidget>& s : m_messagesSeen) seen = seen || s == box;
        if (seen) continue;
        m_messagesSeen.emplace_back(box);
        Journal(ConsoleText::tr("message: ") + box->text());
        if (!m_op && box->text() == QString::fromUtf8(CALIBRATION_SAVED)) {
            m_field.NoteSaved();
            EnableActions();
        }
    }
    std::erase_if(m_messagesSeen, [](const QPointer<QWidget>& s) { return s.isNull() || !s->isVisible(); });
}

std::pair<int32_t, int32_t> ConsoleWindow::ModeAndDirection()
{
    if (const sim::SimulatedTool* tool = Tool()) return {tool->Mode(), tool->MotorDirection()};
    if (const ToolLineLink* line = LineLink()) return {line->Mode().Mode(), line->Mode().MotorDirection()};
    return {MODE_NORMAL, ARM_NONE};
}

QString ConsoleWindow::WaitingForInterval() const
{
    const ToolLineLink* line = LineLink();
    if (!line) return m_stateText;
    const QString from = Fixed(m_options.fromMm / MM_PER_M, 2);
    if (!line->LastDepth()) return ConsoleText::tr("%1: waiting for the instrument to reach %2 m").arg(m_stateText, from);
    const double at = static_cast<double>(*line->LastDepth()) / line->DepthUnitsPerMetre();
    return ConsoleText::tr("%1: waiting for the instrument to reach %2 m; the line reports it at %3 m")
        .arg(m_stateText, from, Fixed(at, 1));
}

void ConsoleWindow::ClearReadouts()
{
    m_figures.Clear(m_clock.elapsed());
    m_progress->setRange(0, BRING_UP_COMMANDS);
    m_progress->setValue(0);
    m_progress->setFormat(ConsoleText::tr("%v of %m commands"));
    m_stateLabel->setStyleSheet(QString());
}

void ConsoleWindow::Refresh()
{
    const qint64 now = m_clock.elapsed();
    if (m_state == ConsoleState::Logging) {
        if (now - m_msAtReadouts >= READOUT_PERIOD_MS) {
            m_msAtReadouts = now;
            UpdateReadouts();
        }
    } else if (m_surface && m_surface->Streaming() && now - m_msAtToolReadouts >= READOUT_PERIOD_MS) {
        m_msAtToolReadouts = now;
        UpdateToolReadouts();
        ShowSurfaceBringUp();
    }
    // The line's state as soon as it changes (its labels are touched only then).
    if (m_surface && m_surface->Line()) m_linePanel->Show(*m_surface->Line());
    // The control window's poll shows in the readout as soon as it shows there.
    if (const QString polled = PolledLimitSwitch(); !polled.isEmpty()) m_readouts->Show("switch", polled);
    m_live->RefreshIfChanged();
}

// What the tool itself measures, on the surface as in the hole: its current and the limit
// switch's. The pass's own figures (depth, speed, frames) stay as the last pass left them.
void ConsoleWindow::UpdateToolReadouts()
{
    if (m_surface && m_surface->ToolCurrent()) m_figures.SetToolCurrent(m_surface->ToolCurrent());
    m_readouts->ShowFigure("current", m_figures.ToolCurrent(), 1);
    // Once the control window has polled the limit switch, the readout shows what it shows, so
    // that the two never disagree (Refresh keeps them together); before, the tool's own figure:
    // behind a line the one it last reported, none before its first report.
    if (!PolledLimitSwitch().isEmpty()) return;
    if (const ToolLineLink* line = LineLink()) {
        const std::optional<float>& reported = line->LimitSwitchReported();
        m_readouts->ShowFigure("switch", reported ? std::optional<double>(*reported) : std::nullopt, 2);
    } else if (const BenchTool* tool = Bench()) {
        m_readouts->Show("switch", Fixed(tool->LimitSwitchCurrent(), 2));
    }
}

QString ConsoleWindow::PolledLimitSwitch() const
{
    QWidget* control = FindWindow(CONTROL_WINDOW);
    const QString polled = control && control->isVisible() ? ControlText(control, LIMIT_TEXT) : QString();
    bool number = false;
    polled.toDouble(&number);
    return number ? polled : QString();
}

// The commands of a bring-up on the surface (after Instrument…), and then the tool's report, as a
// pass's bring-up shows them.
void ConsoleWindow::ShowSurfaceBringUp()
{
    // A sequence of the driver's (the bring-up, or the reload after an arm motion) counts from the
    // commands sent when the link was last seen quiet: nothing is sent between two sequences.
    // A motion's sequence begins with the stop block, one more than a bring-up: the bar is never
    // full while a command still goes.
    const CommandLink& link = m_surface->Session().Link();
    if (link.Quiet()) m_commandsWhenQuiet = link.CommandsSent();
    const bool done = link.Quiet() && link.CommandsSent() > 0;
    const int sent = done ? BRING_UP_COMMANDS : static_cast<int>(link.CommandsSent() - m_commandsWhenQuiet);
    const int most = std::max(BRING_UP_COMMANDS, done ? 0 : sent + 1);
    if (m_progress->maximum() != most) m_progress->setMaximum(most);
    if (m_progress->value() != sent) m_progress->setValue(sent);
    const QString format = done ? ToolReport(m_surface->Bench().Report()).Shown() : ConsoleText::tr("%v of %m commands");
    if (m_progress->format() != format) m_progress->setFormat(format);
}

void ConsoleWindow::UpdateReadouts()
{
    if (!m_job) return;
    m_figures.Measure(m_clock.elapsed(), m_job->FramesFed(), m_job->FrameIntervalS());
    m_readouts->ShowFigure("depth", m_figures.DepthM(), 2);
    m_readouts->ShowFigure("speed", m_figures.SpeedMPerH(), 0);
    m_readouts->ShowFigure("fps", m_figures.FramesPerSecond(), 1);
    m_readouts->Show("converted", QString::number(m_figures.Converted()));
    m_readouts->Show("null", QString::number(m_figures.Null()));
    UpdateToolReadouts();
}

}  // namespace kl58::host
