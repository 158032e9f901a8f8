// A client's curve names: a LAS file written with the driver's channels renamed by a map is read
// back by the independent reader (las-js) with the client's names, every column keeping its
// values; a map that cannot be applied is refused naming its line, and the channels keep their
// names.
#include "hostio/mnemonic_map.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <vector>

#include "host/host_process.h"
#include "hostio/las_writer.h"
#include "support/scratch_folder.h"

namespace kl58 {
namespace {

using host::LasChannel;
using host::MnemonicMapError;

// The driver's channels as loghost logs them: its mnemonics made plain, both profiles "PROF1".
std::vector<LasChannel> DriverCurves()
{
    std::vector<LasChannel> out;
    // The order matters: the tests below reach the profiles at positions 9 and 10 and CALI at 11.
    // Both profiles carry the same mnemonic here, and a map addresses the second one as PROF2.
    for (const char* m : {"I", "CAL1_", "CAL2_", "CAL3_", "CAL4_", "CALI1", "CALI2", "CALI3", "CALI4", "PROF1", "PROF1", "CALI"}) {
        out.push_back({m, m[0] == 'I' || m[3] == '_' ? "UE" : "MM", std::string("curve ") + m, 1});
    }
    return out;
}

// Names come out in channel order, so comparing two results checks which position holds a name as
// well as the names themselves.
std::vector<std::string> Names(const std::vector<LasChannel>& channels)
{
    std::vector<std::string> out;
    for (const LasChannel& c : channels) out.push_back(c.mnemonic);
    return out;
}

class ClientCurveNames : public test::ScratchTest {};

TEST_F(ClientCurveNames, RenamedCurvesReadBackByTheIndependentReader)
{
    // The text mixes what an operator's editor may leave: a comment line, an empty line, runs of
    // spaces, a tab, a trailing comment and one CRLF ending. Seven renames must come out of it,
    // with no stray character left in a name.
    const host::MnemonicMap map = host::ParseMnemonicMap(
        "# client X: radii and diameters\n"
        "\n"
        "CALI1  RAD1\n"
        "CALI2\tRAD2   # tab-separated\n"
        "CALI3 RAD3\r\n"
        "CALI4 RAD4\n"
        "PROF1 D13\n"
        "PROF2 D24\n"
        "CALI  HD-MEAN\n",
        "client.map");
    host::LasHeader header;
    header.channels = DriverCurves();
    header.parameters = {{"SERN", "", "4711", "Номер прибора"}};  // as every log has (the reader wants a ~P)
    // The channels are renamed in place, so this has to come before the writer is given the
    // header.
    host::ApplyMnemonicMap(map, header.channels);
    // The first five curves have no line in the map and keep their names.
    const std::vector<std::string> names = {"I",    "CAL1_", "CAL2_", "CAL3_", "CAL4_", "RAD1",
                                            "RAD2", "RAD3",  "RAD4",  "D13",   "D24",   "HD-MEAN"};
    // Fatal on a mismatch, because the names' count sizes the rows written below and indexes the
    // header's channels.
    ASSERT_EQ(Names(header.channels), names);

    const std::filesystem::path las = folder / "renamed.las";
    {
        host::LasWriter writer(las, header);
        for (int row = 0; row < 3; ++row) {
            std::vector<double> values;
            // Each cell tells its column and row: RAD1 is column 5, so its row 2 holds 52. Values
            // that moved to another column with the renaming would show.
            for (size_t c = 0; c < names.size(); ++c) values.push_back(10.0 * static_cast<double>(c) + row);
            // Depths go in as thousandths of a metre: row 1 is 1000100 and is read back as 1000.1.
            writer.AddRow(1000000 + 100 * row, values);
        }
        writer.Finish();
    }

    // env looks node up on the PATH handed over here. The writer's scope has ended by now, so the
    // reader opens a file nobody is still writing.
    const test::ProgramRun reader = test::RunProgram({"/usr/bin/env", "node", KL58_LAS_CHECK_SCRIPT, las.string()},
                                                     folder, {{"PATH", std::getenv("PATH")}});
    ASSERT_EQ(reader.exitCode, 0) << reader.Transcript() << "\n(scripts/setup.sh installs the reader)";
    const QJsonObject read = QJsonDocument::fromJson(QByteArray::fromStdString(reader.out)).object();
    const QJsonArray columns = read["header"].toArray();
    // One column more than the channels: the depth comes first, so channel c is column c + 1 in
    // the header and in each row.
    ASSERT_EQ(static_cast<size_t>(columns.size()), names.size() + 1);
    EXPECT_EQ(columns[0].toString().toStdString(), "DEPT");
    const QJsonObject curves = read["curves"].toObject();
    for (size_t c = 0; c < names.size(); ++c) {
        EXPECT_EQ(columns[static_cast<qsizetype>(c + 1)].toString().toStdString(), names[c]);
        // The units are looked up by the new name, which shows that the curve's own entry was
        // renamed along with its column.
        EXPECT_EQ(curves[QString::fromStdString(names[c])].toObject()["unit"].toString().toStdString(),
                  header.channels[c].unitCode);
    }
    const QJsonArray rows = read["rows"].toArray();
    ASSERT_EQ(rows.size(), 3);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QJsonArray row = rows[r].toArray();
        EXPECT_DOUBLE_EQ(row[0].toDouble(), 1000.0 + 0.1 * static_cast<double>(r));
        for (size_t c = 0; c < names.size(); ++c) {
            EXPECT_DOUBLE_EQ(row[static_cast<qsizetype>(c + 1)].toDouble(), 10.0 * static_cast<double>(c) + static_cast<double>(r))
                << names[c];
        }
    }
}

// Two curves may trade names; a curve may keep its own.
TEST(MnemonicMap, CurvesMayTradeNames)
{
    std::vector<LasChannel> channels = DriverCurves();
    // Both lines refer to the names before any renaming. Applied one after the other, the first
    // would leave two curves called PROF2 for the second to find. Clashes are likewise judged on
    // the finished set of names, so neither the trade nor CALI keeping its name counts as one.
    host::ApplyMnemonicMap(host::ParseMnemonicMap("PROF1 PROF2\nPROF2 PROF1\nCALI CALI\n", "swap.map"), channels);
    EXPECT_EQ(channels[9].mnemonic, "PROF2");
    EXPECT_EQ(channels[10].mnemonic, "PROF1");
    EXPECT_EQ(channels[11].mnemonic, "CALI");
}

struct BadMapCase {
    // Becomes the suffix of the test's name, so it must be unique in the suite and made of letters
    // and digits.
    const char* name;
    const char* text;
    const char* message;  // the whole message after the file's name
};

class BadMnemonicMap : public ::testing::TestWithParam<BadMapCase> {};

TEST_P(BadMnemonicMap, IsRefusedWithItsLine)
{
    std::vector<LasChannel> channels = DriverCurves();
    try {
        // Parsing and applying share the try because parsing sees only the text, while a refusal
        // such as CurveNotInTheLog needs the log's channels.
        host::ApplyMnemonicMap(host::ParseMnemonicMap(GetParam().text, "client.map"), channels);
        ADD_FAILURE() << "accepted";
    } catch (const MnemonicMapError& e) {
        EXPECT_EQ(e.what(), std::string("client.map ") + GetParam().message + "; correct the map of curve names");
    }
    EXPECT_EQ(Names(channels), Names(DriverCurves()));
}

INSTANTIATE_TEST_SUITE_P(
    Maps, BadMnemonicMap,
    ::testing::Values(
        BadMapCase{"OneName", "# c\nCALI1 RAD1\nCALI2\n", "line 3: expected two names, the curve's and the company's, and found 1"},
        BadMapCase{"ThreeNames", "CALI1 RAD 1\n", "line 1: expected two names, the curve's and the company's, and found 3"},
        BadMapCase{"NameWithAPeriod", "\n\nCALI R.1\n",
                   "line 3: \"R.1\" is not a LAS mnemonic a reader takes: use Latin letters, digits, '_' and '-'"},
        BadMapCase{"CyrillicName", "CALI ДИАМ\n",
                   "line 1: \"ДИАМ\" is not a LAS mnemonic a reader takes: use Latin letters, digits, '_' and '-'"},
        BadMapCase{"CurveRenamedTwice", "CALI HD\nCALI1 R1\nCALI HDM\n", "line 3: \"CALI\" is renamed twice (first on line 1)"},
        BadMapCase{"NoSuchCurve", "CALI1 R1\nCAL1$ RAW1\n",
                   "line 2: \"CAL1$\" is not a LAS mnemonic a reader takes: use Latin letters, digits, '_' and '-'"},
        BadMapCase{"CurveNotInTheLog", "CALI1 R1\nGR GAMMA\n",
                   "line 2: \"GR\" names no curve of the log (its curves: I CAL1_ CAL2_ CAL3_ CAL4_ CALI1 CALI2 CALI3 "
                   "CALI4 PROF1 PROF2 CALI)"},
        BadMapCase{"TwoCurvesOneName", "CALI1 R\nCALI2 R2\nCALI3 R\n",
                   "line 3: \"R\" would be the name of two curves, CALI3 and CALI1: give each curve a name of its own"},
        BadMapCase{"NameOfACurveKept", "CALI1 CALI\n",
                   "line 1: \"CALI\" would be the name of two curves, CALI1 and CALI: give each curve a name of its own"},
        BadMapCase{"NameInOtherCase", "CALI1 cali\n",
                   "line 1: \"cali\" would be the name of two curves, CALI1 and CALI: give each curve a name of its own"},
        BadMapCase{"TheDepthsName", "# d\nCALI DEPT\n",
                   "line 2: \"DEPT\" would be the name of two curves, CALI and the depth DEPT: give each curve a name of its own"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientCurveNames, AMapThatCannotBeReadSaysSo)
{
    try {
        host::ReadMnemonicMap(folder / "missing.map");
        ADD_FAILURE() << "read a missing file";
    } catch (const MnemonicMapError& e) {
        // No line is named here, since none was read; the reason at the end is the system's own
        // text.
        EXPECT_EQ(std::string(e.what()), (folder / "missing.map").string() +
                                             ": the map of curve names cannot be read: No such file or directory");
    }
    test::WriteFile(folder / "client.map", "CALI HD\nCALI1 1R\n");
    const host::MnemonicMap map = host::ReadMnemonicMap(folder / "client.map");
    // Fatal, because the second rename is indexed next. Its company name, 1R, shows that a name
    // may begin with a digit.
    ASSERT_EQ(map.renames.size(), 2u);
    EXPECT_EQ(map.renames[1].line, 2);
    // The source is the full path, the same form the message for an unreadable map begins with.
    EXPECT_EQ(map.source, (folder / "client.map").string());
}

}  // namespace
}  // namespace kl58
