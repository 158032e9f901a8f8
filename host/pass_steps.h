// The depth grid of a logging pass, apart from the simulated tool, so that the option parser can
// check a pass without it.
#pragma once

#include <cstdint>

namespace kl58::host {

// Depth steps from `from` to `to` for a step of `step` (sign included); false when the step is 0,
// points away from `to` or does not divide the range.
bool PassSteps(int64_t from, int64_t to, int64_t step, int64_t& steps);

}  // namespace kl58::host
