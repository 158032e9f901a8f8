// A fault put on the way between the host and the instrument, for tests of what the host does
// when an upload goes wrong: one program line of the first upload dropped, or altered so that
// its check no longer holds. The driver and the tool are never told; only the bytes change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kl58::host {

enum class LinkFaultKind : int32_t {
    None,
    DropLine,   // the line never reaches the tool
    AlterLine,  // one byte of the line changes on the way
};

struct LinkFault {
    LinkFaultKind kind = LinkFaultKind::None;
    int32_t line = 0;  // index of the program line in the upload, 0 first
};

// "drop-line:N" or "alter-line:N"; false for anything else.
bool ParseLinkFault(std::string_view text, LinkFault& out);
std::string DescribeLinkFault(const LinkFault& fault);

// Applies the fault to the commands as they pass, counting program lines from each "newpribor";
// only the first upload is damaged, so a repeated bring-up goes through.
class LinkFaultInjector {
public:
    explicit LinkFaultInjector(const LinkFault& fault) : m_fault(fault) {}

    // False when the command is to be dropped; `payload` may be changed in place.
    bool Pass(int32_t code, std::vector<uint8_t>& payload);
    bool Applied() const { return m_applied; }

private:
    LinkFault m_fault;
    int32_t m_linesSeen = 0;
    bool m_uploading = false;
    bool m_applied = false;
};

}  // namespace kl58::host
