/*
 * Reads a fault from text and applies it once to the commands passing through. Each command goes
 * through Pass in sending order: a load-begin command starts the count of program lines, and the
 * line at the chosen index is dropped or altered. The result tells the caller whether to send the
 * command on, and once the fault has been applied all later commands pass unchanged.
 */
#include "host/link_fault.h"

#include <charconv>

#include "kl58r/tool_protocol.h"

namespace kl58::host {
namespace {

constexpr std::string_view DROP_PREFIX = "drop-line:";
constexpr std::string_view ALTER_PREFIX = "alter-line:";

// A different hexadecimal digit, so that the line still reads but its sum no longer holds.
uint8_t OtherDigit(uint8_t byte) { return byte == '0' ? '1' : '0'; }

}  // namespace

bool ParseLinkFault(std::string_view text, LinkFault& out)
{
    LinkFault fault;
    std::string_view number;
    if (text.starts_with(DROP_PREFIX)) {
        fault.kind = LinkFaultKind::DropLine;
        number = text.substr(DROP_PREFIX.size());
    } else if (text.starts_with(ALTER_PREFIX)) {
        fault.kind = LinkFaultKind::AlterLine;
        number = text.substr(ALTER_PREFIX.size());
    } else {
        return false;
    }
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fault.line);
    // The number must take up the whole rest of the text: "drop-line:12" gives 12, while
    // "drop-line:12x", "drop-line:" and "drop-line:-1" are refused, with `out` left as it was.
    if (error != std::errc() || end != number.data() + number.size() || fault.line < 0) return false;
    out = fault;
    return true;
}

std::string DescribeLinkFault(const LinkFault& fault)
{
    switch (fault.kind) {
    case LinkFaultKind::None: return "none";
    case LinkFaultKind::DropLine: return "program line " + std::to_string(fault.line) + " dropped";
    case LinkFaultKind::AlterLine: return "program line " + std::to_string(fault.line) + " altered";
    }
    return "unknown";
}

bool LinkFaultInjector::Pass(int32_t code, std::vector<uint8_t>& payload)
{
    if (m_fault.kind == LinkFaultKind::None || m_applied) return true;
    if (code == CMD_LOAD_BEGIN) {
        m_uploading = true;
        // Each begin restarts the count, so an upload that ended before the chosen line leaves the
        // fault for the next one.
        m_linesSeen = 0;
        return true;
    }
    if (code != CMD_PROGRAM_LINE || !m_uploading) return true;
    if (m_linesSeen++ != m_fault.line) return true;
    m_applied = true;
    if (m_fault.kind == LinkFaultKind::DropLine) return false;
    if (!payload.empty()) payload.back() = OtherDigit(payload.back());
    return true;
}

}  // namespace kl58::host
