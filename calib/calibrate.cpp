// Field calibration and manual entry: not yet built. Calibrate opens nothing and says so.
#include "driver/caliper_driver.h"

namespace kl58 {

int32_t CCaliperDriver::Calibrate() { return 1; }

void CCaliperDriver::Accumulate() {}

}  // namespace kl58
