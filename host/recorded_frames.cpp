#include "host/recorded_frames.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace kl58::host {
namespace {

// Frames per chunk and chunks in all: a chunk is 112 KiB of frames (a read of 96 KiB of the file),
// and four of them let the reading thread run a few of the feeder's batches ahead.
constexpr size_t CHUNK_FRAMES = 4096;
constexpr size_t CHUNKS = 4;

SourceFrame FrameOf(const TelemetryRecord& r) { return SourceFrame{r.depth, r.frameCode, r.frame}; }

}  // namespace

// The thread that reads ahead: it fills free chunks in turn and queues them; the taking thread
// takes them in the same order and frees each once its frames are copied out. A chunk of no frames
// ends the queue, after which `error` holds what the reading threw (null at the plain end).
class RecordedFrames::ReadAhead {
public:
    explicit ReadAhead(TelemetryReader& reader) : m_reader(reader), m_chunks(CHUNKS)
    {
        for (Chunk& c : m_chunks) c.frames.resize(CHUNK_FRAMES);
        m_thread = std::thread([this] { Run(); });
    }
    ~ReadAhead()
    {
        {
            // Told under the lock, as every change the other thread waits for is.
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
            m_changed.notify_all();
        }
        m_thread.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Up to out.size() frames; 0 at the end. Throws what the reading threw, after the frames
    // before it.
    size_t Take(std::span<SourceFrame> out)
    {
        size_t n = 0;
        while (n < out.size()) {
            if (m_at == m_held) {
                if (m_ended) break;
                NextChunk();
                continue;
            }
            const Chunk& c = m_chunks[m_taking];
            const size_t k = std::min(out.size() - n, m_held - m_at);
            std::copy_n(c.frames.begin() + static_cast<std::ptrdiff_t>(m_at), k, out.begin() + static_cast<std::ptrdiff_t>(n));
            m_at += k;
            n += k;
        }
        if (n == 0 && m_error) std::rethrow_exception(m_error);
        return n;
    }
    int64_t PartialBytes() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_partialBytes;
    }
    int64_t PartialOffset() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_partialOffset;
    }

private:
    struct Chunk {
        std::vector<SourceFrame> frames;
        size_t count = 0;
    };

    // Frees the chunk taken (when there is one) and waits for the next one.
    void NextChunk()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_holding) {
            m_holding = false;
            ++m_freed;
            m_changed.notify_all();
        }
        m_changed.wait(lock, [this] { return m_filled > m_taken; });
        m_taking = m_taken % CHUNKS;
        ++m_taken;
        m_holding = true;
        m_at = 0;
        m_held = m_chunks[m_taking].count;
        if (m_held == 0) {
            m_ended = true;
            m_error = m_readError;
        }
    }

    void Run()
    {
        std::vector<TelemetryRecord> records(CHUNK_FRAMES);
        for (size_t filling = 0;; ++filling) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stopping || filling - m_freed < CHUNKS; });
                if (m_stopping) return;
            }
            Chunk& c = m_chunks[filling % CHUNKS];
            std::exception_ptr error;
            try {
                c.count = m_reader.Read(records);
                std::transform(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(c.count), c.frames.begin(), FrameOf);
            } catch (...) {
                c.count = 0;
                error = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                ++m_filled;
                if (c.count == 0) {
                    m_readError = error;
                    m_partialBytes = m_reader.PartialRecordBytes();
                    m_partialOffset = m_reader.PartialRecordOffset();
                }
                m_changed.notify_all();
            }
            if (c.count == 0) return;
        }
    }

    TelemetryReader& m_reader;
    std::vector<Chunk> m_chunks;

    // The taking thread's alone.
    size_t m_taking = 0;  // the chunk whose frames are copied out
    size_t m_at = 0;      // of them, the next one
    size_t m_held = 0;
    bool m_holding = false;
    bool m_ended = false;
    std::exception_ptr m_error;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_filled = 0;  // chunks filled in all, the last of them the end when it holds no frame
    size_t m_taken = 0;   // chunks taken in all
    size_t m_freed = 0;   // chunks taken and done with
    bool m_stopping = false;
    std::exception_ptr m_readError;
    int64_t m_partialBytes = 0;
    int64_t m_partialOffset = 0;

    std::thread m_thread;  // last: started once everything it uses is there
};

RecordedFrames::RecordedFrames(const std::filesystem::path& path) : m_reader(path)
{
    m_total = m_reader.Info().frameCount;
    if (m_total == TELEMETRY_COUNT_UNKNOWN) {
        // A recording cut short: as many records as the file holds.
        std::error_code error;
        const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path, error));
        m_total = error ? 0 : bytes / TELEMETRY_RECORD_BYTES;
    }
}

RecordedFrames::~RecordedFrames() = default;

std::optional<SourceFrame> RecordedFrames::Next()
{
    TelemetryRecord record;
    if (m_finished || !m_reader.Next(record)) {
        m_finished = true;
        return std::nullopt;
    }
    ++m_taken;
    return FrameOf(record);
}

size_t RecordedFrames::NextFrames(std::span<SourceFrame> out)
{
    if (m_finished) return 0;
    if (!m_ahead) m_ahead = std::make_unique<ReadAhead>(m_reader);
    const size_t n = m_ahead->Take(out);
    if (n == 0) m_finished = true;
    m_taken += static_cast<int64_t>(n);
    return n;
}

int64_t RecordedFrames::PartialRecordBytes() const
{
    return m_ahead ? m_ahead->PartialBytes() : m_reader.PartialRecordBytes();
}

int64_t RecordedFrames::PartialRecordOffset() const
{
    return m_ahead ? m_ahead->PartialOffset() : m_reader.PartialRecordOffset();
}

}  // namespace kl58::host
