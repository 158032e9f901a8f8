#include "hostio/log_renderer.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPolygonF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "hostio/log_drawing.h"

namespace kl58::host {

using namespace log_drawing;

namespace {

using C = LogColumns;

// Rows further apart than this are not joined: the log has a gap there.
constexpr double MAX_JOIN_M = 1.0;
constexpr double RADIUS_GRID_MM = 25.0;    // thin lines of the radii track, every other one medium
constexpr double DIAMETER_GRID_MM = 50.0;
constexpr double TICK_SMALL_MM = 2.5;
constexpr double TICK_LARGE_MM = 6.0;
constexpr double WASHOUT_BAR_MM = 1.6;
constexpr double MIN_THIN_SPACING_MM = 4.0;  // the thin depth lines stay at least this far apart
constexpr double M3_PER_TICK = 0.1;
constexpr long long TICKS_PER_LARGE = 10;
constexpr double MM2_PER_M2 = 1e6;
constexpr double DASH_PERIOD_WIDTHS = 6.0;  // Qt::DashLine: a dash of 4 pen widths, a space of 2
constexpr double FRAME_MM = 0.3;  // the frames' pen
constexpr double PEN_REACH_MM = 1.0;  // past its points a curve's pen and mitre reach no further

// Depth grids: thin, medium and heavy (labelled) lines, metres. 1:200 takes the first, 1:500 the
// second; a log fitted to a picture takes the first that keeps the thin lines apart.
struct DepthGrid {
    double thin, medium, heavy;
};
constexpr DepthGrid DEPTH_GRIDS[] = {{1, 5, 10}, {2, 10, 50}, {10, 50, 100}, {20, 100, 500},
                                     {100, 500, 1000}, {200, 1000, 5000}, {1000, 5000, 10000}};

const DepthGrid& GridFor(double mmPerMetre)
{
    for (const DepthGrid& g : DEPTH_GRIDS) {
        if (g.thin * mmPerMetre >= MIN_THIN_SPACING_MM - 1e-9) return g;
    }
    return DEPTH_GRIDS[std::size(DEPTH_GRIDS) - 1];
}

bool Multiple(double depth, double step) { return std::fabs(depth / step - std::round(depth / step)) < 1e-6; }

// The bins of the reducer that lie at least partly in the window: [first, last).
std::pair<size_t, size_t> BinsIn(const RowReducer& rows, const LogWindow& w)
{
    if (rows.Empty()) return {0, 0};
    const double step = rows.MetresPerBin();
    const auto index = [&](double depthM) {
        const double i = std::floor((depthM - rows.TopM()) / step);
        return static_cast<size_t>(std::clamp(i, 0.0, static_cast<double>(rows.Size())));
    };
    // One bin more on either side: the exact test below decides, as it did for every bin.
    size_t first = index(w.topM);
    first = first > 0 ? first - 1 : 0;
    size_t last = std::min(rows.Size(), index(w.bottomM) + 2);
    while (first < last && rows.TopOf(first) + step <= w.topM + 1e-9) ++first;
    while (last > first && rows.TopOf(last - 1) >= w.bottomM - 1e-9) --last;
    return {first, last};
}

// Calls f(top, bottom, curve, joined) for each bin in the window with a value of the curve; joined
// when the curve runs on from the bin before with a value, with no NULL and no gap between.
template <typename F>
void ForEachValued(const RowReducer& rows, const LogWindow& w, int curve, F f)
{
    const double step = rows.MetresPerBin();
    bool broken = true;
    double lastTop = 0.0;
    const auto [first, last] = BinsIn(rows, w);
    for (size_t i = first; i < last; ++i) {
        const double top = rows.TopOf(i);
        const ReducedRow& r = rows.At(i);
        if (!r.taken) continue;
        const ReducedCurve& v = r.curves[curve];
        if (v.nullSeen) broken = true;
        if (v.Has()) {
            const bool joined = !broken && top - lastTop <= MAX_JOIN_M + step + 1e-9;
            f(top, top + step, v, joined);
            lastTop = top;
            broken = false;
        }
        if (v.nullSeen) broken = true;  // a bin with a NULL joins neither neighbour
    }
}

}  // namespace

LogRenderer::LogRenderer(LogHeaderData header, const LogRenderOptions& options)
    : m_header(std::move(header)), m_options(options)
{
    for (QString line : Text(m_header.calibrationText).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char(';'))) line = line.mid(1).trimmed();  // the driver's date line begins "; "
        if (!line.isEmpty()) m_calibrationLines.push_back(line);
    }
}

QColor LogRenderer::CurveColor(int curve) { return CURVE_COLORS[curve]; }
QColor LogRenderer::EnlargementColor() { return ENLARGEMENT; }
QColor LogRenderer::UnderGaugeColor() { return UNDER_GAUGE; }
QColor LogRenderer::WashoutColor() { return WASHOUT; }
QColor LogRenderer::BackgroundColor() { return BACKGROUND; }

double LogRenderer::XForRadius(double mm) const
{
    const double f = (mm - m_options.radiusMinMm) / (m_options.radiusMaxMm - m_options.radiusMinMm);
    return C::RADII_LEFT + std::clamp(f, 0.0, 1.0) * C::RADII_WIDTH;
}

double LogRenderer::XForDiameter(double mm) const
{
    const double lo = 2.0 * m_options.radiusMinMm;
    const double hi = 2.0 * m_options.radiusMaxMm;
    return C::DIAMETER_LEFT + std::clamp((mm - lo) / (hi - lo), 0.0, 1.0) * C::DIAMETER_WIDTH;
}

void LogRenderer::DrawTracks(QPainter& p, double topMm, const LogWindow& w, const RowReducer& rows,
                             std::span<const WashoutInterval> washouts) const
{
    DrawBody(p, BodyArea::Of(topMm, w, w.topM, w.bottomM, 0.0, 0.0, false), rows, washouts);
    DrawTrackOverlay(p, topMm, w);
}

double LogRenderer::BandReachM(const LogWindow& w, const RowReducer& rows) const
{
    // A curve joins bins up to MAX_JOIN_M apart and its pen stands out half its width; a tick's
    // number reaches about a line of small text up and down from its bin.
    const double textMm = SMALL_FONT_MM * m_options.textScale + 1.0;
    return MAX_JOIN_M + 2.0 * rows.MetresPerBin() + textMm / w.mmPerMetre;
}

std::pair<double, double> LogRenderer::ReachM(const LogWindow& w, const RowReducer& rows, double topM, double bottomM,
                                             int neighbours) const
{
    const double limit = BandReachM(w, rows);
    const int64_t first = rows.IndexOf(topM);
    const int64_t last = rows.IndexOf(bottomM);
    if (first < 0 || last < first) return {limit, limit};
    const double step = rows.MetresPerBin();
    const auto count = static_cast<int64_t>(rows.Size());
    const auto ticked = [&](int64_t i) {
        const ReducedRow& r = rows.At(static_cast<size_t>(i));
        return r.hole.tick != TICK_NONE || r.annulus.tick != TICK_NONE;
    };
    // A line of small text where a bin in or near the depths has a volume tick.
    const double textMm = SMALL_FONT_MM * m_options.textScale + 1.0;
    const auto textBins = static_cast<int64_t>(std::ceil(textMm / w.mmPerMetre / step));
    bool tick = false;
    for (int64_t i = std::max<int64_t>(0, first - textBins); i <= std::min(count - 1, last + textBins) && !tick; ++i) {
        tick = ticked(i);
    }
    // Bins to the neighbours-th bin with rows beside the depths: curves and shading join across.
    const auto most = static_cast<int64_t>(std::ceil(MAX_JOIN_M / step)) + 1;
    const auto toNeighbour = [&](int64_t from, int64_t dir) {
        int found = 0;
        for (int64_t k = 1; k <= most; ++k) {
            const int64_t i = from + dir * k;
            if (i < 0 || i >= count) return k;  // the end of the log: nothing beyond to join
            if (rows.At(static_cast<size_t>(i)).taken && ++found == neighbours) return k + 1;
        }
        return most + 1;
    };
    // And half the widest pen with its mitre.
    const double extra = (PEN_REACH_MM + (tick ? textMm : 0.0)) / w.mmPerMetre;
    return {std::min(limit, static_cast<double>(toNeighbour(first, -1)) * step + extra),
            std::min(limit, static_cast<double>(toNeighbour(last, 1)) * step + extra)};
}

std::pair<double, double> LogRenderer::ChangeReachM(const LogWindow& w, const RowReducer& rows, double topM,
                                                   double bottomM) const
{
    return ReachM(w, rows, topM, bottomM, 1);
}

void LogRenderer::DrawTrackBand(QPainter& p, double topMm, const LogWindow& w, double bandTopM, double bandBottomM,
                                const RowReducer& rows, std::span<const WashoutInterval> washouts) const
{
    const double top = std::max(bandTopM, w.topM);
    const double bottom = std::min(bandBottomM, w.bottomM);
    // The bins whose drawing reaches into the band: with two more beside those next to it, whose
    // segments set the mitres of the ones that cross into it.
    const auto [up, down] = ReachM(w, rows, top, bottom, 3);
    DrawBody(p, BodyArea::Of(topMm, w, top, bottom, up, down, true), rows, washouts);
}

double LogRenderer::BodyArea::Y(double depthM) const
{
    return U(topMm + (depthM - window.topM) * window.mmPerMetre);
}

LogRenderer::BodyArea LogRenderer::BodyArea::Of(double topMm, const LogWindow& w, double bandTopM, double bandBottomM,
                                                double upM, double downM, bool band)
{
    BodyArea a{topMm, w, bandTopM, bandBottomM, LogWindow{bandTopM - upM, bandBottomM + downM, w.mmPerMetre}, band,
               0.0, 0.0};
    a.yTop = a.Y(bandTopM);
    a.yBottom = a.Y(bandBottomM);
    return a;
}

void LogRenderer::DrawBody(QPainter& p, const BodyArea& a, const RowReducer& rows,
                           std::span<const WashoutInterval> washouts) const
{
    if (a.bandBottomM <= a.bandTopM) return;
    const QRectF all(U(C::DEPTH_LEFT), a.yTop, U(C::VOLUME_LEFT + C::VOLUME_WIDTH - C::DEPTH_LEFT), a.yBottom - a.yTop);
    p.save();
    // Within a clip of the caller's (a view's band of pixel rows), if it set one.
    p.setClipRect(all, p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    p.fillRect(all, BACKGROUND);
    // Bottom layer first: each covers the ones before it.
    DrawShading(p, a, rows);
    DrawGrid(p, a);
    DrawBitSize(p, a);
    DrawCurves(p, a, rows);
    DrawWashouts(p, a, rows.MetresPerBin(), washouts);
    DrawVolumeTicks(p, a, rows);
    p.restore();
    if (a.band) DrawFrameSides(p, a);
}

void LogRenderer::DrawShading(QPainter& p, const BodyArea& a, const RowReducer& rows) const
{
    // Shading between the mean diameter and the bit size, under everything else.
    const double bitX = U(XForDiameter(m_header.bitSizeMm));
    // On a PDF page the rectangles of each colour go in one call: the page then holds one fill of
    // many rectangles instead of a fill with its colour and transform per bin. A raster device
    // fills each on its own, as a fill of many would round their edges to pixels otherwise.
    const bool batched = p.paintEngine() != nullptr && p.paintEngine()->type() == QPaintEngine::Pdf;
    bool havePrevious = false;
    double prevTop = 0.0, prevBottom = 0.0;
    ReducedCurve prev;
    std::vector<QRectF> enlarged, underGauge;
    const auto shade = [&](double bottomM) {
        const double y0 = a.Y(prevTop);
        const double y1 = a.Y(bottomM);
        const auto fill = [&](std::vector<QRectF>& rects, const QRectF& r, const QColor& color) {
            if (batched) {
                rects.push_back(r);
            } else {
                p.fillRect(r, color);
            }
        };
        if (prev.hi > m_header.bitSizeMm) fill(enlarged, QRectF(QPointF(bitX, y0), QPointF(U(XForDiameter(prev.hi)), y1)), ENLARGEMENT);
        if (prev.lo < m_header.bitSizeMm) fill(underGauge, QRectF(QPointF(U(XForDiameter(prev.lo)), y0), QPointF(bitX, y1)), UNDER_GAUGE);
    };
    ForEachValued(rows, a.drawn, CURVE_DMEAN, [&](double top, double bottom, const ReducedCurve& v, bool joined) {
        if (havePrevious) shade(joined ? top : prevBottom);
        prev = v;
        prevTop = top;
        prevBottom = bottom;
        havePrevious = true;
    });
    if (havePrevious) shade(prevBottom);
    for (const auto& [rects, color] : {std::pair{&enlarged, ENLARGEMENT}, std::pair{&underGauge, UNDER_GAUGE}}) {
        if (rects->empty()) continue;
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRects(rects->data(), static_cast<int>(rects->size()));
        p.setBrush(Qt::NoBrush);
    }
}

void LogRenderer::DrawGrid(QPainter& p, const BodyArea& a) const
{
    // The vertical grid of the radii and diameter tracks; the depth grid across all tracks.
    for (double mm = m_options.radiusMinMm + RADIUS_GRID_MM; mm < m_options.radiusMaxMm - 1e-9; mm += RADIUS_GRID_MM) {
        p.setPen(Pen(Multiple(mm, 2 * RADIUS_GRID_MM) ? GRID_MEDIUM : GRID_THIN, 0.12));
        p.drawLine(QPointF(U(XForRadius(mm)), a.yTop), QPointF(U(XForRadius(mm)), a.yBottom));
    }
    for (double mm = 2 * m_options.radiusMinMm + DIAMETER_GRID_MM; mm < 2 * m_options.radiusMaxMm - 1e-9;
         mm += DIAMETER_GRID_MM) {
        p.setPen(Pen(Multiple(mm, 2 * DIAMETER_GRID_MM) ? GRID_MEDIUM : GRID_THIN, 0.12));
        p.drawLine(QPointF(U(XForDiameter(mm)), a.yTop), QPointF(U(XForDiameter(mm)), a.yBottom));
    }
    const DepthGrid& grid = GridFor(a.window.mmPerMetre);
    for (double d = std::ceil(a.drawn.topM / grid.thin - 1e-9) * grid.thin; d < a.drawn.bottomM + 1e-9; d += grid.thin) {
        const bool heavy = Multiple(d, grid.heavy);
        const bool medium = Multiple(d, grid.medium);
        p.setPen(heavy ? Pen(GRID_HEAVY, 0.3) : medium ? Pen(GRID_MEDIUM, 0.2) : Pen(GRID_THIN, 0.1));
        p.drawLine(QPointF(U(C::DEPTH_LEFT), a.Y(d)), QPointF(U(C::VOLUME_LEFT + C::VOLUME_WIDTH), a.Y(d)));
    }
}

void LogRenderer::DrawBitSize(QPainter& p, const BodyArea& a) const
{
    QPen bitPen = Pen(BIT_SIZE, 0.35, Qt::DashLine);
    p.setPen(bitPen);
    // A band's dashes keep the step of those above and below it: they start from a whole number
    // of dash periods below the top of the hole.
    double dashFrom = a.yTop;
    if (a.band) {
        const double period = bitPen.widthF() * DASH_PERIOD_WIDTHS;
        dashFrom = a.Y(0.0) + std::floor((a.yTop - a.Y(0.0)) / period) * period;
    }
    const double bitX = U(XForDiameter(m_header.bitSizeMm));
    p.drawLine(QPointF(bitX, dashFrom), QPointF(bitX, a.yBottom));
    const double bitRadiusX = U(XForRadius(m_header.bitSizeMm / 2.0));
    p.drawLine(QPointF(bitRadiusX, dashFrom), QPointF(bitRadiusX, a.yBottom));
}

void LogRenderer::DrawCurves(QPainter& p, const BodyArea& a, const RowReducer& rows) const
{
    // A polyline per curve and stretch without a gap.
    for (int c = 0; c < CURVE_COUNT; ++c) {
        const bool radius = c <= CURVE_R4;
        const auto X = [&](double v) { return U(radius ? XForRadius(v) : XForDiameter(v)); };
        p.setPen(Pen(CURVE_COLORS[c], c == CURVE_DMEAN ? 0.45 : 0.3));
        QPolygonF run;
        const auto flush = [&] {
            if (run.size() == 1) run << run.front() + QPointF(U(0.3), 0.0);  // a lone value still shows
            if (!run.isEmpty()) p.drawPolyline(run);
            run.clear();
        };
        ForEachValued(rows, a.drawn, c, [&](double top, double bottom, const ReducedCurve& v, bool joined) {
            if (!joined) flush();
            const double y = a.Y((top + bottom) / 2.0);
            const double lo = X(v.lo), hi = X(v.hi);
            // Enter the span from the side nearer the point before, so the line does not double back.
            if (!run.isEmpty() && std::fabs(run.back().x() - hi) < std::fabs(run.back().x() - lo)) {
                run << QPointF(hi, y);
                if (hi != lo) run << QPointF(lo, y);
            } else {
                run << QPointF(lo, y);
                if (hi != lo) run << QPointF(hi, y);
            }
        });
        flush();
    }
}

void LogRenderer::DrawWashouts(QPainter& p, const BodyArea& a, double stepM,
                               std::span<const WashoutInterval> washouts) const
{
    // The summary's washouts: a bar at the right edge of the diameter track, half a bin beyond
    // the rows at either end.
    for (const WashoutInterval& wo : washouts) {
        if (wo.bottomM + stepM < a.drawn.topM || wo.topM - stepM > a.drawn.bottomM) continue;
        const double right = U(C::DIAMETER_LEFT + C::DIAMETER_WIDTH - 0.3);
        p.fillRect(QRectF(QPointF(right - U(WASHOUT_BAR_MM), a.Y(wo.topM - stepM / 2.0)),
                          QPointF(right, a.Y(wo.bottomM + stepM / 2.0))),
                   WASHOUT);
    }
}

void LogRenderer::DrawVolumeTicks(QPainter& p, const BodyArea& a, const RowReducer& rows) const
{
    // The hole's from the track's left edge, the annulus's from its right.
    p.setFont(Font(SMALL_FONT_MM * m_options.textScale));
    const QFontMetricsF fm(p.font(), p.device());
    const double step = rows.MetresPerBin();
    const auto [first, last] = BinsIn(rows, a.drawn);
    for (size_t i = first; i < last; ++i) {
        const ReducedRow& r = rows.At(i);
        const double y = a.Y(rows.TopOf(i) + step / 2.0);
        if (r.hole.tick != TICK_NONE) {
            const bool large = r.hole.tick == TICK_LARGE;
            p.setPen(Pen(INK, large ? 0.35 : 0.2));
            p.drawLine(QPointF(U(C::VOLUME_LEFT), y), QPointF(U(C::VOLUME_LEFT + (large ? TICK_LARGE_MM : TICK_SMALL_MM)), y));
            if (large) p.drawText(QPointF(U(C::VOLUME_LEFT + TICK_LARGE_MM + 0.5), y + fm.ascent() / 2.5), Number(r.hole.volumeM3, 0));
        }
        if (r.annulus.tick != TICK_NONE) {
            const bool large = r.annulus.tick == TICK_LARGE;
            const double right = U(C::VOLUME_LEFT + C::VOLUME_WIDTH);
            p.setPen(Pen(WASHOUT, large ? 0.35 : 0.2));
            p.drawLine(QPointF(right - U(large ? TICK_LARGE_MM : TICK_SMALL_MM), y), QPointF(right, y));
            if (large) {
                const QString t = Number(r.annulus.volumeM3, 0);
                p.drawText(QPointF(right - U(TICK_LARGE_MM + 0.5) - fm.horizontalAdvance(t), y + fm.ascent() / 2.5), t);
            }
        }
    }
}

void LogRenderer::DrawFrameSides(QPainter& p, const BodyArea& a) const
{
    // A band draws the sides of the frames itself: they stand in every row alike, so a view that
    // keeps its bands keeps them too.
    p.save();
    p.setClipRect(QRectF(0.0, a.yTop, U(C::WIDTH), a.yBottom - a.yTop), p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    p.setPen(Pen(INK, FRAME_MM));
    for (const double x : {C::DEPTH_LEFT, C::RADII_LEFT, C::DIAMETER_LEFT, C::VOLUME_LEFT, C::VOLUME_LEFT + C::VOLUME_WIDTH}) {
        p.drawLine(QPointF(U(x), a.yTop), QPointF(U(x), a.yBottom));
    }
    p.restore();
}

void LogRenderer::DrawTrackOverlay(QPainter& p, double topMm, const LogWindow& w, bool sides) const
{
    const double heightMm = (w.bottomM - w.topM) * w.mmPerMetre;
    const auto Y = [&](double depthM) { return U(topMm + (depthM - w.topM) * w.mmPerMetre); };
    const double yTop = U(topMm);
    const double yBottom = U(topMm + heightMm);
    p.save();
    p.setClipRect(QRectF(U(C::DEPTH_LEFT), yTop, U(C::VOLUME_LEFT + C::VOLUME_WIDTH - C::DEPTH_LEFT), yBottom - yTop),
                  p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);

    // Depth labels on a white ground, over the heavy lines.
    const DepthGrid& grid = GridFor(w.mmPerMetre);
    p.setFont(Font(TEXT_FONT_MM * m_options.textScale));
    const QFontMetricsF dm(p.font(), p.device());
    for (double d = std::ceil(w.topM / grid.thin - 1e-9) * grid.thin; d < w.bottomM + 1e-9; d += grid.thin) {
        if (!Multiple(d, grid.heavy)) continue;
        const QString t = Number(d, 0);
        const double tw = dm.horizontalAdvance(t);
        const double x = U(C::DEPTH_LEFT + C::DEPTH_WIDTH / 2.0) - tw / 2.0;
        // A label at the window's edge stays whole inside it.
        const double half = dm.ascent() / 2.0 + U(0.4);
        const double y = std::clamp(Y(d), yTop + half, yBottom - half);
        p.fillRect(QRectF(x - U(0.6), y - dm.ascent() / 2.0 - U(0.4), tw + U(1.2), dm.ascent() + U(0.8)), BACKGROUND);
        p.setPen(INK);
        p.drawText(QPointF(x, y + dm.ascent() / 2.0 - U(0.2)), t);
    }
    p.restore();

    if (!sides) {
        // The bands drew the sides of the frames; their top and bottom edges close them.
        QPen edge = Pen(INK, FRAME_MM);
        edge.setCapStyle(Qt::SquareCap);
        p.setPen(edge);
        for (const double y : {yTop, yBottom}) {
            p.drawLine(QPointF(U(C::DEPTH_LEFT), y), QPointF(U(C::VOLUME_LEFT + C::VOLUME_WIDTH), y));
        }
        return;
    }
    p.setPen(Pen(INK, FRAME_MM));
    for (const auto& [left, width] : {std::pair{C::DEPTH_LEFT, C::DEPTH_WIDTH}, std::pair{C::RADII_LEFT, C::RADII_WIDTH},
                                      std::pair{C::DIAMETER_LEFT, C::DIAMETER_WIDTH},
                                      std::pair{C::VOLUME_LEFT, C::VOLUME_WIDTH}}) {
        p.drawRect(QRectF(U(left), yTop, U(width), yBottom - yTop));
    }
}

VolumeMark VolumeTicker::Next(double volumeM3)
{
    const auto tenths = static_cast<long long>(std::floor(volumeM3 / M3_PER_TICK + 1e-9));
    if (tenths <= m_tenths) return {};
    // Several ticks passed in one row (a very large hole): the largest of them is kept.
    VolumeMark mark{TICK_SMALL, static_cast<float>(tenths * M3_PER_TICK)};
    for (long long t = m_tenths + 1; t <= tenths; ++t) {
        if (t % TICKS_PER_LARGE == 0) mark = {TICK_LARGE, static_cast<float>(static_cast<double>(t) * M3_PER_TICK)};
    }
    m_tenths = tenths;
    return mark;
}

RowTicks LogTicks::Next(const CaliperSummary& summary)
{
    RowTicks t;
    t.hole = m_hole.Next(summary.VolumeM3());
    if (m_casingMm > 0.0) {
        const double casingAreaM2 = std::numbers::pi / 4.0 * m_casingMm * m_casingMm / MM2_PER_M2;
        t.annulus = m_annulus.Next(summary.VolumeM3() - casingAreaM2 * summary.LengthM());
    }
    return t;
}

}  // namespace kl58::host
