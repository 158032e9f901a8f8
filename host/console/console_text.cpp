#include "host/console/console_text.h"

#include "host/pass_outputs.h"

namespace kl58::host {

QString ModuleVersion(const DriverModule& module)
{
    return module.Version().empty() ? ConsoleText::tr("not recorded") : Utf8(module.Version());
}

QString JournalHeading(const std::string& well, const std::string& type, const std::string& number,
                       const DriverModule& module)
{
    return ConsoleText::tr("Journal of the pass: well %1, instrument %2 № %3, driver module version %4\n")
        .arg(well.empty() ? ConsoleText::tr("not named") : Utf8(well), Utf8(type), Utf8(number), ModuleVersion(module));
}

QString ProblemText(const std::exception& e)
{
    if (const auto* uncalibrated = dynamic_cast<const InstrumentUncalibrated*>(&e)) {
        return ConsoleText::tr("instrument %1 has no usable calibration: %2.\nCalibrate it first: Calibrate… in the "
                           "Instrument menu, then Instrument… loads the coefficients it saved.")
            .arg(Utf8(uncalibrated->Number()), uncalibrated->Reason().Shown());
    }
    return ConsoleText::tr("error: ") + Shown(e);
}

QString Shown(const std::exception& e) { return TextOf(e).Shown(); }

}  // namespace kl58::host
