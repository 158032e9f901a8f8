// A file flushed to the disk (fdatasync) on a thread of its own while it is still being written,
// so that neither the writing nor the sync at the end waits for all of it at once. Request asks
// for a sync and returns at once; a request made while a sync runs is served by one more sync
// after it, however many came.
//
// Threads: Request, Failure and the destructor are called from one thread (the one that writes).
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kl58::host {

class BackgroundSync {
public:
    // `fd` stays the caller's and must stay open until the destructor has returned.
    explicit BackgroundSync(int fd);
    // Waits for a sync that runs; one only requested is dropped.
    ~BackgroundSync();
    BackgroundSync(const BackgroundSync&) = delete;
    BackgroundSync& operator=(const BackgroundSync&) = delete;

    void Request();
    // The system's text for the first sync that failed; after one, no more are made.
    std::optional<std::string> Failure();

private:
    void Run();

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_requested = false;
    bool m_stopping = false;
    std::optional<std::string> m_failure;
    std::thread m_thread;  // last: started once everything it uses is there
};

}  // namespace kl58::host
