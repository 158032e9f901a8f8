// Runs one of the built programs as a person would from a shell: in a folder, with an
// environment of the test's choosing, capturing what it prints and how it exits.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kl58::test {

struct ProgramRun {
    int exitCode = -1;  // -1 when the program did not exit by itself
    std::string out;    // standard output
    std::string err;    // standard error

    std::string Transcript() const { return "exit " + std::to_string(exitCode) + "\n--- stdout\n" + out + "--- stderr\n" + err; }
};

// `args[0]` is the program's path. `environment` replaces the test's environment entirely, so
// no variable of the test process (or of the person running it) leaks into the run.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::filesystem::path& folder,
                      const std::map<std::string, std::string>& environment);

// As an operator who stops a run: `signal` is sent `times` times in a row, as soon as `when`
// holds for what the program has printed so far (looked at every few milliseconds while the
// program runs).
struct StopRule {
    int signal = 0;
    std::function<bool(const ProgramRun& sofar)> when;
    int times = 1;
};
ProgramRun RunProgram(const std::vector<std::string>& args, const std::filesystem::path& folder,
                      const std::map<std::string, std::string>& environment, const StopRule& stop);

}  // namespace kl58::test
