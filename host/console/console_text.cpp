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
        .arg(Utf8(well), Utf8(type), Utf8(number), ModuleVersion(module));
}

namespace {

// The verdict's fixed reasons, so that the translation carries them; a reason that quotes the
// driver's own text stays as it came.
[[maybe_unused]] constexpr const char* VERDICT_REASONS[] = {
    QT_TRANSLATE_NOOP("ConsoleText", "Setup switched the calibrated radii off: the calibration store has no calibration for it"),
    QT_TRANSLATE_NOOP("ConsoleText", "the driver's calibration text names no slopes a1..a4"),
    QT_TRANSLATE_NOOP("ConsoleText", "every coefficient a1..a4 is 0: the coefficients measure nothing"),
};

}  // namespace

QString ProblemText(const std::exception& e)
{
    if (const auto* uncalibrated = dynamic_cast<const InstrumentUncalibrated*>(&e)) {
        return ConsoleText::tr("instrument %1 has no usable calibration: %2.\nCalibrate it first: Calibrate… in the "
                           "Instrument menu, then Instrument… loads the coefficients it saved.")
            .arg(Utf8(uncalibrated->Number()), ConsoleText::tr(uncalibrated->Reason().c_str()));
    }
    return ConsoleText::tr("error: ") + Utf8(e.what());
}

}  // namespace kl58::host
