// SIGINT and SIGTERM stop a run the way a failure does: the handler only notes the signal; the
// event loop, and the long steps of the output phase between their pieces of work, see it and
// unwind the run, so that every output is cleaned up (see OutputFiles).
//
// A second signal ends the process at once, for a run that no longer reaches its loop: the
// handler first removes every temporary file the run has registered (with unlink, which a signal
// handler may call), so nothing half-written is left beside the targets; a recording is kept
// under a free name (with link, which never replaces a file).
#pragma once

#include <filesystem>

#include "host/host_error.h"

namespace kl58::host {

// Thrown once a stop signal has arrived, before any output was put in place.
class RunStopped : public HostError {
public:
    explicit RunStopped(int signal);
    int Signal() const { return m_signal; }

private:
    int m_signal;
};

// "SIGINT" or "SIGTERM".
const char* StopSignalName(int signal);

void InstallStopSignals();
// The stop signal that has arrived, or 0.
int StopSignalArrived();
// Throws RunStopped when SIGINT or SIGTERM has arrived.
void ThrowIfStopped();

// A temporary file the second signal removes; Unregister once it has been renamed or removed.
// With `keepAs`, the second signal keeps it instead (the raw recording, cut short): under that
// name when it is free, else under the first free X.interrupted-N.ext beside it.
// Paths longer than the handler's slots hold are not registered (the run still removes them).
void RegisterTemporary(const std::filesystem::path& path, const std::filesystem::path& keepAs = {});
void UnregisterTemporary(const std::filesystem::path& path);

}  // namespace kl58::host
