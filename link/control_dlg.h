// The arm control window (resource 132): the Open, Cancel and Close buttons of the arm drive and
// the tool and limit-switch currents. The object lives as long as its driver; its window exists
// from the first accepted Setup until the driver is destroyed, and the operator cannot close it.
#pragma once

#include <atomic>
#include <cstdint>

#include "kl58platform/dialog.h"

namespace kl58 {

class ArmDrivePort;

// The window's own messages; both parameters are always 0, the value to show is read from the
// window object's field.
enum ControlDlgMessage : int32_t {
    UM_TOOLCURRENT = 1034,   // show m_toolCurrent
    UM_LIMITCURRENT = 1035,  // show m_limitCurrent
};

enum ControlDlgId : int32_t {
    IDC_ARM_OPEN = 1014,
    IDC_ARM_CLOSE = 1015,
    IDC_ARM_CANCEL = 1016,
    IDC_TOOL_CURRENT = 1017,   // m_toolText
    IDC_LIMIT_CURRENT = 1018,  // m_limitText
};

class CControlDlg final : public platform::Dialog {
public:
    CControlDlg();
    ~CControlDlg() override;

    void OnArmOpen();
    void OnArmClose();
    void OnArmCancel();
    int32_t OnToolCurrent();
    int32_t OnLimitCurrent();

    ArmDrivePort* m_driver = nullptr;  // its driver's arm drive, set before the window is created
    int32_t m_armDirection = 0;          // ARM_OPEN, ARM_CLOSE or ARM_NONE
    float m_limitCurrent = 0.0f;         // limit-switch current last shown
    // Tool current last shown, instrument units; written by frame conversion, which may run on
    // another thread than the window.
    std::atomic<float> m_toolCurrent{0.0f};

protected:
    // Enter, Esc and the close box leave the window open.
    void OnOK() override {}
    void OnCancel() override {}

private:
    void StartMotion(int32_t direction);
};

}  // namespace kl58
