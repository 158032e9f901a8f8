// Tells a race detector (valgrind's DRD or helgrind) what it cannot see for itself: a variable
// that is only ever accessed through std::atomic, and a block fresh from the allocator. Costs a
// few instructions when no detector runs.
#pragma once

#include <cstddef>

#include "kl58platform/export.h"

namespace kl58::platform {

KL58_PLATFORM_API void DeclareAtomicVariable(const void* address, std::size_t bytes);

// For a block one thread allocates and fills while others run. Under valgrind a freed block's
// recorded accesses are forgotten only up to the size that was asked for, while the allocator
// rounds sizes up and hands the spare bytes out again in later blocks. Library code that reads or
// writes a word at a time past the end of its own block touches such spare bytes, and the
// detector takes that old touch for a race with the later block's owner. Call it before the first
// write: only the block's earlier history is forgotten, every later access to it is checked.
KL58_PLATFORM_API void DeclareNewMemory(const void* address, std::size_t bytes);

}  // namespace kl58::platform
