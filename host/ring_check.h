// The check in the rings after a field calibration: with the saved record loaded by Setup, the
// tool stands in a ring and the driver converts frames in normal mode; per arm the
// median raw radius (instrument units) and the median calibrated radius (mm) of those frames.
// The residuals come from frames converted after the save, never from the coefficients.
#pragma once

#include "hostio/certificate.h"
#include "host/bench_tool.h"
#include "host/driver_session.h"
#include "host/ring_range.h"

namespace kl58::host {

inline constexpr int64_t CHECK_FRAMES = 512;  // as many as a ring recording takes

// Places the tool in the ring, lets the readings settle, converts CHECK_FRAMES frames and takes
// the medians. Throws HostError when the driver's channels do not hold the radii or the tool
// stops sending.
RingCheck CheckInRing(DriverSession& session, BenchTool& tool, double ringRadiusMm, double rateHz);

}  // namespace kl58::host
