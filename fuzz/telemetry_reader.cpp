// The telemetry reader over any bytes as a recording: it either reads the header and hands out
// records that are the file's own bytes, or reports a file and an offset that lie inside it. A
// recording it reads through cleanly, written again by the writer, is the same file.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "hostio/telemetry_file.h"

using kl58::host::TelemetryFileError;
using kl58::host::TelemetryInfo;
using kl58::host::TelemetryReader;
using kl58::host::TelemetryRecord;
using kl58::host::TelemetryWriter;

namespace {

constexpr size_t HEADER_LENGTH_OFFSET = 10;
constexpr size_t COUNT_OFFSET = 16;
constexpr size_t INTERVAL_OFFSET = 32;
constexpr size_t RECORD_FRAME_OFFSET = 8;

// The reader and the writer take paths: each gets an anonymous memory file, made once.
struct MemoryFile {
    explicit MemoryFile(const char* name) : fd(memfd_create(name, 0)), path("/proc/self/fd/" + std::to_string(fd))
    {
        FUZZ_CHECK(fd >= 0);
    }
    void Fill(const uint8_t* data, size_t size) const
    {
        FUZZ_CHECK(ftruncate(fd, 0) == 0);
        FUZZ_CHECK(size == 0 || pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    }
    std::vector<uint8_t> Contents() const
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(lseek(fd, 0, SEEK_END)));
        FUZZ_CHECK(pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
        return bytes;
    }
    int fd;
    std::string path;
};

int32_t Le32(const uint8_t* p) { return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24); }
int16_t Le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// Writes what was read and compares it with the input; the writer puts no reserved bytes, so
// only a header of exactly the fixed part and the number can come back the same.
void CheckRewrite(const uint8_t* data, size_t size, const TelemetryInfo& info, const std::vector<TelemetryRecord>& records)
{
    static const MemoryFile copy("rewritten");
    const size_t headerLength = static_cast<size_t>(data[HEADER_LENGTH_OFFSET] | data[HEADER_LENGTH_OFFSET + 1] << 8);
    if (headerLength != kl58::host::TELEMETRY_FIXED_HEADER_BYTES + info.instrumentNumber.size()) return;
    {
        TelemetryWriter writer(copy.path, info);
        for (const TelemetryRecord& record : records) writer.Append(record);
        writer.Close();
    }
    std::vector<uint8_t> written = copy.Contents();
    std::vector<uint8_t> original(data, data + size);
    FUZZ_CHECK(written.size() == original.size());
    if (std::isnan(info.frameIntervalS)) {
        // A NaN may come back quieted; any NaN says "no interval" the same.
        std::memset(&written[INTERVAL_OFFSET], 0, sizeof(double));
        std::memset(&original[INTERVAL_OFFSET], 0, sizeof(double));
    }
    if (info.frameCount == kl58::host::TELEMETRY_COUNT_UNKNOWN) {
        // The writer closes with the count it wrote: the one place a cut-short file differs.
        TelemetryReader again(copy.path);
        FUZZ_CHECK(again.Info().frameCount == static_cast<int64_t>(records.size()));
        std::memcpy(&written[COUNT_OFFSET], &original[COUNT_OFFSET], sizeof(int64_t));
    }
    FUZZ_CHECK(written == original);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const MemoryFile recording("recording");
    recording.Fill(data, size);
    const auto inside = [size](const TelemetryFileError& e) {
        return e.Offset() >= 0 && e.Offset() <= static_cast<int64_t>(size) && e.Path() == recording.path &&
               std::strstr(e.what(), recording.path.c_str()) != nullptr;
    };

    std::optional<TelemetryReader> reader;
    try {
        reader.emplace(recording.path);
    } catch (const TelemetryFileError& e) {
        FUZZ_CHECK(inside(e));
        return 0;
    }
    const TelemetryInfo& info = reader->Info();
    FUZZ_CHECK(size >= static_cast<size_t>(kl58::host::TELEMETRY_FIXED_HEADER_BYTES) + info.instrumentNumber.size());
    FUZZ_CHECK(info.depthUnitsPerMetre > 0);
    FUZZ_CHECK(info.frameCount >= kl58::host::TELEMETRY_COUNT_UNKNOWN);
    const size_t headerLength = static_cast<size_t>(data[HEADER_LENGTH_OFFSET] | data[HEADER_LENGTH_OFFSET + 1] << 8);
    FUZZ_CHECK(headerLength <= size);
    FUZZ_CHECK(std::memcmp(info.instrumentNumber.data(), data + kl58::host::TELEMETRY_FIXED_HEADER_BYTES,
                           info.instrumentNumber.size()) == 0);

    std::vector<TelemetryRecord> records;
    TelemetryRecord record{};
    try {
        while (reader->Next(record)) {
            const uint8_t* bytes = data + headerLength + records.size() * kl58::host::TELEMETRY_RECORD_BYTES;
            FUZZ_CHECK(bytes + kl58::host::TELEMETRY_RECORD_BYTES <= data + size);
            FUZZ_CHECK(record.depth == Le32(bytes));
            FUZZ_CHECK(record.frameCode == Le32(bytes + 4));
            for (int i = 0; i < 8; ++i) FUZZ_CHECK(record.frame.words[i] == Le16(bytes + RECORD_FRAME_OFFSET + 2 * i));
            records.push_back(record);
            FUZZ_CHECK(reader->FramesRead() == static_cast<int64_t>(records.size()));
        }
    } catch (const TelemetryFileError& e) {
        FUZZ_CHECK(inside(e));
        FUZZ_CHECK(e.Offset() >= static_cast<int64_t>(headerLength));
        return 0;
    }
    // A clean end: every complete record was handed out, and a counted recording held its count.
    const size_t complete = (size - headerLength) / kl58::host::TELEMETRY_RECORD_BYTES;
    FUZZ_CHECK(records.size() == complete);
    if (info.frameCount != kl58::host::TELEMETRY_COUNT_UNKNOWN) {
        FUZZ_CHECK(info.frameCount == static_cast<int64_t>(records.size()));
    }
    if (size == headerLength + complete * kl58::host::TELEMETRY_RECORD_BYTES) CheckRewrite(data, size, info, records);
    return 0;
}
