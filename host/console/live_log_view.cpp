#include "host/console/live_log_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kl58::host {
namespace {

constexpr int VIEW_WIDTH_PX = static_cast<int>(LogColumns::WIDTH * LIVE_PX_PER_MM) + 1;
constexpr int MIN_HEIGHT_PX = 300;

}  // namespace

LiveLogView::LiveLogView(QWidget* parent) : QWidget(parent), m_scroll(new QScrollBar(Qt::Vertical, this))
{
    setObjectName(QStringLiteral("liveLog"));
    setMinimumSize(VIEW_WIDTH_PX + m_scroll->sizeHint().width(), MIN_HEIGHT_PX);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QObject::connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        // Back at the newest end: follow it again.
        m_follow = m_down ? value == m_scroll->maximum() : value == m_scroll->minimum();
        update();
    });
}

void LiveLogView::Begin(const LogHeaderData& header, const LogRenderOptions& options, bool loggingDown)
{
    m_options = options;
    m_renderer = std::make_unique<LogRenderer>(header, options);
    m_down = loggingDown;
    m_reduced.clear();
    for (int scale : LOG_SCALES) m_reduced.emplace_back(scale / (MM_PER_M * LIVE_PX_PER_MM), LIVE_MAX_BINS);
    m_ticks = std::make_unique<LogTicks>(options.casingMm);
    m_washouts.clear();
    SetScale(options.scale);
    Follow();
}

void LiveLogView::SetScale(int scale)
{
    const auto* at = std::find(std::begin(LOG_SCALES), std::end(LOG_SCALES), scale);
    if (at == std::end(LOG_SCALES) || m_reduced.empty()) return;
    m_options.scale = scale;
    m_rows = &m_reduced[static_cast<size_t>(at - std::begin(LOG_SCALES))];
    m_dirty = true;
    UpdateScrollRange();
}

void LiveLogView::Add(const CaliperRow& row, const CaliperSummary& summary)
{
    if (!m_ticks) return;
    const RowTicks t = m_ticks->Next(summary);
    for (RowReducer& r : m_reduced) r.Add(row, t.hole, t.annulus);
    if (summary.Washouts().size() != m_washouts.size()) m_washouts = summary.Washouts();
    m_dirty = true;
}

void LiveLogView::Follow()
{
    m_follow = true;
    m_dirty = true;
    UpdateScrollRange();
}

bool LiveLogView::RefreshIfChanged()
{
    if (!m_dirty) return false;
    m_dirty = false;
    UpdateScrollRange();
    update();
    return true;
}

double LiveLogView::MetresPerPixel() const { return m_options.scale / (MM_PER_M * LIVE_PX_PER_MM); }

int LiveLogView::TracksTopPx() const
{
    return static_cast<int>(std::ceil(LogRenderer::TrackHeadHeightMm() * LIVE_PX_PER_MM));
}

// Pixel rows of the tracks, and the scroll bar counts pixel rows of the pass from its top.
void LiveLogView::UpdateScrollRange()
{
    const int rows = std::max(0, height() - TracksTopPx());
    const int span = m_rows && !m_rows->Empty()
                         ? static_cast<int>(std::ceil((m_rows->BottomM() - m_rows->TopM()) / MetresPerPixel()))
                         : 0;
    const QSignalBlocker quiet(m_scroll);
    m_scroll->setRange(0, std::max(0, span - rows));
    m_scroll->setPageStep(rows);
    if (m_follow) m_scroll->setValue(m_down ? m_scroll->maximum() : m_scroll->minimum());
}

LogWindow LiveLogView::Window() const
{
    LogWindow w;
    w.mmPerMetre = PaperMmPerMetre(m_options.scale);
    const double spanM = std::max(0, height() - TracksTopPx()) * MetresPerPixel();
    const double top = m_rows && !m_rows->Empty() ? m_rows->TopM() : 0.0;
    w.topM = top + m_scroll->value() * MetresPerPixel();
    // Logging up, the newest (shallowest) depth stands at the top and the tracks grow upwards
    // from it; with less than a screen of log the window starts there.
    w.bottomM = w.topM + spanM;
    return w;
}

std::optional<int> LiveLogView::YOfDepth(double depthM) const
{
    if (!m_rows || m_rows->Empty()) return std::nullopt;
    const LogWindow w = Window();
    if (depthM < w.topM || depthM > w.bottomM) return std::nullopt;
    return TracksTopPx() + static_cast<int>(std::floor((depthM - w.topM) / MetresPerPixel()));
}

int LiveLogView::XOfDiameter(double mm) const
{
    return static_cast<int>(std::lround(m_renderer ? m_renderer->XForDiameter(mm) * LIVE_PX_PER_MM : 0.0));
}

void LiveLogView::resizeEvent(QResizeEvent* event)
{
    const int w = m_scroll->sizeHint().width();
    m_scroll->setGeometry(width() - w, 0, w, height());
    UpdateScrollRange();
    QWidget::resizeEvent(event);
}

void LiveLogView::paintEvent(QPaintEvent*)
{
    ++m_repaints;
    QPainter p(this);
    p.fillRect(rect(), LogRenderer::BackgroundColor());
    if (!m_renderer || !m_rows) return;
    const double unitsToPx = LIVE_PX_PER_MM / UNITS_PER_MM;
    p.save();
    p.scale(unitsToPx, unitsToPx);
    m_renderer->DrawTrackHeads(p, 0.0);
    p.restore();
    if (m_rows->Empty()) return;
    p.setClipRect(QRect(0, TracksTopPx(), VIEW_WIDTH_PX, height() - TracksTopPx()));
    p.scale(unitsToPx, unitsToPx);
    m_renderer->DrawTracks(p, TracksTopPx() / LIVE_PX_PER_MM, Window(), *m_rows, m_washouts);
}

}  // namespace kl58::host
