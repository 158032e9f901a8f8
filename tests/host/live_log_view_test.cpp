// The console's live log, offscreen with the real renderer: the view drawn row band by row band
// as the pass grows (the kept image shifted, only new and changed rows drawn) must look as the
// same rows drawn whole, seams, NULL gaps, washout bars and volume numbers included; a view
// scrolled back stays on its depths while rows arrive; its texts are large enough to read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>

#include "host/console/live_log_view.h"
#include "hostio/caliper_summary.h"
#include "hostio/log_renderer.h"

namespace {

using namespace kl58::host;
namespace fs = std::filesystem;

constexpr double BIT_MM = 215.9;
constexpr double TOP_M = 1000.0;
constexpr double STEP_M = 0.1;  // half the bins at 1:200 stay empty: the curves join across them
constexpr int ROWS = 900;
constexpr int VIEW_HEIGHT_PX = 600;
constexpr double NULL_TOP_M = 1041.0, NULL_BOTTOM_M = 1042.5;
constexpr double WASHOUT_TOP_M = 1030.0, WASHOUT_BOTTOM_M = 1036.0;
// Rows of each refresh, in turn: one row, a few, more than a bin's worth.
constexpr int CHUNKS[] = {1, 2, 5, 13, 3, 8};

// A hole near the bit size, oval, with a washed-out stretch and a stretch of NULL radii.
CaliperRow RowAt(double depthM)
{
    CaliperRow row{};
    row.depthM = depthM;
    double r = 110.0 + 6.0 * std::sin(depthM * 0.7);
    if (depthM >= WASHOUT_TOP_M && depthM <= WASHOUT_BOTTOM_M) r = 140.0;
    row.radiiMm = {r, r * 0.93, r + 4.0, r * 0.9};
    if (depthM >= NULL_TOP_M && depthM <= NULL_BOTTOM_M) row.radiiMm.fill(std::numeric_limits<double>::quiet_NaN());
    double sum = 0.0;
    for (double v : row.radiiMm) sum += v * v;
    row.diameterMm = std::sqrt(sum);
    return row;
}

LogHeaderData Header()
{
    LogHeaderData h;
    h.instrumentType = "КЛ-58-Р";
    h.instrumentNumber = "58";
    h.well = "12";
    h.bitSizeMm = BIT_MM;
    return h;
}

void Save(const QImage& image, const std::string& name)
{
    fs::create_directories(KL58_ARTIFACT_DIR);
    image.save(QString::fromStdString((fs::path(KL58_ARTIFACT_DIR) / ("live_log_" + name + ".png")).string()));
}

// Pixels that differ, and a picture of them (red where they do) for a person to look at.
int Differing(const QImage& a, const QImage& b, QImage* where)
{
    *where = a.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            ++n;
            where->setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    return n;
}

// The coloured curves (the mean is black, as the frames and texts are).
bool IsCurve(QRgb c)
{
    for (int curve = 0; curve < CURVE_DMEAN; ++curve) {
        if (LogRenderer::CurveColor(curve).rgb() == (c | 0xff000000u)) return true;
    }
    return false;
}

struct Case {
    const char* name;
    bool down;
    int scale;
    bool scrollBack;  // half way, the operator scrolls back and stays there as rows arrive
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LiveLogDrawing : public ::testing::TestWithParam<Case> {
protected:
    LiveLogDrawing() : summary(CaliperSummaryOptions{BIT_MM, 25.4}), reduced(std::make_shared<ReducedLog>(summary, 245.0))
    {
        view.resize(view.minimumWidth(), VIEW_HEIGHT_PX);
        view.show();
        LogRenderOptions o;
        o.scale = GetParam().scale;
        o.casingMm = 245.0;  // annular ticks too, with their numbers at the right edge
        view.Begin(Header(), o, GetParam().down, reduced);
    }

    double DepthOf(int i) const { return GetParam().down ? TOP_M + i * STEP_M : TOP_M + (ROWS - 1 - i) * STEP_M; }

    // Rows from..to-1 arrive a chunk at a time, each chunk followed by a refresh and a paint.
    void Log(int from, int to)
    {
        int chunk = 0;
        for (int i = from; i < to;) {
            for (int k = 0; k < CHUNKS[chunk % std::size(CHUNKS)] && i < to; ++k, ++i) {
                const CaliperRow row = RowAt(DepthOf(i));
                summary.Add(row);
                reduced->Add(row);
                view.Took(row, summary);
            }
            ++chunk;
            view.RefreshIfChanged();
            QApplication::processEvents();  // painted and put on the screen as a refresh does
        }
    }

    LiveLogView view;
    CaliperSummary summary;
    std::shared_ptr<ReducedLog> reduced;
};

TEST_P(LiveLogDrawing, RowBandsLookAsTheWholeRedrawOfTheSameRows)
{
    const Case& c = GetParam();
    Log(0, ROWS / 2);
    std::optional<int> parkedY;
    double parkedDepth = 0.0;
    if (c.scrollBack) {
        // The operator takes the scroll bar and goes 150 rows back towards the start of the pass.
        auto* bar = view.findChild<QScrollBar*>();
        ASSERT_NE(bar, nullptr);
        bar->setSliderDown(true);
        bar->setValue(bar->value() + (c.down ? -150 : 150));
        bar->setSliderDown(false);
        QApplication::processEvents();
        parkedDepth = DepthOf(ROWS / 2 - 250);
        parkedY = view.YOfDepth(parkedDepth);
        ASSERT_TRUE(parkedY) << "the depth scrolled back to is in view";
    }
    const int64_t wholeBefore = view.FullRedraws();
    Log(ROWS / 2, ROWS);
    const int64_t wholeDuring = view.FullRedraws() - wholeBefore;
    if (c.scrollBack) {
        EXPECT_EQ(view.YOfDepth(parkedDepth), parkedY) << "the view scrolled back stays on its depths";
    }

    // What the screen shows after the scrolls and bands, against the whole view drawn anew.
    const QRect tracks(0, 0, view.findChild<QScrollBar*>()->x(), view.height());
    const QImage kept = view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32).copy(tracks);
    view.Invalidate();
    const QImage whole = view.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(tracks);
    ASSERT_EQ(kept.size(), whole.size());
    EXPECT_EQ(view.FullRedraws() - wholeBefore, wholeDuring + 1);
    EXPECT_EQ(wholeDuring, 0) << "the rows were drawn in bands, the view never whole";

    QImage where;
    const int differing = Differing(kept, whole, &where);
    Save(kept, std::string(c.name) + "_bands");
    if (differing > 0) Save(where, std::string(c.name) + "_differing");
    // The same strokes and texts, clipped differently, may round a few pixels the other way.
    EXPECT_LE(differing, kept.width() * kept.height() / 5000) << differing << " pixels differ";

    // There is a log to compare: curves in the tracks, and none across the NULL stretch.
    int curve = 0;
    for (int y = view.TracksTopPx(); y < kept.height(); ++y) {
        for (int x = 0; x < kept.width(); ++x) curve += IsCurve(kept.pixel(x, y));
    }
    EXPECT_GT(curve, 2000);
    const double nullMiddle = (NULL_TOP_M + NULL_BOTTOM_M) / 2.0;
    if (const std::optional<int> y = view.YOfDepth(nullMiddle)) {
        for (int x = view.XOfDiameter(100.0); x < view.XOfDiameter(500.0); ++x) {
            EXPECT_FALSE(IsCurve(kept.pixel(x, *y))) << "a curve across the NULL stretch at x " << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Passes, LiveLogDrawing,
                         ::testing::Values(Case{"down_200", true, 200, false}, Case{"up_200", false, 200, false},
                                           Case{"down_500", true, 500, false},
                                           Case{"down_200_scrolled_back", true, 200, true},
                                           Case{"up_200_scrolled_back", false, 200, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Height in pixels of the dark ink between two columns and two rows of a picture.
int InkHeight(const QImage& image, int x0, int x1, int y0, int y1)
{
    int top = -1, bottom = -1;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (qGray(image.pixel(x, y)) >= 100) continue;
            if (top < 0) top = y;
            bottom = y;
            break;
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

TEST(LiveLogText, DepthNumbersAndTrackHeadsAreLargeEnoughToReadAtArmsLength)
{
    LiveLogView view;
    view.resize(view.minimumWidth(), VIEW_HEIGHT_PX);
    view.show();
    CaliperSummary summary(CaliperSummaryOptions{BIT_MM, 25.4});
    const auto reduced = std::make_shared<ReducedLog>(summary, 0.0);
    view.Begin(Header(), LogRenderOptions{}, true, reduced);
    for (int i = 0; i < 400; ++i) {
        const CaliperRow row = RowAt(TOP_M + i * STEP_M);
        summary.Add(row);
        reduced->Add(row);
        view.Took(row, summary);
    }
    view.RefreshIfChanged();
    const QImage image = view.grab().toImage();
    Save(image, "text");

    // The depth column: its label for 1020 m, well inside the window, digits only.
    const std::optional<int> y = view.YOfDepth(1020.0);
    ASSERT_TRUE(y);
    const int left = static_cast<int>(LogColumns::DEPTH_LEFT * LIVE_PX_PER_MM) + 3;
    const int right = static_cast<int>((LogColumns::DEPTH_LEFT + LogColumns::DEPTH_WIDTH) * LIVE_PX_PER_MM) - 3;
    const int digits = InkHeight(image, left, right, *y - 15, *y + 15);
    EXPECT_GE(digits, 11) << "a digit of 16 px text stands about 12 px tall";

    // The first line of the heads, "Depth": from the top of the D to the foot of the p.
    const int heads = InkHeight(image, left, right, 3, view.TracksTopPx() / 4);
    EXPECT_GE(heads, 12) << "13 px text";
}

}  // namespace

// The operator scrolls back through a long pass with the keys, the wheel and the scroll bar's
// arrows: each moves the log (a depth stands lower in the window when the view goes up the hole),
// Home shows the top of the pass and End the newest depth again.
TEST(LiveLogScroll, KeysWheelAndArrowsMoveTheLog)
{
    LiveLogView view;
    view.resize(view.minimumWidth(), VIEW_HEIGHT_PX);
    view.show();
    CaliperSummary summary(CaliperSummaryOptions{BIT_MM, 25.4});
    const auto reduced = std::make_shared<ReducedLog>(summary, 0.0);
    view.Begin(Header(), LogRenderOptions{}, true, reduced);
    constexpr int LONG_ROWS = 3000;  // 300 m: many windows of log at 1:200
    for (int i = 0; i < LONG_ROWS; ++i) {
        const CaliperRow row = RowAt(TOP_M + i * STEP_M);
        summary.Add(row);
        reduced->Add(row);
        view.Took(row, summary);
    }
    view.RefreshIfChanged();
    const double newest = TOP_M + (LONG_ROWS - 1) * STEP_M;
    ASSERT_TRUE(view.YOfDepth(newest));
    // A depth in the lower half of the window, and how far it moves at each step.
    const double mark = newest - 12.0;
    auto yOfMark = [&] { return view.YOfDepth(mark).value_or(-1); };
    const int y0 = yOfMark();
    ASSERT_GT(y0, 0);

    view.findChild<QScrollBar*>()->triggerAction(QAbstractSlider::SliderSingleStepSub);  // the arrow up
    const int y1 = yOfMark();
    EXPECT_GT(y1, y0 + 5) << "an arrow moves the log by more than a pixel row";

    QWheelEvent up(QPointF(50, 300), view.mapToGlobal(QPointF(50, 300)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &up);
    const int y2 = yOfMark();
    EXPECT_GT(y2, y1) << "the wheel turned up moves the view up the hole";

    QTest::keyClick(&view, Qt::Key_PageDown);
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(yOfMark(), y0) << "back at the newest end";
    QTest::keyClick(&view, Qt::Key_PageUp);
    EXPECT_FALSE(view.YOfDepth(newest)) << "a page up: the newest depth has left the window";

    QTest::keyClick(&view, Qt::Key_Home);
    ASSERT_TRUE(view.YOfDepth(TOP_M + 1.0)) << "Home: the top of the pass";
    EXPECT_FALSE(view.YOfDepth(mark));
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(yOfMark(), y0) << "End: the newest depth again";
}
