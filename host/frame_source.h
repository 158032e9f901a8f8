// Where the telemetry frames of a run come from: the simulated tool as it moves along the hole,
// or a recording. One frame at a time, with the depth at which it arrived.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kl58r/tool_driver.h"

namespace kl58::host {

struct SourceFrame {
    int64_t depth;      // depth units of the source (DepthUnitsPerMetre)
    int32_t frameCode;  // as received
    TelemetryFrame frame;
    // Converted, so that the driver's filters follow the tool, but not logged: frames were lost
    // just before it, and the driver's filters do not yet stand where they would without the loss.
    bool settling = false;
};

class FrameSource {
public:
    virtual ~FrameSource() = default;

    // The next step of the source. An empty result with Finished() false means that time passed
    // without a frame (the tool was not streaming).
    virtual std::optional<SourceFrame> Next() = 0;
    virtual bool Finished() const = 0;
    // A source each of whose steps carries a frame (a recording) can give many at once: up to
    // out.size() steps into `out`, the number taken (0 once finished). NextFrames is called only
    // for a source whose FramesInBulk is true.
    virtual bool FramesInBulk() const { return false; }
    virtual size_t NextFrames(std::span<SourceFrame> out);

    virtual int32_t DepthUnitsPerMetre() const = 0;
    // Steps taken and steps in all, for the progress line; total 0 when unknown.
    virtual int64_t StepsTaken() const = 0;
    virtual int64_t StepsTotal() const = 0;
    // Completes what the source writes on the way (the simulated pass's truth file); throws
    // std::runtime_error when that fails.
    virtual void Close() {}
};

}  // namespace kl58::host
