// A percentage on stderr while long work runs: rewritten in place on a terminal, one line per
// tenth otherwise (a log file then reads "logging: 10%", "logging: 20%", ...).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kl58::host {

class ProgressLine {
public:
    ProgressLine(std::string what, std::FILE* out = stderr);

    // Shows `done` of `total` when the whole percentage changed; total 0 shows nothing.
    void Show(int64_t done, int64_t total);
    // Ends the line (100% when all was done).
    void Done();

private:
    std::string m_what;
    std::FILE* m_out;
    bool m_terminal;
    int m_shown = -1;
    // The counts of `m_rangeTotal` that give the percentage of the last call: from first to end.
    int64_t m_rangeTotal = 0;
    int64_t m_rangeFirst = 0;
    int64_t m_rangeEnd = 0;
};

}  // namespace kl58::host
