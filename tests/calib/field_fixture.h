// A driver of the module's own objects, attached to a small table with a recording send callback,
// in fresh configuration and data folders with the stand-in calibration library registered and
// the thread initialised as a host's would be; a scripted operator answers the modal dialogs and
// message boxes. With helpers that drive the field calibration window as an operator does.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <QTest>

#include <array>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include "calib/field_calib_dlg.h"
#include "driver/caliper_driver.h"
#include "calib/ring_frames.h"
#include "res/dialogs.h"
#include "support/widgets.h"
#include "support/own_driver.h"
#include "support/test_host.h"
#include "support/calib_home.h"

namespace kl58::test {

// The mode dialog's buttons: the first types coefficients, the second opens the window.
inline constexpr int MODE_ENTRY_BUTTON = platform::ID_OK;
inline constexpr int MODE_FIELD_BUTTON = platform::ID_CANCEL;

// What the library's entry window showed, and a closer for it: the window is the library's own
// modal dialog, found by its close button.
struct EntryWindowCloser {
    EntryWindowCloser()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* close = modal ? modal->findChild<QPushButton*>("close") : nullptr;
            if (!close) return;
            for (QLabel* label : modal->findChildren<QLabel*>()) labels << label->text();
            ++shown;
            QTest::mouseClick(close, Qt::LeftButton);
        });
        timer.start(5);
    }
    QTimer timer;
    QStringList labels;
    int shown = 0;
};

class FieldCalibration : public ConnectedHome {
protected:
    void SetUp() override
    {
        ConnectedHome::SetUp();
        log.Activate();
        own = std::make_unique<OwnDriver>(&CommandLog::Send);
        driver = own->driver;
        table = own->table;
    }
    void TearDown() override
    {
        own.reset();
        ConnectedHome::TearDown();
    }

    CFieldCalibDlg& Wnd() { return driver->m_fieldCalibWnd; }
    QWidget* Window() { return test::Window(Wnd()); }

    // Calibrate with the mode dialog's second button: the field calibration window opens, active,
    // with the focus on the number. Unless told otherwise the operator then leaves the number, as
    // the first click anywhere else does, which loads its coefficients once more; so what is typed
    // afterwards stays until it is read.
    void OpenWindow(bool leaveNumber = true)
    {
        op.OnDialog(IDD_CALIB_MODE, [](QWidget* dialog) { test::PressButton(dialog, MODE_FIELD_BUTTON); });
        ASSERT_EQ(driver->Calibrate(), 0);
        ASSERT_TRUE(Wnd().IsWindowOpen());
        Pump();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
        if (leaveNumber) LeaveNumber();
    }
    // The focus moves from the number to the ring 1 radius.
    void LeaveNumber()
    {
        Wnd().SetFocusTo(IDC_CALIB_NUMBER);
        Wnd().SetFocusTo(IDC_RING1_RADIUS);
    }

    void Press(int id)
    {
        auto* button = ControlOf<QPushButton>(Wnd(), id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void Type(int id, const QString& text) { test::PutText(Window(), id, text, Focus::Leave); }
    std::string Shown(int id) { return test::ControlText(Window(), id).toStdString(); }
    // The edits of a1..a4 and b1..b4, in that order.
    std::vector<std::string> CoefficientTexts()
    {
        std::vector<std::string> texts;
        for (int id : IDC_COEFFICIENTS_A) texts.push_back(Shown(id));
        for (int id : IDC_COEFFICIENTS_B) texts.push_back(Shown(id));
        return texts;
    }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const ShownBox& box : op.Boxes()) texts.push_back(box.text);
        return texts;
    }

    // A recording of ring `ring` (1 or 2) whose samples have `medians`, per arm, at element 256 of
    // their order: the record button, the samples stored unsorted through the ring recorder as
    // frames would store them, then the frame that ends the recording.
    void RecordWithMedians(int ring, const std::array<float, ARM_COUNT>& medians)
    {
        Press(ring == 1 ? IDC_RECORD_RING1 : IDC_RECORD_RING2);
        for (int n = 0; n < SAMPLES_PER_RING; ++n) {
            float radii[ARM_COUNT];
            for (int arm = 0; arm < ARM_COUNT; ++arm) {
                // Odd n above the median, even n below it; the smallest above is the median.
                radii[arm] = n % 2 ? medians[arm] + static_cast<float>(n % 5)
                                   : medians[arm] - 1.0f - static_cast<float>(n % 7);
            }
            ASSERT_EQ(driver->m_ringRecorder.Store(radii), RingStep::Stored) << n;
        }
        driver->Accumulate();
    }

    // A recording of ring `ring` (1 or 2) fed frame by frame through frame conversion, the arms
    // `mm` from the axis: the 512 frames stored and the 513th that ends it.
    void RecordFromFrames(int ring, RingFrames& frames, double mm)
    {
        Press(ring == 1 ? IDC_RECORD_RING1 : IDC_RECORD_RING2);
        for (int n = 0; n <= SAMPLES_PER_RING; ++n) Feed(frames.Next(mm));
    }

    // One frame through ProcessFrame; true when the host got values back.
    bool Feed(const TelemetryFrame& frame)
    {
        float* cells = driver->ProcessFrame(nullptr, FRAME_CODE, &frame);
        std::free(cells);
        return cells != nullptr;
    }

    DialogOperator op;
    CommandLog log;
    std::unique_ptr<OwnDriver> own;
    CCaliperDriver* driver = nullptr;
    HostChannelTable* table = nullptr;
};

}  // namespace kl58::test
