// The job header file: every field read back as it was written (texts in any script, numbers to
// the last digit, unset fields unset), written whole over an older header, and a file that is
// not a header refused with what is wrong and where.
#include "hostio/job_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace kl58 {
namespace {

using host::DepthInterval;
using host::JobHeader;
using host::JobHeaderError;
using host::PaperSize;

// The texts are chosen to strain the JSON writer: Cyrillic with guillemets and a number sign's
// worth of mixed scripts, a nickname in double quotes, and a backslash in the second ring's id,
// which must be escaped going out and restored coming in.
JobHeader FullHeader()
{
    JobHeader h;
    h.well = {"ООО «Геофизика»", "W-17", "Северное", "куст 4", "Россия", "КаротажСервис", "2024-05-17", "UWI: 17/4"};
    h.job.run = 2;
    h.job.engineer = "Петров П. П.";
    h.job.witness = "J. \"Jim\" Smith";
    h.job.depthReference = "KB";
    h.job.elevationM = -12.345;
    // The first depth is the larger one, so the round trip also shows that the two ends come back
    // in the order given and are not sorted.
    h.job.repeat = DepthInterval{1250000, 1200100};
    h.job.mnemonics = "maps/клиент.map";
    h.job.toleranceMm = 0.25;
    h.job.ring1Id = "R-200/7";
    h.job.ring2Id = "R-100\\3";
    h.job.paper = PaperSize::A4;
    return h;
}

class JobHeaderFile : public test::ScratchTest {};

TEST_F(JobHeaderFile, EveryFieldReadsBackAsWritten)
{
    const std::filesystem::path file = folder / host::JOB_HEADER_FILE;
    // Both headers go to the same path, the unset one second. The read after the loop depends on
    // that order: it must find the unset header, with nothing of the full one left.
    for (const JobHeader& written : {FullHeader(), JobHeader{}}) {
        host::WriteJobHeader(file, written);
        const JobHeader read = host::ReadJobHeader(file);
        EXPECT_EQ(read.well, written.well);
        EXPECT_EQ(read.job, written.job) << test::ReadFile(file);
    }
    // An unset header leaves its numbers unknown, not 0.
    const JobHeader empty = host::ReadJobHeader(file);
    EXPECT_FALSE(empty.job.run || empty.job.elevationM || empty.job.repeat || empty.job.paper);
    // The tolerance has no unknown state: left unset it reads back as the default, and the cases
    // further down refuse a null or a 0 for it.
    EXPECT_EQ(empty.job.toleranceMm, host::JobFields::DEFAULT_TOLERANCE_MM);
}

TEST_F(JobHeaderFile, ANewHeaderReplacesTheOldWholeAndLeavesNoTemporaryFile)
{
    const std::filesystem::path file = folder / host::JOB_HEADER_FILE;
    host::WriteJobHeader(file, FullHeader());
    // One field changes and one is cleared. The cleared witness matters most: a write that merged
    // into the old file would bring the old name back, and the comparison of the whole job would
    // fail.
    JobHeader second = FullHeader();
    second.job.run = 3;
    second.job.witness.clear();
    host::WriteJobHeader(file, second);
    EXPECT_EQ(host::ReadJobHeader(file).job, second.job);
    // Counts whatever stands in the folder, not only names that look temporary: the header alone
    // gives 1, and a file left beside it by either of the two writes would give 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    // Where it cannot be written, it says so and names the file.
    const std::filesystem::path nowhere = folder / "no-such-folder" / host::JOB_HEADER_FILE;
    // The folder in this path is never created, so the write and the read below must both throw.
    // ADD_FAILURE is reached only when the call returns normally; an exception of another type
    // passes the catch and fails the test through the framework.
    try {
        host::WriteJobHeader(nowhere, second);
        ADD_FAILURE() << "written into a folder that does not exist";
    } catch (const JobHeaderError& e) {
        EXPECT_NE(std::string(e.what()).find(nowhere.string() + ": cannot be written"), std::string::npos) << e.what();
    }
    try {
        host::ReadJobHeader(nowhere);
        ADD_FAILURE() << "read a file that does not exist";
    } catch (const JobHeaderError& e) {
        EXPECT_NE(std::string(e.what()).find(nowhere.string() + ": cannot be read"), std::string::npos) << e.what();
    }
}

// The text is a std::string because many cases build it with Header() at run time. The name
// becomes the suffix of the test's name, so it must be unique in the list and hold only characters
// the framework accepts there.
struct MalformedCase {
    const char* name;
    std::string text;
    const char* message;  // what the error says, after the file's name
};

class MalformedJobHeader : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedJobHeader, IsRefusedSayingWhatAndWhere)
{
    try {
        // The text is passed in directly; the test makes no file of this name, which is there to
        // be found again at the start of the message.
        host::ParseJobHeader(GetParam().text, "W-17/job.json");
        ADD_FAILURE() << "accepted";
    } catch (const JobHeaderError& e) {
        // Only the start of the message is compared, so a case may give just the part it cares
        // about: "not a job header" also accepts a longer explanation. A message shorter than
        // expected is not cut further and simply compares unequal.
        const std::string expected = std::string("W-17/job.json: ") + GetParam().message;
        EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
    }
}

// A header of format 1 with one more line (or none) before its end.
std::string Header(const std::string& field)
{
    return "{\n  \"format\": \"loghost-job\",\n  \"version\": 1" + (field.empty() ? "" : ",\n  " + field) + "\n}\n";
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedJobHeader,
    ::testing::Values(
        MalformedCase{"CutShort", "{\n  \"format\": \"loghost-job\",\n  \"version\": 1,\n  \"run\": ", "line 4: not valid JSON"},
        MalformedCase{"MissingComma", "{\n  \"format\": \"loghost-job\"\n  \"version\": 1\n}\n", "line 3: not valid JSON"},
        MalformedCase{"Empty", "", "line 1: not valid JSON"},
        MalformedCase{"AnArray", "[1, 2]\n", "not a job header (no JSON object)"},
        MalformedCase{"AnotherFormat", "{\"format\": \"something-else\", \"version\": 1}", "not a job header"},
        MalformedCase{"NewerVersion", "{\"format\": \"loghost-job\", \"version\": 2}",
                      "format version 2 is newer than this loghost reads (1)"},
        MalformedCase{"FractionalVersion", "{\"format\": \"loghost-job\", \"version\": 1.5}",
                      "\"version\" must be a whole number from 1"},
        MalformedCase{"MisspeltField", Header("\"enginer\": \"Petrov\""), "unknown field \"enginer\""},
        MalformedCase{"RunAsText", Header("\"run\": \"2\""), "\"run\" must be null or a whole number from 1"},
        MalformedCase{"RunZero", Header("\"run\": 0"), "\"run\" must be null or a whole number from 1"},
        MalformedCase{"RunFractional", Header("\"run\": 2.5"), "\"run\" must be null or a whole number from 1"},
        MalformedCase{"ElevationTooHigh", Header("\"elevation_m\": 20000"),
                      "\"elevation_m\" must be null or metres within 10000 of the datum"},
        MalformedCase{"ToleranceZero", Header("\"tolerance_mm\": 0"), "\"tolerance_mm\" must be millimetres above 0"},
        MalformedCase{"ToleranceNull", Header("\"tolerance_mm\": null"), "\"tolerance_mm\" must be millimetres above 0"},
        MalformedCase{"RepeatOfOneDepth", Header("\"repeat\": {\"from_m\": 1200, \"to_m\": 1200}"), "\"repeat\" must be null or"},
        MalformedCase{"RepeatMissingItsEnd", Header("\"repeat\": {\"from_m\": 1200}"), "\"repeat\" must be null or"},
        MalformedCase{"RepeatFourDecimals", Header("\"repeat\": {\"from_m\": 1200.0005, \"to_m\": 1250}"),
                      "\"repeat.from_m\" must be a depth in metres with at most three decimals"},
        MalformedCase{"PaperLetter", Header("\"paper\": \"letter\""), "\"paper\" must be null, \"strip\" or \"a4\""},
        MalformedCase{"WellAsNumber", Header("\"well\": 17"), "\"well\" must be a text"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl58
