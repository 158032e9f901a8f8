/*
 * Feeds program images to the image checker and compares the faults it names, with their line and
 * byte positions, against exact expectations. Images go in whole through CheckImage or line by
 * line through Feed followed by EndOfUpload. The damage table starts from the module's own image,
 * while the later tests build tiny images by hand so that sums and counts can be followed on
 * paper. An image here is an opening escape, sections and a closing escape; a section has a
 * header, an address, words and usually a check record. The last test covers the figures computed
 * from an image that passes the checker.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "link/program_image.h"
#include "support/program_image_figures.h"
#include "simulator/image_checker.h"
#include "simulator/image_figures.h"

namespace kl58 {
namespace {

using Lines = std::vector<std::string>;

// Three bytes: ESC twice, then a letter. A byte appended to it is therefore reported at position
// 3.
const std::string OPEN = "\x1B\x1B" "i";
const std::string CLOSE = "\x1B\x1B" "o";
constexpr int32_t ANY = ImageChecker::ANY_LINE_COUNT;

// The part of an ImageError that the tests compare; the detail text is left out, so its wording
// can change freely. Lines and bytes count from 0, and a column of -1 means the finding concerns
// the line as a whole.
struct Finding {
    ImageFault fault;
    int32_t line;
    int32_t column;

    bool operator==(const Finding&) const = default;
};

// Lets GoogleTest print findings readably when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Finding& f) {
    return out << "{" << FaultName(f.fault) << ", line " << f.line << ", byte " << f.column << "}";
}

// Keeps the order of the errors, so comparing two lists also checks the sequence in which faults
// were reported.
std::vector<Finding> FindingsOf(const std::vector<ImageError>& errors) {
    std::vector<Finding> findings;
    for (const ImageError& e : errors) findings.push_back({e.fault, e.line, e.column});
    return findings;
}

std::string AllOf(const std::vector<ImageError>& errors) {
    std::string text;
    for (const ImageError& e : errors) text += Describe(e) + "\n";
    return text;
}

// One row of the damage table: damage changes a copy of the image in place, and findings is the
// complete list expected, so an additional fault fails the case too.
struct Case {
    const char* name;
    std::function<void(Lines&)> damage;
    int32_t expectedLines;  // ANY: the checker is not told how many lines to expect
    std::vector<Finding> findings;
};

// Later lines move up by one. Dropping word 100 brings its section's check record from 533 to 532,
// where the wrong sum is then expected. A dropped zero word leaves the sum as it was, so only the
// line count can show it.
void Drop(Lines& l, int32_t i) { l.erase(l.begin() + i); }
// Later lines move down by one, so repeating word 200 puts the wrong sum at 534. The inserted
// value refers into the same vector, which vector::insert has to allow for.
void Repeat(Lines& l, int32_t i) { l.insert(l.begin() + i + 1, l[i]); }

// Damage done to the module's own image, and what the checker must say about it. Line numbers
// after a dropped or repeated line are those of the damaged upload.
const Case CASES[] = {
    {"dropped word", [](Lines& l) { Drop(l, 100); }, ANY, {{ImageFault::WrongSum, 532, -1}}},
    {"dropped zero word, seen only by the count", [](Lines& l) { Drop(l, 10); }, PROGRAM_LINE_COUNT,
     {{ImageFault::MissingLine, 619, -1}}},
    {"dropped check record", [](Lines& l) { Drop(l, 28); }, ANY, {{ImageFault::MissingLine, 28, -1}}},
    {"dropped header", [](Lines& l) { Drop(l, 33); }, ANY, {{ImageFault::UnexpectedLine, 33, -1}}},
    {"dropped only word", [](Lines& l) { Drop(l, 31); }, ANY, {{ImageFault::EmptySection, 31, -1}}},
    {"repeated word", [](Lines& l) { Repeat(l, 200); }, ANY, {{ImageFault::WrongSum, 534, -1}}},
    {"repeated check record", [](Lines& l) { Repeat(l, 533); }, ANY, {{ImageFault::UnexpectedLine, 534, -1}}},
    {"repeated zero word, seen only by the count", [](Lines& l) { Repeat(l, 5); }, PROGRAM_LINE_COUNT,
     {{ImageFault::ExtraLine, 620, -1}}},
    {"altered digit", [](Lines& l) { l[40][3] = 'C'; }, ANY, {{ImageFault::WrongSum, 533, -1}}},
    {"lower-case digit in a word", [](Lines& l) { l[36][1] = 'c'; }, ANY, {{ImageFault::BadDigit, 36, 1}}},
    {"lower-case digit in a check record", [](Lines& l) { l[533][5] = 'f'; }, ANY,
     {{ImageFault::BadDigit, 533, 5}}},
    {"short word", [](Lines& l) { l[100].pop_back(); }, ANY, {{ImageFault::WrongLength, 100, -1}}},
    {"wrong check record", [](Lines& l) { l[533] = "#1235F3B9A01"; }, ANY, {{ImageFault::WrongSum, 533, -1}}},
    {"missing closing escape", [](Lines& l) { l.pop_back(); }, ANY, {{ImageFault::MissingCloseEscape, 619, -1}}},
    {"printable closing escape", [](Lines& l) { l.back() = "\\x1B\\x1Bo"; }, ANY,
     {{ImageFault::UnexpectedLine, 619, -1}, {ImageFault::MissingCloseEscape, 620, -1}}},
    {"missing opening escape", [](Lines& l) { Drop(l, 0); }, ANY, {{ImageFault::MissingOpenEscape, 0, -1}}},
    {"printable opening escape", [](Lines& l) { l.front() = "^[^[i"; }, ANY,
     {{ImageFault::MissingOpenEscape, 0, -1}}},
    {"line after the closing escape", [](Lines& l) { l.push_back("@DA"); }, ANY, {{ImageFault::ExtraLine, 620, -1}}},
    {"terminator appended to a word", [](Lines& l) { l[200].push_back('\0'); }, ANY,
     {{ImageFault::TerminatorByte, 200, 6}}},
    {"terminator appended to the opening escape", [](Lines& l) { l[0].push_back('\0'); }, ANY,
     {{ImageFault::TerminatorByte, 0, 3}}},
    {"line break appended to an address", [](Lines& l) { l[30] += "\r\n"; }, ANY,
     {{ImageFault::TerminatorByte, 30, 4}}},
};

TEST(ImageChecker, NamesEachDamageWhereItIs) {
    const Lines image = test::ProgramImageLines();
    // The undamaged image must pass first; otherwise its own faults would mix with those of every
    // case below.
    ASSERT_EQ(CheckImage(image, PROGRAM_LINE_COUNT).size(), 0u) << AllOf(CheckImage(image, PROGRAM_LINE_COUNT));
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that damage does not add up.
        Lines damaged = image;
        c.damage(damaged);
        const std::vector<ImageError> errors = CheckImage(damaged, c.expectedLines);
        EXPECT_EQ(FindingsOf(errors), c.findings) << AllOf(errors);
    }
}

// A simulated instrument sees each finding on the line it concerns, before the upload has ended.
TEST(ImageChecker, ReportsAsTheLinesArrive) {
    Lines image = test::ProgramImageLines();
    // The last digit is one too high: the words sum to 5F3B9A00, which the error detail must name
    // further down.
    image[533] = "#1235F3B9A01";
    ImageChecker checker(PROGRAM_LINE_COUNT);
    for (int32_t i = 0; i < 533; ++i) ASSERT_TRUE(checker.Feed(image[i])) << "line " << i;
    // The third section is listed as soon as it has begun, but it counts as verified only once a
    // matching check record has arrived.
    EXPECT_EQ(checker.Sections().size(), 3u);
    EXPECT_TRUE(checker.Sections()[1].verified);

    // Feed answers for the line just given: false here, and the error can be read at once.
    EXPECT_FALSE(checker.Feed(image[533]));
    ASSERT_EQ(checker.Errors().size(), 1u);
    EXPECT_EQ(checker.Errors()[0].line, 533);
    EXPECT_EQ(checker.Errors()[0].fault, ImageFault::WrongSum);
    EXPECT_NE(checker.Errors()[0].detail.find("5F3B9A00"), std::string::npos) << checker.Errors()[0].detail;
    EXPECT_FALSE(checker.Sections()[2].verified);

    // One wrong record must not spoil what follows: the remaining lines are accepted and the error
    // count stays at one.
    for (int32_t i = 534; i < PROGRAM_LINE_COUNT; ++i) EXPECT_TRUE(checker.Feed(image[i])) << "line " << i;
    // The closing escape has already been fed, yet the upload counts as ended only after
    // EndOfUpload.
    EXPECT_FALSE(checker.Ended());
    checker.EndOfUpload();
    EXPECT_TRUE(checker.Ended());
    EXPECT_EQ(checker.Errors().size(), 1u);

    // After the end even a valid opening escape is an extra line. Numbering carries on, so it gets
    // the index just past the last line.
    EXPECT_FALSE(checker.Feed(OPEN));
    EXPECT_EQ(checker.Errors().back().fault, ImageFault::ExtraLine);
    EXPECT_EQ(checker.Errors().back().line, PROGRAM_LINE_COUNT);
}

TEST(ImageChecker, EndOfUploadReportsWhatNeverArrived) {
    const std::vector<Finding> none = FindingsOf(CheckImage({}));
    EXPECT_EQ(none, (std::vector<Finding>{{ImageFault::MissingOpenEscape, 0, -1},
                                          {ImageFault::MissingCloseEscape, 0, -1}}));
    const std::vector<Finding> cut = FindingsOf(CheckImage({OPEN, "@PA", "0030", "3C0003"}, 8));
    EXPECT_EQ(cut, (std::vector<Finding>{{ImageFault::MissingLine, 4, -1},
                                         {ImageFault::MissingCloseEscape, 4, -1},
                                         {ImageFault::MissingLine, 4, -1}}));
}

// The instrument sums modulo 2^32; 257 of the largest words carry past it.
TEST(ImageChecker, SumWrapsAtThirtyTwoBits) {
    // The address counts in the sum: FFFF plus 257 times FFFFFF is 1 0100FEFE in hexadecimal, and
    // dropping the carry leaves the 0100FEFE of the check record.
    Lines lines = {OPEN, "@PA", "FFFF"};
    lines.insert(lines.end(), 257, "FFFFFF");
    lines.push_back("#1230100FEFE");
    lines.push_back(CLOSE);
    EXPECT_EQ(CheckImage(lines).size(), 0u) << AllOf(CheckImage(lines));
}

TEST(ImageChecker, WordsOfTheOtherSectionKindHaveTheWrongLength) {
    const Lines lines = {OPEN, "@DA", "0000", "000001", "@PA", "0000", "0001", "#12300000001", CLOSE};
    EXPECT_EQ(FindingsOf(CheckImage(lines)), (std::vector<Finding>{{ImageFault::WrongLength, 3, -1},
                                                                   {ImageFault::MissingLine, 4, -1},
                                                                   {ImageFault::WrongLength, 6, -1}}));
}

TEST(ImageFigures, CountsLinesBytesTextsAndWords) {
    // The check records include the addresses: 10 + 1 + 0 + 1 gives 12 in hexadecimal, and 2000 +
    // 0 gives 2000.
    const Lines lines = {OPEN, "@PA", "0010", "000001", "000000", "000001", "#12300000012", "@DA", "2000",
                         "0000", "#12300002000", CLOSE};
    ASSERT_EQ(CheckImage(lines).size(), 0u) << AllOf(CheckImage(lines));
    const ImageFigures figures = ComputeFigures(lines);
    EXPECT_EQ(figures.lineCount, 12);
    // One term per line, in order, 66 in all; line ends are not counted.
    EXPECT_EQ(figures.totalBytes, 3 + 3 + 4 + 6 + 6 + 6 + 12 + 3 + 4 + 4 + 12 + 3);
    EXPECT_EQ(figures.linesByLength, (std::map<std::size_t, int32_t>{{3, 4}, {4, 3}, {6, 3}, {12, 2}}));
    // Twelve lines, but 000001 occurs twice. Texts are compared as written, so 0000 and 000000
    // remain different.
    EXPECT_EQ(figures.distinctTexts, 11);
    ASSERT_EQ(figures.sections.size(), 2u);
    const SectionFigures& program = figures.sections[0];
    EXPECT_EQ(program.kind, SectionKind::Program);
    EXPECT_EQ(program.headerLine, 1);
    EXPECT_EQ(program.address, 0x10u);
    // The address is not a word, and a repeated word counts each time: three words, two of them
    // not zero.
    EXPECT_EQ(program.wordCount, 3);
    EXPECT_EQ(program.nonZeroCount, 2);
    EXPECT_EQ(program.frequency, (std::vector<WordCount>{{"000001", 2}, {"000000", 1}}));
    const SectionFigures& data = figures.sections[1];
    EXPECT_EQ(data.kind, SectionKind::Data);
    EXPECT_EQ(data.address, 0x2000u);
    EXPECT_EQ(data.nonZeroCount, 0);
    // Zero words stay in the frequency list even though nonZeroCount leaves them out.
    EXPECT_EQ(data.frequency, (std::vector<WordCount>{{"0000", 1}}));
}

}  // namespace
}  // namespace kl58
