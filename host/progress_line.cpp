#include "host/progress_line.h"

#include <unistd.h>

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
    const int percent = static_cast<int>(done >= total ? FULL : done * FULL / total);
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
