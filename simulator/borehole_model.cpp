/*
 * Builds a repeatable hole from a seed and answers depth queries against it. The constructor makes
 * every random draw: it shuffles the slots, places five features in five of them and gives each
 * arm its own set of sine ripples. The queries then only read that state, SmoothRadiiAt adding the
 * features to the gauge radius and RadiiAt adding the ripples to its result.
 */
#include "simulator/borehole_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "simulator/sim_random.h"

namespace kl58::sim {
namespace {

// The interval is cut into this many slots; each feature takes one, one slot stays at gauge.
constexpr int FEATURE_SLOTS = 6;
constexpr double SLOT_FILL_MIN = 0.35;  // share of its slot a feature covers
constexpr double SLOT_FILL_MAX = 0.8;
constexpr int WASHOUTS = 3;
constexpr double WASHOUT_MIN_MM = 15.0;
constexpr double WASHOUT_MAX_MM = 60.0;
constexpr double WASHOUT_SIDE_BIAS = 0.3;  // the enlarged side gets 1.3 times the mean, the far side 0.7
constexpr double OVAL_MIN_MM = 10.0;
constexpr double OVAL_MAX_MM = 25.0;
constexpr double OVAL_TAPER_SHARE = 0.15;   // of its length, at each end
constexpr double LEDGE_MIN_MM = 20.0;
constexpr double LEDGE_MAX_MM = 40.0;
constexpr double LEDGE_TAPER_SHARE = 0.2;   // the upper end fades in; the lower edge is sharp
constexpr double RIPPLE_MIN_M = 0.3;
constexpr double RIPPLE_MAX_M = 3.0;
constexpr uint64_t FEATURE_STREAM = 1;
constexpr uint64_t RIPPLE_STREAM = 2;

constexpr double HALF_PI = std::numbers::pi / 2.0;

double ArmAzimuth(int arm) { return HALF_PI * arm; }

// 0 outside [top, bottom], 1 in the middle, cos^2 towards both ends.
double Bell(double depth, double top, double bottom)
{
    // An empty range returns here, before the division by its length. A quarter of the way down, x
    // is -0.5 and the result is cos^2(pi/4) = 0.5.
    if (depth <= top || depth >= bottom) return 0.0;
    const double x = (depth - top) / (bottom - top) * 2.0 - 1.0;  // -1..1
    const double c = std::cos(HALF_PI * x);
    return c * c;
}

// 0 outside, 1 inside, linear over `taper` metres at the top and (if `taperBottom`) the bottom.
double Plateau(double depth, double top, double bottom, double taper, bool taperBottom)
{
    // The bottom is excluded, so without `taperBottom` the level drops to 0 exactly there. With a
    // 10 m taper, 5 m below the top gives 0.5.
    if (depth < top || depth >= bottom) return 0.0;
    double level = std::min(1.0, (depth - top) / taper);
    if (taperBottom) level = std::min(level, (bottom - depth) / taper);
    return level;
}

}  // namespace

BoreholeModel::BoreholeModel(const BoreholeConfig& config) : m_config(config)
{
    // The order of the draws below is part of the result: an added, dropped or moved draw changes
    // the hole that a seed gives.
    SimRandom random(DeriveSeed(config.seed, FEATURE_STREAM));
    std::array<int, FEATURE_SLOTS> slots;
    for (int i = 0; i < FEATURE_SLOTS; ++i) slots[i] = i;
    for (int i = FEATURE_SLOTS - 1; i > 0; --i) {
        // Fisher-Yates shuffle; the index stays within 0..i only while Uniform() is below 1.
        std::swap(slots[i], slots[static_cast<int>(random.Uniform() * (i + 1))]);
    }

    const double slotLength = (config.bottomM - config.topM) / FEATURE_SLOTS;
    auto place = [&](int slot, FeatureKind kind, double amplitude) {
        // The length is drawn first, then the top within the room left over, so a feature stays
        // inside its slot and two never overlap. With the default interval a slot is 66.7 m; at a
        // share of 0.5 the feature is 33.3 m long and can slide by 33.3 m.
        const double length = slotLength * random.Uniform(SLOT_FILL_MIN, SLOT_FILL_MAX);
        const double top = config.topM + slotLength * slot + random.Uniform() * (slotLength - length);
        BoreholeFeature f{kind, top, top + length, amplitude, 0.0, 0};
        // Azimuth and profile are drawn for every kind, though only Washout reads the one and only
        // Oval the other, so each feature uses the same number of draws.
        f.azimuthRad = random.Uniform(0.0, 2.0 * std::numbers::pi);
        f.profile = random.Uniform() < 0.5 ? 0 : 1;
        m_features.push_back(f);
    };
    int next = 0;
    for (int i = 0; i < WASHOUTS; ++i) {
        place(slots[next++], FeatureKind::Washout, random.Uniform(WASHOUT_MIN_MM, WASHOUT_MAX_MM));
    }
    place(slots[next++], FeatureKind::Oval, random.Uniform(OVAL_MIN_MM, OVAL_MAX_MM));
    place(slots[next++], FeatureKind::Ledge, random.Uniform(LEDGE_MIN_MM, LEDGE_MAX_MM));
    std::sort(m_features.begin(), m_features.end(),
              [](const BoreholeFeature& a, const BoreholeFeature& b) { return a.topM < b.topM; });

    // A separate stream, so changes to the feature draws leave the ripples as they were.
    SimRandom rippleRandom(DeriveSeed(config.seed, RIPPLE_STREAM));
    for (auto& arm : m_ripples) {
        double total = 0.0;
        for (Ripple& r : arm) {
            r.wavelengthM = rippleRandom.Uniform(RIPPLE_MIN_M, RIPPLE_MAX_M);
            r.phase = rippleRandom.Uniform(0.0, 2.0 * std::numbers::pi);
            r.weight = rippleRandom.Uniform();
            total += r.weight;
        }
        // Weights sum to 1, so the roughness never exceeds its configured amplitude.
        for (Ripple& r : arm) r.weight /= total;
    }
}

ArmRadii BoreholeModel::SmoothRadiiAt(double depthM) const
{
    ArmRadii radii;
    radii.fill(m_config.bitSizeMm / 2.0);
    for (const BoreholeFeature& f : m_features) {
        const double length = f.bottomM - f.topM;
        for (int arm = 0; arm < ARM_COUNT; ++arm) {
            double add = 0.0;
            switch (f.kind) {
            case FeatureKind::Washout:
                // An amplitude of 40 mm at mid-depth adds 52 mm on an arm facing the azimuth, 28
                // mm on the opposite one and 40 mm on one at right angles.
                add = f.amplitudeMm * Bell(depthM, f.topM, f.bottomM) *
                      (1.0 + WASHOUT_SIDE_BIAS * std::cos(ArmAzimuth(arm) - f.azimuthRad));
                break;
            case FeatureKind::Oval:
                if (arm % 2 == f.profile) {
                    add = f.amplitudeMm *
                          Plateau(depthM, f.topM, f.bottomM, length * OVAL_TAPER_SHARE, true);
                }
                break;
            case FeatureKind::Ledge:
                add = f.amplitudeMm *
                      Plateau(depthM, f.topM, f.bottomM, length * LEDGE_TAPER_SHARE, false);
                break;
            }
            radii[arm] += add;
        }
    }
    return radii;
}

ArmRadii BoreholeModel::RadiiAt(double depthM) const
{
    ArmRadii radii = SmoothRadiiAt(depthM);
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        double ripple = 0.0;
        for (const Ripple& r : m_ripples[arm]) {
            ripple += r.weight * std::sin(2.0 * std::numbers::pi * depthM / r.wavelengthM + r.phase);
        }
        radii[arm] += m_config.roughnessMm * ripple;
    }
    return radii;
}

}  // namespace kl58::sim
