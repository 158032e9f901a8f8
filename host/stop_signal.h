// SIGINT and SIGTERM stop a run the way a failure does: the handler only notes the signal; the
// event loop sees it and unwinds the run, so that every output is cleaned up (see OutputFiles).
#pragma once

#include "host/host_error.h"

namespace kl58::host {

// Thrown by the event loop once a stop signal has arrived.
class RunStopped : public HostError {
public:
    explicit RunStopped(int signal);
    int Signal() const { return m_signal; }

private:
    int m_signal;
};

void InstallStopSignals();
// The stop signal that has arrived, or 0.
int StopSignalArrived();
// Throws RunStopped when SIGINT or SIGTERM has arrived.
void ThrowIfStopped();

}  // namespace kl58::host
