/*
 * Wraps a type, a sequence number and a payload into one checksummed, byte-stuffed message, and
 * finds such messages again in a stream cut anywhere. Encoding takes the CRC over the plain header
 * and payload and stuffs afterwards; decoding undoes the stuffing first, so both ends sum the same
 * bytes. Feed runs the state machine and passes plain body bytes to Take, which learns the body's
 * size from its first two bytes and checks the CRC at the end. Message must be read before the
 * next Feed, which may overwrite the body.
 */
#include "hostio/tool_line_codec.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace kl58::line {
namespace {

constexpr uint32_t CRC_POLYNOMIAL_REFLECTED = 0xEDB88320u;
constexpr uint32_t CRC_INITIAL = 0xFFFFFFFFu;
constexpr uint32_t CRC_FINAL_XOR = 0xFFFFFFFFu;
constexpr size_t LENGTH_BYTES = 2;

// Entry i is what eight single-bit steps make of i, so the CRC loops need one lookup per byte.
// Entry 128, for example, shifts down to 1 in seven steps, and the eighth leaves the polynomial
// itself.
constexpr std::array<uint32_t, 256> CrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? (c >> 1) ^ CRC_POLYNOMIAL_REFLECTED : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> CRC_TABLE = CrcTable();

void PutStuffed(uint8_t byte, std::vector<uint8_t>& out)
{
    // 0x7E goes out as 7D 5E and 0x7D as 7D 5D, so neither pair contains a sync.
    if (byte == LINE_SYNC || byte == LINE_ESCAPE) {
        out.push_back(LINE_ESCAPE);
        out.push_back(static_cast<uint8_t>(byte ^ LINE_ESCAPE_XOR));
    } else {
        out.push_back(byte);
    }
}

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

uint32_t LineCrc32(std::span<const uint8_t> bytes)
{
    uint32_t crc = CRC_INITIAL;
    for (const uint8_t b : bytes) crc = CRC_TABLE[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    return crc ^ CRC_FINAL_XOR;
}

void EncodeMessage(uint8_t type, uint32_t sequence, std::span<const uint8_t> payload, std::vector<uint8_t>& out)
{
    if (payload.size() > LINE_MAX_PAYLOAD) {
        throw std::length_error("a tool line message holds at most " + std::to_string(LINE_MAX_PAYLOAD) +
                                " payload bytes, not " + std::to_string(payload.size()));
    }
    const auto length = static_cast<uint16_t>(payload.size());
    const uint8_t header[LINE_HEADER_BYTES] = {
        static_cast<uint8_t>(length),         static_cast<uint8_t>(length >> 8),
        type,
        static_cast<uint8_t>(sequence),       static_cast<uint8_t>(sequence >> 8),
        static_cast<uint8_t>(sequence >> 16), static_cast<uint8_t>(sequence >> 24)};
    // The CRC runs on over the header into the payload, without a copy of the two together.
    uint32_t crc = CRC_INITIAL;
    for (const uint8_t b : header) crc = CRC_TABLE[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    for (const uint8_t b : payload) crc = CRC_TABLE[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    crc ^= CRC_FINAL_XOR;

    // Room for every byte escaped; growing by doubling, as messages are appended one after another.
    const size_t most = out.size() + 1 + 2 * (LINE_HEADER_BYTES + payload.size() + LINE_CRC_BYTES);
    if (most > out.capacity()) out.reserve(std::max(most, 2 * out.capacity()));
    // The sync is pushed unstuffed: through PutStuffed it would become an escape pair and start
    // nothing.
    out.push_back(LINE_SYNC);
    for (const uint8_t b : header) PutStuffed(b, out);
    for (const uint8_t b : payload) PutStuffed(b, out);
    // Low byte first, as ReadU32 expects, and stuffed too, since a CRC byte can happen to equal
    // the sync.
    for (int i = 0; i < 4; ++i) PutStuffed(static_cast<uint8_t>(crc >> (8 * i)), out);
}

// Call only while HasMessage() is true: on a body shorter than 11 bytes the length below would
// wrap round. A body of 16 bytes gives a payload of 5.
LineMessageView LineDecoder::Message() const
{
    const uint32_t sequence = ReadU32(m_body.data() + 3);
    const size_t length = m_body.size() - LINE_HEADER_BYTES - LINE_CRC_BYTES;
    return LineMessageView{m_body[2], sequence, std::span<const uint8_t>(m_body.data() + LINE_HEADER_BYTES, length)};
}

void LineDecoder::Abandon(int64_t& count)
{
    ++count;
    m_state = State::Hunt;
}

bool LineDecoder::Take(uint8_t byte)
{
    m_body.push_back(byte);
    // The length is judged as soon as it is in, before a damaged one can make the decoder gather
    // up to 65535 bytes.
    if (m_body.size() == LENGTH_BYTES) {
        const size_t length = static_cast<size_t>(m_body[0]) | (static_cast<size_t>(m_body[1]) << 8);
        if (length > LINE_MAX_PAYLOAD) {
            Abandon(m_counts.lengthErrors);
            return false;
        }
        m_expected = LINE_HEADER_BYTES + length + LINE_CRC_BYTES;
        return false;
    }
    // m_expected is still 0 after the first byte, so without the first test a body of one byte
    // would pass as complete.
    if (m_body.size() < LENGTH_BYTES || m_body.size() < m_expected) return false;

    // Good or bad, the message is over here; whatever comes before the next sync counts as
    // skipped.
    m_state = State::Hunt;
    const size_t covered = m_body.size() - LINE_CRC_BYTES;
    if (LineCrc32(std::span<const uint8_t>(m_body.data(), covered)) != ReadU32(m_body.data() + covered)) {
        ++m_counts.crcErrors;
        return false;
    }
    ++m_counts.messages;
    m_ready = true;
    return true;
}

size_t LineDecoder::Feed(std::span<const uint8_t> bytes)
{
    m_ready = false;
    // Room for the largest body, 1035 bytes, taken once; clear() keeps it, so later messages need
    // no allocation.
    if (m_body.capacity() == 0) m_body.reserve(LINE_HEADER_BYTES + LINE_MAX_PAYLOAD + LINE_CRC_BYTES);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t b = bytes[i];
        // Tested ahead of the state, so a sync restarts the decoder even straight after an escape.
        if (b == LINE_SYNC) {
            // A sync inside a message means its end was lost: what came so far is not used.
            if (m_state != State::Hunt) ++m_counts.framingErrors;
            m_state = State::Body;
            m_body.clear();
            m_expected = 0;
            continue;
        }
        switch (m_state) {
        case State::Hunt:
            ++m_counts.bytesSkipped;
            break;
        case State::Body:
            if (b == LINE_ESCAPE) {
                // The escape is remembered in the state, so a pair may be split between two calls.
                m_state = State::Escaped;
            } else if (Take(b)) {
                // Stops here so that a following sync in the same chunk does not clear the
                // finished body.
                return i + 1;
            }
            break;
        case State::Escaped: {
            const auto plain = static_cast<uint8_t>(b ^ LINE_ESCAPE_XOR);
            // Only the two bytes the encoder escapes are accepted: 7D 41 would give 0x61 and
            // breaks the message off.
            if (plain != LINE_SYNC && plain != LINE_ESCAPE) {
                Abandon(m_counts.framingErrors);
                break;
            }
            // Set before Take, which may itself move the state on to Hunt.
            m_state = State::Body;
            if (Take(plain)) return i + 1;
            break;
        }
        }
    }
    return bytes.size();
}

}  // namespace kl58::line
