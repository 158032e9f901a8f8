// Runs the UI thread's event loop until a condition holds: posted Advance calls, the driver's
// window messages and timers, and the frame feeder all go on meanwhile.
#pragma once

#include <chrono>
#include <functional>

namespace kl58::host {

inline constexpr std::chrono::milliseconds WAIT_FOREVER{-1};

// True once `done` holds; false when `timeout` ran out first (never with WAIT_FOREVER).
bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

}  // namespace kl58::host
