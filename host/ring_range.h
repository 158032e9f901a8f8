// The ring radii a calibration may use: those the simulated tool's arms reach, from folded against
// the body to the open stop. In a ring outside them the arms would rest on nothing, and a
// recording would wait for readings that never come.
#pragma once

#include <string>

#include "kl58platform/c_numbers.h"
#include "simulator/arm_motor.h"

namespace kl58::host {

inline constexpr double RING_RADIUS_MIN_MM = sim::ArmMotorConfig{}.closedRadiusMm;
inline constexpr double RING_RADIUS_MAX_MM = sim::ArmMotorConfig{}.openRadiusMm;

// False for a radius outside them, NaN included.
constexpr bool RingRadiusReachable(double radiusMm)
{
    return radiusMm >= RING_RADIUS_MIN_MM && radiusMm <= RING_RADIUS_MAX_MM;
}

// "40 to 260 mm", for the messages that refuse a ring.
inline std::string RingRadiusRange()
{
    return platform::NumberTextG(RING_RADIUS_MIN_MM, 6) + " to " + platform::NumberTextG(RING_RADIUS_MAX_MM, 6) + " mm";
}

}  // namespace kl58::host
