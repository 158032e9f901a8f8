/*
 * Turns the options and the calibration verdict of a pass into the content of its files, and
 * carries its frames into them. JudgeSetup decides whether the pass may go on. AddOutputs
 * registers the targets by that verdict and PassLogOptions looks up their paths, so AddOutputs
 * must run first and both must be given the same verdict. PassSink hands a frame to the recording,
 * the driver and the log, in that order, and KeepRecording later closes such a recording and puts
 * it where it stays. Smaller functions plan a simulated pass and supply the log date and the
 * instrument number of a replay.
 */
#include "host/pass_outputs.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>

#include <cmath>
#include <optional>

#include "host/caliper_log.h"
#include "host/calibration_verdict.h"
#include "host/driver_session.h"
#include "host/output_files.h"
#include "host/simulated_frames.h"
#include "hostio/output_device.h"
#include "hostio/pass_record.h"
#include "hostio/telemetry_file.h"
#include "host/units.h"
#include "kl58platform/c_numbers.h"
#include "kl58platform/code_page.h"
#include "simulator/simulated_tool.h"

namespace kl58::host {
namespace {

constexpr int32_t DECIMAL_BASE = 10;
// 10^9 is the largest power of ten an int32_t holds, so more decimals could match no unit count.
constexpr int32_t MAX_DEPTH_DECIMALS = 9;
constexpr const char* DATE_FORMAT = "yyyy-MM-dd";
// The ~Parameter lines.
constexpr const char* SERIAL_MNEMONIC = "SERN";
constexpr const char* SERIAL_DESCRIPTION = "Номер прибора";
constexpr const char* BIT_MNEMONIC = "BS";
constexpr const char* BIT_UNIT = "MM";
constexpr const char* BIT_DESCRIPTION = "Диаметр долота";
// Records read at once when a kept recording is counted on the disk.
constexpr size_t FRAMES_READ_AT_ONCE = 4096;

// Decimals of a LAS depth axis whose counts are 1/unitsPerMetre of a metre; -1 when that is no
// power of ten.
int32_t DepthDecimals(int32_t unitsPerMetre)
{
    // 64 bits, because the last turn of the loop still multiplies 10^9 by ten, which an int32_t
    // cannot hold. Depths in 1/1000 m match on the fourth turn and give 3, whole metres give 0,
    // and 1/300 m falls between 100 and 1000 and ends at -1.
    int64_t scale = 1;
    for (int32_t decimals = 0; decimals <= MAX_DEPTH_DECIMALS; ++decimals, scale *= DECIMAL_BASE) {
        if (scale == unitsPerMetre) return decimals;
    }
    return -1;
}

std::string Number(double value, int decimals) { return platform::NumberTextFixed(value, decimals); }


// The decimals of the pass's LAS depth axis; throws HostError when its depth unit has none.
int32_t PassDepthDecimals(int32_t unitsPerMetre)
{
    const int32_t decimals = DepthDecimals(unitsPerMetre);
    if (decimals < 0) {
        throw HostError(OperatorText::Say("depths counted in 1/%1 m cannot be written to LAS exactly: the unit must be a power of ten of a metre")
                            .Arg(unitsPerMetre));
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
    // The lines given in the options replace the serial number and bit lines altogether; they are
    // not added to them.
    if (!o.lasParameters.empty()) header.parameters = o.lasParameters;
    if (channels.firstCalibrated >= 0) header.otherText = session.ChannelInfo(channels.firstCalibrated);
    if (!out.calibration.usable) {
        // The note comes before the driver's text. PassLogOptions passes the combined text on to
        // the plot head and the pass record, so a change here shows in all three.
        header.otherText = std::string(UNCALIBRATED_NOTE) + " (" + out.calibration.reason.English() + ")\n" + header.otherText;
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

// The job's record of the pass, beside its LAS file.
std::filesystem::path PassRecordPath(const HostOptions& o) { return o.jobFolder / (o.jobPass + ".json"); }

void WritePassRecord(const std::filesystem::path& file, DriverSession& session, const PassOutputs& out,
                     const CaliperLogOptions& lo, const std::string& number)
{
    const HostOptions& o = out.options;
    PassRecord r;
    r.pass = o.jobPass;
    // The final name without its folder, not the temporary file being written: the log print joins
    // it to the job folder to find the LAS file.
    r.lasFile = o.las.filename().string();
    r.date = out.date;
    r.instrumentType = session.TypeName();
    r.instrumentNumber = number;
    r.calibrationText = lo.plotHeader.calibrationText;
    r.uncalibrated = lo.uncalibrated;
    // The cast comes before the division so that the fraction survives: 1250 mm becomes 1.25 m,
    // not 1 m.
    r.fromM = static_cast<double>(o.fromMm) / SIM_DEPTH_UNITS_PER_METRE;
    r.toM = static_cast<double>(o.toMm) / SIM_DEPTH_UNITS_PER_METRE;
    r.stepM = static_cast<double>(o.stepMm) / SIM_DEPTH_UNITS_PER_METRE;
    r.speedMPerH = o.speedMPerH;
    r.bitSizeMm = o.bitSizeMm;
    r.casingMm = o.casingMm;
    r.scale = o.scale;
    r.radiusMinMm = o.radiusMinMm;
    r.radiusMaxMm = o.radiusMaxMm;
    r.softwareVersion = KL58_HOST_VERSION;
    r.moduleVersion = o.moduleVersion;
    WriteWholeFile(file, FormatPassRecord(r));
}

}  // namespace

CaliperLogOptions PassLogOptions(DriverSession& session, const LogChannels& channels, OutputFiles& files,
                                 const PassOutputs& out, const std::string& number)
{
    const HostOptions& o = out.options;
    const bool uncalibrated = !out.calibration.usable;
    CaliperLogOptions lo;
    lo.header = PassLasHeader(session, channels, out, number);
    // PathOf finds only what AddOutputs has taken, so the conditions on the PNG and PDF below must
    // stay the same as the ones there.
    lo.las = files.PathOf(o.las);
    lo.lasInPlace = lo.las != o.las;  // the run's temporary file, which it renames into place
    if (!o.png.empty() && !uncalibrated) lo.png = files.PathOf(o.png);
    if (!o.pdf.empty() && !uncalibrated) lo.pdf = files.PathOf(o.pdf);
    lo.uncalibrated = uncalibrated;
    lo.maxRows = o.maxRows;
    // Millimetres to the depth units of the pass: a gap of 500 mm at 100 units per metre is 500 *
    // 100 / 1000 = 50 units. The product comes first because in whole numbers 500 / 1000 would
    // already be 0.
    lo.maxGap = o.maxGapMm * out.depthUnitsPerMetre / SIM_DEPTH_UNITS_PER_METRE;
    lo.summary.bitSizeMm = o.bitSizeMm;
    // Needs lo.header to be filled, since its ~Other text is the calibration text of the plot
    // head.
    lo.plotHeader = PassPlotHeader(session, out, number, lo.header.otherText);
    lo.plot.scale = o.scale;
    lo.plot.radiusMinMm = o.radiusMinMm;
    lo.plot.radiusMaxMm = o.radiusMaxMm;
    lo.plot.casingMm = o.casingMm;
    lo.plot.a4Pages = o.job.paper == PaperSize::A4;
    lo.curveNames = o.mnemonicMap;
    // Comes last because the record copies the calibration text and the uncalibrated flag out of
    // lo. It is written at once, to the path the run's outputs gave it, before any frame is
    // logged.
    if (!o.jobPass.empty()) WritePassRecord(files.PathOf(PassRecordPath(o)), session, out, lo, number);
    return lo;
}

ValueArray ConvertFrame(DriverSession& session, const SourceFrame& f, double metresPerUnit)
{
    // Multiplied in double and narrowed to float once. The check below compares this very float
    // with the one the driver returns, exactly, so the depth must not be computed a second time in
    // another way.
    const auto depthM = static_cast<float>(static_cast<double>(f.depth) * metresPerUnit);
    ValueArray cells = session.Convert(depthM, f.frameCode, f.frame);
    // The driver hands back the host's own depth among the upstream values.
    if (cells && (ValueArrayCount(cells.get()) != session.Table().Count() || cells.get()[1] != depthM)) {
        throw HostError(OperatorText::Say("the driver returned values that do not fit the host's channel table"));
    }
    return cells;
}

// The scale is taken from the member m_recordInfo, as the parameter has been moved from by then;
// this relies on m_recordInfo being declared before m_metresPerUnit. The depth unit in recordInfo
// is therefore needed even when nothing is recorded.
PassSink::PassSink(DriverSession& session, CaliperLog& log, std::filesystem::path recordPath, TelemetryInfo recordInfo)
    : m_session(session), m_log(log), m_recordPath(std::move(recordPath)), m_recordInfo(std::move(recordInfo)),
      m_metresPerUnit(1.0 / m_recordInfo.depthUnitsPerMetre)
{
}

ValueArray PassSink::Take(const SourceFrame& f)
{
    // Recording comes before conversion, so a frame that the driver rejects, or that makes
    // ConvertFrame throw, is still in the raw data and can be replayed.
    if (!m_recordPath.empty()) {
        if (!m_recorder) m_recorder.emplace(m_recordPath, m_recordInfo);
        m_recorder->Append(TelemetryRecord{static_cast<int32_t>(f.depth), f.frameCode, f.frame});
    }
    ValueArray cells = ConvertFrame(m_session, f, m_metresPerUnit);
    if (!cells) {
        ++m_rejected;
        return cells;
    }
    // A settling frame has been recorded and converted but is not logged. The caller gets null as
    // for a rejected frame; only the rejected one is counted in m_rejected.
    if (f.settling) return nullptr;  // its depth stays empty, as a gap
    m_log.Take(f.depth, cells.get());
    return cells;
}

int64_t FramesOnDisk(const std::filesystem::path& path)
{
    TelemetryReader reader(path);
    std::vector<TelemetryRecord> records(FRAMES_READ_AT_ONCE);
    // The body is empty because the reader keeps the count itself; the records are read only to
    // reach the end of the file.
    while (reader.Read(std::span(records)) > 0) {
    }
    return reader.FramesRead();
}

OperatorText ReplayAdvice(const std::filesystem::path& recording)
{
    std::filesystem::path las = recording;
    // Only the last extension changes: X.interrupted-1.tlm is replayed into X.interrupted-1.las,
    // not into X.las.
    las.replace_extension(".las");
    return OperatorText::Say("replay it with %1, or with Open recording… in the console")
        .Arg("\"loghost replay " + recording.string() + " --las " + las.string() + "\"");
}

std::optional<std::filesystem::path> KeepRecording(std::optional<TelemetryWriter>& recorder, OutputFiles& files,
                                                   const std::filesystem::path& recordTo,
                                                   const std::function<void(const OperatorText&)>& note)
{
    if (!recorder || recorder->FramesWritten() == 0) return std::nullopt;
    try {
        // Closed before Keep, so that the file is complete when it gets its lasting name and its
        // frames are counted from the disk.
        recorder->Close();
        const std::filesystem::path kept = files.Keep(recordTo);
        const int64_t frames = FramesOnDisk(kept);
        note(kept == recordTo ? OperatorText::Say("the recording %1 is kept (%2 frames): %3").Arg(kept.string()).Arg(frames).Arg(ReplayAdvice(kept))
                              : OperatorText::Say("the recording %1 is kept (%2 frames; %3 was there already and is left as it was): %4")
                                    .Arg(kept.string())
                                    .Arg(frames)
                                    .Arg(recordTo.string())
                                    .Arg(ReplayAdvice(kept)));
        return kept;
    } catch (const std::exception& e) {
        // The frames written out before the failure still replay, as a recording cut short.
        const OperatorText failure = TextOf(e);
        try {
            const std::filesystem::path kept = files.Keep(recordTo);
            note(OperatorText::Say("the recording could not be completed: %1; %2 is kept, cut short (%3 frames): %4")
                     .Arg(failure)
                     .Arg(kept.string())
                     .Arg(FramesOnDisk(kept))
                     .Arg(ReplayAdvice(kept)));
            return kept;
        } catch (const std::exception& keeping) {
            // Both failures go to `note` and neither is thrown on from here; the caller learns
            // from the empty result that no recording was kept.
            note(OperatorText::Say("the recording could not be completed: %1; nor could what it holds be kept: %2")
                     .Arg(failure)
                     .Arg(TextOf(keeping)));
        }
    }
    return std::nullopt;
}

void AddOutputs(OutputFiles& files, const HostOptions& o, const CalibrationVerdict& calibration)
{
    files.Add(o.las);
    if (!o.png.empty() && calibration.usable) files.Add(o.png);
    if (!o.pdf.empty() && calibration.usable) files.Add(o.pdf);
    if (!o.recordTo.empty()) {
        files.Add(o.recordTo);
        // Only the recording is marked this way; the second stop signal removes the temporary
        // files of the other outputs.
        files.KeepIfKilled(o.recordTo);
    }
    if (!o.jobPass.empty()) files.Add(PassRecordPath(o));
}

// The base class is initialised before the members, so the advice is built from `number` before it
// is moved into m_number.
InstrumentUncalibrated::InstrumentUncalibrated(std::string number, const CalibrationVerdict& verdict)
    : HostError(UncalibratedAdvice(number, verdict)), m_number(std::move(number)), m_reason(verdict.reason)
{
}

CalibrationVerdict JudgeSetup(DriverSession& session, const std::vector<std::string>& setupMessages,
                              const HostOptions& o, const std::function<void(const OperatorText&)>& note)
{
    const LogChannels channels = PickLogChannels(session.Table());
    const std::string info = channels.firstCalibrated >= 0 ? session.ChannelInfo(channels.firstCalibrated) : "";
    CalibrationVerdict verdict = JudgeCalibration(channels, info, setupMessages);
    if (verdict.usable) return verdict;
    const std::string number = session.InstrumentNumber();
    // Thrown before the pass has logged a frame. With the raw readings asked for, the unusable
    // verdict is returned instead, and it is what later drops the plot and the PDF.
    if (!o.uncalibrated) throw InstrumentUncalibrated(number, verdict);
    note(OperatorText::Say("instrument %1 has no usable calibration (%2): logging the raw readings only, no plot and no PDF (%3)")
             .Arg(number)
             .Arg(verdict.reason)
             .Arg("--uncalibrated"));
    return verdict;
}

std::string Today() { return QDate::currentDate().toString(DATE_FORMAT).toStdString(); }

PassPlan PlanOfPass(const HostOptions& o)
{
    PassPlan plan;
    plan.fromMm = o.fromMm;
    plan.toMm = o.toMm;
    plan.stepMm = o.stepMm;
    // A negative count means that none was chosen and takes the simulated tool's own; 0 is a valid
    // choice and gives no lead-in.
    plan.leadInFrames = o.leadInFrames >= 0 ? o.leadInFrames : sim::SimulatedTool::SettleFrames();
    // Time between frames is step over speed: 100 mm at 600 m/h is 0.1 / (600 / 3600) = 0.6 s. The
    // step is negative when depths decrease, hence the absolute value.
    plan.frameIntervalS = std::fabs(static_cast<double>(o.stepMm)) / SIM_DEPTH_UNITS_PER_METRE /
                          (o.speedMPerH / SECONDS_PER_HOUR);
    return plan;
}

// A recording is written while its pass is logged: the day it was last written is the log date.
std::string DayOfRecording(const std::filesystem::path& path)
{
    const QFileInfo info(QString::fromStdString(path.string()));
    // Qt gives an invalid time for a file that does not exist, and the date text is then empty;
    // nothing is thrown.
    return info.lastModified().date().toString(DATE_FORMAT).toStdString();
}

std::string ReplayNumber(const HostOptions& o, const TelemetryInfo& info)
{
    const std::string number = o.number.value_or(info.instrumentNumber);
    std::string cp1251;
    // The conversion is only a test that the number fits the code page; its result is dropped and
    // the UTF-8 text is returned. A number given in the options wins even when it is empty, and is
    // then refused here.
    if (number.empty() || !platform::Utf8ToCp1251(number, cp1251)) {
        throw HostError(OperatorText::Say("%1: the recording's instrument number \"%2\" cannot be given to the driver (empty, or not in code page 1251): give one with %3")
                            .Arg(o.recording.string())
                            .Arg(number)
                            .Arg("--number"));
    }
    return number;
}

}  // namespace kl58::host
