// The tool line's framing and messages: what is encoded decodes to the same message in any split
// of the bytes, and a message damaged on the way (a bit flipped, a byte lost, a length too long)
// is dropped and counted while the messages around it come through.
#include "hostio/tool_line_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostio/tool_line_messages.h"

namespace kl58::line {
namespace {

// Runs messages through the encoder and the incremental decoder, first undamaged, then with bits,
// bytes or lengths spoilt. Encoded turns a message into line bytes, DecodeAll feeds such bytes to
// a decoder and gathers what comes out, and the defaulted equality compares whole lists of
// messages. The damage tests put a good message behind the broken one, so they check the recovery
// as well as the drop. The last tests add the typed payloads on top of the same framing.
struct Message {
    uint8_t type;
    uint32_t sequence;
    std::vector<uint8_t> payload;
    bool operator==(const Message&) const = default;
};

std::vector<uint8_t> Encoded(const Message& m)
{
    std::vector<uint8_t> out;
    EncodeMessage(m.type, m.sequence, m.payload, out);
    return out;
}

// Everything the decoder gives for `bytes`, fed in chunks of `chunk` bytes.
std::vector<Message> DecodeAll(LineDecoder& decoder, const std::vector<uint8_t>& bytes, size_t chunk)
{
    std::vector<Message> got;
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        std::span<const uint8_t> rest(bytes.data() + at, std::min(chunk, bytes.size() - at));
        // One chunk may hold the ends of several messages, so Feed is called until the chunk is
        // used up. It returns how many bytes it took, and the loop ends only if that is more than
        // zero each time. HasMessage is asked after every call, before more bytes go in, so that
        // no message is passed over.
        while (!rest.empty()) {
            rest = rest.subspan(decoder.Feed(rest));
            if (!decoder.HasMessage()) continue;
            const LineMessageView v = decoder.Message();
            // The payload is copied out of the view, so the collected messages don't depend on
            // what the decoder does with its storage on the next Feed.
            got.push_back(Message{v.type, v.sequence, std::vector<uint8_t>(v.payload.begin(), v.payload.end())});
        }
    }
    return got;
}

std::vector<uint8_t> Bytes(size_t n, uint8_t first, uint8_t stride)
{
    std::vector<uint8_t> v(n);
    // The sum wraps at 256. With first 0x11 and stride 7, element 52 is 17 + 364 = 381, stored as
    // 125 (0x7D), so the long payload meets bytes that need escaping.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i * stride);
    return v;
}

// Messages whose bytes call for escapes in every field, an empty one and the longest.
const std::vector<Message> MESSAGES = {
    {MSG_COMMAND, 0, {}},
    {MSG_FRAME, 0x7E7D7E7Du, {0x7E, 0x7D, 0x7E, 0x7D, 0x5E, 0x5D, 0x20}},
    {MSG_REPLY, 1, Bytes(0x7E, 0x00, 1)},  // its length is the sync byte
    {MSG_TOOL_HELLO, 0xFFFFFFFFu, Bytes(LINE_MAX_PAYLOAD, 0x11, 7)},
    {0x7E, 42, {0x01}},  // a type equal to the sync byte
};

TEST(ToolLineCodec, CrcIsTheCommonCrc32)
{
    const char* check = "123456789";
    // 0xCBF43926 is the published check value of the CRC-32 used by zlib and Ethernet. The length
    // 9 keeps the string's closing zero out of the sum.
    EXPECT_EQ(LineCrc32(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(check), 9)), 0xCBF43926u);
}

TEST(ToolLineCodec, EncodedMessagesHoldNoSyncButTheirFirstByte)
{
    for (const Message& m : MESSAGES) {
        const std::vector<uint8_t> bytes = Encoded(m);
        ASSERT_EQ(bytes.front(), LINE_SYNC);
        // A count of 1, with the first byte already known to be a sync, leaves none inside the
        // message. Resynchronising depends on this: a raw sync byte can then only mean a start.
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), LINE_SYNC), 1);
        EXPECT_LE(bytes.size(), LINE_MAX_ENCODED);
    }
}

TEST(ToolLineCodec, RoundTripInChunksOfAnySize)
{
    std::vector<uint8_t> stream;
    for (const Message& m : MESSAGES) {
        const std::vector<uint8_t> bytes = Encoded(m);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    // Chunks of 1 part every escape from the byte it covers and cut through every header field,
    // while the last size hands over all messages in a single chunk.
    for (const size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, stream.size()}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk));
        // A new decoder for each size, because the counts below are totals since its construction.
        LineDecoder decoder;
        EXPECT_EQ(DecodeAll(decoder, stream, chunk), MESSAGES);
        const LineDecoderCounts& c = decoder.Counts();
        EXPECT_EQ(c.messages, static_cast<int64_t>(MESSAGES.size()));
        EXPECT_EQ(c.crcErrors + c.lengthErrors + c.framingErrors + c.bytesSkipped, 0);
    }
}

// Each damaged copy of `victim`, followed by a clean `after`, gives `after` alone.
template <typename Damage>
void ExpectOnlyTheNextMessage(const Message& victim, const Message& after, size_t cases, Damage damage)
{
    const std::vector<uint8_t> clean = Encoded(victim);
    const std::vector<uint8_t> next = Encoded(after);
    for (size_t k = 0; k < cases; ++k) {
        std::vector<uint8_t> stream = clean;
        // The damage is done before `after` is appended, so it can only touch the victim's bytes.
        damage(stream, k);
        stream.insert(stream.end(), next.begin(), next.end());
        LineDecoder decoder;
        const std::vector<Message> got = DecodeAll(decoder, stream, stream.size());
        ASSERT_EQ(got, std::vector<Message>{after}) << "case " << k;
        const LineDecoderCounts& c = decoder.Counts();
        // Which counter goes up depends on where the damage fell, so only the sum is checked. A
        // lost sync, for example, turns the rest of the message into skipped bytes, while a
        // changed payload byte shows in the CRC.
        ASSERT_GE(c.crcErrors + c.lengthErrors + c.framingErrors + c.bytesSkipped, 1) << "case " << k;
    }
}

TEST(ToolLineCodec, EverySingleBitErrorIsCaught)
{
    const Message after{MSG_STATUS, 9, {1, 2, 3, 4, 5, 6, 7, 8}};
    for (const Message& m : MESSAGES) {
        SCOPED_TRACE("message of type " + std::to_string(m.type) + ", " + std::to_string(m.payload.size()) + " bytes");
        // Counted on the encoded bytes, so the sync, the escapes and the CRC are hit as well as
        // the payload.
        const size_t bits = Encoded(m).size() * 8;
        ExpectOnlyTheNextMessage(m, after, bits, [](std::vector<uint8_t>& s, size_t bit) {
            // Bit 13, for instance, is byte 1 with mask 0x20. A flip can also create a sync: 0x5E
            // with that mask becomes 0x7E, a false start that must not swallow `after`.
            s[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        });
    }
}

TEST(ToolLineCodec, AnyDroppedByteLosesItsMessageOnly)
{
    // Both payload bytes need escapes, so an escape state left over from the broken message would
    // spoil this one.
    const Message after{MSG_REPLY, 10, {0x7D, 0x7E}};
    for (const Message& m : MESSAGES) {
        SCOPED_TRACE("message of type " + std::to_string(m.type));
        ExpectOnlyTheNextMessage(m, after, Encoded(m).size(), [](std::vector<uint8_t>& s, size_t at) {
            s.erase(s.begin() + static_cast<std::ptrdiff_t>(at));
        });
    }
}

TEST(ToolLineCodec, GarbageBeforeASyncIsSkipped)
{
    const Message m{MSG_FRAME, 5, Bytes(28, 3, 5)};
    struct Case {
        const char* name;
        std::vector<uint8_t> garbage;
        int64_t skipped;
        int64_t framing;
    };
    // Bytes outside a message count as skipped, while a message broken off counts once as a
    // framing error. In the third case 0x1C 0x00 announces 28 payload bytes and the real sync
    // arrives first: one framing error, nothing skipped. In the fourth, 0x41 is no valid escape
    // and ends the message, which leaves 0x10 as the one skipped byte.
    const Case cases[] = {
        {"noise without a sync", {0x00, 0xFF, 0x7D, 0x5E, 0x13}, 5, 0},
        {"a message's tail, its start lost", {0x05, 0x00, 0x83, 0x7D}, 4, 0},
        {"a sync and a few bytes", {0x7E, 0x1C, 0x00, 0x83}, 0, 1},
        {"a sync and an escape of nothing", {0x7E, 0x7D, 0x41, 0x10}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> stream = c.garbage;
        const std::vector<uint8_t> bytes = Encoded(m);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
        LineDecoder decoder;
        // Chunks of 3 put the end of the garbage and the real sync into the same Feed: after five
        // bytes of noise the sync is the last byte of the second chunk.
        EXPECT_EQ(DecodeAll(decoder, stream, 3), std::vector<Message>{m});
        EXPECT_EQ(decoder.Counts().bytesSkipped, c.skipped);
        EXPECT_EQ(decoder.Counts().framingErrors, c.framing);
    }
}

TEST(ToolLineCodec, OversizeLengthIsDroppedAtOnce)
{
    const Message m{MSG_REPLY, 6, {1}};
    const uint16_t over = LINE_MAX_PAYLOAD + 1;
    // Built by hand, low length byte first, because EncodeMessage refuses a payload this long.
    std::vector<uint8_t> stream = {LINE_SYNC, static_cast<uint8_t>(over), static_cast<uint8_t>(over >> 8), MSG_FRAME, 0, 0};
    const std::vector<uint8_t> bytes = Encoded(m);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    LineDecoder decoder;
    EXPECT_EQ(DecodeAll(decoder, stream, stream.size()), std::vector<Message>{m});
    EXPECT_EQ(decoder.Counts().lengthErrors, 1);
    EXPECT_EQ(decoder.Counts().bytesSkipped, 3);  // the rest of its header, up to the next sync

    std::vector<uint8_t> out;
    EXPECT_THROW(EncodeMessage(MSG_COMMAND, 0, std::vector<uint8_t>(LINE_MAX_PAYLOAD + 1), out), std::length_error);
    // A refused message must leave `out` as it was, since the encoders append to streams that may
    // already hold other messages.
    EXPECT_TRUE(out.empty());
}

// The typed messages: encoded, framed and decoded again, and payloads of the wrong size refused.
TEST(ToolLineMessages, RoundTripAndWrongSizes)
{
    std::vector<uint8_t> stream;
    EncodeHostHello(1, HostHello{LINE_PROTOCOL_VERSION, 0xA1B2C3D4u}, stream);
    EncodeToolHello(2, ToolHello{LINE_PROTOCOL_VERSION, 77, 1000, "0451"}, stream);
    const uint8_t data[] = {0x6E, 0x65, 0x77, 0x7E};
    EncodeCommand(3, CommandMessage{0x44, data}, stream);
    EncodeReply(3, ReplyMessage{false, 0x44, 351.5f, "program upload rejected: line 7"}, stream);
    FrameMessage frame;
    frame.depth = -950100;
    frame.frameCode = FRAME_CODE;
    // 0x7E7D puts both special bytes into word 0. The words run from 32381 down to 25381, so the
    // cast to int16_t loses nothing.
    for (int i = 0; i < 8; ++i) frame.frame.words[i] = static_cast<int16_t>(-1000 * i + 0x7E7D);
    // 40.25, like the other currents and the radius here, is exact in binary, so the decoded
    // floats can be compared with plain equality.
    frame.limitSwitchCurrent = 40.25f;
    EncodeFrame(4, frame, stream);
    EncodeStatus(5, StatusMessage{950000, 0.0f, 78}, stream);
    EncodePassEnd(6, PassEndMessage{1400000, 4512}, stream);
    EncodeRing(7, RingMessage{100.0f}, stream);

    LineDecoder decoder;
    const std::vector<Message> got = DecodeAll(decoder, stream, 5);
    // Must stop the test on failure, as the checks below index got[0] to got[7].
    ASSERT_EQ(got.size(), 8u);

    HostHello hh;
    ASSERT_TRUE(DecodeHostHello(got[0].payload, hh));
    EXPECT_EQ(hh.hostId, 0xA1B2C3D4u);
    ToolHello th;
    ASSERT_TRUE(DecodeToolHello(got[1].payload, th));
    EXPECT_EQ(th.session, 77u);
    EXPECT_EQ(th.number, "0451");
    CommandMessage cm;
    ASSERT_TRUE(DecodeCommand(got[2].payload, cm));
    EXPECT_EQ(cm.code, 0x44);
    EXPECT_EQ(std::vector<uint8_t>(cm.data.begin(), cm.data.end()), std::vector<uint8_t>(data, data + 4));
    ReplyMessage rm;
    ASSERT_TRUE(DecodeReply(got[3].payload, rm));
    EXPECT_FALSE(rm.taken);
    EXPECT_EQ(rm.limitSwitchCurrent, 351.5f);
    EXPECT_EQ(rm.reason, "program upload rejected: line 7");
    FrameMessage fm;
    ASSERT_TRUE(DecodeFrame(got[4].payload, fm));
    EXPECT_EQ(fm.depth, frame.depth);
    EXPECT_EQ(std::memcmp(fm.frame.words, frame.frame.words, sizeof frame.frame.words), 0);
    EXPECT_EQ(fm.limitSwitchCurrent, 40.25f);
    StatusMessage sm;
    ASSERT_TRUE(DecodeStatus(got[5].payload, sm));
    EXPECT_EQ(sm.depth, 950000);
    EXPECT_EQ(sm.session, 78u);
    PassEndMessage pe;
    ASSERT_TRUE(DecodePassEnd(got[6].payload, pe));
    EXPECT_EQ(pe.framesSent, 4512u);
    RingMessage ring;
    ASSERT_TRUE(DecodeRing(got[7].payload, ring));
    EXPECT_EQ(ring.radiusMm, 100.0f);

    std::vector<uint8_t> longer = got[4].payload;
    longer.push_back(0);
    EXPECT_FALSE(DecodeFrame(longer, fm));
    EXPECT_FALSE(DecodeFrame(std::span<const uint8_t>(got[4].payload).first(27), fm));
    // The decoders see the payload without its type, so a status payload handed to the wrong one
    // has to be refused from its bytes alone.
    EXPECT_FALSE(DecodeHostHello(got[5].payload, hh));
    // A reply has nine bytes besides its reason, so eight can't hold even an empty one.
    EXPECT_FALSE(DecodeReply(std::span<const uint8_t>(got[3].payload).first(8), rm));
}

TEST(ToolLineMessages, ALongReasonIsCutAtACharacter)
{
    // Each repeat is 13 bytes in UTF-8, six letters of two bytes and a space, so a cut at a fixed
    // length can fall inside a letter.
    std::string reason;
    while (reason.size() < LINE_MAX_PAYLOAD) reason += "ошибка ";
    std::vector<uint8_t> bytes;
    EncodeReply(1, ReplyMessage{false, 0x58, 0.0f, reason}, bytes);
    LineDecoder decoder;
    const std::vector<Message> got = DecodeAll(decoder, bytes, bytes.size());
    ASSERT_EQ(got.size(), 1u);
    ReplyMessage rm;
    ASSERT_TRUE(DecodeReply(got[0].payload, rm));
    // The reason alone fills the payload limit, so with nine more bytes it has to be cut, and the
    // index used below stays inside `reason`.
    EXPECT_LE(rm.reason.size() + 9, LINE_MAX_PAYLOAD);
    EXPECT_EQ(reason.compare(0, rm.reason.size(), rm.reason), 0);
    // UTF-8 continuation bytes have 10 as their top bits. The first letter is D0 BE: a cut between
    // the two would find BE here, and BE & C0 is 80.
    EXPECT_NE(static_cast<uint8_t>(reason[rm.reason.size()]) & 0xC0u, 0x80u);  // the next byte starts a character
}

}  // namespace
}  // namespace kl58::line
