/*
 * Turns caliper rows into a PDF while the pass is still running. Took reacts to each row: it works
 * out the logging direction, switches to A4 pages once a strip can no longer hold the log (or as
 * soon as the direction is known, if pages were asked for), and draws the pages already passed.
 * Finish draws the rest, or the whole log as one strip if paging did not begin, and then commits
 * the file. Fail is the shared error exit, and m_done stops further work after either outcome.
 */
#include "hostio/log_pdf.h"

#include <QCoreApplication>
#include <QMarginsF>
#include <QPageSize>

#include <cmath>
#include <stdexcept>

namespace kl58::host {
namespace {

constexpr int PDF_DPI = 720;
constexpr double MM_PER_INCH = 25.4;
constexpr double PAGE_MARGIN_MM = 8.0;
constexpr double BIN_MM = 0.5;  // paper a reduced row covers: finer than a pen stroke can tell

}  // namespace

// Keeps references to `summary` and to a layer inside `rows`, so both must outlive this object. At
// 5 mm of paper per metre, a 0.5 mm bin covers 0.1 m.
LogPdf::LogPdf(std::filesystem::path target, LogHeaderData header, const LogRenderOptions& options,
               const CaliperSummary& summary, ReducedLog& rows)
    : m_target(std::move(target)),
      m_options(options),
      m_renderer(std::move(header), options),
      m_summary(summary),
      m_rows(rows.AddLayer(BIN_MM / PaperMmPerMetre(options.scale), 0)),
      m_mmPerMetre(PaperMmPerMetre(options.scale)),
      m_scaleText(QStringLiteral("1:%1").arg(options.scale))
{
}

LogPdf::~LogPdf()
{
    // Not finished: the temporary file goes.
    m_painter.reset();
    // The painter draws on the writer and the writer writes to m_file's device, so they go in that
    // order before the file is cancelled.
    m_writer.reset();
    if (m_file) m_file->Cancel();
}

double LogPdf::StripCapacityM() const
{
    // What remains of the longest page after these parts is plot: with 80 mm fixed and 5 mm per
    // metre, (5080 - 80) / 5 = 1000 m.
    const double fixed = 2 * PAGE_MARGIN_MM + m_renderer.HeaderHeightMm() + m_renderer.TrackHeadHeightMm() +
                         m_renderer.FooterHeightMm();
    return (PDF_MAX_PAGE_MM - fixed) / m_mmPerMetre;
}

double LogPdf::PagePlotM(bool first) const
{
    const double heading = first ? m_renderer.HeaderHeightMm() : LogRenderer::RunningLineHeightMm();
    const double mm = A4_HEIGHT_MM - 2 * PAGE_MARGIN_MM - heading - m_renderer.TrackHeadHeightMm();
    // Whole reduced rows, so that a row never straddles two pages.
    const double bin = m_rows.MetresPerBin();
    // For example, 201.3 mm at 5 mm per metre is 40.26 m, which 0.1 m bins round down to 40.2 m.
    return std::floor(mm / m_mmPerMetre / bin) * bin;
}

void LogPdf::Fail(const char* what)
{
    // Read before the file is cancelled and released below, while the device can still tell its
    // reason.
    const OperatorText reason = m_file ? m_file->Failure() : OperatorText();
    m_painter.reset();
    m_writer.reset();
    if (m_file) m_file->Cancel();
    m_file.reset();
    m_done = true;
    if (reason.Empty()) throw OperatorError(OperatorText::Say("%1: cannot write the PDF log: %2").Arg(m_target.string()).Arg(OperatorText::Say(what)));
    throw OperatorError(
        OperatorText::Say("%1: cannot write the PDF log: %2 (%3)").Arg(m_target.string()).Arg(OperatorText::Say(what)).Arg(reason));
}

void LogPdf::OpenWriter(double pageHeightMm)
{
    m_file = std::make_unique<OutputDevice>(m_target);
    if (!m_file->Open()) Fail(OperatorText::Form("the file cannot be created"));
    m_writer = std::make_unique<QPdfWriter>(m_file->Device());
    m_writer->setResolution(PDF_DPI);
    m_writer->setCreator(QStringLiteral("loghost"));
    m_writer->setTitle(QCoreApplication::translate("LogHead", "Caliper log"));
    m_writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    // m_strip must be set before this call, as it decides the page width.
    const double width = m_strip ? LogRenderer::WidthMm() : A4_WIDTH_MM;
    m_writer->setPageSize(QPageSize(QSizeF(width, pageHeightMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_writer.get())) Fail(OperatorText::Form("the PDF cannot be started"));
}

void LogPdf::StartPages()
{
    OpenWriter(A4_HEIGHT_MM);
    // A log whose direction is still unknown is paged downwards.
    m_next = m_direction >= 0 ? m_rows.TopM() : m_rows.BottomM();
}

void LogPdf::DrawPage(double topM, double bottomM, bool withFooter)
{
    // Beginning the painter already opened the first page, so newPage is needed from the second
    // on.
    if (m_pages > 0 && !m_writer->newPage()) Fail(OperatorText::Form("a new page cannot be started"));
    ++m_pages;
    QPainter& p = *m_painter;
    // Without the reset, the scale and shift would pile up from page to page.
    p.resetTransform();
    const double scale = PDF_DPI / MM_PER_INCH / UNITS_PER_MM;
    p.scale(scale, scale);
    if (!m_strip) p.translate((A4_WIDTH_MM - LogRenderer::WidthMm()) / 2.0 * UNITS_PER_MM, 0.0);
    double y = PAGE_MARGIN_MM;
    y += m_pages == 1 ? m_renderer.DrawHeader(p, y, m_scaleText) : m_renderer.DrawRunningLine(p, y, m_pages);
    y += m_renderer.DrawTrackHeads(p, y);
    const LogWindow window{topM, bottomM, m_mmPerMetre};
    m_renderer.DrawTracks(p, y, window, m_rows, m_summary.Washouts());
    y += (bottomM - topM) * m_mmPerMetre;
    if (withFooter) {
        const CaliperFigures figures = m_summary.Figures();
        if (!m_strip && y + m_renderer.FooterHeightMm() > A4_HEIGHT_MM - PAGE_MARGIN_MM) {
            if (!m_writer->newPage()) Fail(OperatorText::Form("a new page cannot be started"));
            ++m_pages;
            y = PAGE_MARGIN_MM + m_renderer.DrawRunningLine(p, PAGE_MARGIN_MM, m_pages);
        }
        m_renderer.DrawFooter(p, y, m_scaleText, &figures);
    }
}

// Draws the pages the pass has left behind (all: every page still holding rows).
void LogPdf::DrainPages(double depthM, bool all)
{
    for (;;) {
        if (m_rows.Empty()) return;
        if (m_betweenPages) m_betweenPages();
        const double height = PagePlotM(m_pages == 0);
        if (m_direction >= 0) {
            const double bottom = m_next + height;
            // Going down, a row on the page edge counts as past it; going up it does not. Either
            // way a row on a shared edge belongs to the deeper page.
            const bool passed = depthM >= bottom;
            if (!passed && !all) return;
            // The last page is cut to the rows that exist and carries the footer; the small
            // tolerance absorbs rounding in the summed page edges.
            const bool last = all && m_rows.BottomM() <= bottom + 1e-9;
            DrawPage(m_next, last ? m_rows.BottomM() : bottom, last);
            m_rows.DropAbove(bottom);
            m_next = bottom;
            if (last) return;
        } else {
            const double top = m_next - height;
            const bool passed = depthM < top;
            if (!passed && !all) return;
            const bool last = all && m_rows.TopM() >= top - 1e-9;
            DrawPage(last ? m_rows.TopM() : top, m_next, last);
            m_rows.DropBelow(top);
            m_next = top;
            if (last) return;
        }
    }
}

void LogPdf::Took(const CaliperRow& row)
{
    if (m_done || !std::isfinite(row.depthM)) return;
    if (!m_firstDepth) m_firstDepth = row.depthM;
    // Repeated depths leave the direction open until a row at a different depth arrives.
    if (m_direction == 0 && row.depthM != *m_firstDepth) m_direction = row.depthM > *m_firstDepth ? 1 : -1;
    const bool paged = m_options.a4Pages && m_direction != 0;
    if (!m_writer && (paged || m_rows.BottomM() - m_rows.TopM() > StripCapacityM())) StartPages();
    if (m_writer) DrainPages(row.depthM, false);
}

void LogPdf::Finish(const std::function<void()>& betweenPages)
{
    m_betweenPages = betweenPages;
    if (m_done) throw OperatorError(OperatorText::Say("%1: the PDF log was given up").Arg(m_target.string()));
    if (m_rows.Empty() && !m_writer) Fail(OperatorText::Form("the log has no rows"));
    if (!m_writer && m_options.a4Pages) StartPages();
    if (!m_writer) {
        // Set before OpenWriter and DrawPage, which both read it for the width and the centring.
        m_strip = true;
        const double span = m_rows.BottomM() - m_rows.TopM();
        OpenWriter(2 * PAGE_MARGIN_MM + m_renderer.HeaderHeightMm() + m_renderer.TrackHeadHeightMm() +
                   span * m_mmPerMetre + m_renderer.FooterHeightMm());
        DrawPage(m_rows.TopM(), m_rows.BottomM(), true);
    } else {
        DrainPages(0.0, true);
    }
    // Ending the painter completes the PDF, so it comes before the commit; m_file is kept until
    // then so that Fail can still ask it for a reason.
    if (!m_painter->end()) Fail(OperatorText::Form("the PDF cannot be completed"));
    m_painter.reset();
    m_writer.reset();
    if (!m_file->Commit()) Fail(OperatorText::Form("the file cannot be completed"));
    m_file.reset();
    m_done = true;
}

}  // namespace kl58::host
