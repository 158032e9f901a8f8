// The logging runs of the host: a pass of the simulated tool through the driver (log), and a
// recorded pass converted again (replay). Both set the instrument up, let the bring-up run, feed
// the frames to the driver and write what it returns as a LAS file, a plot and a summary.
#pragma once

#include "host/driver_module.h"
#include "host/host_error.h"
#include "host/host_options.h"

namespace kl58::host {

// Exit codes of the runs.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// Throw HostError (and the errors of the files they write) when a run cannot be completed; an
// output file is then never left half-written.
void RunLog(const HostOptions& options, const DriverModule& module, const RunConsole& console);
void RunReplay(const HostOptions& options, const DriverModule& module, const RunConsole& console);

}  // namespace kl58::host
