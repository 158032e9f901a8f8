// The arithmetic of a two-ring field calibration: the median of one arm's samples in one ring and
// the line Ri = ai*ri + bi through the two (median, ring radius) points of an arm. Numbers in,
// numbers out: no window, no library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kl58 {

// Index, counted from 0, of the sorted sample taken as the median: with 512 samples the 257th
// smallest, not the mean of the two in the middle.
inline constexpr int32_t MEDIAN_INDEX = 256;

// Numbers up to which RingMedian selects without comparing samples (a ring's 512 and more).
inline constexpr size_t RING_MEDIAN_KEYS = 1024;

// Element MEDIAN_INDEX of `samples` in ascending order, found without a sort and without an
// allocation (the samples are reordered, not sorted); `samples` must hold more than MEDIAN_INDEX
// values. A sample that is not a number (a frame whose reference equalled its zero) counts above
// every number, so the order stays well defined, and the NaNs end up last. A median of zero is +0.
float RingMedian(std::span<float> samples);

// Coefficients of one arm: mm = a * instrument units + b.
struct ArmLine {
    double a;
    double b;  // mm
};

// The line through (median1, ring1) and (median2, ring2), ring radii in mm, medians in instrument
// units. The medians' difference is rounded to a float before it divides. False, with `out`
// untouched, when the medians do not tell the rings apart (equal medians: an arm stuck between the
// rings) or the line is not finite.
bool LineThroughRings(float ring1, float ring2, float median1, float median2, ArmLine& out);

}  // namespace kl58
