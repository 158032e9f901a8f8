// Conversion of one raw telemetry frame into the tool current and the four arm radii, and of the
// radii into calibrated millimetres. Pure arithmetic: no window, no allocation, no I/O.
//
// Precision: the arithmetic runs in double; the single-precision constants enter with their float
// values, and every stored quantity (filters, k, T, r, r', R) is rounded to float where it is
// stored, the later steps using the stored float.
#pragma once

#include <cstdint>

#include "kl58r/tool_driver.h"
#include "kl58r/tool_protocol.h"

namespace kl58 {

inline constexpr int16_t FRAME_MIN_SUPPLY = 200;     // lowest accepted w0
inline constexpr int16_t FRAME_MIN_REFERENCE = 400;  // w5 range, both ends inclusive
inline constexpr int16_t FRAME_MAX_REFERENCE = 800;
inline constexpr float FILTER_FACTOR = 0.1f;         // weight of a new zero reading
inline constexpr float SMALL_RADIUS_LIMIT = 170.0f;  // radii below it get the current correction

// a1..a4 then b1..b4 of Ri = ai*ri + bi.
struct CalibCoefficients {
    double a[ARM_COUNT];
    double b[ARM_COUNT];
};

// What one accepted frame yields before calibration.
struct ConvertedFrame {
    float k;                            // scale: 100 / (w5 - zero)
    float toolCurrent;                  // T, instrument units
    float scaledRadii[ARM_COUNT];       // r1..r4, the reference scaled to 100
    float correctedRadii[ARM_COUNT];    // r'1..r'4, after the supply-current correction
    float radii[ARM_COUNT];             // R1..R4, after the cross-arm correction
};

// The calibrated values of one frame, as the host's cells receive them (float, millimetres).
struct CalibratedValues {
    float radii[ARM_COUNT];  // C1..C4
    float profile13;         // C1 + C3
    float profile24;         // C2 + C4
    float diameter;          // root of the sum of the squares of C1..C4
};

enum class FrameOutcome {
    Rejected,    // not a measurement frame: nothing changed
    ZeroScale,   // the reference equals the zero filter: filters updated, no values
    Converted,
};

// True when the frame is a measurement frame the conversion accepts.
bool AcceptFrame(int32_t frameCode, const TelemetryFrame& frame);

// Runs the conversion of an accepted frame: updates the two exponential zero filters (float,
// counts; zeroLevel from w6 for the arm and reference channels, currentZero from w7 for the supply
// current), then fills `out`.
FrameOutcome ConvertFrame(const TelemetryFrame& frame, float& zeroLevel, float& currentZero,
                          ConvertedFrame& out);

// Applies Ri = ai*ri + bi to the radii; sums and root are formed from the unrounded values.
CalibratedValues ApplyCalibration(const float radii[ARM_COUNT], const CalibCoefficients& c);

}  // namespace kl58
