// An operator at the driver's windows: answers its modal dialogs as they open, by the action given
// for their template, and closes every message box with OK after noting its text and icon (and,
// for loghost's unattended runs, echoing the text to the terminal, so nothing an operator would
// have read is lost). It looks from a timer on the UI thread, which keeps running inside the
// windows' own modal loops. loghost and the widget tests share it.
#pragma once

#include <QMessageBox>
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

// A message box the operator closed.
struct ShownBox {
    std::string text;  // UTF-8
    uint32_t icon;     // 0 none, 0x10 error, 0x30 warning, as the driver asked
};

class DialogOperator {
public:
    // What becomes of a modal window nobody has an action for.
    enum class Unscripted {
        Cancel,  // cancelled, with a line on `echo`: nobody else is there to answer it
        Leave,   // left open for whoever drives the run to deal with
    };

    // Message box texts are echoed to `echo` when it is given, one "message: ..." line each
    // (continuation lines indented).
    explicit DialogOperator(std::FILE* echo = nullptr, Unscripted unscripted = Unscripted::Leave);
    ~DialogOperator();
    DialogOperator(const DialogOperator&) = delete;
    DialogOperator& operator=(const DialogOperator&) = delete;

    // What to do when a modal window of this template opens; stays until replaced.
    void OnDialog(int32_t templateId, std::function<void(QWidget* dialog)> action);
    // The button a message box without OK (a question) is answered with, when it has it; without
    // one given, or without that button, the box is rejected. Stays until replaced.
    void AnswerQuestions(QMessageBox::StandardButton answer) { m_answer = answer; }

    // The message boxes closed so far, in order, until forgotten.
    const std::vector<ShownBox>& Boxes() const { return m_boxes; }
    void ForgetBoxes() { m_boxes.clear(); }
    // Templates of the modal dialogs that opened, in order.
    const std::vector<int32_t>& DialogsSeen() const { return m_dialogsSeen; }

private:
    void Look();
    void Unanswered(QWidget* modal);

    std::FILE* m_echo;
    Unscripted m_unscripted;
    QTimer m_timer;
    std::map<int32_t, std::function<void(QWidget*)>> m_actions;
    // The modal window last answered, until it has gone: the next one may open at its address.
    QPointer<QWidget> m_answered;
    std::vector<ShownBox> m_boxes;
    std::vector<int32_t> m_dialogsSeen;
    QMessageBox::StandardButton m_answer = QMessageBox::NoButton;
};

// Controls of a driver window, found by the object name that carries their id.
QWidget* FindControl(QWidget* window, int32_t id);
// A top-level window of the given template that is open now, or null.
QWidget* FindWindow(int32_t templateId);
// Operator actions: press a button, put text into an edit or a combo box's field, read a control.
bool PressButton(QWidget* window, int32_t id);
// A combo box's field takes the keyboard focus first, as it does when an operator types into it,
// so that it loses it again at the next press; `Focus::Leave` puts the text in without moving it.
enum class Focus { Take, Leave };
bool PutText(QWidget* window, int32_t id, const QString& text, Focus focus = Focus::Take);
QString ControlText(QWidget* window, int32_t id);
bool ControlEnabled(QWidget* window, int32_t id);

}  // namespace kl58::host
