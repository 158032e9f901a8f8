// An operator for tests: answers the driver's modal dialogs and message boxes as they open, by a
// script, and records every message box's text and icon. Works inside the windows' own modal
// loops, through a timer on the UI thread.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kl58::test {

struct ShownBox {
    std::string text;  // UTF-8
    uint32_t icon;     // 0 none, 0x10 error, 0x30 warning, as the driver asked
};

class ScriptedOperator {
public:
    ScriptedOperator();
    ~ScriptedOperator();
    ScriptedOperator(const ScriptedOperator&) = delete;
    ScriptedOperator& operator=(const ScriptedOperator&) = delete;

    // What to do when a modal dialog of this template opens; stays until replaced.
    void OnDialog(int templateId, std::function<void(QWidget* dialog)> action);

    std::vector<ShownBox> boxes;
    std::vector<int> dialogsSeen;  // template ids, in the order they opened

private:
    void Look();
    void Answered(QWidget* window);
    QTimer m_timer;
    std::map<int, std::function<void(QWidget*)>> m_actions;
    QWidget* m_lastDialog = nullptr;
};

// Controls of a window, found by the object name that carries their id.
QWidget* Control(QWidget* window, int id);
void Click(QWidget* window, int id);
void SetText(QWidget* window, int id, const QString& text);
QString TextOf(QWidget* window, int id);

}  // namespace kl58::test
