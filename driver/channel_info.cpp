// The calibration text the host may show beside the first calibrated radius channel.
#include "driver/caliper_driver.h"
#include "driver/channel_registration.h"
#include "kl58platform/code_page.h"
#include "kl58platform/ole_date.h"

namespace kl58 {

namespace {

// One text for the whole module, overwritten by every call on any driver; it lives until the
// module is unloaded.
struct ChannelInfoText {
    HostString text = {nullptr};
    ~ChannelInfoText() { HostStringFree(&text); }
};

HostString& ModuleChannelInfo()
{
    static ChannelInfoText info;
    return info.text;
}

}  // namespace

HostString* CCaliperDriver::GetChannelInfo(int32_t channelId)
{
    HostString& info = ModuleChannelInfo();
    HostStringAssign(&info, "");
    if (channelId != Record(ROW_CALIBRATED_RADIUS1).id) return &info;
    const bool dateValid = m_calibDate.status == DATE_VALID;
    // The date as code page 1251 can hold it (a character it cannot hold shows as '?'), so that
    // the whole text converts.
    const std::string date =
        dateValid ? platform::Utf8(platform::FormatOleDateCp1251(m_calibDate.value)) : "";
    // The host receives code page 1251.
    const std::string text =
        platform::Cp1251(BuildCalibInfoText(m_coefficients, dateValid, date, m_calibKind));
    HostStringAssignN(&info, text.data(), text.size());
    return &info;
}

}  // namespace kl58
