// The arm control window and the arm drive, with real widgets offscreen and the timers on a
// manual clock.
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <limits>
#include <thread>

#include "link/control_dlg.h"
#include "kl58platform/timer.h"
#include "support/sequencer_fixture.h"
#include "res/dialogs.h"
#include "support/widgets.h"

namespace kl58 {
namespace {

using test::ControlOf;
using test::Pump;

const std::vector<uint8_t> kZeroBlock(11, 0);

class ControlWindow : public test::SequencerFixture {
protected:
    void SetUp() override
    {
        SequencerFixture::SetUp();
        driver->EnsureControlWindow();
        ASSERT_TRUE(driver->m_controlWnd.IsWindowOpen());
    }
    void Click(int id)
    {
        auto* button = ControlOf<QPushButton>(driver->m_controlWnd, id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    std::string Shown(int id)
    {
        Pump();
        auto* label = ControlOf<QLabel>(driver->m_controlWnd, id);
        return label ? label->text().toStdString() : "<none>";
    }
    bool LastIsStopBlock() const
    {
        return !log.sent.empty() && log.sent.back().code == CMD_PARAMS &&
               log.sent.back().payload == kZeroBlock;
    }
};

TEST_F(ControlWindow, TemplateBuildsCaptionControlsAndOrder)
{
    QWidget* window = test::Window(driver->m_controlWnd);
    EXPECT_EQ(window->windowTitle().toStdString(), "Управление");
    EXPECT_EQ(window->objectName().toStdString(), "132");
    EXPECT_TRUE(window->isVisible());
    struct Expected {
        int id;
        const char* text;
    } controls[] = {{1014, "Открыть"}, {1015, "Закрыть"}, {1016, "Отмена"}, {1017, "*****"},
                    {1018, "*****"}};
    for (const Expected& c : controls) {
        QWidget* w = ControlOf(driver->m_controlWnd, c.id);
        ASSERT_NE(w, nullptr) << c.id;
        const QString text = w->property("text").toString();
        EXPECT_EQ(text.toStdString(), c.text) << c.id;
    }
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* l : labels) texts << l->text();
    EXPECT_TRUE(texts.contains("Ток прибора, мА:"));
    EXPECT_TRUE(texts.contains("Ток концевика:"));
    EXPECT_EQ(labels.size(), 4);
    // Left to right the buttons read Открыть, Отмена, Закрыть; the tab order is the template's.
    const int xOpen = ControlOf(driver->m_controlWnd, 1014)->x();
    const int xCancel = ControlOf(driver->m_controlWnd, 1016)->x();
    const int xClose = ControlOf(driver->m_controlWnd, 1015)->x();
    EXPECT_LT(xOpen, xCancel);
    EXPECT_LT(xCancel, xClose);
    EXPECT_EQ(ControlOf(driver->m_controlWnd, 1014)->nextInFocusChain(),
              ControlOf(driver->m_controlWnd, 1015));
    test::SaveScreenshot(driver->m_controlWnd, "control_window_132.png");
}

TEST_F(ControlWindow, EscEnterAndTheCloseBoxLeaveItOpen)
{
    QWidget* window = test::Window(driver->m_controlWnd);
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(test::PressCloseBox(window));
    Pump();
    EXPECT_TRUE(driver->m_controlWnd.IsWindowOpen());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(log.sent.empty());
}

// The application's own close (its quit closes every window) is never refused, and sends nothing.
TEST_F(ControlWindow, TheApplicationsCloseClosesIt)
{
    QWidget* window = test::Window(driver->m_controlWnd);
    EXPECT_TRUE(window->close());
    Pump();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(log.sent.empty());
}

struct MotionCase {
    const char* name;
    std::vector<float> readings;  // one per poll; the last repeats
    int endPoll;                  // the poll that sends the stop block
    int cancelAfterPoll;          // 0: never
    std::vector<std::string> shown = {};  // the texts of the first polls, where given
};

class Motion : public ControlWindow, public ::testing::WithParamInterface<MotionCase> {};

std::string Printed(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(v));
    return text;
}

TEST_P(Motion, PollsShowTheCurrentAndTheMotionEndsWhenItStaysLow)
{
    const MotionCase& c = GetParam();
    platform::ManualClock clock;
    Click(IDC_ARM_OPEN);
    ASSERT_TRUE(LastIsStopBlock());
    EXPECT_EQ(driver->m_controlWnd.m_armDirection, ARM_OPEN);
    driver->Advance(1);  // step 7: arm mode, the poll timer starts
    ASSERT_EQ(log.sent.back().code, CMD_MODE);

    std::string lastShown = "*****";
    int poll = 0;
    while (poll < 40) {
        ++poll;
        const float reading = c.readings[std::min<size_t>(poll - 1, c.readings.size() - 1)];
        status().limitSwitchCurrent = reading;
        const size_t before = log.sent.size();
        clock.Advance(poll == 1 ? 1000 : 200);
        if (log.sent.size() != before) break;  // the stop block
        lastShown = Printed(reading);
        if (static_cast<size_t>(poll) <= c.shown.size()) lastShown = c.shown[poll - 1];
        EXPECT_EQ(Shown(IDC_LIMIT_CURRENT), lastShown) << "poll " << poll;
        if (poll == c.cancelAfterPoll) Click(IDC_ARM_CANCEL);
    }
    EXPECT_EQ(poll, c.endPoll);
    EXPECT_EQ(clock.Now(), 1000u + 200u * static_cast<uint64_t>(c.endPoll - 1));
    EXPECT_TRUE(LastIsStopBlock());
    EXPECT_EQ(driver->m_state, SEQ_ARM_HALTED);
    EXPECT_EQ(driver->m_controlWnd.m_armDirection, ARM_NONE);
    EXPECT_EQ(Shown(IDC_LIMIT_CURRENT), lastShown);  // the end does not update the display
    EXPECT_EQ(platform::PendingTimers(), 0);
    // The end of the motion runs the measurement bring-up again.
    driver->Advance(1);
    EXPECT_EQ(log.sent.back().code, CMD_MODE);
    EXPECT_EQ(log.sent.back().payload, test::Bytes({0x00, 0x02, 0x00, 0x00, 0x00, 0x00}));
    clock.Advance(5000);
    EXPECT_EQ(log.sent.back().code, CMD_MODE);  // no poll after the end
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Timelines, Motion,
    ::testing::Values(MotionCase{"LowThroughout", {0.0f}, 7, 0},
                      MotionCase{"TwoHighThenLow", {150, 150, 50}, 9, 0},
                      MotionCase{"NegativeCountsHigh", {-150.0f, 0.0f}, 8, 0},
                      MotionCase{"HundredCountsLow", {100.0f}, 7, 0},
                      MotionCase{"NotANumberCountsLow", {kNaN}, 7, 0},
                      MotionCase{"RoundedDisplay", {123.4f, -7.8f, 150.0f, 0.0f}, 10, 0, {"123", "-8", "150", "0"}},
                      MotionCase{"CancelEndsAtTheNextPoll", {500.0f}, 3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// On the real event loop: the poll timer is a precise one, and the polls come in the order and
// at the spacing of the 1000/200 ms sequence. Only lower bounds are near the figures (a timer
// never fires early; 5 ms allow for seeing a poll a little after it ran); the upper bound is loose, as the suite also runs under sanitizers on small machines.
TEST_F(ControlWindow, RealPollTimerIsPreciseAndKeepsTheSequence)
{
    status().limitSwitchCurrent = 0.0f;
    Click(IDC_ARM_OPEN);
    QElapsedTimer clock;
    clock.start();
    driver->Advance(1);  // step 7: the first poll timer starts
    ASSERT_NE(driver->m_armTimer, 0u);
    EXPECT_TRUE(platform::TimerIsPrecise(driver->m_armTimer));

    std::vector<qint64> polls;  // elapsed ms at each poll, seen by the poll count moving
    int32_t seen = driver->m_pollCount;
    while (!LastIsStopBlock() && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (driver->m_pollCount != seen) {
            seen = driver->m_pollCount;
            polls.push_back(clock.elapsed());
            if (driver->m_armTimer != 0) {
                EXPECT_TRUE(platform::TimerIsPrecise(driver->m_armTimer));
            }
        }
    }
    ASSERT_TRUE(LastIsStopBlock());
    ASSERT_EQ(polls.size(), 7u);  // six that continue, the seventh ends the motion
    EXPECT_GE(polls[0], 1000);
    for (size_t i = 1; i < polls.size(); ++i) EXPECT_GE(polls[i] - polls[i - 1], 195) << "poll " << i + 1;
    EXPECT_LT(polls.back(), 15000);
    EXPECT_EQ(platform::PendingTimers(), 0);
}

TEST_F(ControlWindow, CancelWithNoMotionChangesNothing)
{
    platform::ManualClock clock;
    Click(IDC_ARM_CANCEL);
    clock.Advance(5000);
    EXPECT_TRUE(log.sent.empty());
    EXPECT_EQ(driver->m_state, SEQ_IDLE);
    EXPECT_EQ(platform::PendingTimers(), 0);
}

TEST_F(ControlWindow, OpenDuringADownloadAbandonsItAndASecondPressKeepsOneTimer)
{
    platform::ManualClock clock;
    driver->StartBringUp();
    for (int i = 0; i < 50; ++i) driver->Advance(1);
    Click(IDC_ARM_CLOSE);
    driver->Advance(1);  // step 7, not a program line
    EXPECT_EQ(log.sent.back().payload, test::Bytes({0x00, 0x06, 0x00, 0x00, 0x00, 0x00}));
    clock.Advance(600);
    Click(IDC_ARM_OPEN);
    driver->Advance(1);
    EXPECT_EQ(platform::PendingTimers(), 1);
    driver->Advance(1);
    EXPECT_EQ(log.sent.back().payload,
              test::Bytes({0x47, 0x01, 0xAA, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x32}));
}

TEST_F(ControlWindow, ToolCurrentIsShownFromFrameConversion)
{
    const TelemetryFrame f = {{208, 300, 700, 1100, 650, 600, 50, 0}};  // T = 284
    for (int i = 0; i < 8; ++i) std::free(driver->ProcessFrame(nullptr, FRAME_CODE, &f));
    EXPECT_EQ(Shown(IDC_TOOL_CURRENT), "284");
}

// The host may convert frames on a thread of its own while the UI thread serves the windows.
// The suite runs this case under a race detector as well.
TEST_F(ControlWindow, ToolCurrentFromAWorkerThreadReachesTheWindow)
{
    std::atomic<bool> done{false};
    std::thread worker([this, &done] {
        for (int i = 0; i < 4000; ++i) {
            // T alternates between 284 and 264, so the shown value keeps changing.
            const int16_t w0 = (i / 8) % 2 ? 218 : 208;
            const TelemetryFrame f = {{w0, 300, 700, 1100, 650, 600, 50, 0}};
            std::free(driver->ProcessFrame(nullptr, FRAME_CODE, &f));
        }
        done = true;
    });
    while (!done) Pump();
    worker.join();
    const std::string shown = Shown(IDC_TOOL_CURRENT);
    EXPECT_TRUE(shown == "284" || shown == "264") << shown;
}

TEST(ArmDrive, APendingPollNeverReachesADestroyedDriver)
{
    platform::ManualClock clock;
    test::CommandLog log;
    log.Activate();
    test::OwnDriver own(&test::CommandLog::Send);
    own.driver->EnsureControlWindow();
    own.driver->m_controlWnd.OnArmOpen();
    own.driver->Advance(1);
    EXPECT_EQ(platform::PendingTimers(), 1);
    own.driver->Destroy();
    own.driver = nullptr;
    EXPECT_EQ(platform::PendingTimers(), 0);
    const size_t sent = log.sent.size();
    clock.Advance(10000);  // the sanitizer run sees any access to the freed driver
    EXPECT_EQ(log.sent.size(), sent);
}

TEST_F(ControlWindow, EachPollReachesTheDriverThatStartedTheMotion)
{
    platform::ManualClock clock;
    driver->m_controlWnd.OnArmOpen();
    driver->Advance(1);
    // A second driver created later is the current one, but the poll stays with the first.
    auto* other = static_cast<CCaliperDriver*>(CreateInstance());
    EXPECT_EQ(g_currentDriver, other);
    clock.Advance(1000);
    EXPECT_EQ(driver->m_pollCount, 1);
    EXPECT_EQ(other->m_pollCount, 0);
    other->Destroy();
}

TEST(ModuleResources, AHostTemplateOfTheSameIdStaysTheHosts)
{
    using namespace platform;
    const ControlTemplate hostControls[] = {{1, ControlKind::DefaultButton, "OK", 5, 5, 40, 14, 0}};
    const DialogTemplate hostWindow = {IDD_CONTROL, "Host", 0, 0, 60, 30, "Sans", 8, 0,
                                       hostControls, 1};
    const DialogTemplate* const hostDialogs[] = {&hostWindow};
    const ModuleResources hostResources = {"host", hostDialogs, 1};
    ResourceScope hostScope(&hostResources);

    test::OwnDriver own;
    own.driver->EnsureControlWindow();
    EXPECT_EQ(test::Window(own.driver->m_controlWnd)->windowTitle().toStdString(), "Управление");
    EXPECT_EQ(CurrentResources(), &hostResources);
    EXPECT_STREQ(FindDialogTemplate(IDD_CONTROL)->caption, "Host");
}

}  // namespace
}  // namespace kl58
