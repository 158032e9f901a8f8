// Reads a program image as the instrument does while it is being loaded, one line at a time, and
// says precisely what is wrong with it: which line, which byte, and why. Pure: lines in, findings
// and the parsed sections out, so the simulated instrument can run it as the lines arrive and a
// test can run it over a table. It knows the load format, not the driver: nothing here is shared
// with the module, so a fault in the module's image cannot hide behind the same fault here.
//
// Format: an opening escape (1B 1B 69); sections, each a header ("@DA": words of 4 hex digits,
// "@PA": words of 6), an address of 4 hex digits, one or more words and a check record "#123" plus
// 8 hex digits holding the sum of address and words modulo 2^32; a closing escape (1B 1B 6F).
// Hex digits are 0-9 and upper-case A-F. Lines carry no terminator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kl58 {

enum class ImageFault : int32_t {
    MissingOpenEscape,   // the first line is not the opening escape
    MissingCloseEscape,  // the upload ended before the closing escape
    MissingLine,         // a section without its address or check record; fewer lines than expected
    ExtraLine,           // a line after the closing escape; more lines than expected
    UnexpectedLine,      // a line of a kind that cannot stand where it is
    TerminatorByte,      // the line ends in NUL, CR or LF; the rest of it is read without them
    WrongLength,         // an address, word or check record with the wrong number of bytes
    BadDigit,            // a byte that is not 0-9 or A-F (lower case is a bad digit too)
    EmptySection,        // a check record straight after the address
    WrongSum,            // the check record differs from the sum of the address and the words
};

// Lower-case words for messages: "wrong sum".
const char* FaultName(ImageFault fault);

struct ImageError {
    int32_t line;        // index of the line in the upload, 0 first
    int32_t column;      // index of the offending byte in the line, -1 for the line as a whole
    ImageFault fault;
    std::string detail;  // for a person: what was expected, what came
};

// "line 36, byte 1: bad digit: ..." for test failures and the simulator's log.
std::string Describe(const ImageError& error);

enum class SectionKind : int32_t {
    Data,     // "@DA", words of 4 hex digits
    Program,  // "@PA", words of 6 hex digits
};

struct SectionWord {
    int32_t line;
    std::string text;  // as received, terminators removed
    uint32_t value;    // 0 unless readable
    bool readable;     // the right length and only valid digits
};

// One section as far as it has arrived.
struct ImageSection {
    SectionKind kind;
    int32_t headerLine;
    int32_t addressLine = -1;  // -1: no address arrived
    uint32_t address = 0;
    std::vector<SectionWord> words;
    int32_t checkLine = -1;    // -1: no check record arrived
    uint32_t checkValue = 0;
    uint32_t sum = 0;          // address and readable words, modulo 2^32
    bool verified = false;     // everything readable and the check record equal to the sum
};

// Fed the lines in upload order, then told that the upload has ended. Findings are reported on
// the line where they become certain: a wrong sum on the check record, a missing check record on
// the line that arrives in its place, a missing closing escape at the end of the upload. After a
// finding it reads on as the instrument would, so one fault does not bury the rest in echoes.
class ImageChecker {
public:
    static constexpr int32_t ANY_LINE_COUNT = -1;

    // With a line count the end of the upload also reports lines missing or in excess of it,
    // which catches faults that the sums cannot see (a dropped or repeated zero word).
    explicit ImageChecker(int32_t expectedLineCount = ANY_LINE_COUNT);

    // One line as received, without a terminator. Returns false if it raised a finding.
    bool Feed(std::string_view line);
    // The upload is over: reports what never arrived.
    void EndOfUpload();

    bool Ok() const { return m_errors.empty(); }
    bool Ended() const { return m_ended; }
    int32_t LinesFed() const { return m_lineCount; }
    const std::vector<ImageError>& Errors() const { return m_errors; }
    const std::vector<ImageSection>& Sections() const { return m_sections; }

private:
    // Resync: a stray line stood where a section should begin; what follows it, up to the next
    // header or the closing escape, belongs to it and is skipped without further findings.
    enum class Expect { OpenEscape, HeaderOrClose, Address, Words, Resync, Nothing };
    enum class LineKind { OpenEscape, CloseEscape, DataHeader, ProgramHeader, OtherHeader, Check, Field };

    void Take(int32_t index, LineKind kind, std::string_view text);
    void OpenSection(int32_t index, LineKind kind);
    void TakeAddress(int32_t index, std::string_view text);
    void TakeWord(int32_t index, std::string_view text);
    void TakeCheck(int32_t index, std::string_view text);
    void ReportMissing(int32_t index, const char* what);
    void Report(int32_t line, int32_t column, ImageFault fault, std::string detail);
    bool ReadHex(int32_t index, std::string_view text, std::size_t offset, std::size_t digits,
                 const char* what, uint32_t& value);

    int32_t m_expectedLineCount;
    int32_t m_lineCount = 0;
    bool m_ended = false;
    Expect m_expect = Expect::OpenEscape;
    std::vector<ImageError> m_errors;
    std::vector<ImageSection> m_sections;
};

// The whole upload at once: feeds every line, ends the upload and returns the findings.
std::vector<ImageError> CheckImage(const std::vector<std::string>& lines,
                                   int32_t expectedLineCount = ImageChecker::ANY_LINE_COUNT);

}  // namespace kl58
