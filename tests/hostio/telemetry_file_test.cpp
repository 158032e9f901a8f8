// Raw telemetry recordings: a round trip keeps every byte, and a file cut short, stretched or not
// a recording at all is reported with the file and the byte where it goes wrong.
#include "hostio/telemetry_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_folder.h"

namespace kl58 {
namespace {

using host::TelemetryFileError;
using host::TelemetryInfo;
using host::TelemetryReader;
using host::TelemetryRecord;
using host::TelemetryWriter;

constexpr int64_t HEADER_BYTES = 42 + 4;  // with the instrument number "0451"

TelemetryInfo Info()
{
    TelemetryInfo info;
    info.depthUnitsPerMetre = 1000;
    info.depthStep = 100;
    info.frameIntervalS = 0.1;
    info.instrumentNumber = "0451";
    return info;
}

std::vector<TelemetryRecord> Records(int count)
{
    std::vector<TelemetryRecord> out;
    for (int i = 0; i < count; ++i) {
        TelemetryRecord r{1000000 + 100 * i, i == 3 ? 8 : FRAME_CODE, {}};
        for (int w = 0; w < 8; ++w) r.frame.words[w] = static_cast<int16_t>(w * 1000 - 4000 + i);
        r.frame.words[7] = static_cast<int16_t>(-32768 + i);  // top bit set: read back signed
        out.push_back(r);
    }
    return out;
}

class TelemetryFiles : public test::ScratchTest {
protected:
    std::filesystem::path Record(int count)
    {
        const auto path = folder / "run.kl58tlm";
        TelemetryWriter writer(path, Info());
        for (const TelemetryRecord& r : Records(count)) writer.Append(r);
        writer.Close();
        return path;
    }

    // Reads everything, record by record or `block` records at a time; returns the error's
    // offset, or -1 when the file read cleanly.
    int64_t ReadAll(const std::filesystem::path& path, std::string* message = nullptr, int64_t* frames = nullptr,
                    size_t block = 0)
    {
        try {
            TelemetryReader reader(path);
            TelemetryRecord r;
            std::vector<TelemetryRecord> records(block);
            if (block > 0) {
                while (reader.Read(records) > 0) {
                }
            } else {
                while (reader.Next(r)) {
                }
            }
            if (frames) *frames = reader.FramesRead();
            return -1;
        } catch (const TelemetryFileError& e) {
            if (message) *message = e.what();
            EXPECT_EQ(e.Path(), path);
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos);
            return e.Offset();
        }
    }
};

TEST_F(TelemetryFiles, RoundTripKeepsEveryByte)
{
    const auto path = Record(10);
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(HEADER_BYTES + 10 * 24));

    TelemetryReader reader(path);
    EXPECT_EQ(reader.Info().frameCount, 10);
    EXPECT_EQ(reader.Info().depthUnitsPerMetre, 1000);
    EXPECT_EQ(reader.Info().depthStep, 100);
    EXPECT_EQ(reader.Info().frameIntervalS, 0.1);
    EXPECT_EQ(reader.Info().instrumentNumber, "0451");
    const std::vector<TelemetryRecord> expected = Records(10);
    TelemetryRecord r;
    for (const TelemetryRecord& e : expected) {
        ASSERT_TRUE(reader.Next(r));
        EXPECT_EQ(r.depth, e.depth);
        EXPECT_EQ(r.frameCode, e.frameCode);
        EXPECT_EQ(std::memcmp(&r.frame, &e.frame, sizeof r.frame), 0);
    }
    EXPECT_FALSE(reader.Next(r));

    // In blocks of 3 (the last one short), the same records.
    TelemetryReader blocks(path);
    std::vector<TelemetryRecord> got(3);
    size_t at = 0;
    for (size_t n; (n = blocks.Read(got)) > 0; at += n) {
        ASSERT_LE(at + n, expected.size());
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(got[i].depth, expected[at + i].depth);
            EXPECT_EQ(got[i].frameCode, expected[at + i].frameCode);
            EXPECT_EQ(std::memcmp(&got[i].frame, &expected[at + i].frame, sizeof got[i].frame), 0);
        }
    }
    EXPECT_EQ(at, expected.size());
    EXPECT_EQ(blocks.FramesRead(), 10);
}

TEST_F(TelemetryFiles, LayoutIsLittleEndianAsDocumented)
{
    const std::string bytes = test::ReadFile(Record(1));
    EXPECT_EQ(bytes.substr(0, 8), std::string("KL58TLM\x1A", 8));
    EXPECT_EQ(bytes.substr(8, 4), std::string("\x01\x00\x2E\x00", 4));  // version 1, header 46 bytes
    EXPECT_EQ(bytes.substr(16, 8), std::string("\x01\0\0\0\0\0\0\0", 8));  // one frame
    EXPECT_EQ(bytes.substr(24, 4), std::string("\xE8\x03\0\0", 4));         // 1000 units per metre
    EXPECT_EQ(bytes.substr(40, 6), std::string("\x04\x00" "0451", 6));
    // The record: depth 1000000 (0x000F4240), code 9, w0 = -4000 (0xF060).
    EXPECT_EQ(bytes.substr(46, 10), std::string("\x40\x42\x0F\x00\x09\x00\x00\x00\x60\xF0", 10));
}

TEST_F(TelemetryFiles, RecordingCutShortKeepsItsCompleteFrames)
{
    const auto path = Record(5);
    std::string bytes = test::ReadFile(path);
    // As a host that stopped without closing leaves it: count unknown, half a record at the end.
    const std::string unknown(8, '\xFF');
    bytes.replace(16, 8, unknown);
    bytes += std::string(10, '\x01');
    test::WriteFile(path, bytes);

    TelemetryReader reader(path);
    EXPECT_EQ(reader.Info().frameCount, host::TELEMETRY_COUNT_UNKNOWN);
    TelemetryRecord r;
    int frames = 0;
    // The recording is taken as it is: its complete frames, the half record left out and reported.
    while (reader.Next(r)) ++frames;
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(reader.PartialRecordBytes(), 10);
    EXPECT_EQ(reader.PartialRecordOffset(), HEADER_BYTES + 5 * 24);
    EXPECT_FALSE(reader.Next(r));
}

TEST_F(TelemetryFiles, FramesReachTheFileWithinTheSyncIntervalWhenNoMoreCome)
{
    // A tool that falls silent: the frames taken before stay in memory no longer than the
    // interval (the deadline here is far beyond it, for a slow disk), and are counted as written.
    const auto path = folder / "silent.kl58tlm";
    TelemetryWriter writer(path, Info());
    for (const TelemetryRecord& r : Records(7)) writer.Append(r);
    const auto deadline = std::chrono::steady_clock::now() + 20 * host::TELEMETRY_SYNC_INTERVAL;
    while (std::filesystem::file_size(path) < HEADER_BYTES + 7 * 24 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(host::TELEMETRY_SYNC_INTERVAL / 10);
    }
    EXPECT_EQ(std::filesystem::file_size(path), HEADER_BYTES + 7 * 24);
    EXPECT_EQ(writer.FramesWritten(), 7);
    int64_t frames = 0;
    EXPECT_EQ(ReadAll(path, nullptr, &frames), -1);
    EXPECT_EQ(frames, 7);
    writer.Close();
}

TEST_F(TelemetryFiles, FramesFasterThanTheDiskComeBackInOrder)
{
    // More frames at once than the writer holds in memory (a few MiB): the appending side waits
    // for the disk and the records wrap around in memory; every one comes back, in order.
    constexpr int32_t FRAMES = 400000;
    const auto path = folder / "fast.kl58tlm";
    {
        TelemetryWriter writer(path, Info());
        TelemetryRecord r{};
        r.frameCode = FRAME_CODE;
        for (int32_t i = 0; i < FRAMES; ++i) {
            r.depth = i;
            r.frame.words[0] = static_cast<int16_t>(i);
            writer.Append(r);
        }
        writer.Close();
        EXPECT_EQ(writer.FramesWritten(), FRAMES);
    }
    TelemetryReader reader(path);
    EXPECT_EQ(reader.Info().frameCount, FRAMES);
    TelemetryRecord r{};
    int32_t next = 0;
    while (reader.Next(r) && r.depth == next && r.frame.words[0] == static_cast<int16_t>(next)) ++next;
    EXPECT_EQ(next, FRAMES);
}

TEST_F(TelemetryFiles, AWriteThatFailsIsNamedAtOnce)
{
    // /dev/full takes no byte: the header cannot be written, and the system says why.
    try {
        TelemetryWriter writer("/dev/full", Info());
        ADD_FAILURE() << "a recording on /dev/full was opened";
    } catch (const TelemetryFileError& e) {
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
    }
}

// Each fault made in a good recording of 4 frames, with the offset the reader must name.
struct Damage {
    const char* name;
    void (*apply)(std::string& bytes);
    int64_t offset;
    const char* words;
};

class DamagedRecording : public TelemetryFiles, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedRecording, IsReportedWithFileAndOffset)
{
    const auto path = Record(4);
    std::string bytes = test::ReadFile(path);
    GetParam().apply(bytes);
    test::WriteFile(path, bytes);
    // Record by record, and in blocks of 3 records.
    for (const size_t block : {size_t{0}, size_t{3}}) {
        SCOPED_TRACE(block);
        std::string message;
        EXPECT_EQ(ReadAll(path, &message, nullptr, block), GetParam().offset) << message;
        EXPECT_NE(message.find(GetParam().words), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedRecording,
    ::testing::Values(
        Damage{"CutInsideARecord", [](std::string& b) { b.resize(HEADER_BYTES + 2 * 24 + 7); },
               HEADER_BYTES + 2 * 24, "truncated frame record 2: 7 of 24 bytes"},
        Damage{"CutAtARecordBoundary", [](std::string& b) { b.resize(HEADER_BYTES + 3 * 24); },
               HEADER_BYTES + 3 * 24, "ends after 3 of 4 frames"},
        Damage{"CutInsideTheHeader", [](std::string& b) { b.resize(30); }, 30, "truncated header: 30 of 42"},
        Damage{"CutInsideTheNumber", [](std::string& b) { b.resize(44); }, 44, "instrument number has 2 of 4"},
        Damage{"BytesAfterTheLastFrame", [](std::string& b) { b += "xyz"; }, HEADER_BYTES + 4 * 24, "foreign bytes"},
        Damage{"ForeignFile", [](std::string& b) { b = "~Version information\r\n VERS. 2.0 :\r\n"; }, 0,
               "not a telemetry recording: it begins with 7E 56 65 72"},
        Damage{"EmptyFile", [](std::string& b) { b.clear(); }, 0, "begins with nothing"},
        Damage{"LaterVersion", [](std::string& b) { b[8] = 2; }, 8, "format version 2 is not supported"},
        Damage{"UnknownFlags", [](std::string& b) { b[12] = 1; }, 12, "unknown flags 1"},
        Damage{"HeaderTooShortForTheNumber", [](std::string& b) { b[10] = 43; }, 10, "header length 43"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TelemetryFiles, LongerHeaderOfALaterWriterIsSkipped)
{
    const auto path = Record(2);
    std::string bytes = test::ReadFile(path);
    bytes.insert(HEADER_BYTES, "ext!");  // four bytes a later writer put after the number
    bytes[10] = static_cast<char>(HEADER_BYTES + 4);
    test::WriteFile(path, bytes);
    int64_t frames = 0;
    EXPECT_EQ(ReadAll(path, nullptr, &frames), -1);
    EXPECT_EQ(frames, 2);
}

TEST_F(TelemetryFiles, MissingFileIsNamed)
{
    std::string message;
    EXPECT_EQ(ReadAll(folder / "absent.kl58tlm", &message), 0);
    EXPECT_NE(message.find("cannot open"), std::string::npos) << message;
}

}  // namespace
}  // namespace kl58
