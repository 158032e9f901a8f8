/*
 * Flags set under one mutex drive a worker loop that sleeps until one is raised and runs the sync
 * with the lock released, so a caller need not wait for the disk to set a flag. The loop ends at
 * the first failure, so m_failure is set at most once. Finish and the destructor both join, and
 * whichever comes second finds nothing to join.
 */
#include "hostio/background_sync.h"
#include "hostio/checked_writes.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace kl58::host {
namespace {

std::atomic<DataSyncCall> g_dataSync{&::fdatasync};

}  // namespace

DataSyncCall SetDataSyncCall(DataSyncCall call) { return g_dataSync.exchange(call ? call : &::fdatasync); }

BackgroundSync::BackgroundSync(int fd) : m_fd(fd), m_thread([this] { Run(); }) {}

BackgroundSync::~BackgroundSync()
{
    if (!m_thread.joinable()) return;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    m_thread.join();
}

void BackgroundSync::Request()
{
    // Told under the lock, as every change the thread waits for is.
    const std::lock_guard lock(m_mutex);
    m_requested = true;
    m_changed.notify_all();
}

std::optional<OperatorText> BackgroundSync::Failure()
{
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

std::optional<OperatorText> BackgroundSync::Finish()
{
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_finishing = true;
            m_changed.notify_all();
        }
        m_thread.join();
    }
    // The thread has ended: what it found is this thread's to read.
    return m_failure;
}

void BackgroundSync::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_requested || m_finishing || m_stopping; });
        if (m_stopping || m_failure || !m_requested) return;
        // Cleared before the sync, so a request made while it runs stays set and brings another
        // round.
        m_requested = false;
        lock.unlock();
        const bool synced = g_dataSync.load()(m_fd) == 0;
        // Saved before lock() or another call can change errno.
        const int error = errno;
        lock.lock();
        if (!synced) m_failure = SystemReason(error);
    }
}

}  // namespace kl58::host
