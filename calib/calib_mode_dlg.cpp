/*
 * Binds the mode choice to its dialog template, nothing more.
 */
#include "calib/calib_mode_dlg.h"

#include "res/dialogs.h"

namespace kl58 {

CCalibModeDlg::CCalibModeDlg() : Dialog(IDD_CALIB_MODE) {}

}  // namespace kl58
