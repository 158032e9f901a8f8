/*
 * Moves one shared reach between the two stops and derives the switch current from it. Drive only
 * stores the sign of the request; nothing changes until Step, which moves the arms first and then
 * sets the current from their new position.
 */
#include "simulator/arm_motor.h"

#include <algorithm>

namespace kl58::sim {
namespace {
constexpr double NOISE_CLIP = 3.0;  // standard deviations: keeps the stop current clearly low
}  // namespace

ArmMotor::ArmMotor(const ArmMotorConfig& config, bool startOpen)
    : m_config(config),
      m_reachMm(startOpen ? config.openRadiusMm : config.closedRadiusMm),
      m_current(static_cast<float>(config.idleCurrent))
{
}

void ArmMotor::Drive(int32_t direction)
{
    m_direction = direction > 0 ? 1 : direction < 0 ? -1 : 0;
}

bool ArmMotor::AtEndStop() const
{
    return (m_direction > 0 && m_reachMm >= m_config.openRadiusMm) ||
           (m_direction < 0 && m_reachMm <= m_config.closedRadiusMm);
}

void ArmMotor::Step(double seconds, SimRandom& noise)
{
    m_reachMm = std::clamp(m_reachMm + m_direction * m_config.speedMmPerS * seconds,
                           m_config.closedRadiusMm, m_config.openRadiusMm);
    if (m_direction == 0) {
        m_current = static_cast<float>(m_config.idleCurrent);
        return;
    }
    // Tested after the move, so the step that reaches the stop already reads the end-stop level:
    // with the defaults 40 ± 30, against 350 ± 30 while moving.
    const double level = AtEndStop() ? m_config.endStopCurrent : m_config.runningCurrent;
    const double jitter = std::clamp(noise.Normal(), -NOISE_CLIP, NOISE_CLIP) * m_config.currentNoise;
    m_current = static_cast<float>(level + jitter);
}

}  // namespace kl58::sim
