#include "calib/ring_calibration.h"

#include <algorithm>
#include <cmath>

namespace kl58 {

float RingMedian(std::span<float> samples)
{
    // Ascending for numbers, NaNs last: a NaN compares equal to everything with plain <, which
    // would leave the selection without a strict order. The NaNs are moved out of the way first
    // (in place, without the buffer a stable partition takes), so the selection runs on plain
    // numbers with the plain comparison. Only element MEDIAN_INDEX is asked for: a selection puts
    // it where the full sort would, at a fraction of the sort's cost.
    const auto numbers = std::partition(samples.begin(), samples.end(), [](float x) { return !std::isnan(x); });
    const auto median = samples.begin() + MEDIAN_INDEX;
    if (median < numbers) std::nth_element(samples.begin(), median, numbers);
    return *median;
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
