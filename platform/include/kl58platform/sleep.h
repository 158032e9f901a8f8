// The blocking sleep of the command sequencer, with a seam through which tests record the waits
// instead of sleeping.
#pragma once

#include <cstdint>

#include "kl58platform/export.h"

namespace kl58::platform {

using SleepHook = void (*)(uint32_t milliseconds, void* context);

// Blocks the calling thread for `milliseconds`, or hands the wait to the hook when one is set.
KL58_PLATFORM_API void SleepMs(uint32_t milliseconds);

// Installs a hook that is called instead of sleeping; a null hook restores the real sleep.
// Process-wide: set it before the driver runs and reset it afterwards.
KL58_PLATFORM_API void SetSleepHook(SleepHook hook, void* context);

}  // namespace kl58::platform
