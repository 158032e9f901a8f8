#include "calib/ring_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kl58 {

namespace {

// Floats as unsigned keys in the same ascending order: a negative number's bits flipped whole, a
// positive one's sign bit set. -0 and +0 get one key, as they are one number to the comparison.
uint32_t OrderKey(float x)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    if (x == 0.0f) bits = 0;
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

float FromOrderKey(uint32_t key)
{
    const uint32_t bits = (key & 0x80000000u) ? (key & 0x7FFFFFFFu) : ~key;
    float x = 0.0f;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Element `rank` in ascending order of `count` keys, which it reorders. A byte of the keys at a
// time, from the highest bit in which they differ: the keys are counted by that byte, the byte
// whose count holds the rank is kept, and only the keys with it stay for the next byte. Nothing
// compares key with key, so no branch depends on the data: a selection by comparisons guesses
// about every other comparison wrong, and that was most of its time.
uint32_t SelectKey(uint32_t* keys, size_t count, uint32_t rank)
{
    uint32_t all = ~0u;  // bits set in every key left
    uint32_t any = 0;    // bits set in some key left
    for (size_t i = 0; i < count; ++i) {
        all &= keys[i];
        any |= keys[i];
    }
    while (all != any) {
        const int top = 31 - __builtin_clz(all ^ any);
        const int shift = top >= 7 ? top - 7 : 0;
        uint32_t tally[256] = {};
        for (size_t i = 0; i < count; ++i) ++tally[(keys[i] >> shift) & 0xFFu];
        uint32_t byte = 0;
        while (rank >= tally[byte]) rank -= tally[byte++];  // the tallies add up to more than rank
        size_t kept = 0;
        all = ~0u;
        any = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t key = keys[i];
            const bool keep = ((key >> shift) & 0xFFu) == byte;
            keys[kept] = key;
            kept += keep ? 1 : 0;
            all &= keep ? key : ~0u;
            any |= keep ? key : 0u;
        }
        count = kept;
    }
    return keys[0];
}

}  // namespace

float RingMedian(std::span<float> samples)
{
    // Ascending for numbers, NaNs last: a NaN compares equal to everything with plain <, so it has
    // no place among the numbers. The NaNs are moved out of the way first, in place.
    const auto numbers = std::partition(samples.begin(), samples.end(), [](float x) { return !std::isnan(x); });
    const size_t count = static_cast<size_t>(numbers - samples.begin());
    if (count <= MEDIAN_INDEX) return samples[MEDIAN_INDEX];  // a NaN
    if (count > RING_MEDIAN_KEYS) {
        // More than a ring's samples: selected by comparisons, in place.
        const auto median = samples.begin() + MEDIAN_INDEX;
        std::nth_element(samples.begin(), median, numbers);
        return *median;
    }
    uint32_t keys[RING_MEDIAN_KEYS];  // on the stack: the end of a recording allocates nothing
    for (size_t i = 0; i < count; ++i) keys[i] = OrderKey(samples[i]);
    return FromOrderKey(SelectKey(keys, count, MEDIAN_INDEX));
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
