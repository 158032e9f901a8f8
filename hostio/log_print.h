// The log print of a job, as a logging company hands it to the client: a header block with every
// field of the job, the instrument, the calibration in use and the software that made the log;
// the main pass; the repeat section on pages of its own, the main pass drawn faintly in the same
// tracks over the same interval, with the repeatability figures; and the tail: the calibration
// record with its check, the after-survey check with its drift, the parameters of the pass and
// lines for the engineer's and the witness's signatures.
//
// On A4 portrait pages, every page headed by a running line with its page number and every page
// of the log by the track heads; or on one continuous strip (one page). It takes the figures and
// the rows, and knows nothing of the driver or of the files they were read from.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hostio/caliper_row.h"
#include "hostio/check_record.h"
#include "hostio/job_header.h"
#include "hostio/pass_record.h"

namespace kl58::host {

struct PrintedPass {
    PassRecord record;
    std::vector<CaliperRow> rows;  // a row of NaN: a depth without values
};

struct LogPrintData {
    JobHeader header;
    PrintedPass main;
    std::optional<PrintedPass> repeat;
    std::string repeatabilityHeading;        // with the repeat pass: the figures' heading and lines (UTF-8)
    std::vector<std::string> repeatability;
    std::optional<CheckRecord> calibration;  // the certificate's check of the calibration in use
    std::optional<CheckRecord> afterSurvey;
    // The calibration the main pass was logged with, as its LAS file states it; empty: unknown.
    std::string calibrationDate;
    std::string calibrationKind;             // "measured", "typed"
    std::string calibrationVerdict;          // "PASS", "FAIL"
    int scale = 200;                         // the depth scale 1:scale
    PaperSize paper = PaperSize::A4;
};

// Writes the PDF whole (under a temporary name, renamed when complete). Throws std::runtime_error
// naming the file when it cannot, or when a strip would be longer than a PDF page can be.
// Returns the pages written.
int SaveLogPrint(const std::filesystem::path& file, const LogPrintData& data);

}  // namespace kl58::host
