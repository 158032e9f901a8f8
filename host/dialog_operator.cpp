/*
 * Polls for the active modal window on a short timer and deals with each one once. Look sorts what
 * it finds: a message box is recorded and closed, a window whose object name is a number is handed
 * to the action stored under that template id, and the rest goes to Unanswered, which cancels it
 * or leaves it open. The free functions below find controls and windows by the same numeric object
 * names, so an action can use them on the dialog it is given.
 */
#include "host/dialog_operator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace kl58::host {
namespace {

constexpr int LOOK_EVERY_MS = 5;
// The icons of the driver's message boxes, as it asks for them.
constexpr uint32_t ICON_ERROR = 0x10;
constexpr uint32_t ICON_WARNING = 0x30;

// The indent is as wide as "message: ", so "a\nb" prints b right under a. The flush makes the text
// appear at once even when the output is redirected.
void Echo(std::FILE* out, const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        std::fprintf(out, "%s%s\n", i == 0 ? "message: " : "         ", lines[i].toUtf8().constData());
    }
    std::fflush(out);
}

}  // namespace

DialogOperator::DialogOperator(std::FILE* echo, Unscripted unscripted) : m_echo(echo), m_unscripted(unscripted)
{
    m_timer.setInterval(LOOK_EVERY_MS);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
    m_timer.start();
}

// The timer is declared before the containers Look uses and so is destroyed after them; stopping
// it first keeps Look from running on members already gone.
DialogOperator::~DialogOperator() { m_timer.stop(); }

void DialogOperator::OnDialog(int32_t templateId, std::function<void(QWidget*)> action)
{
    m_actions[templateId] = std::move(action);
}

void DialogOperator::Look()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == m_answered) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // Marked before the click, so a later tick that still finds this box active returns early
        // and does not record it twice.
        m_answered = modal;
        uint32_t icon = 0;
        if (box->icon() == QMessageBox::Critical) icon = ICON_ERROR;
        if (box->icon() == QMessageBox::Warning) icon = ICON_WARNING;
        m_boxes.push_back(ShownBox{box->text().toStdString(), icon});
        if (m_echo) Echo(m_echo, box->text());
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
        } else if (QAbstractButton* answer = m_answer != QMessageBox::NoButton ? box->button(m_answer) : nullptr) {
            answer->click();
        } else {
            box->reject();
        }
        return;
    }
    bool isTemplate = false;
    // An empty or non-numeric object name fails the conversion, which marks the window as no
    // driver template.
    const int32_t id = modal->objectName().toInt(&isTemplate);
    if (!isTemplate) {
        Unanswered(modal);
        return;
    }
    // The mark holds even if no action exists and the window stays open: an action registered
    // later applies only to the next window of this template.
    m_answered = modal;
    m_dialogsSeen.push_back(id);
    const auto action = m_actions.find(id);
    if (action != m_actions.end()) {
        action->second(modal);
    } else {
        Unanswered(modal);
    }
}

void DialogOperator::Unanswered(QWidget* modal)
{
    if (m_unscripted == Unscripted::Leave) return;
    m_answered = modal;
    if (m_echo) {
        std::fprintf(m_echo, "window \"%s\" needs an operator: cancelled\n", modal->windowTitle().toUtf8().constData());
        std::fflush(m_echo);
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
}

// Searches all descendants, not just direct children. A null window gives null, which the helpers
// below pass on as false or empty text.
QWidget* FindControl(QWidget* window, int32_t id)
{
    return window ? window->findChild<QWidget*>(QString::number(id)) : nullptr;
}

QWidget* FindWindow(int32_t templateId)
{
    const QString name = QString::number(templateId);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible()) return w;
    }
    return nullptr;
}

// False when the control is missing, is no button or is disabled. The click runs its handlers
// before returning, so a button that opens a modal dialog returns only once that dialog has
// closed.
bool PressButton(QWidget* window, int32_t id)
{
    auto* button = qobject_cast<QAbstractButton*>(FindControl(window, id));
    if (!button || !button->isEnabled()) return false;
    // Pressing a button takes the keyboard focus, as a click does: a field that loses it reads
    // what was typed into it.
    button->setFocus(Qt::MouseFocusReason);
    button->click();
    return true;
}

bool PutText(QWidget* window, int32_t id, const QString& text, Focus focus)
{
    QWidget* w = FindControl(window, id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(text);
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (focus == Focus::Take) combo->setFocus(Qt::OtherFocusReason);
        combo->setEditText(text);
        return true;
    }
    return false;
}

// Empty text can mean an empty control or none of these kinds. A button gives its caption, not its
// checked state.
QString ControlText(QWidget* window, int32_t id)
{
    QWidget* w = FindControl(window, id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    return {};
}

bool ControlEnabled(QWidget* window, int32_t id)
{
    QWidget* w = FindControl(window, id);
    return w && w->isEnabled();
}

}  // namespace kl58::host
