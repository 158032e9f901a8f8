// A job a crew hands over, end to end through loghost: a calibration with its certificate, the
// main pass and a repeat pass in one job folder with the client's curve names, the after-survey
// check and the log print made from the folder's files. The print's text holds every header
// field, the repeat section with the figures the job kept and the tail with both checks; its pages
// are A4 or one strip as asked. Coefficients that miss the rings by 2 mm fail the check, in the
// crew's language too; a map of curve names that cannot be used stops the run naming its line.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host_home.h"
#include "hostio/job_header.h"

namespace kl58::test {
namespace {

namespace fs = std::filesystem;

// Both the shared job and the separate verdict test calibrate and check under this number. The
// print is searched for it too, as "№ 4711", so changing it means changing that text.
constexpr const char* NUMBER = "4711";
constexpr const char* JOB = "W-17_run2";
// The first line is a comment in the map's own syntax. CALI2 is left out on purpose: the LAS test
// expects that curve under its own name, beside the four renamed ones.
constexpr const char* CLIENT_MAP = "# the client's names\nCALI HD\nCALI1 RAD1\nPROF1 D13\nPROF2 D24\n";

// Every header field as the crew gives it, and the text the print shows it with.
const std::vector<std::pair<std::string, std::string>> HEADER = {
    {"--company", "ООО «Геофизика»"}, {"--well", "W-17"},           {"--field", "Северное"},
    {"--location", "куст 4"},          {"--country", "Россия"},      {"--service", "КаротажСервис"},
    {"--uwi", "40-123-45678"},         {"--date", "2024-05-17"},     {"--run", "2"},
    {"--engineer", "Петров П. П."},    {"--witness", "J. Smith"},    {"--depth-reference", "KB"},
    {"--elevation", "112.5"},          {"--ring1-id", "R-200/7"},    {"--ring2-id", "R-100/3"},
};

// Appends the pairs flat, option then value, so each value stays one argument even with spaces in
// it, as "Петров П. П." has. The arguments are taken by value, so the caller's list is not
// changed.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& options)
{
    for (const auto& [option, value] : options) {
        args.push_back(option);
        args.push_back(value);
    }
    return args;
}

// The whole job is run once and its tests only read what it left, so they can run in any order. A
// test that changes the folder or the coefficients needs a HostHome of its own, as the verdict
// test has.
class JobPrint : public ::testing::Test {
protected:
    // The order matters: registration comes before calibration, calibration before the passes, and
    // the passes and check before the prints that show them. Results are only collected here;
    // SetUp judges them.
    static void SetUpTestSuite()
    {
        home = new HostHome;
        home->Write("client.map", CLIENT_MAP);
        runs.push_back(home->Calibr({"register"}));
        runs.push_back(home->Loghost({"calibrate", "--number", NUMBER, "--job", JOB, "--ring1-id", "R-200/7", "--ring2-id", "R-100/3"}));
        // The main pass covers 300 m, from 1100 to 1400, and the repeat 50 m inside it. The page
        // count, the kept interval and the number of common depths tested below all follow from
        // these figures.
        runs.push_back(home->Loghost(With({"log", "--number", NUMBER, "--job", JOB, "--from", "1100", "--to", "1400",
                                           "--repeat", "1250:1200", "--mnemonics", "client.map", "--hole-seed", "7"},
                                          HEADER)));
        runs.push_back(home->Loghost({"check", "--number", NUMBER, "--job", JOB}));
        runs.push_back(home->Loghost({"print", "--job", JOB, "--paper", "strip"}));
        // Both prints are written to log-print.pdf, so the strip is copied away before the next
        // print takes its place.
        fs::copy_file(home->Path(JOB) / "log-print.pdf", home->Path("strip.pdf"));
        // No paper is named here: the tests expect A4 pages by default.
        runs.push_back(home->Loghost({"print", "--job", JOB}));
        printText = Text(home->Path(JOB) / "log-print.pdf");
        fs::create_directories(KL58_ARTIFACT_DIR);
        // Page pictures for a person to look at, about 496 pixels wide (595 points at 60 dpi). The
        // result is not kept in runs, so no test depends on it.
        home->Run("/usr/bin/pdftoppm", {"-png", "-r", "60", (home->Path(JOB) / "log-print.pdf").string(),
                                        (fs::path(KL58_ARTIFACT_DIR) / "log_print_a4").string()});
    }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so a command that failed shows
        // its transcript in every test instead of a string of missing files and texts.
        for (const ProgramRun& run : runs) ASSERT_EQ(run.exitCode, 0) << run.Transcript();
    }
    // The "-" sends the text to standard output, where Run collects it.
    static std::string Text(const fs::path& pdf) { return home->Run("/usr/bin/pdftotext", {pdf.string(), "-"}).out; }
    static std::string Info(const fs::path& pdf) { return home->Run("/usr/bin/pdfinfo", {pdf.string()}).out; }
    // Text that is not valid JSON gives an empty object, whose fields then read as 0 or an empty
    // string; the expectations on the values catch it.
    static QJsonObject Json(const std::string& name)
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(home->Read(std::string(JOB) + "/" + name))).object();
    }

    // Static because gtest makes a new fixture object for each test, while the job's results must
    // outlive them all.
    static HostHome* home;
    static std::vector<ProgramRun> runs;
    static std::string printText;
};

HostHome* JobPrint::home = nullptr;
std::vector<ProgramRun> JobPrint::runs;
std::string JobPrint::printText;

TEST_F(JobPrint, TheFolderKeepsTheHeaderEachPassAndTheChecks)
{
    for (const char* file : {"job.json", "main.las", "main.tlm", "main.png", "main.pdf", "main.json", "repeat.las",
                             "repeat.tlm", "repeat.json", "repeatability.json", "certificate.pdf", "calibration.json",
                             "check.json", "log-print.pdf"}) {
        EXPECT_TRUE(fs::is_regular_file(home->Path(JOB) / file)) << file;
    }
    const host::JobHeader header = host::ReadJobHeader(home->Path(JOB) / "job.json");
    EXPECT_EQ(header.well.well, "W-17");
    EXPECT_EQ(header.job.run, 2);
    EXPECT_EQ(header.job.engineer, "Петров П. П.");
    // 112.5 is exact in binary, so plain equality holds after the trip through text.
    EXPECT_EQ(header.job.elevationM, 112.5);
    // Given to calibrate only, kept by the later commands of the job.
    EXPECT_EQ(header.job.ring1Id, "R-200/7");
    // The option's metres are kept as whole millimetres in the order given, not sorted: 1250:1200
    // becomes 1250000, 1200000.
    const host::DepthInterval repeat{1250000, 1200000};
    EXPECT_EQ(header.job.repeat, repeat);
}

TEST_F(JobPrint, EveryLasOfTheJobCarriesItsParametersAndTheClientsNames)
{
    for (const char* las : {"main.las", "repeat.las"}) {
        const std::string text = home->Read(std::string(JOB) + "/" + las);
        for (const char* line : {"RUN.  ", "LMF.  ", "EKB.M ", "ENGI. ", "WITN. ", "CKIN. ", "CVRD. "}) {
            EXPECT_NE(text.find(line), std::string::npos) << las << " " << line;
        }
        // A separate reader parses the file, so the LAS is judged by more than the text search
        // above.
        const ProgramRun reader = home->Run("/usr/bin/env", {"node", KL58_LAS_CHECK_SCRIPT, (home->Path(JOB) / las).string()});
        ASSERT_EQ(reader.exitCode, 0) << reader.Transcript();
        const QJsonObject read = QJsonDocument::fromJson(QByteArray::fromStdString(reader.out)).object();
        std::vector<std::string> columns;
        for (const QJsonValue& c : read["header"].toArray()) columns.push_back(c.toString().toStdString());
        for (const char* name : {"HD", "RAD1", "D13", "D24", "CALI2"}) {
            EXPECT_NE(std::find(columns.begin(), columns.end(), name), columns.end()) << las << " " << name;
        }
        const QJsonObject params = read["parameters"].toObject();
        // Goes through a variant because the reader may give the run as a number, for which
        // toString alone returns an empty string.
        EXPECT_EQ(params["RUN"].toObject()["value"].toVariant().toString().toStdString(), "2") << las;
        EXPECT_EQ(params["CVRD"].toObject()["value"].toString().toStdString(), "PASS") << las;
        EXPECT_EQ(params["CKIN"].toObject()["value"].toString().toStdString(), "measured") << las;
    }
}

TEST_F(JobPrint, ThePrintHoldsTheHeaderTheRepeatSectionAndTheTail)
{
    for (const auto& [option, value] : HEADER) {
        // The print gives it two decimals and a unit, so it is looked for below as "elevation
        // 112.50 m".
        if (option == "--elevation") continue;
        EXPECT_NE(printText.find(value), std::string::npos) << option << " " << value;
    }
    for (const char* text : {"elevation 112.50 m", "КЛ-58-Р № 4711", "Repeat section", "Main pass", "Tail", "Calibration record",
                             "The certificate's check: PASS (tolerance 0.5 mm)", "After-survey check: PASS (tolerance 0.5 mm)",
                             "Drift, mm", "Logging engineer", "Witness", "Driver module", "1:200", "1800 m/h", "215.9 mm"}) {
        EXPECT_NE(printText.find(text), std::string::npos) << text;
    }
    // The figures the job kept are those the print shows.
    const QJsonObject kept = Json("repeatability.json");
    const QJsonObject diameter = kept["diameter"].toObject();
    char figures[128];
    // The kept figures are rounded to two decimals as on the print: 0.314 and 1.276 would be
    // sought as 0.31 and 1.28.
    std::snprintf(figures, sizeof figures, "mean diameter: mean |difference| %.2f mm, largest %.2f mm",
                  diameter["mean_abs_mm"].toDouble(), diameter["largest_abs_mm"].toDouble());
    EXPECT_NE(printText.find(figures), std::string::npos) << figures << "\n" << printText;
    EXPECT_GT(kept["common_depths"].toInteger(), 500);
}

TEST_F(JobPrint, PagesAreA4WithTheirNumbersOrOneStrip)
{
    const std::string a4 = Info(home->Path(JOB) / "log-print.pdf");
    EXPECT_NE(a4.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << a4;
    // The 6 skips "Pages:" itself; stoi then passes over the blanks and stops at the line's end.
    const int pages = std::stoi(a4.substr(a4.find("Pages:") + 6));
    // 300 m at 1:200 is 1.5 m of paper: well over five pages, with the repeat and the tail.
    EXPECT_GT(pages, 7);
    EXPECT_NE(printText.find("page " + std::to_string(pages)), std::string::npos);
    const std::string strip = Info(home->Path("strip.pdf"));
    // The newline after the 1 keeps 10 or 12 pages from matching.
    EXPECT_NE(strip.find("Pages:           1\n"), std::string::npos) << strip;
    EXPECT_EQ(strip.find("(A4)"), std::string::npos) << strip;
}

TEST(JobVerdicts, CoefficientsThatMissTheRingsBy2MmFailTheCheckInEitherLanguage)
{
    // A home of its own, since the set command below replaces the instrument's coefficients.
    HostHome home;
    ASSERT_EQ(home.Calibr({"register"}).exitCode, 0);
    const ProgramRun calibration = home.Loghost({"calibrate", "--number", NUMBER, "--job", "J"});
    ASSERT_EQ(calibration.exitCode, 0) << calibration.Transcript();
    EXPECT_NE(calibration.out.find("PASS (tolerance 0.5 mm"), std::string::npos) << calibration.out;
    const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(home.Read("J/calibration.json"))).object();
    std::vector<std::string> set = {"set", "КЛ-58-Р", NUMBER};
    // Each arm adds its a and then its b, eight values after the type and number. Only b is
    // raised, which shifts every reading by the same 2 mm whatever the radius.
    for (int arm = 0; arm < 4; ++arm) {
        set.push_back(std::to_string(record["a"].toArray()[arm].toDouble()));
        set.push_back(std::to_string(record["b"].toArray()[arm].toDouble() + 2.0));
    }
    ASSERT_EQ(home.Calibr(set).exitCode, 0);
    const ProgramRun check = home.Loghost({"check", "--number", NUMBER, "--job", "J"});
    // A failed verdict is still a completed check: the exit code stays 0, and the verdict is read
    // from the output and check.json.
    ASSERT_EQ(check.exitCode, 0) << check.Transcript();
    EXPECT_NE(check.out.find("FAIL (tolerance 0.5 mm)"), std::string::npos) << check.out;
    const QJsonObject kept = QJsonDocument::fromJson(QByteArray::fromStdString(home.Read("J/check.json"))).object();
    EXPECT_EQ(kept["verdict"].toString().toStdString(), "FAIL");
    // Each arm reads 2 mm more than at the certificate's check, within the tool's noise.
    for (const QJsonValue ring : kept["rings"].toArray()) {
        for (int arm = 0; arm < 4; ++arm) {
            EXPECT_NEAR(ring["calibrated_median_mm"].toArray()[arm].toDouble() - ring["radius_mm"].toDouble(), 2.0, 0.3);
        }
    }
    // The 2 mm error, at most 2.3 with noise, lies within 2.5, so the same coefficients now pass.
    // The line break and indent in the expected text matter: "НЕ ГОДЕН" also contains "ГОДЕН".
    const ProgramRun russian = home.Loghost({"--lang", "ru", "check", "--number", NUMBER, "--job", "J", "--tolerance", "2.5"});
    EXPECT_NE(russian.out.find("\n  ГОДЕН (допуск 2.5 мм)"), std::string::npos) << russian.out;
    const ProgramRun strict = home.Loghost({"--lang", "ru", "check", "--number", NUMBER, "--job", "J"});
    EXPECT_NE(strict.out.find("НЕ ГОДЕН (допуск 0.5 мм)"), std::string::npos) << strict.out;
}

TEST(JobMnemonics, AMapThatCannotBeUsedStopsTheRunNamingItsLine)
{
    HostHome home;
    home.Write("bad.map", "CALI HD\nCALI1 R.1\n");
    // Nothing is registered or calibrated in this home, so the map has to be refused before the
    // run complains of that.
    const ProgramRun run = home.Loghost({"log", "--job", "J", "--mnemonics", "bad.map"});
    EXPECT_EQ(run.exitCode, 1) << run.Transcript();
    EXPECT_NE(run.err.find("bad.map line 2: \"R.1\" is not a LAS mnemonic"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(home.Path("J") / "main.las"));
}

}  // namespace
}  // namespace kl58::test
