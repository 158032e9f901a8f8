#include "host/tool_report.h"

namespace kl58::host {
namespace {

// The forms, the longer of two that begin alike first: a report takes the first form that gives
// it word for word, and the words in a form's places are looked up among the forms again.
constexpr const char* TOOL_REPORTS[] = {
    // The program's upload.
    OperatorText::Form("program loaded: %1 lines, %2 sections verified"),
    OperatorText::Form("loading the program"),
    OperatorText::Form("powered up: no program"),
    OperatorText::Form("program upload rejected: section at line %1 not verified"),
    OperatorText::Form("program upload rejected: no sections"),
    OperatorText::Form("program upload rejected: %1 (and %2 more)"),
    OperatorText::Form("program upload rejected: %1"),
    OperatorText::Form("program upload interrupted after %1 of %2 lines by command %3"),
    // A finding of the upload's check: where, what, and the bytes it concerns.
    OperatorText::Form("line %1, byte %2: %3: %4"),
    OperatorText::Form("line %1: %2: %3"),
    OperatorText::Form("missing opening escape"),
    OperatorText::Form("missing closing escape"),
    OperatorText::Form("missing line"),
    OperatorText::Form("extra line"),
    OperatorText::Form("unexpected line"),
    OperatorText::Form("terminator byte"),
    OperatorText::Form("wrong length"),
    OperatorText::Form("bad digit"),
    OperatorText::Form("empty section"),
    OperatorText::Form("wrong sum"),
    OperatorText::Form("a line after the end of the upload"),
    OperatorText::Form("a line after the closing escape: %1"),
    OperatorText::Form("an unknown section header, received %1"),
    OperatorText::Form("expected a section header or the closing escape, received %1"),
    OperatorText::Form("expected the address, received %1"),
    OperatorText::Form("expected a word or the check record, received %1"),
    OperatorText::Form("a check record begins with \"#123\", received %1"),
    OperatorText::Form("expected %1, received %2"),
    OperatorText::Form("the %1 section opened at line %2 has no words"),
    OperatorText::Form("no %1 in the %2 section opened at line %3"),
    OperatorText::Form("check record %1, but the address and the %2 words of the section opened at line %3 sum to %4"),
    OperatorText::Form("the upload carried no lines"),
    OperatorText::Form("the upload ended after %1 lines without %2"),
    OperatorText::Form("the upload ended after %1 lines, %2 expected"),
    OperatorText::Form("the upload carried %1 lines, %2 expected"),
    OperatorText::Form("%1 ends in %2; lines go out without a terminator"),
    OperatorText::Form("%1 has %2 bytes; %3 has %4"),
    OperatorText::Form("%1 in %2 (%3); digits are 0-9 and upper-case %4"),
    // What the check reads in a line.
    OperatorText::Form("address"),
    OperatorText::Form("check record"),
    OperatorText::Form("an address"),
    OperatorText::Form("a check record"),
    OperatorText::Form("a word of an %1 section"),
    // A command the tool refused.
    OperatorText::Form("unknown command %1"),
    OperatorText::Form("command %1: %2 bytes announced without data"),
    OperatorText::Form("mode command: unknown mode word %1"),
    OperatorText::Form("mode command: bytes after the mode word are not zero: %1"),
    OperatorText::Form("mode command: %1 bytes, expected %2"),
    OperatorText::Form("parameter block: arm words 0 and 1 have opposite signs (%1, %2): %3"),
    OperatorText::Form("parameter block: %1 bytes, expected %2"),
    OperatorText::Form("load announcement: expected %1, got %2"),
    OperatorText::Form("program line %1 outside an upload"),
    OperatorText::Form("load end outside an upload: %1"),
    OperatorText::Form("load end: expected 01 08 09 00, got %1"),
    OperatorText::Form("finish: expected no payload, got %1 bytes"),
    OperatorText::Form("finish without a loaded program (tool %1)"),
    OperatorText::Form("nothing"),
    // The tool's states, as the refusal of a finish names them.
    OperatorText::Form("no program"),
    OperatorText::Form("loading"),
    OperatorText::Form("loaded"),
    OperatorText::Form("running"),
    OperatorText::Form("rejected"),
    // Where the tool stands on the surface.
    OperatorText::Form("in a ring of radius %1 mm"),
    OperatorText::Form("out of the ring"),
    // What the host's end of the line says in the tool's place.
    OperatorText::Form("the tool closed the line"),
    OperatorText::Form("no reply to a command sent %1 times; the tool had said nothing"),
    OperatorText::Form("no reply to a command sent %1 times; the tool's last word: %2"),
};

}  // namespace

OperatorText ToolReport(const std::string& report) { return OperatorText::Recognised(report, TOOL_REPORTS); }

}  // namespace kl58::host
