#include "calib/settings_dlg.h"

#include "calib/number_list.h"
#include "res/dialogs.h"

namespace kl58 {

CSettingsDlg::CSettingsDlg() : Dialog(IDD_SETTINGS) {}

// The list relies on the host having initialised the component runtime on its thread: the
// dialog opens before Setup initialises it. A list that cannot be filled stays empty, silently.
bool CSettingsDlg::OnInitDialog()
{
    for (const std::string& number : ReadInstrumentNumbers()) {
        const int32_t index = ComboAddString(IDC_NUMBER, number);
        if (number == m_number) ComboSetCurSel(IDC_NUMBER, index);
    }
    UpdateData(false);
    return true;
}

void CSettingsDlg::DoDataExchange(platform::DataExchange& dx)
{
    dx.ComboText(IDC_NUMBER, m_number);
    dx.Float(IDC_FILTER_CONSTANT, m_filterConstant);
}

}  // namespace kl58
