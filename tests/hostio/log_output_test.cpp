// The caliper log as PNG and PDF, and the calibration certificate: looked at pixel by pixel, read
// back with pdftotext, and left in build/artifacts/ for a person to look at.
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <regex>
#include <set>

#include "hostio/certificate.h"
#include "hostio/log_pdf.h"
#include "hostio/log_picture.h"
#include "hostio/output_device.h"
#include "hostio/summary_report.h"
#include "hostio/translation.h"
#include "support/scratch_folder.h"

namespace kl58::host {
namespace {

// Feeds made-up caliper rows to the log's drawing classes and checks what comes out: pixels of the
// rendered picture, and the text and page facts that pdftotext and pdfinfo read back from the
// PDFs. Rows pass through a summary and a reduced log before a PDF takes them, and Feed keeps that
// order for the tests that use it. The certificate is checked the same way from one fixed set of
// data. The language is state of the whole process, so the tests that change it put English back
// afterwards.
constexpr double BIT_MM = 215.9;
// Stands for a missing reading. It compares unequal to itself, so checks for it need std::isnan.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The test well: gauge hole 1000-1100 m slightly under the bit (mud cake), a washout 1040-1046 m,
// a stretch without values 1070-1072 m.
constexpr double TOP_M = 1000.0, BOTTOM_M = 1100.0;
constexpr double WASHOUT_TOP = 1040.0, WASHOUT_BOTTOM = 1046.0;
constexpr double NULL_TOP = 1070.0, NULL_BOTTOM = 1072.0;
// 103.95 mm, a diameter of 207.9 mm: 8 mm under the bit, so the gauge hole shades as under-gauge.
constexpr double GAUGE_R = BIT_MM / 2.0 - 4.0;
// 147.95 mm, a diameter of 295.9 mm: 80 mm over the bit, well past the 25.4 mm the tests give the
// summary as its washout limit.
constexpr double WASHOUT_R = BIT_MM / 2.0 + 40.0;
// Pieces of this text are searched for in the PDF, and its Latin names (Ri, ai, a1, r1 and so on)
// are on the Russian case's list of allowed words. A new Latin word here has to be added to that
// list.
const char* const CALIBRATION_TEXT =
    "; Дата калибровки каверномера 07.05.2026 13:45:10\nКалибровка в метрологии\nRi = ai*ri + bi\n"
    "Калибровочные коэффициенты:\nДля r1: a1 = 1.01234, b1 = -0.5\nДля r2: a2 = 0.998, b2 = 1.25\n"
    "Для r3: a3 = 1.002, b3 = 0.75\nДля r4: a4 = 0.9975, b4 = -1.125";

// One row of the test well, computed from its depth alone, so tests can ask for any range and
// step. The four arms differ slightly (r, r + 1, r - 1, r + 0.5), which keeps their curves apart,
// while the diameter is taken from r and not from the arms.
CaliperRow Row(double depth)
{
    // Both ends of each interval belong to it. The check for the gap comes after the choice of
    // radius so that it has the last word.
    double r = depth >= WASHOUT_TOP && depth <= WASHOUT_BOTTOM ? WASHOUT_R : GAUGE_R;
    if (depth >= NULL_TOP && depth <= NULL_BOTTOM) r = NaN;
    // Equals 2r, and a NaN radius passes through the root, so a row in the gap has neither radii
    // nor a diameter.
    const double d = std::sqrt(4.0 * r * r);
    return CaliperRow{depth, {r, r + 1.0, r - 1.0, r + 0.5}, d};
}

// The head of the log, with a distinct value in each field, so that a text found in the PDF points
// to the field it came from. The date is written year first, the form DocumentDate turns into the
// reader's own.
LogHeaderData Header()
{
    LogHeaderData h;
    h.company = "Test Logging";
    h.well = "Скважина 7";
    h.field = "Учебное";
    h.location = "Pad 3";
    h.date = "2026-05-08";
    h.instrumentType = "КЛ-58-Р";
    h.instrumentNumber = "4711";
    h.calibrationText = CALIBRATION_TEXT;
    h.bitSizeMm = BIT_MM;
    h.lasFile = "well7.las";
    return h;
}

// Runs a command through the shell and returns what it wrote to standard output. The exit status
// is not passed on: callers judge the text, and a pipe that cannot be opened gives an empty
// string, in which their searches find nothing. Paths go into the commands in single quotes, so a
// space in a folder's name does not split them.
std::string Shell(const std::string& command)
{
    std::string out;
    // The pipe is closed on each way out; unique_ptr does not call pclose on a null pointer.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
    // pclose runs after this and waits for the command to end, so files the command makes are
    // complete when the caller goes on.
    return out;
}

// KL58_ARTIFACT_DIR is a macro the build has to define. An existing folder is no error, so each
// test may call this without regard to which ran first.
std::filesystem::path Artifacts()
{
    std::filesystem::path dir = KL58_ARTIFACT_DIR;
    std::filesystem::create_directories(dir);
    return dir;
}

// Gives the tests a scratch folder and one QGuiApplication for the whole process, which Qt needs
// before text can be drawn with fonts.
class LogOutputTest : public test::ScratchTest {
protected:
    static void SetUpTestSuite()
    {
        // Static because QGuiApplication keeps a reference to argc and uses argv for as long as it
        // lives; locals would be gone once this method returns.
        static int argc = 1;
        static char name[] = "log_output_test";
        static char* argv[] = {name, nullptr};
        // Has to come before the application is constructed, since that is when Qt picks its
        // platform plugin. The offscreen plugin needs no display; a platform set from outside is
        // respected.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // DocumentLanguage inherits this method, so it runs again for each further suite. Qt
        // allows a single application object, and the later calls find the one already there.
        if (!QGuiApplication::instance()) s_app = new QGuiApplication(argc, argv);
    }

    // Feeds the summary, then the reduced rows, then the PDFs that draw them, as the log does.
    template <typename... Pdf>
    void Feed(CaliperSummary& summary, ReducedLog& reduced, double top, double bottom, double step, Pdf&... pdfs)
    {
        // Rounded, not cut: 100 m at a step of 0.1 m may divide to just under 1000, and truncation
        // would lose the last row. The loop includes both ends, so this range gives 1001 rows.
        const auto rows = static_cast<int64_t>(std::llround((bottom - top) / step));
        for (int64_t i = 0; i <= rows; ++i) {
            // Each depth is computed from the index, so rounding errors do not add up over the
            // rows as they would with repeated addition.
            const CaliperRow row = Row(top + static_cast<double>(i) * step);
            // The order matters: the reduced log and the PDFs are built on this summary, and a PDF
            // is told of a row only when the summary and the reduced log already hold it. Without
            // PDFs the pack is empty and the last step vanishes.
            summary.Add(row);
            reduced.Add(row);
            (pdfs.Took(row), ...);
        }
    }

    static inline QGuiApplication* s_app = nullptr;
};

TEST_F(LogOutputTest, PngShadesTheWashoutLeavesTheNullGapAndHasItsHeader)
{
    // The bit size and the limit over it, in mm, beyond which the hole counts as a washout.
    CaliperSummary summary(CaliperSummaryOptions{BIT_MM, 25.4});
    LogRenderOptions options;
    options.casingMm = 168.3;
    ReducedLog reduced(summary, options.casingMm);
    // Built before any row exists. The picture refers to the summary and the reduced log, and what
    // they hold by the time of Render is what gets drawn.
    LogPicture picture(Header(), options, summary, reduced);
    Feed(summary, reduced, TOP_M, BOTTOM_M, 0.1);
    // The washout bar checked below is drawn from this interval, so without exactly one there is
    // no point in going on.
    ASSERT_EQ(summary.Figures().washouts.size(), 1u);

    const QImage image = picture.Render();
    ASSERT_TRUE(image.save(QString::fromStdString((Artifacts() / "caliper_log_test.png").string())));
    const LogPictureLayout l = picture.Layout();
    EXPECT_FALSE(l.fitted);
    // One metre is 1000 mm, and 1000 / 200 = 5 mm of paper.
    EXPECT_NEAR(l.window.mmPerMetre, 5.0, 1e-12);  // 1:200
    const LogRenderer& r = picture.Renderer();

    // Between the bit size and the mean diameter: enlargement in the washout, under-gauge in the
    // gauge hole, and not the other way round.
    const int enlargedX = l.XPx(r.XForDiameter(BIT_MM + 40.0));
    // 211.9 mm lies between the gauge hole's 207.9 and the bit at 215.9, inside the under-gauge
    // band.
    const int underX = l.XPx(r.XForDiameter(BIT_MM - 4.0));
    const QColor enlargement = LogRenderer::EnlargementColor();
    const QColor under = LogRenderer::UnderGaugeColor();
    for (double d : {1041.3, 1043.7, 1045.2}) {
        EXPECT_EQ(image.pixelColor(enlargedX, l.YPx(d)), enlargement) << d;
    }
    for (double d : {1010.3, 1027.7, 1090.2}) {
        EXPECT_NE(image.pixelColor(enlargedX, l.YPx(d)), enlargement) << d;
        EXPECT_EQ(image.pixelColor(underX, l.YPx(d)), under) << d;
    }
    // The washout bar of the summary's interval, and none in the gauge hole.
    const int barX = l.XPx(LogColumns::DIAMETER_LEFT + LogColumns::DIAMETER_WIDTH - 1.0);
    EXPECT_EQ(image.pixelColor(barX, l.YPx(1043.0)), LogRenderer::WashoutColor());
    EXPECT_NE(image.pixelColor(barX, l.YPx(1020.0)), LogRenderer::WashoutColor());

    // The NULL stretch: no curve anywhere across the radii and diameter tracks, and no shading;
    // just outside it the R1 curve is there.
    const auto curvePixels = [&](double depth) {
        // Counts the pixels of one row whose colour is exactly a shading or curve colour; blended
        // edge pixels do not count. The scan stops two pixels short of the outer edges, and the
        // frame between the tracks is left out.
        int n = 0;
        const int y = l.YPx(depth);
        const int border = l.XPx(LogColumns::DIAMETER_LEFT);
        for (int x = l.XPx(LogColumns::RADII_LEFT) + 2; x < l.XPx(LogColumns::VOLUME_LEFT) - 2; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(x - border) <= 2) continue;  // the black frame between the tracks
            n += c == enlargement || c == under;
            for (int curve = 0; curve < CURVE_COUNT; ++curve) n += c == LogRenderer::CurveColor(curve);
        }
        return n;
    };
    // These depths lie at least 0.3 m inside the gap, beyond the reach of a line ending at its
    // last row with values.
    for (double d : {1070.3, 1071.0, 1071.7}) EXPECT_EQ(curvePixels(d), 0) << d;
    // The counter-check: one metre above the gap and one below it the same count finds colours, so
    // the zeros are not the result of scanning the wrong place.
    EXPECT_GT(curvePixels(1069.0), 4);
    EXPECT_GT(curvePixels(1073.0), 4);

    // The header: ink in the block above the tracks, the well's name among it.
    int ink = 0;
    // Stops five pixels above the plot, so the frame and curves of the tracks do not count as
    // header ink. Lightness runs from 0 to 255, and below 100 is dark.
    for (int y = 0; y < static_cast<int>(l.plotTopPx) - 5; ++y) {
        for (int x = 0; x < image.width(); ++x) ink += image.pixelColor(x, y).lightness() < 100;
    }
    EXPECT_GT(ink, 3000);
}

TEST_F(LogOutputTest, PngOfALongLogIsFittedAndStaysWithinItsRows)
{
    CaliperSummary summary(CaliperSummaryOptions{});
    ReducedLog reduced(summary, 0.0);
    LogPicture picture(Header(), LogRenderOptions{}, summary, reduced);
    // 2000 m at 1:200 and 5 px per mm would be 50,000 rows.
    for (int i = 0; i <= 20000; ++i) {
        const CaliperRow row{1000.0 + i * 0.1, {100, 120, 140, 160}, 200};
        summary.Add(row);
        reduced.Add(row);
    }
    // Asked for only after the rows are in: whether the picture must be fitted depends on the 2000
    // m they cover.
    const LogPictureLayout l = picture.Layout();
    EXPECT_TRUE(l.fitted);
    // The reduced log has to shrink along with the picture: 20,001 rows went in, and no more bins
    // than plot rows may remain.
    EXPECT_LE(picture.BinsKept(), static_cast<size_t>(PICTURE_MAX_PLOT_ROWS));
    EXPECT_LE(l.YPx(l.window.bottomM) - static_cast<int>(l.plotTopPx), PICTURE_MAX_PLOT_ROWS);
    const QImage image = picture.Render();
    EXPECT_EQ(image.height(), l.height);
    // Radius R1 is 100 mm in each row, so its curve is a straight line and has to be at this
    // column halfway down or anywhere else. This shows that depth and radius still map correctly
    // after fitting.
    EXPECT_EQ(image.pixelColor(l.XPx(picture.Renderer().XForRadius(100.0)), l.YPx(1500.0)), LogRenderer::CurveColor(CURVE_R1));
}

TEST_F(LogOutputTest, PdfStripCarriesTheHeaderTextsAndDepthLabels)
{
    // 100 m at 1:200 is 500 mm of paper, short enough for a single strip page.
    CaliperSummary summary(CaliperSummaryOptions{BIT_MM, 25.4});
    const auto path = folder / "log.pdf";
    {
        // The block ends the lives of the PDF and the reduced log before the folder is listed and
        // the file is read back.
        ReducedLog reduced(summary, 0.0);
        LogPdf pdf(path, Header(), LogRenderOptions{}, summary, reduced);
        Feed(summary, reduced, TOP_M, BOTTOM_M, 0.1, pdf);
        pdf.Finish();
        EXPECT_EQ(pdf.Pages(), 1);
        EXPECT_FALSE(pdf.OnA4Pages());
    }
    // The finished PDF is all that may be in the folder, so a temporary file left behind fails
    // here.
    EXPECT_EQ(Files(), std::vector<std::filesystem::path>{"log.pdf"});
    // The dash sends the text to standard output, where Shell picks it up, and -layout keeps words
    // of one line together.
    const std::string text = Shell("pdftotext -layout '" + path.string() + "' -");
    for (const char* expected : {"Test Logging", "Скважина 7", "Учебное", "Pad 3", "2026-05-08", "КЛ-58-Р", "4711",
                                 "07.05.2026 13:45:10", "Калибровка в метрологии", "a1 = 1.01234", "b4 = -1.125",
                                 "215.9 mm", "1:200", "well7.las", "1000", "1050", "1100"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
    const std::string info = Shell("pdfinfo '" + path.string() + "'");
    // Matched with pdfinfo's own column spacing and the line's end, so that 10 or more pages
    // cannot pass for 1.
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    Shell("pdftoppm -png -r 60 -f 1 -l 1 '" + path.string() + "' '" + (Artifacts() / "caliper_log_test_pdf").string() + "'");
}

TEST_F(LogOutputTest, PdfTooLongForAStripGoesOnA4PagesDrawnAsThePassGoes)
{
    CaliperSummary summary(CaliperSummaryOptions{});
    const auto path = folder / "long.pdf";
    LogRenderOptions options;
    options.scale = 500;
    // The high-water mark of bins held during the pass. It is taken after each row, which is why
    // this test has its own loop and does not call Feed.
    size_t mostBins = 0;
    {
        ReducedLog reduced(summary, 0.0);
        LogPdf pdf(path, Header(), options, summary, reduced);
        // 3000 m at 1:500 is 6 m of paper, beyond the 200-inch page.
        for (int i = 0; i <= 30000; ++i) {
            const CaliperRow row{1000.0 + i * 0.1, {100, 101, 99, 100}, 200};
            summary.Add(row);
            reduced.Add(row);
            pdf.Took(row);
            mostBins = std::max(mostBins, pdf.BinsKept());
        }
        // Asked before Finish: the change from strip to A4 pages has to come while rows are still
        // arriving.
        EXPECT_TRUE(pdf.OnA4Pages());
        pdf.Finish();
        // 6000 mm of plot over a sheet 297 mm high fills 20.2 sheets, so even without margins more
        // than 20 are needed.
        EXPECT_GT(pdf.Pages(), 20);
    }
    EXPECT_LT(mostBins, 12000u);  // a strip's worth at most, never the whole log
    const std::string text = Shell("pdftotext -layout '" + path.string() + "' -");
    // The labels 3950 and 4000 show that the last page was written to its end, and "page 2" that
    // the later sheets are numbered.
    for (const char* expected : {"4711", "1:500", "1500", "2000", "3950", "4000", "page 2"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
    const std::string info = Shell("pdfinfo '" + path.string() + "'");
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
}

TEST_F(LogOutputTest, PdfThatCannotBeWrittenSaysWhereAndLeavesNothing)
{
    CaliperSummary summary(CaliperSummaryOptions{});
    ReducedLog reduced(summary, 0.0);
    // The folder does not exist, yet neither the constructor nor Took may throw: only Finish
    // stands inside the try, and an exception from any earlier call would fail the test.
    LogPdf pdf(folder / "missing" / "log.pdf", Header(), LogRenderOptions{}, summary, reduced);
    Feed(summary, reduced, TOP_M, TOP_M + 10.0, 0.1, pdf);
    try {
        pdf.Finish();
        // FAIL records the failure and returns; it throws nothing, so the handler below cannot
        // swallow it.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Files().empty());
}

// Declared here because the next test needs it ahead of its definition.
CertificateData Certificate();

// /dev/full takes no byte (ENOSPC), as a disk that has filled: each writer says so in the
// system's words, and /dev/null beside it is written directly as before.
TEST_F(LogOutputTest, WritersOnADeviceThatTakesNothingNameTheReason)
{
    // The C library's English words for ENOSPC. They are expected inside each writer's message,
    // after its own statement of what could not be written.
    const std::string full = "No space left on device";
    CaliperSummary summary(CaliperSummaryOptions{});
    ReducedLog reduced(summary, LogRenderOptions{}.casingMm);
    LogPicture picture(Header(), LogRenderOptions{}, summary, reduced);
    LogPdf pdf("/dev/full", Header(), LogRenderOptions{}, summary, reduced);
    Feed(summary, reduced, TOP_M, TOP_M + 10.0, 0.1, pdf);
    OperatorText error;
    EXPECT_FALSE(picture.SavePng("/dev/full", &error));
    EXPECT_NE(error.English().find("cannot write the plot: " + full), std::string::npos) << error.English();
    EXPECT_TRUE(picture.SavePng("/dev/null", &error)) << error.English();
    try {
        pdf.Finish();
        // Unlike FAIL this does not return, so the remaining writers are still tried.
        ADD_FAILURE() << "a PDF on /dev/full was finished";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(full), std::string::npos) << e.what();
    }
    // Cleared so that the text examined next can only be the certificate's.
    error = {};
    EXPECT_FALSE(SaveCertificatePdf("/dev/full", Certificate(), &error));
    EXPECT_NE(error.English().find("cannot write the certificate: " + full), std::string::npos) << error.English();
    try {
        WriteWholeFile("/dev/full", "journal line\n");
        ADD_FAILURE() << "a whole file was written on /dev/full";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(full), std::string::npos) << e.what();
    }
    // The targets were devices, so no writer had any reason to leave a file in the scratch folder.
    EXPECT_TRUE(Files().empty());
}

TEST_F(LogOutputTest, AWholeFileReplacesItsTargetOnlyWhenComplete)
{
    const auto path = folder / "journal.txt";
    WriteWholeFile(path, "first\n");
    WriteWholeFile(path, "second\n");
    EXPECT_EQ(test::ReadFile(path), "second\n");
    // A folder that is not there: the target is not made, and nothing is left beside it.
    EXPECT_THROW(WriteWholeFile(folder / "missing" / "journal.txt", "x"), std::runtime_error);
    // Only journal.txt from the writes above: the failed call made neither the missing folder nor
    // a temporary file.
    EXPECT_EQ(Files().size(), 1u);
}

CertificateData Certificate()
{
    CertificateData d;
    d.instrumentType = "КЛ-58-Р";
    d.instrumentNumber = "4711";
    d.calibrated = QDateTime(QDate(2026, 5, 8), QTime(10, 15));
    d.ringRadiiMm = {200.0, 100.0};
    d.coefficients.a = {1.0123456789, 0.99, 1.01, 0.995};
    d.coefficients.b = {-0.25, 0.5, 1.5, -2.0};
    // Factors of 1 and offsets of 0, so the change shown is the new factor less 1 (+0.0123457 for
    // a1) and the new offset itself (-0.25 for b1).
    d.previous = ArmCoefficients{{1.0, 1.0, 1.0, 1.0}, {0.0, 0.0, 0.0, 0.0}};
    for (int ring = 0; ring < 2; ++ring) {
        d.check[ring].ringRadiusMm = d.ringRadiiMm[ring];
        d.check[ring].frames = 512;
        for (int arm = 0; arm < 4; ++arm) {
            d.check[ring].rawMedian[arm] = 150.25 - 60.0 * ring + arm;
            d.check[ring].calibratedMedianMm[arm] = d.ringRadiiMm[ring] + 0.01 * (arm + 1) * (ring ? -1 : 1);
        }
    }
    return d;
}

TEST_F(LogOutputTest, CertificatePageAndTextCarryTheSameFigures)
{
    const CertificateData d = Certificate();
    const std::string text = CertificateText(d);
    const auto path = folder / "certificate.pdf";
    OperatorText error;
    ASSERT_TRUE(SaveCertificatePdf(path, d, &error)) << error.English();
    const std::string page = Shell("pdftotext -layout '" + path.string() + "' -");
    Shell("pdftoppm -png -r 70 '" + path.string() + "' '" + (Artifacts() / "certificate_test").string() + "'");
    const std::string date = DocumentDateTime(d.calibrated).toStdString();
    // Needed before the search: an empty string is found in any text, and the next check would
    // pass without proving anything.
    ASSERT_FALSE(date.empty());
    EXPECT_NE(text.find(date), std::string::npos) << date;
    // The same strings are looked for in the plain text and on the page, so the two cannot drift
    // apart in rounding or signs. The first factor, 1.0123456789, appears as 1.012345679.
    for (const char* expected : {"КЛ-58-Р", "4711", "200.000 mm", "100.000 mm", "1.012345679",
                                 "+0.0123457", "-0.25", "-2", "150.2500", "90.2500", "200.010", "99.960", "+0.010",
                                 "-0.040", "512 in ring 1", "Signature"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << "text: " << expected;
        EXPECT_NE(page.find(expected), std::string::npos) << "page: " << expected;
    }
    // No previous calibration: said so, and no change computed from nothing.
    CertificateData first = d;
    // The change of a1 needs an earlier value to compare with, so with none the figure +0.0123457
    // must disappear and "none" stand in its place.
    first.previous.reset();
    EXPECT_NE(CertificateText(first).find("none"), std::string::npos);
    EXPECT_EQ(CertificateText(first).find("+0.0123457"), std::string::npos);

    EXPECT_FALSE(SaveCertificatePdf(folder / "missing" / "c.pdf", d, &error));
    EXPECT_NE(error.English().find("missing"), std::string::npos) << error.English();
}

// The words in Latin letters of a text: [A-Za-z][A-Za-z0-9]*, Cyrillic and digits around them apart.
std::set<std::string> LatinWords(const std::string& text)
{
    std::set<std::string> words;
    // A named object, because the iterators keep a pointer to the expression; a temporary would be
    // gone before the loop ran.
    const std::regex word("[A-Za-z][A-Za-z0-9]*");
    // Works on bytes. Cyrillic letters in UTF-8 consist of bytes outside A-Z and a-z, so they
    // separate words as a full stop does: "well7.las" gives "well7" and "las". The set drops
    // repeats.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
        words.insert(it->str());
    }
    return words;
}

// One language together with what each of its three documents must contain.
struct LanguageCase {
    const char* name;
    HostLanguage language;
    std::vector<std::string> certificate;  // texts the certificate's page must hold
    std::vector<std::string> log;          // and the log's page
    std::vector<std::string> summary;
    // Latin words a page may hold: names of coefficients and curves, the LAS file's. Empty: any.
    std::set<std::string> latinAllowed;
};

// GoogleTest finds this through the type's namespace and prints the name in its reports in place
// of the raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class DocumentLanguage : public LogOutputTest, public ::testing::WithParamInterface<LanguageCase> {
protected:
    // The language holds for the whole process, and other tests expect English. This also runs
    // when an ASSERT has ended the test early.
    void TearDown() override { UseHostLanguage(HostLanguage::English); }
};

// Every text of the certificate, the log's head and legends and the summary in the language
// chosen, the numbers with the decimal point whatever the process's locale (the suite runs again
// under ru_RU.UTF-8, whose separator is a comma), the certificate's date in the reader's form.
TEST_P(DocumentLanguage, CertificateLogAndSummaryAreInTheLanguageWithDecimalPoints)
{
    const LanguageCase& c = GetParam();
    // Set before any document is made, since each takes its words from the language in force.
    ASSERT_TRUE(UseHostLanguage(c.language));
    // Keeps the pictures of one language's run from overwriting the other's in the artifacts
    // folder.
    const std::string suffix = c.language == HostLanguage::Russian ? "_ru" : "_en";

    const auto certificatePath = folder / "certificate.pdf";
    OperatorText error;
    ASSERT_TRUE(SaveCertificatePdf(certificatePath, Certificate(), &error)) << error.English();
    const std::string certificate = Shell("pdftotext -layout '" + certificatePath.string() + "' -");
    Shell("pdftoppm -png -r 100 '" + certificatePath.string() + "' '" + (Artifacts() / ("certificate" + suffix)).string() + "'");

    LogHeaderData header = Header();
    // Header gives the company and location in Latin letters, which are not among the Russian
    // case's allowed words. These replacements leave only the names on that list.
    header.company = "Каротажная партия 5";
    header.location = "Куст 3";
    CaliperSummary summary(CaliperSummaryOptions{BIT_MM, 25.4});
    const auto logPath = folder / "log.pdf";
    {
        LogRenderOptions options;
        // Makes the legend include the casing, whose text both cases look for.
        options.casingMm = 168.3;
        ReducedLog reduced(summary, options.casingMm);
        LogPdf pdf(logPath, header, options, summary, reduced);
        Feed(summary, reduced, TOP_M, BOTTOM_M, 0.1, pdf);
        pdf.Finish();
    }
    const std::string log = Shell("pdftotext -layout '" + logPath.string() + "' -");
    Shell("pdftoppm -png -r 150 -f 1 -l 1 -H 700 '" + logPath.string() + "' '" + (Artifacts() / ("caliper_log_head" + suffix)).string() + "'");
    // Takes the same options as the summary above, because the report states the limit of 25.4 mm
    // in words.
    const std::string report = SummaryReport(summary.Figures(), CaliperSummaryOptions{BIT_MM, 25.4});

    for (const std::string& expected : c.certificate) EXPECT_NE(certificate.find(expected), std::string::npos) << expected;
    for (const std::string& expected : c.log) EXPECT_NE(log.find(expected), std::string::npos) << expected;
    for (const std::string& expected : c.summary) EXPECT_NE(report.find(expected), std::string::npos) << expected;
    // A comma directly between two digits, as in 215,9. A comma in running text, as in "R1-R4,
    // mm", is followed by a space and does not match.
    const std::regex decimalComma("[0-9],[0-9]");
    for (const std::string* text : {&certificate, &log, &report}) EXPECT_FALSE(std::regex_search(*text, decimalComma)) << *text;
    // An empty set means no restriction, as in the English case; otherwise each Latin word in the
    // three texts has to be listed.
    if (!c.latinAllowed.empty()) {
        for (const std::string* text : {&certificate, &log, &report}) {
            for (const std::string& word : LatinWords(*text)) EXPECT_TRUE(c.latinAllowed.count(word)) << word;
        }
    }
}

// The expected figures follow from the test well: at steps of 0.1 m, 1070.0 to 1072.0 holds 21
// rows without values, and 295.9 mm against a bit of 215.9 is one washout 80 mm over. The header's
// one date has to appear as 2026-05-08 in English and 08.05.2026 in Russian. The case's name ends
// the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Languages, DocumentLanguage,
    ::testing::Values(
        LanguageCase{"English", HostLanguage::English,
                     {"Calibration certificate", "ring 1: 200.000 mm, ring 2: 100.000 mm", "Residual, mm", "+0.010",
                      "1.012345679", "-0.040", "Signature"},
                     {"Four-arm caliper log", "Bit size", "215.9 mm", "Radii R1-R4, mm", "washout", "casing 168.3 mm",
                      "Depth scale", "1:200", "2026-05-08"},
                     {"depth range        1000.000 - 1100.000 m (", "rows without values 21", "washouts           1 (more than 25.4 mm"},
                     {}},
        LanguageCase{"Russian", HostLanguage::Russian,
                     {"Протокол калибровки", "08.05.2026 10:15", "кольцо 1: 200.000 мм, кольцо 2: 100.000 мм",
                      "Невязка, мм", "+0.010", "1.012345679", "-0.040", "Рычаг", "Подпись"},
                     {"Кавернометрия-профилеметрия", "Диаметр долота", "215.9 мм", "Радиусы R1-R4, мм", "каверна",
                      "колонна 168.3 мм", "Масштаб глубин", "1:200", "Месторождение", "Файл LAS", "08.05.2026"},
                     {"сводка:", "интервал записи    1000.000 - 1100.000 м (строк: ", "строк без значений 21",
                      "каверны            1 (превышение над долотом более 25.4 мм"},
                     // The coefficients' names, the curves', the LAS file's and the driver's
                     // calibration text (Ri = ai*ri + bi, "Для r1: a1 = ...").
                     {"Ri", "ai", "ri", "bi", "a1", "a2", "a3", "a4", "b1", "b2", "b3", "b4", "r1", "r2", "r3", "r4",
                      "R1", "R2", "R3", "R4", "LAS", "well7", "las"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Dates kept year first, as a reader of the document's language writes them; anything else as it came.
TEST_F(DocumentLanguage, DatesAreWrittenAsTheDocumentsReaderWritesThem)
{
    // This test uses the fixture without a parameter, so GetParam must not be called; each case
    // names its own language and TearDown still restores English.
    struct Case {
        HostLanguage language;
        const char* written;
        const char* shown;
    };
    // A time loses its seconds, 19:17:05 becoming 19:17. Text that is no date, an impossible date
    // such as month 13, and empty text come back unchanged.
    for (const Case& c : {Case{HostLanguage::Russian, "2026-05-08", "08.05.2026"},
                          Case{HostLanguage::Russian, "2026-12-25T19:17:05", "25.12.2026 19:17"},
                          Case{HostLanguage::English, "2026-05-08", "2026-05-08"},
                          Case{HostLanguage::English, "2026-12-25T19:17:05", "2026-12-25 19:17"},
                          Case{HostLanguage::Russian, "8 May", "8 May"},
                          Case{HostLanguage::Russian, "2026-13-40", "2026-13-40"},
                          Case{HostLanguage::Russian, "", ""}}) {
        ASSERT_TRUE(UseHostLanguage(c.language));
        EXPECT_EQ(DocumentDate(QString::fromUtf8(c.written)).toStdString(), c.shown) << c.written;
    }
}

TEST(CalibrationMedian, IsTheElementAtHalfTheCountAsTheFieldCalibrationTakesIt)
{
    std::vector<double> samples(512);
    // 37 is odd and so shares no factor with 512: the products modulo 512 take each value from 0
    // to 511 once, out of order.
    for (int i = 0; i < 512; ++i) samples[static_cast<size_t>(i)] = (i * 37) % 512;  // 0..511 shuffled
    // Half of 512 is 256, and the sorted element there is 256. A median averaged from the two
    // middle elements would be 255.5, so this tells the two rules apart.
    EXPECT_EQ(CalibrationMedian(samples), 256.0);
    std::vector<double> three = {3.0, 1.0, 2.0};
    // With an odd count the half is cut: 3 / 2 = 1, the second of the sorted values.
    EXPECT_EQ(CalibrationMedian(three), 2.0);
    EXPECT_TRUE(std::isnan(CalibrationMedian({})));
}

}  // namespace
}  // namespace kl58::host
