/*
 * Provides repeating timers known by number, driven by Qt's event loop or, while a ManualClock
 * exists, by calls to its Advance(). SetTimer() picks the kind when the timer is made, and
 * KillTimer() ends either kind. One mutex guards the shared maps, the id counter and the clock
 * pointer; ticks run without it, so a tick may set or kill timers itself.
 */
#include "kl58platform/timer.h"

#include <QCoreApplication>
#include <QTimer>

#include <map>
#include <mutex>

namespace kl58::platform {

namespace {

struct ManualTimer {
    uint64_t due;
    uint32_t period;
    TimerTick tick;
};

std::mutex g_mutex;
uint32_t g_nextId = 1;
std::map<uint32_t, QTimer*> g_realTimers;
std::map<uint32_t, ManualTimer> g_manualTimers;
ManualClock* g_manualClock = nullptr;

// Call with g_mutex held. Both kinds of timer draw from this one counter; after 4294967295 it
// wraps to 0, which is skipped.
uint32_t NextId()
{
    if (g_nextId == 0) g_nextId = 1;  // 0 means "no timer"
    return g_nextId++;
}

}  // namespace

uint32_t SetTimer(uint32_t milliseconds, TimerTick tick)
{
    std::unique_lock lock(g_mutex);
    if (g_manualClock) {
        const uint32_t id = NextId();
        g_manualTimers[id] = ManualTimer{g_manualClock->Now() + milliseconds, milliseconds, tick};
        return id;
    }
    // Without an application object there is no event loop to fire the timer, so the caller gets
    // 0.
    if (!QCoreApplication::instance()) return 0;
    const uint32_t id = NextId();
    auto* timer = new QTimer();  // on the calling thread's event loop
    // Millisecond accuracy: a coarse timer would move a 1000 ms period by up to 50 ms.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(static_cast<int>(milliseconds));
    QObject::connect(timer, &QTimer::timeout, [id, tick] { tick(id); });
    g_realTimers[id] = timer;
    lock.unlock();
    timer->start();
    return id;
}

void KillTimer(uint32_t timerId)
{
    std::lock_guard lock(g_mutex);
    if (g_manualTimers.erase(timerId)) return;
    auto it = g_realTimers.find(timerId);
    if (it == g_realTimers.end()) return;
    it->second->stop();
    it->second->deleteLater();  // the tick that kills its own timer is still inside it
    g_realTimers.erase(it);
}

// False for a manual timer and for an unknown id.
bool TimerIsPrecise(uint32_t timerId)
{
    std::lock_guard lock(g_mutex);
    auto it = g_realTimers.find(timerId);
    return it != g_realTimers.end() && it->second->timerType() == Qt::PreciseTimer;
}

int32_t PendingTimers()
{
    std::lock_guard lock(g_mutex);
    return static_cast<int32_t>(g_realTimers.size() + g_manualTimers.size());
}

ManualClock::ManualClock()
{
    std::lock_guard lock(g_mutex);
    g_manualClock = this;
}

ManualClock::~ManualClock()
{
    std::lock_guard lock(g_mutex);
    g_manualClock = nullptr;
    // Manual timers end with their clock, as nothing else would fire them; real timers are left
    // alone.
    g_manualTimers.clear();
}

void ManualClock::Advance(uint32_t milliseconds)
{
    const uint64_t target = m_now + milliseconds;
    for (;;) {
        std::unique_lock lock(g_mutex);
        // Finds the earliest timer due by `target`; at equal times the lower id goes first.
        // Periods of 30 and 50 under Advance(100) from 0 tick at 30, 50, 60, 90 and 100. The
        // search starts afresh each round because a tick may have changed the map.
        auto next = g_manualTimers.end();
        for (auto it = g_manualTimers.begin(); it != g_manualTimers.end(); ++it) {
            if (it->second.due <= target && (next == g_manualTimers.end() || it->second.due < next->second.due)) {
                next = it;
            }
        }
        if (next == g_manualTimers.end()) break;
        const uint32_t id = next->first;
        // Copied while the lock is held: the tick may kill its own timer, which destroys the map
        // entry.
        const TimerTick tick = next->second.tick;
        // The clock stands at the due time during the tick, so a timer set inside it counts from
        // there and not from `target`.
        m_now = next->second.due;
        // A period of 0 moves on by 1 ms; otherwise the timer would stay due and this loop would
        // not end.
        next->second.due += next->second.period ? next->second.period : 1;  // repeats until killed
        lock.unlock();
        tick(id);
    }
    m_now = target;
}

}  // namespace kl58::platform
