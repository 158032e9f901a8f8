/*
 * Gathers a job's results from its folder into one LogPrintData and saves that as a PDF. The job
 * header and the main pass must be there, while the repeat pass and the after-survey check are
 * used only when their files exist. The main pass is read first, because the repeat comparison,
 * the certificate check and the default scale all depend on it.
 */
#include "host/print_run.h"

#include <cstdio>
#include <system_error>

#include "host/check_run.h"
#include "host/job_folder.h"
#include "host/repeat_pass.h"
#include "hostio/las_reader.h"

namespace kl58::host {
namespace {

constexpr double MM_PER_M = 1000.0;

bool Exists(const std::filesystem::path& file)
{
    // With an error code the call does not throw; a path that cannot be examined counts as absent.
    std::error_code unused;
    return std::filesystem::exists(file, unused);
}

// A pass of the job: its record and its LAS file, which lies in the folder.
PrintedPass ReadPass(const std::filesystem::path& folder, const char* pass, const MnemonicMap* names, LasTable& las)
{
    PrintedPass p;
    p.record = ReadPassRecord(folder / (std::string(pass) + ".json"));
    const std::filesystem::path file = folder / p.record.lasFile;
    if (!Exists(file)) {
        throw HostError(OperatorText::Say("%1 is missing: the log print is made from the LAS files kept in the job folder").Arg(file.string()));
    }
    // The table goes back to the caller as well, which takes the calibration parameters and the
    // repeat comparison from it.
    las = ReadLasTable(file);
    for (const PassDepth& d : PassOfLas(las, file.string(), names)) {
        p.rows.push_back(CaliperRow{static_cast<double>(d.depth) / MM_PER_M, d.radiiMm, d.diameterMm});
    }
    return p;
}

std::string Parameter(const LasTable& las, const char* mnemonic)
{
    const auto found = las.parameters.find(mnemonic);
    return found == las.parameters.end() ? std::string() : found->second;
}

}  // namespace

LogPrintData ReadLogPrintData(const HostOptions& o)
{
    const std::filesystem::path& folder = o.jobFolder;
    LogPrintData d;
    d.header = ReadJobHeader(folder / JOB_HEADER_FILE);
    std::optional<MnemonicMap> names;
    if (!d.header.job.mnemonics.empty()) names = ReadMnemonicMap(d.header.job.mnemonics);
    // Null when the job names no mnemonic file. It points into `names`, which must outlive the
    // reads below.
    const MnemonicMap* map = names ? &*names : nullptr;
    LasTable mainLas;
    d.main = ReadPass(folder, MAIN_PASS, map, mainLas);
    d.calibrationDate = Parameter(mainLas, "CDAT");
    d.calibrationKind = Parameter(mainLas, "CKIN");
    d.calibrationVerdict = Parameter(mainLas, "CVRD");
    // The record decides whether there is a repeat pass; once it exists, a missing LAS file is an
    // error in ReadPass.
    if (Exists(folder / (std::string(REPEAT_PASS) + ".json"))) {
        LasTable repeatLas;
        d.repeat = ReadPass(folder, REPEAT_PASS, map, repeatLas);
        const Repeatability r = CompareRepeatPass(PassOfLas(mainLas, d.main.record.lasFile, map),
                                                  PassOfLas(repeatLas, d.repeat->record.lasFile, map));
        d.repeatabilityHeading = RepeatabilityHeading(r);
        d.repeatability = RepeatabilityLines(r);
    }
    const std::string& number = d.main.record.instrumentNumber;
    d.calibration = CertificateCheckOfJob(folder, number);
    if (Exists(folder / AFTER_SURVEY_CHECK_FILE)) {
        CheckRecord check = ReadCheckRecord(folder / AFTER_SURVEY_CHECK_FILE);
        // A check made with another instrument says nothing about this pass and is left out
        // without an error.
        if (check.instrumentNumber == number) d.afterSurvey = std::move(check);
    }
    // A scale given on the command line wins over the one the main pass was logged with.
    d.scale = o.Given("--scale") ? o.scale : d.main.record.scale;
    d.paper = o.job.paper.value_or(PaperSize::A4);
    return d;
}

void RunLogPrint(const HostOptions& o, const RunConsole& console)
{
    const LogPrintData d = ReadLogPrintData(o);
    const std::filesystem::path file = o.jobFolder / LOG_PRINT_FILE;
    const int pages = SaveLogPrint(file, d);
    std::fprintf(console.out, "log print: %s (%d %s, %s)\n", file.c_str(), pages, pages == 1 ? "page" : "pages",
                 PaperName(d.paper));
    std::fflush(console.out);
}

}  // namespace kl58::host
