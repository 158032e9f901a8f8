// The short summary printed at the end of a logging run: depth range, diameter figures, the
// largest ovality, the washed-out intervals and the volume of the hole.
#pragma once

#include <string>

#include "hostio/caliper_summary.h"

namespace kl58::host {

// Lines ending in "\n"; depths in metres, sizes in millimetres, volumes in cubic metres.
std::string SummaryReport(const CaliperFigures& figures, const CaliperSummaryOptions& options);

}  // namespace kl58::host
