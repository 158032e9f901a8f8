// The ~Parameter lines of a job's LAS files: the instrument, the run and the depth reference, the
// people, the hole and the pass, and the calibration the log was made with (its date, its kind and
// its verdict against the tolerance). A value that is not known is written empty, never as 0.
//
// Mnemonics, standard LAS ones where they exist: SERN (serial number), RUN, LMF (log measured
// from: the depth reference), EREF (elevation of the depth reference), with EKB, EDF or EGL as
// well when the reference is the kelly bushing, the drill floor or the ground level, ENGI, WITN,
// BS (bit size); and the host's own, as LAS names none: CSGD (casing outer diameter), LSPD
// (logging speed), CDAT, CKIN, CTOL and CVRD (the calibration's date, kind, tolerance and
// verdict). docs/job-folder.md says why.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hostio/job_header.h"
#include "hostio/las_header.h"

namespace kl58::host {

// Whether the calibration's check in the rings kept within the tolerance on every residual.
enum class CalibrationOutcome { Pass, Fail };

struct JobLasFacts {
    std::string instrumentNumber;  // UTF-8
    JobFields job;
    double bitSizeMm = 0.0;
    double casingMm = 0.0;                  // 0: no casing given
    double speedMPerH = 0.0;
    std::string calibrationDate;            // UTF-8, as the calibration library gives it; empty: unknown
    std::string calibrationKind;            // "measured", "typed"; empty: unknown
    std::optional<CalibrationOutcome> verdict;  // none: the calibration was not checked in the rings
};

// The verdict's word in the file: "PASS" or "FAIL".
const char* OutcomeName(CalibrationOutcome outcome);

std::vector<LasParameter> JobLasParameters(const JobLasFacts& facts);

}  // namespace kl58::host
