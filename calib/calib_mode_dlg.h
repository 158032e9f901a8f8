// The calibration mode choice (resource 134): typing coefficients into the calibration library or
// a field calibration with two rings. Its first button and Enter choose the entry, its second
// button, Esc and the close box the field calibration.
#pragma once

#include <cstdint>

#include "kl58platform/dialog.h"

namespace kl58 {

enum CalibChoice : int32_t {
    CHOICE_ENTRY = 0,  // enter coefficients through the calibration library
    CHOICE_FIELD = 1,  // field calibration with two rings
};

class CCalibModeDlg final : public platform::Dialog {
public:
    CCalibModeDlg();

protected:
    // No fields to read: each command ends the dialog with its choice at once.
    void OnOK() override { EndDialog(CHOICE_ENTRY); }
    void OnCancel() override { EndDialog(CHOICE_FIELD); }
};

}  // namespace kl58
