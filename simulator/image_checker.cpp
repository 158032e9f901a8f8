/*
 * Checks an upload line by line with a small state machine. Feed strips trailing terminators,
 * sorts the line by its content into a LineKind and passes it to Take, which weighs that kind
 * against m_expect, the record of what may come next. Address, word and check lines fill the
 * section at the back of m_sections, while Report appends each finding to m_errors. EndOfUpload
 * must follow the last line, since what never arrived can be told only then; lines fed after it
 * are reported as extra.
 */
#include "simulator/image_checker.h"

#include <cstdio>
#include <utility>

namespace kl58 {
namespace {

constexpr char ESC = 0x1B;
constexpr char OPEN_ESCAPE_BYTES[] = {ESC, ESC, 'i'};
constexpr char CLOSE_ESCAPE_BYTES[] = {ESC, ESC, 'o'};
// The length is given because the arrays hold no terminating NUL.
constexpr std::string_view OPEN_ESCAPE(OPEN_ESCAPE_BYTES, sizeof OPEN_ESCAPE_BYTES);
constexpr std::string_view CLOSE_ESCAPE(CLOSE_ESCAPE_BYTES, sizeof CLOSE_ESCAPE_BYTES);
constexpr std::string_view DATA_HEADER = "@DA";
constexpr std::string_view PROGRAM_HEADER = "@PA";
constexpr char HEADER_MARK = '@';
constexpr std::string_view CHECK_PREFIX = "#123";
constexpr char CHECK_MARK = '#';

constexpr std::size_t ADDRESS_DIGITS = 4;
constexpr std::size_t DATA_WORD_DIGITS = 4;
constexpr std::size_t PROGRAM_WORD_DIGITS = 6;
constexpr std::size_t CHECK_DIGITS = 8;
constexpr int32_t WHOLE_LINE = -1;
constexpr int HEX_RADIX = 16;
constexpr unsigned char FIRST_PRINTABLE = 0x20;  // space
constexpr unsigned char DELETE = 0x7F;

// Bytes a sender may leave at the end of a line by mistake: a C terminator or a line break.
bool IsTerminator(char c) { return c == '\0' || c == '\r' || c == '\n'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The received bytes as a person can read them: control and non-ASCII bytes as \xHH.
std::string Printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Plain char may be signed, and 0xE9 would then reach snprintf as a negative int instead
        // of E9.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= FIRST_PRINTABLE && byte < DELETE) {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return "\"" + out + "\"";
}

std::string Hex8(uint32_t value) {
    // Eight digits hold the whole uint32_t range, so nothing is cut off; 0x1A becomes 0000001A,
    // the shape the digits of a check record have.
    char text[CHECK_DIGITS + 1];
    std::snprintf(text, sizeof text, "%0*X", static_cast<int>(CHECK_DIGITS), static_cast<unsigned>(value));
    return text;
}

std::string SectionName(SectionKind kind) {
    return std::string(kind == SectionKind::Data ? DATA_HEADER : PROGRAM_HEADER);
}

}  // namespace

const char* FaultName(ImageFault fault) {
    switch (fault) {
    case ImageFault::MissingOpenEscape: return "missing opening escape";
    case ImageFault::MissingCloseEscape: return "missing closing escape";
    case ImageFault::MissingLine: return "missing line";
    case ImageFault::ExtraLine: return "extra line";
    case ImageFault::UnexpectedLine: return "unexpected line";
    case ImageFault::TerminatorByte: return "terminator byte";
    case ImageFault::WrongLength: return "wrong length";
    case ImageFault::BadDigit: return "bad digit";
    case ImageFault::EmptySection: return "empty section";
    case ImageFault::WrongSum: return "wrong sum";
    }
    return "unknown fault";
}

std::string Describe(const ImageError& error) {
    std::string out = "line " + std::to_string(error.line);
    if (error.column != WHOLE_LINE) out += ", byte " + std::to_string(error.column);
    return out + ": " + FaultName(error.fault) + ": " + error.detail;
}

ImageChecker::ImageChecker(int32_t expectedLineCount) : m_expectedLineCount(expectedLineCount) {}

bool ImageChecker::Feed(std::string_view line) {
    // A line can raise more than one finding, so the result compares the count before and after.
    const std::size_t before = m_errors.size();
    const int32_t index = m_lineCount++;
    if (m_ended) {
        Report(index, WHOLE_LINE, ImageFault::ExtraLine, "a line after the end of the upload");
        return false;
    }
    std::size_t end = line.size();
    while (end > 0 && IsTerminator(line[end - 1])) --end;
    // For "AB\r\n" `end` is 2, so byte 2 is reported as the first terminator and the line is then
    // judged as AB. A line of terminators alone becomes empty and goes on as a Field.
    if (end < line.size()) {
        Report(index, static_cast<int32_t>(end), ImageFault::TerminatorByte,
               Printable(line) + " ends in " + Printable(line.substr(end)) +
                   "; lines go out without a terminator");
        line = line.substr(0, end);
    }

    // An address and a word can look alike, so both are Field and m_expect tells them apart. The
    // whole-line comparisons come before the test of the first character, or @DA would end up as
    // OtherHeader. For a check record the # alone decides here; TakeCheck tests the rest.
    LineKind kind = LineKind::Field;
    if (line == OPEN_ESCAPE) {
        kind = LineKind::OpenEscape;
    } else if (line == CLOSE_ESCAPE) {
        kind = LineKind::CloseEscape;
    } else if (line == DATA_HEADER) {
        kind = LineKind::DataHeader;
    } else if (line == PROGRAM_HEADER) {
        kind = LineKind::ProgramHeader;
    } else if (!line.empty() && line.front() == HEADER_MARK) {
        kind = LineKind::OtherHeader;
    } else if (!line.empty() && line.front() == CHECK_MARK) {
        kind = LineKind::Check;
    }
    Take(index, kind, line);
    return m_errors.size() == before;
}

// Calls itself at most one level deep: each inner call is made with m_expect at HeaderOrClose and
// a header or closing escape in hand, which that state handles without a further call.
void ImageChecker::Take(int32_t index, LineKind kind, std::string_view text) {
    const bool header = kind == LineKind::DataHeader || kind == LineKind::ProgramHeader;
    switch (m_expect) {
    case Expect::OpenEscape:
        // Advanced whatever the line is, so a bad opening is reported once.
        m_expect = Expect::HeaderOrClose;
        if (kind == LineKind::OpenEscape) return;
        Report(index, WHOLE_LINE, ImageFault::MissingOpenEscape,
               "expected 1B 1B 69, received " + Printable(text));
        // A header or the closing escape means the escape was dropped, so the line is read
        // for what it is; anything else is taken to be a garbled escape.
        if (header || kind == LineKind::CloseEscape) Take(index, kind, text);
        return;
    case Expect::HeaderOrClose:
        if (header) {
            OpenSection(index, kind);
        } else if (kind == LineKind::CloseEscape) {
            m_expect = Expect::Nothing;
        } else {
            Report(index, WHOLE_LINE, ImageFault::UnexpectedLine,
                   std::string(kind == LineKind::OtherHeader ? "an unknown section header"
                                                             : "expected a section header or the closing escape") +
                       ", received " + Printable(text));
            m_expect = Expect::Resync;
        }
        return;
    case Expect::Resync:
        if (header || kind == LineKind::CloseEscape) {
            m_expect = Expect::HeaderOrClose;
            Take(index, kind, text);
        }
        return;
    case Expect::Address:
    case Expect::Words:
        if (kind == LineKind::Field) {
            if (m_expect == Expect::Address) {
                TakeAddress(index, text);
            } else {
                TakeWord(index, text);
            }
        } else if (kind == LineKind::Check) {
            if (m_expect == Expect::Address) {
                // The section ends here without its check record being read, so checkLine stays -1
                // and verified stays false.
                ReportMissing(index, "address");
                m_expect = Expect::HeaderOrClose;
            } else {
                TakeCheck(index, text);
            }
        } else if (header || kind == LineKind::CloseEscape) {
            // Reported before Take, because a header pushes a new section and ReportMissing reads
            // the last one.
            ReportMissing(index, m_expect == Expect::Address ? "address" : "check record");
            m_expect = Expect::HeaderOrClose;
            Take(index, kind, text);
        } else {
            // m_expect is left alone, so the section goes on with the next line.
            Report(index, WHOLE_LINE, ImageFault::UnexpectedLine,
                   std::string("expected ") +
                       (m_expect == Expect::Address ? "the address" : "a word or the check record") +
                       ", received " + Printable(text));
        }
        return;
    case Expect::Nothing:
        Report(index, WHOLE_LINE, ImageFault::ExtraLine,
               "a line after the closing escape: " + Printable(text));
        return;
    }
}

void ImageChecker::OpenSection(int32_t index, LineKind kind) {
    ImageSection section;
    section.kind = kind == LineKind::DataHeader ? SectionKind::Data : SectionKind::Program;
    section.headerLine = index;
    m_sections.push_back(std::move(section));
    // Address is entered only here and Words only from Address, so wherever m_sections.back() is
    // used a section exists.
    m_expect = Expect::Address;
}

void ImageChecker::TakeAddress(int32_t index, std::string_view text) {
    ImageSection& section = m_sections.back();
    section.addressLine = index;
    // Moves on even if the address is unreadable; otherwise the next word would be taken for the
    // address.
    m_expect = Expect::Words;
    if (ReadHex(index, text, 0, ADDRESS_DIGITS, "an address", section.address)) {
        // The check record covers the address as well, so the sum starts from it. Address 0100
        // with words 0002 and FFFF gives 00010101.
        section.sum = section.address;
    }
}

void ImageChecker::TakeWord(int32_t index, std::string_view text) {
    ImageSection& section = m_sections.back();
    const bool data = section.kind == SectionKind::Data;
    SectionWord word{index, std::string(text), 0, false};
    word.readable = ReadHex(index, text, 0, data ? DATA_WORD_DIGITS : PROGRAM_WORD_DIGITS,
                            data ? "a word of an @DA section" : "a word of an @PA section",
                            word.value);
    // The instrument's sum is modulo 2^32: unsigned arithmetic wraps exactly so.
    if (word.readable) section.sum += word.value;
    // Unreadable words are kept too, with value 0, so a section holding only such words does not
    // count as empty.
    section.words.push_back(std::move(word));
}

void ImageChecker::TakeCheck(int32_t index, std::string_view text) {
    ImageSection& section = m_sections.back();
    section.checkLine = index;
    m_expect = Expect::HeaderOrClose;
    if (section.words.empty()) {
        Report(index, WHOLE_LINE, ImageFault::EmptySection,
               "the " + SectionName(section.kind) + " section opened at line " +
                   std::to_string(section.headerLine) + " has no words");
    }
    if (text.substr(0, CHECK_PREFIX.size()) != CHECK_PREFIX) {
        Report(index, WHOLE_LINE, ImageFault::UnexpectedLine,
               "a check record begins with \"#123\", received " + Printable(text));
        return;
    }
    if (!ReadHex(index, text, CHECK_PREFIX.size(), CHECK_DIGITS, "a check record",
                 section.checkValue)) {
        return;
    }
    bool readable = section.addressLine >= 0;
    for (const SectionWord& word : section.words) readable = readable && word.readable;
    // An unreadable line has been reported already; its sum would only repeat that finding.
    if (!readable) return;
    if (section.checkValue != section.sum) {
        Report(index, WHOLE_LINE, ImageFault::WrongSum,
               "check record " + Hex8(section.checkValue) + ", but the address and the " +
                   std::to_string(section.words.size()) + " words of the section opened at line " +
                   std::to_string(section.headerLine) + " sum to " + Hex8(section.sum));
        return;
    }
    // The sum of an empty section can match its check record, yet the section is not verified.
    section.verified = !section.words.empty();
}

// The finding sits on the line that came instead, or one past the last line at the end of the
// upload; the text points back to the header.
void ImageChecker::ReportMissing(int32_t index, const char* what) {
    const ImageSection& section = m_sections.back();
    Report(index, WHOLE_LINE, ImageFault::MissingLine,
           "no " + std::string(what) + " in the " + SectionName(section.kind) +
               " section opened at line " + std::to_string(section.headerLine));
}

// Returns at the first fault, so a call yields one finding at most, and writes `value` only on
// success, leaving the caller's earlier value otherwise. `text` is the whole line and `offset` is
// where the digits begin, so i doubles as the byte column: in #12300G00000 the G is reported at
// byte 6.
bool ImageChecker::ReadHex(int32_t index, std::string_view text, std::size_t offset,
                           std::size_t digits, const char* what, uint32_t& value) {
    if (text.size() != offset + digits) {
        Report(index, WHOLE_LINE, ImageFault::WrongLength,
               Printable(text) + " has " + std::to_string(text.size()) + " bytes; " + what +
                   " has " + std::to_string(offset + digits));
        return false;
    }
    uint32_t result = 0;
    for (std::size_t i = offset; i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) {
            Report(index, static_cast<int32_t>(i), ImageFault::BadDigit,
                   Printable(text.substr(i, 1)) + " in " + Printable(text) + " (" + what +
                       "); digits are 0-9 and upper-case A-F");
            return false;
        }
        // At most eight digits reach this, so 32 bits cannot overflow. 1A3F runs through 1, 1A,
        // 1A3 and 1A3F.
        result = result * HEX_RADIX + static_cast<uint32_t>(digit);
    }
    value = result;
    return true;
}

void ImageChecker::EndOfUpload() {
    // A second call must not report the same gaps again.
    if (m_ended) return;
    m_ended = true;
    const int32_t end = m_lineCount;
    switch (m_expect) {
    case Expect::OpenEscape:
        // The first line fed moves m_expect on, so this state at the end means that none came.
        Report(end, WHOLE_LINE, ImageFault::MissingOpenEscape, "the upload carried no lines");
        break;
    case Expect::Address:
        ReportMissing(end, "address");
        break;
    case Expect::Words:
        ReportMissing(end, "check record");
        break;
    case Expect::HeaderOrClose:
    case Expect::Resync:
    case Expect::Nothing:
        break;
    }
    // Only the closing escape sets Nothing. This adds to the findings above: an upload cut off
    // among the words of a section lacks both the check record and the escape.
    if (m_expect != Expect::Nothing) {
        Report(end, WHOLE_LINE, ImageFault::MissingCloseEscape,
               "the upload ended after " + std::to_string(end) +
                   " lines without 1B 1B 6F");
    }
    if (m_expectedLineCount != ANY_LINE_COUNT && end != m_expectedLineCount) {
        const std::string counts =
            std::to_string(end) + " lines, " + std::to_string(m_expectedLineCount) + " expected";
        if (end < m_expectedLineCount) {
            Report(end, WHOLE_LINE, ImageFault::MissingLine, "the upload ended after " + counts);
        } else {
            Report(m_expectedLineCount, WHOLE_LINE, ImageFault::ExtraLine, "the upload carried " + counts);
        }
    }
}

void ImageChecker::Report(int32_t line, int32_t column, ImageFault fault, std::string detail) {
    m_errors.push_back(ImageError{line, column, fault, std::move(detail)});
}

std::vector<ImageError> CheckImage(const std::vector<std::string>& lines, int32_t expectedLineCount) {
    ImageChecker checker(expectedLineCount);
    for (const std::string& line : lines) checker.Feed(line);
    checker.EndOfUpload();
    // Errors() refers into the local checker; returning by value copies the findings out before it
    // is destroyed.
    return checker.Errors();
}

}  // namespace kl58
