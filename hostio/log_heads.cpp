// The log's header block, its track heads, the running line of a page and the footer.
#include "hostio/log_renderer.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <utility>

#include "hostio/log_drawing.h"
#include "hostio/translation.h"

namespace kl58::host {

using namespace log_drawing;

namespace {

using C = LogColumns;

// Sizes here are paper millimetres; they become renderer units only through U() at the drawing
// call. The title, header and footer sizes are fixed, while the track heads multiply SMALL_LINE_MM
// by the text scale.
constexpr double TITLE_FONT_MM = 4.2;
constexpr double LINE_MM = 4.0;          // baseline to baseline of header text
constexpr double SMALL_LINE_MM = 3.3;
constexpr double PAD_MM = 1.5;
// A least width: DrawHeader widens the left labels' column from here as far as
// MAX_LABEL_COLUMN_MM.
constexpr double LABEL_COLUMN_MM = 21.0; // width of the labels in the header's columns
constexpr double MAX_LABEL_COLUMN_MM = 34.0;  // labels wider than this are shrunk to fit
constexpr double RIGHT_COLUMN_MM = 92.0; // left edge of the header's right column
// Counted twice: it sizes the rows array in DrawHeader and the block's height in HeaderHeightMm,
// so a new row needs this number raised with it.
constexpr int LEFT_ROWS = 9;             // company .. LAS file
constexpr int TRACK_HEAD_LINES = 6;
// Two lines come from DrawMainLines and the third, with the LAS file, from DrawFooter.
constexpr int FOOTER_LINES = 3;

// Indexed like CURVE_COLORS, so both must keep the same order. Only "mean" is a word to translate:
// it is marked here and looked up by LogHead::tr when drawn, while the others are drawn as they
// stand.
const char* const CURVE_NAMES[CURVE_COUNT] = {"R1", "R2", "R3", "R4", "R1+R3", "R2+R4",
                                              QT_TRANSLATE_NOOP("LogHead", "mean")};

// Gives the free functions and LogRenderer's methods a tr() whose context is "LogHead", the same
// context the marked curve name uses; renaming the struct would lose the translations of both.
struct LogHead {
    Q_DECLARE_TR_FUNCTIONS(LogHead)
};

// Text on one line from x, elided with "…" rather than cut when it does not fit.
// A text that does not fit its width is drawn smaller, down to this share of the font (the
// screen's larger text in a narrow head), and shortened with "…" only below that.
constexpr double SMALLEST_FIT = 0.7;

// Uses the painter's current font and pen, and puts the font back at the end, so that one shrunken
// text does not make the following ones small.
void Line(QPainter& p, double xMm, double baselineMm, double widthMm, const QString& text)
{
    const QFont font = p.font();
    const double room = U(widthMm);
    const double width = QFontMetricsF(font, p.device()).horizontalAdvance(text);
    // A font set in points reports a pixel size of -1; it is not shrunk, only elided.
    if (width > room && font.pixelSize() > 0) {
        QFont smaller = font;
        // For a 28 pixel font, a text 1.25 times too wide gets a share of 0.8 and is drawn at 22
        // pixels. One twice too wide would need 0.5, is held at 0.7, which gives 19 pixels, and is
        // then elided.
        const double share = std::max(SMALLEST_FIT, room / width);
        smaller.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * share))));
        p.setFont(smaller);
    }
    // Measured again with the font now set; a text that fits comes back unchanged.
    const QString shown = QFontMetricsF(p.font(), p.device()).elidedText(text, Qt::ElideRight, room);
    p.drawText(QPointF(U(xMm), U(baselineMm)), shown);
    p.setFont(font);
}

// Unlike Line, this never shrinks the text, only elides it. The width is taken from the shortened
// text, so that what is shown is what gets centred.
void Centered(QPainter& p, double leftMm, double widthMm, double baselineMm, const QString& text)
{
    const QFontMetricsF fm(p.font(), p.device());
    const QString shown = fm.elidedText(text, Qt::ElideRight, U(widthMm));
    p.drawText(QPointF(U(leftMm + widthMm / 2.0) - fm.horizontalAdvance(shown) / 2.0, U(baselineMm)), shown);
}

// Measures in the painter's current font, so the font must be set before the call.
double TextWidthMm(QPainter& p, const QString& text)
{
    return QFontMetricsF(p.font(), p.device()).horizontalAdvance(text) / UNITS_PER_MM;
}

// A legend entry: a short stroke or a swatch and its name; returns the x after it.
// textScale: the text's size against paper's, which raises the stroke and swatch with it.
double LegendStroke(QPainter& p, double xMm, double baselineMm, const QPen& pen, const QString& name, double textScale)
{
    const double strokeMm = 5.0;
    p.setPen(pen);
    // The stroke runs a little above the baseline, beside the middle of the letters: 0.8 mm at a
    // scale of 1, 1.2 mm at 1.5.
    const double y = U(baselineMm - 0.8 * textScale);
    p.drawLine(QPointF(U(xMm), y), QPointF(U(xMm + strokeMm), y));
    // Text takes the painter's pen; without this the name would come out in the curve's colour.
    p.setPen(INK);
    p.drawText(QPointF(U(xMm + strokeMm + 0.8), U(baselineMm)), name);
    // The stroke, a gap, the name and 2 mm before the next entry: a name 4 mm wide starting from x
    // = 10 returns 21.8.
    return xMm + strokeMm + 0.8 + TextWidthMm(p, name) + 2.0;
}

double LegendSwatch(QPainter& p, double xMm, double baselineMm, const QColor& color, const QString& name,
                    double textScale)
{
    const double swatchMm = 3.0;
    // The height equals the offset above the baseline, so the swatch stands on the baseline at any
    // text scale.
    p.fillRect(QRectF(U(xMm), U(baselineMm - 2.2 * textScale), U(swatchMm), U(2.2 * textScale)), color);
    p.setPen(INK);
    p.drawText(QPointF(U(xMm + swatchMm + 0.8), U(baselineMm)), name);
    return xMm + swatchMm + 0.8 + TextWidthMm(p, name) + 2.0;
}

}  // namespace

// Only metres have a translated form; any other unit is shown as the header gives it.
QString LogRenderer::DepthUnits() const
{
    return m_header.depthUnits == "m" ? LogHead::tr("m") : Text(m_header.depthUnits);
}

// Must agree with the steps DrawHeader takes down the page. With up to seven calibration lines the
// nine left rows decide, giving 44.7 mm; ten lines make twelve rows on the right and 56.7 mm.
double LogRenderer::HeaderHeightMm() const
{
    const int right = 2 + static_cast<int>(m_calibrationLines.size());  // instrument, "Calibration", its lines
    return PAD_MM + TITLE_FONT_MM + PAD_MM + LINE_MM * std::max(LEFT_ROWS, right) + PAD_MM;
}

// Only the lines grow with the text scale, not the padding: 22.8 mm at 1, 32.7 mm at 1.5.
double LogRenderer::TrackHeadHeightMm() const
{
    return PAD_MM + SMALL_LINE_MM * m_options.textScale * TRACK_HEAD_LINES + PAD_MM;
}
// The footer repeats the track heads above its own text, so it grows with the text scale by as
// much as they do: 37.8 mm at a scale of 1.
double LogRenderer::FooterHeightMm() const { return TrackHeadHeightMm() + PAD_MM + LINE_MM * FOOTER_LINES + PAD_MM; }
double LogRenderer::RunningLineHeightMm() { return LINE_MM + PAD_MM; }

// Returns the height used, so that the caller can place what follows. The painter's pen and font
// are left changed, and a brush set beforehand would fill the frame.
double LogRenderer::DrawHeader(QPainter& p, double topMm, const QString& scaleText) const
{
    const double height = HeaderHeightMm();
    p.setPen(Pen(INK, 0.3));
    p.drawRect(QRectF(U(C::MARGIN), U(topMm), U(C::WIDTH - 2 * C::MARGIN), U(height)));

    p.setFont(Font(TITLE_FONT_MM, true));
    p.setPen(INK);
    const double titleBase = topMm + PAD_MM + TITLE_FONT_MM;
    Line(p, C::MARGIN + PAD_MM, titleBase, C::WIDTH - 2 * C::MARGIN - 2 * PAD_MM,
         LogHead::tr("Four-arm caliper log   %1 № %2").arg(Text(m_header.instrumentType), Text(m_header.instrumentNumber)));

    const double left = C::MARGIN + PAD_MM;
    const QString rows[LEFT_ROWS][2] = {
        {LogHead::tr("Company"), Text(m_header.company)},
        {LogHead::tr("Well"), Text(m_header.well)},
        {LogHead::tr("Field"), Text(m_header.field)},
        {LogHead::tr("Location"), Text(m_header.location)},
        {LogHead::tr("Date"), DocumentDate(Text(m_header.date))},
        {LogHead::tr("Bit size"), LogHead::tr("%1 mm").arg(Number(m_header.bitSizeMm, 1))},
        {LogHead::tr("Depth scale"), scaleText},
        {LogHead::tr("Depth units"), DepthUnits()},
        {LogHead::tr("LAS file"), Text(m_header.lasFile)},
    };
    // Set before the labels are measured, since TextWidthMm goes by the painter's font.
    p.setFont(Font(TEXT_FONT_MM));
    // The labels' column as wide as the widest label needs, so that none is shrunk or cut.
    double labelColumn = LABEL_COLUMN_MM;
    // The extra 1.5 mm covers the 1 mm gap kept when the label is drawn. A widest label of 26 mm
    // makes a column of 27.5; one of 40 mm is capped at 34, and Line shrinks it into 33.
    for (const auto& row : rows) labelColumn = std::max(labelColumn, TextWidthMm(p, row[0]) + 1.5);
    labelColumn = std::min(labelColumn, MAX_LABEL_COLUMN_MM);
    const double leftValue = left + labelColumn;
    // The values end at the dividing line, PAD_MM left of the right column, however wide the
    // labels' column has become.
    const double leftWidth = RIGHT_COLUMN_MM - leftValue - PAD_MM;
    const double right = RIGHT_COLUMN_MM;
    const double rightWidth = C::WIDTH - C::MARGIN - PAD_MM - right;
    double base = titleBase + PAD_MM + LINE_MM;
    for (const auto& row : rows) {
        p.setPen(GRID_HEAVY);
        Line(p, left, base, labelColumn - 1.0, row[0]);
        p.setPen(INK);
        Line(p, leftValue, base, leftWidth, row[1]);
        base += LINE_MM;
    }

    // Back to the first row, so that both columns share their baselines.
    base = titleBase + PAD_MM + LINE_MM;
    p.setPen(GRID_HEAVY);
    const QString instrument = LogHead::tr("Instrument");
    const double instrumentColumn = std::max(LABEL_COLUMN_MM, TextWidthMm(p, instrument) + 1.5);
    Line(p, right, base, instrumentColumn, instrument);
    p.setPen(INK);
    Line(p, right + instrumentColumn, base, rightWidth - instrumentColumn,
         Text(m_header.instrumentType) + QStringLiteral(" № ") + Text(m_header.instrumentNumber));
    base += LINE_MM;
    p.setPen(GRID_HEAVY);
    // With no calibration the heading itself says so and the loop below adds nothing;
    // HeaderHeightMm counts this row in either case.
    Line(p, right, base, rightWidth,
         m_calibrationLines.empty() ? LogHead::tr("Calibration: none loaded") : LogHead::tr("Calibration"));
    p.setPen(INK);
    for (const QString& line : m_calibrationLines) {
        base += LINE_MM;
        Line(p, right, base, rightWidth, line);
    }
    p.setPen(Pen(GRID_MEDIUM, 0.15));
    p.drawLine(QPointF(U(right - PAD_MM), U(titleBase + PAD_MM)), QPointF(U(right - PAD_MM), U(topMm + height)));
    return height;
}

// Drawn at the top of the tracks' layout and again by DrawFooter; returns the height taken, which
// is TrackHeadHeightMm.
double LogRenderer::DrawTrackHeads(QPainter& p, double topMm) const
{
    const double height = TrackHeadHeightMm();
    const double ts = m_options.textScale;
    const double line1 = topMm + PAD_MM + SMALL_LINE_MM * ts;
    // Baselines counted from 0: at a scale of 1 they lie 4.8 mm to 21.3 mm below the top, which
    // leaves PAD_MM under the last.
    const auto lineAt = [&](int n) { return line1 + SMALL_LINE_MM * ts * n; };
    p.setPen(Pen(INK, 0.3));
    for (const auto& [left, width] : {std::pair{C::DEPTH_LEFT, C::DEPTH_WIDTH}, std::pair{C::RADII_LEFT, C::RADII_WIDTH},
                                      std::pair{C::DIAMETER_LEFT, C::DIAMETER_WIDTH},
                                      std::pair{C::VOLUME_LEFT, C::VOLUME_WIDTH}}) {
        p.drawRect(QRectF(U(left), U(topMm), U(width), U(height)));
    }

    p.setFont(Font(SMALL_FONT_MM * ts, true));
    p.setPen(INK);
    Centered(p, C::DEPTH_LEFT, C::DEPTH_WIDTH, lineAt(0), LogHead::tr("Depth"));
    Centered(p, C::RADII_LEFT, C::RADII_WIDTH, lineAt(0), LogHead::tr("Radii R1-R4, mm"));
    Centered(p, C::DIAMETER_LEFT, C::DIAMETER_WIDTH, lineAt(0), LogHead::tr("Diameters, mm"));
    Centered(p, C::VOLUME_LEFT, C::VOLUME_WIDTH, lineAt(0), LogHead::tr("Volume, m³"));

    // Back to the regular weight before the legends, whose spacing is measured in the current
    // font.
    p.setFont(Font(SMALL_FONT_MM * ts));
    Centered(p, C::DEPTH_LEFT, C::DEPTH_WIDTH, lineAt(1), DepthUnits());

    double x = C::RADII_LEFT + PAD_MM;
    // The arm's number serves as the curve's index, so the arms must come first among the curves.
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        x = LegendStroke(p, x, lineAt(2), Pen(CURVE_COLORS[arm], 0.35), QString::fromLatin1(CURVE_NAMES[arm]), ts);
    }
    x = C::DIAMETER_LEFT + PAD_MM;
    x = LegendStroke(p, x, lineAt(1), Pen(CURVE_COLORS[CURVE_D13], 0.35), QString::fromLatin1(CURVE_NAMES[CURVE_D13]), ts);
    x = LegendStroke(p, x, lineAt(1), Pen(CURVE_COLORS[CURVE_D24], 0.35), QString::fromLatin1(CURVE_NAMES[CURVE_D24]), ts);
    LegendStroke(p, x, lineAt(1), Pen(CURVE_COLORS[CURVE_DMEAN], 0.5), LogHead::tr(CURVE_NAMES[CURVE_DMEAN]), ts);
    x = C::DIAMETER_LEFT + PAD_MM;
    x = LegendStroke(p, x, lineAt(2), Pen(BIT_SIZE, 0.35, Qt::DashLine),
                     LogHead::tr("bit %1").arg(Number(m_header.bitSizeMm, 1)), ts);
    LegendSwatch(p, x, lineAt(2), WASHOUT, LogHead::tr("washout"), ts);
    x = C::DIAMETER_LEFT + PAD_MM;
    x = LegendSwatch(p, x, lineAt(3), ENLARGEMENT, LogHead::tr("above bit"), ts);
    LegendSwatch(p, x, lineAt(3), UNDER_GAUGE, LogHead::tr("below bit"), ts);

    p.setPen(INK);
    Line(p, C::VOLUME_LEFT + PAD_MM, lineAt(1), C::VOLUME_WIDTH - 2 * PAD_MM, LogHead::tr("left: hole"));
    // With a casing this line ends in a comma and runs on to the next, which names its diameter;
    // with a casing of 0 or less that next line stays blank.
    Line(p, C::VOLUME_LEFT + PAD_MM, lineAt(2), C::VOLUME_WIDTH - 2 * PAD_MM,
         m_options.casingMm > 0.0 ? LogHead::tr("right: annulus,") : LogHead::tr("no casing given"));
    if (m_options.casingMm > 0.0) {
        Line(p, C::VOLUME_LEFT + PAD_MM, lineAt(3), C::VOLUME_WIDTH - 2 * PAD_MM,
             LogHead::tr("casing %1 mm").arg(Number(m_options.casingMm, 1)));
    }
    Line(p, C::VOLUME_LEFT + PAD_MM, lineAt(4), C::VOLUME_WIDTH - 2 * PAD_MM, LogHead::tr("tick 0.1, long 1"));

    // The scales along the bottom edge of the heads.
    const double scaleBase = lineAt(5);
    // The low end stands at the left edge, the midpoint in the centre and the high end flush
    // right, in whole millimetres.
    const auto scale = [&](double left, double width, double lo, double hi) {
        p.setPen(INK);
        p.drawText(QPointF(U(left + 0.6), U(scaleBase)), Number(lo, 0));
        Centered(p, left, width, scaleBase, Number((lo + hi) / 2.0, 0));
        const QString h = Number(hi, 0);
        p.drawText(QPointF(U(left + width - 0.6 - TextWidthMm(p, h)), U(scaleBase)), h);
    };
    scale(C::RADII_LEFT, C::RADII_WIDTH, m_options.radiusMinMm, m_options.radiusMaxMm);
    // One pair of options sets both tracks: radii from 50 to 200 mm show 50, 125 and 200 above,
    // and 100, 250 and 400 here.
    scale(C::DIAMETER_LEFT, C::DIAMETER_WIDTH, 2.0 * m_options.radiusMinMm, 2.0 * m_options.radiusMaxMm);
    return height;
}

double LogRenderer::DrawRunningLine(QPainter& p, double topMm, int page) const
{
    p.setFont(Font(TEXT_FONT_MM));
    p.setPen(INK);
    // The baseline sits 0.8 mm above the foot of the line, which leaves room for descenders.
    Line(p, C::MARGIN, topMm + LINE_MM - 0.8, C::WIDTH - 2 * C::MARGIN,
         Text(m_header.instrumentType) + QStringLiteral(" № ") + Text(m_header.instrumentNumber) +
             QStringLiteral("   ") + Text(m_header.well) + QStringLiteral("   ") + Text(m_header.field) +
             QStringLiteral("   ") + LogHead::tr("page %1").arg(page));
    return RunningLineHeightMm();
}

// Returns the height of its two lines alone, 8 mm, without the padding above them.
double LogRenderer::DrawMainLines(QPainter& p, double topMm, const QString& scaleText, bool) const
{
    p.setFont(Font(TEXT_FONT_MM));
    p.setPen(INK);
    const double width = C::WIDTH - 2 * C::MARGIN - 2 * PAD_MM;
    double base = topMm + PAD_MM + LINE_MM - 0.8;
    // The values go into one arg call, which fills all the places in a single pass, so a "%1"
    // inside a well's name is not taken for a placeholder.
    Line(p, C::MARGIN + PAD_MM, base, width,
         LogHead::tr("Company: %1   Well: %2   Field: %3").arg(Text(m_header.company), Text(m_header.well), Text(m_header.field)));
    base += LINE_MM;
    Line(p, C::MARGIN + PAD_MM, base, width,
         LogHead::tr("Instrument: %1 № %2   Date: %3   Depth scale: %4   Bit size: %5 mm")
             .arg(Text(m_header.instrumentType), Text(m_header.instrumentNumber), DocumentDate(Text(m_header.date)), scaleText,
                  Number(m_header.bitSizeMm, 1)));
    return LINE_MM * 2;
}

double LogRenderer::DrawFooter(QPainter& p, double topMm, const QString& scaleText, const CaliperFigures* figures) const
{
    const double heads = DrawTrackHeads(p, topMm);
    const double top = topMm + heads;
    p.setPen(Pen(INK, 0.3));
    // The frame takes what FooterHeightMm leaves below the heads, so the two must be computed from
    // the same text scale.
    p.drawRect(QRectF(U(C::MARGIN), U(top), U(C::WIDTH - 2 * C::MARGIN), U(FooterHeightMm() - heads)));
    DrawMainLines(p, top, scaleText, false);
    p.setFont(Font(TEXT_FONT_MM));
    QString last = LogHead::tr("LAS file: %1").arg(Text(m_header.lasFile));
    // Without figures, or with figures of no rows, the line names only the LAS file.
    if (figures && figures->rows > 0) {
        // The second arg call fills %4, the lowest place left; the first puts in only formatted
        // numbers, which cannot bring in a placeholder of their own.
        last += QStringLiteral("   ") + LogHead::tr("Depth %1 - %2 m   Hole volume %3 m³   Washouts %4")
                                            .arg(Number(figures->topM, 1), Number(figures->bottomM, 1),
                                                 Number(figures->volumeM3, 2))
                                            .arg(static_cast<qulonglong>(figures->washouts.size()));
    }
    // The third baseline, one LINE_MM below the second of DrawMainLines.
    Line(p, C::MARGIN + PAD_MM, top + PAD_MM + 3 * LINE_MM - 0.8, C::WIDTH - 2 * C::MARGIN - 2 * PAD_MM, last);
    return FooterHeightMm();
}

}  // namespace kl58::host
