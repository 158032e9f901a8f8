/*
 * The commands the driver sends through the host's send callback and what the instrument makes of
 * them: command codes, mode words, payload lengths, the length of the program upload, the arm
 * directions and the number of arms. Constants, valid C and C++, with no other include (C++ adds
 * three readers of the payloads, at the end): the driver sends by them, the simulated instrument checks by them and a host that watches or relays
 * the command stream reads it by them. How the driver orders its commands is its own affair.
 *
 * The bring-up, command by command: CMD_MODE, CMD_PARAMS, CMD_LOAD_BEGIN, PROGRAM_LINE_COUNT times
 * CMD_PROGRAM_LINE, CMD_LOAD_END, CMD_FINISH. Every multi-byte number is little-endian.
 */
#ifndef KL58R_TOOL_PROTOCOL_H
#define KL58R_TOOL_PROTOCOL_H

#ifdef __cplusplus
namespace kl58 {
#endif

/* Command codes (int32, the send callback's first argument): the printable ASCII characters
 * space, A, D, G, V and X. */
enum {
    CMD_FINISH = 0x20,       /* no payload: the loaded program starts */
    CMD_PARAMS = 0x41,       /* the 11-byte ParamBlock; 11 zero bytes stop the arm motor */
    CMD_LOAD_BEGIN = 0x44,   /* "newpribor", 9 bytes without terminator */
    CMD_MODE = 0x47,         /* the mode word as int32, then two zero bytes */
    CMD_LOAD_END = 0x56,     /* 01 08 09 00 */
    CMD_PROGRAM_LINE = 0x58  /* one line of the program, its bytes without terminator */
};

/* Mode words carried by CMD_MODE (int32). */
enum {
    MODE_NORMAL = 0x200,     /* measuring: the parameter block sets the measurement */
    MODE_ARM_MOTION = 0x600  /* the parameter block drives the arm motor */
};

/* Payload lengths, bytes. */
enum {
    MODE_COMMAND_LENGTH = 6,  /* CMD_MODE */
    PARAM_BLOCK_LENGTH = 11   /* CMD_PARAMS: sizeof(ParamBlock) */
};

/* The program upload is this many CMD_PROGRAM_LINE commands; the tool counts them. */
enum { PROGRAM_LINE_COUNT = 620 };

/* Direction of an arm motion: the sign that words 0 and 1 of the parameter block carry in
 * MODE_ARM_MOTION (both positive open, both negative close, both zero hold). */
enum {
    ARM_CLOSE = -1,
    ARM_NONE = 0,
    ARM_OPEN = 1
};

/* The arms of the tool: four, arms 1 and 3 facing each other, 2 and 4 likewise. */
enum { ARM_COUNT = 4 };

#ifdef __cplusplus
} /* namespace kl58 */

/* For the C++ parts that take or watch the commands: the payloads read as the tool reads them. */
#include <cstdint>

namespace kl58 {

/* The mode word of a CMD_MODE payload (at least 4 bytes). */
inline int32_t ModeWordOf(const uint8_t* bytes)
{
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
}

/* Word `index` (int16) of a CMD_PARAMS payload. */
inline int16_t ParamWordOf(const uint8_t* bytes, int index)
{
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8)));
}

/* The arm direction that words 0 and 1 carry in MODE_ARM_MOTION (words of opposite signs are no
 * direction: the tool refuses them). */
inline int32_t ArmDirectionOf(int16_t w0, int16_t w1)
{
    return (w0 > 0 || w1 > 0) ? ARM_OPEN : (w0 < 0 || w1 < 0) ? ARM_CLOSE : ARM_NONE;
}

} /* namespace kl58 */
#endif

#endif /* KL58R_TOOL_PROTOCOL_H */
