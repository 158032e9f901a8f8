// Which of the driver's channels go into the log, and where the caliper's own channels stand
// among them: the records the driver has switched on, in table order, as LAS curves with the
// driver's mnemonics (see CurveMnemonic), unit codes and descriptions, and the digits of its
// display format.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hostio/caliper_row.h"
#include "kl58r/tool_protocol.h"
#include "host/channel_table.h"
#include "hostio/las_writer.h"

namespace kl58::host {

// The diameter channel of a caliper, by the mnemonic LAS files give it.
inline constexpr std::string_view DIAMETER_MNEMONIC = "CALI";

struct LogChannels {
    std::vector<int32_t> records;   // table index of each logged channel, in curve order
    std::vector<LasChannel> curves; // one per record
    // Positions among the curves of the four calibrated radii and of the diameter; -1 when the
    // driver has them switched off (an instrument without calibration).
    std::array<int32_t, ARM_COUNT> radii{-1, -1, -1, -1};
    int32_t diameter = -1;
    // Table index of the first calibrated radius channel, on or off: the one whose calibration
    // text the driver gives; -1 when the driver has none.
    int32_t firstCalibrated = -1;
    // Positions among the curves of the channels in millimetres: the calibrated radii and what
    // the driver computes from them (profiles, diameter). They measure nothing without a
    // calibration.
    std::vector<int32_t> calibratedCurves;

    bool HasCaliper() const;
};

// The driver's records from the table's first driver record to its channel count.
LogChannels PickLogChannels(const ChannelTable& table);

// A driver's mnemonic as a curve name that every LAS reader takes: letters, digits, '_' and '-',
// anything else (the "$" of "CAL1$") becoming '_'. The standard allows more, common readers do not.
std::string CurveMnemonic(std::string_view mnemonic);

// Digits after the point of a printf format such as "%7.3f"; `fallback` when it names none.
int32_t FormatDecimals(std::string_view format, int32_t fallback);

}  // namespace kl58::host
