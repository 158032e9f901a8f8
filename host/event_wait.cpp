#include "host/event_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "host/stop_signal.h"

namespace kl58::host {
namespace {

// The condition is looked at least this often, even when no event arrives.
constexpr int HEARTBEAT_MS = 10;

}  // namespace

bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    QTimer heartbeat;
    heartbeat.setInterval(HEARTBEAT_MS);
    QObject::connect(&heartbeat, &QTimer::timeout, [] {});
    heartbeat.start();
    while (!done()) {
        ThrowIfStopped();
        if (timeout != WAIT_FOREVER && clock.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    ThrowIfStopped();
    return true;
}

}  // namespace kl58::host
