// A job kept in one folder (loghost log --job DIR): the header, job.json, written whole before
// the first pass and again at the end with the day of the run; each pass's recording and LAS file
// (the main pass's plot and PDF beside them) under the pass's name; the repeatability of a repeat
// pass; the checks in the rings. An output named on the command line goes where it names.
// docs/job-folder.md lists the files.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "host/caliper_log.h"
#include "host/host_error.h"
#include "host/host_options.h"
#include "hostio/job_header.h"

namespace kl58::host {

// The passes of a job, by the names their files take.
inline constexpr const char* MAIN_PASS = "main";
inline constexpr const char* REPEAT_PASS = "repeat";
inline constexpr const char* REPEATABILITY_FILE = "repeatability.json";
inline constexpr const char* CERTIFICATE_FILE = "certificate.pdf";
inline constexpr const char* LOG_PRINT_FILE = "log-print.pdf";

// The file of a pass in the job folder: "main.las", "repeat.tlm".
std::filesystem::path PassFile(const HostOptions& o, const char* pass, const char* extension);

// The options with what the job's header (when the folder has one) holds for every header
// option the command line does not give: a later command of the job keeps the job's fields.
// Throws JobHeaderError when the header cannot be read.
HostOptions WithJobHeader(const HostOptions& o);

// The header the options give.
JobHeader JobHeaderOf(const HostOptions& o);

// The options of the job as OpenJob gives them, nothing written yet. Throws as OpenJob does.
HostOptions JobOptions(const HostOptions& o);

// The folder made, its header written, the client's map of curve names read (MnemonicMapError
// with the line when it cannot be used), and the ~Parameter lines of its LAS files put in the
// options. Throws HostError, JobHeaderError.
HostOptions OpenJob(const HostOptions& o);

// The folder made (when missing) and the header the options give written in it. Throws HostError,
// JobHeaderError.
void MakeJobFolder(const HostOptions& o);

// The options of a pass of the job: its outputs in the folder unless named on the command line;
// the repeat pass over the repeat interval, with a recording and a LAS file of its own.
HostOptions PassOfJob(const HostOptions& job, const char* pass);

// A logging job: the main pass, then the repeat pass and its repeatability when one is asked for,
// then the header again. `runPass` runs one pass as the terminal runs it; the driver module's
// version goes into the passes' records.
CaliperLogResult RunLoggingJob(const HostOptions& o, const std::string& moduleVersion, const std::function<CaliperLogResult(const HostOptions&)>& runPass,
                               const RunConsole& console);

}  // namespace kl58::host
