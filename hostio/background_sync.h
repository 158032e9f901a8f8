// A file flushed to the disk (fdatasync) on a thread of its own while it is still being written,
// so that neither the writing nor the sync at the end waits for all of it at once. Request asks
// for a sync and returns at once; a request made while a sync runs is served by one more sync
// after it, however many came.
//
// A failed sync is kept, and told by Failure and Finish: the system reports a failed write-back
// once, so a later sync of the same file may well succeed with the data lost.
//
// Threads: Request, Failure, Finish and the destructor are called from one thread (the one that
// writes).
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "hostio/operator_text.h"

namespace kl58::host {

// The call that flushes a file's data to the disk: fdatasync, unless a test has put one in its
// place that fails as a failing disk does. Process-wide; set it before a sync is requested, and
// put back the one returned afterwards.
using DataSyncCall = int (*)(int fd);
DataSyncCall SetDataSyncCall(DataSyncCall call);

class BackgroundSync {
public:
    // `fd` stays the caller's and must stay open until Finish or the destructor has returned.
    explicit BackgroundSync(int fd);
    // Waits for a sync that runs; one only requested is dropped (the file is being given up).
    ~BackgroundSync();
    BackgroundSync(const BackgroundSync&) = delete;
    BackgroundSync& operator=(const BackgroundSync&) = delete;

    void Request();
    // The system's reason for the first sync that failed so far; after one, no more are made.
    std::optional<OperatorText> Failure();
    // Serves a request still waiting, waits for the sync that runs and ends the thread; returns the
    // system's reason for the first sync that failed. No request is taken after it.
    std::optional<OperatorText> Finish();

private:
    void Run();

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_requested = false;
    bool m_finishing = false;  // serve what was requested, then end
    bool m_stopping = false;   // end without serving a request
    std::optional<OperatorText> m_failure;
    std::thread m_thread;  // last: started once everything it uses is there
};

}  // namespace kl58::host
