/*
 * Builds the console's longer texts: the journal's heading, the module's version and the wording
 * of a failure. ProblemText picks the advice by the exception's type and falls back to Shown for
 * the others.
 */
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
    // The four values go into one arg call, which fills the places in a single pass: a well named
    // "A%2" stays as typed, where chained calls would replace its %2.
    return ConsoleText::tr("Journal of the pass: well %1, instrument %2 № %3, driver module version %4\n")
        .arg(well.empty() ? ConsoleText::tr("not named") : Utf8(well), Utf8(type), Utf8(number), ModuleVersion(module));
}

QString ProblemText(const std::exception& e)
{
    // The pointer form of the cast gives null for other exceptions instead of throwing, so they
    // fall through to the plain "error: " text.
    if (const auto* uncalibrated = dynamic_cast<const InstrumentUncalibrated*>(&e)) {
        // Setup's window can be left with its number field empty (the calibration library gave
        // it no numbers to choose from).
        if (uncalibrated->Number().empty()) {
            return ConsoleText::tr("no instrument number was chosen in Setup, so no calibration could be loaded: %1.\n"
                                   "Choose the instrument's number in Instrument… (the calibration library must be "
                                   "reachable), or calibrate it first: Calibrate… in the Instrument menu.")
                .arg(uncalibrated->Reason().Shown());
        }
        // Here the number is known, so the advice starts with calibrating; Instrument… comes
        // second because it loads what the calibration saved.
        return ConsoleText::tr("instrument %1 has no usable calibration: %2.\nCalibrate it first: Calibrate… in the "
                           "Instrument menu, then Instrument… loads the coefficients it saved.")
            .arg(Utf8(uncalibrated->Number()), uncalibrated->Reason().Shown());
    }
    return ConsoleText::tr("error: ") + Shown(e);
}

QString Shown(const std::exception& e) { return TextOf(e).Shown(); }

}  // namespace kl58::host
