#include "host/stop_signal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "host/output_files.h"

namespace kl58::host {
namespace {

// A run has a handful of temporary files (LAS, plot, PDF, recording, truth file, the writers'
// own); the slots hold them with room to spare.
constexpr size_t SLOTS = 16;
constexpr size_t PATH_BYTES = 4096;
constexpr int EXIT_SIGNAL_BASE = 128;

constexpr size_t DIRENT_BUFFER_BYTES = 4096;
constexpr size_t KEPT_NAMES = 10;  // the name and X.interrupted-1 to -9

struct Slot {
    std::atomic<bool> used{false};
    char path[PATH_BYTES] = {};
    char folder[PATH_BYTES] = {};
    char name[PATH_BYTES] = {};  // the file's name in its folder
    // Kept under the first of these names that is free: empty when the file is removed. The
    // names are made when the file is registered, as a handler cannot build them.
    std::array<std::array<char, PATH_BYTES>, KEPT_NAMES> keepAs{};
};

// The kernel's directory entry, as getdents64 fills it.
struct KernelDirent {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

bool StartsWith(const char* text, const char* prefix)
{
    while (*prefix != 0) {
        if (*text++ != *prefix++) return false;
    }
    return true;
}

// Removes the file and what the writers made beside it under its name ("NAME.*": a writer that
// saves whole writes under a temporary name of its own beside the run's). Async-signal-safe:
// raw system calls only.
void RemoveWithCompanions(const Slot& slot)
{
    ::unlink(slot.path);
    const int folder = ::open(slot.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    alignas(KernelDirent) char buffer[DIRENT_BUFFER_BYTES];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const KernelDirent*>(buffer + at);
            const char* name = entry->name;
            if (StartsWith(name, slot.name) && name[std::strlen(slot.name)] == '.') ::unlinkat(folder, name, 0);
            at += entry->length;
        }
    }
    ::close(folder);
}

std::array<Slot, SLOTS> g_slots;
std::mutex g_slotsMutex;  // between the threads that register; the handler only reads
volatile std::sig_atomic_t g_signal = 0;

extern "C" void NoteStop(int signal)
{
    if (g_signal == 0) {
        g_signal = signal;
        return;
    }
    for (const Slot& slot : g_slots) {
        if (!slot.used.load()) continue;
        for (const auto& name : slot.keepAs) {
            if (name[0] == 0) break;
            if (::link(slot.path, name.data()) == 0) break;
        }
        RemoveWithCompanions(slot);
    }
    ::_exit(EXIT_SIGNAL_BASE + signal);
}

}  // namespace

const char* StopSignalName(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

RunStopped::RunStopped(int signal)
    : HostError(std::string("stopped by ") + StopSignalName(signal) +
                " before the run's files were complete: none of them was put in place, "
                "files that were there are left as they were"),
      m_signal(signal)
{
}

void InstallStopSignals()
{
    struct sigaction action {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int StopSignalArrived() { return g_signal; }

void ThrowIfStopped()
{
    if (g_signal != 0) throw RunStopped(g_signal);
}

void RegisterTemporary(const std::filesystem::path& path, const std::filesystem::path& keepAs)
{
    const std::filesystem::path whole = std::filesystem::absolute(path);
    const std::string text = whole.string();
    const std::string folder = whole.parent_path().string();
    const std::string name = whole.filename().string();
    if (text.size() >= PATH_BYTES) return;
    const std::lock_guard<std::mutex> lock(g_slotsMutex);
    for (Slot& slot : g_slots) {
        if (slot.used.load()) continue;
        std::memcpy(slot.path, text.c_str(), text.size() + 1);
        std::memcpy(slot.folder, folder.c_str(), folder.size() + 1);
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        for (size_t n = 0; n < KEPT_NAMES; ++n) {
            std::string kept;
            if (!keepAs.empty()) {
                const std::filesystem::path whole = std::filesystem::absolute(keepAs);
                kept = n == 0 ? whole.string() : KeptName(whole, static_cast<int>(n)).string();
            }
            if (kept.size() >= PATH_BYTES) kept.clear();
            std::memcpy(slot.keepAs[n].data(), kept.c_str(), kept.size() + 1);
        }
        slot.used.store(true);
        return;
    }
}

void UnregisterTemporary(const std::filesystem::path& path)
{
    const std::string text = std::filesystem::absolute(path).string();
    const std::lock_guard<std::mutex> lock(g_slotsMutex);
    for (Slot& slot : g_slots) {
        if (slot.used.load() && text == slot.path) {
            slot.used.store(false);
            return;
        }
    }
}

}  // namespace kl58::host
