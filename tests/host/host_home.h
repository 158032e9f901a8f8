// A scratch folder for one run of the host's programs, with its own settings and calibration
// store (XDG_CONFIG_HOME, XDG_DATA_HOME) and its own HOME inside, so that nothing a test runs can
// reach the real user's files; and the built programs to run in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/host_process.h"
#include "support/scratch_folder.h"

namespace kl58::test {

class HostHome : public ScratchFolder {
public:
    HostHome() : ScratchFolder("kl58-host")
    {
        for (const char* sub : {"config", "data", "home"}) std::filesystem::create_directories(folder / sub);
        environment = {
            {"XDG_CONFIG_HOME", (folder / "config").string()},
            {"XDG_DATA_HOME", (folder / "data").string()},
            {"HOME", (folder / "home").string()},
            {"QT_QPA_PLATFORM", "offscreen"},
        };
        // The programs find their tools on the PATH; a sanitizer build needs its options.
        for (const char* name : {"PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) environment[name] = value;
        }
    }

    ProgramRun Loghost(const std::vector<std::string>& args) const { return Run(KL58_LOGHOST, args); }
    ProgramRun Calibr(const std::vector<std::string>& args) const { return Run(KL58_CALIBR_TOOL, args); }
    ProgramRun Run(const std::string& program, const std::vector<std::string>& args, const StopRule& stop = {}) const
    {
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram(all, folder, environment, stop);
    }
    // The folder's files and their contents (the homes this fixture made left out), to compare
    // what a run left on disk with what was there before.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const std::string& name : OutputFiles()) {
            files[name] = std::filesystem::is_directory(folder / name) ? "(folder)" : Read(name);
        }
        return files;
    }

    std::filesystem::path Path(const std::string& name) const { return folder / name; }
    std::string Read(const std::string& name) const { return ReadFile(folder / name); }
    void Write(const std::string& name, const std::string& bytes) const { WriteFile(folder / name, bytes); }
    // Names of the files the runs left in the folder, besides the homes this fixture made.
    std::vector<std::string> OutputFiles() const
    {
        std::vector<std::string> out;
        for (const std::filesystem::path& entry : Entries()) {
            const std::string name = entry.string();
            if (name != "config" && name != "data" && name != "home") out.push_back(name);
        }
        return out;
    }

    std::map<std::string, std::string> environment;
};

}  // namespace kl58::test
