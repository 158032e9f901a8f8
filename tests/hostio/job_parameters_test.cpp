// The ~Parameter lines of a job's LAS file, read back by the tests' own reader from the header the
// writer makes: every field where the standard mnemonic puts it, the elevation under the depth
// reference's own mnemonic where it has one, and nothing known written empty rather than as 0.
#include "hostio/job_parameters.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "hostio/las_test_reader.h"

namespace kl58 {
namespace {

using host::CalibrationOutcome;
using host::JobLasFacts;

// The ~P items of a LAS header holding these facts, by mnemonic, with the file's problems.
test::LasFile ParameterSection(const JobLasFacts& facts)
{
    // One channel is enough: the reader needs a complete file, while only the parameter section is
    // looked at by the tests.
    host::LasHeader header;
    header.channels = {{"CALI", "MM", "Диаметр", 1}};
    header.parameters = host::JobLasParameters(facts);
    const host::LasHeaderText text = host::FormatLasHeader(header);
    std::string file = text.text;
    // The formatted header is patched at the start and stop offsets. Both offsets were taken
    // before either replacement, so the new depth must be as wide as the one it replaces, or the
    // second replacement would land in the wrong place.
    file.replace(text.startOffset, host::LasHeaderDepth(0, 3).size(), host::LasHeaderDepth(1000000, 3));
    file.replace(text.stopOffset, host::LasHeaderDepth(0, 3).size(), host::LasHeaderDepth(1000000, 3));
    // The single data row lies at 1000.000, the depth just put in as both start and stop, so
    // header and data agree.
    file += "1000.000 215.9\r\n";
    return test::ParseLas(file);
}

JobLasFacts Facts()
{
    JobLasFacts f;
    f.instrumentNumber = "4711";
    f.job.run = 2;
    f.job.depthReference = "KB";
    f.job.elevationM = 112.5;
    f.job.engineer = "Петров";
    f.job.witness = "Smith";
    f.job.toleranceMm = 0.5;
    f.bitSizeMm = 215.9;
    f.casingMm = 244.5;
    f.speedMPerH = 1800.0;
    f.calibrationDate = "2024-05-17 10:30";
    f.calibrationKind = "measured";
    f.verdict = CalibrationOutcome::Pass;
    return f;
}

TEST(JobLasParameters, EveryFieldStandsUnderItsMnemonic)
{
    const test::LasFile f = ParameterSection(Facts());
    // The reader's own complaints are reported first and do not stop the test, so a malformed
    // header is named along with the items it spoils.
    for (const std::string& p : f.problems) ADD_FAILURE() << p;
    // The values are the texts as written in the file: the elevation 112.5 gets three decimals and
    // stands twice, under EREF and EKB, while the speed 1800.0 loses its decimal. The engineer,
    // given in Cyrillic, is expected in Latin letters.
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"SERN", {"", "4711"}},        {"RUN", {"", "2"}},           {"LMF", {"", "KB"}},
        {"EREF", {"M", "112.500"}},    {"EKB", {"M", "112.500"}},    {"ENGI", {"", "Petrov"}},
        {"WITN", {"", "Smith"}},       {"BS", {"MM", "215.9"}},      {"CSGD", {"MM", "244.5"}},
        {"LSPD", {"M/H", "1800"}},     {"CDAT", {"", "2024-05-17 10:30"}},
        {"CKIN", {"", "measured"}},    {"CTOL", {"MM", "0.5"}},      {"CVRD", {"", "PASS"}},
    };
    ASSERT_EQ(f.items.at('P').size(), expected.size());
    for (const test::LasItem& item : f.items.at('P')) {
        const auto e = expected.find(item.mnemonic);
        // This has to stop the test, for the lines below dereference the iterator, which must not
        // be done at the end of the map.
        ASSERT_NE(e, expected.end()) << item.mnemonic;
        EXPECT_EQ(item.unit, e->second.first) << item.mnemonic;
        EXPECT_EQ(item.value, e->second.second) << item.mnemonic;
        EXPECT_FALSE(item.description.empty()) << item.mnemonic;
    }
}

TEST(JobLasParameters, WhatIsNotKnownIsEmptyNeverZero)
{
    JobLasFacts unknown;
    unknown.instrumentNumber = "4711";
    const test::LasFile f = ParameterSection(unknown);
    for (const std::string& p : f.problems) ADD_FAILURE() << p;
    for (const char* m : {"RUN", "LMF", "EREF", "ENGI", "WITN", "BS", "CSGD", "LSPD", "CDAT", "CKIN", "CVRD"}) {
        EXPECT_EQ(f.Value('P', m), "") << m;
    }
    EXPECT_EQ(f.Value('P', "CTOL"), "0.5");  // the tolerance always has a value: the default
    // With no depth reference there is no mnemonic of its own to write, so this line is absent
    // altogether and not merely empty.
    EXPECT_EQ(f.Find('P', "EKB"), nullptr);

    // Completes the verdict's three states: PASS in the test above, empty while there is none, and
    // FAIL here.
    JobLasFacts failed = Facts();
    failed.verdict = CalibrationOutcome::Fail;
    EXPECT_EQ(ParameterSection(failed).Value('P', "CVRD"), "FAIL");
}

struct ReferenceCase {
    const char* reference;
    const char* ownMnemonic;  // empty: EREF alone
};

class DepthReferenceElevation : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(DepthReferenceElevation, StandsUnderTheReferencesOwnMnemonicToo)
{
    JobLasFacts facts = Facts();
    facts.job.depthReference = GetParam().reference;
    // Replaces the elevation from Facts() with a negative one, so the sign is checked under both
    // mnemonics.
    facts.job.elevationM = -3.25;
    const test::LasFile f = ParameterSection(facts);
    EXPECT_EQ(f.Value('P', "EREF"), "-3.250");
    // Counts the own mnemonics found. For DF only EDF may appear: EKB or EGL would fail the name
    // comparison, and none at all would leave the count at 0 instead of 1. For MSL the count must
    // stay 0.
    int elevations = 0;
    for (const char* m : {"EKB", "EDF", "EGL"}) {
        if (!f.Find('P', m)) continue;
        ++elevations;
        // One side is made a std::string so that the characters are compared and not the addresses
        // of two literals.
        EXPECT_EQ(m, std::string(GetParam().ownMnemonic));
        EXPECT_EQ(f.Value('P', m), "-3.250");
    }
    EXPECT_EQ(elevations, std::string(GetParam().ownMnemonic).empty() ? 0 : 1);
}

// "kb" shows that case does not matter, and "KB 2" that the whole text must match: beginning with
// a known reference is not enough.
INSTANTIATE_TEST_SUITE_P(References, DepthReferenceElevation,
                         ::testing::Values(ReferenceCase{"KB", "EKB"}, ReferenceCase{"kb", "EKB"},
                                           ReferenceCase{"DF", "EDF"}, ReferenceCase{"GL", "EGL"},
                                           ReferenceCase{"MSL", ""}, ReferenceCase{"KB 2", ""}));

}  // namespace
}  // namespace kl58
