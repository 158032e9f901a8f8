/*
 * Selects the enabled driver records and turns them into LAS curves, noting where the radii, the
 * diameter and the millimetre curves stand. One pass over the table fills everything, with
 * `records` and `curves` growing together so that a position means the same channel in both. The
 * text helpers make names that readers accept and take the decimals from the display format.
 */
#include "host/log_channels.h"

#include <algorithm>
#include <charconv>

namespace kl58::host {
namespace {

constexpr int32_t DEFAULT_DECIMALS = 3;
constexpr char STAND_IN = '_';
constexpr const char* MILLIMETRE_UNIT_CODE = "MM";

}  // namespace

std::string CurveMnemonic(std::string_view mnemonic)
{
    std::string out(mnemonic);
    for (char& c : out) {
        if (!IsPlainMnemonicChar(c)) c = STAND_IN;
    }
    return out;
}

bool LogChannels::HasCaliper() const
{
    return diameter >= 0 && std::all_of(radii.begin(), radii.end(), [](int32_t p) { return p >= 0; });
}

int32_t FormatDecimals(std::string_view format, int32_t fallback)
{
    const size_t percent = format.find('%');
    if (percent == std::string_view::npos) return fallback;
    // The point is looked for after the percent sign. For "%7.3f" the parse starts at "3", stops
    // at "f" and gives 3; "%5d" has no point and gives the fallback.
    const size_t point = format.find('.', percent);
    if (point == std::string_view::npos) return fallback;
    int32_t digits = 0;
    const auto [end, error] = std::from_chars(format.data() + point + 1, format.data() + format.size(), digits);
    return error == std::errc() ? digits : fallback;
}

LogChannels PickLogChannels(const ChannelTable& table)
{
    LogChannels out;
    int arm = 0;
    for (int32_t i = table.Raw()->firstChannel; i < table.Count(); ++i) {
        const HostChannelRecord& r = table.Record(i);
        const bool calibrated = (r.flags & CHANNEL_CALIBRATED) != 0;
        // This stands before the enabled test, so the channel is found even when the driver has
        // its calibrated radii switched off.
        if (calibrated && out.firstCalibrated < 0) out.firstCalibrated = i;
        if (!r.enabled) continue;
        const auto position = static_cast<int32_t>(out.records.size());
        LasChannel curve;
        curve.mnemonic = CurveMnemonic(TextOf(r.mnemonic));
        curve.unitCode = TextOf(r.unitCode);
        // The raw and the calibrated radii share their names: the units tell them apart.
        const std::string units = TextOf(r.units);
        curve.description = TextOf(r.description) + (units.empty() ? "" : " (" + units + ")");
        curve.decimals = FormatDecimals(TextOf(r.format), DEFAULT_DECIMALS);
        if (curve.unitCode == MILLIMETRE_UNIT_CODE) out.calibratedCurves.push_back(position);
        // Places are filled in table order without gaps: with one of four radii off, the last
        // place stays -1 and HasCaliper is false.
        if (calibrated && arm < ARM_COUNT) out.radii[arm++] = position;
        // The driver's own mnemonic is compared, not the rewritten curve name, and the first match
        // is kept.
        if (TextOf(r.mnemonic) == DIAMETER_MNEMONIC && out.diameter < 0) out.diameter = position;
        out.records.push_back(i);
        out.curves.push_back(std::move(curve));
    }
    return out;
}

}  // namespace kl58::host
