// The header of a logging job: what every deliverable of the job says about the well, the run and
// the people, kept in the job folder as job.json (the format is described in docs/job-folder.md).
// Texts are UTF-8; depths are whole millimetres.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "hostio/operator_text.h"
#include <string_view>

#include "hostio/las_header.h"

struct QJsonParseError;

namespace kl58::host {

// How a log print is paged: one continuous strip (one page), or A4 portrait pages.
enum class PaperSize { Strip, A4 };

// The depths of a pass, in the order it logs them.
struct DepthInterval {
    int64_t fromMm = 0;
    int64_t toMm = 0;
    bool operator==(const DepthInterval&) const = default;
};

// What a job adds to the ~Well names. Every field may be left unset; an unset number is unknown,
// never 0.
struct JobFields {
    std::optional<int64_t> run;          // the run number, 1 and up
    std::string engineer;
    std::string witness;                 // the client's representative
    std::string depthReference;          // what depths are measured from: "KB", "DF", "GL", ...
    std::optional<double> elevationM;    // of the depth reference above the datum, metres
    std::optional<DepthInterval> repeat; // the repeat pass after the main one
    std::filesystem::path mnemonics;     // the map of curve names (see mnemonic_map.h); empty: none
    double toleranceMm = DEFAULT_TOLERANCE_MM;  // on every ring residual of a calibration or check
    std::string ring1Id;                 // the calibration rings' own marks
    std::string ring2Id;
    std::optional<PaperSize> paper;      // unset: each output's own default

    static constexpr double DEFAULT_TOLERANCE_MM = 0.5;
    bool operator==(const JobFields&) const = default;
};

struct JobHeader {
    LasWell well;
    JobFields job;
};

// The ranges the fields keep to, in the options and in the file alike.
inline constexpr int64_t MAX_RUN_NUMBER = 2147483647;
inline constexpr double MAX_ELEVATION_M = 10000.0;   // above or below the datum: beyond any well site
inline constexpr double MAX_TOLERANCE_MM = 100.0;    // the tolerance is above 0 and at most this

// The file of the header in a job folder.
inline constexpr const char* JOB_HEADER_FILE = "job.json";

// A header that cannot be read or written: the message names the file and what is wrong with it.
class JobHeaderError : public OperatorError {
public:
    using OperatorError::OperatorError;
};

// What Qt's JSON reader says of a text it cannot read, in English as Qt's own English gives it and
// translated, for the problems it knows; another as Qt says it.
OperatorText JsonReason(const QJsonParseError& error);

// The header as the file holds it (UTF-8 JSON, ending in a line feed).
std::string FormatJobHeader(const JobHeader& header);
// Reads a header from the text of a file; `source` names the file in messages. Throws
// JobHeaderError for text that is no JSON (with the line), for a field of the wrong type or out
// of range, for a field this version does not know, and for a file of a later format version.
// A field left out is unset.
JobHeader ParseJobHeader(std::string_view text, const std::string& source);

// Writes the header whole: under a temporary name beside `file`, flushed to the disk, then
// renamed over it, so that a reader finds the old header or the new one, never part of one.
// Throws JobHeaderError when it cannot (the old file is then left as it was).
void WriteJobHeader(const std::filesystem::path& file, const JobHeader& header);
// Throws JobHeaderError when the file cannot be read or holds no valid header.
JobHeader ReadJobHeader(const std::filesystem::path& file);

// "strip", "a4"; inline, for the option parser stands without the file's reader.
inline const char* PaperName(PaperSize paper) { return paper == PaperSize::A4 ? "a4" : "strip"; }
// false for anything but "strip" and "a4".
inline bool ParsePaperName(std::string_view name, PaperSize& paper)
{
    if (name != PaperName(PaperSize::A4) && name != PaperName(PaperSize::Strip)) return false;
    paper = name == PaperName(PaperSize::A4) ? PaperSize::A4 : PaperSize::Strip;
    return true;
}

}  // namespace kl58::host
