#include "hostio/background_sync.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kl58::host {

BackgroundSync::BackgroundSync(int fd) : m_fd(fd), m_thread([this] { Run(); }) {}

BackgroundSync::~BackgroundSync()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void BackgroundSync::Request()
{
    {
        const std::lock_guard lock(m_mutex);
        m_requested = true;
    }
    m_changed.notify_all();
}

std::optional<std::string> BackgroundSync::Failure()
{
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

void BackgroundSync::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_requested || m_stopping; });
        if (m_stopping || m_failure) return;
        m_requested = false;
        lock.unlock();
        const bool synced = fdatasync(m_fd) == 0;
        const std::string reason = synced ? std::string() : std::strerror(errno);
        lock.lock();
        if (!synced) m_failure = reason;
    }
}

}  // namespace kl58::host
