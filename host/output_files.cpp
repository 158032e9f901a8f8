/*
 * Stages the outputs of a run so that they appear under their own names only when it succeeds. Add
 * makes a temporary file beside each target and returns the path to write to; Commit renames them
 * all, and the destructor removes what was not committed. Keep rescues one output from a run that
 * is given up. An empty temporary path marks an output with nothing left to move or remove: it is
 * written directly, or already has its final name.
 */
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
#include "host/stop_signal.h"

namespace kl58::host {
namespace {

constexpr mode_t FILE_MODE = 0644;
// Free names tried beside a kept output whose own name is taken.
constexpr int MAX_KEPT_NAMES = 1000;

// The file at `from` given the name `to` only when no file has it: a hard link, which fails on
// a name that exists, then the old name removed. False with errno EEXIST when the name is taken.
bool RenameIfFree(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return false;
        // A file system without hard links: the name checked, then the rename.
        std::error_code error;
        // symlink_status does not follow links, so a link pointing nowhere counts as a taken name
        // too. errno is set by hand because Keep reads it to tell a taken name from a real
        // failure.
        if (std::filesystem::exists(std::filesystem::symlink_status(to, error))) {
            errno = EEXIST;
            return false;
        }
        return ::rename(from.c_str(), to.c_str()) == 0;
    }
    ::unlink(from.c_str());
    return true;
}

HostError NotAnOutput(const std::filesystem::path& target)
{
    return HostError(OperatorText::Say("%1 is not an output of this run").Arg(target.string()));
}

}  // namespace

// The number goes before the last extension: pass.rec with n = 2 becomes pass.interrupted-2.rec in
// the same folder.
std::filesystem::path KeptName(const std::filesystem::path& target, int n)
{
    std::filesystem::path name = target;
    name.replace_filename(target.stem().string() + ".interrupted-" + std::to_string(n) + target.extension().string());
    return name;
}


OutputFiles::~OutputFiles()
{
    if (m_committed) return;
    for (const Output& o : m_outputs) {
        if (o.temporary.empty()) continue;
        std::error_code error;
        // The error_code form keeps the destructor from throwing. The name is unregistered only
        // after the removal, so it stays registered while the file exists.
        std::filesystem::remove(o.temporary, error);
        UnregisterTemporary(o.temporary);
    }
}

std::filesystem::path OutputFiles::Add(const std::filesystem::path& target)
{
    for (const Output& o : m_outputs) {
        // Targets written directly may be given more than once.
        if (SameFile(o.target, target) && !WrittenDirectly(target)) {
            throw HostError(OperatorText::Say("the same file %1 is given for two outputs: name each output its own file").Arg(target.string()));
        }
    }
    if (std::filesystem::is_directory(target)) throw HostError(OperatorText::Say("%1 is a folder: name a file to write").Arg(target.string()));
    Output out{target, {}};
    if (!WrittenDirectly(target)) {
        // Beside the target, so that the later rename stays within one folder. mkstemp replaces
        // the X's in the string itself, which then holds the real name.
        std::string pattern = target.string() + ".tmp-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) throw HostError(OperatorText::Say("cannot write %1: %2").Arg(target.string()).Arg(SystemReason(errno)));
        // mkstemp makes the file readable by its owner only; the rename would carry that over to
        // the finished output.
        fchmod(fd, FILE_MODE);
        ::close(fd);
        out.temporary = pattern;
        RegisterTemporary(out.temporary);
    }
    m_outputs.push_back(out);
    return out.temporary.empty() ? out.target : out.temporary;
}

std::filesystem::path OutputFiles::PathOf(const std::filesystem::path& target) const
{
    // Compared as written, not by SameFile: a target added as a.las is not found as ./a.las.
    for (const Output& o : m_outputs) {
        if (o.target == target) return o.temporary.empty() ? o.target : o.temporary;
    }
    throw NotAnOutput(target);
}

void OutputFiles::KeepIfKilled(const std::filesystem::path& target)
{
    for (const Output& o : m_outputs) {
        if (o.target != target || o.temporary.empty()) continue;
        // The registration is replaced by one that carries the target. An unknown target is passed
        // over silently, unlike in PathOf and Keep.
        UnregisterTemporary(o.temporary);
        RegisterTemporary(o.temporary, target);
    }
}

std::filesystem::path OutputFiles::Keep(const std::filesystem::path& target)
{
    for (Output& o : m_outputs) {
        if (o.target != target) continue;
        if (o.temporary.empty()) return o.target;
        // Tries the target's own name first, then numbers 1 to 1000. An earlier file is not
        // overwritten.
        for (int n = 0; n <= MAX_KEPT_NAMES; ++n) {
            const std::filesystem::path name = n == 0 ? target : KeptName(target, n);
            if (RenameIfFree(o.temporary, name)) {
                UnregisterTemporary(o.temporary);
                // With the temporary cleared, neither Commit nor the destructor touches the kept
                // file.
                o.temporary.clear();
                return name;
            }
            if (errno != EEXIST) {
                throw HostError(OperatorText::Say("cannot keep %1 as %2: %3").Arg(o.temporary.string()).Arg(name.string()).Arg(SystemReason(errno)));
            }
        }
        throw HostError(OperatorText::Say("cannot keep %1: %2 and %3 names beside it are taken")
                            .Arg(o.temporary.string())
                            .Arg(target.string())
                            .Arg(MAX_KEPT_NAMES));
    }
    throw NotAnOutput(target);
}

void OutputFiles::Commit()
{
    m_committing = true;
    for (Output& o : m_outputs) {
        if (o.temporary.empty()) continue;
        std::error_code error;
        // The rename replaces an earlier file of that name.
        std::filesystem::rename(o.temporary, o.target, error);
        if (error) throw HostError(OperatorText::Say("cannot put %1 in place: %2").Arg(o.target.string()).Arg(SystemReason(error)));
        UnregisterTemporary(o.temporary);
        o.temporary.clear();
    }
    m_committed = true;
}

}  // namespace kl58::host
