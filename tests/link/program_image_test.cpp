/*
 * Checks the table of program lines that makes up the instrument's program image. The figures come
 * from a shared helper. The tests here look at the raw bytes of the table and at the check records
 * inside it. Each check record is compared with a sum made from the lines and with a literal, then
 * the whole image is fed in order to the image checker, which must find the same sections.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "link/program_image.h"
#include "support/program_image_figures.h"
#include "simulator/image_checker.h"

namespace kl58 {
namespace {

std::vector<uint8_t> BytesOf(const ProgramLine& line) {
    return std::vector<uint8_t>(line.text, line.text + line.length);
}

TEST(ProgramImage, HasEveryFigureOfTheInstrumentsProgram) {
    test::ExpectProgramImageFigures(test::ProgramImageLines());
}

TEST(ProgramImage, EscapesAreControlBytesAndNoOtherLineHasAny) {
    EXPECT_EQ(BytesOf(ProgramImage[0]), (std::vector<uint8_t>{0x1B, 0x1B, 0x69}));
    EXPECT_EQ(BytesOf(ProgramImage[PROGRAM_LINE_COUNT - 1]), (std::vector<uint8_t>{0x1B, 0x1B, 0x6F}));
    // The first and last lines are left out because they hold the escapes. Every byte between them
    // must lie in 0x21 to 0x7E, so a space fails as well.
    for (int32_t i = 1; i < PROGRAM_LINE_COUNT - 1; ++i) {
        for (uint8_t byte : BytesOf(ProgramImage[i])) {
            EXPECT_TRUE(byte > 0x20 && byte < 0x7F) << "line " << i << " byte " << int{byte};
        }
    }
}

// Each check record against a sum made here from the lines, not by the checker under test.
TEST(ProgramImage, EachSectionYieldsItsOwnCheckRecord) {
    struct Section {
        int32_t addressLine;
        int32_t checkLine;
        const char* record;
    };
    const Section sections[] = {
        {2, 28, "#12300002000"}, {30, 32, "#12300000000"}, {34, 533, "#1235F3B9A00"},
        {535, 567, "#12300002020"}, {569, 618, "#12301EE08C0"},
    };
    const std::vector<std::string> lines = test::ProgramImageLines();
    for (const Section& s : sections) {
        SCOPED_TRACE("check record at line " + std::to_string(s.checkLine));
        uint32_t sum = 0;
        for (int32_t i = s.addressLine; i < s.checkLine; ++i) {
            // Each line is read as one hexadecimal number, and the unsigned 32-bit sum wraps
            // modulo 2^32.
            sum += static_cast<uint32_t>(std::stoul(lines[i], nullptr, 16));
        }
        // Four characters of "#123", eight hexadecimal digits and the NUL make 13.
        char record[13];
        std::snprintf(record, sizeof record, "#123%08X", static_cast<unsigned>(sum));
        EXPECT_EQ(lines[s.checkLine], record);
        EXPECT_EQ(lines[s.checkLine], s.record);
    }

    ImageChecker checker(PROGRAM_LINE_COUNT);
    for (const std::string& line : lines) checker.Feed(line);
    checker.EndOfUpload();
    ASSERT_EQ(checker.Sections().size(), std::size(sections));
    for (std::size_t i = 0; i < std::size(sections); ++i) {
        EXPECT_TRUE(checker.Sections()[i].verified) << "section " << i;
        EXPECT_EQ(checker.Sections()[i].checkLine, sections[i].checkLine);
    }
}

}  // namespace
}  // namespace kl58
