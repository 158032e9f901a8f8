// The terminal's logging runs: a pass of the simulated tool through the driver (log), and a
// recorded pass converted again (replay), each one LoggingJob driven step by step, its progress
// line and complaints on the error stream and what it wrote, with the summary, on the output.
#pragma once

#include "host/caliper_log.h"
#include "host/driver_module.h"
#include "host/host_error.h"
#include "host/host_options.h"

namespace kl58::host {

// Exit codes of the runs.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// Throw HostError (and the errors of the files they write) when a run cannot be completed; an
// output file is then never left half-written. Return what the log of the pass holds.
CaliperLogResult RunLog(const HostOptions& options, const DriverModule& module, const RunConsole& console);
CaliperLogResult RunReplay(const HostOptions& options, const DriverModule& module, const RunConsole& console);

}  // namespace kl58::host
