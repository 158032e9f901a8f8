// A check of the tool in the two calibration rings as a job keeps it: the certificate's check
// made after a field calibration was saved (calibration.json), and the after-survey check made
// when the tool is out of the hole again (check.json). Each holds the instrument, when, the
// coefficients in use, per ring its radius and mark and per arm the medians, the tolerance and
// the verdict.
// Written whole (as OutputDevice writes) in UTF-8 JSON; described in docs/job-folder.md.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "hostio/operator_text.h"

#include "hostio/certificate.h"
#include "hostio/job_parameters.h"

namespace kl58::host {

inline constexpr const char* CALIBRATION_CHECK_FILE = "calibration.json";
inline constexpr const char* AFTER_SURVEY_CHECK_FILE = "check.json";

struct CheckRecord {
    std::string instrumentNumber;          // UTF-8
    std::string calibrated;                // the calibration's date as DocumentDateTime writes it; empty: none
    std::string checked;                   // when the check was made, likewise
    ArmCoefficients coefficients;          // in use during the check
    std::array<RingCheck, 2> rings;
    std::array<std::string, 2> ringIds;    // the rings' marks; empty: not given
    double toleranceMm = JobFields::DEFAULT_TOLERANCE_MM;
};

// PASS when every residual of both rings lies within the tolerance (a residual that is no
// number fails).
CalibrationOutcome JudgeCheck(const std::array<RingCheck, 2>& rings, double toleranceMm);

// Per ring and arm: this check's calibrated median minus the reference check's, mm; none when
// the reference was made in rings of other radii, so that the medians do not compare.
std::optional<std::array<std::array<double, ARM_COUNT>, 2>> DriftOf(const CheckRecord& check, const CheckRecord& reference);

class CheckRecordError : public OperatorError {
public:
    using OperatorError::OperatorError;
};

// Throws std::runtime_error naming the file when it cannot be written (the old one then stays).
void WriteCheckRecord(const std::filesystem::path& file, const CheckRecord& record);
// Throws CheckRecordError naming the file and the field when it cannot be read.
CheckRecord ReadCheckRecord(const std::filesystem::path& file);

}  // namespace kl58::host
