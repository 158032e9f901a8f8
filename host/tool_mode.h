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
            m_mode = static_cast<int32_t>(static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                                          (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24));
            return;
        }
        if (code != CMD_PARAMS || data.size() != PARAM_BLOCK_LENGTH) return;
        if (std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; })) {
            m_direction = ARM_NONE;
            return;
        }
        if (m_mode != MODE_ARM_MOTION) return;  // measurement parameters: the motor stays as it is
        const int16_t w0 = Word(data, 0);
        const int16_t w1 = Word(data, 1);
        m_direction = (w0 > 0 || w1 > 0) ? ARM_OPEN : (w0 < 0 || w1 < 0) ? ARM_CLOSE : ARM_NONE;
    }
    // The tool lost its power and with it its program: it powers up measuring, the motor off.
    void PoweredUp() { *this = ToolMode{}; }

    int32_t Mode() const { return m_mode; }  // MODE_NORMAL or MODE_ARM_MOTION
    int32_t MotorDirection() const { return m_direction; }  // ARM_OPEN, ARM_CLOSE or ARM_NONE

private:
    // int16, little-endian: word `i` of a parameter block.
    static int16_t Word(std::span<const uint8_t> data, size_t i)
    {
        return static_cast<int16_t>(static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
    }

    int32_t m_mode = MODE_NORMAL;
    int32_t m_direction = ARM_NONE;
};

}  // namespace kl58::host
