#include "hostio/checked_writes.h"

#include <locale.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kl58::host {

// The reason in the words of the host's messages, which stay English whatever the locale: the C
// locale's text, never the environment's (a Russian text inside an English message helps nobody).
std::string SystemReason(int error)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    return c ? strerror_l(error, c) : std::strerror(error);
}

int WriteAll(int fd, const void* bytes, size_t length, size_t* written)
{
    const char* at = static_cast<const char*>(bytes);
    size_t done = 0;
    int error = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, at + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        // A write that took nothing and reported no error: the disk takes no more.
        if (n == 0) {
            error = ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (written) *written = done;
    return error;
}

int WriteAllAt(int fd, const void* bytes, size_t length, int64_t offset)
{
    const char* at = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, at, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        at += n;
        offset += n;
        length -= static_cast<size_t>(n);
    }
    return 0;
}

int SyncData(int fd)
{
    if (::fdatasync(fd) == 0) return 0;
    return errno == EINVAL ? 0 : errno;
}

}  // namespace kl58::host
