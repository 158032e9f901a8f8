// The parts of a logging pass that the job puts together: what its log writes and where (the
// LAS header, the plot's head), the judgement of the calibration Setup loaded, a frame through
// the driver into the log and the recording, and the days and numbers a pass is written with.
#pragma once

#include <filesystem>
#include <functional>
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

// What the ~Other section and the terminal say of a pass without a usable calibration.
inline constexpr const char* UNCALIBRATED_NOTE =
    "UNCALIBRATED: no usable calibration; the radii, profiles and diameter in millimetres are NULL, "
    "only the raw readings were logged";
inline constexpr const char* UNCALIBRATED_SUMMARY = "uncalibrated: no diameters, no volume";

// What a pass is written with.
struct PassOutputs {
    const HostOptions& options;
    int32_t depthUnitsPerMetre;
    int64_t depthStep;           // in depth units, signed
    std::string date;            // UTF-8
    double frameIntervalS = 0.0; // for a recording of the pass
    CalibrationVerdict calibration;
};

// The refusal of an instrument without a usable calibration: the terminal's advice as its text,
// the instrument and the verdict's reason for a console that says its own action.
class InstrumentUncalibrated : public HostError {
public:
    InstrumentUncalibrated(std::string number, const CalibrationVerdict& verdict);
    const std::string& Number() const { return m_number; }
    const OperatorText& Reason() const { return m_reason; }

private:
    std::string m_number;
    OperatorText m_reason;
};

// The outputs of a pass, in one set (the truth file is added by the run that writes it).
// An uncalibrated pass has no plot and no PDF.
void AddOutputs(OutputFiles& files, const HostOptions& options, const CalibrationVerdict& calibration);
// Whether the pass may go on with the coefficients Setup left: without a usable calibration it
// stops here (HostError), before the pass, unless the raw readings alone were asked for; then
// `note` gets the line that says so.
CalibrationVerdict JudgeSetup(DriverSession& session, const std::vector<std::string>& setupMessages,
                              const HostOptions& options, const std::function<void(const OperatorText&)>& note);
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
// whatever became of the rest of a pass that failed: under its own name when that is free, else
// beside it (see OutputFiles::Keep). `note` gets the line that says where, with the frames the
// file holds on the disk and how to replay it. Returns where it was kept.
std::optional<std::filesystem::path> KeepRecording(std::optional<TelemetryWriter>& recorder, OutputFiles& files,
                                                   const std::filesystem::path& recordTo,
                                                   const std::function<void(const OperatorText&)>& note);
// The frames a recording holds on the disk, every record read. Throws TelemetryFileError.
int64_t FramesOnDisk(const std::filesystem::path& path);
// How to replay a recording: the terminal's command line, or the console's Open recording….
OperatorText ReplayAdvice(const std::filesystem::path& recording);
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
