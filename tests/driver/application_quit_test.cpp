// A bare Qt host with the real module loaded: after Setup (the control window open) and a field
// calibration window opened, QApplication::quit() ends the host's event loop. The driver's
// windows refuse the operator's close, never the application's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "support/test_host.h"
#include "kl58platform/dialog_template.h"
#include "res/dialogs.h"
#include "support/widgets.h"

namespace kl58::test {
namespace {

using host::FindWindow;

constexpr int32_t NUMBER_COMBO = 1004;                    // of the selection dialog
constexpr int32_t MODE_FIELD_BUTTON = platform::ID_CANCEL;  // the mode dialog's "field calibration"
// Not a timing: a loop that never ends is ended here so that the test can fail instead of hang.
constexpr int HANG_GUARD_MS = 20000;
constexpr int HUNG = 99;

TEST(ApplicationQuit, EndsTheEventLoopWithTheDriversWindowsOpen)
{
    TestHost host;
    host.Attach();
    DialogOperator op;
    op.OnDialog(IDD_SETTINGS, [](QWidget* dialog) {
        PutText(dialog, NUMBER_COMBO, "1207", Focus::Leave);
        PressButton(dialog, platform::ID_OK);
    });
    op.OnDialog(IDD_CALIB_MODE, [](QWidget* dialog) { PressButton(dialog, MODE_FIELD_BUTTON); });
    HostString typeName = {nullptr};
    ASSERT_EQ(host.driver->Setup(&typeName), 1);
    HostStringFree(&typeName);
    ASSERT_EQ(host.driver->Calibrate(), 0);
    QWidget* control = FindWindow(IDD_CONTROL);
    QWidget* field = FindWindow(IDD_FIELD_CALIB);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(field, nullptr);
    // The operator's close box is still refused.
    EXPECT_FALSE(PressCloseBox(control));
    EXPECT_FALSE(PressCloseBox(field));

    bool hung = false;
    QTimer::singleShot(0, [] { QApplication::quit(); });
    QTimer::singleShot(HANG_GUARD_MS, [&hung] {
        hung = true;
        QCoreApplication::exit(HUNG);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(hung) << "quit() did not end the event loop";
    EXPECT_EQ(FindWindow(IDD_CONTROL), nullptr);
    EXPECT_EQ(FindWindow(IDD_FIELD_CALIB), nullptr);
}

}  // namespace
}  // namespace kl58::test
