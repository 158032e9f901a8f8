/*
 * Counts whole steps between depths: 1000 to 400 by -200 gives 3, equal depths 0.
 */
#include "host/pass_steps.h"

namespace kl58::host {

bool PassSteps(int64_t from, int64_t to, int64_t step, int64_t& steps)
{
    if (step == 0) return false;
    const int64_t span = to - from;
    if (span % step != 0 || span / step < 0) return false;
    steps = span / step;
    return true;
}

}  // namespace kl58::host
