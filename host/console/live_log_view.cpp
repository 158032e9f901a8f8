#include "host/console/live_log_view.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWheelEvent>

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace kl58::host {
namespace {

constexpr int VIEW_WIDTH_PX = static_cast<int>(LogColumns::WIDTH * LIVE_PX_PER_MM) + 1;
constexpr int MIN_HEIGHT_PX = 300;
constexpr double UNITS_TO_PX = LIVE_PX_PER_MM / UNITS_PER_MM;
// A window that moved by a whole number of pixel rows within this can be shifted.
constexpr double WHOLE_ROW_SLACK = 1e-6;  // rows
// The tracks are drawn this far below the edges of the pixel rows. A line on a whole metre then
// falls well inside one row, not on the edge between two where the rounding of the window's
// depth would pick either: a row drawn now matches the same row drawn when it stood further
// down the view, and a band's edge never cuts a line in two.
constexpr double ROW_PHASE_PX = 0.25;
// An arrow of the scroll bar, or of the keyboard, moves the log by this part of a page.
constexpr int SINGLE_STEPS_PER_PAGE = 10;
// While rows arrive the scroll bar catches up at most this often (and at once when the operator
// takes it): a scroll bar the height of the view costs as much to paint as the new rows of log.
constexpr qint64 SCROLL_BAR_PERIOD_MS = 1000;
// How far from the tracks' top and bottom a depth label may stand that is kept whole inside the
// window rather than at its depth, with the frame's line: two labels' height and some.
constexpr double EDGE_MM = 2.0 * (3.0 * LIVE_TEXT_SCALE + 1.0);  // the labels are 2.8 mm text on paper

LogRenderOptions OnScreen(LogRenderOptions options)
{
    options.textScale = LIVE_TEXT_SCALE;
    return options;
}

}  // namespace

LiveLogView::LiveLogView(QWidget* parent)
    : QWidget(parent),
      m_renderer(std::make_unique<LogRenderer>(LogHeaderData{}, OnScreen({}))),
      m_scroll(new QScrollBar(Qt::Vertical, this))
{
    setObjectName(QStringLiteral("liveLog"));
    setMinimumSize(VIEW_WIDTH_PX + m_scroll->sizeHint().width(), MIN_HEIGHT_PX);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::WheelFocus);
    // Whatever moves the bar (the slider, its arrows and page clicks, the wheel, the keys) moves it
    // over the pass as it stands now.
    QObject::connect(m_scroll, &QScrollBar::sliderPressed, this, [this] { UpdateScrollRange(true); });
    QObject::connect(m_scroll, &QScrollBar::actionTriggered, this, [this](int action) {
        if (m_scroll->isSliderDown()) return;  // pressing the slider brought it up to date
        // The bar has taken the action's step from where it stood; the same step from now.
        const int moved = m_scroll->sliderPosition() - m_scroll->value();
        UpdateScrollRange(true);
        const int at = m_scroll->value();
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: m_scroll->setSliderPosition(at + m_scroll->singleStep()); break;
        case QAbstractSlider::SliderSingleStepSub: m_scroll->setSliderPosition(at - m_scroll->singleStep()); break;
        case QAbstractSlider::SliderPageStepAdd: m_scroll->setSliderPosition(at + m_scroll->pageStep()); break;
        case QAbstractSlider::SliderPageStepSub: m_scroll->setSliderPosition(at - m_scroll->pageStep()); break;
        case QAbstractSlider::SliderToMinimum: m_scroll->setSliderPosition(m_scroll->minimum()); break;
        case QAbstractSlider::SliderToMaximum: m_scroll->setSliderPosition(m_scroll->maximum()); break;
        default: m_scroll->setSliderPosition(at + moved); break;  // the wheel
        }
    });
    m_scrollCatchUp.setSingleShot(true);
    QObject::connect(&m_scrollCatchUp, &QTimer::timeout, this, [this] { UpdateScrollRange(true); });
    QObject::connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        // Back at the newest end: follow it again.
        m_follow = m_down ? value == m_scroll->maximum() : value == m_scroll->minimum();
        m_parkedTopM = m_scrollTopM + value * MetresPerPixel();
        ShowChanges();
    });
}

void LiveLogView::Begin(const LogHeaderData& header, const LogRenderOptions& options, bool loggingDown,
                        std::shared_ptr<ReducedLog> rows)
{
    m_options = OnScreen(options);
    m_renderer = std::make_unique<LogRenderer>(header, m_options);
    m_down = loggingDown;
    m_reduced.clear();
    m_rows = nullptr;
    m_log = std::move(rows);
    if (m_log) {
        for (int scale : LOG_SCALES) m_reduced.push_back(&m_log->AddLayer(scale / (MM_PER_M * LIVE_PX_PER_MM), LIVE_MAX_BINS));
    }
    m_washouts.clear();
    m_changed.reset();
    m_imageValid = false;
    SetScale(options.scale);
    Follow();
}

void LiveLogView::SetScale(int scale)
{
    const auto* at = std::find(std::begin(LOG_SCALES), std::end(LOG_SCALES), scale);
    if (at == std::end(LOG_SCALES) || m_reduced.empty()) return;
    m_options.scale = scale;
    m_rows = m_reduced[static_cast<size_t>(at - std::begin(LOG_SCALES))];
    m_dirty = true;
    UpdateScrollRange(true);
}

void LiveLogView::Took(const CaliperRow& row, const CaliperSummary& summary)
{
    if (!m_log) return;
    if (std::isfinite(row.depthM)) Changed(row.depthM, row.depthM);
    // The last washout grows as its rows arrive; those before it are closed.
    const std::vector<WashoutInterval>& now = summary.Washouts();
    if (now.size() < m_washouts.size()) {  // not met in a pass: washouts only grow
        m_washouts = now;
        Invalidate();
    }
    for (size_t i = m_washouts.empty() ? 0 : m_washouts.size() - 1; i < now.size(); ++i) {
        if (i < m_washouts.size()) {
            if (m_washouts[i].topM == now[i].topM && m_washouts[i].bottomM == now[i].bottomM) continue;
            Changed(m_washouts[i].topM, m_washouts[i].bottomM);
            m_washouts[i] = now[i];
        } else {
            m_washouts.push_back(now[i]);
        }
        Changed(now[i].topM, now[i].bottomM);
    }
    m_dirty = true;
}

void LiveLogView::Changed(double topM, double bottomM)
{
    if (!m_changed) {
        m_changed.emplace(topM, bottomM);
        return;
    }
    m_changed->first = std::min(m_changed->first, topM);
    m_changed->second = std::max(m_changed->second, bottomM);
}

void LiveLogView::Invalidate()
{
    m_imageValid = false;
    update(QRect(0, 0, VIEW_WIDTH_PX, height()));
}

void LiveLogView::Follow()
{
    m_follow = true;
    m_dirty = true;
    UpdateScrollRange(true);
}

bool LiveLogView::RefreshIfChanged()
{
    if (!m_dirty) return false;
    m_dirty = false;
    UpdateScrollRange(false);
    ShowChanges();
    return true;
}

void LiveLogView::ShowChanges()
{
    if (!m_rows) return;
    long shift = 0;
    std::vector<std::pair<int, int>> drawn;
    if (!UpdateImage(shift, drawn)) {
        update(QRect(0, 0, VIEW_WIDTH_PX, height()));
        return;
    }
    const int top = TracksTopPx();
    const int rows = TrackRows();
    if (shift != 0) scroll(0, static_cast<int>(-shift), TracksRect());
    for (const auto& [first, last] : drawn) update(QRect(0, top + first, VIEW_WIDTH_PX, last - first));
    // The edges: the frame's top and bottom lines, and the depth labels kept whole inside them,
    // which stand there whatever depth the window shows.
    const int edge = std::min(rows, static_cast<int>(std::ceil(EDGE_MM * LIVE_PX_PER_MM)) + static_cast<int>(std::labs(shift)));
    update(QRect(0, top, VIEW_WIDTH_PX, edge));
    update(QRect(0, top + rows - edge, VIEW_WIDTH_PX, edge));
}

double LiveLogView::MetresPerPixel() const { return m_options.scale / (MM_PER_M * LIVE_PX_PER_MM); }

int LiveLogView::TracksTopPx() const
{
    return static_cast<int>(std::ceil(m_renderer->TrackHeadHeightMm() * LIVE_PX_PER_MM));
}

QSize LiveLogView::ImageSize() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(static_cast<int>(std::ceil(VIEW_WIDTH_PX * ratio)), static_cast<int>(std::ceil(std::max(1, height()) * ratio)));
}

int LiveLogView::TrackRows() const { return std::max(0, height() - TracksTopPx()); }

QRect LiveLogView::TracksRect() const { return QRect(0, TracksTopPx(), VIEW_WIDTH_PX, TrackRows()); }

int LiveLogView::PassRows() const
{
    return m_rows && !m_rows->Empty()
               ? static_cast<int>(std::ceil((m_rows->BottomM() - m_rows->TopM()) / MetresPerPixel() - WHOLE_ROW_SLACK))
               : 0;
}

// The scroll bar counts pixel rows of the pass from its top, as the pass stood when the bar was
// last brought up to date.
void LiveLogView::UpdateScrollRange(bool now)
{
    if (!now && m_scrollClock.isValid() && m_scrollClock.elapsed() < SCROLL_BAR_PERIOD_MS) {
        // It catches up when the period is over, also when that was the last row of the pass.
        if (!m_scrollCatchUp.isActive()) {
            m_scrollCatchUp.start(static_cast<int>(SCROLL_BAR_PERIOD_MS - m_scrollClock.elapsed()));
        }
        return;
    }
    m_scrollCatchUp.stop();
    m_scrollClock.start();
    const QSignalBlocker quiet(m_scroll);
    const int rows = TrackRows();
    m_scrollTopM = m_rows && !m_rows->Empty() ? m_rows->TopM() : 0.0;
    m_scroll->setRange(0, std::max(0, PassRows() - rows));
    m_scroll->setPageStep(rows);
    m_scroll->setSingleStep(std::max(1, rows / SINGLE_STEPS_PER_PAGE));
    m_scroll->setValue(static_cast<int>(std::lround((Window().topM - m_scrollTopM) / MetresPerPixel())));
}

void LiveLogView::wheelEvent(QWheelEvent* event) { QCoreApplication::sendEvent(m_scroll, event); }

void LiveLogView::keyPressEvent(QKeyEvent* event)
{
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    switch (event->key()) {
    case Qt::Key_Up: action = QAbstractSlider::SliderSingleStepSub; break;
    case Qt::Key_Down: action = QAbstractSlider::SliderSingleStepAdd; break;
    case Qt::Key_PageUp: action = QAbstractSlider::SliderPageStepSub; break;
    case Qt::Key_PageDown: action = QAbstractSlider::SliderPageStepAdd; break;
    case Qt::Key_Home: action = QAbstractSlider::SliderToMinimum; break;
    case Qt::Key_End: action = QAbstractSlider::SliderToMaximum; break;
    default: QWidget::keyPressEvent(event); return;
    }
    m_scroll->triggerAction(action);
}

LogWindow LiveLogView::Window() const
{
    LogWindow w;
    w.mmPerMetre = PaperMmPerMetre(m_options.scale);
    const double mpp = MetresPerPixel();
    if (m_rows && !m_rows->Empty()) {
        // The newest depth at the bottom when logging down (with less than a screen of log, the
        // window starts at its top) and at the top when logging up, where the tracks grow from.
        const double first = m_rows->TopM();
        const double last = first + std::max(0, PassRows() - TrackRows()) * mpp;
        w.topM = m_follow ? (m_down ? last : first) : std::clamp(m_parkedTopM, first, last);
    }
    w.bottomM = w.topM + TrackRows() * mpp;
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
    UpdateScrollRange(true);
    QWidget::resizeEvent(event);
}

std::optional<std::pair<int, int>> LiveLogView::DrawBand(QPainter& p, const LogWindow& w, double topM, double bottomM)
{
    // Whole pixel rows: each row is either drawn anew or kept as it was.
    const double mpp = MetresPerPixel();
    const double top = w.topM + std::floor((topM - w.topM) / mpp + WHOLE_ROW_SLACK) * mpp;
    const double bottom = w.topM + std::ceil((bottomM - w.topM) / mpp - WHOLE_ROW_SLACK) * mpp;
    if (bottom <= w.topM || top >= w.bottomM) return std::nullopt;
    p.save();
    const int first = static_cast<int>(std::lround((std::max(top, w.topM) - w.topM) / mpp));
    const int last = static_cast<int>(std::lround((std::min(bottom, w.bottomM) - w.topM) / mpp));
    p.setClipRect(QRect(0, TracksTopPx() + first, VIEW_WIDTH_PX, last - first));
    p.translate(0.0, ROW_PHASE_PX);
    p.scale(UNITS_TO_PX, UNITS_TO_PX);
    m_renderer->DrawTrackBand(p, TracksTopPx() / LIVE_PX_PER_MM, w, top, bottom, *m_rows, m_washouts);
    p.restore();
    return std::pair{first, last};
}

void LiveLogView::DrawWhole(const LogWindow& w)
{
    ++m_fullRedraws;
    // In the screen's own pixels, so a high-density screen shows the log as sharp as it draws it.
    const qreal ratio = devicePixelRatioF();
    const QSize size = ImageSize();
    if (m_image.size() != size || m_image.devicePixelRatio() != ratio) {
        m_image = QImage(size, QImage::Format_RGB32);
        m_image.setDevicePixelRatio(ratio);
    }
    m_image.fill(LogRenderer::BackgroundColor());
    QPainter p(&m_image);
    p.save();
    p.scale(UNITS_TO_PX, UNITS_TO_PX);
    m_renderer->DrawTrackHeads(p, 0.0);
    p.restore();
    if (!m_rows->Empty()) DrawBand(p, w, w.topM, w.bottomM);
    m_imageValid = true;
    m_imageWindow = w;
    m_imageScale = m_options.scale;
    m_imageBinM = m_rows->MetresPerBin();
    m_changed.reset();
}

bool LiveLogView::UpdateImage(long& shift, std::vector<std::pair<int, int>>& drawn)
{
    const LogWindow w = Window();
    const int top = TracksTopPx();
    const int rows = TrackRows();
    const qreal ratio = m_image.devicePixelRatio();
    bool whole = !m_imageValid || m_image.size() != ImageSize() || ratio != devicePixelRatioF() ||
                 m_imageScale != m_options.scale || m_imageBinM != m_rows->MetresPerBin() || rows <= 0;
    shift = 0;
    if (!whole) {
        const double moved = (w.topM - m_imageWindow.topM) / MetresPerPixel();
        shift = std::lround(moved);
        // On a screen whose pixels do not divide the view's rows evenly, the view is drawn whole.
        whole = std::fabs(moved - static_cast<double>(shift)) > WHOLE_ROW_SLACK || std::labs(shift) >= rows ||
                std::fabs(ratio - std::round(ratio)) > 1e-9;
    }
    if (whole) {
        DrawWhole(w);
        return false;
    }
    if (shift != 0) {
        // The rows still in view move up (logging down) or down (logging up) by the shift.
        const int r = static_cast<int>(std::round(ratio));
        const int from = top * r;
        const int by = static_cast<int>(shift) * r;
        const auto line = static_cast<size_t>(m_image.bytesPerLine());
        const auto kept = static_cast<size_t>((rows - std::labs(shift)) * r) * line;
        if (by > 0) {
            std::memmove(m_image.scanLine(from), m_image.constScanLine(from + by), kept);
        } else {
            std::memmove(m_image.scanLine(from - by), m_image.constScanLine(from), kept);
        }
    }
    // The rows that came into view, and those that the changed bins reach: one band where they
    // meet, as they do at the newest end of the log.
    QPainter p(&m_image);
    const double movedM = static_cast<double>(shift) * MetresPerPixel();
    std::optional<std::pair<double, double>> exposed;
    if (shift > 0) exposed.emplace(w.bottomM - movedM, w.bottomM);
    if (shift < 0) exposed.emplace(w.topM, w.topM - movedM);
    std::optional<std::pair<double, double>> changed;
    if (m_changed && !m_rows->Empty()) {
        const auto [up, down] = m_renderer->ChangeReachM(w, *m_rows, m_changed->first, m_changed->second);
        changed.emplace(m_changed->first - up, m_changed->second + down);
    }
    const auto band = [&](double topM, double bottomM) {
        if (const auto rows = DrawBand(p, w, topM, bottomM)) drawn.push_back(*rows);
    };
    if (exposed && changed && changed->first <= exposed->second && exposed->first <= changed->second) {
        band(std::min(exposed->first, changed->first), std::max(exposed->second, changed->second));
    } else {
        if (exposed) band(exposed->first, exposed->second);
        if (changed) band(changed->first, changed->second);
    }
    m_changed.reset();
    m_imageWindow = w;
    return true;
}

void LiveLogView::paintEvent(QPaintEvent* event)
{
    ++m_repaints;
    QPainter p(this);
    p.fillRect(QRect(VIEW_WIDTH_PX, 0, std::max(0, width() - VIEW_WIDTH_PX), height()), LogRenderer::BackgroundColor());
    if (!m_rows) {
        p.fillRect(rect(), LogRenderer::BackgroundColor());
        return;
    }
    // A paint the view did not ask for (a first show, a resize) finds the image to draw anew.
    if (!m_imageValid || m_image.size() != ImageSize() || m_image.devicePixelRatio() != devicePixelRatioF()) {
        long shift = 0;
        std::vector<std::pair<int, int>> drawn;
        UpdateImage(shift, drawn);
    }
    const QRect r = event->rect() & QRect(0, 0, VIEW_WIDTH_PX, height());
    const qreal ratio = m_image.devicePixelRatio();
    p.drawImage(QRectF(r), m_image,
                QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
    if (m_rows->Empty()) return;
    p.setClipRect(TracksRect());
    p.translate(0.0, ROW_PHASE_PX);
    p.scale(UNITS_TO_PX, UNITS_TO_PX);
    m_renderer->DrawTrackOverlay(p, TracksTopPx() / LIVE_PX_PER_MM, m_imageWindow, false);
}

}  // namespace kl58::host
