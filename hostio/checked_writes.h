// Writes to a file descriptor that check every step and give the system's reason for a failure:
// no short write, interruption or failed sync goes unnoticed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "hostio/operator_text.h"

namespace kl58::host {

// The system's reason for an errno value: in English the C locale's text ("No space left on
// device") whatever the environment's locale, translated for the reasons a crew can meet (a full
// or read-only disk, a file refused, a line that does not answer), the others as the C locale says.
OperatorText SystemReason(int error);
// The same of a failure the standard library reports; a code of another kind as its own message.
OperatorText SystemReason(const std::error_code& error);
// The same of a reason another part gave as its words ("No such file or directory" of a file that
// did not open): translated when it is one of those, else as it came.
OperatorText SystemReasonText(const std::string& text);
// Why `file` does not open for reading, in the C locale's words as SystemReason gives them; when it
// opens now, `words` (what the reader that failed said) as SystemReasonText takes them.
OperatorText ReadFailure(const std::string& file, const std::string& words);

// Writes all `length` bytes to `fd`, through short writes and interruptions. 0, or the errno of
// the write that failed; `written` (when given) gets the bytes that did reach the file.
int WriteAll(int fd, const void* bytes, size_t length, size_t* written = nullptr);
// As WriteAll, at `offset` in the file (the file position is left alone).
int WriteAllAt(int fd, const void* bytes, size_t length, int64_t offset);
// fdatasync: 0, or its errno. A file that cannot be synced by its nature (a pipe, a device:
// EINVAL) counts as synced.
int SyncData(int fd);

}  // namespace kl58::host
