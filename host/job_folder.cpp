/*
 * Turns command-line options into the options of each pass of a job folder, and runs the passes in
 * order. The stored header is merged in first, because the curve map and the LAS parameters are
 * derived from the merged values; then the header is written back and the output paths are worked
 * out for each pass. The functions take options by const reference and return changed copies, so
 * one job's options can serve several passes. Whether an option was given on the command line
 * decides between its value and a stored or derived one.
 */
#include "host/job_folder.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "host/calibration_store.h"
#include "host/pass_outputs.h"
#include "host/repeat_pass.h"
#include "hostio/check_record.h"
#include "hostio/checked_writes.h"
#include "hostio/job_parameters.h"

namespace kl58::host {
namespace {

constexpr const char* LAS_EXTENSION = ".las";
constexpr const char* PNG_EXTENSION = ".png";
constexpr const char* PDF_EXTENSION = ".pdf";
constexpr const char* RECORDING_EXTENSION = ".tlm";
constexpr const char* MEASURED_KIND = "measured";

// The job's record of its calibration, when it is of this instrument and of the coefficients the
// calibration library holds now: a calibration made in the rings, checked against the tolerance.
std::optional<CheckRecord> JobCalibration(const std::filesystem::path& folder, const std::string& number,
                                          const StoredCalibration& stored)
{
    const std::filesystem::path file = folder / CALIBRATION_CHECK_FILE;
    std::error_code unused;
    // The error_code overload makes a failed lookup count as no record instead of throwing.
    if (!std::filesystem::exists(file, unused)) return std::nullopt;
    CheckRecord record = ReadCheckRecord(file);
    // The coefficients are compared exactly, so a record made before the library's coefficients
    // changed no longer counts as this job's calibration.
    if (record.instrumentNumber != number || record.coefficients.a != stored.coefficients.a ||
        record.coefficients.b != stored.coefficients.b) {
        return std::nullopt;
    }
    return record;
}

JobLasFacts LasFactsOf(const HostOptions& o)
{
    // The facts build up in stages: without a stored calibration there is neither date, kind nor
    // verdict; a stored one adds its date when valid; a matching check record in the folder adds
    // kind and verdict.
    JobLasFacts facts;
    facts.instrumentNumber = o.number.value_or(DEFAULT_INSTRUMENT_NUMBER);
    facts.job = o.job;
    facts.bitSizeMm = o.bitSizeMm;
    facts.casingMm = o.casingMm;
    facts.speedMPerH = o.speedMPerH;
    const std::optional<StoredCalibration> stored = ReadStoredCalibration(facts.instrumentNumber);
    if (!stored) return facts;
    if (stored->date.isValid()) facts.calibrationDate = stored->date.toString(Qt::ISODate).toStdString();
    if (const std::optional<CheckRecord> record = JobCalibration(o.jobFolder, facts.instrumentNumber, *stored)) {
        facts.calibrationKind = MEASURED_KIND;
        // The verdict is worked out anew from the recorded rings and the present tolerance, so a
        // changed tolerance can change it without a new check.
        facts.verdict = JudgeCheck(record->rings, facts.job.toleranceMm);
    }
    return facts;
}

// The header's fields by the options that set them.
struct TextOption {
    const char* option;
    std::string* field;
};
// The returned pointers point into `o`, which must outlive the list. The order is the same for
// each call, so two lists can be paired by index.
std::vector<TextOption> TextOptions(HostOptions& o)
{
    return {{"--company", &o.well.company},   {"--well", &o.well.well},         {"--field", &o.well.field},
            {"--location", &o.well.location}, {"--country", &o.well.country},   {"--service", &o.well.serviceCompany},
            {"--uwi", &o.well.uwi},           {"--date", &o.well.date},         {"--engineer", &o.job.engineer},
            {"--witness", &o.job.witness},    {"--depth-reference", &o.job.depthReference},
            {"--ring1-id", &o.job.ring1Id},   {"--ring2-id", &o.job.ring2Id}};
}

}  // namespace

HostOptions WithJobHeader(const HostOptions& given)
{
    HostOptions o = given;
    std::error_code unused;
    if (o.jobFolder.empty() || !std::filesystem::exists(o.jobFolder / JOB_HEADER_FILE, unused)) return o;
    JobHeader kept = ReadJobHeader(o.jobFolder / JOB_HEADER_FILE);
    // The stored fields are put into a scratch set of options so that the same table reaches them:
    // entry i is the same field in both lists.
    HostOptions from;
    from.well = kept.well;
    from.job = kept.job;
    const std::vector<TextOption> mine = TextOptions(o);
    const std::vector<TextOption> theirs = TextOptions(from);
    for (size_t i = 0; i < mine.size(); ++i) {
        // The test is whether the option was given, not whether its text is empty, so a field
        // given as empty is not refilled from the header.
        if (!o.Given(mine[i].option)) *mine[i].field = *theirs[i].field;
    }
    if (!o.Given("--run")) o.job.run = kept.job.run;
    // The elevation belongs to its depth reference: naming a new reference alone does not bring
    // back the elevation kept for the old one.
    if (!o.Given("--elevation") && !o.Given("--depth-reference")) o.job.elevationM = kept.job.elevationM;
    if (!o.Given("--mnemonics")) o.job.mnemonics = kept.job.mnemonics;
    if (!o.Given("--tolerance")) o.job.toleranceMm = kept.job.toleranceMm;
    if (!o.Given("--paper")) o.job.paper = kept.job.paper;
    return o;
}

std::filesystem::path PassFile(const HostOptions& o, const char* pass, const char* extension)
{
    return o.jobFolder / (std::string(pass) + extension);
}

JobHeader JobHeaderOf(const HostOptions& o) { return JobHeader{o.well, o.job}; }

HostOptions JobOptions(const HostOptions& given)
{
    HostOptions o = WithJobHeader(given);
    // Copies of the options made for the passes share this one map, which is const for that
    // reason.
    if (!o.job.mnemonics.empty()) o.mnemonicMap = std::make_shared<const MnemonicMap>(ReadMnemonicMap(o.job.mnemonics));
    // This comes after the merge, since the LAS parameters take their job fields and tolerance
    // from the merged options.
    o.lasParameters = JobLasParameters(LasFactsOf(o));
    return o;
}

HostOptions OpenJob(const HostOptions& given)
{
    // Everything is read before anything is written: an unreadable header or curve map throws
    // here, before the stored header is replaced.
    const HostOptions o = JobOptions(given);
    MakeJobFolder(o);
    return o;
}

void MakeJobFolder(const HostOptions& o)
{
    std::error_code error;
    // A folder that already exists is not an error here, so a later command of the job can call
    // this again.
    std::filesystem::create_directories(o.jobFolder, error);
    if (error) throw HostError(OperatorText::Say("the job folder %1 cannot be made: %2").Arg(o.jobFolder.string()).Arg(SystemReason(error)));
    WriteJobHeader(o.jobFolder / JOB_HEADER_FILE, JobHeaderOf(o));
}

HostOptions PassOfJob(const HostOptions& job, const char* pass)
{
    HostOptions o = job;
    o.jobPass = pass;
    const bool main = std::string(pass) == MAIN_PASS;
    // A file named on the command line is the main pass's. The repeat pass takes its path in the
    // folder regardless, or it would write over the main pass's file.
    if (!main || !o.Given("--las")) o.las = PassFile(job, pass, LAS_EXTENSION);
    if (!main || !o.Given("--record")) o.recordTo = PassFile(job, pass, RECORDING_EXTENSION);
    if (!main) {
        o.png.clear();
        o.pdf.clear();
        o.truth.clear();
        // The repeat interval must be set before a pass other than the main one is asked for;
        // RunLoggingJob tests it first.
        const DepthInterval& r = *job.job.repeat;
        const int64_t step = std::llabs(job.stepMm);
        o.fromMm = r.fromMm;
        o.toMm = r.toMm;
        // The step takes its sign from the direction of the interval and its size from the job:
        // from 1500000 to 1450000 mm with a step of 10 it becomes -10.
        o.stepMm = r.toMm > r.fromMm ? step : -step;
        // Another run of the tool: its noise is its own.
        ++o.toolSeed;
        return o;
    }
    if (!o.Given("--png") && !o.Given("--no-png")) o.png = PassFile(job, pass, PNG_EXTENSION);
    if (!o.Given("--pdf")) o.pdf = PassFile(job, pass, PDF_EXTENSION);
    return o;
}

CaliperLogResult RunLoggingJob(const HostOptions& given, const std::string& moduleVersion, const std::function<CaliperLogResult(const HostOptions&)>& runPass,
                               const RunConsole& console)
{
    HostOptions o = OpenJob(given);
    o.moduleVersion = moduleVersion;
    // The header is already on disk at this point, so a pass that throws leaves it without the day
    // filled in here; the write at the end adds it.
    if (o.well.date.empty()) o.well.date = Today();
    const CaliperLogResult main = runPass(PassOfJob(o, MAIN_PASS));
    if (o.job.repeat) {
        std::fprintf(console.out, "repeat pass:\n");
        std::fflush(console.out);
        const HostOptions repeat = PassOfJob(o, REPEAT_PASS);
        runPass(repeat);
        // Deriving the main pass's options a second time gives the same LAS path, because
        // PassOfJob depends on its arguments alone.
        const Repeatability r = RepeatabilityOfFiles(PassOfJob(o, MAIN_PASS).las, repeat.las, o.mnemonicMap.get());
        WriteRepeatability(o.jobFolder / REPEATABILITY_FILE, r, *o.job.repeat);
        std::fputs(RepeatabilityText(r).c_str(), console.out);
        std::fprintf(console.out, "repeatability: %s\n", (o.jobFolder / REPEATABILITY_FILE).c_str());
    }
    WriteJobHeader(o.jobFolder / JOB_HEADER_FILE, JobHeaderOf(o));
    std::fprintf(console.out, "job: %s\n", o.jobFolder.c_str());
    std::fflush(console.out);
    // The caller gets the main pass's result; the repeat pass contributes through its files.
    return main;
}

}  // namespace kl58::host
