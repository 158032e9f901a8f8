// The files a run writes, kept safe until the run has succeeded. Each output that is a regular
// file (or does not exist yet) is written under a temporary name beside its target; Commit
// renames them all over their targets at the end of a successful run. A run that ends otherwise
// (an error, or SIGINT/SIGTERM unwinding it) leaves every target as it was and removes the
// temporary files, except for outputs marked to be kept: those (the raw recording) are renamed
// into place anyway. A device or a pipe such as /dev/null is written directly.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "hostio/path_checks.h"

namespace kl58::host {

class OutputFiles {
public:
    OutputFiles() = default;
    // Removes the temporary files of a run that did not commit.
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Takes `target` as an output and returns the path to write it to. Throws HostError when the
    // same file is already an output of the run, or when no temporary file can be made beside it.
    std::filesystem::path Add(const std::filesystem::path& target);
    // Where an output taken by Add is written.
    std::filesystem::path PathOf(const std::filesystem::path& target) const;
    // An output renamed into place even when the run fails (call once it holds what must stay).
    void KeepOnFailure(const std::filesystem::path& target);
    // Renames every temporary file over its target. Throws HostError (the rest stay temporary
    // and are removed) when a rename fails.
    void Commit();

private:
    struct Output {
        std::filesystem::path target;
        std::filesystem::path temporary;  // empty: written directly
        bool keep = false;
    };
    std::vector<Output> m_outputs;
    bool m_committed = false;
};

}  // namespace kl58::host
