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

}  // namespace kl58::host
