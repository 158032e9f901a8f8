// The driver's windows in a host that turns its events with processEvents only and never runs an
// event loop of its own, as the reference host does. After each window closes the operator clicks
// into the host's window, so the focus leaves whatever driver control had it: no window may
// outlive the object that owns it, and no event may reach an owner that is gone (the sanitizer
// build sees any such call).
#include <QLineEdit>

#include "calib/field_fixture.h"

namespace kl58::test {
namespace {

class WindowLifetime : public FieldCalibration {
protected:
    void SetUp() override
    {
        FieldCalibration::SetUp();
        hostEdit = new QLineEdit(&hostWindow);
        hostWindow.show();
    }
    void FocusToHost()
    {
        hostWindow.activateWindow();
        hostEdit->setFocus(Qt::MouseFocusReason);
        for (int i = 0; i < 5; ++i) Pump();
    }
    // Windows built from template `id` that still exist, shown or not.
    static int WindowsOf(int id)
    {
        int count = 0;
        for (QWidget* w : QApplication::allWidgets()) count += w->isWindow() && w->objectName() == QString::number(id);
        return count;
    }

    QWidget hostWindow;
    QLineEdit* hostEdit = nullptr;
};

TEST_F(WindowLifetime, EveryWindowGoesWithItsOwnerAndNoEventReachesAGoneOne)
{
    SaveCalibration(u"7", {1, 2, 3, 4, 5, 6, 7, 8}, 45000.0, false);
    // Setup: the selection dialog lived on Setup's stack, its combo box had the focus.
    op.OnDialog(IDD_SETTINGS, [](QWidget* dialog) {
        FindControl(dialog, 1004)->setFocus();
        PutText(dialog, 1004, "7", Focus::Leave);
        PressButton(dialog, platform::ID_OK);
    });
    HostString typeName = {nullptr};
    ASSERT_EQ(driver->Setup(&typeName), 1);
    HostStringFree(&typeName);
    EXPECT_EQ(WindowsOf(IDD_SETTINGS), 0);
    FocusToHost();

    // The control window, focused and left.
    ASSERT_TRUE(driver->m_controlWnd.IsWindowOpen());
    test::Window(driver->m_controlWnd)->activateWindow();
    ControlOf(driver->m_controlWnd, IDC_ARM_CANCEL)->setFocus(Qt::MouseFocusReason);
    FocusToHost();

    // Calibrate: the mode dialog is gone once Calibrate returns.
    OpenWindow();
    EXPECT_EQ(WindowsOf(IDD_CALIB_MODE), 0);
    FocusToHost();
    // "Закрыть" from the window's own handler, with the number field focused just before.
    Wnd().SetFocusTo(IDC_CALIB_NUMBER);
    Press(IDC_CLOSE_CALIB);
    EXPECT_FALSE(Wnd().IsWindowOpen());
    FocusToHost();

    // Destroy with the control window and a field calibration window open, the number focused.
    OpenWindow(false);
    Wnd().SetFocusTo(IDC_CALIB_NUMBER);
    driver->Destroy();
    own->driver = nullptr;
    EXPECT_EQ(WindowsOf(IDD_CONTROL), 0);
    EXPECT_EQ(WindowsOf(IDD_FIELD_CALIB), 0);
    FocusToHost();
    EXPECT_TRUE(hostEdit->hasFocus());
}

}  // namespace
}  // namespace kl58::test
