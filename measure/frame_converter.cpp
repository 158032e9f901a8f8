#include "measure/frame_converter.h"

#include <cmath>

namespace kl58 {
namespace {

// Constants of the conversion with the precision they enter it with.
constexpr double kReferenceScale = 100.0f;       // the reference reading scales to 100
constexpr double kCurrentBase = 700.0f;          // T = 700 - 2 * (w0 - zero)
constexpr double kCurrentGain = 2.0f;
constexpr double kCurrentSlope = 0.001f;         // power exponent: 4 * (0.001 * T - 0.4)
constexpr double kCurrentOffset = 0.4f;
constexpr double kCurrentExponentGain = 4.0f;
constexpr double kCurrentOne = 1.0f;
constexpr double kCurrentFactor = 0.229f;
constexpr double kPowerBase = 2.0;
constexpr double kCrossTalk = 0.029f;
constexpr double kCrossTalkSelf = 3.0f;

double Filter(float previous, int16_t reading)
{
    return previous + (reading - static_cast<double>(previous)) * static_cast<double>(FILTER_FACTOR);
}

}  // namespace

bool AcceptFrame(int32_t frameCode, const TelemetryFrame& frame)
{
    const int16_t* w = frame.words;
    return frameCode == FRAME_CODE && w[0] >= FRAME_MIN_SUPPLY && w[5] >= FRAME_MIN_REFERENCE &&
           w[5] <= FRAME_MAX_REFERENCE;
}

FrameOutcome ConvertFrame(const TelemetryFrame& frame, float& zeroLevel, float& currentZero,
                          ConvertedFrame& out)
{
    const int16_t* w = frame.words;

    zeroLevel = static_cast<float>(Filter(zeroLevel, w[6]));
    // The tool current uses the new current zero as computed, before it is rounded for storage.
    const double newCurrentZero = Filter(currentZero, w[7]);
    currentZero = static_cast<float>(newCurrentZero);

    const double zero = zeroLevel;
    const double span = w[5] - zero;
    if (span == 0.0) return FrameOutcome::ZeroScale;  // would be infinite radii in the host's log

    out.k = static_cast<float>(kReferenceScale / span);
    out.toolCurrent = static_cast<float>(kCurrentBase - kCurrentGain * (w[0] - newCurrentZero));

    const double k = out.k;
    double r[ARM_COUNT];
    for (int i = 0; i < ARM_COUNT; ++i) {
        out.scaledRadii[i] = static_cast<float>((w[1 + i] - zero) * k);
        r[i] = out.scaledRadii[i];
    }

    // One power per frame: the supply-current correction has the same factor for every arm.
    const double power = std::pow(
        kPowerBase, kCurrentExponentGain * (kCurrentSlope * out.toolCurrent - kCurrentOffset));
    const double factor = kCurrentFactor * (power - kCurrentOne);
    for (int i = 0; i < ARM_COUNT; ++i) {
        out.correctedRadii[i] = r[i] < SMALL_RADIUS_LIMIT
                                    ? static_cast<float>(r[i] - factor * (SMALL_RADIUS_LIMIT - r[i]))
                                    : out.scaledRadii[i];
    }

    // Cross-talk: the bracket uses the uncorrected radii, arm i's own included.
    for (int i = 0; i < ARM_COUNT; ++i) {
        double others = 0.0;
        for (int j = 0; j < ARM_COUNT; ++j) {
            if (j != i) others += r[j];
        }
        out.radii[i] = static_cast<float>(out.correctedRadii[i] +
                                          kCrossTalk * (others - kCrossTalkSelf * r[i]));
    }
    return FrameOutcome::Converted;
}

CalibratedValues ApplyCalibration(const float radii[ARM_COUNT], const CalibCoefficients& c)
{
    double calibrated[ARM_COUNT];
    CalibratedValues out;
    double squares = 0.0;
    for (int i = 0; i < ARM_COUNT; ++i) {
        calibrated[i] = radii[i] * c.a[i] + c.b[i];
        out.radii[i] = static_cast<float>(calibrated[i]);
        squares += calibrated[i] * calibrated[i];
    }
    out.profile13 = static_cast<float>(calibrated[0] + calibrated[2]);
    out.profile24 = static_cast<float>(calibrated[1] + calibrated[3]);
    out.diameter = static_cast<float>(std::sqrt(squares));
    return out;
}

}  // namespace kl58
