/*
 * Turns caliper rows into a two-track depth picture in two stages. Add files each row by depth
 * into a deque of PixelRow extremes that grows at either end, so rows may come in any depth order;
 * m_firstIndex says which depth the front stands for. Render takes its geometry from Layout, folds
 * stored rows together when the log is taller than the height limit, and paints from back to
 * front. Grid, bit size and curves get their x from the same layout functions, which keeps them on
 * one scale. SavePng renders afresh for each file.
 */
#include "host/caliper_plot.h"

#include <QPainter>
#include <QPen>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kl58::host {
namespace {

constexpr int MARGIN_LEFT = 70;    // room for the depth labels
constexpr int MARGIN_TOP = 56;     // title, legend and track scales
constexpr int MARGIN_RIGHT = 12;
constexpr int MARGIN_BOTTOM = 12;
constexpr int TRACK_GAP = 24;
constexpr int LABEL_SPACING_PX = 40;  // depth labels at least this far apart
constexpr double GRID_STEP_MM = 50.0;
// Must stay in rising order, because LabelStep returns the first step that is wide enough.
constexpr double LABEL_STEPS[] = {1.0, 2.0, 5.0};
constexpr int DECADE = 10;
constexpr int TICK_PX = 5;
constexpr int TEXT_PAD_PX = 4;
// The texts above the tracks hang on this: title baseline at y 16, legend at 32, track scales at
// 52, just above the plot top at 56. A larger value needs a larger MARGIN_TOP.
constexpr int LINE_HEIGHT_PX = 16;

const QColor BACKGROUND(Qt::white);
const QColor FRAME(Qt::black);
const QColor GRID(225, 225, 225);
const QColor BIT_SIZE(128, 128, 128);
// Indexed by channel like CHANNEL_NAMES: the arms first, the diameter last. Both tables must keep
// the order in which Add numbers the channels, or the legend names the wrong curve.
const QColor CHANNEL_COLORS[CaliperPlot::CHANNELS] = {
    QColor(200, 0, 0), QColor(0, 150, 0), QColor(0, 0, 220), QColor(190, 0, 190), QColor(0, 0, 0)};
const char* const CHANNEL_NAMES[CaliperPlot::CHANNELS] = {"R1", "R2", "R3", "R4", "Diameter"};

// Depths logged at whole multiples of the pixel's depth land in their own row although the
// division leaves them a hair below it (1090.1 / 0.1 = 10900.99999...).
constexpr double ROW_BOUNDARY_SLACK = 1e-6;  // pixel rows

// Floor rather than a plain cast, so that negative depths keep rows of their own: at 0.1 m per
// pixel, -0.05 m gives row -1, where a cast would put it in row 0 beside 0.05 m.
int64_t RowIndex(double depthM, double metresPerPixel)
{
    return static_cast<int64_t>(std::floor(depthM / metresPerPixel + ROW_BOUNDARY_SLACK));
}

// 1, 2 or 5 times a power of ten metres, the smallest that keeps labels apart.
double LabelStep(double metresPerRow)
{
    // At 0.1 m per row a step of 1 m is 10 pixels and 2 m is 20, both under 40, so 5 m with its 50
    // pixels is returned.
    for (double decade = 1.0;; decade *= DECADE) {
        for (double s : LABEL_STEPS) {
            if (s * decade / metresPerRow >= LABEL_SPACING_PX) return s * decade;
        }
    }
}

}  // namespace

// Values off the scale are held at the track's edge instead of running into the next track. With a
// 250 mm scale and 320 pixels, 125 mm falls at 0.5 * 319, rounded to 160, so x is 230; 300 mm ends
// on the last column, 389.
int CaliperPlotLayout::XForRadius(double mm) const
{
    return radiusLeft + static_cast<int>(std::lround(std::clamp(mm / radiusScaleMm, 0.0, 1.0) * (trackWidth - 1)));
}

int CaliperPlotLayout::XForDiameter(double mm) const
{
    return diameterLeft + static_cast<int>(std::lround(std::clamp(mm / diameterScaleMm, 0.0, 1.0) * (trackWidth - 1)));
}

// Uses the slack of RowIndex, so a label falls on the row that holds values of its depth. Nothing
// is clamped: a depth outside the plotted range gives a y outside the plot.
int CaliperPlotLayout::YForDepth(double depthM) const
{
    return plotTop + static_cast<int>(std::floor((depthM - firstDepthM) / metresPerRow + ROW_BOUNDARY_SLACK));
}

// Infinite bounds the wrong way round mark a channel as empty: Has is false until a value is
// taken, the first Take sets both bounds, and merging an empty row changes nothing.
CaliperPlot::PixelRow::PixelRow()
{
    std::fill(std::begin(minimum), std::end(minimum), std::numeric_limits<float>::infinity());
    std::fill(std::begin(maximum), std::end(maximum), -std::numeric_limits<float>::infinity());
}

void CaliperPlot::PixelRow::Take(int channel, float value)
{
    minimum[channel] = std::min(minimum[channel], value);
    maximum[channel] = std::max(maximum[channel], value);
}

void CaliperPlot::PixelRow::Merge(const PixelRow& other)
{
    for (int c = 0; c < CHANNELS; ++c) {
        minimum[c] = std::min(minimum[c], other.minimum[c]);
        maximum[c] = std::max(maximum[c], other.maximum[c]);
    }
}

CaliperPlot::CaliperPlot(const CaliperPlotOptions& options) : m_options(options) {}

QColor CaliperPlot::ChannelColor(int channel) { return CHANNEL_COLORS[channel]; }
QColor CaliperPlot::BitSizeColor() { return BIT_SIZE; }

void CaliperPlot::Add(const CaliperRow& row)
{
    // Such a depth belongs to no row, and converting it to an integer index would be undefined.
    if (!std::isfinite(row.depthM)) return;
    const int64_t index = RowIndex(row.depthM, m_options.metresPerPixel);
    // The first row sets the origin. Starting from index 0 instead, a log that begins at 1000 m
    // would first fill 10000 empty rows.
    if (m_rows.empty()) {
        m_rows.emplace_back();
        m_firstIndex = index;
    }
    // Prepending moves the origin along, so the rows already stored keep their depths. With row
    // 1000 stored, a reading at 99.85 m has index 998, and two rows go in front. Rows skipped by a
    // jump in depth stay empty and show as a gap.
    while (index < m_firstIndex) {
        m_rows.emplace_front();
        --m_firstIndex;
    }
    while (index >= m_firstIndex + static_cast<int64_t>(m_rows.size())) m_rows.emplace_back();
    PixelRow& pixel = m_rows[static_cast<size_t>(index - m_firstIndex)];
    for (int c = 0; c < CHANNELS; ++c) {
        const double value = c < CALIPER_ARMS ? row.radiiMm[c] : row.diameterMm;
        // A missing reading leaves out just its own channel; the row still counts towards the
        // depth range.
        if (std::isfinite(value)) pixel.Take(c, static_cast<float>(value));
    }
}

CaliperPlotLayout CaliperPlot::Layout() const
{
    CaliperPlotLayout l;
    // An empty plot is laid out as one row, so the image keeps a valid size.
    const int64_t rows = std::max<int64_t>(1, PixelRows());
    // Both divisions round up. With a limit of 16000, 40000 rows give merge 3 and 13334 drawn rows
    // of 0.3 m each; rounding down would give merge 2 and 20000 rows, over the limit.
    const int64_t merge = (rows + m_options.maxPlotHeightPx - 1) / m_options.maxPlotHeightPx;
    l.plotRows = static_cast<int>((rows + merge - 1) / merge);
    l.metresPerRow = m_options.metresPerPixel * static_cast<double>(merge);
    l.firstDepthM = static_cast<double>(m_firstIndex) * m_options.metresPerPixel;
    l.trackWidth = m_options.trackWidthPx;
    l.radiusLeft = MARGIN_LEFT;
    l.diameterLeft = MARGIN_LEFT + l.trackWidth + TRACK_GAP;
    l.plotTop = MARGIN_TOP;
    l.width = l.diameterLeft + l.trackWidth + MARGIN_RIGHT;
    l.height = MARGIN_TOP + l.plotRows + MARGIN_BOTTOM;
    l.radiusScaleMm = m_options.radiusScaleMm;
    l.diameterScaleMm = m_options.diameterScaleMm;
    return l;
}

QImage CaliperPlot::Render() const
{
    const CaliperPlotLayout l = Layout();
    QImage image(l.width, l.height, QImage::Format_RGB32);
    image.fill(BACKGROUND);
    QPainter p(&image);

    // Grid, then the bit size over it, then the curves over both.
    const int plotBottom = l.plotTop + l.plotRows - 1;
    p.setPen(GRID);
    // Strictly less than the scale, since a line at full scale would fall under the frame.
    for (double mm = GRID_STEP_MM; mm < l.radiusScaleMm; mm += GRID_STEP_MM) {
        p.drawLine(l.XForRadius(mm), l.plotTop, l.XForRadius(mm), plotBottom);
    }
    for (double mm = GRID_STEP_MM; mm < l.diameterScaleMm; mm += GRID_STEP_MM) {
        p.drawLine(l.XForDiameter(mm), l.plotTop, l.XForDiameter(mm), plotBottom);
    }
    QPen bitPen(BIT_SIZE);
    bitPen.setStyle(Qt::DashLine);
    p.setPen(bitPen);
    // The first track shows radii, so the bit's diameter is halved there.
    p.drawLine(l.XForRadius(m_options.bitSizeMm / 2.0), l.plotTop, l.XForRadius(m_options.bitSizeMm / 2.0), plotBottom);
    p.drawLine(l.XForDiameter(m_options.bitSizeMm), l.plotTop, l.XForDiameter(m_options.bitSizeMm), plotBottom);

    // Recovers the merge factor of Layout; rounding removes the error left by multiplying and
    // dividing doubles.
    const int64_t merge = std::max<int64_t>(1, std::llround(l.metresPerRow / m_options.metresPerPixel));
    for (int c = 0; c < CHANNELS; ++c) {
        p.setPen(CHANNEL_COLORS[c]);
        const auto x = [&](float v) { return c < CALIPER_ARMS ? l.XForRadius(v) : l.XForDiameter(v); };
        bool havePrevious = false;
        int previousX = 0;
        for (int y = 0; y < l.plotRows; ++y) {
            PixelRow row;
            const size_t begin = static_cast<size_t>(y * merge);
            // The last drawn row may cover fewer stored rows: with 40000 rows merged by 3, row
            // 13333 holds just index 39999. For an empty plot the range is empty.
            const size_t end = std::min(m_rows.size(), static_cast<size_t>((y + 1) * merge));
            for (size_t i = begin; i < end; ++i) row.Merge(m_rows[i]);
            if (!row.Has(c)) {
                havePrevious = false;  // a gap in the log stays a gap in the picture
                continue;
            }
            // Each drawn row is one horizontal stroke from smallest to largest value, so a narrow
            // spike survives merging.
            int left = x(row.minimum[c]);
            int right = x(row.maximum[c]);
            // Join the row before so that a steep change reads as a line, not as dots.
            if (havePrevious) {
                left = std::min(left, previousX);
                right = std::max(right, previousX);
            }
            p.drawLine(left, l.plotTop + y, right, l.plotTop + y);
            // The middle of the row's own range, not of the widened stroke; otherwise one steep
            // change would go on stretching the rows after it.
            previousX = x((row.minimum[c] + row.maximum[c]) / 2.0f);
            havePrevious = true;
        }
    }

    // Frames, scales, depth labels and the legend.
    p.setPen(FRAME);
    // A one-pixel outline covers one pixel more than the size given, hence the - 1 to end on the
    // last column and row.
    p.drawRect(l.radiusLeft, l.plotTop, l.trackWidth - 1, l.plotRows - 1);
    p.drawRect(l.diameterLeft, l.plotTop, l.trackWidth - 1, l.plotRows - 1);
    const int scaleY = l.plotTop - TEXT_PAD_PX;
    p.drawText(l.radiusLeft, scaleY, QStringLiteral("0"));
    p.drawText(QRect(l.radiusLeft, scaleY - LINE_HEIGHT_PX, l.trackWidth, LINE_HEIGHT_PX), Qt::AlignRight | Qt::AlignBottom,
               QString::number(l.radiusScaleMm) + QStringLiteral(" mm"));
    p.drawText(l.diameterLeft, scaleY, QStringLiteral("0"));
    p.drawText(QRect(l.diameterLeft, scaleY - LINE_HEIGHT_PX, l.trackWidth, LINE_HEIGHT_PX), Qt::AlignRight | Qt::AlignBottom,
               QString::number(l.diameterScaleMm) + QStringLiteral(" mm"));

    const double labelStep = LabelStep(l.metresPerRow);
    const double lastDepth = l.firstDepthM + l.plotRows * l.metresPerRow;
    // Starts at the first multiple of the step inside the plot: from 99.8 m with a step of 5 m
    // that is 100 m, two rows down.
    for (double d = std::ceil(l.firstDepthM / labelStep) * labelStep; d < lastDepth; d += labelStep) {
        const int y = l.YForDepth(d);
        p.drawLine(l.radiusLeft - TICK_PX, y, l.radiusLeft, y);
        p.drawText(QRect(0, y - LINE_HEIGHT_PX / 2, l.radiusLeft - TICK_PX - TEXT_PAD_PX, LINE_HEIGHT_PX),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(d, 'f', labelStep < 1.0 ? 1 : 0));
    }

    int legendX = l.radiusLeft;
    const int legendY = LINE_HEIGHT_PX * 2;
    for (int c = 0; c < CHANNELS; ++c) {
        p.setPen(CHANNEL_COLORS[c]);
        const QString name = QString::fromLatin1(CHANNEL_NAMES[c]);
        p.drawText(legendX, legendY, name);
        legendX += p.fontMetrics().horizontalAdvance(name) + LINE_HEIGHT_PX;
    }
    p.setPen(BIT_SIZE);
    p.drawText(legendX, legendY, QStringLiteral("bit %1 mm").arg(m_options.bitSizeMm));
    p.setPen(FRAME);
    p.drawText(l.radiusLeft, LINE_HEIGHT_PX, QString::fromStdString(m_options.title));
    // The painter still refers to the image, so painting ends before the image is handed out.
    p.end();
    return image;
}

bool CaliperPlot::SavePng(const std::filesystem::path& path, std::string* error) const
{
    QSaveFile file(QString::fromStdString(path.string()));
    // The chain stops at the first failure. Without commit, QSaveFile discards its temporary file,
    // so an earlier picture at this path stays as it was.
    const bool ok = file.open(QIODevice::WriteOnly) && Render().save(&file, "PNG") && file.commit();
    if (!ok && error) *error = path.string() + ": cannot write the plot: " + file.errorString().toStdString();
    return ok;
}

}  // namespace kl58::host
