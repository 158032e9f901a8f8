// The operator's console in the test process, offscreen, with the real event loop and timers: the
// real module loaded by dlopen, the simulated tool, the driver's Setup answered as an operator
// would, a calibration made by loghost beforehand in a scratch home of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "host/console/console_window.h"
#include "host/event_wait.h"
#include "host/host_home.h"
#include "host/dialog_operator.h"
#include "hostio/log_renderer.h"
#include "kl58platform/com_runtime.h"

namespace {

using namespace kl58::host;
namespace fs = std::filesystem;

constexpr const char* NUMBER = "58";
constexpr std::chrono::milliseconds PASS_TIMEOUT{60000};

// The scratch home: the calibration library registered and instrument 58 calibrated in the rings.
class Console : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home = new kl58::test::HostHome;
        for (const auto& [name, value] : home->environment) setenv(name.c_str(), value.c_str(), 1);
        const kl58::test::ProgramRun registration = home->Calibr({"register"});
        ASSERT_EQ(registration.exitCode, 0) << registration.Transcript();
        const kl58::test::ProgramRun calibration = home->Loghost({"calibrate", "--number", NUMBER});
        ASSERT_EQ(calibration.exitCode, 0) << calibration.Transcript();
        kl58::platform::OleInitialize(nullptr);
    }
    static void TearDownTestSuite()
    {
        kl58::platform::OleUninitialize();
        delete home;
        home = nullptr;
    }

    void SetUp() override
    {
        module = std::make_unique<DriverModule>(KL58_MODULE_PATH);
        op = std::make_unique<DialogOperator>(stderr);
    }

    // A short pass down at 200 frames a second: about 200 depth steps after the lead-in.
    HostOptions Pass(const std::string& las) const
    {
        HostOptions o;
        o.command = HostCommand::Log;
        o.gui = true;
        o.number = NUMBER;
        o.fromMm = 1000000;
        o.toMm = 1020000;
        o.stepMm = 100;
        o.rateHz = 200.0;
        o.las = home->Path(las);
        o.png = home->Path(las + ".png");
        o.well.well = "Тестовая-1";
        o.well.date = "2024-01-01";
        return o;
    }

    static void Screenshot(QWidget& window, const std::string& name)
    {
        fs::create_directories(KL58_ARTIFACT_DIR);
        window.grab().save(QString::fromStdString((fs::path(KL58_ARTIFACT_DIR) / ("console_" + name + ".png")).string()));
    }

    static kl58::test::HostHome* home;
    std::unique_ptr<DriverModule> module;
    std::unique_ptr<DialogOperator> op;
};
kl58::test::HostHome* Console::home = nullptr;

bool WaitFor(const std::function<bool()>& done) { return RunEventsUntil(done, PASS_TIMEOUT); }

// Pixels of a curve's colour (antialiased edges included) in a band of rows of the live log.
int CurvePixels(const QImage& image, const QColor& curve, int yTop, int yBottom)
{
    constexpr int NEAR = 60;
    int count = 0;
    for (int y = std::max(0, yTop); y < std::min(image.height(), yBottom); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - curve.red()) + std::abs(c.green() - curve.green()) + std::abs(c.blue() - curve.blue()) < NEAR) {
                ++count;
            }
        }
    }
    return count;
}

TEST_F(Console, BringUpAndAPassShowTheLogAsItGrowsAndLeaveCompleteFiles)
{
    ConsoleWindow window(Pass("pass.las"), *module, op.get());
    window.resize(1400, 1000);
    window.show();
    Screenshot(window, "1_idle");
    ASSERT_TRUE(window.StartPass(window.Options())) << window.JournalText().toStdString();
    ASSERT_EQ(window.State(), ConsoleState::BringingUp) << window.StateText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return window.Progress().value() > 100; }));
    Screenshot(window, "2_bring_up");
    ASSERT_TRUE(WaitFor([&] { return window.State() != ConsoleState::BringingUp; }));
    ASSERT_EQ(window.State(), ConsoleState::Logging) << window.JournalText().toStdString();
    EXPECT_EQ(window.Progress().value(), window.Progress().maximum());
    EXPECT_EQ(window.Progress().maximum(), BRING_UP_COMMANDS);
    EXPECT_TRUE(window.Progress().text().contains("program loaded: 620 lines, 5 sections verified"))
        << window.Progress().text().toStdString();

    // Some way into the pass the log has been drawn down to the depth reached.
    ASSERT_TRUE(WaitFor([&] { return window.FramesConverted() > 80; }));
    Screenshot(window, "3_logging");
    const double depth = window.Readout("depth").toDouble();
    EXPECT_GE(depth, 1000.0);
    EXPECT_LE(depth, 1020.0);
    EXPECT_GT(window.Readout("converted").toLongLong(), 0);
    // The driver's tool current channel of the simulated tool, hundreds of its units.
    bool isNumber = false;
    const double current = window.Readout("current").toDouble(&isNumber);
    EXPECT_TRUE(isNumber) << window.Readout("current").toStdString();
    EXPECT_GT(current, 100.0);
    EXPECT_EQ(window.Readout("instrument"), QStringLiteral("КЛ-58-Р № 58"));

    ASSERT_TRUE(WaitFor([&] { return window.State() != ConsoleState::Logging; }));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    QApplication::processEvents();
    Screenshot(window, "4_done");
    EXPECT_EQ(window.Readout("depth"), QStringLiteral("1020.00"));
    EXPECT_EQ(window.Readout("converted").toLongLong(), window.FramesConverted());
    EXPECT_EQ(window.Readout("null"), QStringLiteral("0"));

    // The curves are drawn in the rows of the log's depths, from its first depth, and not below
    // its last one.
    LiveLogView& live = window.LiveLog();
    const QImage image = live.grab().toImage();
    const std::optional<int> top = live.YOfDepth(1000.0);
    const std::optional<int> bottom = live.YOfDepth(1020.0);
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(*top, live.TracksTopPx());
    EXPECT_NEAR(*bottom - *top, 20 * 5 * LIVE_PX_PER_MM, 1.0) << "20 m at 1:200";
    // R4 is drawn last of the radii, over the others where they cross.
    const QColor r4 = LogRenderer::CurveColor(CURVE_R4);
    EXPECT_GT(CurvePixels(image, r4, *top, *bottom), *bottom - *top) << "R4 runs the whole pass";
    EXPECT_GT(CurvePixels(image, r4, *top, *top + 10), 5) << "R4 starts at the first depth";
    EXPECT_EQ(CurvePixels(image, r4, *bottom + 3, image.height()), 0) << "nothing below the last depth";

    const std::string journal = window.JournalText().toStdString();
    for (const char* line : {"Setup of instrument 58", "bring-up", "instrument is up: program loaded",
                             "logging 1000.00 → 1020.00 m", "written: ", "pass.las (201 depths)", "pass complete"}) {
        EXPECT_NE(journal.find(line), std::string::npos) << line << "\n" << journal;
    }
    const std::string las = home->Read("pass.las");
    EXPECT_TRUE(las.starts_with("~V")) << las.substr(0, 200);
    EXPECT_NE(las.find("1020.000"), std::string::npos);
    EXPECT_TRUE(fs::exists(home->Path("pass.las.png")));
    const std::string saved = home->Read("journal.txt");
    EXPECT_NE(saved.find("pass complete"), std::string::npos) << saved;
}

TEST_F(Console, ABrokenUploadShowsTheRefusalAndNothingStreams)
{
    HostOptions o = Pass("broken.las");
    ASSERT_TRUE(ParseLinkFault("alter-line:7", o.fault));
    ConsoleWindow window(o, *module, op.get());
    window.resize(1400, 1000);
    window.show();
    ASSERT_TRUE(window.StartPass(o));
    ASSERT_TRUE(WaitFor([&] { return window.State() != ConsoleState::BringingUp; }));
    QApplication::processEvents();
    Screenshot(window, "5_refused");
    ASSERT_EQ(window.State(), ConsoleState::Failed);
    EXPECT_TRUE(window.StateText().startsWith("the instrument did not start: program upload rejected: "))
        << window.StateText().toStdString();
    EXPECT_LT(window.Progress().value(), BRING_UP_COMMANDS);
    EXPECT_EQ(window.FramesConverted(), 0);
    EXPECT_EQ(window.Readout("depth"), QStringLiteral("—"));
    EXPECT_EQ(window.Readout("current"), QStringLiteral("—"));
    EXPECT_EQ(window.LiveLog().BinsKept(), 0u);
    EXPECT_FALSE(fs::exists(home->Path("broken.las")));
    EXPECT_NE(window.JournalText().indexOf("fault on the link"), -1);
}

TEST_F(Console, StopPassPartWayLeavesCompleteFilesOfWhatWasLogged)
{
    HostOptions o = Pass("stopped.las");
    o.toMm = 1400000;  // far longer than the test waits
    ConsoleWindow window(o, *module, op.get());
    window.show();
    ASSERT_TRUE(window.StartPass(o));
    ASSERT_TRUE(WaitFor([&] { return window.FramesConverted() > 100; }));
    window.StopPass();
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    const std::string las = home->Read("stopped.las");
    ASSERT_FALSE(las.empty());
    // Complete: the header's stop depth is the last row's depth, and the file ends with a line.
    const double lastDepth = window.Readout("depth").toDouble();
    EXPECT_GT(lastDepth, 1000.0);
    EXPECT_LT(lastDepth, 1400.0);
    EXPECT_EQ(las.back(), '\n');
    for (const auto& entry : fs::directory_iterator(home->folder)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
    EXPECT_TRUE(fs::exists(home->Path("stopped.las.png")));
    EXPECT_NE(home->Read("journal.txt").find("Stop pass"), std::string::npos);
}

}  // namespace
