/*
 * Lays out the figures of a caliper evaluation as text, a heading and then one labelled line after
 * another; the washouts come already found, and the bit size and threshold from the options are
 * only printed beside them.
 */
#include "host/summary_report.h"

#include "host/c_number.h"

namespace kl58::host {
namespace {

// Numbers with the decimal point, whatever the process's locale.
std::string Line(const char* format, auto... values) { return CFormat(format, values...) + "\n"; }

}  // namespace

std::string SummaryReport(const CaliperFigures& f, const CaliperSummaryOptions& options)
{
    std::string out = "summary:\n";
    // The row counts are cast because %lld reads a long long, whatever integer type the figures
    // use.
    out += Line("  depth range        %.3f - %.3f m (%lld rows)", f.topM, f.bottomM, static_cast<long long>(f.rows));
    if (f.skippedRows) out += Line("  rows without values %lld", static_cast<long long>(f.skippedRows));
    out += Line("  diameter           min %.1f, max %.1f, mean %.1f mm", f.diameterMm.minimum, f.diameterMm.maximum,
                f.diameterMm.mean);
    out += Line("  hole size          min %.1f, max %.1f, mean %.1f mm (bit %.1f mm)", f.holeSizeMm.minimum,
                f.holeSizeMm.maximum, f.holeSizeMm.mean, options.bitSizeMm);
    out += Line("  largest ovality    %.1f mm", f.ovalityMm.maximum);
    if (f.washouts.empty()) {
        out += Line("  washouts           none (more than %.1f mm over the bit size)", options.washoutThresholdMm);
    } else {
        out += Line("  washouts           %zu (more than %.1f mm over the bit size):", f.washouts.size(),
                    options.washoutThresholdMm);
        for (const WashoutInterval& w : f.washouts) {
            out += Line("    %.3f - %.3f m, up to %.1f mm at %.3f m", w.topM, w.bottomM, w.largestHoleSizeMm,
                        w.largestAtM);
        }
    }
    // The excess is the hole's volume less that of a hole at bit size: 1.2500 and 1.0000 m3 give
    // 0.2500, and a hole smaller than the bit gives a negative figure.
    out += Line("  hole volume        %.4f m3 (bit size %.4f m3, excess %.4f m3)", f.volumeM3, f.bitVolumeM3,
                f.volumeM3 - f.bitVolumeM3);
    return out;
}

}  // namespace kl58::host
