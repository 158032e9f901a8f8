/*
 * Prints a finished log as a PDF document: header blocks, the main pass, an optional repeat
 * section with the main pass behind it, and a tail with calibration, parameters and sign-off.
 * SaveLogPrint reduces the passes, and Lay walks through the document on a Sheet, which tracks the
 * vertical position and breaks pages. On A4 the layout runs once; for a strip it runs first on a
 * scratch painter to learn the page length, then again on the PDF. Both runs must therefore take
 * the same space, whatever painter they use.
 */
#include "hostio/log_print.h"

#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageSize>
#include <QPdfWriter>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "hostio/log_pdf.h"
#include "hostio/output_device.h"
#include "hostio/reduced_log.h"
#include "hostio/translation.h"
#include "kl58platform/c_numbers.h"

namespace kl58::host {
namespace {

constexpr int PDF_DPI = 720;
constexpr double MM_PER_INCH = 25.4;
constexpr double MARGIN_MM = 8.0;
constexpr double BIN_MM = 0.5;             // paper a reduced row covers
constexpr double TITLE_MM = 5.0;
constexpr double HEADING_MM = 3.2;
constexpr double TEXT_MM = 2.6;
constexpr double LINE_MM = 4.2;
constexpr double MIN_TRACKS_MM = 40.0;     // less room than this on a page: the log goes on the next
constexpr double MAIN_PASS_OPACITY = 0.35; // the main pass behind the repeat
constexpr const char* FONT_FAMILY = "DejaVu Sans";
constexpr const char* SIGN_LINE = "______________________________";

// Exists to give the free functions here a translation context, reached through LogPrint::tr.
struct LogPrint {
    Q_DECLARE_TR_FUNCTIONS(LogPrint)
};

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
QString Fixed(double v, int decimals)
{
    // NaN and infinity become a word, so a missing measurement cannot pass for a number on paper.
    return std::isfinite(v) ? Q(platform::NumberTextFixed(v, decimals)) : LogPrint::tr("unknown");
}
// Values that are not finite go through Fixed to get the same word.
QString Signed(double v, int decimals) { return std::isfinite(v) ? Q(SignedFixed(v, decimals)) : Fixed(v, decimals); }
QString OrUnknown(const std::string& text) { return text.empty() ? LogPrint::tr("not given") : Q(text); }
QString Verdict(const CheckRecord& c)
{
    // Worked out from the ring readings and the tolerance at print time, so the printed word
    // follows the figures listed under it.
    return JudgeCheck(c.rings, c.toleranceMm) == CalibrationOutcome::Pass ? LogPrint::tr("PASS") : LogPrint::tr("FAIL");
}
// The LAS file's words for the calibration, in the reader's language.
QString KindWord(const std::string& kind)
{
    if (kind == "measured") return LogPrint::tr("measured in the rings");
    if (kind == "typed") return LogPrint::tr("typed in");
    // A kind not listed above is printed as it stands, and an empty one as "not given".
    return OrUnknown(kind);
}
QString VerdictWord(const std::string& verdict)
{
    // Compared with OutcomeName rather than literals, so the match follows the names the program
    // itself uses; other words are printed unchanged.
    if (verdict == OutcomeName(CalibrationOutcome::Pass)) return LogPrint::tr("PASS");
    if (verdict == OutcomeName(CalibrationOutcome::Fail)) return LogPrint::tr("FAIL");
    return verdict.empty() ? LogPrint::tr("none: not checked in the rings") : Q(verdict);
}
QString Tolerance(double mm) { return LogPrint::tr("tolerance %1 mm").arg(Q(platform::NumberTextG(mm, 6))); }

// A block of text: a heading and rows of cells at columns (mm from the left of the text).
struct TextRow {
    // Matched by index to the block's columnsMm; a cell without a column is not drawn.
    std::vector<QString> cells;
    double sizeMm = TEXT_MM;
    bool bold = false;
};
struct TextBlock {
    QString heading;
    std::vector<double> columnsMm;
    std::vector<TextRow> rows;
    // Mirrors the steps in Sheet::Block and has to change with them, because page breaks rely on
    // it. A heading and three rows of normal text take 5.04 + 3 * 4.2 + 2.52 = 20.16 mm.
    double HeightMm() const
    {
        double h = heading.isEmpty() ? 0.0 : LINE_MM * 1.2;
        // Normal text gives a factor of 0.8, raised to one full line; text twice that size gives
        // 1.6 lines.
        for (const TextRow& r : rows) h += LINE_MM * std::max(1.0, r.sizeMm / TEXT_MM * 0.8);
        return h + LINE_MM * 0.6;
    }
};

TextBlock Pairs(const QString& heading, const std::vector<std::pair<QString, QString>>& pairs)
{
    // Values start 48 mm to the right of their labels.
    TextBlock b{heading, {0, 48}, {}};
    for (const auto& [label, value] : pairs) b.rows.push_back({{label, value}});
    return b;
}

// One pass made ready to draw: its rows reduced at the print's scale, its summary.
class PassTracks {
public:
    PassTracks(const PrintedPass& pass, int scale)
        : m_summary(SummaryOptions(pass.record)),
          m_reduced(m_summary, pass.record.casingMm),
          m_rows(m_reduced.AddLayer(BIN_MM / PaperMmPerMetre(scale), 0))
    {
        for (const CaliperRow& row : pass.rows) {
            // A row with neither a diameter nor a first radius adds nothing to draw; one that has
            // either is kept.
            if (std::isnan(row.diameterMm) && std::isnan(row.radiiMm[0])) continue;
            // The summary takes the row first, as the reduced log is built on it.
            m_summary.Add(row);
            m_reduced.Add(row);
        }
    }
    const RowReducer& Rows() const { return m_rows; }
    const CaliperSummary& Summary() const { return m_summary; }

private:
    static CaliperSummaryOptions SummaryOptions(const PassRecord& r)
    {
        CaliperSummaryOptions o;
        o.bitSizeMm = r.bitSizeMm;
        // The step's sign is dropped, so passes logged up and down are summarised alike.
        o.stepM = std::fabs(r.stepM);
        return o;
    }
    // The declaration order matters: m_reduced is built from m_summary, and m_rows refers to a
    // layer of m_reduced. A copied object would still refer to the layer of its source, so build
    // passes in place.
    CaliperSummary m_summary;
    ReducedLog m_reduced;
    RowReducer& m_rows;
};

LogHeaderData HeaderOf(const LogPrintData& d)
{
    // The pass details come from the main pass even when there is a repeat.
    LogHeaderData h;
    h.company = d.header.well.company;
    h.well = d.header.well.well;
    h.field = d.header.well.field;
    h.location = d.header.well.location;
    h.date = d.main.record.date;
    h.instrumentType = d.main.record.instrumentType;
    h.instrumentNumber = d.main.record.instrumentNumber;
    h.calibrationText = d.main.record.calibrationText;
    h.bitSizeMm = d.main.record.bitSizeMm;
    h.lasFile = d.main.record.lasFile;
    return h;
}

LogRenderOptions RenderOptionsOf(const LogPrintData& d)
{
    // One renderer serves both passes, so the repeat is drawn on the main pass's radius scale and
    // the two curves can be compared directly.
    LogRenderOptions o;
    o.scale = d.scale;
    o.radiusMinMm = d.main.record.radiusMinMm;
    o.radiusMaxMm = d.main.record.radiusMaxMm;
    o.casingMm = d.main.record.casingMm;
    return o;
}

QString Interval(double fromM, double toM) { return LogPrint::tr("%1 - %2 m").arg(Fixed(fromM, 2), Fixed(toM, 2)); }

std::vector<TextBlock> HeaderBlocks(const LogPrintData& d)
{
    const LasWell& w = d.header.well;
    const JobFields& j = d.header.job;
    const PassRecord& m = d.main.record;
    QString reference = OrUnknown(j.depthReference);
    // Elevation is optional and is left out of the text when the job has none.
    if (j.elevationM) reference += LogPrint::tr(", elevation %1 m").arg(Fixed(*j.elevationM, 2));
    std::vector<TextBlock> out;
    out.push_back(Pairs(LogPrint::tr("Well"), {
        {LogPrint::tr("Company"), OrUnknown(w.company)}, {LogPrint::tr("Well"), OrUnknown(w.well)},
        {LogPrint::tr("Field"), OrUnknown(w.field)}, {LogPrint::tr("Location"), OrUnknown(w.location)},
        {LogPrint::tr("Country"), OrUnknown(w.country)}, {LogPrint::tr("Service company"), OrUnknown(w.serviceCompany)},
        {LogPrint::tr("UWI"), OrUnknown(w.uwi)}, {LogPrint::tr("Date"), DocumentDate(OrUnknown(w.date.empty() ? m.date : w.date))},
    }));
    out.push_back(Pairs(LogPrint::tr("Run"), {
        {LogPrint::tr("Run number"), j.run ? QString::number(*j.run) : LogPrint::tr("not given")},
        {LogPrint::tr("Depth reference"), reference},
        {LogPrint::tr("Engineer"), OrUnknown(j.engineer)}, {LogPrint::tr("Witness"), OrUnknown(j.witness)},
        {LogPrint::tr("Main pass"), Interval(m.fromM, m.toM)},
        {LogPrint::tr("Repeat pass"), d.repeat ? Interval(d.repeat->record.fromM, d.repeat->record.toM) : LogPrint::tr("none")},
    }));
    // One arg call fills the four places together, so a percent sign followed by a digit inside a
    // value is not taken for another place.
    const QString calibration = LogPrint::tr("%1, kind %2, verdict %3 (%4)")
                                    .arg(DocumentDate(OrUnknown(d.calibrationDate)),
                                         KindWord(d.calibrationKind), VerdictWord(d.calibrationVerdict), Tolerance(j.toleranceMm));
    out.push_back(Pairs(LogPrint::tr("Instrument"), {
        {LogPrint::tr("Instrument"), Q(m.instrumentType) + QStringLiteral(" № ") + Q(m.instrumentNumber)},
        {LogPrint::tr("Calibration in use"), calibration},
        {LogPrint::tr("Software"), QStringLiteral("loghost ") + Q(m.softwareVersion)},
        {LogPrint::tr("Driver module"), OrUnknown(m.moduleVersion)},
        {LogPrint::tr("LAS files"), Q(m.lasFile) + (d.repeat ? QStringLiteral(", ") + Q(d.repeat->record.lasFile) : QString())},
    }));
    return out;
}

// The rows of a check: per ring and arm the medians and the residual, and the drift when given.
TextBlock CheckBlock(const QString& heading, const CheckRecord& c, const CheckRecord* reference)
{
    // Drift needs a reference check in matching rings. Without a reference the last column stays
    // blank; with one whose ring radii differ, a note below the table explains the gap.
    const auto drift = reference ? DriftOf(c, *reference) : std::nullopt;
    TextBlock b{heading + QStringLiteral(": ") + Verdict(c) + QStringLiteral(" (") + Tolerance(c.toleranceMm) + QStringLiteral(")"),
                {0, 12, 52, 80, 112, 140}, {}};
    b.rows.push_back({{LogPrint::tr("Arm"), LogPrint::tr("Ring"), LogPrint::tr("Raw median"), LogPrint::tr("Calibrated, mm"),
                       LogPrint::tr("Residual, mm"), reference ? LogPrint::tr("Drift, mm") : QString()},
                      TEXT_MM, true});
    // One row per ring and arm; both are counted from zero here and printed from one.
    for (int ring = 0; ring < 2; ++ring) {
        const RingCheck& r = c.rings[ring];
        const QString mark = c.ringIds[ring].empty() ? QString() : QStringLiteral(" ") + Q(c.ringIds[ring]);
        for (int arm = 0; arm < ARM_COUNT; ++arm) {
            b.rows.push_back({{QString::number(arm + 1),
                               QStringLiteral("%1 (%2 mm)%3").arg(ring + 1).arg(Fixed(r.ringRadiusMm, 1), mark),
                               Fixed(r.rawMedian[arm], 4), Fixed(r.calibratedMedianMm[arm], 3), Signed(r.ResidualMm(arm), 3),
                               drift ? Signed((*drift)[ring][arm], 3) : QString()}});
        }
    }
    // The note sits in the first column and runs across the others, since cells are drawn without
    // clipping.
    if (reference && !drift) b.rows.push_back({{LogPrint::tr("the certificate's check was made in rings of other radii: no drift")}});
    return b;
}

// Sections without data are still printed, with "none in the job", so a reader can tell a missing
// check from a lost page.
std::vector<TextBlock> TailBlocks(const LogPrintData& d)
{
    std::vector<TextBlock> out;
    if (d.calibration) {
        const CheckRecord& c = *d.calibration;
        TextBlock record = Pairs(LogPrint::tr("Calibration record"), {
            {LogPrint::tr("Date"), DocumentDate(OrUnknown(c.calibrated))}, {LogPrint::tr("Kind"), LogPrint::tr("field calibration in two rings")},
            {LogPrint::tr("Ring 1"), LogPrint::tr("%1 mm, mark %2").arg(Fixed(c.rings[0].ringRadiusMm, 3), OrUnknown(c.ringIds[0]))},
            {LogPrint::tr("Ring 2"), LogPrint::tr("%1 mm, mark %2").arg(Fixed(c.rings[1].ringRadiusMm, 3), OrUnknown(c.ringIds[1]))},
        });
        for (int arm = 0; arm < ARM_COUNT; ++arm) {
            // The first marker occurs twice and both are filled by the arm number, so arm 1 reads
            // "a1 = ...   b1 = ...".
            record.rows.push_back({{LogPrint::tr("Arm %1").arg(arm + 1),
                                    QStringLiteral("a%1 = %2   b%1 = %3").arg(arm + 1).arg(Q(platform::NumberTextG(c.coefficients.a[arm], 10)),
                                                                              Q(platform::NumberTextG(c.coefficients.b[arm], 10)))}});
        }
        out.push_back(record);
        // This check is itself the reference for drift, so it gets none.
        out.push_back(CheckBlock(LogPrint::tr("The certificate's check"), c, nullptr));
    } else {
        out.push_back(Pairs(LogPrint::tr("Calibration record"), {{LogPrint::tr("Check"), LogPrint::tr("none in the job")}}));
    }
    if (d.afterSurvey) {
        // Drift is measured against the certificate's check when the job has one.
        out.push_back(CheckBlock(LogPrint::tr("After-survey check"), *d.afterSurvey, d.calibration ? &*d.calibration : nullptr));
    } else {
        out.push_back(Pairs(LogPrint::tr("After-survey check"), {{LogPrint::tr("Check"), LogPrint::tr("none in the job")}}));
    }
    const PassRecord& m = d.main.record;
    TextBlock parameters = Pairs(LogPrint::tr("Parameters"), {
        {LogPrint::tr("Bit size"), LogPrint::tr("%1 mm").arg(Fixed(m.bitSizeMm, 1))},
        {LogPrint::tr("Casing"), m.casingMm > 0.0 ? LogPrint::tr("%1 mm").arg(Fixed(m.casingMm, 1)) : LogPrint::tr("none")},
        {LogPrint::tr("Depth scale"), QStringLiteral("1:%1").arg(d.scale)},
        {LogPrint::tr("Radius scale"), LogPrint::tr("%1 - %2 mm").arg(Fixed(m.radiusMinMm, 0), Fixed(m.radiusMaxMm, 0))},
        {LogPrint::tr("Logging speed"), LogPrint::tr("%1 m/h").arg(Fixed(m.speedMPerH, 0))},
        {LogPrint::tr("Depth step"), LogPrint::tr("%1 m").arg(Fixed(std::fabs(m.stepM), 3))},
    });
    parameters.rows.push_back({{LogPrint::tr("Driver's calibration text")}, TEXT_MM, true});
    // Blank lines are dropped; an empty text leaves just the heading above.
    for (const QString& line : Q(m.calibrationText).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) parameters.rows.push_back({{line}});
    out.push_back(parameters);
    // Three columns: the role, the name and the line to sign on.
    TextBlock sign{LogPrint::tr("Sign-off"), {0, 48, 110}, {}};
    sign.rows.push_back({{LogPrint::tr("Logging engineer"), OrUnknown(d.header.job.engineer), Q(SIGN_LINE)}});
    sign.rows.push_back({{LogPrint::tr("Witness"), OrUnknown(d.header.job.witness), Q(SIGN_LINE)}});
    out.push_back(sign);
    return out;
}

QFont Font(double mm, bool bold)
{
    QFont f(QString::fromLatin1(FONT_FAMILY));
    // The painter is scaled so that UNITS_PER_MM units make a millimetre, hence a pixel size here
    // is a paper size and does not depend on the device resolution.
    f.setPixelSize(static_cast<int>(std::lround(mm * UNITS_PER_MM)));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferNoShaping);  // "fi" stays two letters in the PDF's text
    return f;
}

// The print laid out on a painter: A4 pages (a new page when the room is used up) or one strip.
class Sheet {
public:
    // The writer may be null, which is how the strip is measured. The painter and the renderer are
    // held by reference and must outlive the sheet.
    Sheet(QPainter& p, QPdfWriter* writer, const LogRenderer& renderer, bool a4)
        : m_p(p), m_writer(writer), m_renderer(renderer), m_a4(a4) {}

    // On a strip the room is infinite, so Ensure does not break the page and DrawLog takes a whole
    // pass in one go.
    double Room() const { return m_a4 ? A4_HEIGHT_MM - MARGIN_MM - m_y : std::numeric_limits<double>::infinity(); }
    double Y() const { return m_y; }
    int Pages() const { return m_page; }
    void Advance(double mm) { m_y += mm; }

    void NewPage()
    {
        // A strip has a single page: later calls return at once, and the next section carries on
        // at the current position.
        if (m_page > 0 && !m_a4) return;
        // The first page was opened when the painter began, and a measuring run has no writer to
        // ask.
        if (m_page > 0 && m_writer && !m_writer->newPage()) throw OperatorError(OperatorText::Say("a new page cannot be started"));
        ++m_page;
        // The transform is rebuilt from scratch, otherwise the scale and the centring shift would
        // multiply with each page.
        m_p.resetTransform();
        const double scale = PDF_DPI / MM_PER_INCH / UNITS_PER_MM;
        m_p.scale(scale, scale);
        m_p.translate((A4_WIDTH_MM - LogRenderer::WidthMm()) / 2.0 * UNITS_PER_MM, 0.0);
        m_y = MARGIN_MM;
        m_y += m_renderer.DrawRunningLine(m_p, m_y, m_page);
    }
    void Ensure(double mm)
    {
        // The room is not tested again after the break, so a caller asking for more than a page
        // holds must split its content itself, as Block and DrawLog do.
        if (Room() < mm) NewPage();
    }
    void Title(const QString& text, double sizeMm = TITLE_MM)
    {
        Ensure(sizeMm * 2);
        m_p.setPen(Qt::black);
        m_p.setFont(Font(sizeMm, true));
        // drawText takes the baseline, so the position moves down before the text is drawn. A 5 mm
        // title uses 6 + 3 = 9 mm of the 10 mm ensured.
        m_y += sizeMm * 1.2;
        m_p.drawText(QPointF(LogColumns::MARGIN * UNITS_PER_MM, m_y * UNITS_PER_MM), text);
        m_y += sizeMm * 0.6;
    }
    void Block(const TextBlock& b);

    QPainter& Painter() { return m_p; }

private:
    QPainter& m_p;
    QPdfWriter* m_writer;
    const LogRenderer& m_renderer;
    bool m_a4;
    // Zero means that no page has been started: NewPage must run before any drawing, as it sets
    // the transform and the top margin.
    int m_page = 0;
    double m_y = 0.0;
};

void Sheet::Block(const TextBlock& b)
{
    // Short blocks stay together. One taller than half a page (148.5 mm) just needs that much room
    // to start and then breaks between rows, so it does not leave a large gap behind.
    Ensure(std::min(b.HeightMm(), A4_HEIGHT_MM / 2));
    const double left = LogColumns::MARGIN;
    const double right = LogRenderer::WidthMm() - LogColumns::MARGIN;
    if (!b.heading.isEmpty()) {
        m_p.setFont(Font(HEADING_MM, true));
        m_p.setPen(Qt::black);
        m_y += LINE_MM;
        m_p.drawText(QPointF(left * UNITS_PER_MM, m_y * UNITS_PER_MM), b.heading);
        m_p.setPen(QPen(Qt::gray, 0.2 * UNITS_PER_MM));
        m_p.drawLine(QPointF(left * UNITS_PER_MM, (m_y + 1.0) * UNITS_PER_MM), QPointF(right * UNITS_PER_MM, (m_y + 1.0) * UNITS_PER_MM));
        m_p.setPen(Qt::black);
        // With the full line above, this makes the 1.2 lines that HeightMm counts for a heading.
        m_y += LINE_MM * 0.2;
    }
    for (const TextRow& r : b.rows) {
        // A break here continues the rows on the new page without repeating the heading. The font
        // is set afterwards, because a new page draws its running line with the same painter.
        Ensure(LINE_MM);
        m_p.setFont(Font(r.sizeMm, r.bold));
        m_y += LINE_MM * std::max(1.0, r.sizeMm / TEXT_MM * 0.8);
        for (size_t c = 0; c < r.cells.size() && c < b.columnsMm.size(); ++c) {
            m_p.drawText(QPointF((left + b.columnsMm[c]) * UNITS_PER_MM, m_y * UNITS_PER_MM), r.cells[c]);
        }
    }
    m_y += LINE_MM * 0.6;
}

// The tracks of `pass` from topM to bottomM, page after page with the track heads on each;
// `behind` drawn faintly in the same tracks first.
void DrawLog(Sheet& sheet, const LogRenderer& renderer, const PassTracks& pass, const PassTracks* behind, double topM,
             double bottomM, double mmPerMetre)
{
    const double bin = pass.Rows().MetresPerBin();
    double top = topM;
    // The tolerance keeps a rounding remainder from producing one more, practically empty window.
    while (top < bottomM - 1e-9) {
        // Asks for the track heads and a useful length of track together, so heads are not left
        // alone at the foot of a page.
        sheet.Ensure(renderer.TrackHeadHeightMm() + MIN_TRACKS_MM);
        sheet.Advance(renderer.DrawTrackHeads(sheet.Painter(), sheet.Y()));
        // Cuts at whole bins, so a row is not split between pages: 152.3 mm at 5 mm per metre is
        // 30.46 m, or 30.4 m with 0.1 m bins. On a strip this is infinite and the minimum below
        // picks bottomM.
        const double roomM = std::floor(sheet.Room() / mmPerMetre / bin) * bin;
        const double bottom = std::min(bottomM, top + roomM);
        const LogWindow window{top, bottom, mmPerMetre};
        if (behind) {
            sheet.Painter().setOpacity(MAIN_PASS_OPACITY);
            renderer.DrawTracks(sheet.Painter(), sheet.Y(), window, behind->Rows(), behind->Summary().Washouts());
            // Restored before the pass itself is drawn, or it would come out faint too.
            sheet.Painter().setOpacity(1.0);
        }
        renderer.DrawTracks(sheet.Painter(), sheet.Y(), window, pass.Rows(), pass.Summary().Washouts());
        sheet.Advance((bottom - top) * mmPerMetre);
        top = bottom;
        // Tested again so that the last window does not leave a blank page behind it; the footer
        // can follow on the same page.
        if (top < bottomM - 1e-9) sheet.NewPage();
    }
}

// The whole print on the sheet; the pages it took.
int Lay(Sheet& sheet, const LogRenderer& renderer, const LogPrintData& d, const PassTracks& main, const PassTracks* repeat)
{
    const double mmPerMetre = PaperMmPerMetre(d.scale);
    const QString scaleText = QStringLiteral("1:%1").arg(d.scale);
    // Has to come first: it sets the transform and the starting position that everything below
    // relies on.
    sheet.NewPage();
    sheet.Title(LogPrint::tr("Caliper log"));
    for (const TextBlock& b : HeaderBlocks(d)) sheet.Block(b);
    sheet.Title(LogPrint::tr("Main pass"), HEADING_MM);
    // A pass without rows skips the tracks, but its footer is still printed.
    if (!main.Rows().Empty()) DrawLog(sheet, renderer, main, nullptr, main.Rows().TopM(), main.Rows().BottomM(), mmPerMetre);
    sheet.Ensure(renderer.FooterHeightMm());
    const CaliperFigures figures = main.Summary().Figures();
    sheet.Advance(renderer.DrawFooter(sheet.Painter(), sheet.Y(), scaleText, &figures));
    if (repeat) {
        sheet.NewPage();
        sheet.Title(LogPrint::tr("Repeat section"));
        TextBlock figuresBlock{Q(d.repeatabilityHeading), {0}, {}};
        for (const std::string& line : d.repeatability) figuresBlock.rows.push_back({{Q(line)}});
        figuresBlock.rows.push_back({{LogPrint::tr("The main pass is drawn faintly behind the repeat pass, in the same tracks.")}});
        sheet.Block(figuresBlock);
        // The window follows the repeat's own depths, so the main pass shows behind it just over
        // that interval.
        if (!repeat->Rows().Empty()) DrawLog(sheet, renderer, *repeat, &main, repeat->Rows().TopM(), repeat->Rows().BottomM(), mmPerMetre);
    }
    // Starts a fresh page on A4; on a strip the tail follows directly.
    sheet.NewPage();
    sheet.Title(LogPrint::tr("Tail"));
    for (const TextBlock& b : TailBlocks(d)) sheet.Block(b);
    return sheet.Pages();
}

}  // namespace

// Returns the number of pages, which is 1 for a strip. Passes are reduced once and shared by the
// measuring and the drawing run.
int SaveLogPrint(const std::filesystem::path& file, const LogPrintData& d)
{
    const LogRenderer renderer(HeaderOf(d), RenderOptionsOf(d));
    const PassTracks main(d.main, d.scale);
    std::optional<PassTracks> repeat;
    // Built in place, since PassTracks holds a reference into itself.
    if (d.repeat) repeat.emplace(*d.repeat, d.scale);
    const bool a4 = d.paper == PaperSize::A4;
    double heightMm = A4_HEIGHT_MM;
    if (!a4) {
        // The strip's length: the same layout on a scratch image, which keeps nothing of it.
        QImage scratch(1, 1, QImage::Format_RGB32);
        QPainter measure(&scratch);
        Sheet sheet(measure, nullptr, renderer, false);
        Lay(sheet, renderer, d, main, repeat ? &*repeat : nullptr);
        // Sheet leaves Y at the end of the last block, so the bottom margin is still to be added.
        heightMm = sheet.Y() + MARGIN_MM;
        // Checked before the output file is opened, so a strip that is too long costs no file.
        if (heightMm > PDF_MAX_PAGE_MM) {
            throw OperatorError(OperatorText::Say("%1: the strip would be %2 m long, more than a PDF page can be: print it on A4 (%3) or at 1:500")
                                    .Arg(file.string())
                                    .Arg(platform::NumberTextFixed(heightMm / 1000.0, 2))
                                    .Arg("--paper a4"));
        }
    }
    // Declared before the writer and the painter, so it is destroyed after both and the device
    // outlives what writes to it.
    OutputDevice out(file);
    const auto failed = [&file](const OperatorText& why) {
        return OperatorError(OperatorText::Say("%1: cannot write the log print: %2").Arg(file.string()).Arg(why));
    };
    if (!out.Open()) throw failed(FailureOf(out, OperatorText::Form("the file cannot be created")));
    QPdfWriter writer(out.Device());
    writer.setResolution(PDF_DPI);
    writer.setCreator(QStringLiteral("loghost"));
    writer.setTitle(LogPrint::tr("Caliper log"));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Set before the painter begins, because beginning opens the first page. The strip keeps the
    // A4 width and takes the measured height.
    writer.setPageSize(a4 ? QPageSize(QPageSize::A4)
                          : QPageSize(QSizeF(A4_WIDTH_MM, heightMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    QPainter p;
    if (!p.begin(&writer)) throw failed(OperatorText::Say("the PDF cannot be started"));
    Sheet sheet(p, &writer, renderer, a4);
    int pages = 0;
    try {
        pages = Lay(sheet, renderer, d, main, repeat ? &*repeat : nullptr);
    } catch (const std::runtime_error& e) {
        // The painter is ended before the cancel, as ending it still writes to the device. The
        // error is then thrown again with the file's name in front.
        p.end();
        out.Cancel();
        throw failed(TextOf(e));
    }
    // The commit is reached only if the PDF was completed, so an unfinished document does not
    // replace the target.
    if (!p.end() || !out.Commit()) throw failed(FailureOf(out, OperatorText::Form("the PDF cannot be completed")));
    return pages;
}

}  // namespace kl58::host
