#include "calib/ring_calibration.h"

#include <algorithm>
#include <cmath>

namespace kl58 {

float RingMedian(std::span<float> samples)
{
    // Ascending for numbers, NaNs last: a NaN compares equal to everything with plain <, which
    // would leave the sort without a strict order. The NaNs are moved out of the way first, so the
    // sort itself runs on plain numbers with the plain comparison.
    const auto numbers = std::stable_partition(samples.begin(), samples.end(),
                                               [](float x) { return !std::isnan(x); });
    std::sort(samples.begin(), numbers);
    return samples[MEDIAN_INDEX];
}

bool LineThroughRings(float ring1, float ring2, float median1, float median2, ArmLine& out)
{
    const float d = static_cast<float>(static_cast<double>(median2) - median1);
    if (d == 0.0f) return false;
    const double a = (static_cast<double>(ring2) - ring1) / d;
    const double b = (static_cast<double>(ring1) * median2 - static_cast<double>(median1) * ring2) / d;
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    out = ArmLine{a, b};
    return true;
}

}  // namespace kl58
