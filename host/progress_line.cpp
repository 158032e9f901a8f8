#include "host/progress_line.h"

#include <unistd.h>

#include <limits>

namespace kl58::host {
namespace {

constexpr int FULL = 100;
constexpr int LINE_EVERY = 10;  // percent between lines when the output is no terminal

}  // namespace

ProgressLine::ProgressLine(std::string what, std::FILE* out)
    : m_what(std::move(what)), m_out(out), m_terminal(isatty(fileno(out)) != 0)
{
}

void ProgressLine::Show(int64_t done, int64_t total)
{
    if (total <= 0) return;
    // Called on every step of a run: within the counts of the same whole percentage as the last
    // call nothing changes, and that is known without a 64-bit division (a library call on i386).
    if (total == m_rangeTotal && done >= m_rangeFirst && done < m_rangeEnd) return;
    const int percent = static_cast<int>(done >= total ? FULL : done * FULL / total);
    m_rangeTotal = total;
    m_rangeFirst = percent == FULL ? total : (percent * total + FULL - 1) / FULL;
    m_rangeEnd = percent == FULL ? std::numeric_limits<int64_t>::max() : ((percent + 1) * total + FULL - 1) / FULL;
    if (percent == m_shown) return;
    if (!m_terminal && m_shown >= 0 && percent / LINE_EVERY == m_shown / LINE_EVERY) return;
    m_shown = percent;
    std::fprintf(m_out, m_terminal ? "\r%s: %3d%%" : "%s: %d%%\n", m_what.c_str(), percent);
    std::fflush(m_out);
}

void ProgressLine::Done()
{
    if (m_shown < 0) return;
    if (m_shown != FULL) Show(1, 1);
    if (m_terminal) std::fputc('\n', m_out);
    std::fflush(m_out);
    m_shown = -1;
}

}  // namespace kl58::host
