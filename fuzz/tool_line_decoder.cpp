// The tool line's decoder over any bytes: it reads every byte, hands out only messages whose
// length and CRC hold, gives the same messages whatever the chunks the bytes come in, and each
// message it hands out encodes to bytes that decode to it again. The typed readers take any
// payload it hands out without reading past it.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "hostio/tool_line_codec.h"
#include "hostio/tool_line_messages.h"

using namespace kl58::line;

namespace {

struct Got {
    uint8_t type;
    uint32_t sequence;
    std::vector<uint8_t> payload;
    bool operator==(const Got&) const = default;
};

std::vector<Got> DecodeInChunks(const uint8_t* data, size_t size, size_t chunk, LineDecoder& decoder)
{
    std::vector<Got> got;
    for (size_t at = 0; at < size; at += chunk) {
        std::span<const uint8_t> rest(data + at, std::min(chunk, size - at));
        while (!rest.empty()) {
            const size_t used = decoder.Feed(rest);
            FUZZ_CHECK(used > 0 && used <= rest.size());
            rest = rest.subspan(used);
            if (!decoder.HasMessage()) continue;
            const LineMessageView v = decoder.Message();
            FUZZ_CHECK(v.payload.size() <= LINE_MAX_PAYLOAD);
            got.push_back(Got{v.type, v.sequence, std::vector<uint8_t>(v.payload.begin(), v.payload.end())});
        }
    }
    return got;
}

void ReadTyped(const Got& m)
{
    HostHello hh;
    ToolHello th;
    CommandMessage cm;
    ReplyMessage rm;
    FrameMessage fm;
    StatusMessage sm;
    PassEndMessage pe;
    RingMessage ring;
    DecodeHostHello(m.payload, hh);
    DecodeToolHello(m.payload, th);
    if (DecodeCommand(m.payload, cm)) FUZZ_CHECK(cm.data.size() + 4 == m.payload.size());
    DecodeReply(m.payload, rm);
    DecodeFrame(m.payload, fm);
    DecodeStatus(m.payload, sm);
    DecodePassEnd(m.payload, pe);
    DecodeRing(m.payload, ring);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    // The first byte chooses the chunks the rest arrives in.
    const size_t chunk = 1 + data[0] % 17;
    ++data;
    --size;

    LineDecoder whole;
    const std::vector<Got> all = DecodeInChunks(data, size, size ? size : 1, whole);
    LineDecoder pieces;
    const std::vector<Got> chunked = DecodeInChunks(data, size, chunk, pieces);
    FUZZ_CHECK(all == chunked);
    const LineDecoderCounts& c = whole.Counts();
    FUZZ_CHECK(c.messages == static_cast<int64_t>(all.size()));
    FUZZ_CHECK(c.bytesSkipped <= static_cast<int64_t>(size));

    for (const Got& m : all) {
        std::vector<uint8_t> again;
        EncodeMessage(m.type, m.sequence, m.payload, again);
        LineDecoder check;
        const std::vector<Got> back = DecodeInChunks(again.data(), again.size(), again.size(), check);
        FUZZ_CHECK(back.size() == 1 && back[0] == m);
        ReadTyped(m);
    }
    return 0;
}
