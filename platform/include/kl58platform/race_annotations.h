// Tells a race detector (valgrind's DRD or helgrind) what it cannot see for itself: a variable
// that is only ever accessed through std::atomic. Costs a few instructions when no detector runs.
#pragma once

#include <cstddef>

#include "kl58platform/export.h"

namespace kl58::platform {

KL58_PLATFORM_API void DeclareAtomicVariable(const void* address, std::size_t bytes);

}  // namespace kl58::platform
