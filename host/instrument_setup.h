// The steps every run takes with its driver before frames flow: Setup (answered unattended with
// the instrument number, or by the operator), and waiting for the bring-up that Setup (or the
// field calibration window) started to run its course through the command link.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "host/driver_session.h"
#include "host/dialog_operator.h"

namespace kl58::host {

// A bring-up is 625 commands and two waits of 500 ms; this is ample.
inline constexpr std::chrono::milliseconds BRING_UP_TIMEOUT{60000};

// Runs Setup; `op` (null with an operator at the display) types `number` into the selection
// dialog and presses OK. Returns the texts of the message boxes Setup showed (none with an
// operator at the display). Throws HostError when Setup was cancelled, or when the driver refused
// the number.
std::vector<std::string> SetUpInstrument(DriverSession& session, DialogOperator* op, const std::string& number);

// Runs the event loop until the driver has nothing more to send. Throws HostError when that
// takes longer than BRING_UP_TIMEOUT.
void WaitForBringUp(DriverSession& session);

}  // namespace kl58::host
