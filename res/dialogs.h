// The driver module's resources: its four dialog templates and its name.
#pragma once

#include "kl58platform/module_resources.h"

namespace kl58 {

enum DialogId : int32_t {
    IDD_SETTINGS = 129,     // instrument selection
    IDD_CONTROL = 132,      // arm control
    IDD_FIELD_CALIB = 133,  // field calibration
    IDD_CALIB_MODE = 134,   // calibration mode choice
};

const platform::ModuleResources* DriverResources();

}  // namespace kl58
