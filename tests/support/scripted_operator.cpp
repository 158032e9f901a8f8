/*
 * Polls for the active modal window from a timer and answers it: a message box is recorded and its
 * Ok clicked, a dialog whose object name is a number is recorded and passed to the action set for
 * that number. `m_lastDialog` keeps later ticks from answering the same window again. The free
 * functions let actions reach controls by the same kind of numeric name.
 */
#include "support/scripted_operator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace kl58::test {

namespace {
constexpr int kLookEveryMs = 5;
}

ScriptedOperator::ScriptedOperator()
{
    m_timer.setInterval(kLookEveryMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
    m_timer.start();
}

ScriptedOperator::~ScriptedOperator() { m_timer.stop(); }

void ScriptedOperator::OnDialog(int templateId, std::function<void(QWidget*)> action)
{
    m_actions[templateId] = std::move(action);
}

void ScriptedOperator::Look()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == m_lastDialog) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        uint32_t icon = 0;
        if (box->icon() == QMessageBox::Critical) icon = 0x10;
        if (box->icon() == QMessageBox::Warning) icon = 0x30;
        boxes.push_back(ShownBox{box->text().toStdString(), icon});
        // Marked before the click, which can close the window and lead to its deletion.
        Answered(modal);
        box->button(QMessageBox::Ok)->click();
        return;
    }
    bool isTemplate = false;
    const int id = modal->objectName().toInt(&isTemplate);
    // A name that is no number, an empty one included, leaves the window open and unmarked.
    if (!isTemplate) return;
    Answered(modal);
    dialogsSeen.push_back(id);
    auto it = m_actions.find(id);
    if (it != m_actions.end()) it->second(modal);
}

// The next window may open at the same address: forget this one once it is gone.
void ScriptedOperator::Answered(QWidget* window)
{
    m_lastDialog = window;
    // The timer as context ends the connection together with the operator. The comparison keeps an
    // older window's end from clearing the mark of a newer one.
    QObject::connect(window, &QObject::destroyed, &m_timer, [this, window] {
        if (m_lastDialog == window) m_lastDialog = nullptr;
    });
}

QWidget* Control(QWidget* window, int id)
{
    // Null for no window or no match; the casts in the callers turn that into doing nothing, or
    // into an empty text.
    return window ? window->findChild<QWidget*>(QString::number(id)) : nullptr;
}

void Click(QWidget* window, int id)
{
    if (auto* button = qobject_cast<QAbstractButton*>(Control(window, id))) {
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

void SetText(QWidget* window, int id, const QString& text)
{
    QWidget* w = Control(window, id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(text);
    if (auto* combo = qobject_cast<QComboBox*>(w)) combo->setEditText(text);
}

QString TextOf(QWidget* window, int id)
{
    QWidget* w = Control(window, id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    return {};
}

}  // namespace kl58::test
