/*
 * Decides whether the coefficients the driver holds can measure, and words the refusal when they
 * cannot. The judgement runs through the channels, then Setup's messages, then the slopes parsed
 * from the driver's calibration text; the first test that fails gives the reason. The resulting
 * verdict feeds the advice text, which also looks at how the calibration library is registered.
 * Nothing is kept between calls.
 */
#include "host/calibration_verdict.h"

#include <algorithm>
#include <charconv>

#include "calibr/calib_library.h"
#include "kl58platform/com_runtime.h"

namespace kl58::host {

// On false, the slopes parsed before the failing one are already in `a`, so use the array only
// after true.
bool SlopesOfInfoText(const std::string& infoText, double (&a)[ARM_COUNT])
{
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        const std::string key = "a" + std::to_string(arm + 1) + " = ";
        const size_t at = infoText.find(key);
        if (at == std::string::npos) return false;
        const char* begin = infoText.data() + at + key.size();
        // from_chars ignores the locale and stops at the first character outside the number: "a1 =
        // 1.25" followed by a line break gives 1.25. It skips no blanks, so the key must include
        // the one after "=".
        const auto [end, error] = std::from_chars(begin, infoText.data() + infoText.size(), a[arm]);
        if (error != std::errc() || end == begin) return false;
    }
    return true;
}

CalibrationVerdict JudgeCalibration(const LogChannels& channels, const std::string& infoText,
                                    const std::vector<std::string>& setupMessages)
{
    CalibrationVerdict v;
    if (!channels.HasCaliper()) {
        v.reason = OperatorText::Say("Setup switched the calibrated radii off: the calibration store has no calibration for it");
        return v;
    }
    // Must come before the slopes: after a failed read the driver may still hold an earlier
    // instrument's nonzero slopes, which would pass the tests below.
    for (const std::string& message : setupMessages) {
        if (message.find(COEFFICIENTS_UNREADABLE) != std::string::npos) {
            v.reason = OperatorText::Say("Setup could not read its coefficients (\"%1\")").Arg(message);
            return v;
        }
    }
    double a[ARM_COUNT] = {};
    if (!SlopesOfInfoText(infoText, a)) {
        v.reason = OperatorText::Say("the driver's calibration text names no slopes a1..a4");
        return v;
    }
    // One nonzero slope is enough to pass: 0, 0, 1.25, 0 counts as usable.
    if (std::all_of(std::begin(a), std::end(a), [](double x) { return x == 0.0; })) {
        v.reason = OperatorText::Say("every coefficient a1..a4 is 0: the coefficients measure nothing");
        return v;
    }
    v.usable = true;
    return v;
}

std::string UncalibratedAdvice(const std::string& number, const CalibrationVerdict& verdict)
{
    // A registration of the user's whose file is gone hides the installation's: no calibration
    // helps until it is mended.
    const platform::InprocRegistrations r = platform::QueryInprocRegistrations(CLSID_CalibLibrary);
    if (r.UserRegistrationStale()) {
        return "instrument " + number + " has no usable calibration: the calibration library cannot be "
               "reached, for your own registration of it names " + r.user + ", which is missing.\n"
               "Remove that registration (calibr unregister; the installation's then serves) or register a "
               "library that exists (calibr register LIBRARY); calibr status shows both.\n"
               "To log the raw readings without diameters, give --uncalibrated.";
    }
    // Only this branch quotes the verdict's reason.
    return "instrument " + number + " has no usable calibration: " + verdict.reason.English() +
           ".\nCalibrate it first: register the calibration library (calibr register), then run a field "
           "calibration (loghost calibrate --number " + number +
           ") or store its coefficients (calibr set КЛ-58-Р " + number +
           " a1 b1 a2 b2 a3 b3 a4 b4).\nTo log the raw readings without diameters, give --uncalibrated.";
}

}  // namespace kl58::host
