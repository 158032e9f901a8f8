// The files a run writes, kept safe until the run has succeeded. Each output that is a regular
// file (or does not exist yet) is written under a temporary name beside its target; Commit
// renames them all over their targets at the end of a successful run. A run that ends otherwise
// (an error, or SIGINT/SIGTERM unwinding it) leaves every target as it was and removes the
// temporary files, except for an output kept on failure (the raw recording): that one goes in
// place under its own name only when the name is free, and otherwise beside it under a free name
// (X.interrupted-1.tlm, -2, ...), never over an earlier file. A device or a pipe such as
// /dev/null is written directly. Every temporary file is registered with the stop signals, whose
// second signal removes them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "hostio/path_checks.h"

namespace kl58::host {

// X.interrupted-N.ext beside X.ext: where an output kept on failure goes when X.ext is taken.
std::filesystem::path KeptName(const std::filesystem::path& target, int n);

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
    // Puts an output of a run that fails where it stays, at once (call once it holds what must
    // stay): its target when that name is free, else the first free X.interrupted-N.ext beside it.
    // Returns the path it now has. Throws HostError when it cannot be put anywhere (its temporary
    // file then stays, and is removed with the rest).
    std::filesystem::path Keep(const std::filesystem::path& target);
    // The raw data: the second stop signal, which ends the process at once, keeps it cut short
    // as Keep would (see RegisterTemporary) instead of removing it.
    void KeepIfKilled(const std::filesystem::path& target);
    // Renames every temporary file over its target. Throws HostError (the rest stay temporary
    // and are removed) when a rename fails.
    void Commit();
    // Commit has begun: from here on the outputs go in place whatever arrives.
    bool Committing() const { return m_committing; }

private:
    struct Output {
        std::filesystem::path target;
        std::filesystem::path temporary;  // empty: written directly, or already in place
    };
    std::vector<Output> m_outputs;
    bool m_committing = false;
    bool m_committed = false;
};

}  // namespace kl58::host
