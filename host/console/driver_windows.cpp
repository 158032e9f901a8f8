#include "host/console/driver_windows.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

#include <algorithm>

namespace kl58::host {

DriverWindowPlacement::DriverWindowPlacement(QWidget& console) : m_console(console) { qApp->installEventFilter(this); }

DriverWindowPlacement::~DriverWindowPlacement() { qApp->removeEventFilter(this); }

bool DriverWindowPlacement::IsDriverWindow(const QWidget& widget)
{
    bool number = false;
    widget.objectName().toInt(&number);
    return widget.isWindow() && number;
}

bool DriverWindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    // The show event comes before the window system is told to show the window: in time for both.
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!IsDriverWindow(*window) || !m_console.isVisible()) return false;
    std::erase_if(m_placed, [](const QPointer<QWidget>& w) { return w.isNull(); });
    if (std::find(m_placed.begin(), m_placed.end(), window) != m_placed.end()) return false;
    m_placed.emplace_back(window);
    if (!window->isModal()) {
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        // The window system's window was made before this show event, when the attribute was not
        // set yet; it takes the attribute from this property of its own as it is shown. Without it a
        // window manager gives the new window the keyboard (the operator's F5 or F6 went to the
        // control window after Instrument…).
        if (QWindow* handle = window->windowHandle()) handle->setProperty("_q_showWithoutActivating", true);
    }
    window->move(m_console.frameGeometry().center() - window->rect().center());
    return false;
}

void BringForward(QWidget& window)
{
    window.showNormal();
    window.raise();
    window.activateWindow();
}

}  // namespace kl58::host
