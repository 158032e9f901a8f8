// The operator's console in the test process, offscreen, with the real event loop and timers: the
// real module loaded by dlopen, the simulated tool, the driver's Setup answered as an operator
// would, a calibration made by loghost beforehand in a scratch home of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QImage>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "host/calibration_run.h"
#include "host/console/console_window.h"
#include "host/console/job_actions.h"
#include "host/event_wait.h"
#include "host/host_home.h"
#include "host/console_fixture.h"
#include "host/in_process_host.h"
#include "host/ring_check.h"
#include "host/job_folder.h"
#include "host/dialog_operator.h"
#include "hostio/log_renderer.h"
#include "hostio/telemetry_file.h"
#include "kl58platform/com_runtime.h"
#include "simulator/line_client.h"
#include "simulator/simulated_tool.h"

namespace {

using namespace kl58::host;
using kl58::test::Console;
using kl58::test::WaitFor;
namespace fs = std::filesystem;

// Pixels of a curve's colour (antialiased edges included) in a band of rows of the live log.
int CurvePixels(const QImage& image, const QColor& curve, int yTop, int yBottom)
{
    // The distance is the sum of the three channel differences, and the limit itself is excluded.
    // Against a curve of (200, 0, 0), a pixel of (220, 20, 15) is 55 away and counts, while (220,
    // 20, 20) is 60 away and does not.
    constexpr int NEAR = 60;
    int count = 0;
    // The band is half open and clamped to the image, so callers may pass rows outside it. A band
    // that is empty or upside down gives 0, so a test that expects no pixels has to show
    // separately that its band has some height.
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

// One complete pass from idle to done. The state is followed by polling, the live view is then
// examined pixel by pixel, and last the journal and the files on disk are read.
TEST_F(Console, BringUpAndAPassShowTheLogAsItGrowsAndLeaveCompleteFiles)
{
    ConsoleWindow window(Pass("pass.las"), *module, op.get());
    window.resize(1400, 1000);
    window.show();
    Screenshot(window, "1_idle");
    // StartPass returns with the bring-up still under way: the state on the next line is already
    // BringingUp, and the rest happens only while WaitFor runs the event loop.
    ASSERT_TRUE(window.StartPass(window.Options())) << window.JournalText().toStdString();
    ASSERT_EQ(window.State(), ConsoleState::BringingUp) << window.StateText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return window.Progress().value() > 100; }));
    Screenshot(window, "2_bring_up");
    // The wait is for leaving BringingUp, not for reaching Logging. A bring-up that fails
    // therefore ends the wait at once, and the next assertion prints the journal instead of the
    // test sitting until the time limit. The same pattern is used for the end of the pass.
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
    // Delivers what is still queued, repaints included, before the final texts and the picture are
    // taken.
    QApplication::processEvents();
    Screenshot(window, "4_done");
    EXPECT_EQ(window.Readout("depth"), QStringLiteral("1020.00"));
    EXPECT_EQ(window.Readout("converted").toLongLong(), window.FramesConverted());
    EXPECT_EQ(window.Readout("null"), QStringLiteral("0"));

    // The curves are drawn in the rows of the log's depths, from its first depth, and not below
    // its last one.
    LiveLogView& live = window.LiveLog();
    // The widget is grabbed whole, so the rows of the image and the values of YOfDepth share one
    // origin and can be compared directly.
    const QImage image = live.grab().toImage();
    const std::optional<int> top = live.YOfDepth(1000.0);
    const std::optional<int> bottom = live.YOfDepth(1020.0);
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(*top, live.TracksTopPx());
    // At 1:200 a metre of hole takes 5 mm of paper, so 20 m take 100 mm, which is then scaled to
    // screen pixels. One pixel is allowed because each of the two rows is a whole number.
    EXPECT_NEAR(*bottom - *top, 20 * 5 * LIVE_PX_PER_MM, 1.0) << "20 m at 1:200";
    // R4 is drawn last of the radii, over the others where they cross.
    const QColor r4 = LogRenderer::CurveColor(CURVE_R4);
    // The band has *bottom - *top rows, so this asks for more than one pixel of the curve per row
    // on average. A curve that broke off early in the pass would fall short.
    EXPECT_GT(CurvePixels(image, r4, *top, *bottom), *bottom - *top) << "R4 runs the whole pass";
    EXPECT_GT(CurvePixels(image, r4, *top, *top + 10), 5) << "R4 starts at the first depth";
    // The count starts three rows lower because the line's width and its antialiased edge may
    // reach slightly past the row of the last depth.
    EXPECT_EQ(CurvePixels(image, r4, *bottom + 3, image.height()), 0) << "nothing below the last depth";

    const std::string journal = window.JournalText().toStdString();
    // Each piece is searched for on its own, so neither the order nor the rest of the line is
    // checked. The 201 depths are both ends of the pass included: 20 m in steps of 0.1 m is 200
    // steps and one more row.
    for (const char* line : {"Setup of instrument 58", "bring-up", "instrument is up: program loaded",
                             "logging 1000.00 → 1020.00 m", "written: ", "pass.las (201 depths)", "pass complete"}) {
        EXPECT_NE(journal.find(line), std::string::npos) << line << "\n" << journal;
    }
    const std::string las = home->Read("pass.las");
    // A LAS file opens with its version section, so this catches a file whose beginning is
    // missing, while the search for 1020.000 below shows that the last depth got in.
    EXPECT_TRUE(las.starts_with("~V")) << las.substr(0, 200);
    EXPECT_NE(las.find("1020.000"), std::string::npos);
    EXPECT_TRUE(fs::exists(home->Path("pass.las.png")));
    const std::string saved = home->Read("journal.txt");
    EXPECT_NE(saved.find("pass complete"), std::string::npos) << saved;
}

// The tool behind a line (kl58-sim on 127.0.0.1), the line cut once during the pass: the line
// panel shows what the line carried and that it came back, the journal where it was lost.
TEST_F(Console, APassOverALineShowsTheLinePanelAndTheLossInTheJournal)
{
    // Port 0 lets the system choose a free port, so runs side by side do not collide. The address
    // is known only after the process has started, which is why the link is taken from sim.where
    // afterwards.
    kl58::test::SimProcess sim({"--listen", "tcp:127.0.0.1:0", "--number", NUMBER, "--from", "1000", "--to", "1020",
                                "--rate", "100", "--cut-after", "2.5"});
    HostOptions o = Pass("line.las");
    o.link = sim.where;
    ConsoleWindow window(o, *module, op.get());
    window.resize(1400, 1000);
    window.show();
    auto* panel = window.findChild<LinePanel*>(QStringLiteral("linePanel"));
    // findChild returns null when no child has that type and object name. The assertion stops the
    // test here, before the pointer is used after the pass.
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(window.StartPass(window.Options())) << window.JournalText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return window.State() != ConsoleState::BringingUp; }));
    ASSERT_EQ(window.State(), ConsoleState::Logging) << window.JournalText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return window.State() != ConsoleState::Logging; }));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    QApplication::processEvents();
    Screenshot(window, "5_line");
    // The simulator's own counters are the reference for the panel. They are fetched once the pass
    // is over, so nothing more is sent between the count and the comparison, and at() throws if a
    // counter is not in the map.
    const std::map<std::string, int64_t> sent = sim.Stop();
    ASSERT_EQ(sent.at("cuts"), 1);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->Text("state"), QStringLiteral("up"));
    // Both ends must agree exactly although the line was cut in between. A frame the simulator
    // counted as sent but the host did not count would make the two numbers differ.
    EXPECT_EQ(panel->Text("frames").toLongLong(), sent.at("frames-sent"));
    EXPECT_EQ(panel->Text("crc"), QStringLiteral("0"));
    EXPECT_EQ(panel->Text("reconnects"), QStringLiteral("1"));
    const std::string journal = window.JournalText().toStdString();
    // The depth of the cut depends on timing, so only the form is matched: "line lost at 1004.3 m,
    // restored at 1004.3 m" fits, as does any other pair from 1000.0 to 1099.9.
    EXPECT_TRUE(std::regex_search(journal, std::regex(R"(line lost at 10\d\d\.\d m, restored at 10\d\d\.\d m)"))) << journal;
    EXPECT_NE(journal.find("pass complete"), std::string::npos) << journal;
}

// The instrument on the surface behind a line (kl58-sim --surface): Instrument… brings it up over
// the line, and it streams to the driver between passes: the tool's current readout and the line
// panel follow what comes over the line.
TEST_F(Console, TheInstrumentOnTheSurfaceStreamsOverALine)
{
    kl58::test::SimProcess sim({"--listen", "tcp:127.0.0.1:0", "--number", NUMBER, "--surface", "--rate", "500"});
    HostOptions o = Pass("surface.las");
    o.link = sim.where;
    ConsoleWindow window(o, *module, op.get());
    window.resize(1400, 1000);
    window.show();
    auto* panel = window.findChild<LinePanel*>(QStringLiteral("linePanel"));
    ASSERT_NE(panel, nullptr);
    Trigger(window, "instrument");
    // Bringing the instrument up on the surface is not a pass, so the state stays Idle throughout.
    // What the tool does between passes is followed by SurfaceFrames and the readouts instead.
    ASSERT_EQ(window.State(), ConsoleState::Idle) << window.JournalText().toStdString();
    EXPECT_EQ(window.Tool(), nullptr) << "no simulated tool in the host";
    const int64_t settle = kl58::sim::SimulatedTool::SettleFrames();
    // Twice the settling count leaves a full settling length of frames after the filters have come
    // to rest, so the current should have a value to show soon after.
    ASSERT_TRUE(WaitFor([&] { return window.SurfaceFrames() > 2 * settle; })) << window.JournalText().toStdString();
    // The driver's tool current, converted from the line's frames once its filters have settled.
    bool shown = false;
    // Both variables are declared outside the lambda so that the value seen by the successful poll
    // is still there for the check after the wait.
    double current = 0.0;
    EXPECT_TRUE(WaitFor([&] {
        current = window.Readout("current").toDouble(&shown);
        return shown;
    })) << window.Readout("current").toStdString();
    EXPECT_GT(current, 0.0);
    // The limit switch's current, as the tool reports it with its frames: the motor is off.
    EXPECT_EQ(window.Readout("switch"), QStringLiteral("0.00"));
    // The instrument keeps streaming, so both counts move between polls. It is enough that the
    // panel catches up with the window's count at one moment; asking for equality would depend on
    // which of them was refreshed last.
    EXPECT_TRUE(WaitFor([&] { return panel->isVisible() && panel->Text("frames").toLongLong() >= window.SurfaceFrames(); }));
    EXPECT_EQ(panel->Text("state"), QStringLiteral("up"));
    EXPECT_EQ(panel->Text("crc"), QStringLiteral("0"));
    Screenshot(window, "5_surface_line");
    // The window is closed before the simulator is stopped, so the console does not see the line
    // go away under it. The object itself lives until the end of the test, so its frame count can
    // still be read below.
    window.close();
    const std::map<std::string, int64_t> sent = sim.Stop();
    // The exact number shows that the tool received one bring-up and nothing else: a repeated
    // upload or a stray command during streaming would raise it.
    EXPECT_EQ(sent.at("commands-taken"), BRING_UP_COMMANDS);
    EXPECT_GE(sent.at("frames-sent"), window.SurfaceFrames());
}

// The refusal comes during the bring-up and not from StartPass, which still returns true. After
// it, every place that could show or store data must be as empty as before the pass.
TEST_F(Console, ABrokenUploadShowsTheRefusalAndNothingStreams)
{
    HostOptions o = Pass("broken.las");
    // The text form of the fault is parsed into the options before the window is made. The
    // assertion matters because a specification that was not understood would leave a sound link,
    // and the test would then check an ordinary pass.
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
    // The bar stays where the upload was refused. A full bar beside a failed state would tell the
    // operator that the program had been loaded.
    EXPECT_LT(window.Progress().value(), BRING_UP_COMMANDS);
    EXPECT_EQ(window.FramesConverted(), 0);
    // A dash stands in a readout that has no value yet, which keeps "nothing measured" apart from
    // a measured zero.
    EXPECT_EQ(window.Readout("depth"), QStringLiteral("—"));
    EXPECT_EQ(window.Readout("current"), QStringLiteral("—"));
    EXPECT_EQ(window.LiveLog().BinsKept(), 0u);
    EXPECT_FALSE(fs::exists(home->Path("broken.las")));
    EXPECT_NE(window.JournalText().indexOf("fault on the link"), -1);
}

// Covers the two ways an operator may end a running pass: closing the window, which can be
// refused, and StopPass, which finishes the files with what has been logged so far.
TEST_F(Console, StopPassPartWayLeavesCompleteFilesOfWhatWasLogged)
{
    HostOptions o = Pass("stopped.las");
    o.toMm = 1400000;  // far longer than the test waits
    o.recordTo = home->Path("stopped.tlm");
    ConsoleWindow window(o, *module, op.get());
    window.show();
    ASSERT_TRUE(window.StartPass(o));
    ASSERT_TRUE(WaitFor([&] { return window.FramesConverted() > 100; }));
    // Quit asks first; the operator says no and the pass goes on.
    const size_t boxes = op->Boxes().size();
    window.close();
    // The size is asserted before back() is used, both to prove that closing asked exactly one
    // question and because back() on an empty list is undefined.
    ASSERT_EQ(op->Boxes().size(), boxes + 1);
    EXPECT_EQ(op->Boxes().back().text, "A pass is running. Stop it, write its files and quit?");
    EXPECT_EQ(window.State(), ConsoleState::Logging);
    EXPECT_TRUE(window.isVisible());
    window.StopPass();
    // There is no wait between StopPass and this line: the call has to return with the state
    // already Done, and so the files are read straight away.
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    const std::string las = home->Read("stopped.las");
    ASSERT_FALSE(las.empty());
    // Complete: the header's stop depth is the last row's depth, and the file ends with a line.
    const double lastDepth = window.Readout("depth").toDouble();
    // The depth must lie strictly between the ends. At 1400 the pass would have finished by itself
    // and the test would show nothing about stopping.
    EXPECT_GT(lastDepth, 1000.0);
    EXPECT_LT(lastDepth, 1400.0);
    EXPECT_EQ(las.back(), '\n');
    for (const auto& entry : fs::directory_iterator(home->folder)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
    EXPECT_TRUE(fs::exists(home->Path("stopped.las.png")));
    EXPECT_NE(home->Read("journal.txt").find("Stop pass"), std::string::npos);
    // The raw telemetry of every frame the pass took, closed with its count.
    TelemetryReader reader(home->Path("stopped.tlm"));
    // The recording may hold more than was converted or came back null, because a frame can be
    // recorded before the driver has dealt with it. It must not hold fewer.
    EXPECT_GE(reader.Info().frameCount, window.FramesConverted() + window.FramesNull());
    TelemetryRecord r;
    // The loop has no body because only the reader's own count is wanted. Reading to the end and
    // comparing with the stored count shows that the file holds as many records as it claims.
    while (reader.Next(r)) {
    }
    EXPECT_EQ(reader.FramesRead(), reader.Info().frameCount);
    EXPECT_NE(home->Read("journal.txt").find("stopped.tlm (" + std::to_string(reader.FramesRead()) + " frames)"), std::string::npos);
}

// loghost ends its console this way on SIGINT or SIGTERM: the window goes with its pass running.
// Nothing half-written is left and earlier files stay as they were; the recording of the frames
// taken is kept, closed with its count.
TEST_F(Console, AConsoleEndedDuringAPassLeavesEarlierFilesAndKeepsTheRecording)
{
    HostOptions o = Pass("ended.las");
    o.toMm = 1400000;
    o.recordTo = home->Path("ended.tlm");
    // Plain words stand in for the earlier files, so any write to them by the new pass, even one
    // that was cut short, shows as a difference at the end.
    home->Write("ended.las", "earlier log");
    home->Write("ended.las.png", "earlier plot");
    {
        // The inner block is the point of the test: the window's destructor runs at its closing
        // brace with the pass still going, and the checks on the files are valid only after that.
        ConsoleWindow window(o, *module, op.get());
        window.show();
        // The files of the earlier run are named in the question; the operator lets the pass go on.
        op->AnswerQuestions(QMessageBox::Yes);
        ASSERT_TRUE(window.StartPass(o));
        ASSERT_FALSE(op->Boxes().empty());
        EXPECT_NE(op->Boxes().back().text.find(home->Path("ended.las.png").string()), std::string::npos) << op->Boxes().back().text;
        ASSERT_TRUE(WaitFor([&] { return window.FramesConverted() > 100; }));
    }
    EXPECT_EQ(home->Read("ended.las"), "earlier log");
    EXPECT_EQ(home->Read("ended.las.png"), "earlier plot");
    for (const auto& entry : fs::directory_iterator(home->folder)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
    TelemetryReader reader(home->Path("ended.tlm"));
    // More than 100 frames had been converted before the window went, so a smaller count would
    // mean that frames already taken were lost on the way to the file.
    EXPECT_GT(reader.Info().frameCount, 100);
    TelemetryRecord r;
    while (reader.Next(r)) {
    }
    EXPECT_EQ(reader.FramesRead(), reader.Info().frameCount);
}

// A stop signal gives the console's pass up: a live pass records itself without being asked to,
// so what it took is kept beside its LAS file, and the journal says where.
TEST_F(Console, APassGivenUpByAStopKeepsTheRecordingItMadeOfItself)
{
    // No recordTo is set here, unlike in the tests above. The recording's name is then taken from
    // the LAS file: given-up.las gives given-up.tlm in the same folder.
    HostOptions o = Pass("given-up.las");
    o.toMm = 1400000;
    ConsoleWindow window(o, *module, op.get());
    window.show();
    ASSERT_TRUE(window.StartPass(o));
    ASSERT_TRUE(WaitFor([&] { return window.FramesConverted() > 100; }));
    // GiveUpPass returns the path of the recording it kept, and the pass is over when it returns.
    // Unlike StopPass it leaves no LAS file, so the recording is the only thing from which the
    // pass can be replayed.
    const std::optional<fs::path> kept = window.GiveUpPass();
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, home->Path("given-up.tlm"));
    EXPECT_FALSE(window.PassRunning());
    EXPECT_FALSE(fs::exists(home->Path("given-up.las")));
    TelemetryReader reader(*kept);
    TelemetryRecord r;
    while (reader.Next(r)) {
    }
    EXPECT_EQ(reader.FramesRead(), reader.Info().frameCount);
    EXPECT_GE(reader.FramesRead(), window.FramesConverted());
    const std::string journal = home->Read("journal.txt");
    EXPECT_NE(journal.find("the recording " + kept->string() + " is kept (" + std::to_string(reader.FramesRead()) + " frames)"),
              std::string::npos)
        << journal;
}

// The driver's windows the console opens, by their templates and controls.
constexpr int32_t CLOSE_ARMS = 1015;
constexpr int32_t FIELD_NUMBER = 1004;
// Control numbers are unique only within one window. 1018 is a record button here, yet the arms
// test reads the limit-switch text of the control window under the same number, so a number must
// be used together with its window.
constexpr int32_t FIELD_RECORD1 = 1018;
constexpr int32_t FIELD_RECORD2 = 1020;
constexpr int32_t FIELD_STATUS = 1021;
constexpr int32_t FIELD_SAVE = 1027;
constexpr int32_t FIELD_CLOSE = 1019;

// The control window belongs to the driver, while the state and the readouts belong to the
// console. The test works the first and checks that the second follows, from the start of the
// motion to its end.
TEST_F(Console, ArmsOpensTheControlWindowAndTheStateFollowsTheArmMotion)
{
    ConsoleWindow window(Pass("arms.las"), *module, op.get());
    window.resize(1400, 1000);
    window.show();
    Trigger(window, "arms");
    EXPECT_NE(window.JournalText().indexOf("the control window opens with the instrument's Setup"), -1)
        << "no driver yet: the journal says what to do";

    Trigger(window, "instrument");
    ASSERT_EQ(window.State(), ConsoleState::Idle) << window.JournalText().toStdString();
    QWidget* control = FindWindow(CONTROL_WINDOW);
    ASSERT_NE(control, nullptr);
    // The window is minimised on purpose: the action has to bring back a window that is already
    // open and not merely find that it exists.
    control->showMinimized();
    Trigger(window, "arms");
    EXPECT_TRUE(control->isVisible() && !control->isMinimized());
    EXPECT_EQ(control->windowTitle(), QStringLiteral("Управление"));

    ASSERT_TRUE(PressButton(control, CLOSE_ARMS));
    // The button press reaches the console's activity through the event loop, so the change is
    // waited for and not asserted right after the press.
    ASSERT_TRUE(WaitFor([&] { return window.Activity() == ToolActivity::ArmMotion; }));
    EXPECT_TRUE(window.StateText().startsWith("arm motion, closing: limit switch ")) << window.StateText().toStdString();
    // The state shows the limit-switch current as the control window shows it, once it has polled.
    EXPECT_TRUE(WaitFor([&] {
        // The text is read again on each poll, together with the state, because the current
        // changes while the arms move; a value read beforehand would soon be out of date. The
        // asterisks are what the control window shows before its first poll.
        const QString shown = ControlText(control, 1018);
        return shown != QStringLiteral("*****") && window.StateText().endsWith(shown + " (control window)");
    })) << window.StateText().toStdString();
    // The limit-switch readout shows what the control window shows, once it has polled.
    EXPECT_TRUE(WaitFor([&] {
        const QString shown = ControlText(control, 1018);
        return shown != QStringLiteral("*****") && window.Readout("switch") == shown;
    })) << window.Readout("switch").toStdString() << " beside " << ControlText(control, 1018).toStdString();
    // The readouts follow the tool on the surface too: the limit switch's current and the tool's.
    EXPECT_TRUE(WaitFor([&] {
        bool switchShown = false;
        bool currentShown = false;
        // Both numbers have to be present in the same poll, but only the switch current must be
        // above zero: with the motor running it cannot stay at the 0.00 shown at rest.
        const double switchCurrent = window.Readout("switch").toDouble(&switchShown);
        window.Readout("current").toDouble(&currentShown);
        return switchShown && currentShown && switchCurrent > 0.0;
    })) << window.Readout("switch").toStdString() << ", " << window.Readout("current").toStdString();
    // The bring-up that Instrument… started on the surface shows as a pass's does.
    auto* progress = window.findChild<QProgressBar*>(QStringLiteral("progress"));
    ASSERT_NE(progress, nullptr);
    // The bar ends at 625 for a program of 620 lines, so it counts commands and not just program
    // lines. Value and text are tested in one poll so that a half-updated bar does not pass.
    EXPECT_TRUE(WaitFor([&] { return progress->value() == 625 && progress->text().startsWith("program loaded: 620 lines"); }))
        << progress->value() << " " << progress->text().toStdString();
    Screenshot(window, "6_arm_motion");
    Screenshot(*control, "6_control_window");

    // Nothing presses a stop button: the motion ends by itself, and the activity has to return to
    // None for the state text to speak of the surface again.
    ASSERT_TRUE(WaitFor([&] { return window.Activity() == ToolActivity::None; }));
    EXPECT_TRUE(window.StateText().contains("on the surface")) << window.StateText().toStdString();
    const std::string journal = window.JournalText().toStdString();
    EXPECT_NE(journal.find("arm motion started from the control window"), std::string::npos) << journal;
    EXPECT_NE(journal.find("arm motion ended"), std::string::npos) << journal;
}

// Calibrate… during a pass: the driver hands the host null for every frame until Instrument… sets
// it up again; the null frames are counted, the LAS file has NULL rows there and the live log
// draws nothing over those depths.
TEST_F(Console, TheCalibrationViewCountsNullFramesAndLeavesAGapInTheLog)
{
    // A longer pass at a fixed rate leaves room in the middle for the view to be opened, for more
    // than 40 null frames, and for new values before the end depth.
    HostOptions o = Pass("view.las");
    o.toMm = 1030000;
    o.rateHz = 100.0;
    ConsoleWindow window(o, *module, op.get());
    window.resize(1400, 1000);
    window.show();
    ASSERT_TRUE(window.StartPass(o));
    // DepthM is empty until a depth is known, and value_or(0.0) then simply keeps the wait going.
    // Once the wait succeeds the depth has a value, so it can be dereferenced below.
    ASSERT_TRUE(WaitFor([&] { return window.FramesConverted() > 0 && window.DepthM().value_or(0.0) >= 1005.0; }));
    ChooseFieldCalibration();
    const double viewFrom = *window.DepthM();
    Trigger(window, "calibrate");
    ASSERT_NE(FindWindow(FIELD_CALIB_WINDOW), nullptr);
    EXPECT_EQ(window.Activity(), ToolActivity::CalibrationView);
    // Taken after the view has opened, so frames converted while the window was coming up are not
    // mistaken for values given during the view.
    const int64_t converted = window.FramesConverted();
    // The counter and its readout are both waited for, since the readout may be refreshed later
    // than the counter it shows.
    ASSERT_TRUE(WaitFor([&] { return window.FramesNull() > 40 && window.Readout("null").toLongLong() > 40; }));
    EXPECT_EQ(window.FramesConverted(), converted) << "no values in calibration view";
    EXPECT_TRUE(window.StateText().startsWith("calibration view: the driver returns no values (")) << window.StateText().toStdString();
    Screenshot(window, "7_calibration_view");

    // Closing the field window does not end the null frames; only the Setup run by Instrument…
    // does. viewTo is therefore read before that Setup, so that the stretch from viewFrom to
    // viewTo lies within the gap.
    ASSERT_TRUE(PressButton(FindWindow(FIELD_CALIB_WINDOW), FIELD_CLOSE));
    const double viewTo = *window.DepthM();
    Trigger(window, "instrument");
    EXPECT_EQ(window.Activity(), ToolActivity::None);
    // Every speed shown after the view is the pass's own: the winch went on while the view lasted.
    std::vector<double> speeds;
    // The condition also gathers samples: each poll during logging adds the shown speed if it
    // differs from the last one stored. Checking the state first keeps whatever is shown after the
    // pass out of the list.
    ASSERT_TRUE(WaitFor([&] {
        bool number = false;
        const double shown = window.Readout("speed").toDouble(&number);
        if (number && window.State() == ConsoleState::Logging && (speeds.empty() || speeds.back() != shown)) {
            speeds.push_back(shown);
        }
        return window.State() != ConsoleState::Logging;
    }));
    ASSERT_FALSE(speeds.empty());
    // Each displayed speed may be off by 3 percent: with a set speed of 600 m/h, anything from 582
    // to 618 would pass. Counting only the frames with values would leave out the depth covered
    // during the view and give a wrong speed.
    for (const double shown : speeds) EXPECT_NEAR(shown, o.speedMPerH, 0.03 * o.speedMPerH) << "m/h shown after the view";
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    EXPECT_GT(window.FramesConverted(), converted + 50) << "values again after the Setup";
    QApplication::processEvents();
    Screenshot(window, "8_after_calibration_view");

    LiveLogView& live = window.LiveLog();
    const QImage image = live.grab().toImage();
    const QColor r4 = LogRenderer::CurveColor(CURVE_R4);
    // The band is drawn in by 0.3 m at each end, since the curve may reach slightly into it from
    // the last value before the view. A view from 1005.2 to 1008.0 is checked from 1005.5 to
    // 1007.7.
    const std::optional<int> gapTop = live.YOfDepth(viewFrom + 0.3);
    const std::optional<int> gapBottom = live.YOfDepth(viewTo - 0.3);
    const std::optional<int> end = live.YOfDepth(1030.0);
    ASSERT_TRUE(gapTop && gapBottom && end);
    // Makes sure the band is real: CurvePixels gives 0 for an empty or reversed band, and the next
    // check would then hold without proving anything.
    ASSERT_GT(*gapBottom - *gapTop, 20);
    EXPECT_EQ(CurvePixels(image, r4, *gapTop, *gapBottom), 0) << "nothing drawn where the driver gave no values";
    EXPECT_GT(CurvePixels(image, r4, *live.YOfDepth(1000.0), *gapTop), 0);
    EXPECT_GT(CurvePixels(image, r4, *end - 40, *end), 0) << "the curves go on after the Setup";

    const std::string las = home->Read("view.las");
    size_t nullRows = 0;
    // Starting at ~A keeps the NULL value declared in the header out of the count. Each step moves
    // to the next newline, and for the last line the search gives npos, which substr cuts to the
    // end of the text. A row counts once, however many of its curves are NULL.
    for (size_t at = las.find("~A"); at != std::string::npos; at = las.find('\n', at + 1)) {
        if (las.substr(at, las.find('\n', at + 1) - at).find("-999.25") != std::string::npos) ++nullRows;
    }
    EXPECT_GT(nullRows, 20u) << "the depths of the calibration view are NULL rows";
    EXPECT_NE(window.JournalText().indexOf("logs again"), -1);
}

// The LAS data rows (after ~A), which a replay of the same recording repeats exactly.
std::string DataRows(const std::string& las) { return las.substr(std::min(las.size(), las.find("~A"))); }

TEST_F(Console, OpenRecordingReplaysItThroughThePass)
{
    // The recording and its reference replay are made by the terminal program, so the console's
    // result is compared with something it did not produce itself.
    const kl58::test::ProgramRun recorded = home->Loghost(
        {"log", "--number", NUMBER, "--from", "1000", "--to", "1010", "--record", "pass.tlm", "--las", "recorded.las"});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.Transcript();
    const kl58::test::ProgramRun replayed =
        home->Loghost({"replay", "pass.tlm", "--las", "terminal_replay.las", "--png", "terminal_replay.png"});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.Transcript();

    HostOptions o = Pass("console.las");
    o.rateHz = 500.0;
    ConsoleWindow window(o, *module, op.get());
    window.resize(1400, 1000);
    window.show();
    // A recording that cannot be opened is refused with a line in the journal and leaves the
    // window usable: the very next call opens a good one in the same window.
    EXPECT_FALSE(window.OpenRecording(home->Path("no-such.tlm")));
    EXPECT_NE(window.JournalText().indexOf("no-such.tlm"), -1) << window.JournalText().toStdString();

    ASSERT_TRUE(window.OpenRecording(home->Path("pass.tlm"))) << window.JournalText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return window.State() == ConsoleState::Logging; }));
    EXPECT_TRUE(window.StateText().startsWith("replaying pass.tlm")) << window.StateText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return window.State() != ConsoleState::Logging; }));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    QApplication::processEvents();
    Screenshot(window, "9_replay");
    EXPECT_EQ(window.Readout("depth"), QStringLiteral("1010.00"));
    EXPECT_EQ(window.Readout("converted").toLongLong(), window.FramesConverted());
    EXPECT_GT(window.FramesConverted(), 100);
    EXPECT_EQ(window.Readout("instrument"), QStringLiteral("КЛ-58-Р № 58"));
    // The same driver and the same frames: the same rows as the terminal's replay.
    // Into files named after the recording.
    const std::string las = home->Read("pass.replay.las");
    ASSERT_FALSE(las.empty());
    // Only the data rows are compared. The headers may differ between the two programs, while the
    // rows depend on the driver and the frames alone.
    EXPECT_EQ(DataRows(las), DataRows(home->Read("terminal_replay.las")));
    EXPECT_NE(window.JournalText().indexOf("pass.replay.las (101 depths)"), -1) << window.JournalText().toStdString();
    EXPECT_TRUE(fs::exists(home->Path("pass.replay.png")));
    // The name in the options is not used for a replay; the output is named after the recording,
    // so a replay cannot land on the files meant for a pass.
    EXPECT_FALSE(fs::exists(home->Path("console.las")));

    // A recording with no frames from 1004.1 to 1004.4 m: half a metre the plot would otherwise
    // join across. The live log leaves it empty, as the LAS file leaves its rows NULL.
    {
        TelemetryReader in(home->Path("pass.tlm"));
        TelemetryWriter out(home->Path("gap.tlm"), in.Info());
        TelemetryRecord r{};
        while (in.Next(r)) {
            // Both limits are dropped too. With a step of 0.1 m the frames at 1004.1, 1004.2,
            // 1004.3 and 1004.4 go, and 1004.0 and 1004.5 become neighbours, half a metre apart.
            if (r.depth < 1004100 || r.depth > 1004400) out.Append(r);
        }
        out.Close();
    }
    ASSERT_TRUE(window.OpenRecording(home->Path("gap.tlm"))) << window.JournalText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return window.State() == ConsoleState::Done || window.State() == ConsoleState::Failed; }));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    QApplication::processEvents();
    LiveLogView& live = window.LiveLog();
    const QImage image = live.grab().toImage();
    const QColor r4 = LogRenderer::CurveColor(CURVE_R4);
    // The empty band lies inside the gap, clear of the line ends at 1004.0 and 1004.5. The checks
    // on either side show that the curve was drawn there, so the zero does not come from a blank
    // picture.
    EXPECT_EQ(CurvePixels(image, r4, *live.YOfDepth(1004.15), *live.YOfDepth(1004.35)), 0);
    EXPECT_GT(CurvePixels(image, r4, *live.YOfDepth(1003.5), *live.YOfDepth(1004.0)), 0);
    EXPECT_GT(CurvePixels(image, r4, *live.YOfDepth(1004.5), *live.YOfDepth(1005.0)), 0);
}

// Every depth of a recording, in order.
std::vector<int32_t> RecordedDepths(const fs::path& path)
{
    TelemetryReader reader(path);
    std::vector<int32_t> depths;
    TelemetryRecord r{};
    while (reader.Next(r)) depths.push_back(r.depth);
    // EXPECT is used because the helper returns a value, and the ASSERT macros of GoogleTest work
    // only in functions that return void. A recording whose stored count is wrong fails the test,
    // but its depths are still returned.
    EXPECT_EQ(static_cast<int64_t>(depths.size()), reader.Info().frameCount) << path;
    return depths;
}

// A live pass records itself beside its LAS file; Open recording… replays it into files of its
// own, so the pass's files stay, and asks before it writes over the files of an earlier replay.
TEST_F(Console, OpenRecordingKeepsTheLastPassFilesAndAsksBeforeWritingOver)
{
    HostOptions o = Pass("last.las");
    o.rateHz = 0.0;
    ConsoleWindow window(o, *module, op.get());
    window.show();
    ASSERT_TRUE(window.StartPass(o)) << window.JournalText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return !window.PassRunning(); }));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    const std::vector<int32_t> depths = RecordedDepths(home->Path("last.tlm"));
    // After a complete pass the sum is exact: each recorded frame was either converted or came
    // back null. The stopped pass above can only be held to a lower limit.
    EXPECT_EQ(static_cast<int64_t>(depths.size()), window.FramesConverted() + window.FramesNull());
    EXPECT_NE(window.JournalText().indexOf(QStringLiteral("last.tlm (%1 frames)").arg(depths.size())), -1)
        << window.JournalText().toStdString();
    // The order matters below: before[0] is used as the text of last.las. The journal is in the
    // list because a replay has to write a journal of its own and not add to this one.
    const std::vector<std::string> names{"last.las", "last.las.png", "last.tlm", "journal.txt"};
    std::vector<std::string> before;
    for (const std::string& name : names) before.push_back(home->Read(name));

    const size_t boxes = op->Boxes().size();
    ASSERT_TRUE(window.OpenRecording(home->Path("last.tlm"))) << window.JournalText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return !window.PassRunning(); }));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    EXPECT_EQ(op->Boxes().size(), boxes) << "nothing there to ask about";
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(home->Read(names[i]), before[i]) << names[i];
    const std::string replayed = home->Read("last.replay.las");
    EXPECT_EQ(DataRows(replayed), DataRows(before[0]));
    // Either name for the replay's plot is accepted; the point is that there is one and that it is
    // not the plot of the pass.
    EXPECT_TRUE(fs::exists(home->Path("last.replay.las.png")) || fs::exists(home->Path("last.replay.png")));
    EXPECT_NE(home->Read("last.replay.journal.txt").find("last.replay.las"), std::string::npos);

    // Again: the replay's files are there now. The operator says no: nothing starts, nothing moves.
    home->Write("last.replay.las", "kept by the operator");
    // A refusal makes OpenRecording return false. The marker text written just before shows that
    // the file was not touched, which a rewritten replay with the same rows would not reveal.
    EXPECT_FALSE(window.OpenRecording(home->Path("last.tlm")));
    ASSERT_EQ(op->Boxes().size(), boxes + 1);
    EXPECT_NE(op->Boxes().back().text.find(home->Path("last.replay.las").string()), std::string::npos) << op->Boxes().back().text;
    EXPECT_EQ(home->Read("last.replay.las"), "kept by the operator");
    // Yes: the replay writes them.
    op->AnswerQuestions(QMessageBox::Yes);
    ASSERT_TRUE(window.OpenRecording(home->Path("last.tlm")));
    ASSERT_TRUE(WaitFor([&] { return !window.PassRunning(); }));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    EXPECT_EQ(DataRows(home->Read("last.replay.las")), DataRows(before[0]));
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(home->Read(names[i]), before[i]) << names[i];
}

// The tool stops sending in the middle of a pass (it lost its program) while nothing would start it
// again: the winch waits for it, so the frames never jump in depth; the pass ends there, and its
// recording is kept beside the complete one of an earlier pass, named with the frames it holds.
TEST_F(Console, APassWhoseToolStopsSendingKeepsItsRecordingBesideAnEarlierOne)
{
    // The first pass runs to its end only to leave complete files under these names. The second
    // uses the same names, so its recording has to find another one.
    HostOptions o = Pass("silent.las");
    o.rateHz = 0.0;
    ConsoleWindow window(o, *module, op.get());
    window.show();
    ASSERT_TRUE(window.StartPass(o));
    ASSERT_TRUE(WaitFor([&] { return !window.PassRunning(); }));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    // The contents are kept and not just the fact that the files exist, because the second pass
    // has permission to write over them and must still leave them alone when it fails.
    const std::string earlierLas = home->Read("silent.las");
    const std::string earlierRecording = home->Read("silent.tlm");

    o.toMm = 1400000;
    o.rateHz = 2000.0;
    op->AnswerQuestions(QMessageBox::Yes);
    ASSERT_TRUE(window.StartPass(o));
    ASSERT_TRUE(WaitFor([&] { return window.FramesConverted() > 300; }));
    ASSERT_EQ(window.State(), ConsoleState::Logging);
    // The window has a tool only when it is simulated inside the host; over a line the pointer is
    // null. The power cut is made on that object directly.
    ASSERT_NE(window.Tool(), nullptr);
    window.Tool()->PowerCycle();
    ASSERT_TRUE(WaitFor([&] { return !window.PassRunning(); }));
    ASSERT_EQ(window.State(), ConsoleState::Failed);
    const std::string state = window.StateText().toStdString();
    EXPECT_NE(state.find("the instrument stopped sending frames at"), std::string::npos) << state;
    const fs::path kept = home->Path("silent.interrupted-1.tlm");
    // The state must name the file actually written, since silent.tlm beside it belongs to the
    // earlier pass and would replay the wrong one.
    EXPECT_NE(state.find("Its recording " + kept.string() + " is kept: Open recording… replays it."), std::string::npos) << state;

    EXPECT_EQ(home->Read("silent.las"), earlierLas);
    EXPECT_EQ(home->Read("silent.tlm"), earlierRecording);
    const std::vector<int32_t> depths = RecordedDepths(kept);
    ASSERT_GT(depths.size(), 300u);
    EXPECT_EQ(static_cast<int64_t>(depths.size()), window.FramesConverted() + window.FramesNull());
    for (size_t i = 1; i < depths.size(); ++i) {
        // Each frame is compared with the one before it. At most one step forward is allowed, and
        // equal depths pass too, since several frames may be taken at one depth. A winch that ran
        // on while the tool was silent would show here as a larger step.
        ASSERT_LE(depths[i] - depths[i - 1], o.stepMm) << "a frame " << i << " jumps from " << depths[i - 1];
    }
    const std::string journal = home->Read("journal.txt");
    EXPECT_NE(journal.find("the recording " + kept.string() + " is kept (" + std::to_string(depths.size()) + " frames; " +
                           home->Path("silent.tlm").string() + " was there already and is left as it was)"),
              std::string::npos)
        << journal;
    EXPECT_NE(journal.find("loghost replay " + kept.string()), std::string::npos) << journal;
    for (const auto& entry : fs::directory_iterator(home->folder)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// An arm motion from the control window in the middle of a pass at the host's own pace: the
// driver loads the program again, 620 lines a command at a time, and the tool sends nothing
// meanwhile. The winch waits for it, so the log goes on from the depth it stood at, every row there.
TEST_F(Console, AProgramLoadedAgainMidPassLeavesNoDepthJump)
{
    HostOptions o = Pass("reload.las");
    // 20000 steps of 100 mm are 2 km, so the pass ends at 3000000 mm. With the first depth counted
    // as well, the journal has to report 20001 rows.
    o.toMm = 1000000 + 20000 * 100;
    o.rateHz = 0.0;
    o.png.clear();
    ConsoleWindow window(o, *module, op.get());
    window.show();
    ASSERT_TRUE(window.StartPass(o));
    // The button is pressed only when the pass is well under way, so there are rows both before
    // and after the program is loaded again.
    ASSERT_TRUE(WaitFor([&] { return window.FramesConverted() > 2000; }));
    QWidget* control = FindWindow(CONTROL_WINDOW);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(PressButton(control, CLOSE_ARMS));
    ASSERT_TRUE(WaitFor([&] { return !window.PassRunning(); }));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.StateText().toStdString();
    EXPECT_NE(window.JournalText().indexOf("arm motion started from the control window"), -1);
    EXPECT_NE(window.JournalText().indexOf("reload.las (20001 depths)"), -1) << window.JournalText().toStdString();
    const std::vector<int32_t> depths = RecordedDepths(home->Path("reload.tlm"));
    // The row count alone would not show a jump, since missing depths can be filled with NULL
    // rows. The recorded depths show whether the winch really waited.
    for (size_t i = 1; i < depths.size(); ++i) ASSERT_LE(depths[i] - depths[i - 1], o.stepMm) << "frame " << i;
}

// A pass at the host's own pace over 30 km: the winch never runs ahead of the frames taken, so
// every row of the log is there and no gap ends it.
TEST_F(Console, APassAtTheHostsPaceOver30KmHasEveryRow)
{
    HostOptions o = Pass("long.las");
    o.fromMm = 0;
    // 30000000 mm in steps of 100 mm is 300000 steps, and with the first depth 300001 rows. Depths
    // are held in 32-bit integers, which reach about 2147 million, so the range is far from
    // overflowing.
    o.toMm = 30000000;
    o.stepMm = 100;
    o.rateHz = 0.0;
    o.png.clear();
    ConsoleWindow window(o, *module, op.get());
    window.show();
    ASSERT_TRUE(window.StartPass(o));
    // A pass this long gets a time limit of its own in place of the one built into WaitFor.
    ASSERT_TRUE(RunEventsUntil([&] { return !window.PassRunning(); }, std::chrono::minutes(10)));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.StateText().toStdString();
    EXPECT_NE(window.JournalText().indexOf("long.las (300001 depths)"), -1) << window.StateText().toStdString();
    EXPECT_EQ(window.FramesNull(), 0);
    const std::vector<int32_t> depths = RecordedDepths(home->Path("long.tlm"));
    ASSERT_FALSE(depths.empty());
    // The last frame lies exactly on the end depth: the pass neither stopped a step short nor ran
    // past it.
    EXPECT_EQ(depths.back(), 30000000);
}

// Calibrate… between passes, the rings recorded and saved in the field window as an operator does
// it; Save certificate as… then checks the saved record in the rings and writes the PDF.
TEST_F(Console, ACertificateAfterAFieldCalibrationThatSaved)
{
    HostOptions o = Pass("unused.las");
    o.job.ring1Id = "R-190/7";
    o.job.ring2Id = "R-110/3";
    // The ring options are listed as given, as if they had been typed on the command line, and so
    // they take part like an operator's own choice.
    o.given = {"--ring1-id", "--ring2-id"};
    ConsoleWindow window(o, *module, op.get());
    window.resize(1400, 1000);
    window.show();
    auto* certificate = window.findChild<QAction*>(QStringLiteral("saveCertificate"));
    ASSERT_NE(certificate, nullptr);
    EXPECT_FALSE(certificate->isEnabled());
    // The call is tried directly as well as through the disabled action, so the refusal has to be
    // in SaveCertificate itself and not only in the menu.
    EXPECT_FALSE(window.SaveCertificate(home->Path("early.pdf")));
    EXPECT_FALSE(fs::exists(home->Path("early.pdf")));

    ChooseFieldCalibration();
    Trigger(window, "calibrate");
    QWidget* field = FindWindow(FIELD_CALIB_WINDOW);
    ASSERT_NE(field, nullptr) << window.JournalText().toStdString();
    EXPECT_EQ(window.Activity(), ToolActivity::CalibrationView);
    // The number first: leaving its field loads what the store holds for it; then the radii.
    ASSERT_TRUE(PutText(field, FIELD_NUMBER, QString::fromLatin1(NUMBER)));
    // Moving the focus is what makes the window load the stored values. The wait and the event
    // processing let that finish before the radii are typed; otherwise the load could replace
    // them.
    FindControl(field, FIELD_RING1_EDIT)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([&] { return !FindControl(field, FIELD_NUMBER)->hasFocus(); }));
    QApplication::processEvents();
    ASSERT_TRUE(PutText(field, FIELD_RING1_EDIT, QStringLiteral("190")));
    ASSERT_TRUE(PutText(field, FIELD_RING2_EDIT, QStringLiteral("110")));
    ASSERT_TRUE(WaitFor([&] { return window.SurfaceFrames() >= kl58::sim::SimulatedTool::SettleFrames(); }));
    for (int32_t record : {FIELD_RECORD1, FIELD_RECORD2}) {
        ASSERT_TRUE(PressButton(field, record));
        // The status text alone is not enough for the second ring, because the first one finished
        // with the same words. The button being enabled again is checked with it in the same poll.
        ASSERT_TRUE(WaitFor([&] {
            return ControlText(field, FIELD_STATUS) == QStringLiteral("Запись закончена") && ControlEnabled(field, record);
        }));
    }
    Screenshot(window, "10_field_calibration");
    Screenshot(*field, "10_field_window");
    ASSERT_TRUE(PressButton(field, FIELD_SAVE));
    // The action becomes available through the save and not through closing the window, so it is
    // waited for before the field window is closed.
    ASSERT_TRUE(WaitFor([&] { return certificate->isEnabled(); })) << window.JournalText().toStdString();
    ASSERT_TRUE(PressButton(field, FIELD_CLOSE));

    // The check shows its way through the rings, and the operator may give it up: nothing written.
    int shown = 0;
    bool cancel = true;
    QTimer watching;
    // SaveCertificate does not return until the check is over, so the progress can be watched only
    // from inside its event loop. A timer of 0 ms fires whenever that loop has nothing else to do,
    // and it reads shown and cancel by reference, so both can be changed between the two runs.
    QObject::connect(&watching, &QTimer::timeout, [&] {
        auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!progress) return;
        shown = std::max(shown, progress->value());
        // Cancelling waits until half of the first ring is done. With 512 frames in a ring that is
        // the first value seen above 256, which leaves a wide margin before the second ring would
        // begin.
        if (cancel && progress->value() > CHECK_FRAMES / 2) progress->cancel();
    });
    watching.start(0);
    EXPECT_FALSE(window.SaveCertificate(home->Path("cancelled.pdf")));
    EXPECT_GT(shown, CHECK_FRAMES / 2);
    EXPECT_LT(shown, 2 * CHECK_FRAMES) << "cancelled during the first ring";
    EXPECT_FALSE(fs::exists(home->Path("cancelled.pdf")));
    EXPECT_NE(window.JournalText().indexOf("the check in the rings was cancelled"), -1) << window.JournalText().toStdString();
    // Both variables are set again before the second run: the timer is still going and would
    // otherwise cancel this check too, and the highest value from the first run would hide how far
    // this one got.
    cancel = false;
    shown = 0;

    ASSERT_TRUE(window.SaveCertificate(home->Path("certificate.pdf"))) << window.JournalText().toStdString();
    EXPECT_EQ(shown, 2 * CHECK_FRAMES) << "the progress went through both rings";
    watching.stop();
    EXPECT_EQ(window.Activity(), ToolActivity::None) << "the check's Setup ended the calibration view";
    QApplication::processEvents();
    Screenshot(window, "11_certificate");
    // The dash sends the text to standard output, where it is captured. The layout option keeps
    // the words of one printed line together, which the search for the number beside its label
    // relies on.
    const kl58::test::ProgramRun text = home->Run("/usr/bin/pdftotext", {"-layout", home->Path("certificate.pdf").string(), "-"});
    ASSERT_EQ(text.exitCode, 0) << text.Transcript();
    const size_t number = text.out.find("Number");
    ASSERT_NE(number, std::string::npos) << text.out;
    // Cuts out the one line that begins at the label, so the 58 must stand beside it. The model
    // name also contains 58 and could otherwise satisfy the search.
    const std::string numberLine = text.out.substr(number, text.out.find('\n', number) - number);
    EXPECT_NE(numberLine.find(" 58"), std::string::npos) << numberLine;
    for (const char* expected : {"КЛ-58-Р", "Check in the rings", "190.000 mm", "110.000 mm", "R-190/7", "R-110/3",
                                 "Frames converted in normal mode: 512 in ring 1, 512 in ring 2"}) {
        EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;
    }
    // Makes a picture of the certificate for a person to look at; its result is not checked, so a
    // failure here does not fail the test.
    home->Run("/usr/bin/pdftoppm", {"-png", "-r", "60", "-singlefile", home->Path("certificate.pdf").string(),
                                    (fs::path(KL58_ARTIFACT_DIR) / "console_12_certificate_pdf").string()});
    EXPECT_NE(window.JournalText().indexOf("written: " + QString::fromStdString(home->Path("certificate.pdf").string())), -1);
}

TEST_F(Console, TheRingsMarksAreRememberedForTheNextConsole)
{
    HostOptions given = Pass("unused.las");
    given.job.ring1Id = "R-200/1";
    given.job.ring2Id = "R-100/2";
    given.given = {"--ring1-id", "--ring2-id"};
    { ConsoleWindow first(given, *module, op.get()); }
    // The first window is destroyed at the end of its block before this one is made. These options
    // carry no ring marks, so the values found below can only be the ones the first console
    // stored.
    ConsoleWindow next(Pass("unused.las"), *module, op.get());
    EXPECT_EQ(next.Options().job.ring1Id, "R-200/1");
    EXPECT_EQ(next.Options().job.ring2Id, "R-100/2");
    const CertificateTerms terms = CertificateTermsOf(next.Options());
    EXPECT_EQ(terms.ringIds[0], "R-200/1");
    EXPECT_EQ(terms.ringIds[1], "R-100/2");
    EXPECT_DOUBLE_EQ(terms.toleranceMm, 0.5);
}

TEST_F(Console, StartPassProposesAJobFolderBesideTheLastOneOrNoneForAGivenLas)
{
    const fs::path jobs = home->Path("jobs");
    // A job folder counts as done when it holds main.las, whatever its contents: run 2 gets one
    // here, while run 3 is left empty for the first proposal.
    fs::create_directories(jobs / "W-17_run2");
    std::ofstream(jobs / "W-17_run2" / "main.las") << "~V\n";
    fs::create_directories(jobs / "W-17_run3");
    HostOptions o = Pass("unused.las");
    o.well.well = "W-17";

    o.jobFolder = jobs / "W-17_run3";
    o.job.run = 3;
    EXPECT_EQ(ProposeJob(o).folder, jobs / "W-17_run3") << "a job folder given that holds no pass yet";

    o.jobFolder = jobs / "W-17_run2";
    o.job.run = 2;
    // Run 3 now has its log as well. Starting from run 2, the proposal must pass over run 3, whose
    // folder is taken, and arrive at run 4. The temporary stream is closed at the end of the
    // statement, so the file exists before ProposeJob looks.
    std::ofstream(jobs / "W-17_run3" / "main.las") << "~V\n";
    const JobProposal next = ProposeJob(o);
    EXPECT_EQ(next.folder, jobs / "W-17_run4") << "beside the last, the next run not done yet";
    EXPECT_EQ(next.run, 4);

    // The space and the slash both become underscores, which turns "W 18/bis" into W_18_bis before
    // _run1 is added. The folder goes beside the one passed last and not inside it.
    EXPECT_EQ(JobFolderName("W 18/bis", 1, jobs / "W-17_run2"), jobs / "W_18_bis_run1") << "what a file name cannot hold";

    o.jobFolder.clear();
    o.given = {"--las"};
    EXPECT_TRUE(ProposeJob(o).folder.empty()) << "a console given --las and no job";
    o.command = HostCommand::Replay;
    o.given.clear();
    EXPECT_TRUE(ProposeJob(o).folder.empty()) << "a replay";
}

TEST_F(Console, APassInAJobFolderWritesTheJobThereAndPrintMakesItsLogPrint)
{
    HostOptions o = Pass("unused.las");
    o.well.well = "W-17";
    o.job.run = 2;
    o.job.engineer = "Петров П. П.";
    // The folder does not exist yet. The pass creates it, and from then on the job folder decides
    // where the files go, so unused.las must not appear.
    o.jobFolder = home->Path("W-17_run2");
    ConsoleWindow window(o, *module, op.get());
    window.show();
    auto* print = window.findChild<QAction*>(QStringLiteral("print"));
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->shortcut(), QKeySequence(QKeySequence::Print));
    // The same action is triggered twice in this test. Here it only explains itself in the
    // journal, since there is nothing to print; after the pass it makes the PDF.
    print->trigger();
    EXPECT_NE(window.JournalText().indexOf("Print…: the job folder " + QString::fromStdString(o.jobFolder.string()) + " holds no pass yet"), -1)
        << "no pass of a job yet: " << window.JournalText().toStdString();

    ASSERT_TRUE(window.StartPass(window.Options(), WriteOver::AsGiven)) << window.JournalText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return !window.PassRunning(); }));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    const fs::path job = home->Path("W-17_run2");
    for (const char* file : {"job.json", "main.json", "main.las", "main.tlm", "main.png", "main.pdf", "journal.txt"}) {
        EXPECT_TRUE(fs::is_regular_file(job / file)) << file;
    }
    EXPECT_FALSE(fs::exists(home->Path("unused.las")));
    // The header is read back through the program's own reader, which checks writing and reading
    // together. The date was not set by the test, so the pass has to fill it in.
    const JobHeader header = ReadJobHeader(job / JOB_HEADER_FILE);
    EXPECT_EQ(header.well.well, "W-17");
    EXPECT_EQ(header.job.run, 2);
    EXPECT_EQ(header.job.engineer, "Петров П. П.");
    EXPECT_FALSE(header.well.date.empty()) << "the day of the run";
    EXPECT_NE(kl58::test::ReadFile(job / "main.las").find("RUN"), std::string::npos) << "the job's ~Parameter lines";
    EXPECT_NE(kl58::test::ReadFile(job / "journal.txt").find("pass complete"), std::string::npos);

    print->trigger();
    const fs::path printed = job / LOG_PRINT_FILE;
    ASSERT_TRUE(fs::is_regular_file(printed)) << window.JournalText().toStdString();
    EXPECT_NE(window.JournalText().indexOf("written: " + QString::fromStdString(fs::absolute(printed).string())), -1)
        << window.JournalText().toStdString();
    const kl58::test::ProgramRun text = home->Run("/usr/bin/pdftotext", {"-layout", printed.string(), "-"});
    ASSERT_EQ(text.exitCode, 0) << text.Transcript();
    // The names come from the job and the depths from the log, so the print has to bring both
    // together.
    for (const char* expected : {"W-17", "Петров П. П.", "1000", "1020"}) {
        EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;
    }
    home->Run("/usr/bin/pdftoppm", {"-png", "-r", "50", "-f", "1", "-singlefile", printed.string(),
                                    (fs::path(KL58_ARTIFACT_DIR) / "console_13_log_print").string()});
}

TEST_F(Console, ThePassDialogsJobFolderFollowsTheWellAndTheRunAndThePassIsLoggedThere)
{
    const fs::path jobs = home->Path("dialog-jobs");
    fs::create_directories(jobs / "W-17_run2");
    std::ofstream(jobs / "W-17_run2" / "main.las") << "~V\n";
    HostOptions o = Pass("unused.las");
    o.well.well = "W-17";
    o.job.run = 2;
    o.jobFolder = jobs / "W-17_run2";
    ConsoleWindow window(o, *module, op.get());
    window.show();
    QString proposed, followed;
    // Triggering the action blocks until the dialog is closed, so the work on the dialog is queued
    // first and runs inside the dialog's own event loop. The texts are stored and compared after
    // it has closed.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* folder = dialog->findChild<QLineEdit*>(QStringLiteral("jobFolder"));
        auto* run = dialog->findChild<QLineEdit*>(QStringLiteral("jobRun"));
        ASSERT_TRUE(folder && run);
        proposed = folder->text();
        // The well's field is found by what it holds and not by an object name, so the text it is
        // compared with has to match the well set in the options above.
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            if (edit->text() == QStringLiteral("W-17")) edit->setText(QStringLiteral("W-18"));
        }
        run->setText(QStringLiteral("1"));
        // The folder is read immediately after the edits, with no events processed in between, so
        // it has to follow the changes of text directly.
        followed = folder->text();
        Screenshot(*dialog, "14_pass_dialog_job");
        // Accepting the dialog ends its event loop. Only then does the trigger below return, with
        // the pass started.
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("Start pass…")) action->trigger();
    }
    EXPECT_EQ(proposed.toStdString(), (jobs / "W-17_run3").string()) << "beside the last job, the next run";
    // Well W-18 has no folder yet, so run 1 is free, and the new folder stands in the same parent
    // as the last job.
    EXPECT_EQ(followed.toStdString(), (jobs / "W-18_run1").string());
    ASSERT_TRUE(WaitFor([&] { return !window.PassRunning(); }));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    EXPECT_TRUE(fs::is_regular_file(jobs / "W-18_run1" / "main.las")) << window.JournalText().toStdString();
    EXPECT_TRUE(fs::is_regular_file(jobs / "W-18_run1" / "journal.txt"));
    EXPECT_EQ(ReadJobHeader(jobs / "W-18_run1" / JOB_HEADER_FILE).job.run, 1);
}

TEST_F(Console, AJobFolderGivenShowsItsHeaderInTheDialogAndTheDialogsNamesGoIntoIt)
{
    const fs::path job = home->Path("header-job");
    fs::create_directories(job);
    JobHeader kept;
    kept.well.well = "W-20";
    kept.job.run = 4;
    kept.job.engineer = "Иванов И. И.";
    WriteJobHeader(job / JOB_HEADER_FILE, kept);
    HostOptions o = Pass("unused.las");
    // The well is cleared in the options so that W-20 can only have come from the header file in
    // the folder.
    o.well.well.clear();
    o.jobFolder = job;
    ConsoleWindow window(o, *module, op.get());
    window.show();
    // The header is already merged into the options once the window is made, before any dialog is
    // opened.
    EXPECT_EQ(window.Options().well.well, "W-20");
    QString proposed, run;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        proposed = dialog->findChild<QLineEdit*>(QStringLiteral("jobFolder"))->text();
        run = dialog->findChild<QLineEdit*>(QStringLiteral("jobRun"))->text();
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            if (edit->text() == QStringLiteral("W-20")) edit->setText(QStringLiteral("W-21"));
        }
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("Start pass…")) action->trigger();
    }
    EXPECT_EQ(proposed.toStdString(), job.string()) << "the job given, which holds no pass yet";
    EXPECT_EQ(run, QStringLiteral("4"));
    ASSERT_TRUE(WaitFor([&] { return !window.PassRunning(); }));
    ASSERT_EQ(window.State(), ConsoleState::Done) << window.JournalText().toStdString();
    // The header is written anew by the pass from two sources: fields the dialog shows take its
    // values, and the others keep what the file held. Writing only the dialog's fields would lose
    // the engineer's name.
    const JobHeader header = ReadJobHeader(job / JOB_HEADER_FILE);
    EXPECT_EQ(header.well.well, "W-21") << "the dialog's name";
    EXPECT_EQ(header.job.engineer, "Иванов И. И.") << "the header's field the dialog does not show";
    EXPECT_EQ(header.job.run, 4);
    EXPECT_TRUE(fs::is_regular_file(job / "main.las"));
}

}  // namespace
