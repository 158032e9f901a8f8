// The main job end to end, through the built programs in a scratch folder with its own settings
// and calibration store: the calibration library registered, a simulated tool calibrated in two
// rings, a simulated well logged and its raw telemetry replayed. The LAS file is held to the
// standard by the tests' own reader and read back by an independent one; the log is held to what
// the simulated tool really measured and to the simulated borehole.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <map>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>

#include "host/host_home.h"
#include "hostio/log_picture.h"
#include "hostio/las_test_reader.h"
#include "simulator/borehole_model.h"

namespace kl58::test {
namespace {

constexpr const char* NUMBER = "4711";
constexpr const char* DATE = "2024-05-17";
constexpr const char* WELL = "Скважина 12";
constexpr const char* WELL_ASCII = "Skvazhina 12";
constexpr int ARMS = 4;
constexpr double TOLERANCE_MM = 1.0;
constexpr double VOLUME_TOLERANCE = 0.01;  // of the borehole's volume
constexpr double BIT_SIZE_MM = 215.9;      // the host's and the simulated hole's default
constexpr double FROM_M = 950.0;           // the host's default pass
constexpr double TO_M = 1400.0;
constexpr double GAUGE_BOTTOM_M = 1000.0;  // the simulated hole has its features below this
constexpr int64_t PASS_ROWS = 4501;        // 950 to 1400 m in steps of 0.1 m
constexpr double INTEGRATION_STEP_M = 0.001;
constexpr double MM2_PER_M2 = 1e6;
constexpr const char* CURVES[] = {"DEPT", "I", "CAL1_", "CAL2_", "CAL3_", "CAL4_", "CALI1",
                                  "CALI2", "CALI3", "CALI4", "PROF1", "PROF2", "CALI"};

// What the simulated tool measured at each depth: the last frame taken there, as the log keeps.
std::map<std::string, std::array<double, ARMS>> ReadTruth(const std::string& csv)
{
    std::map<std::string, std::array<double, ARMS>> truth;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string depth, value;
        std::getline(fields, depth, ',');
        std::array<double, ARMS> radii{};
        for (double& r : radii) {
            std::getline(fields, value, ',');
            r = std::stod(value);
        }
        truth[depth] = radii;
    }
    return truth;
}

// The hole's volume between two depths with the cross-section the summary takes (the ellipse
// with the two profiles as axes), integrated finely over the model's own wall.
double BoreholeVolumeM3(double topM, double bottomM)
{
    const sim::BoreholeModel hole{sim::BoreholeConfig{}};
    auto area = [&hole](double depth) {
        const sim::ArmRadii r = hole.RadiiAt(depth);
        return std::numbers::pi / 4.0 * (r[0] + r[2]) * (r[1] + r[3]) / MM2_PER_M2;
    };
    const auto steps = static_cast<int64_t>(std::llround((bottomM - topM) / INTEGRATION_STEP_M));
    double volume = 0.0;
    for (int64_t i = 0; i < steps; ++i) {
        const double a = topM + static_cast<double>(i) * INTEGRATION_STEP_M;
        volume += (area(a) + area(a + INTEGRATION_STEP_M)) / 2.0 * INTEGRATION_STEP_M;
    }
    return volume;
}

double Number(const std::string& text) { return std::stod(text); }

class HostJob : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home = new HostHome;
        registration = home->Calibr({"register"});
        calibration = home->Loghost({"calibrate", "--number", NUMBER, "--certificate", "certificate.pdf"});
        logging = home->Loghost({"log", "--number", NUMBER, "--truth", "truth.csv", "--record", "pass.tlm",
                                 "--date", DATE, "--well", WELL, "--pdf", "caliper.pdf"});
        // In a folder of its own, so that the LAS file the plot names is called the same.
        std::filesystem::create_directory(home->Path("replay"));
        replay = home->Loghost({"replay", "pass.tlm", "--las", "replay/caliper.las", "--png", "replay/caliper.png",
                                "--date", DATE, "--well", WELL});
        reader = home->Run("/usr/bin/env", {"node", KL58_LAS_CHECK_SCRIPT, "caliper.las"});
        las = ParseLas(home->Read("caliper.las"));
    }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(registration.exitCode, 0) << registration.Transcript();
        ASSERT_EQ(calibration.exitCode, 0) << calibration.Transcript();
        ASSERT_EQ(logging.exitCode, 0) << logging.Transcript();
    }

    // Column of a curve in the ~A rows.
    static size_t Column(const std::string& mnemonic)
    {
        const std::vector<LasItem>& curves = las.items.at('C');
        for (size_t i = 0; i < curves.size(); ++i) {
            if (curves[i].mnemonic == mnemonic) return i;
        }
        ADD_FAILURE() << "no curve " << mnemonic;
        return 0;
    }

    static HostHome* home;
    static ProgramRun registration, calibration, logging, replay, reader;
    static LasFile las;
};

HostHome* HostJob::home = nullptr;
ProgramRun HostJob::registration, HostJob::calibration, HostJob::logging, HostJob::replay, HostJob::reader;
LasFile HostJob::las;

TEST_F(HostJob, CalibrationRecordsBothRingsAndSavesMeasuredCoefficients)
{
    EXPECT_NE(calibration.out.find("ring 1 recorded"), std::string::npos) << calibration.out;
    EXPECT_NE(calibration.out.find("ring 2 recorded"), std::string::npos) << calibration.out;
    // The driver's own confirmation, echoed from its message box.
    EXPECT_NE(calibration.out.find("message: Калибровки записаны."), std::string::npos) << calibration.out;
    const ProgramRun shown = home->Calibr({"show", "КЛ-58-Р", NUMBER});
    ASSERT_EQ(shown.exitCode, 0) << shown.Transcript();
    EXPECT_NE(shown.out.find("kind: measured"), std::string::npos) << shown.out;
}

TEST_F(HostJob, LasFileFollowsTheStandard)
{
    EXPECT_TRUE(las.problems.empty()) << ::testing::PrintToString(las.problems);
    EXPECT_EQ(las.sections, (std::vector<char>{'V', 'W', 'C', 'P', 'O', 'A'}));
    EXPECT_EQ(las.Value('V', "VERS"), "2.0");
    EXPECT_EQ(las.Value('V', "WRAP"), "NO");
    EXPECT_EQ(las.Value('W', "STRT"), "950.000");
    EXPECT_EQ(las.Value('W', "STOP"), "1400.000");
    EXPECT_EQ(las.Value('W', "STEP"), "0.100");
    EXPECT_EQ(las.Value('W', "NULL"), "-999.25");
    EXPECT_EQ(las.Value('W', "DATE"), DATE);
    EXPECT_EQ(las.Value('W', "WELL"), WELL_ASCII);
    EXPECT_EQ(las.Value('P', "SERN"), NUMBER);

    // DEPT.M first, then the driver's twelve channels, every mnemonic once, units as the driver
    // codes them.
    const std::vector<LasItem>& curves = las.items.at('C');
    ASSERT_EQ(curves.size(), std::size(CURVES));
    std::set<std::string> seen;
    for (size_t i = 0; i < curves.size(); ++i) {
        EXPECT_EQ(curves[i].mnemonic, CURVES[i]);
        EXPECT_TRUE(seen.insert(curves[i].mnemonic).second) << curves[i].mnemonic;
        const std::string expected = i == 0 ? "M" : i <= 5 ? "UE" : "MM";
        EXPECT_EQ(curves[i].unit, expected) << curves[i].mnemonic;
    }

    // Every depth exactly on the step from STRT, none missing, no float noise.
    ASSERT_EQ(static_cast<int64_t>(las.rows.size()), PASS_ROWS);
    for (int64_t k = 0; k < PASS_ROWS; ++k) {
        const int64_t mm = 950000 + 100 * k;
        const std::string expected = std::to_string(mm / 1000) + "." + std::to_string(1000 + mm % 1000).substr(1);
        ASSERT_EQ(las.rows[k].size(), curves.size());
        ASSERT_EQ(las.rows[k][0], expected) << "row " << k;
    }

    // ~Other carries the driver's calibration text for the coefficients in use.
    std::string other;
    for (const std::string& line : las.other) other += line + "\n";
    EXPECT_NE(other.find("Ri = ai*ri + bi"), std::string::npos) << other;
    EXPECT_NE(other.find("a1 = "), std::string::npos) << other;
}

TEST_F(HostJob, IndependentReaderReadsEveryCurveUnitAndRow)
{
    ASSERT_EQ(reader.exitCode, 0) << reader.Transcript() << "\n(scripts/setup.sh installs the reader)";
    const QJsonObject read = QJsonDocument::fromJson(QByteArray::fromStdString(reader.out)).object();
    EXPECT_EQ(read["version"].toDouble(), 2.0);
    EXPECT_FALSE(read["wrap"].toBool());
    const QJsonArray header = read["header"].toArray();
    ASSERT_EQ(static_cast<size_t>(header.size()), std::size(CURVES));
    const QJsonObject curves = read["curves"].toObject();
    for (size_t i = 0; i < std::size(CURVES); ++i) {
        EXPECT_EQ(header[static_cast<qsizetype>(i)].toString().toStdString(), CURVES[i]);
        EXPECT_EQ(curves[CURVES[i]].toObject()["unit"].toString().toStdString(), las.items.at('C')[i].unit) << CURVES[i];
    }
    const QJsonObject well = read["well"].toObject();
    EXPECT_EQ(well["STRT"].toObject()["value"].toString().toStdString(), "950.000");
    EXPECT_EQ(well["STOP"].toObject()["value"].toString().toStdString(), "1400.000");
    EXPECT_EQ(well["STEP"].toObject()["value"].toString().toStdString(), "0.100");
    EXPECT_EQ(well["NULL"].toObject()["value"].toString().toStdString(), "-999.25");
    EXPECT_EQ(read["parameters"].toObject()["SERN"].toObject()["value"].toString().toStdString(), NUMBER);

    const QJsonArray rows = read["rows"].toArray();
    ASSERT_EQ(static_cast<size_t>(rows.size()), las.rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QJsonArray row = rows[r].toArray();
        ASSERT_EQ(static_cast<size_t>(row.size()), las.rows[r].size()) << "row " << r;
        for (qsizetype c = 0; c < row.size(); ++c) {
            ASSERT_EQ(row[c].toDouble(), Number(las.rows[r][c])) << "row " << r << ", column " << c;
        }
    }
}

TEST_F(HostJob, CalibratedRadiiFollowWhatTheToolMeasuredOverTheWholePass)
{
    const auto truth = ReadTruth(home->Read("truth.csv"));
    size_t columns[ARMS];
    for (int arm = 0; arm < ARMS; ++arm) columns[arm] = Column("CALI" + std::to_string(arm + 1));
    double worst = 0.0;
    for (const std::vector<std::string>& row : las.rows) {
        const auto t = truth.find(row[0]);
        ASSERT_NE(t, truth.end()) << "no truth at " << row[0];
        for (int arm = 0; arm < ARMS; ++arm) {
            const double error = std::fabs(Number(row[columns[arm]]) - t->second[arm]);
            worst = std::max(worst, error);
            ASSERT_LE(error, TOLERANCE_MM) << "arm " << arm + 1 << " at " << row[0] << " m";
        }
    }
    EXPECT_EQ(static_cast<int64_t>(truth.size()), PASS_ROWS);
    RecordProperty("worst_radius_error_mm", std::to_string(worst));
}

TEST_F(HostJob, GaugeSectionReadsTheBitSize)
{
    const auto truth = ReadTruth(home->Read("truth.csv"));
    const size_t diameter = Column("CALI");
    double sum = 0.0;
    int count = 0;
    for (const std::vector<std::string>& row : las.rows) {
        if (Number(row[0]) >= GAUGE_BOTTOM_M) break;
        const std::array<double, ARMS>& r = truth.at(row[0]);
        const double trueDiameter = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
        EXPECT_NEAR(Number(row[diameter]), trueDiameter, TOLERANCE_MM) << row[0] << " m";
        sum += Number(row[diameter]);
        ++count;
    }
    ASSERT_GT(count, 0);
    EXPECT_NEAR(sum / count, BIT_SIZE_MM, TOLERANCE_MM);
}

TEST_F(HostJob, HoleVolumeMatchesTheSimulatedBorehole)
{
    std::smatch m;
    ASSERT_TRUE(std::regex_search(logging.out, m, std::regex(R"(hole volume\s+([0-9.]+) m3)"))) << logging.out;
    const double expected = BoreholeVolumeM3(FROM_M, TO_M);
    EXPECT_NEAR(std::stod(m[1].str()), expected, VOLUME_TOLERANCE * expected);
}

TEST_F(HostJob, SummaryAndPlotAreLeftWithTheLog)
{
    EXPECT_NE(logging.out.find("depth range        950.000 - 1400.000 m"), std::string::npos) << logging.out;
    EXPECT_NE(logging.out.find("washouts"), std::string::npos) << logging.out;
    EXPECT_NE(logging.out.find("largest ovality"), std::string::npos) << logging.out;
    EXPECT_NE(logging.err.find("logging: 100%"), std::string::npos) << logging.err;
    const QImage plot(QString::fromStdString(home->Path("caliper.png").string()));
    EXPECT_FALSE(plot.isNull());
    EXPECT_GT(plot.height(), plot.width());  // depth runs down the page
}

// Every output is put in place readable by all and writable by its owner, as a file the
// operator saves is, though each was written under a temporary name of the owner's alone.
TEST_F(HostJob, OutputsAreReadableByAll)
{
    ASSERT_EQ(replay.exitCode, 0) << replay.Transcript();
    for (const char* name : {"caliper.las", "caliper.png", "caliper.pdf", "pass.tlm", "certificate.pdf",
                             "replay/caliper.las", "replay/caliper.png"}) {
        const auto perms = std::filesystem::status(home->Path(name)).permissions();
        EXPECT_EQ(perms, std::filesystem::perms(0644)) << name;
    }
}

// The certificate's coefficients are the store's, and the check in the rings after the save hits
// each ring within half a millimetre on every arm.
TEST_F(HostJob, CertificateShowsTheStoredCoefficientsAndSmallResiduals)
{
    const std::string page = home->Run("/usr/bin/pdftotext", {"-layout", "certificate.pdf", "-"}).out;
    ASSERT_NE(page.find("Calibration certificate"), std::string::npos) << page;
    EXPECT_NE(page.find(NUMBER), std::string::npos);
    const ProgramRun shown = home->Calibr({"show", "КЛ-58-Р", NUMBER});
    ASSERT_EQ(shown.exitCode, 0) << shown.Transcript();
    // The store numbers them 0 a1, 1 b1, 2 a2, ... and shows the names its probe gives them, if any.
    const char* const names[] = {"a1", "b1", "a2", "b2", "a3", "b3", "a4", "b4"};
    for (int index = 0; index < 8; ++index) {
        const std::string name = names[index];
        std::smatch stored, printed;
        const std::regex storedLine("  (?:c" + std::to_string(index) + "|" + name + R"() = (\S+))");
        ASSERT_TRUE(std::regex_search(shown.out, stored, storedLine)) << shown.out;
        ASSERT_TRUE(std::regex_search(page, printed, std::regex(" " + name + R"(\s+(\S+))"))) << page;
        const double value = Number(stored[1].str());
        EXPECT_NEAR(Number(printed[1].str()), value, 1e-9 * std::fabs(value)) << name;
    }
    // Eight check rows: arm, ring, raw median, calibrated median, residual.
    const std::regex row(R"(\n\s*([1-4])\s+([12]) \(([0-9.]+) mm\)\s+([-0-9.]+)\s+([-0-9.]+)\s+([-+0-9.]+))");
    int rows = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it, ++rows) {
        const double ring = Number((*it)[3].str());
        const double calibrated = Number((*it)[5].str());
        const double residual = Number((*it)[6].str());
        EXPECT_NEAR(calibrated - ring, residual, 0.0015) << (*it)[0].str();
        EXPECT_LT(std::fabs(residual), 0.5) << (*it)[0].str();
        EXPECT_NE(Number((*it)[4].str()), calibrated) << "raw and calibrated radii differ";
    }
    EXPECT_EQ(rows, 8) << page;
    // The console carries the same certificate.
    EXPECT_NE(calibration.out.find("Check in the rings"), std::string::npos) << calibration.out;
    EXPECT_NE(calibration.out.find("certificate: certificate.pdf"), std::string::npos) << calibration.out;
}

// The PDF log: the header's texts, the driver's calibration text and the depth labels, as text.
TEST_F(HostJob, PdfLogCarriesTheHeaderAndTheDepthLabels)
{
    const std::string text = home->Run("/usr/bin/pdftotext", {"-layout", "caliper.pdf", "-"}).out;
    for (const std::string& expected : {std::string(WELL), std::string(NUMBER), std::string(DATE), std::string("КЛ-58-Р"),
                                       std::string("Дата калибровки каверномера"), std::string("caliper.las"),
                                       std::string("1:200"), std::string("950"), std::string("1000"),
                                       std::string("1250"), std::string("1400")}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
    // The coefficients as the driver gives them, the same as in the LAS file's ~Other section.
    std::smatch m;
    const std::string other = home->Read("caliper.las");
    ASSERT_TRUE(std::regex_search(other, m, std::regex(R"(a1 = (\S+), b1 = (\S+))")));
    EXPECT_NE(text.find("a1 = " + m[1].str() + ", b1 = " + m[2].str()), std::string::npos) << m[0].str();
}

// The PNG: the enlargement shading stands in the washouts the summary lists and not in the gauge
// hole at the top of the pass.
TEST_F(HostJob, PngShadesTheSummarysWashoutsAndNotTheGaugeHole)
{
    const QImage plot = QImage(QString::fromStdString(home->Path("caliper.png").string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(plot.isNull());
    // Where the tracks start: the header holds the well's texts and the driver's calibration text.
    host::LogHeaderData header;
    std::smatch info;
    const std::string las = home->Read("caliper.las");
    ASSERT_TRUE(std::regex_search(las, info, std::regex(R"(~Other[^\n]*\n([\s\S]*?)~A)")));
    header.calibrationText = info[1].str();
    host::CaliperSummary none(host::CaliperSummaryOptions{});
    host::ReducedLog noRows(none, 0.0);
    host::LogPicture layoutOnly(header, host::LogRenderOptions{}, none, noRows);
    host::LogPictureLayout l = layoutOnly.Layout();
    l.window.topM = FROM_M;
    l.window.mmPerMetre = host::PaperMmPerMetre(200);
    const int shadeX = l.XPx(layoutOnly.Renderer().XForDiameter(BIT_SIZE_MM + 20.0));
    const auto shaded = [&](double depth) { return plot.pixelColor(shadeX, l.YPx(depth)) == host::LogRenderer::EnlargementColor(); };

    const std::regex washout(R"(up to ([0-9.]+) mm at ([0-9.]+) m)");
    int found = 0;
    for (auto it = std::sregex_iterator(logging.out.begin(), logging.out.end(), washout); it != std::sregex_iterator(); ++it) {
        ++found;
        EXPECT_TRUE(shaded(Number((*it)[2].str()))) << (*it)[0].str();
    }
    EXPECT_GT(found, 0) << logging.out;
    for (double depth = FROM_M + 1.0; depth < GAUGE_BOTTOM_M; depth += 1.0) EXPECT_FALSE(shaded(depth)) << depth;
}

TEST_F(HostJob, ReplayOfTheRecordingGivesTheSameLogAndPlot)
{
    ASSERT_EQ(replay.exitCode, 0) << replay.Transcript();
    EXPECT_EQ(home->Read("replay/caliper.las"), home->Read("caliper.las"));
    EXPECT_EQ(home->Read("replay/caliper.png"), home->Read("caliper.png"));
}

// An instrument without calibration: the driver switches its calibrated radii off. The host
// stops before the pass, saying what to do; with --uncalibrated it logs the channels the driver
// left on, with the profiles and the diameter, computed from no radii, as NULL.
TEST(HostLog, WithoutCalibrationStopsOrLogsOnlyTheRawReadings)
{
    HostHome home;
    ASSERT_EQ(home.Calibr({"register"}).exitCode, 0);
    const std::vector<std::string> pass = {"log", "--number", "99", "--from", "1000", "--to", "1001"};
    const ProgramRun refused = home.Loghost(pass);
    EXPECT_EQ(refused.exitCode, 1) << refused.Transcript();
    EXPECT_NE(refused.out.find("отсутствуют калибровки"), std::string::npos) << refused.out;
    EXPECT_NE(refused.err.find("instrument 99 has no usable calibration"), std::string::npos) << refused.err;
    for (const char* advice : {"calibr register", "loghost calibrate --number 99", "calibr set", "--uncalibrated"}) {
        EXPECT_NE(refused.err.find(advice), std::string::npos) << advice << " in\n" << refused.err;
    }
    EXPECT_EQ(refused.out.find("is up"), std::string::npos) << "the pass began: " << refused.out;
    EXPECT_TRUE(home.OutputFiles().empty()) << ::testing::PrintToString(home.OutputFiles());

    std::vector<std::string> raw = pass;
    raw.push_back("--uncalibrated");
    const ProgramRun run = home.Loghost(raw);
    ASSERT_EQ(run.exitCode, 0) << run.Transcript();
    EXPECT_NE(run.out.find("uncalibrated: no diameters, no volume"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("summary:"), std::string::npos) << run.out;
    const LasFile f = ParseLas(home.Read("caliper.las"));
    EXPECT_TRUE(f.problems.empty()) << ::testing::PrintToString(f.problems);
    std::vector<std::string> mnemonics;
    for (const LasItem& c : f.items.at('C')) mnemonics.push_back(c.mnemonic);
    EXPECT_EQ(mnemonics, (std::vector<std::string>{"DEPT", "I", "CAL1_", "CAL2_", "CAL3_", "CAL4_", "PROF1",
                                                   "PROF2", "CALI"}));
    ASSERT_EQ(f.rows.size(), 11u);
    for (const std::vector<std::string>& row : f.rows) {
        ASSERT_EQ(row.size(), mnemonics.size());
        EXPECT_NE(row[2], "-999.25") << "a raw reading is missing";
        for (size_t column = 6; column < row.size(); ++column) EXPECT_EQ(row[column], "-999.25") << mnemonics[column];
    }
    EXPECT_NE(home.Read("caliper.las").find("UNCALIBRATED"), std::string::npos);
    // Without the calibrated radii there is no caliper picture to draw.
    EXPECT_EQ(home.OutputFiles(), std::vector<std::string>{"caliper.las"});
}

// A crew under ru_RU.UTF-8 (decimal comma, day-first dates): the certificate, the log's PDF and the
// summary in Russian; with --lang en the same documents in English; the numbers of every one of
// them with the decimal point, the terminal's own messages English throughout.
TEST(HostLanguage, RussianUnderTheCrewsLocaleEnglishWithLangEnNumbersWithThePointInBoth)
{
    HostHome home;
    home.environment["LC_ALL"] = "ru_RU.UTF-8";
    ASSERT_EQ(home.Calibr({"register"}).exitCode, 0);
    const ProgramRun russian = home.Loghost({"calibrate", "--number", NUMBER, "--certificate", "ru.pdf"});
    ASSERT_EQ(russian.exitCode, 0) << russian.Transcript();
    const ProgramRun english = home.Loghost({"--lang", "en", "calibrate", "--number", NUMBER, "--certificate", "en.pdf"});
    ASSERT_EQ(english.exitCode, 0) << english.Transcript();
    const ProgramRun log = home.Loghost({"log", "--number", NUMBER, "--from", "950", "--to", "1000", "--pdf", "log.pdf"});
    ASSERT_EQ(log.exitCode, 0) << log.Transcript();
    const auto pdfText = [&home](const char* pdf) { return home.Run("/usr/bin/pdftotext", {"-layout", pdf, "-"}).out; };
    const std::string ru = pdfText("ru.pdf");
    const std::string en = pdfText("en.pdf");
    const std::string logText = pdfText("log.pdf");

    for (const char* expected : {"Протокол калибровки", "Дата калибровки", "кольцо 1: 200.000 мм, кольцо 2: 100.000 мм",
                                 "Невязка, мм", "Подпись"}) {
        EXPECT_NE(ru.find(expected), std::string::npos) << expected << " in\n" << ru;
    }
    // The date as the crew writes it: "25.12.2026 19:17".
    EXPECT_TRUE(std::regex_search(ru, std::regex(R"(Дата калибровки\s+\d\d\.\d\d\.\d{4} \d\d:\d\d\n)"))) << ru;
    for (const char* expected : {"Calibration certificate", "ring 1: 200.000 mm, ring 2: 100.000 mm", "Residual, mm"}) {
        EXPECT_NE(en.find(expected), std::string::npos) << expected << " in\n" << en;
    }
    for (const char* expected : {"Кавернометрия-профилеметрия", "Диаметр долота", "215.9 мм", "Масштаб глубин"}) {
        EXPECT_NE(logText.find(expected), std::string::npos) << expected;
    }
    EXPECT_NE(log.out.find("интервал записи    950.000 - 1000.000 м"), std::string::npos) << log.out;
    // Residuals signed with a point, and no decimal comma anywhere.
    const std::regex residual(R"([-+]0\.\d{3}\n)");
    EXPECT_TRUE(std::regex_search(ru, residual)) << ru;
    EXPECT_TRUE(std::regex_search(en, residual)) << en;
    const std::regex decimalComma("[0-9],[0-9]");
    for (const std::string* text : {&ru, &en, &logText, &russian.out, &log.out}) {
        EXPECT_FALSE(std::regex_search(*text, decimalComma)) << *text;
    }
    EXPECT_NE(russian.out.find("certificate: ru.pdf"), std::string::npos) << russian.out;
    EXPECT_NE(russian.err.find("driver module"), std::string::npos) << russian.err;
}

// `make demo`'s job, run by its script with nothing of the person's environment but the PATH:
// it keeps its settings and store inside its folder and leaves the log, the plot and the summary.
TEST(DemoScript, RunsTheWholeJobInItsOwnFolder)
{
    HostHome home;
    std::map<std::string, std::string> environment = {{"HOME", home.Path("home").string()},
                                                      {"DEMO_DIR", home.Path("demo").string()},
                                                      {"BUILD_DIR", KL58_BUILD_DIR}};
    for (const char* name : {"PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) environment[name] = value;
    }
    const ProgramRun run = RunProgram({"/bin/bash", KL58_DEMO_SCRIPT}, home.folder, environment);
    ASSERT_EQ(run.exitCode, 0) << run.Transcript();
    EXPECT_TRUE(ParseLas(home.Read("demo/caliper.las")).problems.empty());
    EXPECT_FALSE(QImage(QString::fromStdString(home.Path("demo/caliper.png").string())).isNull());
    EXPECT_NE(run.out.find("summary:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("hole volume"), std::string::npos) << run.out;
    // The PDF log and the certificate beside them, the certificate's text on the console.
    for (const char* pdf : {"demo/caliper.pdf", "demo/certificate.pdf"}) EXPECT_TRUE(home.Read(pdf).starts_with("%PDF-")) << pdf;
    EXPECT_NE(run.out.find("Calibration certificate"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Check in the rings"), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::is_empty(home.Path("home"))) << "the demo wrote into HOME";
}

}  // namespace
}  // namespace kl58::test
