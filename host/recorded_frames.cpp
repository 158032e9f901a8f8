#include "host/recorded_frames.h"

#include <system_error>

namespace kl58::host {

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

std::optional<SourceFrame> RecordedFrames::Next()
{
    TelemetryRecord record;
    if (m_finished || !m_reader.Next(record)) {
        m_finished = true;
        return std::nullopt;
    }
    return SourceFrame{record.depth, record.frameCode, record.frame};
}

size_t RecordedFrames::NextFrames(std::span<SourceFrame> out)
{
    if (m_finished) return 0;
    m_records.resize(out.size());
    const size_t n = m_reader.Read(m_records);
    if (n == 0) m_finished = true;
    for (size_t i = 0; i < n; ++i) out[i] = SourceFrame{m_records[i].depth, m_records[i].frameCode, m_records[i].frame};
    return n;
}

}  // namespace kl58::host
