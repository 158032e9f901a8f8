// The checks of a job in the calibration rings. The certificate's check, made by calibrate right
// after the save, is kept in the job (calibration.json) with its tolerance and rings' marks. The
// after-survey check (loghost check) puts the simulated tool in the two rings with the
// coefficients Setup loads for it (nothing is saved) and reports per arm and ring the median raw
// radius, the calibrated median, the residual and the drift against the certificate's check kept
// in the job, with the verdict against the tolerance; with --job it is kept there (check.json).
#pragma once

#include <string>

#include "hostio/certificate.h"
#include "hostio/check_record.h"
#include "host/driver_module.h"
#include "host/host_error.h"
#include "host/host_options.h"

namespace kl58::host {

// The options of a calibration in a job: the folder made, its header written, the certificate in
// the folder unless named. Without --job, the options as given. Throws HostError, JobHeaderError.
HostOptions CalibrationOfJob(const HostOptions& o);
// The certificate's check kept in the job (nothing without --job). Throws std::runtime_error.
void KeepCalibrationInJob(const HostOptions& o, const CertificateData& d, const RunConsole& console);

CheckRecord CheckRecordOf(const CertificateData& d);

// The report of an after-survey check, UTF-8 lines in the host's language. `reference` null: no
// certificate's check to take the drift against.
std::string AfterSurveyCheckText(const CheckRecord& check, const CheckRecord* reference);

// The certificate's check kept in the job folder, when it is of this instrument; else none.
std::optional<CheckRecord> CertificateCheckOfJob(const std::filesystem::path& folder, const std::string& number);

// loghost check. Throws HostError when the check cannot be made; a check that fails its tolerance
// is reported, with FAIL, and is no error of the run.
CheckRecord RunAfterSurveyCheck(const HostOptions& o, const DriverModule& module, const RunConsole& console);

}  // namespace kl58::host
