// loghost print: the log print of a job (DIR/log-print.pdf) made from the job folder's files:
// job.json, each pass's record and LAS file read back, the certificate's check and the
// after-survey check. It can be made again at any time from those files.
#pragma once

#include "host/host_error.h"
#include "host/host_options.h"
#include "hostio/log_print.h"

namespace kl58::host {

// What the print shows, read from the folder. Throws HostError and the files' errors naming the
// file that is missing or cannot be read.
LogPrintData ReadLogPrintData(const HostOptions& o);

// Throws as ReadLogPrintData does, and std::runtime_error when the PDF cannot be written.
void RunLogPrint(const HostOptions& o, const RunConsole& console);

}  // namespace kl58::host
