// Timers bound to no window: a tick function called with the timer's id on the event loop of the
// thread that started it, every period until the timer is killed. Tests replace the clock with a
// manual one and advance it by hand.
#pragma once

#include <cstdint>

#include "kl58platform/export.h"

namespace kl58::platform {

using TimerTick = void (*)(uint32_t timerId);

// Starts a timer; returns its id (never 0), or 0 when no timer can be started.
KL58_PLATFORM_API uint32_t SetTimer(uint32_t milliseconds, TimerTick tick);
// Stops a timer; an id that is not running is ignored.
KL58_PLATFORM_API void KillTimer(uint32_t timerId);
// True for a timer running on the event loop with millisecond accuracy; false for an id that is
// not running there (a manual clock's timers have no accuracy of their own).
KL58_PLATFORM_API bool TimerIsPrecise(uint32_t timerId);
// Timers running now.
KL58_PLATFORM_API int32_t PendingTimers();

// While one exists, timers run on it instead of the event loop: time stands still until
// Advance moves it, and due ticks run inside Advance, in order of their due time.
class KL58_PLATFORM_API ManualClock {
public:
    ManualClock();
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void Advance(uint32_t milliseconds);
    uint64_t Now() const { return m_now; }

private:
    uint64_t m_now = 0;
};

}  // namespace kl58::platform
