// A failure of a run that the host reports to the operator in plain words and ends with.
#pragma once

#include <cstdio>
#include <stdexcept>

namespace kl58::host {

class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a run prints: its results and echoed messages, and its progress and complaints.
struct RunConsole {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

}  // namespace kl58::host
