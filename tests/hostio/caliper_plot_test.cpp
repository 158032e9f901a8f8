// The plot of a log, looked at pixel by pixel: the bit size marked in both tracks, each curve at
// the place of its value, memory by depth and not by rows, and a PNG that reads back.
#include "host/caliper_plot.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>

#include "hostio/scratch_folder.h"

namespace kl58::host {
namespace {

constexpr double BIT_MM = 215.9;

CaliperRow Row(double depth, double r)
{
    return CaliperRow{depth, {r, r + 10.0, r + 20.0, r + 30.0}, 4.0 * r};
}

// A gauge hole from 1000 to 1050 m with a washout from 1020 to 1025 m.
double Radius(double depth) { return depth >= 1020.0 && depth < 1025.0 ? 150.0 : BIT_MM / 2.0 - 15.0; }

class CaliperPlotTest : public test::ScratchFolder {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "caliper_plot_test";
        static char* argv[] = {name, nullptr};
        // No display for a picture drawn into an image.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QGuiApplication::instance()) s_app = new QGuiApplication(argc, argv);
    }

    CaliperPlot Log(double rowsPerMetre)
    {
        CaliperPlotOptions options;
        options.bitSizeMm = BIT_MM;
        options.metresPerPixel = 0.1;
        options.title = "Test well";
        CaliperPlot plot(options);
        const int rows = static_cast<int>(50.0 * rowsPerMetre);
        for (int i = 0; i < rows; ++i) {
            const double depth = 1000.0 + i / rowsPerMetre;
            plot.Add(Row(depth, Radius(depth)));
        }
        return plot;
    }

    static inline QGuiApplication* s_app = nullptr;
};

TEST_F(CaliperPlotTest, CurvesStandAtTheirValuesAndTheBitSizeIsMarked)
{
    const CaliperPlot plot = Log(10.0);
    const QImage image = plot.Render();
    const CaliperPlotLayout l = plot.Layout();
    ASSERT_EQ(image.width(), l.width);
    ASSERT_EQ(image.height(), l.height);
    EXPECT_EQ(l.plotRows, 500);

    const int gaugeY = l.YForDepth(1010.05);
    const int washoutY = l.YForDepth(1022.05);
    for (int arm = 0; arm < CALIPER_ARMS; ++arm) {
        const QColor color = CaliperPlot::ChannelColor(arm);
        EXPECT_EQ(image.pixelColor(l.XForRadius(BIT_MM / 2.0 - 15.0 + 10.0 * arm), gaugeY), color) << arm;
        EXPECT_EQ(image.pixelColor(l.XForRadius(150.0 + 10.0 * arm), washoutY), color) << arm;
        EXPECT_NE(image.pixelColor(l.XForRadius(150.0 + 10.0 * arm), gaugeY), color) << arm;
    }
    const QColor diameter = CaliperPlot::ChannelColor(CALIPER_ARMS);
    EXPECT_EQ(image.pixelColor(l.XForDiameter(600.0), washoutY), diameter);  // beyond the scale: at its edge
    EXPECT_EQ(image.pixelColor(l.XForDiameter(4.0 * (BIT_MM / 2.0 - 15.0)), gaugeY), diameter);

    // The bit size: a dashed line down both tracks, over more than a third of the rows.
    for (int x : {l.XForRadius(BIT_MM / 2.0), l.XForDiameter(BIT_MM)}) {
        int marked = 0;
        for (int y = l.plotTop; y < l.plotTop + l.plotRows; ++y) marked += image.pixelColor(x, y) == CaliperPlot::BitSizeColor();
        EXPECT_GT(marked, l.plotRows / 3) << "x " << x;
    }
}

TEST_F(CaliperPlotTest, MemoryFollowsTheDepthRangeNotTheRows)
{
    EXPECT_EQ(Log(10.0).PixelRows(), 500);
    EXPECT_EQ(Log(100.0).PixelRows(), 500);  // ten rows in each pixel row
    EXPECT_EQ(Log(1.0).PixelRows(), 491);    // one row a metre: gaps between them

    // Logged upwards: the rows grow at the top.
    CaliperPlot up(CaliperPlotOptions{});
    for (int i = 0; i < 100; ++i) up.Add(Row(1100.0 - i * 0.1, 100.0));
    EXPECT_EQ(up.PixelRows(), 100);
    EXPECT_NEAR(up.Layout().firstDepthM, 1090.1, 1e-9);
}

TEST_F(CaliperPlotTest, LongLogsAreMergedIntoTheHeightLimit)
{
    CaliperPlotOptions options;
    options.maxPlotHeightPx = 200;
    CaliperPlot plot(options);
    for (int i = 0; i < 5000; ++i) plot.Add(Row(1000.0 + i * 0.1, i < 2500 ? 100.0 : 140.0));
    const CaliperPlotLayout l = plot.Layout();
    EXPECT_EQ(l.plotRows, 200);
    EXPECT_NEAR(l.metresPerRow, 2.5, 1e-9);
    const QImage image = plot.Render();
    EXPECT_EQ(image.pixelColor(l.XForRadius(100.0), l.YForDepth(1100.0)), CaliperPlot::ChannelColor(0));
    EXPECT_EQ(image.pixelColor(l.XForRadius(140.0), l.YForDepth(1400.0)), CaliperPlot::ChannelColor(0));
}

TEST_F(CaliperPlotTest, PngReadsBack)
{
    const CaliperPlot plot = Log(10.0);
    const auto path = folder / "log.png";
    std::string error;
    ASSERT_TRUE(plot.SavePng(path, &error)) << error;
    QImage back;
    ASSERT_TRUE(back.load(QString::fromStdString(path.string()), "PNG"));
    EXPECT_EQ(back.size(), plot.Render().size());
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), plot.Render());
    EXPECT_EQ(Files(), std::vector<std::filesystem::path>{"log.png"});

    EXPECT_FALSE(plot.SavePng(folder / "missing" / "log.png", &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
}  // namespace kl58::host
