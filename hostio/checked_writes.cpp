#include "hostio/checked_writes.h"

#include <locale.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kl58::host {
namespace {

struct KnownReason {
    int error;
    const char* text;  // the C locale's words, as the C library gives them
};

// The reasons a crew can meet: the disk, the files, the line to the tool.
constexpr KnownReason KNOWN_REASONS[] = {
    {ENOSPC, OperatorText::Form("No space left on device")},
    {EDQUOT, OperatorText::Form("Disk quota exceeded")},
    {EACCES, OperatorText::Form("Permission denied")},
    {EPERM, OperatorText::Form("Operation not permitted")},
    {EROFS, OperatorText::Form("Read-only file system")},
    {ENOENT, OperatorText::Form("No such file or directory")},
    {ENOTDIR, OperatorText::Form("Not a directory")},
    {EISDIR, OperatorText::Form("Is a directory")},
    {EIO, OperatorText::Form("Input/output error")},
    {EEXIST, OperatorText::Form("File exists")},
    {ENAMETOOLONG, OperatorText::Form("File name too long")},
    {EMFILE, OperatorText::Form("Too many open files")},
    {ENFILE, OperatorText::Form("Too many open files in system")},
    {ECONNREFUSED, OperatorText::Form("Connection refused")},
    {ETIMEDOUT, OperatorText::Form("Connection timed out")},
    {EHOSTUNREACH, OperatorText::Form("No route to host")},
    {ENETUNREACH, OperatorText::Form("Network is unreachable")},
    {ECONNRESET, OperatorText::Form("Connection reset by peer")},
    {EPIPE, OperatorText::Form("Broken pipe")},
};

}  // namespace

// The reason in the words of the terminal's messages, which stay English whatever the locale: the
// C locale's text, never the environment's (a Russian text inside an English message helps
// nobody). A C library with other words for a known reason keeps its own, untranslated.
OperatorText SystemReason(int error)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string text = c ? strerror_l(error, c) : std::strerror(error);
    for (const KnownReason& known : KNOWN_REASONS) {
        if (known.error == error && text == known.text) return OperatorText::Say(known.text);
    }
    return OperatorText::Verbatim(text);
}

OperatorText SystemReasonText(const std::string& text)
{
    for (const KnownReason& known : KNOWN_REASONS) {
        if (text == known.text) return OperatorText::Say(known.text);
    }
    return OperatorText::Verbatim(text);
}

OperatorText ReadFailure(const std::string& file, const std::string& words)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return SystemReason(errno);
    ::close(fd);
    return SystemReasonText(words);
}

OperatorText SystemReason(const std::error_code& error)
{
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        return SystemReason(error.value());
    }
    return OperatorText::Verbatim(error.message());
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
