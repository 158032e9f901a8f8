// Frames from a raw telemetry recording (see hostio/TELEMETRY.md), in the order they were received.
// A damaged recording throws TelemetryFileError, naming the file and the byte offset.
//
// In bulk the recording is read ahead on a thread of its own, started by the first NextFrames:
// the file is read and its records decoded while the thread that takes the frames converts the
// ones before them. A fixed set of chunks goes round between the two threads, so memory stays the
// same however long the recording; an error of the file reaches NextFrames where the frames
// before it end, as it does without the thread. Frame by frame (Next) there is no thread.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "host/frame_source.h"
#include "hostio/telemetry_file.h"

namespace kl58::host {

class RecordedFrames : public FrameSource {
public:
    explicit RecordedFrames(const std::filesystem::path& path);
    // Stops the thread reading ahead; frames read and not taken are dropped.
    ~RecordedFrames() override;

    // Frame by frame or in bulk, not both: Next is not called once NextFrames has been.
    std::optional<SourceFrame> Next() override;
    bool FramesInBulk() const override { return true; }
    size_t NextFrames(std::span<SourceFrame> out) override;
    bool Finished() const override { return m_finished; }
    int32_t DepthUnitsPerMetre() const override { return m_reader.Info().depthUnitsPerMetre; }
    int64_t StepsTaken() const override { return m_taken; }
    int64_t StepsTotal() const override { return m_total; }

    const TelemetryInfo& Info() const { return m_reader.Info(); }
    // The partial record that ends a recording cut short, once the frames before it are taken.
    int64_t PartialRecordBytes() const;
    int64_t PartialRecordOffset() const;

private:
    class ReadAhead;

    TelemetryReader m_reader;  // the reading thread's alone while there is one
    int64_t m_total = 0;
    int64_t m_taken = 0;
    bool m_finished = false;
    std::unique_ptr<ReadAhead> m_ahead;  // after the reader: stopped before it goes
};

}  // namespace kl58::host
