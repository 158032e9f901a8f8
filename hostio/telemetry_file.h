// Recording and replay of raw telemetry: every frame as the host received it, with its depth and
// frame code, so that a log can be converted again later, through the same or another driver.
//
// The file, all numbers little-endian:
//
//   Header
//   Byte 0   8 bytes  magic: "KL58TLM" then 0x1A (4B 4C 35 38 54 4C 4D 1A)
//   Byte 8   uint16   format version, 1
//   Byte 10  uint16   header length H in bytes: the first frame record starts at byte H
//   Byte 12  uint32   flags, 0 (no flag is defined in version 1)
//   Byte 16  int64    frame count, or -1 when unknown (a recording that was cut short)
//   Byte 24  int32    depth units per metre: depths count 1/this of a metre (1000: millimetres)
//   Byte 28  int32    depth step in depth units, 0 when the depth does not step evenly
//   Byte 32  float64  nominal time from one frame to the next, seconds; 0 when unknown
//   Byte 40  uint16   N, bytes of the instrument number
//   Byte 42  N bytes  instrument number, UTF-8, no terminator
//   Byte 42+N ... H   reserved: a reader skips it, a version 1 writer writes none
//
//   Frame record, 24 bytes each, from byte H on
//   Byte 0   int32    depth in depth units
//   Byte 4   int32    frame code as the host received it (9 for a measurement frame)
//   Byte 8   16 bytes the frame: eight int16, w0 first
//
// The writer puts -1 as the frame count first and the real count when it is closed, so a
// recording that stops with the host still has every complete frame written out before in it. The reader checks the
// magic, the version and the header, then reads record by record; a file that ends inside a record,
// or that holds fewer records than its count says, or bytes beyond them, is reported with the file
// and the byte offset at which it goes wrong. A recording cut short (count -1) is taken as it is:
// its complete records are read, and a partial record at its end is left out and reported by
// PartialRecordBytes().
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "hostio/operator_text.h"
#include "kl58r/tool_driver.h"

namespace kl58::host {

inline constexpr uint16_t TELEMETRY_FORMAT_VERSION = 1;
inline constexpr int64_t TELEMETRY_COUNT_UNKNOWN = -1;
inline constexpr int32_t TELEMETRY_FIXED_HEADER_BYTES = 42;  // up to the instrument number
inline constexpr int32_t TELEMETRY_RECORD_BYTES = 24;
// Longest time a frame taken by the writer waits before it is written out and synced.
inline constexpr std::chrono::milliseconds TELEMETRY_SYNC_INTERVAL{500};

struct TelemetryInfo {
    int64_t frameCount = TELEMETRY_COUNT_UNKNOWN;  // filled in by the reader; the writer counts
    int32_t depthUnitsPerMetre = 1000;
    int32_t depthStep = 0;           // depth units
    double frameIntervalS = 0.0;
    std::string instrumentNumber;    // UTF-8
};

struct TelemetryRecord {
    int32_t depth;       // depth units
    int32_t frameCode;
    TelemetryFrame frame;
};

// What went wrong, where: the file and the byte offset (from the start of the file).
class TelemetryFileError : public OperatorError {
public:
    TelemetryFileError(const std::filesystem::path& path, int64_t offset, OperatorText what);
    const std::filesystem::path& Path() const { return m_path; }
    int64_t Offset() const { return m_offset; }

private:
    std::filesystem::path m_path;
    int64_t m_offset;
};

// Frames are gathered in memory and written out by a thread of the writer's own, every few
// milliseconds, which syncs them to the disk (fdatasync) at least every sync interval of
// wall-clock time (TELEMETRY_SYNC_INTERVAL unless set otherwise), whether frames keep coming or
// not; Close writes out and syncs at once. A frame taken at time t is therefore on the disk
// by t + the interval + the time one sync takes.
//
// Threads: Append and Close are called from one thread; FramesWritten from any. Append
// hands a frame over without a lock (a ring of records the writing thread empties); it waits
// only when the disk has fallen a ring behind. A write or sync that fails stops the
// writing: the next Append or Close throws TelemetryFileError with the system's reason, and
// the file keeps the frames written before (its count stays -1, so a reader takes them as a
// recording cut short).
class TelemetryWriter {
public:
    // Creates (or replaces) the file and writes the header. Throws TelemetryFileError.
    TelemetryWriter(const std::filesystem::path& path, const TelemetryInfo& info);
    TelemetryWriter(const std::filesystem::path& path, const TelemetryInfo& info, std::chrono::milliseconds syncInterval);
    // Closes as Close() does, but cannot report a failure.
    ~TelemetryWriter();
    TelemetryWriter(const TelemetryWriter&) = delete;
    TelemetryWriter& operator=(const TelemetryWriter&) = delete;

    void Append(const TelemetryRecord& record);
    // Writes the frames and then the frame count into the header, syncs and closes the file.
    // Throws TelemetryFileError, and again on every later call, when that failed.
    void Close();
    // Frames complete in the file (written out; synced within the interval).
    int64_t FramesWritten() const { return m_framesOnDisk.load(std::memory_order_acquire); }

private:
    void Run();
    // Writes out the records handed over; 0 or the errno of the write that failed.
    int WriteOut(int64_t& bytesOnDisk);
    void WaitForRoom(int64_t published);
    void ThrowIfFailed();
    void StopThread();

    std::filesystem::path m_path;
    const std::chrono::milliseconds m_interval;
    int m_fd = -1;
    int64_t m_headerBytes = 0;
    int64_t m_framesTaken = 0;
    std::unique_ptr<uint8_t[]> m_ring;    // record k in slot k & (ring records - 1)
    std::atomic<int64_t> m_published{0};  // records handed over (the appending thread writes it)
    std::atomic<int64_t> m_consumed{0};   // records written out: their slots are free again
    std::atomic<int64_t> m_framesOnDisk{0};
    std::atomic<bool> m_failed{false};    // m_failure is set

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_roomWanted = false;     // Append waits for the ring
    bool m_stopping = false;
    OperatorText m_failure;        // the first write or sync that failed, with the reason
    int64_t m_failureOffset = 0;
    std::thread m_thread;  // last: started once everything it uses is there
};

// The sync interval of writers made from now on without one of their own (at first
// TELEMETRY_SYNC_INTERVAL): for a benchmark that weighs a run with the sync against one without.
void SetTelemetrySyncInterval(std::chrono::milliseconds interval);

class TelemetryReader {
public:
    // Opens the file and reads its header. Throws TelemetryFileError for a file that cannot be
    // opened, that is not a recording or that is of a later version.
    explicit TelemetryReader(const std::filesystem::path& path);
    ~TelemetryReader();
    TelemetryReader(const TelemetryReader&) = delete;
    TelemetryReader& operator=(const TelemetryReader&) = delete;

    // The header; frameCount as recorded (TELEMETRY_COUNT_UNKNOWN for a recording cut short).
    const TelemetryInfo& Info() const { return m_info; }
    // The next record; false at the end of the recording. Throws TelemetryFileError when a
    // counted recording ends inside a record, holds fewer records than its count or bytes beyond
    // them.
    bool Next(TelemetryRecord& record);
    // Up to out.size() records at once, in one read for a counted recording; the number read, 0 at
    // the end. Throws as Next does.
    size_t Read(std::span<TelemetryRecord> out);
    int64_t FramesRead() const { return m_frames; }
    // Bytes of the partial record that ends a recording cut short (0 when there is none), and the
    // offset where that record begins.
    int64_t PartialRecordBytes() const { return m_partialBytes; }
    int64_t PartialRecordOffset() const { return m_offset; }

private:
    std::filesystem::path m_path;
    std::vector<uint8_t> m_block;  // the bytes of the records Read takes at once
    std::vector<char> m_buffer;  // stdio's, larger than its own: one read call per 64 KiB of records
    std::FILE* m_file = nullptr;
    TelemetryInfo m_info;
    int64_t m_offset = 0;  // of the next byte to read
    int64_t m_frames = 0;
    int64_t m_partialBytes = 0;
};

}  // namespace kl58::host
