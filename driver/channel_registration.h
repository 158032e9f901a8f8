// The driver's twelve channels as it describes them in the host's channel table.
#pragma once

#include <cstdint>
#include <string>

#include "kl58r/tool_driver.h"

namespace kl58 {

// Channel rows, as the boundary header names them; the value array carries row n in cell
// firstChannel + 1 + n.
enum ChannelRow : int32_t {
    ROW_TOOL_CURRENT = KL58R_ROW_TOOL_CURRENT,
    ROW_RADIUS1 = KL58R_ROW_RADIUS1,                        // rows 1..4: instrument units
    ROW_CALIBRATED_RADIUS1 = KL58R_ROW_CALIBRATED_RADIUS1,  // rows 5..8: calibrated radii, mm
    ROW_PROFILE13 = KL58R_ROW_PROFILE13,
    ROW_PROFILE24 = KL58R_ROW_PROFILE24,
    ROW_DIAMETER = KL58R_ROW_DIAMETER,
};

struct ChannelDescriptor {
    const char* name;  // UTF-8 in the source; the records receive code page 1251
    const char* units;
    const char* format;
    const char* mnemonic;
    const char* unitCode;
    const char* description;
    float scaleMin;
    float scaleMax;
    int32_t flags;
};

extern const ChannelDescriptor CHANNEL_DESCRIPTORS[12];

}  // namespace kl58
