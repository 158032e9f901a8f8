// The dialog base on its own: messages from other threads, coalesced refreshes, data exchange.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

#include "kl58platform/dialog.h"
#include "kl58platform/module_resources.h"
#include "kl58platform/timer.h"
#include "support/widgets.h"

namespace kl58 {
namespace {

using namespace platform;

constexpr int kMessage = 1099;
const ControlTemplate kControls[] = {
    {10, ControlKind::Edit, nullptr, 5, 5, 40, 14, CS_BORDER},
    {11, ControlKind::Edit, nullptr, 5, 25, 40, 14, CS_BORDER},
    {12, ControlKind::Edit, nullptr, 5, 45, 40, 14, CS_BORDER},
    {13, ControlKind::ComboBox, nullptr, 5, 65, 40, 40, CS_SORT},  // no sideways scrolling
};
// The 4 is the length of kControls and must follow it when a control is added or removed, as the 1
// in kResources must follow kDialogs.
const DialogTemplate kTemplate = {900, "Test", 0, 0, 80, 90, "Sans", 8, WS_CAPTION_BAR, kControls, 4};
const DialogTemplate* const kDialogs[] = {&kTemplate};
const ModuleResources kResources = {"test", kDialogs, 1};

// A dialog on template 900 that records how often and on which thread its message is handled. Its
// three numbers are bound to the edit controls 10 to 12.
class Probe final : public Dialog {
public:
    Probe() : Dialog(900)
    {
        OnMessage(kMessage, [this] {
            ++handled;
            handledOnThread = std::this_thread::get_id();
            return 1;
        });
    }
    // The order of these calls is the order of reading. A bad text in control 10 therefore keeps d
    // and g from being read, which the test of bad numbers relies on.
    void DoDataExchange(DataExchange& dx) override
    {
        dx.Float(10, f);
        dx.Double(11, d);
        dx.Float(12, g);
    }
    std::atomic<int> handled{0};
    std::thread::id handledOnThread;
    float f = 1.0f / 3.0f;
    double d = 2.0 / 3.0;
    float g = 5.0f;
};

class DialogBase : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(probe.Create()); }
    // Declared before the probe, so the resources are in place when the dialog is constructed and
    // outlive it on destruction.
    ResourceScope scope{&kResources};
    Probe probe;
};

TEST_F(DialogBase, RefreshesCoalesceUntilTheWindowTakesThem)
{
    // No events run during the loop, so all 50 requests are pending together and collapse into one
    // call. A refresh posted after that call is handled anew, which makes 2, and three plain posts
    // then make 5.
    for (int i = 0; i < 50; ++i) probe.PostRefresh(kMessage);
    test::Pump();
    EXPECT_EQ(probe.handled, 1);
    probe.PostRefresh(kMessage);
    test::Pump();
    EXPECT_EQ(probe.handled, 2);
    for (int i = 0; i < 3; ++i) probe.PostMessage(kMessage);  // plain posts are not merged
    test::Pump();
    EXPECT_EQ(probe.handled, 5);
}

TEST_F(DialogBase, SendFromAnotherThreadIsHandledOnTheWindowsThreadBeforeItReturns)
{
    std::atomic<bool> returned{false};
    // SendMessage blocks the worker until the window's thread has handled the message. This thread
    // therefore has to pump events until the flag is set; joining first would leave both waiting
    // for each other.
    std::thread worker([&] {
        probe.SendMessage(kMessage);
        returned = true;
    });
    while (!returned) test::Pump();
    worker.join();
    EXPECT_EQ(probe.handled, 1);
    EXPECT_EQ(probe.handledOnThread, std::this_thread::get_id());
}

TEST_F(DialogBase, NumbersShowWithTheirDigitsAndABadOneStopsTheReading)
{
    QWidget* window = test::Window(probe);
    // The float shows six significant digits and the double fifteen.
    EXPECT_EQ(test::ControlText(window, 10).toStdString(), "0.333333");
    EXPECT_EQ(test::ControlText(window, 11).toStdString(), "0.666666666666667");
    test::PutText(window, 10, "abc", test::Focus::Leave);
    test::PutText(window, 11, "1.5", test::Focus::Leave);
    test::PutText(window, 12, "7", test::Focus::Leave);
    test::DialogOperator op;
    EXPECT_FALSE(probe.UpdateData(true));
    // The bad number is reported in exactly one box, although two more fields follow it.
    ASSERT_EQ(op.Boxes().size(), 1u);
    EXPECT_EQ(probe.d, 2.0 / 3.0);  // the fields after the bad one keep their values
    EXPECT_EQ(probe.g, 5.0f);
    // Blanks around the number are accepted. Controls 11 and 12 still hold the texts typed
    // earlier, so this reading brings 1.5 and 7 into the members as well.
    test::PutText(window, 10, " 2.5 ", test::Focus::Leave);
    EXPECT_TRUE(probe.UpdateData(true));
    EXPECT_EQ(probe.f, 2.5f);
    EXPECT_EQ(probe.d, 1.5);
    EXPECT_EQ(probe.g, 7.0f);
}

TEST_F(DialogBase, TypingStopsAtTheWidthOfAFieldThatDoesNotScroll)
{
    auto* combo = qobject_cast<QComboBox*>(test::FindControl(test::Window(probe), 13));
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    QTest::keyClicks(combo->lineEdit(), QString(60, QChar('8')));
    const QString typed = combo->currentText();
    // The lower bound keeps a field that refuses nearly all typing from passing.
    EXPECT_GT(typed.size(), 2);
    EXPECT_LT(typed.size(), 60);
    EXPECT_LE(combo->fontMetrics().horizontalAdvance(typed), combo->lineEdit()->contentsRect().width());
    // Set by the program, a longer text is kept whole.
    probe.SetControlText(13, std::string(60, '7'));
    EXPECT_EQ(combo->currentText().size(), 60);
}

// A text set by the program is the control's at once, for the dialog's reads and for anyone
// reading the control or its display (an accessibility tool among them), before the event loop
// has run; a picture taken at once shows what the loop paints, and a key the operator presses
// goes into it.
TEST_F(DialogBase, ASetTextIsReadAtOnceAndShownBeforeAnyPaintOrKey)
{
    QWidget* window = test::Window(probe);
    auto* edit = qobject_cast<QLineEdit*>(test::FindControl(window, 10));
    ASSERT_NE(edit, nullptr);
    test::Pump();
    // Taken after the events have run, this is the settled picture of the old text, against which
    // the last comparison shows that the new text was really drawn.
    const QImage before = edit->grab().toImage();
    probe.SetControlText(10, "12.5");
    EXPECT_EQ(probe.ControlText(10), "12.5");
    EXPECT_EQ(test::ControlText(window, 10).toStdString(), "12.5");
    EXPECT_EQ(edit->displayText().toStdString(), "12.5");
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(edit);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Value).toStdString(), "12.5");
    // Grabbed before the event loop gets a turn. It must match the later grab pixel for pixel, so
    // the set text may not wait for a posted repaint.
    const QImage grabbedAtOnce = window->grab().toImage();
    test::Pump();
    EXPECT_EQ(edit->displayText().toStdString(), "12.5");
    const QImage afterTheLoop = window->grab().toImage();
    EXPECT_EQ(grabbedAtOnce, afterTheLoop);
    EXPECT_NE(edit->grab().toImage(), before);

    probe.SetControlText(10, "12");
    QTest::keyClick(edit, Qt::Key_3);  // the caret stands at the beginning of a set text
    EXPECT_EQ(edit->text().toStdString(), "312");
    EXPECT_EQ(edit->displayText().toStdString(), "312");
}

// Global, so that the timer callback can reach it without a capture.
std::vector<uint32_t> g_ticks;

TEST(Timer, TheRealTimerTicksOnTheEventLoopUntilKilled)
{
    g_ticks.clear();
    const uint32_t id = platform::SetTimer(20, [](uint32_t timer) { g_ticks.push_back(timer); });
    ASSERT_NE(id, 0u);
    // The wait ends after two ticks or five seconds, so a timer that never fires fails the test
    // instead of hanging it.
    QElapsedTimer waited;
    waited.start();
    while (g_ticks.size() < 2 && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_GE(g_ticks.size(), 2u);
    EXPECT_EQ(g_ticks[0], id);
    platform::KillTimer(id);
    // The count is taken after the kill. The 100 ms that follow span five periods of 20 ms, enough
    // for a timer still alive to show itself.
    const size_t ticks = g_ticks.size();
    QTest::qWait(100);
    EXPECT_EQ(g_ticks.size(), ticks);
    EXPECT_EQ(platform::PendingTimers(), 0);
}

}  // namespace
}  // namespace kl58
