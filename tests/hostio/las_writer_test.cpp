// LAS files as the host writes them from the driver's channel table, held to the standard by the
// tests' own reader: the sections and their order, exact depths, NULL, fixed-point numbers, CR LF
// and printable ASCII; transliteration and the code page 1251 option; and no half-written file
// whatever goes wrong.
#include "hostio/las_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "hostio/background_sync.h"
#include "hostio/las_test_reader.h"
#include "support/file_size_limit.h"
#include "support/scratch_folder.h"
#include "kl58platform/code_page.h"
#include "measure/calib_info_text.h"
#include "support/test_host.h"

namespace kl58 {
namespace {

using host::LasChannel;
using host::LasError;
using host::LasHeader;
using host::LasWriter;
using host::TextEncoding;

constexpr int DRIVER_CHANNELS = 12;

// The channels as a host reads them from its table after Attach: the driver's texts are in code
// page 1251.
std::vector<LasChannel> DriverChannels(test::TestHost& host)
{
    std::vector<LasChannel> out;
    for (int i = 0; i < DRIVER_CHANNELS; ++i) {
        const HostChannelRecord& r = host.Record(i);
        LasChannel c;
        c.mnemonic = platform::Utf8(HostStringText(&r.mnemonic));
        c.unitCode = platform::Utf8(HostStringText(&r.unitCode));
        c.description = platform::Utf8(HostStringText(&r.description));
        c.decimals = c.unitCode == "MM" ? 1 : 3;
        out.push_back(c);
    }
    return out;
}

// Depth counts of a depth field: "1000.100" with 3 decimals is 1000100.
int64_t Counts(const std::string& text)
{
    std::string digits = text;
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    return std::stoll(digits);
}

class LasFiles : public test::ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        host.Attach();
        header.channels = DriverChannels(host);
        header.well.company = "Тестовая партия";
        header.well.well = "Скв. 101";
        header.well.date = "2024-05-17 10:30";
        header.parameters.push_back({"SERN", "", "0451", "Номер прибора"});
        header.parameters.push_back({"TOOL", "", "КЛ-58-Р", "Тип прибора"});
        // The driver's calibration text as the host reads it from GetChannelInfo's code page 1251.
        const CalibCoefficients c = {{1.25, 1.3, 1.2, 1.275}, {30.0, 28.5, 31.0, 29.25}};
        header.otherText = platform::Utf8(platform::Cp1251(BuildCalibInfoText(c, false, "", CALIB_KIND_TYPED)));
    }

    std::vector<double> Values(int row) const
    {
        std::vector<double> v(DRIVER_CHANNELS);
        for (int c = 0; c < DRIVER_CHANNELS; ++c) v[c] = 100.0 + c + row * 0.25;
        return v;
    }

    test::TestHost host;
    LasHeader header;
};

struct DepthAxisCase {
    const char* name;
    int32_t decimals;
    int64_t step;
    int64_t first;
    int rows;
    const char* strt;
    const char* stop;
    const char* stepText;
};

class LasDepthAxis : public LasFiles, public ::testing::WithParamInterface<DepthAxisCase> {};

TEST_P(LasDepthAxis, FileFollowsTheStandardWithExactDepths)
{
    const DepthAxisCase& a = GetParam();
    header.depth = {a.decimals, a.step};
    const auto path = folder / "log.las";
    {
        LasWriter writer(path, header);
        for (int i = 0; i < a.rows; ++i) {
            std::vector<double> v = Values(i);
            if (i == 1) {
                v[1] = std::numeric_limits<double>::quiet_NaN();
                v[2] = std::numeric_limits<double>::infinity();
                v[3] = -std::numeric_limits<double>::infinity();
                v[4] = 1.5e20;  // would be an exponent in %g
            }
            writer.AddRow(a.first + i * a.step, v);
        }
        writer.Finish();
    }
    const test::LasFile f = test::ParseLas(test::ReadFile(path));
    for (const std::string& p : f.problems) ADD_FAILURE() << p;

    EXPECT_EQ(f.sections, (std::vector<char>{'V', 'W', 'C', 'P', 'O', 'A'}));
    EXPECT_EQ(f.Value('V', "VERS"), "2.0");
    EXPECT_EQ(f.Value('V', "WRAP"), "NO");
    EXPECT_EQ(f.Value('W', "STRT"), a.strt);
    EXPECT_EQ(f.Value('W', "STOP"), a.stop);
    EXPECT_EQ(f.Value('W', "STEP"), a.stepText);
    for (const char* m : {"STRT", "STOP", "STEP"}) EXPECT_EQ(f.Find('W', m)->unit, "M") << m;
    EXPECT_EQ(f.Value('W', "NULL"), "-999.25");
    for (const char* m : {"COMP", "WELL", "FLD", "LOC", "SRVC", "DATE", "UWI"}) EXPECT_TRUE(f.Find('W', m)) << m;
    EXPECT_EQ(f.Value('W', "WELL"), "Skv. 101");
    EXPECT_EQ(f.Value('W', "DATE"), "2024-05-17 10:30");

    // DEPT first; the driver's two "PROF1" channels made unique (the second as "PROF2"); unit codes
    // as the driver gives them.
    const std::vector<std::string> mnemonics = {"DEPT", "I", "CAL1$", "CAL2$", "CAL3$", "CAL4$", "CALI1",
                                                "CALI2", "CALI3", "CALI4", "PROF1", "PROF2", "CALI"};
    const std::vector<test::LasItem>& curves = f.items.at('C');
    ASSERT_EQ(curves.size(), mnemonics.size());
    for (size_t i = 0; i < curves.size(); ++i) EXPECT_EQ(curves[i].mnemonic, mnemonics[i]);
    EXPECT_EQ(curves[0].unit, "M");
    EXPECT_EQ(curves[2].unit, "UE");
    EXPECT_EQ(curves[12].unit, "MM");
    EXPECT_EQ(curves[6].description, "Radius1");

    // Rows: one per depth, evenly stepped from STRT to STOP, NULL where a value is missing.
    ASSERT_EQ(f.rows.size(), static_cast<size_t>(a.rows));
    EXPECT_EQ(f.rows.front()[0], a.strt);
    EXPECT_EQ(f.rows.back()[0], a.stop);
    for (size_t i = 0; i < f.rows.size(); ++i) {
        ASSERT_EQ(f.rows[i].size(), mnemonics.size()) << "row " << i;
        if (i > 0) {
            EXPECT_EQ(Counts(f.rows[i][0]) - Counts(f.rows[i - 1][0]), a.step) << "row " << i;
        }
    }
    EXPECT_EQ(f.rows[1][2], "-999.25");
    EXPECT_EQ(f.rows[1][3], "-999.25");
    EXPECT_EQ(f.rows[1][4], "-999.25");
    EXPECT_EQ(f.rows[1][5], "150000000000000000000.000");
    EXPECT_EQ(f.rows[0][1], "100.000");  // three decimals in instrument units
    EXPECT_EQ(f.rows[0][6], "105.0");    // one in millimetres
}

INSTANTIATE_TEST_SUITE_P(
    Axes, LasDepthAxis,
    ::testing::Values(
        DepthAxisCase{"DownInMillimetres", 3, 100, 1000000, 50, "1000.000", "1004.900", "0.100"},
        // 0.05 m steps accumulate no float noise: the depths are counts.
        DepthAxisCase{"UpInCentimetres", 2, -5, 150000, 41, "1500.00", "1498.00", "-0.05"},
        DepthAxisCase{"AcrossZero", 3, 250, -2000, 17, "-2.000", "2.000", "0.250"},
        DepthAxisCase{"WholeMetres", 0, 1, 10, 3, "10", "12", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// A row as the file has it: the depth fills a column of 12, each value has a blank before it and
// is right-aligned in 11; a text wider than its column pushes the rest of the row along.
struct RowCase {
    const char* name;
    int64_t depth;  // millimetres
    double value;
    int32_t decimals;
    const char* row;
};

class LasRowText : public test::ScratchTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(LasRowText, FieldsStandInTheirColumns)
{
    const RowCase& c = GetParam();
    LasHeader header;
    header.depth = {3, 100};
    header.channels = {LasChannel{"A", "MM", "", c.decimals}, LasChannel{"B", "MM", "", 2}};
    const auto path = folder / "row.las";
    LasWriter writer(path, header);
    writer.AddRow(c.depth, std::vector<double>{c.value, 2.5});
    writer.Finish();
    const std::string file = test::ReadFile(path);
    const size_t rows = file.find("\r\n", file.find("~A")) + 2;
    EXPECT_EQ(file.substr(rows), std::string(c.row) + "        2.50\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Host, LasRowText,
    ::testing::Values(
        RowCase{"Padded", 950000, 107.96f, 1, "     950.000       108.0"},
        RowCase{"HalfToEven", 950000, 0.125, 2, "     950.000        0.12"},
        RowCase{"NegativeToZeroUnsigned", -100, -0.0004, 3, "      -0.100       0.000"},
        RowCase{"Null", 0, std::numeric_limits<double>::quiet_NaN(), 3, "       0.000     -999.25"},
        RowCase{"NullItself", 0, -999.25, 3, "       0.000     -999.25"},
        RowCase{"FillsItsColumn", 0, -1234567.5, 2, "       0.000 -1234567.50"},
        RowCase{"WiderThanItsColumn", 0, 123456792.0f, 3, "       0.000 123456792.000"},
        RowCase{"DepthWiderThanItsColumn", 123456789100, 1.0, 0, "123456789.100           1"},
        RowCase{"NoFloatGoesTheExactWay", 0, 0.1, 9, "       0.000 0.100000000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LasFiles, SkippedDepthsBecomeNullRowsAndBadRowsAreRefused)
{
    header.depth = {3, 100};
    const auto path = folder / "gaps.las";
    LasWriter writer(path, header);
    writer.AddRow(1000000, Values(0));
    writer.AddRow(1000300, Values(1));  // 1000.100 and 1000.200 missing
    EXPECT_THROW(writer.AddRow(1000350, Values(2)), std::invalid_argument);  // off the grid
    EXPECT_THROW(writer.AddRow(1000200, Values(2)), std::invalid_argument);  // back up the hole
    EXPECT_THROW(writer.AddRow(1000300, Values(2)), std::invalid_argument);  // the same depth again
    EXPECT_THROW(writer.AddRow(1000400, std::vector<double>(3, 1.0)), std::invalid_argument);
    writer.AddRow(1000400, Values(3));
    writer.Finish();

    const test::LasFile f = test::ParseLas(test::ReadFile(path));
    EXPECT_TRUE(f.problems.empty());
    ASSERT_EQ(f.rows.size(), 5u);
    const char* depths[] = {"1000.000", "1000.100", "1000.200", "1000.300", "1000.400"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(f.rows[i][0], depths[i]);
    for (size_t c = 1; c < f.rows[1].size(); ++c) {
        EXPECT_EQ(f.rows[1][c], "-999.25");
        EXPECT_EQ(f.rows[2][c], "-999.25");
    }
    EXPECT_EQ(f.Value('W', "STOP"), "1000.400");
}

// The header is made apart from the file: the file begins with exactly that text, but for STRT
// and STOP, whose blank fields at the offsets given hold the first and last depth.
TEST_F(LasFiles, HeaderTextIsTheFileUpToTheRowsWithTheDepthsFilledIn)
{
    header.depth = {3, 100};
    const host::LasHeaderText made = host::FormatLasHeader(header);
    const auto path = folder / "header.las";
    LasWriter writer(path, header);
    EXPECT_EQ(writer.Mnemonics(), made.mnemonics);
    writer.AddRow(1000000, Values(0));
    writer.AddRow(1000100, Values(1));
    writer.Finish();

    std::string expected = made.text;
    const std::pair<size_t, std::string> depths[] = {{made.startOffset, "1000.000"}, {made.stopOffset, "1000.100"}};
    for (const auto& [offset, depth] : depths) {
        const size_t width = expected.find(" : ", offset) - offset;
        ASSERT_GT(width, depth.size());
        ASSERT_EQ(expected.substr(offset, width), std::string(width, ' '));
        expected.replace(offset + width - depth.size(), depth.size(), depth);
    }
    const std::string file = test::ReadFile(path);
    ASSERT_GT(file.size(), expected.size());
    EXPECT_EQ(file.substr(0, expected.size()), expected);
    EXPECT_EQ(file.substr(expected.size(), 12), "    1000.000");
}

// Rows go to the file in blocks of 1 MiB: a log of several blocks, gaps included, holds every row
// whole and in order, and STRT and STOP are patched into the header after the last block.
TEST_F(LasFiles, ALogOfManyBlocksHoldsEveryRowWhole)
{
    header.depth = {3, -100};
    // A header longer than a block of the writer, and rows enough for the disk to be synced on
    // the way more than once (every 8 MiB).
    constexpr int OTHER_LINES = 25000;  // about 1.2 MiB
    for (int i = 0; i < OTHER_LINES; ++i) header.otherText += "\nline " + std::to_string(i) + std::string(40, '.');
    const auto path = folder / "long.las";
    constexpr int ROWS = 120000;  // about 19 MiB
    LasWriter writer(path, header);
    for (int i = 0; i < ROWS; ++i) {
        if (i % 4999 == 1) continue;  // a NULL row now and then
        writer.AddRow(2000000 - i * 100, Values(i));
    }
    writer.Finish();

    const std::string bytes = test::ReadFile(path);
    ASSERT_GT(bytes.size(), size_t{18} << 20);
    const test::LasFile f = test::ParseLas(bytes);
    EXPECT_TRUE(f.problems.empty());
    ASSERT_GE(f.other.size(), static_cast<size_t>(OTHER_LINES));
    EXPECT_EQ(f.other.back(), "line " + std::to_string(OTHER_LINES - 1) + std::string(40, '.'));
    ASSERT_EQ(f.rows.size(), static_cast<size_t>(ROWS));
    for (int i = 0; i < ROWS; ++i) {
        const std::vector<std::string>& row = f.rows[static_cast<size_t>(i)];
        ASSERT_EQ(row[0], host::FormatDepth(2000000 - i * 100, 3)) << i;
        const std::vector<double> v = Values(i);
        for (int c = 0; c < DRIVER_CHANNELS; ++c) {
            const std::string expected = i % 4999 == 1 ? "-999.25" : host::FormatValue(v[c], header.channels[c].decimals);
            ASSERT_EQ(row[static_cast<size_t>(c) + 1], expected) << "row " << i << ", channel " << c;
        }
    }
    EXPECT_EQ(f.Value('W', "STRT"), "2000.000");
    EXPECT_EQ(f.Value('W', "STOP"), host::FormatDepth(2000000 - (ROWS - 1) * 100, 3));
}

TEST_F(LasFiles, DriverInfoTextGoesToOtherTransliterated)
{
    const auto path = folder / "ascii.las";
    {
        LasWriter writer(path, header);
        writer.AddRow(0, Values(0));
        writer.Finish();
    }
    const test::LasFile f = test::ParseLas(test::ReadFile(path));
    for (const std::string& p : f.problems) ADD_FAILURE() << p;
    // The text begins with an empty line, which is left out: LAS allows no blank lines.
    EXPECT_EQ(f.other, (std::vector<std::string>{"Ruchnoi vvod koeffitsientov", "Ri = ai*ri + bi",
                                                 "Kalibrovochnye koeffitsienty:", "Dlia r1: a1 = 1.25, b1 = 30",
                                                 "Dlia r2: a2 = 1.3, b2 = 28.5", "Dlia r3: a3 = 1.2, b3 = 31",
                                                 "Dlia r4: a4 = 1.275, b4 = 29.25"}));
    EXPECT_EQ(f.Value('P', "TOOL"), "KL-58-R");
    EXPECT_EQ(f.Find('P', "SERN")->description, "Nomer pribora");
    EXPECT_EQ(f.Value('W', "COMP"), "Testovaia partiia");
}

TEST_F(LasFiles, CodePage1251OnRequest)
{
    header.encoding = TextEncoding::Cp1251;
    const auto path = folder / "cp1251.las";
    {
        LasWriter writer(path, header);
        writer.AddRow(0, Values(0));
        writer.Finish();
    }
    const std::string bytes = test::ReadFile(path);
    const test::LasFile f = test::ParseLas(bytes, true);
    for (const std::string& p : f.problems) ADD_FAILURE() << p;
    EXPECT_NE(bytes.find(platform::Cp1251("Калибровочные коэффициенты:")), std::string::npos);
    EXPECT_EQ(f.Value('P', "TOOL"), platform::Cp1251("КЛ-58-Р"));
    // Mnemonics and units stay Latin whatever the texts are in.
    EXPECT_EQ(f.items.at('C')[1].mnemonic, "I");
    EXPECT_EQ(f.items.at('C')[1].unit, "UE");
    // Without the option the same header holds no byte above 0x7F (checked by the reader).
    header.encoding = TextEncoding::Ascii;
    LasWriter ascii(folder / "ascii.las", header);
    ascii.AddRow(0, Values(0));
    ascii.Finish();
    EXPECT_TRUE(test::ParseLas(test::ReadFile(folder / "ascii.las")).problems.empty());
}

using test::FileSizeLimit;

TEST_F(LasFiles, NoHalfWrittenFileIsLeftBehind)
{
    const auto path = folder / "log.las";
    test::WriteFile(path, "the previous log\r\n");

    // Given up before it was finished: the old file stands, the temporary one is gone.
    {
        LasWriter writer(path, header);
        writer.AddRow(0, Values(0));
        EXPECT_TRUE(std::filesystem::exists(writer.TemporaryPath()));
        EXPECT_EQ(test::ReadFile(path), "the previous log\r\n");
    }
    EXPECT_EQ(Files(), std::vector<std::filesystem::path>{"log.las"});
    EXPECT_EQ(test::ReadFile(path), "the previous log\r\n");

    // Writing fails half-way, as on a full disk.
    bool failed = false;
    {
        FileSizeLimit limit(64 * 1024);
        try {
            LasWriter writer(path, header);
            for (int i = 0; i < 100000; ++i) writer.AddRow(i * 100, Values(i));
            writer.Finish();
        } catch (const LasError& e) {
            failed = true;
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(Files(), std::vector<std::filesystem::path>{"log.las"});
    EXPECT_EQ(test::ReadFile(path), "the previous log\r\n");

    // A log without a single depth is not a LAS file.
    {
        LasWriter writer(folder / "empty.las", header);
        EXPECT_THROW(writer.Finish(), LasError);
    }
    EXPECT_EQ(Files(), std::vector<std::filesystem::path>{"log.las"});

    EXPECT_THROW(LasWriter(folder / "no-such-folder" / "log.las", header), LasError);
}

// A disk that fails one write-back, as the system reports it: once, to the first sync after it,
// so that a later sync of the same file succeeds with the data lost.
std::atomic<int> g_syncCalls{0};
int FailFirstSync(int)
{
    if (g_syncCalls++ > 0) return 0;
    errno = EIO;
    return -1;
}

struct SyncFailureCase {
    const char* name;
    int rows;  // of about 160 bytes: the writer asks for a sync on the way every 2 MiB written
};

class LasSyncFailure : public LasFiles, public ::testing::WithParamInterface<SyncFailureCase> {};

// A sync on the way that failed fails the file, whether a later block or Finish finds it: the old
// file stands and no temporary one is left.
TEST_P(LasSyncFailure, FailsTheFileAndLeavesNone)
{
    const auto path = folder / "log.las";
    test::WriteFile(path, "the previous log\r\n");
    g_syncCalls = 0;
    const host::DataSyncCall real = host::SetDataSyncCall(&FailFirstSync);
    std::string error;
    try {
        LasWriter writer(path, header);
        for (int i = 0; i < GetParam().rows; ++i) writer.AddRow(i * 100, Values(i));
        writer.Finish();
    } catch (const LasError& e) {
        error = e.what();
    }
    host::SetDataSyncCall(real);
    EXPECT_GT(g_syncCalls.load(), 0) << "no sync was asked for on the way";
    EXPECT_EQ(error, path.string() + ": flush to disk failed: " + std::strerror(EIO));
    EXPECT_EQ(Files(), std::vector<std::filesystem::path>{"log.las"});
    EXPECT_EQ(test::ReadFile(path), "the previous log\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    OnTheWay, LasSyncFailure,
    ::testing::Values(
        // About 2.4 MiB: the one sync on the way is asked for with the last block, so that only
        // Finish can find that it failed.
        SyncFailureCase{"AskedForWithTheLastBlock", 16000},
        // About 6 MiB: blocks written after the failed sync find it.
        SyncFailureCase{"AskedForBeforeMoreBlocks", 40000}),
    [](const auto& info) { return std::string(info.param.name); });

struct Spelling {
    const char* russian;
    const char* latin;
};

class Transliteration : public ::testing::TestWithParam<Spelling> {};

TEST_P(Transliteration, FollowsTheFixedTable)
{
    EXPECT_EQ(host::TransliterateToAscii(GetParam().russian), GetParam().latin);
}

INSTANTIATE_TEST_SUITE_P(
    Words, Transliteration,
    ::testing::Values(Spelling{"Радиус1", "Radius1"}, Spelling{"КЛ-58-Р", "KL-58-R"},
                      Spelling{"Щит", "Shchit"}, Spelling{"ЩИТ", "SHCHIT"}, Spelling{"КЛЮЧ", "KLIUCH"},
                      Spelling{"Ёж и ёлка", "Ezh i elka"}, Spelling{"объём", "obieem"}, Spelling{"мышь", "mysh"},
                      Spelling{"Жук", "Zhuk"}, Spelling{"ЖУК", "ZHUK"}, Spelling{"ТОК Ц", "TOK Ts"},
                      Spelling{"Ручной ввод коэффициентов", "Ruchnoi vvod koeffitsientov"},
                      Spelling{"№ 7 «Ладога» — 3…", "N 7 \"Ladoga\" - 3..."},
                      Spelling{"tab\there", "tab here"}, Spelling{"€ und ü", "? und ?"},
                      Spelling{"\xFF\xFE", "??"}));

struct DuplicateCase {
    const char* name;
    std::vector<std::string> given;
    std::vector<std::string> written;
};

class LasMnemonics : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(LasMnemonics, RepeatedNamesTakeTheDocumentedNames)
{
    EXPECT_EQ(host::UniqueMnemonics(GetParam().given), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, LasMnemonics,
    ::testing::Values(
        DuplicateCase{"NumberGoesOn", {"PROF1", "PROF1"}, {"PROF1", "PROF2"}},
        DuplicateCase{"NumberSkipsNamesOfTheList", {"PROF1", "PROF1", "PROF2"}, {"PROF1", "PROF3", "PROF2"}},
        DuplicateCase{"ThirdUseTakesTheNextAgain", {"R1", "R1", "R1"}, {"R1", "R2", "R3"}},
        DuplicateCase{"NumberKeepsItsWidth", {"P09", "P09", "P1", "P1"}, {"P09", "P10", "P1", "P2"}},
        DuplicateCase{"NameWithoutNumber", {"CALI", "CALI", "CALI"}, {"CALI", "CALI_2", "CALI_3"}},
        DuplicateCase{"SuffixSkipsNamesOfTheList", {"CALI", "CALI", "CALI_2"}, {"CALI", "CALI_3", "CALI_2"}},
        // Made safe first: "A.1" and "A 1" are both "A_1", which ends in a number.
        DuplicateCase{"SafeNamesCompared", {"A.1", "A 1"}, {"A_1", "A_2"}},
        DuplicateCase{"UnnamedCurves", {"", ""}, {"CURVE", "CURVE_2"}},
        // Ten digits are no number here: the name takes a suffix.
        DuplicateCase{"LongDigitRunIsPartOfTheName", {"X1234567890", "X1234567890"}, {"X1234567890", "X1234567890_2"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl58
