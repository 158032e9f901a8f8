// What the uploaded program image must look like, as a check over its lines: the same check runs
// on the module's table and on the lines a test has captured from an upload.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "link/program_image.h"
#include "simulator/image_checker.h"
#include "simulator/image_figures.h"

namespace kl58::test {

// The module's table as the lines it sends.
inline std::vector<std::string> ProgramImageLines() {
    std::vector<std::string> lines;
    // The length comes from the table, so the text is copied without looking for a terminator.
    for (const ProgramLine& line : ProgramImage) lines.emplace_back(line.text, line.length);
    return lines;
}

// Indexes into `lines` count from 0. A failed EXPECT still lets the other figures be compared; a
// failed ASSERT leaves this function only, and the caller goes on.
inline void ExpectProgramImageFigures(const std::vector<std::string>& lines) {
    for (const ImageError& error : CheckImage(lines, PROGRAM_LINE_COUNT)) ADD_FAILURE() << Describe(error);

    const ImageFigures figures = ComputeFigures(lines);
    EXPECT_EQ(figures.lineCount, 620);
    // These counts add up to the other totals: 7 + 62 + 546 + 5 = 620 lines, and 7*3 + 62*4 +
    // 546*6 + 5*12 = 3605 bytes.
    EXPECT_EQ(figures.linesByLength, (std::map<std::size_t, int32_t>{{3, 7}, {4, 62}, {6, 546}, {12, 5}}));
    EXPECT_EQ(figures.totalBytes, 3605);
    EXPECT_EQ(figures.distinctTexts, 216);
    // Fatal, because the fixed indexes further down, such as 570, need this many lines.
    ASSERT_EQ(lines.size(), 620u);

    struct Section {
        SectionKind kind;
        int32_t headerLine;
        uint32_t address;
        int32_t words;
        int32_t nonZero;
        std::string checkRecord;
    };
    const Section expected[] = {
        {SectionKind::Data, 1, 0x2000, 25, 0, "#12300002000"},
        {SectionKind::Data, 29, 0x0000, 1, 0, "#12300000000"},
        {SectionKind::Program, 33, 0x0030, 498, 494, "#1235F3B9A00"},
        {SectionKind::Data, 534, 0x2020, 31, 0, "#12300002020"},
        {SectionKind::Program, 568, 0x0000, 48, 48, "#12301EE08C0"},
    };
    ASSERT_EQ(figures.sections.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("section at line " + std::to_string(expected[i].headerLine));
        const SectionFigures& got = figures.sections[i];
        EXPECT_EQ(got.kind, expected[i].kind);
        EXPECT_EQ(got.headerLine, expected[i].headerLine);
        EXPECT_EQ(got.address, expected[i].address);
        EXPECT_EQ(got.wordCount, expected[i].words);
        EXPECT_EQ(got.nonZeroCount, expected[i].nonZero);
        const std::size_t checkLine = static_cast<std::size_t>(got.headerLine + 2 + got.wordCount);
        ASSERT_LT(checkLine, lines.size());
        // In the last section the digits after "#123" equal the sum of its words: 0x18030F + 47 *
        // 0x0A001F = 0x01EE08C0.
        EXPECT_EQ(lines[checkLine], expected[i].checkRecord);
        if (got.kind == SectionKind::Data) {
            EXPECT_EQ(got.frequency, (std::vector<WordCount>{{"0000", expected[i].words}}));
        }
    }

    const SectionFigures& last = figures.sections[4];
    EXPECT_EQ(lines[570], "18030F");
    EXPECT_EQ(last.frequency, (std::vector<WordCount>{{"0A001F", 47}, {"18030F", 1}}));

    const SectionFigures& program = figures.sections[2];
    const std::vector<WordCount> mostFrequent = {
        {"01400A", 25}, {"0D005F", 22}, {"0F02FF", 22}, {"0C0020", 21}, {"0A001F", 20}};
    // Fatal, since the sixth entry is read below.
    ASSERT_GT(program.frequency.size(), mostFrequent.size());
    EXPECT_EQ(std::vector<WordCount>(program.frequency.begin(), program.frequency.begin() + 5), mostFrequent);
    // The sixth word must be rarer than the fifth, so that no other word with 20 uses is missing
    // from the list.
    EXPECT_LT(program.frequency[5].count, 20) << program.frequency[5].text;
    EXPECT_EQ(std::count(lines.begin() + 35, lines.begin() + 533, "000000"), 4);

    const std::vector<std::string> firstTwelve = {"3C0003", "3C0004", "3C0501", "400000", "93FFF0", "93FFB0",
                                                  "47F7F0", "93FFE0", "340008", "34000A", "340015", "340017"};
    const std::vector<std::string> lastTwelve = {"0C0020", "0A001F", "01400A", "0F02FF", "0D005F", "22E11F",
                                                 "0D001A", "180AF1", "267A0F", "381D32", "0C0020", "0A001F"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 35, lines.begin() + 47), firstTwelve);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 521, lines.begin() + 533), lastTwelve);
}

}  // namespace kl58::test
