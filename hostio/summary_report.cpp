#include "hostio/summary_report.h"

#include "kl58platform/c_numbers.h"

namespace kl58::host {
namespace {

// Numbers with the decimal point, whatever the process's locale.
std::string Fixed(double value, int decimals) { return platform::NumberTextFixed(value, decimals); }
std::string Count(long long value) { return std::to_string(value); }

}  // namespace

std::string SummaryReport(const CaliperFigures& f, const CaliperSummaryOptions& options)
{
    std::string out = "summary:\n";
    out += "  depth range        " + Fixed(f.topM, 3) + " - " + Fixed(f.bottomM, 3) + " m (" +
           Count(static_cast<long long>(f.rows)) + " rows)\n";
    if (f.skippedRows) out += "  rows without values " + Count(static_cast<long long>(f.skippedRows)) + "\n";
    out += "  diameter           min " + Fixed(f.diameterMm.minimum, 1) + ", max " + Fixed(f.diameterMm.maximum, 1) +
           ", mean " + Fixed(f.diameterMm.mean, 1) + " mm\n";
    out += "  hole size          min " + Fixed(f.holeSizeMm.minimum, 1) + ", max " + Fixed(f.holeSizeMm.maximum, 1) +
           ", mean " + Fixed(f.holeSizeMm.mean, 1) + " mm (bit " + Fixed(options.bitSizeMm, 1) + " mm)\n";
    out += "  largest ovality    " + Fixed(f.ovalityMm.maximum, 1) + " mm\n";
    if (f.washouts.empty()) {
        out += "  washouts           none (more than " + Fixed(options.washoutThresholdMm, 1) +
               " mm over the bit size)\n";
    } else {
        out += "  washouts           " + Count(static_cast<long long>(f.washouts.size())) + " (more than " +
               Fixed(options.washoutThresholdMm, 1) + " mm over the bit size):\n";
        for (const WashoutInterval& w : f.washouts) {
            out += "    " + Fixed(w.topM, 3) + " - " + Fixed(w.bottomM, 3) + " m, up to " +
                   Fixed(w.largestHoleSizeMm, 1) + " mm at " + Fixed(w.largestAtM, 3) + " m\n";
        }
    }
    out += "  hole volume        " + Fixed(f.volumeM3, 4) + " m3 (bit size " + Fixed(f.bitVolumeM3, 4) +
           " m3, excess " + Fixed(f.volumeM3 - f.bitVolumeM3, 4) + " m3)\n";
    if (f.bridgedM > 0.0) {
        out += "                     of which " + Fixed(f.bridgedM, 1) +
               " m without values, bridged between the rows around them\n";
    }
    return out;
}

}  // namespace kl58::host
