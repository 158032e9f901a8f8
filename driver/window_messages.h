// The driver's private window messages; both parameters are always 0, the value to show is read
// from the window object's field.
#pragma once

#include <cstdint>

namespace kl58 {

enum WindowMessage : int32_t {
    UM_TOOLCURRENT = 1034,   // to the control window: show m_toolCurrent
    UM_LIMITCURRENT = 1035,  // to the control window: show m_limitCurrent
    UM_RADII = 1036,         // to the field calibration window: show the displayed radii
    UM_RECORDDONE = 1037,    // to the field calibration window: a ring recording is complete (sent)
};

}  // namespace kl58
