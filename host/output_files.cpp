#include "host/output_files.h"
#include "hostio/checked_writes.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "host/host_error.h"

namespace kl58::host {
namespace {

constexpr mode_t FILE_MODE = 0644;

}  // namespace


OutputFiles::~OutputFiles()
{
    if (m_committed) return;
    for (const Output& o : m_outputs) {
        if (o.temporary.empty()) continue;
        std::error_code error;
        if (o.keep) {
            std::filesystem::rename(o.temporary, o.target, error);
            if (!error) continue;
        }
        std::filesystem::remove(o.temporary, error);
    }
}

std::filesystem::path OutputFiles::Add(const std::filesystem::path& target)
{
    for (const Output& o : m_outputs) {
        if (SameFile(o.target, target) && !WrittenDirectly(target)) {
            throw HostError("the same file " + target.string() + " is given for two outputs: name each output its own file");
        }
    }
    if (std::filesystem::is_directory(target)) throw HostError(target.string() + " is a folder: name a file to write");
    Output out{target, {}, false};
    if (!WrittenDirectly(target)) {
        std::string pattern = target.string() + ".tmp-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) throw HostError("cannot write " + target.string() + ": " + SystemReason(errno));
        fchmod(fd, FILE_MODE);
        ::close(fd);
        out.temporary = pattern;
    }
    m_outputs.push_back(out);
    return out.temporary.empty() ? out.target : out.temporary;
}

std::filesystem::path OutputFiles::PathOf(const std::filesystem::path& target) const
{
    for (const Output& o : m_outputs) {
        if (o.target == target) return o.temporary.empty() ? o.target : o.temporary;
    }
    throw HostError(target.string() + " is not an output of this run");
}

void OutputFiles::KeepOnFailure(const std::filesystem::path& target)
{
    for (Output& o : m_outputs) {
        if (o.target == target) o.keep = true;
    }
}

void OutputFiles::Commit()
{
    for (Output& o : m_outputs) {
        if (o.temporary.empty()) continue;
        std::error_code error;
        std::filesystem::rename(o.temporary, o.target, error);
        if (error) throw HostError("cannot put " + o.target.string() + " in place: " + error.message());
        o.temporary.clear();
    }
    m_committed = true;
}

}  // namespace kl58::host
