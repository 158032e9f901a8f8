/*
 * Records telemetry frames in a little-endian binary file as they arrive, and reads such files
 * back. The writer puts down a header with an unknown frame count, then hands encoded records
 * through a ring to its own thread, which writes them out and syncs at intervals; closing ends the
 * thread and fills in the count. One thread appends and one empties the ring, so two growing
 * atomic counts carry the hand-over, and the mutex is left for stopping, waiting and failure
 * texts. The reader checks the header first and later uses the count to tell a complete recording
 * from a cut one.
 */
#include "hostio/telemetry_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <valgrind/drd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>
#include <vector>

#include "hostio/checked_writes.h"

namespace kl58::host {
namespace {

constexpr size_t READ_BUFFER_BYTES = size_t{1} << 16;
// The writing thread writes out what it was handed this often, and the ring holds records for
// several of its turns at the fastest replay (about 60 MB/s of records): 3 MiB, a power of two
// of records so that a slot is found with a mask.
constexpr std::chrono::milliseconds WRITE_OUT_EVERY{10};
// At 60 MB/s a turn of 10 ms brings about 0.6 MB, so the ring holds roughly five turns before
// Append has to wait.
constexpr int64_t RING_RECORDS = int64_t{1} << 17;
// Read once when a writer is constructed; a later change does not reach a writer already running.
std::atomic<int64_t> g_syncIntervalMs{TELEMETRY_SYNC_INTERVAL.count()};
constexpr mode_t FILE_MODE = 0644;
constexpr uint8_t MAGIC[8] = {'K', 'L', '5', '8', 'T', 'L', 'M', 0x1A};
// Offsets from the start of the file, with no gaps between the fields: version and header length
// take two bytes each, flags four, the count eight, units and step four each, the interval eight
// and the number's length two.
constexpr int64_t VERSION_OFFSET = 8;
constexpr int64_t HEADER_LENGTH_OFFSET = 10;
constexpr int64_t FLAGS_OFFSET = 12;
constexpr int64_t COUNT_OFFSET = 16;
constexpr int64_t UNITS_OFFSET = 24;
constexpr int64_t STEP_OFFSET = 28;
constexpr int64_t INTERVAL_OFFSET = 32;
constexpr int64_t NUMBER_LENGTH_OFFSET = 40;
// Offsets inside a record: the depth fills bytes 0 to 3, the code bytes 4 to 7, and the frame's
// words follow from byte 8.
constexpr int64_t RECORD_CODE_OFFSET = 4;
constexpr int64_t RECORD_FRAME_OFFSET = 8;
constexpr int BITS_PER_BYTE = 8;
constexpr size_t MAX_NUMBER_BYTES = 0xFFFF;

// Taken from the frame's type, so Append and DecodeRecord agree on it. TELEMETRY_RECORD_BYTES has
// to cover 8 bytes plus two for each word.
constexpr int FRAME_WORDS = sizeof(TelemetryFrame) / sizeof(int16_t);

// An unsigned integer as wide as T, to move T's bits through.
template <typename T>
using Bits = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;

// Little-endian encoding, byte by byte, whatever the machine's order.
template <typename T>
void PutLe(uint8_t* out, T value)
{
    // Bits falls back to 64 bits for any size other than 2 or 4, so a one-byte type would get the
    // wrong width; this stops it at compile time.
    static_assert(sizeof(Bits<T>) == sizeof(T));
    Bits<T> bits;
    std::memcpy(&bits, &value, sizeof value);
    // The lowest byte goes first: 0x1234 as two bytes is written 34 12.
    for (size_t i = 0; i < sizeof value; ++i) out[i] = static_cast<uint8_t>(bits >> (BITS_PER_BYTE * i));
}

template <typename T>
T GetLe(const uint8_t* in)
{
    Bits<T> bits = 0;
    // Each byte is widened before the shift, since moving a plain int up by 56 bits for an
    // eight-byte value would be undefined.
    for (size_t i = 0; i < sizeof(T); ++i) bits = static_cast<Bits<T>>(bits | static_cast<Bits<T>>(in[i]) << (BITS_PER_BYTE * i));
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string HexBytes(const uint8_t* bytes, size_t length)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        if (i) out += ' ';
        out += DIGITS[bytes[i] >> 4];
        out += DIGITS[bytes[i] & 0xF];
    }
    return out;
}

}  // namespace

TelemetryFileError::TelemetryFileError(const std::filesystem::path& path, int64_t offset, OperatorText what)
    : OperatorError(OperatorText::Say("%1: at byte %2: %3").Arg(path.string()).Arg(offset).Arg(std::move(what))),
      m_path(path),
      m_offset(offset)
{
}

TelemetryWriter::TelemetryWriter(const std::filesystem::path& path, const TelemetryInfo& info)
    : TelemetryWriter(path, info, std::chrono::milliseconds(g_syncIntervalMs.load()))
{
}

// Everything the thread reads (descriptor, header length, ring) is set before the thread starts,
// which is why that is the last step.
TelemetryWriter::TelemetryWriter(const std::filesystem::path& path, const TelemetryInfo& info,
                                 std::chrono::milliseconds syncInterval)
    : m_path(path), m_interval(syncInterval)
{
    // Checked before the file is opened, because opening empties a recording that already has this
    // name.
    if (info.instrumentNumber.size() > MAX_NUMBER_BYTES) {
        throw TelemetryFileError(path, NUMBER_LENGTH_OFFSET, OperatorText::Say("instrument number too long"));
    }
    std::vector<uint8_t> header(TELEMETRY_FIXED_HEADER_BYTES + info.instrumentNumber.size());
    std::copy(std::begin(MAGIC), std::end(MAGIC), header.begin());
    PutLe<uint16_t>(&header[VERSION_OFFSET], TELEMETRY_FORMAT_VERSION);
    PutLe<uint16_t>(&header[HEADER_LENGTH_OFFSET], static_cast<uint16_t>(header.size()));
    PutLe<uint32_t>(&header[FLAGS_OFFSET], 0);
    // Stays in the file until Close replaces it, so a recording that was never closed can be
    // recognised by the reader.
    PutLe<int64_t>(&header[COUNT_OFFSET], TELEMETRY_COUNT_UNKNOWN);
    PutLe<int32_t>(&header[UNITS_OFFSET], info.depthUnitsPerMetre);
    PutLe<int32_t>(&header[STEP_OFFSET], info.depthStep);
    PutLe<double>(&header[INTERVAL_OFFSET], info.frameIntervalS);
    PutLe<uint16_t>(&header[NUMBER_LENGTH_OFFSET], static_cast<uint16_t>(info.instrumentNumber.size()));
    std::copy(info.instrumentNumber.begin(), info.instrumentNumber.end(), header.begin() + TELEMETRY_FIXED_HEADER_BYTES);

    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, FILE_MODE);
    if (m_fd < 0) throw TelemetryFileError(path, 0, OperatorText::Say("cannot create: %1").Arg(SystemReason(errno)));
    size_t written = 0;
    // A constructor that throws gets no destructor call, so the descriptor has to be closed here.
    if (const int e = WriteAll(m_fd, header.data(), header.size(), &written)) {
        ::close(m_fd);
        throw TelemetryFileError(path, static_cast<int64_t>(written), OperatorText::Say("write failed: %1").Arg(SystemReason(e)));
    }
    m_headerBytes = static_cast<int64_t>(header.size());
    // Not filled: the pages are taken as the records reach them.
    m_ring.reset(new uint8_t[RING_RECORDS * TELEMETRY_RECORD_BYTES]);
    // A race detector sees the ring's hand-over only when told: the counts are atomics, and a
    // slot is written before its count is published and read after it (and the other way round).
    ANNOTATE_BENIGN_RACE_SIZED(&m_published, sizeof m_published, "an atomic");
    ANNOTATE_BENIGN_RACE_SIZED(&m_consumed, sizeof m_consumed, "an atomic");
    ANNOTATE_BENIGN_RACE_SIZED(&m_framesOnDisk, sizeof m_framesOnDisk, "an atomic");
    ANNOTATE_BENIGN_RACE_SIZED(&m_failed, sizeof m_failed, "an atomic");
    m_thread = std::thread([this] { Run(); });
}

// A failure while closing is swallowed, because a destructor must not throw. A caller who has to
// know that the recording is complete calls Close first.
TelemetryWriter::~TelemetryWriter()
{
    try {
        Close();
    } catch (const TelemetryFileError&) {
        // The count stays unknown; every record written out is still readable.
    }
}

// The text and offset of the failure are written under the mutex before the flag is set, so
// whoever sees the flag finds them filled in. The failure is not cleared: each later call throws
// it again.
void TelemetryWriter::ThrowIfFailed()
{
    if (m_failed.load(std::memory_order_acquire)) {
        const std::lock_guard lock(m_mutex);
        throw TelemetryFileError(m_path, m_failureOffset, m_failure);
    }
}

// Encodes the record straight into its ring slot and publishes it by raising the count; the disk
// is not touched here. Only one thread may append, since the slot and m_framesTaken are not
// guarded against a second one. An error on the disk shows up in a later Append or in Close.
void TelemetryWriter::Append(const TelemetryRecord& record)
{
    if (m_fd < 0) throw TelemetryFileError(m_path, 0, OperatorText::Say("the recording is closed"));
    ThrowIfFailed();
    // Relaxed is enough, as only the appending thread changes this count.
    const int64_t published = m_published.load(std::memory_order_relaxed);
    // The ring is full when the counts are RING_RECORDS apart. The acquire pairs with the release
    // in WriteOut: a slot is reused only after its old bytes have been written out.
    if (published - m_consumed.load(std::memory_order_acquire) >= RING_RECORDS) WaitForRoom(published);
    ANNOTATE_HAPPENS_AFTER(&m_consumed);
    // The counts run on and the mask finds the slot: record 131073 lands in slot 1.
    uint8_t* bytes = &m_ring[static_cast<size_t>(published & (RING_RECORDS - 1)) * TELEMETRY_RECORD_BYTES];
    PutLe<int32_t>(bytes, record.depth);
    PutLe<int32_t>(bytes + RECORD_CODE_OFFSET, record.frameCode);
    for (int i = 0; i < FRAME_WORDS; ++i) PutLe<int16_t>(bytes + RECORD_FRAME_OFFSET + sizeof(int16_t) * i, record.frame.words[i]);
    ANNOTATE_HAPPENS_BEFORE(&m_published);
    // The release makes the slot's bytes visible to the writing thread before the new count;
    // raised earlier, the count could let a half-written record reach the file.
    m_published.store(published + 1, std::memory_order_release);
    ++m_framesTaken;
}

void TelemetryWriter::WaitForRoom(int64_t published)
{
    std::unique_lock lock(m_mutex);
    // Makes Run skip its next sleep and empty the ring at once.
    m_roomWanted = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] {
        // A failure must end the wait too, because a failed thread frees no more slots.
        return published - m_consumed.load(std::memory_order_acquire) < RING_RECORDS || m_failed.load();
    });
    m_roomWanted = false;
    lock.unlock();
    ThrowIfFailed();
}

// Returns after Run has made its last turn. A second call finds the thread joined and does
// nothing.
void TelemetryWriter::StopThread()
{
    if (!m_thread.joinable()) return;
    {
        const std::lock_guard lock(m_mutex);
        // Set under the mutex, so that Run cannot check the flag and then miss the notification.
        m_stopping = true;
        m_changed.notify_all();
    }
    m_thread.join();
}

void TelemetryWriter::Close()
{
    if (m_fd < 0) {
        ThrowIfFailed();  // closed before: a recording that failed stays failed
        return;
    }
    StopThread();  // writes out and syncs what is left
    const int fd = m_fd;
    // Marks the recording closed before anything below can throw, so that a later Close does not
    // use the descriptor again.
    m_fd = -1;
    if (m_failed.load()) {
        ::close(fd);
        ThrowIfFailed();
    }
    uint8_t count[sizeof(int64_t)];
    PutLe<int64_t>(count, m_framesTaken);
    // Written after Run has synced the records. In the other order a power failure could leave a
    // header that counts frames the file does not hold, which the reader refuses as truncated.
    int e = WriteAllAt(fd, count, sizeof count, COUNT_OFFSET);
    const char* step = OperatorText::Form("cannot write the frame count: %1");
    if (!e) {
        e = SyncData(fd);
        step = OperatorText::Form("cannot sync the frame count to the disk: %1");
    }
    // The descriptor is closed even after an error, but the first error is the one reported.
    if (::close(fd) != 0 && !e) {
        e = errno;
        step = OperatorText::Form("close failed: %1");
    }
    if (e) {
        // No lock is needed here, as the writing thread has ended.
        m_failure = OperatorText::Say(step).Arg(SystemReason(e));
        m_failureOffset = COUNT_OFFSET;
        m_failed.store(true);
        ThrowIfFailed();
    }
}

// Writes what was published up to the moment of the call and returns 0 or the error number. It
// runs without the mutex, so Append can go on filling free slots meanwhile. bytesOnDisk also
// counts the part of a write that got through before an error.
int TelemetryWriter::WriteOut(int64_t& bytesOnDisk)
{
    const int64_t upTo = m_published.load(std::memory_order_acquire);
    ANNOTATE_HAPPENS_AFTER(&m_published);
    int64_t from = m_consumed.load(std::memory_order_relaxed);
    while (from < upTo) {
        // The records up to the ring's end, then those from its start.
        const int64_t slot = from & (RING_RECORDS - 1);
        // With from = 131070 and upTo = 131075 the first round writes 2 records from slot 131070,
        // the second 3 from slot 0.
        const int64_t n = std::min(upTo - from, RING_RECORDS - slot);
        size_t written = 0;
        const int e = WriteAll(m_fd, &m_ring[static_cast<size_t>(slot) * TELEMETRY_RECORD_BYTES],
                               static_cast<size_t>(n) * TELEMETRY_RECORD_BYTES, &written);
        bytesOnDisk += static_cast<int64_t>(written);
        // The division drops a record written only in part. Stored before the error is looked at,
        // so the frames of a failed write that did arrive are counted.
        m_framesOnDisk.store((bytesOnDisk - m_headerBytes) / TELEMETRY_RECORD_BYTES, std::memory_order_release);
        if (e) return e;
        from += n;
        ANNOTATE_HAPPENS_BEFORE(&m_consumed);
        // Gives the slots back to Append, and so must come after the write.
        m_consumed.store(from, std::memory_order_release);
    }
    return 0;
}

// Repeats one turn: sleep, write out, sync when due, report. The mutex is held for the flags and
// the failure text but released for sleeping and disk work, so a slow disk holds up Append only
// when the ring is full.
void TelemetryWriter::Run()
{
    int64_t bytesOnDisk = m_headerBytes;
    int64_t syncedBytes = m_headerBytes;
    auto lastSync = std::chrono::steady_clock::now();
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The thread keeps its own clock with a sleep rather than a timed wait: with 64-bit time on
        // i386 a timed wait calls a variant the race detector does not see, and it would then take
        // the mutex for held by two threads. Who wants room or a stop waits at most one period.
        if (!m_stopping && !m_roomWanted) {
            lock.unlock();
            std::this_thread::sleep_for(WRITE_OUT_EVERY);
            lock.lock();
        }
        // Copied before the ring is written out: a stop that arrives during the write gets a
        // further turn, which picks up the records published before it.
        const bool stopping = m_stopping;
        lock.unlock();
        int failed = WriteOut(bytesOnDisk);
        const char* step = OperatorText::Form("write failed: %1");
        const auto now = std::chrono::steady_clock::now();
        // A stop forces the sync whatever the interval; if no bytes were added since the last one,
        // the call is left out.
        if (!failed && (stopping || now - lastSync >= m_interval)) {
            if (bytesOnDisk != syncedBytes) failed = SyncData(m_fd);
            step = OperatorText::Form("sync to the disk failed: %1");
            syncedBytes = bytesOnDisk;
            lastSync = now;
        }
        lock.lock();
        m_roomWanted = false;  // served: the ring is empty again up to what was published
        if (failed) {
            m_failure = OperatorText::Say(step).Arg(SystemReason(failed));
            // The end of what reached the file, partial record included.
            m_failureOffset = bytesOnDisk;
            m_failed.store(true, std::memory_order_release);
        }
        m_changed.notify_all();
        if (failed || stopping) {
            // After a failure nothing more is written; Close ends the thread.
            m_changed.wait(lock, [this] { return m_stopping; });
            return;
        }
    }
}

void SetTelemetrySyncInterval(std::chrono::milliseconds interval) { g_syncIntervalMs.store(interval.count()); }

namespace {

// A recording whose header counts more frames than it holds.
TelemetryFileError EndedAfter(const std::filesystem::path& path, int64_t offset, int64_t frames, int64_t counted)
{
    return TelemetryFileError(path, offset, OperatorText::Say("truncated: the file ends after %1 of %2 frames").Arg(frames).Arg(counted));
}

// A recording that ends in the middle of a record.
TelemetryFileError RecordCutShort(const std::filesystem::path& path, int64_t offset, int64_t record, size_t bytes)
{
    return TelemetryFileError(path, offset,
                              OperatorText::Say("truncated frame record %1: %2 of %3 bytes").Arg(record).Arg(bytes).Arg(TELEMETRY_RECORD_BYTES));
}

// A record's bytes as a record.
void DecodeRecord(const uint8_t* bytes, TelemetryRecord& record)
{
    record.depth = GetLe<int32_t>(bytes);
    record.frameCode = GetLe<int32_t>(bytes + RECORD_CODE_OFFSET);
    for (int i = 0; i < FRAME_WORDS; ++i) record.frame.words[i] = GetLe<int16_t>(bytes + RECORD_FRAME_OFFSET + sizeof(int16_t) * i);
}

}  // namespace

// Reads and checks the header and leaves the stream at the first record. The signature comes
// before the length check, so a short file of another kind is reported as no recording rather than
// as a truncated one.
TelemetryReader::TelemetryReader(const std::filesystem::path& path) : m_path(path)
{
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file) throw TelemetryFileError(path, 0, OperatorText::Say("cannot open: %1").Arg(SystemReason(errno)));
    m_buffer.resize(READ_BUFFER_BYTES);
    // Must come before the first read, and the buffer has to outlive the stream, which the
    // destructor closes before the members go.
    std::setvbuf(m_file, m_buffer.data(), _IOFBF, m_buffer.size());

    uint8_t fixed[TELEMETRY_FIXED_HEADER_BYTES];
    const size_t got = std::fread(fixed, 1, sizeof fixed, m_file);
    // Closes the file before throwing, as the destructor does not run when the constructor fails.
    const auto fail = [&](int64_t offset, OperatorText what) {
        std::fclose(m_file);
        m_file = nullptr;
        throw TelemetryFileError(path, offset, what);
    };
    if (got < sizeof MAGIC || !std::equal(std::begin(MAGIC), std::end(MAGIC), fixed)) {
        fail(0, OperatorText::Say("not a telemetry recording: it begins with %1, a recording with %2")
                    .Arg(got ? OperatorText::Verbatim(HexBytes(fixed, std::min(got, sizeof MAGIC))) : OperatorText::Say("nothing"))
                    .Arg(HexBytes(MAGIC, sizeof MAGIC)));
    }
    if (got < sizeof fixed) {
        fail(static_cast<int64_t>(got),
             OperatorText::Say("truncated header: %1 of %2 bytes").Arg(got).Arg(TELEMETRY_FIXED_HEADER_BYTES));
    }
    const uint16_t version = GetLe<uint16_t>(fixed + VERSION_OFFSET);
    if (version == 0 || version > TELEMETRY_FORMAT_VERSION) {
        fail(VERSION_OFFSET, OperatorText::Say("format version %1 is not supported (this reader knows %2)")
                                 .Arg(version)
                                 .Arg(TELEMETRY_FORMAT_VERSION));
    }
    const uint32_t flags = GetLe<uint32_t>(fixed + FLAGS_OFFSET);
    if (flags != 0) fail(FLAGS_OFFSET, OperatorText::Say("unknown flags %1").Arg(flags));
    const uint16_t headerLength = GetLe<uint16_t>(fixed + HEADER_LENGTH_OFFSET);
    const uint16_t numberLength = GetLe<uint16_t>(fixed + NUMBER_LENGTH_OFFSET);
    if (headerLength < TELEMETRY_FIXED_HEADER_BYTES + numberLength) {
        fail(HEADER_LENGTH_OFFSET, OperatorText::Say("header length %1 is shorter than its %2 bytes")
                                       .Arg(headerLength)
                                       .Arg(TELEMETRY_FIXED_HEADER_BYTES + numberLength));
    }
    m_info.frameCount = GetLe<int64_t>(fixed + COUNT_OFFSET);
    // The mark for an unknown count passes; only values below it are refused.
    if (m_info.frameCount < TELEMETRY_COUNT_UNKNOWN) fail(COUNT_OFFSET, OperatorText::Say("negative frame count"));
    m_info.depthUnitsPerMetre = GetLe<int32_t>(fixed + UNITS_OFFSET);
    if (m_info.depthUnitsPerMetre <= 0) fail(UNITS_OFFSET, OperatorText::Say("depth units per metre must be positive"));
    m_info.depthStep = GetLe<int32_t>(fixed + STEP_OFFSET);
    m_info.frameIntervalS = GetLe<double>(fixed + INTERVAL_OFFSET);

    m_info.instrumentNumber.resize(numberLength);
    const size_t number = std::fread(m_info.instrumentNumber.data(), 1, numberLength, m_file);
    if (number < numberLength) {
        fail(TELEMETRY_FIXED_HEADER_BYTES + static_cast<int64_t>(number),
             OperatorText::Say("truncated header: the instrument number has %1 of %2 bytes").Arg(number).Arg(numberLength));
    }
    // Skip what a later writer may have put after the number.
    int64_t position = TELEMETRY_FIXED_HEADER_BYTES + numberLength;
    // Read byte by byte rather than skipped with a seek, which could move past the end of the file
    // unnoticed. The position then names the byte where the header broke off.
    for (; position < headerLength; ++position) {
        if (std::fgetc(m_file) == EOF) fail(position, OperatorText::Say("truncated header: %1 bytes announced").Arg(headerLength));
    }
    m_offset = headerLength;
}

TelemetryReader::~TelemetryReader()
{
    if (m_file) std::fclose(m_file);
}

// Returns false at the end of the recording and throws where the bytes contradict the header's
// count. Without a count the end of the file is the end of the recording.
bool TelemetryReader::Next(TelemetryRecord& record)
{
    if (!m_file) return false;
    const bool counted = m_info.frameCount != TELEMETRY_COUNT_UNKNOWN;
    uint8_t bytes[TELEMETRY_RECORD_BYTES];
    // Tried even after the last counted record, since only a read shows whether more bytes follow.
    const size_t got = std::fread(bytes, 1, sizeof bytes, m_file);
    if (counted && m_frames == m_info.frameCount) {
        if (got > 0) {
            throw TelemetryFileError(m_path, m_offset, OperatorText::Say("foreign bytes after the last of %1 frames").Arg(m_info.frameCount));
        }
        return false;
    }
    if (got == 0) {
        if (counted) {
            throw EndedAfter(m_path, m_offset, m_frames, m_info.frameCount);
        }
        return false;
    }
    if (got < sizeof bytes && !counted) {
        // Cut short while it was written (the power failed): the complete records are the recording.
        m_partialBytes = static_cast<int64_t>(got);
        std::fclose(m_file);
        m_file = nullptr;
        return false;
    }
    if (got < sizeof bytes) {
        throw RecordCutShort(m_path, m_offset, m_frames, got);
    }
    DecodeRecord(bytes, record);
    // Moved on after a whole record, so an error names the byte where the broken record starts.
    m_offset += TELEMETRY_RECORD_BYTES;
    ++m_frames;
    return true;
}

// Fills as much of the span as the recording still has and returns that number, 0 at the end. With
// a known count the records are fetched in one block instead of one by one. It shares position and
// frame count with Next, so the two can be mixed.
size_t TelemetryReader::Read(std::span<TelemetryRecord> out)
{
    if (!m_file || out.empty()) return 0;
    if (m_info.frameCount == TELEMETRY_COUNT_UNKNOWN) {
        // A recording cut short ends where its bytes do: record by record, as Next finds the end.
        size_t n = 0;
        while (n < out.size() && Next(out[n])) ++n;
        return n;
    }
    const int64_t left = m_info.frameCount - m_frames;
    if (left == 0) {
        TelemetryRecord beyond;
        Next(beyond);  // throws for bytes after the last record
        return 0;
    }
    const size_t wanted = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(out.size())));
    // The block is a member, so its memory is reused from call to call.
    m_block.resize(wanted * TELEMETRY_RECORD_BYTES);
    const size_t got = std::fread(m_block.data(), 1, m_block.size(), m_file);
    const size_t whole = got / TELEMETRY_RECORD_BYTES;
    for (size_t r = 0; r < whole; ++r) DecodeRecord(m_block.data() + r * TELEMETRY_RECORD_BYTES, out[r]);
    // Counted before the check for missing records: if 5 are wanted and the bytes end 10 into the
    // third, 2 are counted, and the error gives the third one's start and its 10 bytes.
    m_offset += static_cast<int64_t>(whole) * TELEMETRY_RECORD_BYTES;
    m_frames += static_cast<int64_t>(whole);
    if (whole < wanted) {
        const size_t rest = got % TELEMETRY_RECORD_BYTES;
        if (rest == 0) {
            throw EndedAfter(m_path, m_offset, m_frames, m_info.frameCount);
        }
        throw RecordCutShort(m_path, m_offset, m_frames, rest);
    }
    return wanted;
}

}  // namespace kl58::host
