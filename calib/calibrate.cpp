// Calibrate: the operator chooses between typing coefficients into the calibration library and a
// field calibration with two rings; and Accumulate, which stores the radii of each frame of a ring
// recording.
#include <cstdlib>
#include <thread>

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
    // Recording is off while the window is closed; a frame that saw it on just before it went
    // off may still be storing into the old set, on another thread: wait for it to finish.
    while (driver.m_accumulating.load() != 0) std::this_thread::yield();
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
//
// The buffers are touched only between announcing this frame in m_accumulating and withdrawing it,
// and only if recording is still on once announced: the window thread turns recording off before
// it waits for m_accumulating to fall to 0 and releases a set (both in sequentially consistent
// order), so the two never overlap. The end is sent after the frame is withdrawn.
void CCaliperDriver::Accumulate()
{
    m_accumulating.fetch_add(1);
    if (!m_recording.load()) {
        m_accumulating.fetch_sub(1);
        return;
    }
    const int32_t stored = m_sampleCount.load();
    if (stored < SAMPLES_PER_RING) {
        for (int arm = 0; arm < ARM_COUNT; ++arm) m_sampleBuffers[arm][stored] = m_radii[arm];
        m_sampleCount.store(stored + 1);
        m_accumulating.fetch_sub(1);
        return;
    }
    m_recording = 0;
    m_accumulating.fetch_sub(1);
    m_fieldCalibWnd.SendMessage(UM_RECORDDONE);
}

}  // namespace kl58
