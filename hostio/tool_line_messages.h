// The messages of the tool line (docs/tool-line.md), packed into payloads and read back from
// them. Pure: each Encode appends one framed message (tool_line_codec.h) to a byte buffer, each
// Decode reads a payload and is false when its length or contents do not fit the type.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kl58r/tool_driver.h"

namespace kl58::line {

inline constexpr uint16_t LINE_PROTOCOL_VERSION = 1;

enum : uint8_t {
    // host -> tool
    MSG_HOST_HELLO = 0x01,  // the host opens the exchange; the tool answers with its hello
    MSG_COMMAND = 0x02,     // one command of the driver; answered by MSG_REPLY with its sequence number
    MSG_RING = 0x03,        // the test bench: the tool is put into a calibration ring or taken out
    // tool -> host
    MSG_TOOL_HELLO = 0x81,  // the tool's session; a new session means the tool lost its program
    MSG_REPLY = 0x82,       // taken or refused, with the tool's own words
    MSG_FRAME = 0x83,       // a telemetry frame and the depth at which it was taken
    MSG_STATUS = 0x84,      // the limit-switch current while no frames come
    MSG_PASS_END = 0x85,    // the winch has brought the tool to the last depth: no more frames
};

struct HostHello {
    uint16_t version = LINE_PROTOCOL_VERSION;
    uint32_t hostId = 0;  // chosen by each host run: a tool remembers replies per host
};

struct ToolHello {
    uint16_t version = LINE_PROTOCOL_VERSION;
    uint32_t session = 0;              // new at every power-up of the tool
    int32_t depthUnitsPerMetre = 1000; // what the frames' depths count
    std::string number;                // the tool's serial number, UTF-8
};

struct CommandMessage {
    int32_t code = 0;
    std::span<const uint8_t> data;  // the command's bytes (points into the payload read)
};

struct ReplyMessage {
    bool taken = false;
    int32_t code = 0;                // the command answered
    float limitSwitchCurrent = 0.0f; // float32, after the command
    std::string reason;              // the tool's report, UTF-8; may be empty
};

struct FrameMessage {
    int32_t depth = 0;      // depth units (ToolHello::depthUnitsPerMetre)
    int32_t frameCode = 0;  // as the tool sent it
    TelemetryFrame frame{};
    float limitSwitchCurrent = 0.0f;  // float32
};

struct StatusMessage {
    int32_t depth = 0;
    float limitSwitchCurrent = 0.0f;
    uint32_t session = 0;  // as in the tool's hello: a host that missed a hello sees a power cycle here
};

struct PassEndMessage {
    int32_t lastDepth = 0;
    uint32_t framesSent = 0;  // frames of the pass the tool put on the line (lost ones included)
};

struct RingMessage {
    float radiusMm = 0.0f;  // float32; 0 takes the tool out of the ring
};

void EncodeHostHello(uint32_t sequence, const HostHello& m, std::vector<uint8_t>& out);
void EncodeToolHello(uint32_t sequence, const ToolHello& m, std::vector<uint8_t>& out);
// The data longer than the payload allows throws std::length_error.
void EncodeCommand(uint32_t sequence, const CommandMessage& m, std::vector<uint8_t>& out);
// A reason too long for a payload is cut short (at a character boundary).
void EncodeReply(uint32_t sequence, const ReplyMessage& m, std::vector<uint8_t>& out);
void EncodeFrame(uint32_t sequence, const FrameMessage& m, std::vector<uint8_t>& out);
void EncodeStatus(uint32_t sequence, const StatusMessage& m, std::vector<uint8_t>& out);
void EncodePassEnd(uint32_t sequence, const PassEndMessage& m, std::vector<uint8_t>& out);
void EncodeRing(uint32_t sequence, const RingMessage& m, std::vector<uint8_t>& out);

bool DecodeHostHello(std::span<const uint8_t> payload, HostHello& m);
bool DecodeToolHello(std::span<const uint8_t> payload, ToolHello& m);
bool DecodeCommand(std::span<const uint8_t> payload, CommandMessage& m);
bool DecodeReply(std::span<const uint8_t> payload, ReplyMessage& m);
bool DecodeFrame(std::span<const uint8_t> payload, FrameMessage& m);
bool DecodeStatus(std::span<const uint8_t> payload, StatusMessage& m);
bool DecodePassEnd(std::span<const uint8_t> payload, PassEndMessage& m);
bool DecodeRing(std::span<const uint8_t> payload, RingMessage& m);

}  // namespace kl58::line
