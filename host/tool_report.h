// What the tool says of itself (its report: "program loaded: 620 lines, 5 sections verified"), in
// the crew's language: the tool sends plain English words, in the host's own process or over a
// line alike, and the host knows their forms.
#pragma once

#include <string>

#include "hostio/operator_text.h"

namespace kl58::host {

// The report in the forms the tool and the tool's line use, each number, byte and name in it as it
// came; a report of another form as it is.
OperatorText ToolReport(const std::string& report);

}  // namespace kl58::host
