// Frames from a raw telemetry recording (see hostio/TELEMETRY.md), in the order they were received.
// A damaged recording throws TelemetryFileError, naming the file and the byte offset.
#pragma once

#include <filesystem>
#include <vector>

#include "host/frame_source.h"
#include "hostio/telemetry_file.h"

namespace kl58::host {

class RecordedFrames : public FrameSource {
public:
    explicit RecordedFrames(const std::filesystem::path& path);

    std::optional<SourceFrame> Next() override;
    bool FramesInBulk() const override { return true; }
    size_t NextFrames(std::span<SourceFrame> out) override;
    bool Finished() const override { return m_finished; }
    int32_t DepthUnitsPerMetre() const override { return m_reader.Info().depthUnitsPerMetre; }
    int64_t StepsTaken() const override { return m_reader.FramesRead(); }
    int64_t StepsTotal() const override { return m_total; }

    const TelemetryInfo& Info() const { return m_reader.Info(); }
    int64_t PartialRecordBytes() const { return m_reader.PartialRecordBytes(); }
    int64_t PartialRecordOffset() const { return m_reader.PartialRecordOffset(); }

private:
    TelemetryReader m_reader;
    int64_t m_total = 0;
    bool m_finished = false;
    std::vector<TelemetryRecord> m_records;  // of NextFrames, used again
};

}  // namespace kl58::host
