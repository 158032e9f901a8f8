// The arm drive of the simulated instrument: a motor that moves the four arms together between the
// closed and the open stop at a set speed, and the current through the limit switch that a host
// reports to the driver (HostStatus byte 4). The current is high while the motor drives the arms
// and falls once they stand at the stop they are driven against, which is how the driver knows
// that a motion is over.
#pragma once

#include <cstdint>

#include "simulator/sim_random.h"

namespace kl58::sim {

struct ArmMotorConfig {
    double closedRadiusMm = 40.0;   // the reach of the arms folded against the body
    double openRadiusMm = 260.0;    // the reach at the open stop
    double speedMmPerS = 50.0;      // change of reach while the motor runs
    double runningCurrent = 350.0;  // limit-switch current while the arms move
    double endStopCurrent = 40.0;   // the motor still on, the arms at the stop
    double idleCurrent = 0.0;       // the motor off
    double currentNoise = 10.0;     // standard deviation, clipped at three of them
};

class ArmMotor {
public:
    ArmMotor(const ArmMotorConfig& config, bool startOpen);

    // +1 opens, -1 closes, 0 switches the motor off. The arms stay where they are.
    void Drive(int32_t direction);
    // Lets `seconds` pass: the arms move, the current follows.
    void Step(double seconds, SimRandom& noise);

    int32_t Direction() const { return m_direction; }
    double ReachMm() const { return m_reachMm; }
    // The motor is on and the arms stand at the stop in its direction.
    bool AtEndStop() const;
    // The latest reading, as the host passes it on (float32).
    float LimitSwitchCurrent() const { return m_current; }
    const ArmMotorConfig& Config() const { return m_config; }

private:
    ArmMotorConfig m_config;
    double m_reachMm;
    int32_t m_direction = 0;
    float m_current;
};

}  // namespace kl58::sim
