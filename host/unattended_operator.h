// The operator of an unattended run: answers the driver's modal dialogs as they open, by the
// action given for their template, and closes every message box with OK after echoing its text
// to the terminal (UTF-8), so nothing an operator would have read is lost. It looks from a timer
// on the UI thread, which keeps running inside the windows' own modal loops.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kl58::host {

class UnattendedOperator {
public:
    // Message box texts are echoed to `echo`, one "message: ..." line each (continuation lines
    // indented).
    explicit UnattendedOperator(std::FILE* echo);
    ~UnattendedOperator();
    UnattendedOperator(const UnattendedOperator&) = delete;
    UnattendedOperator& operator=(const UnattendedOperator&) = delete;

    // What to do when a modal window of this template opens; stays until replaced. A modal
    // window nobody has an action for is cancelled, with a line on the terminal.
    void OnDialog(int32_t templateId, std::function<void(QWidget* dialog)> action);

    // Texts of the message boxes closed so far, UTF-8, in order.
    const std::vector<std::string>& Messages() const { return m_messages; }

private:
    void Look();

    std::FILE* m_echo;
    QTimer m_timer;
    std::map<int32_t, std::function<void(QWidget*)>> m_actions;
    QPointer<QWidget> m_answered;  // the modal window last answered, until it has gone
    std::vector<std::string> m_messages;
};

// Controls of a driver window, found by the object name that carries their id.
QWidget* FindControl(QWidget* window, int32_t id);
// A top-level window of the given template that is open now, or null.
QWidget* FindWindow(int32_t templateId);
// Operator actions: press a button, put text into an edit or a combo box's field, read a control.
bool PressButton(QWidget* window, int32_t id);
bool PutText(QWidget* window, int32_t id, const QString& text);
QString ControlText(QWidget* window, int32_t id);
bool ControlEnabled(QWidget* window, int32_t id);

}  // namespace kl58::host
