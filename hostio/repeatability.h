// How well two passes over the same interval agree: on the depths both passes logged, the mean
// and the largest absolute difference of the mean diameter and of each radius (repeat minus main),
// each with the count of depths it was taken over. A depth where either pass has no value for a
// curve (NULL) is left out of that curve's figures, never counted as a difference of 0; a curve
// compared at no depth has no figures.
//
// Pure: rows in, figures out. Depths are whole counts of one depth axis (the LAS files' own
// decimals), so "the same depth" is exact; the passes need not share their step or direction.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "hostio/caliper_row.h"
#include "kl58r/tool_protocol.h"

namespace kl58::host {

// One depth of a pass; a value that is not finite (NaN: the LAS file's NULL) is NULL there.
struct PassDepth {
    int64_t depth = 0;                       // counts of the depth axis
    double diameterMm = 0.0;                 // the mean diameter
    std::array<double, ARM_COUNT> radiiMm{}; // arms 1..4
};

struct CurveAgreement {
    int64_t depths = 0;  // compared
    // Over those depths; none when no depth was compared.
    std::optional<double> meanAbsMm;
    std::optional<double> largestAbsMm;
    std::optional<int64_t> largestAt;  // the depth of the largest difference (the first, of equals)
};

struct Repeatability {
    int64_t commonDepths = 0;  // depths both passes logged, NULL or not
    CurveAgreement diameter;
    std::array<CurveAgreement, ARM_COUNT> radii;
};

// A row of a log as the summary takes it, on a depth axis of 10^-decimals m (decimals 3:
// millimetres).
PassDepth PassDepthOf(const CaliperRow& row, int32_t decimals);

// The passes in any order of depth; a depth that a pass holds twice counts with its last row.
Repeatability CompareRepeatPass(const std::vector<PassDepth>& main, const std::vector<PassDepth>& repeat);

}  // namespace kl58::host
