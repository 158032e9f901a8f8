#include "link/control_dlg.h"

#include "link/arm_drive.h"
#include "link/command_sequencer.h"
#include "kl58platform/c_numbers.h"
#include "kl58platform/race_annotations.h"
#include "res/dialogs.h"

namespace kl58 {

namespace {
// Both currents are shown without decimals, rounded.
std::string Shown(float value) { return platform::NumberTextFixed(value, 0); }
}  // namespace

CControlDlg::CControlDlg() : Dialog(IDD_CONTROL)
{
    OnButton(IDC_ARM_OPEN, [this] { OnArmOpen(); });
    OnButton(IDC_ARM_CLOSE, [this] { OnArmClose(); });
    OnButton(IDC_ARM_CANCEL, [this] { OnArmCancel(); });
    OnMessage(UM_TOOLCURRENT, [this] { return OnToolCurrent(); });
    OnMessage(UM_LIMITCURRENT, [this] { return OnLimitCurrent(); });
    platform::DeclareAtomicVariable(&m_toolCurrent, sizeof m_toolCurrent);
}

CControlDlg::~CControlDlg() = default;

// The buttons act at any moment: a sequence under way is replaced.
void CControlDlg::StartMotion(int32_t direction)
{
    m_armDirection = direction;
    m_driver->SendStopBlock(SEQ_ARM_REQUESTED);
}

void CControlDlg::OnArmOpen() { StartMotion(ARM_OPEN); }
void CControlDlg::OnArmClose() { StartMotion(ARM_CLOSE); }

// The next poll ends the motion; nothing is sent now.
void CControlDlg::OnArmCancel() { m_armDirection = ARM_NONE; }

int32_t CControlDlg::OnToolCurrent()
{
    SetControlText(IDC_TOOL_CURRENT, Shown(m_toolCurrent.load(std::memory_order_relaxed)));
    return 1;
}

int32_t CControlDlg::OnLimitCurrent()
{
    SetControlText(IDC_LIMIT_CURRENT, Shown(m_limitCurrent));
    return 1;
}

}  // namespace kl58
