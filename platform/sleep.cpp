/*
 * Blocks the calling thread for a number of milliseconds, or hands the request to an installed
 * hook, which then decides alone what waiting means. The hook is published through an atomic
 * pointer, and null restores real sleeping.
 */
#include "kl58platform/sleep.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kl58::platform {
namespace {

struct Hook {
    SleepHook fn;
    void* context;
};
std::atomic<Hook*> g_hook{nullptr};
Hook g_hookStorage;

}  // namespace

void SleepMs(uint32_t milliseconds)
{
    if (Hook* hook = g_hook.load(std::memory_order_acquire)) {
        hook->fn(milliseconds, hook->context);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetSleepHook(SleepHook hook, void* context)
{
    if (!hook) {
        g_hook.store(nullptr, std::memory_order_release);
        return;
    }
    g_hookStorage = Hook{hook, context};
    g_hook.store(&g_hookStorage, std::memory_order_release);
}

}  // namespace kl58::platform
