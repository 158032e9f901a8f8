#include "host/log_job.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>

#include <cmath>
#include <optional>

#include "host/caliper_log.h"
#include "host/calibration_verdict.h"
#include "host/driver_session.h"
#include "host/event_wait.h"
#include "host/frame_feeder.h"
#include "host/output_files.h"
#include "host/instrument_setup.h"
#include "host/progress_line.h"
#include "host/recorded_frames.h"
#include "host/simulated_frames.h"
#include "hostio/summary_report.h"
#include "hostio/telemetry_file.h"
#include "host/dialog_operator.h"
#include "host/units.h"
#include "kl58platform/c_numbers.h"
#include "kl58platform/code_page.h"
#include "simulator/simulated_tool.h"

namespace kl58::host {
namespace {

constexpr int32_t DECIMAL_BASE = 10;
constexpr int32_t MAX_DEPTH_DECIMALS = 9;
constexpr const char* DATE_FORMAT = "yyyy-MM-dd";
// The ~Parameter lines.
constexpr const char* SERIAL_MNEMONIC = "SERN";
constexpr const char* SERIAL_DESCRIPTION = "Номер прибора";
constexpr const char* BIT_MNEMONIC = "BS";
constexpr const char* BIT_UNIT = "MM";
constexpr const char* BIT_DESCRIPTION = "Диаметр долота";

// Decimals of a LAS depth axis whose counts are 1/unitsPerMetre of a metre; -1 when that is no
// power of ten.
int32_t DepthDecimals(int32_t unitsPerMetre)
{
    int64_t scale = 1;
    for (int32_t decimals = 0; decimals <= MAX_DEPTH_DECIMALS; ++decimals, scale *= DECIMAL_BASE) {
        if (scale == unitsPerMetre) return decimals;
    }
    return -1;
}

std::string Number(double value, int decimals) { return platform::NumberTextFixed(value, decimals); }

// What the ~Other section and the console say of a pass without a usable calibration.
constexpr const char* UNCALIBRATED_NOTE =
    "UNCALIBRATED: no usable calibration; the radii, profiles and diameter in millimetres are NULL, "
    "only the raw readings were logged";
constexpr const char* UNCALIBRATED_SUMMARY = "uncalibrated: no diameters, no volume";

// The decimals of the pass's LAS depth axis; throws HostError when its depth unit has none.
int32_t PassDepthDecimals(int32_t unitsPerMetre)
{
    const int32_t decimals = DepthDecimals(unitsPerMetre);
    if (decimals < 0) {
        throw HostError("depths counted in 1/" + std::to_string(unitsPerMetre) +
                        " m cannot be written to LAS exactly: the unit must be a power of ten of a metre");
    }
    return decimals;
}

// The LAS header: the ~Well names with the log date, the instrument and bit in ~Parameter, and
// the driver's calibration text (or why there is none) in ~Other.
LasHeader PassLasHeader(DriverSession& session, const LogChannels& channels, const PassOutputs& out,
                        const std::string& number)
{
    const HostOptions& o = out.options;
    LasHeader header;
    header.well = o.well;
    header.well.date = out.date;
    header.depth = LasDepthAxis{PassDepthDecimals(out.depthUnitsPerMetre), out.depthStep};
    header.encoding = o.encoding;
    header.parameters = {
        LasParameter{SERIAL_MNEMONIC, "", number, SERIAL_DESCRIPTION},
        LasParameter{BIT_MNEMONIC, BIT_UNIT, Number(o.bitSizeMm, 1), BIT_DESCRIPTION},
    };
    if (channels.firstCalibrated >= 0) header.otherText = session.ChannelInfo(channels.firstCalibrated);
    if (!out.calibration.usable) {
        header.otherText = std::string(UNCALIBRATED_NOTE) + " (" + out.calibration.reason + ")\n" + header.otherText;
    }
    return header;
}

// The head of the plot and the PDF.
LogHeaderData PassPlotHeader(DriverSession& session, const PassOutputs& out, const std::string& number,
                             const std::string& calibrationText)
{
    const HostOptions& o = out.options;
    LogHeaderData h;
    h.company = o.well.company;
    h.well = o.well.well;
    h.field = o.well.field;
    h.location = o.well.location;
    h.date = out.date;
    h.instrumentType = session.TypeName();
    h.instrumentNumber = number;
    h.calibrationText = calibrationText;
    h.bitSizeMm = o.bitSizeMm;
    h.lasFile = o.las.filename().string();
    return h;
}

}  // namespace

CaliperLogOptions PassLogOptions(DriverSession& session, const LogChannels& channels, OutputFiles& files,
                                 const PassOutputs& out, const std::string& number)
{
    const HostOptions& o = out.options;
    const bool uncalibrated = !out.calibration.usable;
    CaliperLogOptions lo;
    lo.header = PassLasHeader(session, channels, out, number);
    lo.las = files.PathOf(o.las);
    lo.lasInPlace = lo.las != o.las;  // the run's temporary file, which it renames into place
    if (!o.png.empty() && !uncalibrated) lo.png = files.PathOf(o.png);
    if (!o.pdf.empty() && !uncalibrated) lo.pdf = files.PathOf(o.pdf);
    lo.uncalibrated = uncalibrated;
    lo.maxRows = o.maxRows;
    lo.maxGap = o.maxGapMm * out.depthUnitsPerMetre / SIM_DEPTH_UNITS_PER_METRE;
    lo.summary.bitSizeMm = o.bitSizeMm;
    lo.plotHeader = PassPlotHeader(session, out, number, lo.header.otherText);
    lo.plot.scale = o.scale;
    lo.plot.radiusMinMm = o.radiusMinMm;
    lo.plot.radiusMaxMm = o.radiusMaxMm;
    lo.plot.casingMm = o.casingMm;
    return lo;
}

ValueArray ConvertFrame(DriverSession& session, const SourceFrame& f, double metresPerUnit)
{
    const auto depthM = static_cast<float>(static_cast<double>(f.depth) * metresPerUnit);
    ValueArray cells = session.Convert(depthM, f.frameCode, f.frame);
    // The driver hands back the host's own depth among the upstream values.
    if (cells && (ValueArrayCount(cells.get()) != session.Table().Count() || cells.get()[1] != depthM)) {
        throw HostError("the driver returned values that do not fit the host's channel table");
    }
    return cells;
}

PassSink::PassSink(DriverSession& session, CaliperLog& log, std::filesystem::path recordPath, TelemetryInfo recordInfo)
    : m_session(session), m_log(log), m_recordPath(std::move(recordPath)), m_recordInfo(std::move(recordInfo)),
      m_metresPerUnit(1.0 / m_recordInfo.depthUnitsPerMetre)
{
}

ValueArray PassSink::Take(const SourceFrame& f)
{
    if (!m_recordPath.empty()) {
        if (!m_recorder) m_recorder.emplace(m_recordPath, m_recordInfo);
        m_recorder->Append(TelemetryRecord{static_cast<int32_t>(f.depth), f.frameCode, f.frame});
    }
    ValueArray cells = ConvertFrame(m_session, f, m_metresPerUnit);
    if (!cells) {
        ++m_rejected;
        return cells;
    }
    m_log.Take(f.depth, cells.get());
    return cells;
}

void KeepRecording(std::optional<TelemetryWriter>& recorder, OutputFiles& files, const std::filesystem::path& recordTo,
                   const RunConsole& console)
{
    if (!recorder || recorder->FramesWritten() == 0) return;
    try {
        recorder->Close();
        files.KeepOnFailure(recordTo);
        std::fprintf(console.err, "loghost: the recording %s is kept (%lld frames)\n", recordTo.c_str(),
                     static_cast<long long>(recorder->FramesWritten()));
    } catch (const std::exception& e) {
        // The frames written out before the failure still replay (the count says "cut short").
        files.KeepOnFailure(recordTo);
        std::fprintf(console.err, "loghost: the recording could not be completed: %s; %s is kept, cut short (%lld frames)\n",
                     e.what(), recordTo.c_str(), static_cast<long long>(recorder->FramesWritten()));
    }
}

namespace {

// Feeds the frames at the rate asked, with the progress line, and completes every output; on
// failure keeps the recording and throws on.
CaliperLogResult FeedPass(DriverSession& session, FrameSource& source, OutputFiles& files, CaliperLog& log,
                          PassSink& sink, const PassOutputs& out, double rateHz, const RunConsole& console)
{
    std::optional<TelemetryWriter>& recorder = sink.Recorder();
    try {
        ProgressLine progress(out.progressText, console.err);
        CommandLink& link = session.Link();
        FrameFeeder feeder(source, rateHz, [&sink](const SourceFrame& f) { sink.Take(f); }, [&] {
            link.UpdateStatus();
            progress.Show(source.StepsTaken(), source.StepsTotal());
        });
        feeder.FeedInBulk([&sink](std::span<const SourceFrame> frames) {
            for (const SourceFrame& f : frames) sink.Take(f);
        });
        feeder.Start();
        RunEventsUntil([&feeder] { return feeder.Stopped(); }, WAIT_FOREVER);
        progress.Done();
        if (feeder.Error()) std::rethrow_exception(feeder.Error());
        // The last frame is in: the recording is complete on the disk before anything is drawn.
        if (recorder) recorder->Close();
        CaliperLogResult result = log.Finish();
        source.Close();
        files.Commit();
        return result;
    } catch (...) {
        KeepRecording(recorder, files, out.options.recordTo, console);
        throw;
    }
}

// What the pass wrote and how its frames fared, and the summary of the hole.
void ReportPass(const CaliperLogResult& result, const CaliperLogOptions& lo, const LogChannels& channels,
                PassSink& sink, const HostOptions& o, const RunConsole& console)
{
    if (lo.uncalibrated) std::fprintf(console.out, "%s\n", UNCALIBRATED_NOTE);
    std::fprintf(console.out, "LAS: %s (%lld depths, %zu curves besides the depth)\n", o.las.c_str(),
                 static_cast<long long>(result.rows), channels.curves.size());
    if (const std::optional<TelemetryWriter>& recorder = sink.Recorder()) {
        std::fprintf(console.out, "telemetry: %s (%lld frames)\n", o.recordTo.c_str(),
                     static_cast<long long>(recorder->FramesWritten()));
    }
    std::fprintf(console.out, "frames: %lld converted", static_cast<long long>(result.framesTaken));
    if (sink.Rejected()) std::fprintf(console.out, ", %lld rejected by the driver", static_cast<long long>(sink.Rejected()));
    if (result.framesOffGrid) std::fprintf(console.out, ", %lld off the depth step", static_cast<long long>(result.framesOffGrid));
    if (result.framesBehind) std::fprintf(console.out, ", %lld behind the log", static_cast<long long>(result.framesBehind));
    std::fprintf(console.out, "\n");
    if (lo.uncalibrated) {
        std::fprintf(console.out, "%s\n", UNCALIBRATED_SUMMARY);
    } else if (result.figures) {
        if (!o.png.empty()) std::fprintf(console.out, "plot: %s\n", o.png.c_str());
        if (!o.pdf.empty()) std::fprintf(console.out, "PDF: %s\n", o.pdf.c_str());
        std::fputs(SummaryReport(*result.figures, lo.summary).c_str(), console.out);
    }
    std::fflush(console.out);
}

// Feeds the source's frames to the driver and logs what it returns.
CaliperLogResult LogPass(DriverSession& session, FrameSource& source, OutputFiles& files, const PassOutputs& out,
                         double rateHz, const RunConsole& console)
{
    const HostOptions& o = out.options;
    const LogChannels channels = PickLogChannels(session.Table());
    const std::string number = session.InstrumentNumber();
    CaliperLogOptions lo = PassLogOptions(session, channels, files, out, number);
    // The frames come in bulk: the driver converts the next ones while the rows are formatted.
    lo.writeOnThread = true;
    const std::filesystem::path recordPath = o.recordTo.empty() ? std::filesystem::path() : files.PathOf(o.recordTo);
    CaliperLog log(channels, lo);

    TelemetryInfo recordInfo;
    recordInfo.depthUnitsPerMetre = out.depthUnitsPerMetre;
    recordInfo.depthStep = static_cast<int32_t>(out.depthStep);
    recordInfo.frameIntervalS = out.frameIntervalS;
    recordInfo.instrumentNumber = number;
    PassSink sink(session, log, recordPath, recordInfo);

    const CaliperLogResult result = FeedPass(session, source, files, log, sink, out, rateHz, console);
    ReportPass(result, lo, channels, sink, o, console);
    return result;
}

}  // namespace

void AddOutputs(OutputFiles& files, const HostOptions& o, const CalibrationVerdict& calibration)
{
    files.Add(o.las);
    if (!o.png.empty() && calibration.usable) files.Add(o.png);
    if (!o.pdf.empty() && calibration.usable) files.Add(o.pdf);
    if (!o.recordTo.empty()) files.Add(o.recordTo);
}

CalibrationVerdict JudgeSetup(DriverSession& session, const std::vector<std::string>& setupMessages,
                              const HostOptions& o, const RunConsole& console)
{
    const LogChannels channels = PickLogChannels(session.Table());
    const std::string info = channels.firstCalibrated >= 0 ? session.ChannelInfo(channels.firstCalibrated) : "";
    CalibrationVerdict verdict = JudgeCalibration(channels, info, setupMessages);
    if (verdict.usable) return verdict;
    const std::string number = session.InstrumentNumber();
    if (!o.uncalibrated) throw HostError(UncalibratedAdvice(number, verdict));
    std::fprintf(console.out, "instrument %s has no usable calibration (%s): logging the raw readings only, no plot and no PDF (--uncalibrated)\n",
                 number.c_str(), verdict.reason.c_str());
    std::fflush(console.out);
    return verdict;
}

std::string Today() { return QDate::currentDate().toString(DATE_FORMAT).toStdString(); }

PassPlan PlanOfPass(const HostOptions& o)
{
    PassPlan plan;
    plan.fromMm = o.fromMm;
    plan.toMm = o.toMm;
    plan.stepMm = o.stepMm;
    plan.leadInFrames = o.leadInFrames >= 0 ? o.leadInFrames : sim::SimulatedTool::SettleFrames();
    plan.frameIntervalS = std::fabs(static_cast<double>(o.stepMm)) / SIM_DEPTH_UNITS_PER_METRE /
                          (o.speedMPerH / SECONDS_PER_HOUR);
    return plan;
}

CaliperLogResult RunLog(const HostOptions& o, const DriverModule& module, const RunConsole& console)
{
    DriverSession session(module);
    std::optional<DialogOperator> op;
    if (!o.gui) op.emplace(console.out, DialogOperator::Unscripted::Cancel);

    sim::BoreholeConfig holeConfig;
    holeConfig.bitSizeMm = o.bitSizeMm;
    holeConfig.seed = o.holeSeed;
    const sim::BoreholeModel hole(holeConfig);
    sim::SimulatedToolConfig toolConfig;
    const std::string number = o.number.value_or(DEFAULT_INSTRUMENT_NUMBER);
    toolConfig.serialNumber = number;
    toolConfig.noiseSeed = o.toolSeed;
    sim::SimulatedTool tool(toolConfig, &hole);
    session.Link().SetTool(&tool);
    if (o.fault.kind != LinkFaultKind::None) {
        session.Link().SetFault(o.fault);
        std::fprintf(console.err, "loghost: fault on the link: %s\n", DescribeLinkFault(o.fault).c_str());
    }

    const CalibrationVerdict calibration = JudgeSetup(session, SetUpInstrument(session, op ? &*op : nullptr, number), o, console);
    WaitForBringUp(session);
    if (!tool.Streaming()) {
        throw HostError("the instrument did not start: " + tool.Report() +
                        ". It sends no data, so nothing was logged.");
    }
    std::fprintf(console.out, "instrument %s %s is up: %s\n", session.TypeName().c_str(), number.c_str(),
                 tool.Report().c_str());

    const PassPlan plan = PlanOfPass(o);
    OutputFiles files;
    AddOutputs(files, o, calibration);
    SimulatedPass source(tool, plan, o.truth.empty() ? std::filesystem::path() : files.Add(o.truth));
    const PassOutputs out{o, SIM_DEPTH_UNITS_PER_METRE, o.stepMm, o.well.date.empty() ? Today() : o.well.date,
                          plan.frameIntervalS, "logging", calibration};
    return LogPass(session, source, files, out, FeedRateHz(o), console);
}

// A recording is written while its pass is logged: the day it was last written is the log date.
std::string DayOfRecording(const std::filesystem::path& path)
{
    const QFileInfo info(QString::fromStdString(path.string()));
    return info.lastModified().date().toString(DATE_FORMAT).toStdString();
}

std::string ReplayNumber(const HostOptions& o, const TelemetryInfo& info)
{
    const std::string number = o.number.value_or(info.instrumentNumber);
    std::string cp1251;
    if (number.empty() || !platform::Utf8ToCp1251(number, cp1251)) {
        throw HostError(o.recording.string() + ": the recording's instrument number \"" + number +
                        "\" cannot be given to the driver (empty, or not in code page 1251): give one with --number");
    }
    return number;
}

CaliperLogResult RunReplay(const HostOptions& o, const DriverModule& module, const RunConsole& console)
{
    // The recording is opened first: a file that is no recording ends the run before anything
    // is set up or written.
    RecordedFrames source(o.recording);
    const TelemetryInfo& info = source.Info();
    if (info.depthStep == 0) {
        throw HostError(o.recording.string() + ": the depth of this recording does not step evenly; "
                        "a LAS file needs an even depth step");
    }

    DriverSession session(module);
    std::optional<DialogOperator> op;
    if (!o.gui) op.emplace(console.out, DialogOperator::Unscripted::Cancel);
    // No instrument is connected: every command of the bring-up is answered as not carried out,
    // so the driver gives the sequence up at once.
    session.Link().SetTool(nullptr);
    const std::string number = ReplayNumber(o, info);
    const CalibrationVerdict calibration = JudgeSetup(session, SetUpInstrument(session, op ? &*op : nullptr, number), o, console);
    WaitForBringUp(session);

    OutputFiles files;
    AddOutputs(files, o, calibration);
    const PassOutputs out{o, info.depthUnitsPerMetre, info.depthStep,
                          o.well.date.empty() ? DayOfRecording(o.recording) : o.well.date, info.frameIntervalS,
                          "replaying", calibration};
    if (info.frameCount == TELEMETRY_COUNT_UNKNOWN) {
        std::fprintf(console.err, "loghost: warning: %s was cut short (its frame count was never written): its complete "
                     "frames are replayed\n", o.recording.c_str());
    }
    const CaliperLogResult result = LogPass(session, source, files, out, FeedRateHz(o), console);
    if (source.PartialRecordBytes() > 0) {
        std::fprintf(console.err, "loghost: warning: %s ends in a partial frame record (%lld of %d bytes at byte %lld), "
                     "left out\n", o.recording.c_str(), static_cast<long long>(source.PartialRecordBytes()),
                     TELEMETRY_RECORD_BYTES, static_cast<long long>(source.PartialRecordOffset()));
    }
    return result;
}

}  // namespace kl58::host
