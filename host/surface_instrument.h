// The instrument out of the hole, set up through its driver and streaming to it at its own pace:
// between the console's passes, so that the driver's control window can move the arms and its
// field calibration window can record the rings, and for the terminal's field calibration and
// check. The simulated tool in the host's own process, or the tool behind a line (--link); its
// values are converted by the driver and counted, never logged.
#pragma once

#include <QTimer>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/bench_tool.h"
#include "host/dialog_operator.h"
#include "host/driver_module.h"
#include "host/driver_session.h"
#include "host/host_options.h"

namespace kl58::host {

class FrameFeeder;
class FrameSource;
class ToolLineLink;
struct LineCounts;

class SurfaceInstrument {
public:
    // What the line has to say (lost, restored, the tool brought up again), for the operator.
    using LineNote = std::function<void(bool warning, const OperatorText&)>;

    // Instrument o.number (the default one without it): the simulated tool of o.toolSeed, fed at
    // FeedRateHz(o), with o.fault on its link; or with o.link the tool behind that line, which has
    // said hello when this returns. Throws ModuleError, HostError.
    SurfaceInstrument(const DriverModule& module, const HostOptions& o, LineNote note = {});
    ~SurfaceInstrument();
    SurfaceInstrument(const SurfaceInstrument&) = delete;
    SurfaceInstrument& operator=(const SurfaceInstrument&) = delete;

    // Setup through the driver; the texts of the message boxes it showed. Throws HostError.
    std::vector<std::string> SetUp(DialogOperator* op);
    // Once after each bring-up of the tool has ended (the first sequence the driver sends it,
    // Setup's or the field calibration window's, and behind a line each one after the tool lost its
    // program): whether the tool runs its program (its report says what it has); none while a
    // bring-up is under way or since the last one was told. The reloads of an arm motion are no
    // bring-up.
    std::optional<bool> BringUpEnded();
    // The frames to the driver, and no more (a check in the rings takes them itself meanwhile).
    void StartStreaming();
    void StopStreaming();
    bool Streaming() const;
    // The feeding ended by itself: the error that ended it, if any.
    bool FeedStopped() const;
    std::exception_ptr FeedError() const;

    // Frames sent since the instrument was made, and of them those the driver returned no values
    // for since ClearNullFrames.
    int64_t Frames() const { return m_frames; }
    int64_t NullFrames() const { return m_null; }
    void ClearNullFrames() { m_null = 0; }
    // The driver's tool current channel of the latest frame with values.
    std::optional<double> ToolCurrent() const { return m_toolCurrent; }

    const std::string& Number() const { return m_number; }
    DriverSession& Session() { return *m_session; }
    BenchTool& Bench() { return *m_bench; }
    // The line's counts; null for the tool in the host.
    const LineCounts* Line() const;
    // The tool behind the line; null for the tool in the host.
    const ToolLineLink* LineLink() const { return m_line.get(); }

private:
    const std::string m_number;
    const double m_rateHz;
    std::unique_ptr<sim::SimulatedTool> m_tool;
    std::unique_ptr<ToolLineLink> m_line;      // outlives the session that sends to it
    std::unique_ptr<DriverSession> m_session;
    std::unique_ptr<BenchTool> m_bench;
    std::unique_ptr<FrameSource> m_source;
    std::unique_ptr<FrameFeeder> m_feeder;  // goes first: it feeds the session from the source
    QTimer m_bringUpAgain;                  // a tool that lost its program: its bring-up from the event loop
    // Commands the link had carried when the bring-up under way began; none: no bring-up under way.
    std::optional<int64_t> m_bringUpFrom;
    int64_t m_frames = 0;
    int64_t m_null = 0;
    std::optional<double> m_toolCurrent;
};

}  // namespace kl58::host
