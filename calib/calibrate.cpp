// Calibrate: the operator chooses between typing coefficients into the calibration library and a
// field calibration with two rings; and Accumulate, which stores the radii of each frame of a ring
// recording.
#include <cstdlib>

#include "calib/calib_mode_dlg.h"
#include "calib/coefficient_entry.h"
#include "driver/caliper_driver.h"
#include "driver/window_messages.h"
#include "res/dialogs.h"

namespace kl58 {

namespace {

// A fresh set of sample buffers for this opening, then the window. The set is replaced only
// while the window is closed, when "Закрыть" has ended any recording, so frame conversion no
// longer writes the set that is released here.
void OpenFieldCalibration(CCaliperDriver& driver)
{
    CFieldCalibDlg& window = driver.m_fieldCalibWnd;
    if (window.IsWindowOpen()) {
        // One window per driver: a second request shows the open one and allocates nothing.
        window.BringToFront();
        return;
    }
    float* fresh[ARM_COUNT] = {};
    bool allocated = true;
    for (float*& buffer : fresh) {
        buffer = static_cast<float*>(std::malloc(sizeof(float) * SAMPLES_PER_RING));
        allocated = allocated && buffer;
    }
    if (!allocated) {
        // Without buffers no ring could be recorded: the window stays closed.
        for (float* buffer : fresh) std::free(buffer);
        return;
    }
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        std::free(driver.m_sampleBuffers[arm]);
        driver.m_sampleBuffers[arm] = fresh[arm];
    }
    window.m_driver = &driver;
    // A window that cannot be created changes nothing more; the host hears 0 all the same.
    window.Create();
}

}  // namespace

int32_t CCaliperDriver::Calibrate()
{
    platform::ResourceScope scope(DriverResources());
    CCalibModeDlg mode;
    // A dialog that cannot be shown counts as the field calibration.
    if (mode.DoModal() == CHOICE_ENTRY) {
        RunCoefficientEntry();
        return 1;
    }
    OpenFieldCalibration(*this);
    return 0;
}

// Frames 1 to 512 of a recording are stored; frame 513, shown but not stored, ends it. The end is
// sent, not posted: the window has sorted the samples before this frame's conversion returns.
void CCaliperDriver::Accumulate()
{
    const int32_t stored = m_sampleCount.load();
    if (stored < SAMPLES_PER_RING) {
        for (int arm = 0; arm < ARM_COUNT; ++arm) m_sampleBuffers[arm][stored] = m_radii[arm];
        m_sampleCount.store(stored + 1);
        return;
    }
    m_recording = 0;
    m_fieldCalibWnd.SendMessage(UM_RECORDDONE);
}

}  // namespace kl58
