// One depth of a caliper log as the summary and the plot take it: the four calibrated radii and
// the driver's diameter channel.
#pragma once

#include <array>

#include "kl58r/tool_protocol.h"

namespace kl58::host {

struct CaliperRow {
    double depthM;                             // metres
    std::array<double, ARM_COUNT> radiiMm;     // C1..C4; arms 1 and 3, 2 and 4 face each other
    double diameterMm;                         // the driver's "diameter": root of the sum of the squared radii
};

}  // namespace kl58::host
