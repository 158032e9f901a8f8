/*
 * Turns the figures of a calibration into one list of titled sections and renders that list twice,
 * as padded console text and as a painted page. Sections builds the list and both CertificateText
 * and DrawCertificate walk it, so a row added there appears in both. SaveCertificatePdf gives
 * DrawCertificate a painter on a PDF writer and commits the output file only after the painter has
 * ended well. The verdict is not part of the data: each rendering works it out anew through
 * CheckPasses.
 */
#include "hostio/certificate.h"

#include "hostio/output_device.h"
#include "hostio/translation.h"
#include "kl58platform/c_numbers.h"

#include <QCoreApplication>
#include <QFont>
#include <QMarginsF>
#include <QPageSize>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kl58::host {
namespace {

constexpr const char* FONT_FAMILY = "DejaVu Sans";
constexpr int PDF_DPI = 720;
constexpr double MM_PER_INCH = 25.4;
constexpr double PAGE_WIDTH_MM = 210.0;
constexpr double MARGIN_MM = 20.0;
constexpr double TITLE_MM = 5.5;
constexpr double TEXT_MM = 3.2;
constexpr double VERDICT_MM = 9.0;
constexpr double LINE_MM = 5.2;

// Holds no data; it gives the free functions below a tr() whose texts are looked up under the
// context "Certificate". Renaming it would part them from their translations.
struct Certificate {
    Q_DECLARE_TR_FUNCTIONS(Certificate)
};

std::string Text(const QString& text) { return text.toStdString(); }
QString Fixed(double v, int decimals) { return QString::fromStdString(platform::NumberTextFixed(v, decimals)); }

// Coefficients with the digits the store keeps worth reading: 10 significant.
std::string Coefficient(double v) { return platform::NumberTextG(v, 10); }
std::string Change(double now, double before)
{
    // The plus is put in front by hand, and a negative change brings its own minus: 1.25 after 1
    // reads "+0.25".
    const double change = now - before;
    return (std::signbit(change) ? "" : "+") + platform::NumberTextG(change, 6);
}

// The certificate as lines: a title, then sections of rows; the page and the text share them.
struct Row {
    std::vector<std::string> cells;  // one cell: a line of text
};
struct Section {
    std::string title;
    // Needs at least as many entries as the longest row has cells: both renderings index it by
    // cell number without a check.
    std::vector<double> columnsMm;  // left edges of the cells on the page, from the margin
    std::vector<Row> rows;
};

std::vector<Section> Sections(const CertificateData& d)
{
    std::vector<Section> out;
    Section instrument{Text(Certificate::tr("Instrument")), {0, 45}, {}};
    instrument.rows.push_back({{Text(Certificate::tr("Type")), d.instrumentType}});
    instrument.rows.push_back({{Text(Certificate::tr("Number")), d.instrumentNumber}});
    instrument.rows.push_back({{Text(Certificate::tr("Calibrated")), d.calibrated.isValid()
                                                                  ? Text(DocumentDateTime(d.calibrated))
                                                                  : Text(Certificate::tr("no date in the record"))}});
    instrument.rows.push_back({{Text(Certificate::tr("Kind")), Text(Certificate::tr("field calibration in two rings"))}});
    instrument.rows.push_back({{Text(Certificate::tr("Ring radii")), Text(Certificate::tr("ring 1: %1 mm, ring 2: %2 mm")
                                                                   .arg(Fixed(d.ringRadiiMm[0], 3), Fixed(d.ringRadiiMm[1], 3)))}});
    const auto mark = [](const std::string& id) { return id.empty() ? Certificate::tr("not given") : QString::fromStdString(id); };
    // Both marks go in through one arg call, which replaces %1 and %2 in a single pass. With
    // chained calls a mark that itself contains "%2" would be taken for a placeholder.
    instrument.rows.push_back({{Text(Certificate::tr("Ring marks")), Text(Certificate::tr("ring 1: %1, ring 2: %2")
                                                                   .arg(mark(d.ringIds[0]), mark(d.ringIds[1])))}});
    out.push_back(instrument);

    Section coefficients{Text(Certificate::tr("Coefficients of Ri = ai*ri + bi")), {0, 12, 45, 80, 115, 145}, {}};
    coefficients.rows.push_back({{Text(Certificate::tr("Arm")), "", Text(Certificate::tr("New")), Text(Certificate::tr("Previous")), Text(Certificate::tr("Change")), ""}});
    for (int i = 0; i < ARM_COUNT; ++i) {
        for (int ab = 0; ab < 2; ++ab) {
            const double now = ab == 0 ? d.coefficients.a[i] : d.coefficients.b[i];
            // The arm number stands on the "a" row only; the "b" row below it leaves the cell
            // empty but present, so the later cells keep their columns.
            Row r{{ab == 0 ? std::to_string(i + 1) : "", (ab == 0 ? "a" : "b") + std::to_string(i + 1), Coefficient(now)}};
            if (d.previous) {
                const double before = ab == 0 ? d.previous->a[i] : d.previous->b[i];
                r.cells.push_back(Coefficient(before));
                r.cells.push_back(Change(now, before));
            } else {
                // Without earlier coefficients there is nothing to subtract, so the change stays
                // blank instead of showing the whole new value as a change.
                r.cells.push_back(Text(Certificate::tr("none")));
                r.cells.push_back("");
            }
            coefficients.rows.push_back(r);
        }
    }
    out.push_back(coefficients);

    Section check{Text(Certificate::tr("Check in the rings (after the save, with the saved record loaded by Setup)")),
                  {0, 12, 40, 80, 120}, {}};
    check.rows.push_back({{Text(Certificate::tr("Arm")), Text(Certificate::tr("Ring")), Text(Certificate::tr("Raw median, units")),
                           Text(Certificate::tr("Calibrated median, mm")), Text(Certificate::tr("Residual, mm"))}});
    for (int ring = 0; ring < 2; ++ring) {
        const RingCheck& c = d.check[ring];
        for (int i = 0; i < ARM_COUNT; ++i) {
            check.rows.push_back({{std::to_string(i + 1), Text(Certificate::tr("%1 (%2 mm)").arg(ring + 1).arg(Fixed(c.ringRadiusMm, 3))),
                                   platform::NumberTextFixed(c.rawMedian[i], 4),
                                   platform::NumberTextFixed(c.calibratedMedianMm[i], 3), SignedFixed(c.ResidualMm(i), 3)}});
        }
    }
    // A single cell starting at the left margin, so the sentence runs across the columns of the
    // table above it.
    check.rows.push_back({{Text(Certificate::tr("Frames converted in normal mode: %1 in ring 1, %2 in ring 2; medians of each arm.")
                                    .arg(static_cast<qlonglong>(d.check[0].frames))
                                    .arg(static_cast<qlonglong>(d.check[1].frames)))}});
    out.push_back(check);

    for (const QString& who : {Certificate::tr("Operator"), Certificate::tr("Supervisor")}) {
        Section sign{Text(who), {0, 45}, {}};
        sign.rows.push_back({{Text(Certificate::tr("Name")), "________________________________"}});
        sign.rows.push_back({{Text(Certificate::tr("Signature")), "________________________________"}});
        out.push_back(sign);
    }
    return out;
}

QString Title() { return Certificate::tr("Calibration certificate"); }

// "PASS" or "FAIL", large under the title.
QString Verdict(const CertificateData& d)
{
    return CheckPasses(d.check, d.toleranceMm) ? Certificate::tr("PASS") : Certificate::tr("FAIL");
}
QString ToleranceLine(const CertificateData& d)
{
    return Certificate::tr("tolerance %1 mm on every residual of the check in the rings")
        .arg(QString::fromStdString(platform::NumberTextG(d.toleranceMm, 6)));
}

QFont Font(double mm, double unitsPerMm, bool bold = false)
{
    QFont f(QString::fromLatin1(FONT_FAMILY));
    // Sized in device pixels so that letters scale with the coordinates, which use the same units
    // per mm. At 720 dpi a millimetre is 28.35 units, and the 3.2 mm text becomes 90.7, rounded to
    // 91.
    f.setPixelSize(static_cast<int>(std::lround(mm * unitsPerMm)));
    f.setBold(bold);
    // No ligatures: "fi" stays two letters, so the PDF's text is found as typed.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

}  // namespace

std::string SignedFixed(double value, int decimals)
{
    const std::string text = platform::NumberTextFixed(value, decimals);
    // A text made up of just '-', '0' and '.' has rounded to zero: -0.0004 with 3 decimals gives
    // "-0.000", and the comparison, used as offset 1, cuts off the minus. A plain "0.000" has
    // offset 0 and stays whole.
    if (std::isfinite(value) && text.find_first_not_of("-0.") == std::string::npos) return text.substr(text[0] == '-');
    return (std::signbit(value) ? "" : "+") + text;
}

bool CheckPasses(const std::array<RingCheck, 2>& check, double toleranceMm)
{
    // The limit itself passes: with a tolerance of 0.5 a residual of exactly 0.5 or -0.5 is
    // accepted. One arm outside it in either ring fails the whole check.
    for (const RingCheck& ring : check) {
        for (int arm = 0; arm < ARM_COUNT; ++arm) {
            // Written so that a residual that is no number fails.
            if (!(std::fabs(ring.ResidualMm(arm)) <= toleranceMm)) return false;
        }
    }
    return true;
}

double CalibrationMedian(std::span<double> samples)
{
    if (samples.empty()) return std::numeric_limits<double>::quiet_NaN();
    // For an even count this is the upper of the two middle values, with no averaging: of 1, 2, 3,
    // 4 it takes index 2, the value 3. nth_element puts just that element in its sorted place,
    // which is cheaper than a full sort. The samples must hold no NaN, which has no place in an
    // ascending order.
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

std::string CertificateText(const CertificateData& data)
{
    std::string out = Text(Title()) + ": " + data.instrumentType + " № " + data.instrumentNumber + "\n";
    out += "  " + Text(Verdict(data)) + " (" + Text(ToleranceLine(data)) + ")\n";
    for (const Section& s : Sections(data)) {
        out += "  " + s.title + "\n";
        for (const Row& r : s.rows) {
            // Counted in characters, not bytes: a Cyrillic letter is two bytes of UTF-8.
            QString line = QStringLiteral("    ");
            for (size_t c = 0; c < r.cells.size(); ++c) {
                line += QString::fromStdString(r.cells[c]);
                if (c + 1 < r.cells.size()) {
                    // Columns at the page's positions, a character for every 2.5 mm.
                    const qsizetype column = 4 + static_cast<qsizetype>(s.columnsMm[c + 1] / 2.5);
                    // Pads up to the next column, or by one blank when the text already reaches
                    // it, so neighbouring cells never run together. A column at 45 mm starts at
                    // character 4 + 18 = 22; one at 12 mm gives 4.8, cut to 4, so character 8.
                    line = line.leftJustified(std::max(column, line.size() + 1));
                }
            }
            while (line.endsWith(QLatin1Char(' '))) line.chop(1);
            out += Text(line) + "\n";
        }
    }
    return out;
}

void DrawCertificate(QPainter& p, const CertificateData& data)
{
    // The horizontal resolution scales both directions, so the device must have the same one
    // vertically.
    const double u = p.device()->logicalDpiX() / MM_PER_INCH;  // device units per mm
    const auto at = [u](double mm) { return mm * u; };
    // y is the baseline of the next text in mm from the top edge. The title sits at 25.5 mm, the
    // verdict at 38.66, the tolerance at 44.9 and the first section title at 53.22.
    double y = MARGIN_MM + TITLE_MM;
    p.setPen(Qt::black);
    p.setFont(Font(TITLE_MM, u, true));
    p.drawText(QPointF(at(MARGIN_MM), at(y)), Title());
    y += VERDICT_MM + LINE_MM * 0.8;
    p.setFont(Font(VERDICT_MM, u, true));
    p.drawText(QPointF(at(MARGIN_MM), at(y)), Verdict(data));
    y += LINE_MM * 1.2;
    p.setFont(Font(TEXT_MM, u));
    p.drawText(QPointF(at(MARGIN_MM), at(y)), ToleranceLine(data));
    y += LINE_MM * 1.6;
    // Nothing here wraps text or starts a new page. With four arms the five sections hold 29 rows,
    // and y ends near 251 mm of A4's 297; content added to Sections has to fit in what is left.
    for (const Section& s : Sections(data)) {
        p.setFont(Font(TEXT_MM, u, true));
        p.drawText(QPointF(at(MARGIN_MM), at(y)), QString::fromStdString(s.title));
        // Gray is for the rule under the title only; drawText uses the same pen, so black is set
        // again before the rows.
        p.setPen(QPen(Qt::gray, at(0.2)));
        p.drawLine(QPointF(at(MARGIN_MM), at(y + 1.2)), QPointF(at(PAGE_WIDTH_MM - MARGIN_MM), at(y + 1.2)));
        p.setPen(Qt::black);
        y += LINE_MM;
        p.setFont(Font(TEXT_MM, u));
        for (const Row& r : s.rows) {
            for (size_t c = 0; c < r.cells.size(); ++c) {
                p.drawText(QPointF(at(MARGIN_MM + s.columnsMm[c]), at(y)), QString::fromStdString(r.cells[c]));
            }
            y += LINE_MM;
        }
        y += LINE_MM * 0.8;
    }
}

bool SaveCertificatePdf(const std::filesystem::path& path, const CertificateData& data, OperatorText* error)
{
    OutputDevice file(path);
    bool ok = file.Open();
    // The painter and the writer live inside this block, so both are gone before the file is
    // committed or cancelled below.
    if (ok) {
        QPdfWriter writer(file.Device());
        writer.setResolution(PDF_DPI);
        writer.setCreator(QStringLiteral("loghost"));
        writer.setTitle(Title());
        writer.setPageSize(QPageSize(QPageSize::A4));
        // DrawCertificate measures from the corner of the sheet and adds its own 20 mm margin; a
        // page margin here would shift everything a second time.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p;
        ok = p.begin(&writer);
        if (ok) {
            DrawCertificate(p, data);
            // Ending the painter finishes the document, so its result counts as much as that of
            // begin.
            ok = p.end();
        }
    }
    // A failed open, begin or end cancels the output, and the && then keeps Commit from running. A
    // failure of Commit itself also reaches the message below.
    if (!ok) file.Cancel();
    ok = ok && file.Commit();
    if (!ok && error) {
        *error = OperatorText::Say("%1: cannot write the certificate: %2")
                     .Arg(path.string())
                     .Arg(FailureOf(file, OperatorText::Form("the PDF cannot be drawn")));
    }
    return ok;
}

}  // namespace kl58::host
