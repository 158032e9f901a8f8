// The logging runs of the host: a pass of the simulated tool through the driver (log), and a
// recorded pass converted again (replay). Both set the instrument up, let the bring-up run, feed
// the frames to the driver and write what it returns as a LAS file, a plot and a summary.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/caliper_log.h"
#include "host/calibration_verdict.h"
#include "host/driver_module.h"
#include "host/driver_session.h"
#include "host/frame_source.h"
#include "host/host_error.h"
#include "host/host_options.h"
#include "host/log_channels.h"
#include "host/output_files.h"
#include "host/simulated_frames.h"
#include "hostio/telemetry_file.h"

namespace kl58::host {

// Exit codes of the runs.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// Throw HostError (and the errors of the files they write) when a run cannot be completed; an
// output file is then never left half-written. Return what the log of the pass holds.
CaliperLogResult RunLog(const HostOptions& options, const DriverModule& module, const RunConsole& console);
CaliperLogResult RunReplay(const HostOptions& options, const DriverModule& module, const RunConsole& console);

// The parts of a run that the console's passes share with the terminal's.
struct PassOutputs {
    const HostOptions& options;
    int32_t depthUnitsPerMetre;
    int64_t depthStep;           // in depth units, signed
    std::string date;            // UTF-8
    double frameIntervalS = 0.0; // for a recording of the pass
    const char* progressText;
    CalibrationVerdict calibration;
};

// The outputs of a pass, in one set (the truth file is added by the run that writes it).
// An uncalibrated pass has no plot and no PDF.
void AddOutputs(OutputFiles& files, const HostOptions& options, const CalibrationVerdict& calibration);
// Whether the pass may go on with the coefficients Setup left: without a usable calibration it
// stops here (HostError), before the pass, unless the raw readings alone were asked for.
CalibrationVerdict JudgeSetup(DriverSession& session, const std::vector<std::string>& setupMessages,
                              const HostOptions& options, const RunConsole& console);
// What the log of the pass writes, and where: an uncalibrated pass has no plot and no PDF.
// Throws HostError when its depths cannot be written to LAS exactly.
CaliperLogOptions PassLogOptions(DriverSession& session, const LogChannels& channels, OutputFiles& files,
                                 const PassOutputs& out, const std::string& number);
// One frame through the driver (its depth in metres is depth times metresPerUnit); null when the
// driver returned none. Throws HostError when the array does not fit the host's channel table.
ValueArray ConvertFrame(DriverSession& session, const SourceFrame& frame, double metresPerUnit);
// Each frame of the pass: recorded as it came (when a recording is asked for), converted by the
// driver and taken into the log.
class PassSink {
public:
    // recordPath empty: no recording. The recording is made at the first frame.
    PassSink(DriverSession& session, CaliperLog& log, std::filesystem::path recordPath, TelemetryInfo recordInfo);

    // The driver's values of the frame (null when it returned none), already taken into the log.
    ValueArray Take(const SourceFrame& frame);
    // The recording, when one has been started.
    std::optional<TelemetryWriter>& Recorder() { return m_recorder; }
    int64_t Rejected() const { return m_rejected; }

private:
    DriverSession& m_session;
    CaliperLog& m_log;
    const std::filesystem::path m_recordPath;
    const TelemetryInfo m_recordInfo;
    const double m_metresPerUnit;
    std::optional<TelemetryWriter> m_recorder;
    int64_t m_rejected = 0;
};
// The recording is the raw data: closed with its frame count and kept whenever it holds frames,
// whatever became of the rest of a pass that failed. Says so on the console's error stream.
void KeepRecording(std::optional<TelemetryWriter>& recorder, OutputFiles& files, const std::filesystem::path& recordTo,
                   const RunConsole& console);
// The simulated pass the options ask for.
PassPlan PlanOfPass(const HostOptions& options);
// The day of the run, as the LAS header writes it.
std::string Today();
// The day a recording was last written, as the LAS header writes it: the log date of its replay.
std::string DayOfRecording(const std::filesystem::path& path);
// The instrument number a replay gives Setup: the one asked for, else the recording's. Throws
// HostError when it cannot be given to the driver.
std::string ReplayNumber(const HostOptions& options, const TelemetryInfo& info);

}  // namespace kl58::host
