// The bring-up as a host paces it through the loaded module: from the parameter block the host
// asks for, each command answered with Advance(1); the image checked from the bytes that went out.
#include <gtest/gtest.h>

#include <string>

#include "link/command_sequencer.h"
#include "simulator/image_checker.h"
#include "support/program_image_figures.h"
#include "support/test_host.h"

namespace kl58 {
namespace {

TEST(BringUpThroughTheModule, ParametersDownloadAndCloseThenSilence)
{
    test::TestHost host;
    host.Attach();
    EXPECT_EQ(host.driver->StartMeasurement(), 1);
    host.RunSequence();
    ASSERT_EQ(host.sent.size(), 624u);
    EXPECT_EQ(host.waits, std::vector<uint32_t>{500});

    // The image as it went out, checked as the instrument reads it and against its figures.
    ImageChecker checker(620);
    std::vector<std::string> lines;
    for (size_t i = 2; i < 622; ++i) {
        ASSERT_EQ(host.sent[i].code, CMD_PROGRAM_LINE);
        const std::vector<uint8_t>& p = host.sent[i].payload;
        lines.emplace_back(p.begin(), p.end());
        checker.Feed(lines.back());
    }
    checker.EndOfUpload();
    EXPECT_TRUE(checker.Ok()) << (checker.Errors().empty() ? "" : Describe(checker.Errors()[0]));
    EXPECT_EQ(checker.Sections().size(), 5u);
    test::ExpectProgramImageFigures(lines);
    EXPECT_EQ(host.sent[622].code, CMD_LOAD_END);
    EXPECT_EQ(host.sent[623].code, CMD_FINISH);
    host.driver->Advance(1);
    EXPECT_EQ(host.sent.size(), 624u);
}

}  // namespace
}  // namespace kl58
