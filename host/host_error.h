// A failure of a run that the host reports to the operator in plain words and ends with: what()
// in the terminal's English, Text() for the console in the crew's language (a HostError made from
// a plain string shows it as it is).
#pragma once

#include <cstdio>

#include "hostio/operator_text.h"

namespace kl58::host {

class HostError : public OperatorError {
public:
    using OperatorError::OperatorError;
};

// Where a run prints: its results and echoed messages, and its progress and complaints.
struct RunConsole {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

}  // namespace kl58::host
