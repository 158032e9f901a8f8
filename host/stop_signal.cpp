#include "host/stop_signal.h"

#include <csignal>
#include <cstring>
#include <string>

namespace kl58::host {
namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void NoteStop(int signal)
{
    g_signal = signal;
    // A second signal ends the process at once, for a run that no longer reaches its loop.
    std::signal(signal, SIG_DFL);
}

}  // namespace

RunStopped::RunStopped(int signal)
    : HostError(std::string("stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                ": nothing was written; files that were there are left as they were"),
      m_signal(signal)
{
}

void InstallStopSignals()
{
    std::signal(SIGINT, NoteStop);
    std::signal(SIGTERM, NoteStop);
}

int StopSignalArrived() { return g_signal; }

void ThrowIfStopped()
{
    if (g_signal != 0) throw RunStopped(g_signal);
}

}  // namespace kl58::host
