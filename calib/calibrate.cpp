#include "calib/calibrate.h"

#include "calib/calib_mode_dlg.h"
#include "calib/coefficient_entry.h"
#include "calib/field_calib_dlg.h"
#include "calib/ring_recorder.h"
#include "res/dialogs.h"

namespace kl58 {

namespace {

// A fresh set of sample buffers for this opening, then the window. The set is replaced only
// while the window is closed, when "Закрыть" has ended any recording, so frame conversion no
// longer writes the set that is released here.
void OpenFieldCalibration(CFieldCalibDlg& window, FieldCalibPort& port)
{
    if (window.IsWindowOpen()) {
        // One window per driver: a second request shows the open one and allocates nothing.
        window.BringToFront();
        return;
    }
    // Without buffers no ring could be recorded: the window stays closed.
    if (!port.Recorder().Renew()) return;
    window.m_driver = &port;
    // A window that cannot be created changes nothing more; the host hears 0 all the same.
    window.Create();
}

}  // namespace

int32_t Calibrate(CFieldCalibDlg& window, FieldCalibPort& port)
{
    platform::ResourceScope scope(DriverResources());
    CCalibModeDlg mode;
    // A dialog that cannot be shown counts as the field calibration.
    if (mode.DoModal() == CHOICE_ENTRY) {
        RunCoefficientEntry();
        return 1;
    }
    OpenFieldCalibration(window, port);
    return 0;
}

// The end is sent, not posted, once the frame no longer touches the buffers: they are the
// window's until it returns.
void Accumulate(CFieldCalibDlg& window, RingRecorder& recorder, const float radii[ARM_COUNT])
{
    if (recorder.Store(radii) == RingStep::Complete) window.SendMessage(UM_RECORDDONE);
}

}  // namespace kl58
