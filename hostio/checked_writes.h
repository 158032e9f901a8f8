// Writes to a file descriptor that check every step and give the system's reason for a failure:
// no short write, interruption or failed sync goes unnoticed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kl58::host {

// The system's text for an errno value ("No space left on device").
std::string SystemReason(int error);

// Writes all `length` bytes to `fd`, through short writes and interruptions. 0, or the errno of
// the write that failed; `written` (when given) gets the bytes that did reach the file.
int WriteAll(int fd, const void* bytes, size_t length, size_t* written = nullptr);
// As WriteAll, at `offset` in the file (the file position is left alone).
int WriteAllAt(int fd, const void* bytes, size_t length, int64_t offset);
// fdatasync: 0, or its errno. A file that cannot be synced by its nature (a pipe, a device:
// EINVAL) counts as synced.
int SyncData(int fd);

}  // namespace kl58::host
