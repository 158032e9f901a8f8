// The driver's twelve channels as it describes them in the host's channel table.
#pragma once

#include <cstdint>
#include <string>

namespace kl58 {

// Channel rows; the value array carries row n in cell firstChannel + 1 + n.
enum ChannelRow : int32_t {
    ROW_TOOL_CURRENT = 0,
    ROW_RADIUS1 = 1,            // rows 1..4: radii in instrument units
    ROW_CALIBRATED_RADIUS1 = 5, // rows 5..8: calibrated radii, mm
    ROW_PROFILE13 = 9,
    ROW_PROFILE24 = 10,
    ROW_DIAMETER = 11,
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
