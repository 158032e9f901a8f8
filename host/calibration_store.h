// Reads one instrument's coefficients and calibration date back from the calibration library,
// through its component interface, as any client of the library reads them: the certificate
// shows the store's own numbers, never the ones a window displayed.
#pragma once

#include <optional>
#include <string>

#include "hostio/certificate.h"

namespace kl58::host {

struct StoredCalibration {
    ArmCoefficients coefficients;
    QDateTime date;  // local time; invalid when the record has no date
};

// `instrumentNumber` is UTF-8. nullopt when the library cannot be reached or holds no complete
// calibration for the number (all eight coefficients), and for a number the driver refuses too:
// longer than 99 characters or with a character outside code page 1251. The calling thread must
// have initialised the component runtime.
std::optional<StoredCalibration> ReadStoredCalibration(const std::string& instrumentNumber);

}  // namespace kl58::host
