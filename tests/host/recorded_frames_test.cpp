// A recording taken in bulk, read ahead on a thread of its own: every frame once and in order
// across the chunks the reading goes round, whatever the batches asked for; a damaged recording
// gives the frames before the damage and then the reader's own error; a recording cut short gives
// its complete frames and its partial record; and a replay given up part-way stops the reading.
#include "host/recorded_frames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace kl58::test {
namespace {

using host::RecordedFrames;
using host::SourceFrame;
using host::TelemetryFileError;
using host::TelemetryInfo;
using host::TelemetryRecord;

// More frames than the chunks read ahead hold together, and not a whole number of them.
constexpr int32_t FRAMES = 20003;
constexpr int64_t HEADER_BYTES = 42 + 4;  // with the instrument number "0451"
constexpr size_t COUNT_AT = 16;           // of the frame count in the header
constexpr size_t BATCHES[] = {1, 7, 4096, 5000, 8192, 3};

TelemetryRecord RecordOf(int32_t i)
{
    TelemetryRecord r{100 * i, FRAME_CODE, {}};
    for (int w = 0; w < 8; ++w) r.frame.words[w] = static_cast<int16_t>(i * 8 + w);
    return r;
}

bool Same(const SourceFrame& f, int32_t i)
{
    const TelemetryRecord r = RecordOf(i);
    return f.depth == r.depth && f.frameCode == r.frameCode && std::memcmp(&f.frame, &r.frame, sizeof f.frame) == 0;
}

enum class Damage { None, CutInsideARecord, CountUnknown };

struct Case {
    const char* name;
    Damage damage;
    int32_t framesGiven;     // complete frames before the damage
    bool fails;              // the reading ends in TelemetryFileError
    int64_t partialBytes;    // of the partial record a recording cut short ends in
};

class RecordedFramesInBulk : public ScratchTest, public ::testing::WithParamInterface<Case> {
protected:
    std::filesystem::path Recording(Damage damage)
    {
        const auto path = folder / "pass.tlm";
        TelemetryInfo info;
        info.depthUnitsPerMetre = 1000;
        info.depthStep = 100;
        info.instrumentNumber = "0451";
        {
            host::TelemetryWriter writer(path, info);
            for (int32_t i = 0; i < FRAMES; ++i) writer.Append(RecordOf(i));
            writer.Close();
        }
        std::string bytes = ReadFile(path);
        if (damage == Damage::CutInsideARecord) bytes.resize(HEADER_BYTES + 17000 * 24 + 10);
        if (damage == Damage::CountUnknown) {
            bytes.replace(COUNT_AT, 8, std::string(8, '\xFF'));
            bytes += std::string(10, '\x01');
        }
        WriteFile(path, bytes);
        return path;
    }
};

TEST_P(RecordedFramesInBulk, GiveEveryFrameInOrderAndThenWhatEndsTheRecording)
{
    const Case c = GetParam();
    const auto path = Recording(c.damage);
    // What the reader says of the file on one thread, in blocks.
    std::optional<std::string> readerError;
    try {
        host::TelemetryReader reader(path);
        std::vector<TelemetryRecord> block(4096);
        while (reader.Read(block) > 0) {
        }
    } catch (const TelemetryFileError& e) {
        readerError = e.what();
    }
    ASSERT_EQ(readerError.has_value(), c.fails);

    RecordedFrames source(path);
    std::vector<SourceFrame> out(8192);
    int32_t given = 0;
    bool inOrder = true;
    std::optional<std::string> error;
    try {
        for (size_t turn = 0;; ++turn) {
            const size_t n = source.NextFrames(std::span(out.data(), BATCHES[turn % std::size(BATCHES)]));
            if (n == 0) break;
            for (size_t i = 0; i < n; ++i) inOrder = inOrder && Same(out[i], given + static_cast<int32_t>(i));
            given += static_cast<int32_t>(n);
            ASSERT_EQ(source.StepsTaken(), given);
        }
        EXPECT_TRUE(source.Finished());
        EXPECT_EQ(source.NextFrames(out), 0u);
    } catch (const TelemetryFileError& e) {
        error = e.what();
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(error, readerError);
    if (c.fails) {
        // The frames of the block the damage lies in are not given, as on one thread.
        EXPECT_LE(given, c.framesGiven);
    } else {
        EXPECT_EQ(given, c.framesGiven);
    }
    EXPECT_EQ(source.PartialRecordBytes(), c.partialBytes);
    if (c.partialBytes > 0) {
        EXPECT_EQ(source.PartialRecordOffset(), HEADER_BYTES + int64_t{c.framesGiven} * 24);
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, RecordedFramesInBulk,
                         ::testing::Values(Case{"Whole", Damage::None, FRAMES, false, 0},
                                           Case{"CutInsideARecord", Damage::CutInsideARecord, 17000, true, 0},
                                           Case{"CountUnknown", Damage::CountUnknown, FRAMES, false, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordedFramesInBulk, LeftPartWayStopsTheReading)
{
    const auto path = Recording(Damage::None);
    RecordedFrames source(path);
    std::vector<SourceFrame> out(10);
    ASSERT_EQ(source.NextFrames(out), out.size());
    EXPECT_TRUE(Same(out.back(), 9));
    // The reading thread, chunks ahead and waiting for one to come free, ends with the source.
}

}  // namespace
}  // namespace kl58::test
