// The raw frame the instrument must send so that the driver's conversion yields the radii it
// measured. The driver corrects the tool's raw readings (zero filters, scaling to the reference,
// supply-current and cross-arm corrections); the tool's raw readings are therefore the inverse of
// that correction applied to the true radii. The inverse is found numerically against the
// conversion itself, so the simulated tool stays right whatever the correction's constants are.
#pragma once

#include <array>
#include <cstdint>

#include "kl58r/tool_driver.h"
#include "measure/frame_converter.h"

namespace kl58::sim {

// The receiving driver's two zero filters as the tool expects them to stand (float, counts).
struct ReceiverFilters {
    float zeroLevel;    // from w6
    float currentZero;  // from w7
};

// The words of a frame other than the arm readings (int16, counts).
struct FrameBase {
    int16_t supply;       // w0
    int16_t reference;    // w5
    int16_t zero;         // w6
    int16_t currentZero;  // w7
};

// Arm words w1..w4 such that the conversion, taking the frame after `filters`, gives R1..R4 as
// close to `targetRadii` (instrument units) as whole counts allow. The words are the nearest
// integers, so R lands within about half a count's worth of the target (0.1 unit at a reference of
// 550 counts).
TelemetryFrame SynthesizeFrame(const FrameBase& base, const std::array<double, ARM_COUNT>& targetRadii,
                               const ReceiverFilters& filters);

// The nearest whole count a word can hold (int16, saturating).
int16_t RoundToWord(double counts);

// Moves the filters exactly as the driver does when it takes `frame`.
void TakeFrame(ReceiverFilters& filters, const TelemetryFrame& frame);

}  // namespace kl58::sim
