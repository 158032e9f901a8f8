// The mode of a tool the host cannot look into (the tool behind a line) and the direction of its
// arm motor, as the commands it took have set them (kl58r/tool_protocol.h): the mode command sets
// the mode, a parameter block in arm-motion mode drives the motor by the sign of its words 0 and
// 1, the stop block (all zero) halts it in either mode. Pure: fed each command the tool said it
// took, and told when the tool powered up again (measuring, its motor off).
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "kl58r/tool_protocol.h"

namespace kl58::host {

class ToolMode {
public:
    // A command the tool took: `data` its bytes as the driver sent them.
    void Took(int32_t code, std::span<const uint8_t> data)
    {
        if (code == CMD_MODE && data.size() == MODE_COMMAND_LENGTH) {
            m_mode = ModeWordOf(data.data());
            return;
        }
        if (code != CMD_PARAMS || data.size() != PARAM_BLOCK_LENGTH) return;
        if (std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; })) {
            m_direction = ARM_NONE;
            return;
        }
        if (m_mode != MODE_ARM_MOTION) return;  // measurement parameters: the motor stays as it is
        m_direction = ArmDirectionOf(ParamWordOf(data.data(), 0), ParamWordOf(data.data(), 1));
    }
    // The tool lost its power and with it its program: it powers up measuring, the motor off.
    void PoweredUp() { *this = ToolMode{}; }

    int32_t Mode() const { return m_mode; }  // MODE_NORMAL or MODE_ARM_MOTION
    int32_t MotorDirection() const { return m_direction; }  // ARM_OPEN, ARM_CLOSE or ARM_NONE

private:
    int32_t m_mode = MODE_NORMAL;
    int32_t m_direction = ARM_NONE;
};

}  // namespace kl58::host
