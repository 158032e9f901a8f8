/*
 * Measures an instrument in two rings after a survey and keeps check records in the job folder.
 * RunAfterSurveyCheck looks up the certificate's check, lets MeasureChecks set up the instrument
 * and take both rings, prints the report, then writes the record if there is a job. The
 * calibration side prepares the folder with CalibrationOfJob and stores its own check with
 * KeepCalibrationInJob; that record is the reference for later drift. Rings are matched by
 * position throughout, ring 1 at index 0.
 */
#include "host/check_run.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <system_error>

#include "host/calibration_store.h"
#include "host/calibration_verdict.h"
#include "host/dialog_operator.h"
#include "host/instrument_setup.h"
#include "host/job_folder.h"
#include "host/log_channels.h"
#include "host/ring_check.h"
#include "host/surface_instrument.h"
#include "hostio/job_header.h"
#include "kl58platform/c_numbers.h"

namespace kl58::host {
namespace {

constexpr const char* CERTIFICATE_FILE_NAME = "certificate.pdf";

// Gives the free functions here a tr() with the context CheckText. Translations are looked up by
// that name, so renaming the struct detaches them.
struct CheckText {
    Q_DECLARE_TR_FUNCTIONS(CheckText)
};

constexpr const char* DATE_TIME_FORMAT = "yyyy-MM-dd HH:mm:ss";

// An invalid date becomes an empty text, not an error.
std::string Date(const QDateTime& when)
{
    return when.isValid() ? when.toString(QString::fromLatin1(DATE_TIME_FORMAT)).toStdString() : std::string();
}

QString Fixed(double v, int decimals) { return QString::fromStdString(platform::NumberTextFixed(v, decimals)); }
QString Signed(double v, int decimals) { return QString::fromStdString(SignedFixed(v, decimals)); }


// The order matters: setup comes first, the calibration is judged before waiting for the tool to
// come up, and the tool must be running before a ring is measured. An unusable calibration or a
// silent tool therefore throws, and no partly filled record is returned.
CheckRecord MeasureChecks(SurfaceInstrument& instrument, const HostOptions& o, const std::string& number)
{
    DialogOperator op(stdout, DialogOperator::Unscripted::Cancel);
    const std::vector<std::string> shown = instrument.SetUp(&op);
    DriverSession& session = instrument.Session();
    const LogChannels channels = PickLogChannels(session.Table());
    // A negative index means no calibrated channel was found, so there is none to ask about and
    // the verdict is made with an empty text.
    const std::string info = channels.firstCalibrated >= 0 ? session.ChannelInfo(channels.firstCalibrated) : "";
    const CalibrationVerdict usable = JudgeCalibration(channels, info, shown);
    if (!usable.usable) throw HostError(UncalibratedAdvice(number, usable));
    WaitForBringUp(session);
    BenchTool& tool = instrument.Bench();
    if (!tool.Running()) {
        throw HostError("the instrument did not start: " + tool.Report() + ". It sends no data, so it cannot be checked.");
    }
    CheckRecord r;
    r.instrumentNumber = number;
    // With nothing stored for this number, coefficients and calibration date keep the record's
    // initial values and the check goes on.
    if (const std::optional<StoredCalibration> stored = ReadStoredCalibration(number)) {
        r.coefficients = stored->coefficients;
        r.calibrated = Date(stored->date);
    }
    r.rings[0] = CheckInRing(session, tool, o.ring1Mm, FeedRateHz(o));
    r.rings[1] = CheckInRing(session, tool, o.ring2Mm, FeedRateHz(o));
    r.checked = Date(QDateTime::currentDateTime());
    r.ringIds = {o.job.ring1Id, o.job.ring2Id};
    r.toleranceMm = o.job.toleranceMm;
    return r;
}

}  // namespace

HostOptions CalibrationOfJob(const HostOptions& given)
{
    if (given.jobFolder.empty()) return given;
    HostOptions o = WithJobHeader(given);
    MakeJobFolder(o);
    // The default path is set just for runs without the GUI, and one named with --certificate is
    // kept.
    if (!o.gui && !o.Given("--certificate")) o.certificate = o.jobFolder / CERTIFICATE_FILE_NAME;
    return o;
}

CheckRecord CheckRecordOf(const CertificateData& d)
{
    CheckRecord r;
    r.instrumentNumber = d.instrumentNumber;
    r.calibrated = Date(d.calibrated);
    // One time serves for both, as the certificate's data carries a single date for calibration
    // and check.
    r.checked = r.calibrated;
    r.coefficients = d.coefficients;
    r.rings = d.check;
    r.ringIds = d.ringIds;
    r.toleranceMm = d.toleranceMm;
    return r;
}

void KeepCalibrationInJob(const HostOptions& o, const CertificateData& d, const RunConsole& console)
{
    if (o.jobFolder.empty()) return;
    const std::filesystem::path file = o.jobFolder / CALIBRATION_CHECK_FILE;
    WriteCheckRecord(file, CheckRecordOf(d));
    std::fprintf(console.out, "the certificate's check: %s\n", file.c_str());
    std::fflush(console.out);
}

std::optional<CheckRecord> CertificateCheckOfJob(const std::filesystem::path& folder, const std::string& number)
{
    std::error_code unused;
    const std::filesystem::path file = folder / CALIBRATION_CHECK_FILE;
    // The empty folder must be caught, or the bare file name would be looked up in the current
    // directory. With the error_code form, a failed lookup counts as no file instead of throwing.
    if (folder.empty() || !std::filesystem::exists(file, unused)) return std::nullopt;
    CheckRecord r = ReadCheckRecord(file);
    // Drift is meaningful within one instrument, so another one's record counts as none.
    if (r.instrumentNumber != number) return std::nullopt;
    return r;
}

std::string AfterSurveyCheckText(const CheckRecord& c, const CheckRecord* reference)
{
    const bool pass = JudgeCheck(c.rings, c.toleranceMm) == CalibrationOutcome::Pass;
    QString out = CheckText::tr("After-survey check: instrument %1").arg(QString::fromStdString(c.instrumentNumber)) + "\n";
    out += "  " + (pass ? CheckText::tr("PASS") : CheckText::tr("FAIL")) + " (" +
           CheckText::tr("tolerance %1 mm").arg(QString::fromStdString(platform::NumberTextG(c.toleranceMm, 6))) + ")\n";
    // Drift can be lacking for two reasons, told apart below: no reference at all, or a reference
    // that DriftOf cannot compare. In both cases the table is still printed, with "unknown" in the
    // last column.
    const auto drift = reference ? DriftOf(c, *reference) : std::nullopt;
    if (!reference) {
        out += "  " + CheckText::tr("no certificate's check in the job: no drift") + "\n";
    } else if (!drift) {
        out += "  " + CheckText::tr("the certificate's check was made in rings of other radii: no drift") + "\n";
    } else {
        out += "  " + CheckText::tr("drift against the certificate's check of %1").arg(QString::fromStdString(reference->checked)) + "\n";
    }
    out += "  " + CheckText::tr("arm  ring           raw median  calibrated, mm  residual, mm  drift, mm") + "\n";
    for (int ring = 0; ring < 2; ++ring) {
        const RingCheck& r = c.rings[ring];
        // Indexes count from 0 and are printed from 1, so ring 0, arm 2 appears as arm 3 in ring
        // 1. A negative width pads on the right, a positive one on the left.
        for (int arm = 0; arm < ARM_COUNT; ++arm) {
            const QString ringText = QStringLiteral("%1 (%2 mm)").arg(ring + 1).arg(Fixed(r.ringRadiusMm, 1));
            out += QStringLiteral("  %1    %2 %3 %4 %5 %6\n")
                       .arg(arm + 1)
                       .arg(ringText, -14)
                       .arg(Fixed(r.rawMedian[arm], 4), 11)
                       .arg(Fixed(r.calibratedMedianMm[arm], 3), 15)
                       .arg(Signed(r.ResidualMm(arm), 3), 13)
                       .arg(drift ? Signed((*drift)[ring][arm], 3) : CheckText::tr("unknown"), 10);
        }
    }
    return out.toStdString();
}

CheckRecord RunAfterSurveyCheck(const HostOptions& given, const DriverModule& module, const RunConsole& console)
{
    const HostOptions o = WithJobHeader(given);
    const std::string number = o.number.value_or(DEFAULT_INSTRUMENT_NUMBER);
    // Looked up before the instrument is set up, so the reference is settled before any measuring
    // starts.
    const std::optional<CheckRecord> reference = CertificateCheckOfJob(o.jobFolder, number);
    SurfaceInstrument instrument(module, o, [&console](bool, const OperatorText& line) {
        std::fprintf(console.err, "loghost: %s\n", line.English().c_str());
    });
    const CheckRecord check = MeasureChecks(instrument, o, number);
    // Printed ahead of the file work below, so the measured values have been reported even if
    // writing the record fails.
    std::fputs(AfterSurveyCheckText(check, reference ? &*reference : nullptr).c_str(), console.out);
    if (!o.jobFolder.empty()) {
        std::error_code unused;
        // A folder that already has a job header is used as it is; MakeJobFolder runs just when
        // the header is not found.
        if (!std::filesystem::exists(o.jobFolder / JOB_HEADER_FILE, unused)) MakeJobFolder(o);
        WriteCheckRecord(o.jobFolder / AFTER_SURVEY_CHECK_FILE, check);
        std::fprintf(console.out, "after-survey check: %s\n", (o.jobFolder / AFTER_SURVEY_CHECK_FILE).c_str());
    }
    std::fflush(console.out);
    return check;
}

}  // namespace kl58::host
