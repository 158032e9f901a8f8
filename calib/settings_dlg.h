// The instrument selection dialog (resource 129): the instrument number, typed or picked from the
// numbers the calibration library knows, and a hidden filter constant.
#pragma once

#include <string>

#include "kl58platform/dialog.h"

namespace kl58 {

enum SettingsDlgId : int32_t {
    IDC_NUMBER = 1004,           // combo box of instrument numbers
    IDC_FILTER_CONSTANT = 1013,  // hidden edit
};

class CSettingsDlg final : public platform::Dialog {
public:
    CSettingsDlg();

    std::string m_number;           // code page 1251
    float m_filterConstant = 0.0f;  // exchanged with the hidden edit, used nowhere else

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange& dx) override;
};

}  // namespace kl58
