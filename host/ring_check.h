// The check in the rings after a field calibration: with the saved record loaded by Setup, the
// tool stands in a ring and the driver converts frames in normal mode; per arm the
// median raw radius (instrument units) and the median calibrated radius (mm) of those frames.
// The residuals come from frames converted after the save, never from the coefficients.
#pragma once

#include <cstdint>
#include <functional>

#include "hostio/certificate.h"
#include "host/host_error.h"
#include "host/bench_tool.h"
#include "host/driver_session.h"
#include "host/ring_range.h"

namespace kl58::host {

inline constexpr int64_t CHECK_FRAMES = 512;  // as many as a ring recording takes

// Who watches a check as it goes: `taken` is told the frames of the check taken so far (from the
// event loop, never from inside a frame), and the check gives up (CheckCancelled) as soon as
// `cancelled` says so. Either may be empty.
struct CheckWatch {
    std::function<void(int64_t taken)> taken;
    std::function<bool()> cancelled;
};

class CheckCancelled : public HostError {
public:
    CheckCancelled() : HostError("the check in the rings was cancelled") {}
};

// Places the tool in the ring, lets the readings settle, converts CHECK_FRAMES frames and takes
// the medians. Throws HostError when the driver's channels do not hold the radii or the tool
// stops sending.
RingCheck CheckInRing(DriverSession& session, BenchTool& tool, double ringRadiusMm, double rateHz,
                      const CheckWatch& watch = {});

}  // namespace kl58::host
