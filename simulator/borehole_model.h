// The borehole the simulated instrument is logged through: the true distance from the tool axis to
// the wall seen by each of the four arms, in millimetres, as a pure function of depth. A hole
// drilled at the bit size, with washouts, an oval section and a ledge placed along it, and a small
// wall roughness; everything follows from the seed, so a log can be repeated exactly.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kl58r/tool_protocol.h"

namespace kl58::sim {

using ArmRadii = std::array<double, ARM_COUNT>;  // mm, arms 1..4; arms 1 and 3 face each other

enum class FeatureKind : int32_t {
    Washout,  // all arms enlarged, smoothly, more on one side
    Oval,     // the arms of one profile enlarged, the other profile at gauge
    Ledge,    // a soft bed enlarged above a sharp lower edge
};

struct BoreholeFeature {
    FeatureKind kind;
    double topM;         // depth where the feature begins, metres (depth grows downwards)
    double bottomM;      // depth where it ends
    double amplitudeMm;  // largest enlargement of a radius
    double azimuthRad;   // Washout: the side that is enlarged most, arm 1 at 0, arm 2 at pi/2
    int32_t profile;     // Oval: 0 arms 1 and 3 enlarged, 1 arms 2 and 4
};

struct BoreholeConfig {
    double bitSizeMm = 215.9;  // 8 1/2 in
    double topM = 1000.0;      // the interval the features are placed in
    double bottomM = 1400.0;
    double roughnessMm = 1.0;  // amplitude of the wall roughness on each arm
    uint64_t seed = 1;
};

class BoreholeModel {
public:
    explicit BoreholeModel(const BoreholeConfig& config);

    // The wall as each arm would touch it with nothing to limit it; gauge outside the interval.
    ArmRadii RadiiAt(double depthM) const;
    // The same without the roughness: what a test compares a smoothed log with.
    ArmRadii SmoothRadiiAt(double depthM) const;

    double BitSizeMm() const { return m_config.bitSizeMm; }
    const BoreholeConfig& Config() const { return m_config; }
    const std::vector<BoreholeFeature>& Features() const { return m_features; }

private:
    struct Ripple {
        double wavelengthM;
        double phase;
        double weight;
    };
    static constexpr int RIPPLES = 3;

    BoreholeConfig m_config;
    std::vector<BoreholeFeature> m_features;
    std::array<std::array<Ripple, RIPPLES>, ARM_COUNT> m_ripples;
};

}  // namespace kl58::sim
