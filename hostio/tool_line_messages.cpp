/*
 * Translates between message structs and payload bytes: little-endian fields in a fixed order, in
 * some messages followed by a tail of variable length. An encoder fills a Packer field by field,
 * and Send has EncodeMessage frame the result and append it to the output. A decoder checks the
 * payload's size first, because Unpacker does not check its reads, and then takes the fields in
 * the same order. That order is the format, so an encoder, its decoder and the size constant must
 * change together. A decoder that returns false may already have filled part of the struct.
 */
#include "hostio/tool_line_messages.h"

#include <bit>

#include "hostio/tool_line_codec.h"

namespace kl58::line {
namespace {

constexpr size_t HOST_HELLO_BYTES = 6;
constexpr size_t TOOL_HELLO_FIXED_BYTES = 10;  // then the serial number
constexpr size_t COMMAND_FIXED_BYTES = 4;      // then the command's data
// One byte for taken, four for the code and four for the current.
constexpr size_t REPLY_FIXED_BYTES = 9;        // then the reason
// Depth 4, frame code 4, eight words of 2 and the current 4 make 28.
constexpr size_t FRAME_BYTES = 28;
constexpr size_t STATUS_BYTES = 12;
constexpr size_t PASS_END_BYTES = 8;
constexpr size_t RING_BYTES = 4;
constexpr int FRAME_WORDS = 8;

// Little-endian fields into a payload under construction.
class Packer {
public:
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v) { Bytes(v, 2); }
    void U32(uint32_t v) { Bytes(v, 4); }
    // The cast keeps the two's complement bits: -1 travels as FF FF FF FF and I32 of Unpacker gets
    // it back.
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // Sends the float's bits unchanged, not a rounded number: 1.0f becomes 00 00 80 3F.
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    // Appends at most `room` bytes, with no length or terminator, so text has to be the last field
    // of its message.
    void Text(const std::string& text, size_t room)
    {
        // text[n] is the first byte left out; if it is a continuation byte, the cut splits a
        // character. With a two-byte character at bytes 4 and 5 and room for 5, n drops to 4 and
        // the character is left out whole.
        size_t n = text.size() < room ? text.size() : room;
        // Not in the middle of a UTF-8 sequence: back off over continuation bytes.
        if (n < text.size()) {
            while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0u) == 0x80u) --n;
        }
        m_bytes.insert(m_bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    }
    void Raw(std::span<const uint8_t> data) { m_bytes.insert(m_bytes.end(), data.begin(), data.end()); }
    // Passes on the std::length_error of EncodeMessage when the fields exceed LINE_MAX_PAYLOAD.
    void Send(uint8_t type, uint32_t sequence, std::vector<uint8_t>& out) const
    {
        EncodeMessage(type, sequence, m_bytes, out);
    }

private:
    void Bytes(uint32_t v, int n)
    {
        // Low byte first: 0x1234 with n = 2 gives 34 12.
        for (int i = 0; i < n; ++i) m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t> m_bytes;
};

// Little-endian fields out of a payload whose length has been checked.
class Unpacker {
public:
    explicit Unpacker(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    // Reading past the end is undefined, so the caller must have compared the size with the fields
    // it takes.
    uint8_t U8() { return m_bytes[m_at++]; }
    uint16_t U16() { return static_cast<uint16_t>(Bytes(2)); }
    uint32_t U32() { return Bytes(4); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() { return std::bit_cast<float>(U32()); }
    // A view of the bytes not read yet, empty when none are left; it copies nothing and holds only
    // as long as the payload's memory.
    std::span<const uint8_t> Rest() const { return m_bytes.subspan(m_at); }

private:
    uint32_t Bytes(int n)
    {
        uint32_t v = 0;
        // Widened before the shift: as a signed int, a top byte of 0x80 or more would run into the
        // sign bit.
        for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(m_bytes[m_at++]) << (8 * i);
        return v;
    }
    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
};

std::string TextOf(std::span<const uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

void EncodeHostHello(uint32_t sequence, const HostHello& m, std::vector<uint8_t>& out)
{
    Packer p;
    p.U16(m.version);
    p.U32(m.hostId);
    p.Send(MSG_HOST_HELLO, sequence, out);
}

void EncodeToolHello(uint32_t sequence, const ToolHello& m, std::vector<uint8_t>& out)
{
    Packer p;
    p.U16(m.version);
    p.U32(m.session);
    p.I32(m.depthUnitsPerMetre);
    // Cut to 1014 bytes, so a long number is shortened where EncodeMessage would otherwise throw.
    p.Text(m.number, LINE_MAX_PAYLOAD - TOOL_HELLO_FIXED_BYTES);
    p.Send(MSG_TOOL_HELLO, sequence, out);
}

void EncodeCommand(uint32_t sequence, const CommandMessage& m, std::vector<uint8_t>& out)
{
    Packer p;
    p.I32(m.code);
    // Unlike text, the data is not cut: more than 1020 bytes end in std::length_error, as a
    // shortened command could mean something else.
    p.Raw(m.data);
    p.Send(MSG_COMMAND, sequence, out);
}

void EncodeReply(uint32_t sequence, const ReplyMessage& m, std::vector<uint8_t>& out)
{
    Packer p;
    p.U8(m.taken ? 1 : 0);
    p.I32(m.code);
    p.F32(m.limitSwitchCurrent);
    p.Text(m.reason, LINE_MAX_PAYLOAD - REPLY_FIXED_BYTES);
    p.Send(MSG_REPLY, sequence, out);
}

void EncodeFrame(uint32_t sequence, const FrameMessage& m, std::vector<uint8_t>& out)
{
    Packer p;
    p.I32(m.depth);
    p.I32(m.frameCode);
    // The words cross as unsigned with their bits unchanged; DecodeFrame casts them back to int16.
    for (int i = 0; i < FRAME_WORDS; ++i) p.U16(static_cast<uint16_t>(m.frame.words[i]));
    p.F32(m.limitSwitchCurrent);
    p.Send(MSG_FRAME, sequence, out);
}

void EncodeStatus(uint32_t sequence, const StatusMessage& m, std::vector<uint8_t>& out)
{
    Packer p;
    p.I32(m.depth);
    p.F32(m.limitSwitchCurrent);
    p.U32(m.session);
    p.Send(MSG_STATUS, sequence, out);
}

void EncodePassEnd(uint32_t sequence, const PassEndMessage& m, std::vector<uint8_t>& out)
{
    Packer p;
    p.I32(m.lastDepth);
    p.U32(m.framesSent);
    p.Send(MSG_PASS_END, sequence, out);
}

void EncodeRing(uint32_t sequence, const RingMessage& m, std::vector<uint8_t>& out)
{
    Packer p;
    p.F32(m.radiusMm);
    p.Send(MSG_RING, sequence, out);
}

bool DecodeHostHello(std::span<const uint8_t> payload, HostHello& m)
{
    // An exact match: a longer payload is refused as well as a shorter one.
    if (payload.size() != HOST_HELLO_BYTES) return false;
    Unpacker u(payload);
    m.version = u.U16();
    m.hostId = u.U32();
    return true;
}

bool DecodeToolHello(std::span<const uint8_t> payload, ToolHello& m)
{
    // Just a minimum, since the number takes whatever follows; exactly 10 bytes mean an empty
    // number.
    if (payload.size() < TOOL_HELLO_FIXED_BYTES) return false;
    Unpacker u(payload);
    m.version = u.U16();
    m.session = u.U32();
    m.depthUnitsPerMetre = u.I32();
    m.number = TextOf(u.Rest());
    // Depths count 1/this of a metre, so zero or less has no meaning. The fields are filled in
    // even when this refuses.
    return m.depthUnitsPerMetre > 0;
}

bool DecodeCommand(std::span<const uint8_t> payload, CommandMessage& m)
{
    if (payload.size() < COMMAND_FIXED_BYTES) return false;
    Unpacker u(payload);
    m.code = u.I32();
    m.data = u.Rest();
    return true;
}

bool DecodeReply(std::span<const uint8_t> payload, ReplyMessage& m)
{
    if (payload.size() < REPLY_FIXED_BYTES) return false;
    Unpacker u(payload);
    const uint8_t taken = u.U8();
    // Checked before anything is stored, so a flag other than 0 or 1 leaves m untouched.
    if (taken > 1) return false;
    m.taken = taken == 1;
    m.code = u.I32();
    m.limitSwitchCurrent = u.F32();
    m.reason = TextOf(u.Rest());
    return true;
}

bool DecodeFrame(std::span<const uint8_t> payload, FrameMessage& m)
{
    if (payload.size() != FRAME_BYTES) return false;
    Unpacker u(payload);
    m.depth = u.I32();
    m.frameCode = u.I32();
    for (int i = 0; i < FRAME_WORDS; ++i) m.frame.words[i] = static_cast<int16_t>(u.U16());
    m.limitSwitchCurrent = u.F32();
    return true;
}

bool DecodeStatus(std::span<const uint8_t> payload, StatusMessage& m)
{
    if (payload.size() != STATUS_BYTES) return false;
    Unpacker u(payload);
    m.depth = u.I32();
    m.limitSwitchCurrent = u.F32();
    m.session = u.U32();
    return true;
}

bool DecodePassEnd(std::span<const uint8_t> payload, PassEndMessage& m)
{
    if (payload.size() != PASS_END_BYTES) return false;
    Unpacker u(payload);
    m.lastDepth = u.I32();
    m.framesSent = u.U32();
    return true;
}

bool DecodeRing(std::span<const uint8_t> payload, RingMessage& m)
{
    if (payload.size() != RING_BYTES) return false;
    Unpacker u(payload);
    m.radiusMm = u.F32();
    // Written as what must hold, so that NaN, which fails every comparison, is refused along with
    // negative and infinite radii. The upper bound is itself excluded.
    return m.radiusMm >= 0.0f && m.radiusMm < 1e6f;
}

}  // namespace kl58::line
