#include "simulator/frame_synthesis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "measure/frame_converter.h"

namespace kl58::sim {
namespace {

constexpr int MAX_ITERATIONS = 8;      // the corrections are near the identity: 3 or 4 suffice
constexpr int16_t GAIN_PROBE = 16;     // counts; wide enough that rounding of R does not matter
constexpr int FIRST_ARM_WORD = 1;      // w1..w4
constexpr int REFERENCE_WORD = 5;
constexpr int ZERO_WORD = 6;
constexpr int CURRENT_ZERO_WORD = 7;

// R1..R4 as the driver would compute them for `frame`, leaving the caller's filters alone.
ConvertedFrame Convert(const TelemetryFrame& frame, const ReceiverFilters& filters)
{
    float zero = filters.zeroLevel;
    float currentZero = filters.currentZero;
    ConvertedFrame out{};
    ConvertFrame(frame, zero, currentZero, out);
    return out;
}

}  // namespace

TelemetryFrame SynthesizeFrame(const FrameBase& base, const std::array<double, ARM_COUNT>& targetRadii,
                               const ReceiverFilters& filters)
{
    TelemetryFrame frame{};
    frame.words[0] = base.supply;
    frame.words[REFERENCE_WORD] = base.reference;
    frame.words[ZERO_WORD] = base.zero;
    frame.words[CURRENT_ZERO_WORD] = base.currentZero;

    // First guess from the scale alone: the corrections are small beside it.
    ReceiverFilters after = filters;
    TakeFrame(after, frame);
    const double scale = Convert(frame, filters).k;
    if (!(scale > 0.0)) return frame;  // a reference at the zero level carries no radius
    int16_t* arms = frame.words + FIRST_ARM_WORD;
    for (int i = 0; i < ARM_COUNT; ++i) arms[i] = RoundToWord(after.zeroLevel + targetRadii[i] / scale);

    // Each arm's own slope, dR_i/dw_i, at the first guess.
    double gain[ARM_COUNT];
    const ConvertedFrame start = Convert(frame, filters);
    for (int i = 0; i < ARM_COUNT; ++i) {
        TelemetryFrame probe = frame;
        probe.words[FIRST_ARM_WORD + i] = RoundToWord(arms[i] + GAIN_PROBE);
        gain[i] = (Convert(probe, filters).radii[i] - start.radii[i]) / GAIN_PROBE;
    }

    // Newton steps on each arm; the cross-arm terms are small, so the steps settle quickly.
    for (int iteration = 0; iteration < MAX_ITERATIONS; ++iteration) {
        const ConvertedFrame now = Convert(frame, filters);
        bool moved = false;
        for (int i = 0; i < ARM_COUNT; ++i) {
            if (gain[i] == 0.0) continue;
            const long step = std::lround((targetRadii[i] - now.radii[i]) / gain[i]);
            if (step != 0) {
                arms[i] = RoundToWord(arms[i] + static_cast<double>(step));
                moved = true;
            }
        }
        if (!moved) break;
    }
    return frame;
}

int16_t RoundToWord(double counts)
{
    return static_cast<int16_t>(std::clamp(std::lround(counts),
                                           static_cast<long>(std::numeric_limits<int16_t>::min()),
                                           static_cast<long>(std::numeric_limits<int16_t>::max())));
}

void TakeFrame(ReceiverFilters& filters, const TelemetryFrame& frame)
{
    ConvertedFrame ignored{};
    ConvertFrame(frame, filters.zeroLevel, filters.currentZero, ignored);
}

}  // namespace kl58::sim
