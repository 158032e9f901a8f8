/*
 * Passes address ranges to Valgrind's DRD; outside Valgrind these requests do nothing.
 */
#include "kl58platform/race_annotations.h"

#include <valgrind/drd.h>

namespace kl58::platform {

void DeclareAtomicVariable(const void* address, std::size_t bytes)
{
    ANNOTATE_BENIGN_RACE_SIZED(address, bytes, "accessed through std::atomic only");
}

void DeclareNewMemory(const void* address, std::size_t bytes)
{
    // Makes DRD forget earlier accesses, so recycled memory raises no false races.
    ANNOTATE_NEW_MEMORY(address, bytes);
}

}  // namespace kl58::platform
