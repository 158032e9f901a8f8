// The frame conversion over any run of frames from any filter state, the frames taken as the
// driver takes them (only those AcceptFrame lets through). The zero filters never leave the range
// of their old value and the new reading; a scale is only refused when the reference equals the
// zero; k is 100 over the reference's span; the outputs are finite wherever the supply-current
// correction stays in range; and calibration with a = 1, b = 0 hands the radii back unchanged.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "fuzz/fuzz_support.h"
#include "measure/frame_converter.h"

using namespace kl58;

namespace {

constexpr int32_t MAX_FRAMES = 64;
constexpr double WORD_MIN = std::numeric_limits<int16_t>::min();
constexpr double WORD_MAX = std::numeric_limits<int16_t>::max();
// Tool currents for which 2^(4 (0.001 T - 0.4)) times the largest scaled radius stays far inside a
// float: the conversion must then give finite numbers.
constexpr double CURRENT_IN_RANGE = 10000.0;
constexpr double COEFFICIENT_RANGE = 1000.0;
constexpr double FLOAT_EPSILON = std::numeric_limits<float>::epsilon();

bool Between(float value, double a, float b) { return value >= std::fmin(a, b) && value <= std::fmax(a, b); }

bool AllFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) return false;
    }
    return true;
}

void CheckCalibration(const ConvertedFrame& converted, const CalibCoefficients& c)
{
    const CalibCoefficients identity = {{1, 1, 1, 1}, {0, 0, 0, 0}};
    const CalibratedValues same = ApplyCalibration(converted.radii, identity);
    for (int i = 0; i < ARM_COUNT; ++i) FUZZ_CHECK(same.radii[i] == converted.radii[i]);

    const CalibratedValues v = ApplyCalibration(converted.radii, c);
    FUZZ_CHECK(AllFinite(v.radii, ARM_COUNT) && std::isfinite(v.profile13) && std::isfinite(v.profile24));
    // The diameter is the root of the sum of the squares: never below any one of the radii.
    for (int i = 0; i < ARM_COUNT; ++i) FUZZ_CHECK(v.diameter >= std::fabs(v.radii[i]) * (1 - 2 * FLOAT_EPSILON));
}

// A coefficient as read, brought into the range the check allows (NaN and infinities to 1).
double Coefficient(float raw)
{
    return std::isfinite(raw) ? std::fmod(static_cast<double>(raw), COEFFICIENT_RANGE) : 1.0;
}

}  // namespace

// The input: the two filters' starting values (float each, brought into the int16 range), a1..a4
// and b1..b4 (float each), then frames of 20 bytes: the frame code (int32) and w0..w7 (int16).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kl58::fuzz::FieldReader input(data, size);
    const auto start = [&input] {
        const float raw = input.Take<float>();
        return std::isfinite(raw) ? static_cast<float>(std::clamp(static_cast<double>(raw), WORD_MIN, WORD_MAX)) : 0.0f;
    };
    float zeroLevel = start();
    float currentZero = start();
    CalibCoefficients c;
    for (double& a : c.a) a = Coefficient(input.Take<float>());
    for (double& b : c.b) b = Coefficient(input.Take<float>());
    for (int32_t n = 0; n < MAX_FRAMES && input.Remaining() > 0; ++n) {
        const auto code = input.Take<int32_t>();
        TelemetryFrame frame;
        for (int16_t& word : frame.words) word = input.Take<int16_t>();
        const int16_t* w = frame.words;
        const bool accepted = AcceptFrame(code, frame);
        FUZZ_CHECK(accepted == (code == FRAME_CODE && w[0] >= FRAME_MIN_SUPPLY && w[5] >= FRAME_MIN_REFERENCE &&
                                w[5] <= FRAME_MAX_REFERENCE));
        if (!accepted) continue;

        const float oldZero = zeroLevel;
        const float oldCurrentZero = currentZero;
        ConvertedFrame out;
        const FrameOutcome outcome = ConvertFrame(frame, zeroLevel, currentZero, out);
        FUZZ_CHECK(Between(zeroLevel, w[6], oldZero));
        FUZZ_CHECK(Between(currentZero, w[7], oldCurrentZero));
        FUZZ_CHECK((outcome == FrameOutcome::ZeroScale) == (zeroLevel == w[5]));
        if (outcome != FrameOutcome::Converted) continue;

        const double span = w[5] - static_cast<double>(zeroLevel);
        FUZZ_CHECK(std::isfinite(out.k) && std::fabs(out.k * span - 100.0) <= 100.0 * FLOAT_EPSILON);
        FUZZ_CHECK(std::isfinite(out.toolCurrent) && AllFinite(out.scaledRadii, ARM_COUNT));
        if (std::fabs(out.toolCurrent) > CURRENT_IN_RANGE) continue;
        FUZZ_CHECK(AllFinite(out.correctedRadii, ARM_COUNT) && AllFinite(out.radii, ARM_COUNT));
        // Radii at or above the limit take no current correction.
        for (int i = 0; i < ARM_COUNT; ++i) {
            if (out.scaledRadii[i] >= SMALL_RADIUS_LIMIT) FUZZ_CHECK(out.correctedRadii[i] == out.scaledRadii[i]);
        }
        CheckCalibration(out, c);
    }
    return 0;
}
