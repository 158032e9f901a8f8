/*
 * Draws the caliper log as one image and saves it as a PNG. Layout works out the depth window, the
 * paper scale and the pixel size from the reduced rows, and Render paints the header, track heads,
 * tracks and footer to that layout. SavePng renders, encodes in memory and only then opens the
 * output file. Nothing is cached, so each Render shows the rows taken so far.
 */
#include "hostio/log_picture.h"

#include "hostio/output_device.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>

#include <cmath>

namespace kl58::host {
namespace {

constexpr double PAGE_MARGIN_MM = 4.0;

double NativeMmPerMetre(const LogRenderOptions& o) { return PaperMmPerMetre(o.scale); }

}  // namespace

int LogPictureLayout::YPx(double depthM) const
{
    // With the plot top at 300 px, a window from 100 m and 5 mm per metre, depth 102 m gives 300 +
    // 2 * 5 * 5 = 350.
    return static_cast<int>(std::floor(plotTopPx + (depthM - window.topM) * window.mmPerMetre * PICTURE_PX_PER_MM));
}

// At 5 mm per metre a metre takes 25 pixel rows, so a bin starts at 0.04 m. The layer and the
// summary are held by reference and must outlive the picture.
LogPicture::LogPicture(LogHeaderData header, const LogRenderOptions& options, const CaliperSummary& summary,
                       ReducedLog& rows)
    : m_options(options),
      m_renderer(std::move(header), options),
      m_summary(summary),
      m_rows(rows.AddLayer(1.0 / (PICTURE_PX_PER_MM * NativeMmPerMetre(options)), PICTURE_MAX_PLOT_ROWS))
{
}

LogPictureLayout LogPicture::Layout() const
{
    LogPictureLayout l;
    // Without rows the window has no length, and the picture holds just the headings and the
    // footer.
    l.window.topM = m_rows.Empty() ? 0.0 : m_rows.TopM();
    l.window.bottomM = m_rows.Empty() ? 0.0 : m_rows.BottomM();
    l.window.mmPerMetre = NativeMmPerMetre(m_options);
    const double span = l.window.bottomM - l.window.topM;
    if (span * l.window.mmPerMetre * PICTURE_PX_PER_MM > PICTURE_MAX_PLOT_ROWS) {
        l.fitted = true;
        // A 2000 m log at 5 mm per metre would need 50000 rows, so it gets 16000 / (2000 * 5) =
        // 1.6 mm per metre. The span cannot be zero in this branch.
        l.window.mmPerMetre = PICTURE_MAX_PLOT_ROWS / (span * PICTURE_PX_PER_MM);
    }
    const double plotMm = span * l.window.mmPerMetre;
    const double topMm = PAGE_MARGIN_MM + m_renderer.HeaderHeightMm() + m_renderer.TrackHeadHeightMm();
    l.plotTopPx = topMm * PICTURE_PX_PER_MM;
    l.width = static_cast<int>(std::ceil(LogRenderer::WidthMm() * PICTURE_PX_PER_MM));
    l.height = static_cast<int>(
        std::ceil((topMm + plotMm + m_renderer.FooterHeightMm() + PAGE_MARGIN_MM) * PICTURE_PX_PER_MM));
    return l;
}

QImage LogPicture::Render() const
{
    const LogPictureLayout l = Layout();
    QImage image(l.width, l.height, QImage::Format_RGB32);
    image.fill(LogRenderer::BackgroundColor());
    QPainter p(&image);
    p.scale(PICTURE_PX_PER_MM / UNITS_PER_MM, PICTURE_PX_PER_MM / UNITS_PER_MM);
    QString scale = QStringLiteral("1:%1").arg(m_options.scale);
    if (l.fitted) {
        scale = QCoreApplication::translate("LogHead", "1:%1 (1:%2 asked; the log fitted to %3 pixel rows)")
                    .arg(std::lround(l.window.ScaleDenominator()))
                    .arg(m_options.scale)
                    .arg(PICTURE_MAX_PLOT_ROWS);
    }
    // These steps must add up to the same heights as in Layout, or YPx and the image height no
    // longer match the drawing.
    double y = PAGE_MARGIN_MM;
    y += m_renderer.DrawHeader(p, y, scale);
    y += m_renderer.DrawTrackHeads(p, y);
    if (!m_rows.Empty()) m_renderer.DrawTracks(p, y, l.window, m_rows, m_summary.Washouts());
    y += (l.window.bottomM - l.window.topM) * l.window.mmPerMetre;
    const CaliperFigures figures = m_summary.Figures();
    m_renderer.DrawFooter(p, y, scale, &figures);
    p.end();
    return image;
}

bool LogPicture::SavePng(const std::filesystem::path& path, OperatorText* error,
                         const std::function<void()>& between) const
{
    // Encoded in memory first (a few MB beside the picture itself): the PNG encoder, handed a
    // write that fails, gives up with a message of its own and loses a row's buffer.
    const QImage image = Render();
    if (between) between();
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        if (error) *error = OperatorText::Say("%1: cannot write the plot: the PNG cannot be encoded").Arg(path.string());
        return false;
    }
    // Still ahead of opening the file, so a throw here leaves nothing on disk.
    if (between) between();
    OutputDevice file(path);
    // The order matters: a failed open or a short write skips the commit, so an incomplete PNG
    // does not reach the target.
    const bool ok = file.Open() && file.Device()->write(png) == png.size() && file.Commit();
    if (!ok && error) {
        *error = OperatorText::Say("%1: cannot write the plot: %2")
                     .Arg(path.string())
                     .Arg(FailureOf(file, OperatorText::Form("the PNG cannot be written")));
    }
    return ok;
}

}  // namespace kl58::host
