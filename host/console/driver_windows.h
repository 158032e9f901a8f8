// The driver's own top-level windows as the console shows them: centred over the console when
// they first appear, rather than where the window system puts a new window (its top-left corner,
// over the toolbar and the depth track); and, when modeless, shown without taking the keyboard
// from where the operator types. A window the operator's own action opens for them (Arms…,
// Calibrate…) is then activated by that action. The driver's code is left as it is: the windows
// are recognised by their names, which are the numbers of their templates.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace kl58::host {

// The driver's control window ("Управление") and its limit-switch field.
constexpr int32_t CONTROL_WINDOW = 132;
constexpr int32_t LIMIT_TEXT = 1018;

class DriverWindowPlacement : public QObject {
public:
    // Watches the application's windows from now on, for as long as it lives.
    explicit DriverWindowPlacement(QWidget& console);
    ~DriverWindowPlacement() override;
    DriverWindowPlacement(const DriverWindowPlacement&) = delete;
    DriverWindowPlacement& operator=(const DriverWindowPlacement&) = delete;

    // A top-level window of the driver's (named by its template's number).
    static bool IsDriverWindow(const QWidget& widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_console;
    std::vector<QPointer<QWidget>> m_placed;  // placed once: the operator may move them after
};

// Brings a window the operator asked for to the front, with the keyboard.
void BringForward(QWidget& window);

}  // namespace kl58::host
