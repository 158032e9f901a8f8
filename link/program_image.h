// The program the instrument runs, as the 620 text lines the sequencer uploads after "newpribor":
// an opening escape, five sections in a line-oriented hexadecimal load format, a closing escape.
// The driver sends each line byte for byte and never parses it; its meaning lies with the tool.
#pragma once

#include <cstdint>

#include "kl58r/tool_protocol.h"

namespace kl58 {

// One line of the image. The bytes are exactly what goes out with CMD_PROGRAM_LINE: no terminator
// is counted and none may be sent. Lines with the same text share one text.
struct ProgramLine {
    const char* text;  // `length` bytes, ASCII except the control bytes of the two escape lines
    uint8_t length;    // bytes, 3 to 12
};

// Read-only, indexed 0 to PROGRAM_LINE_COUNT - 1 in upload order; the download ends when the
// last has gone out.
extern const ProgramLine ProgramImage[PROGRAM_LINE_COUNT];

}  // namespace kl58
