// The framing of the tool line (docs/tool-line.md): each message is a sync byte and then its body,
// byte-stuffed so that the sync byte never appears inside one; the body holds a length, a type, a
// sequence number, the payload and a CRC-32. Pure: bytes in, bytes out, no I/O.
//
// LineDecoder takes the bytes of the line in chunks of any size, as they arrive, and hands out
// each whole message whose length and CRC hold. A message that fails either is dropped and
// counted, never handed out; a sync byte always starts a new message, so one damaged or shortened
// message costs only itself, and bytes outside a message (noise, a message whose start was lost)
// are skipped until the next sync.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kl58::line {

inline constexpr uint8_t LINE_SYNC = 0x7E;        // starts every message; never inside one
inline constexpr uint8_t LINE_ESCAPE = 0x7D;      // the next byte is a body byte XOR LINE_ESCAPE_XOR
inline constexpr uint8_t LINE_ESCAPE_XOR = 0x20;
// Bytes of the body before the payload: length (uint16), type (uint8), sequence number (uint32).
inline constexpr size_t LINE_HEADER_BYTES = 7;
inline constexpr size_t LINE_CRC_BYTES = 4;       // CRC-32 of the header and the payload
// The longest payload: a program line or a refusal's text is far shorter, and a bound this small
// keeps a damaged length from holding the decoder for long.
inline constexpr size_t LINE_MAX_PAYLOAD = 1024;
// The most bytes one message takes on the line: every body byte escaped.
inline constexpr size_t LINE_MAX_ENCODED = 1 + 2 * (LINE_HEADER_BYTES + LINE_MAX_PAYLOAD + LINE_CRC_BYTES);

// CRC-32 (polynomial 0x04C11DB7 reflected, initial and final XOR 0xFFFFFFFF): of "123456789" it
// is 0xCBF43926.
uint32_t LineCrc32(std::span<const uint8_t> bytes);

// Appends the message to `out`. The payload must not exceed LINE_MAX_PAYLOAD (std::length_error).
void EncodeMessage(uint8_t type, uint32_t sequence, std::span<const uint8_t> payload, std::vector<uint8_t>& out);

// A message as decoded; the payload points into the decoder and holds until its next Feed.
struct LineMessageView {
    uint8_t type;
    uint32_t sequence;
    std::span<const uint8_t> payload;
};

// What the decoder saw. Every message that began after a sync ends in exactly one of the first
// four counts (or is still under way).
struct LineDecoderCounts {
    int64_t messages = 0;       // handed out
    int64_t crcErrors = 0;      // whole by their length, but the CRC does not hold
    int64_t lengthErrors = 0;   // a length above LINE_MAX_PAYLOAD
    int64_t framingErrors = 0;  // broken off by a sync before their length was complete, or an
                                // escape that stands for neither the sync nor the escape byte
    int64_t bytesSkipped = 0;   // bytes outside any message, up to the next sync
};

class LineDecoder {
public:
    // Reads `bytes` up to the end of the next whole message and returns how many it read; then
    // HasMessage() says whether a message is ready. Call again with the rest.
    size_t Feed(std::span<const uint8_t> bytes);
    bool HasMessage() const { return m_ready; }
    LineMessageView Message() const;

    const LineDecoderCounts& Counts() const { return m_counts; }
    // A message is under way (its sync has come, not yet its last byte).
    bool InMessage() const { return m_state != State::Hunt; }

private:
    enum class State { Hunt, Body, Escaped };
    // A body byte; true when it completes a good message.
    bool Take(uint8_t byte);
    // Ends the message under way because a byte was wrong; the decoder hunts for the next sync.
    void Abandon(int64_t& count);

    State m_state = State::Hunt;
    bool m_ready = false;
    size_t m_expected = 0;  // body bytes of the message under way, once its length has come
    std::vector<uint8_t> m_body;
    LineDecoderCounts m_counts;
};

}  // namespace kl58::line
