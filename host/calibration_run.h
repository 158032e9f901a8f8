// The field calibration run: the driver's field calibration window against the simulated tool.
// Unattended, the host does what the operator does: picks field calibration in the mode dialog,
// enters the instrument number and the ring radii, waits for the readings to settle, puts the
// tool in ring 1 and presses "Запись 1", waits for "Запись закончена", ring 2 and "Запись 2"
// likewise, reads the coefficients and presses "Сохранить" and "Закрыть". With --gui the operator
// does all that; the host puts the simulated tool into the ring whose record button is pressed.
#pragma once

#include "host/driver_module.h"
#include "host/host_error.h"
#include "host/host_options.h"

namespace kl58::host {

// Throws HostError when the calibration cannot be completed or the driver did not confirm that
// the coefficients were saved.
void RunFieldCalibration(const HostOptions& options, const DriverModule& module, const RunConsole& console);

}  // namespace kl58::host
