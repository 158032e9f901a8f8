// The figures an operator reads off a caliper log when it is done: the depth range, the driver's
// diameter channel at its smallest, largest and on average, the hole size and ovality from the
// radii, the washed-out intervals and the volume of the hole. Rows are taken one at a time; memory
// grows only with the number of washed-out intervals.
//
// Hole size: the mean diameter (R1 + R2 + R3 + R4) / 2, not the driver's "diameter" channel, which
// is the root of the sum of the squared radii and reads high wherever the radii differ.
// Ovality: the larger profile less the smaller, max(R1 + R3, R2 + R4) - min(R1 + R3, R2 + R4).
// Washout: hole size above the bit size by more than the threshold.
// Volume: the cross-section taken as the ellipse with the two profiles as axes, area
// pi / 4 * P1 * P2 (exact for a round or an elliptic hole), integrated over depth with the
// trapezoid rule between consecutive rows.
// Rows holding a value that is not a finite number are counted and passed over; the trapezoid
// then joins the rows on either side of them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "hostio/caliper_row.h"

namespace kl58::host {

struct CaliperSummaryOptions {
    double bitSizeMm = 215.9;
    double washoutThresholdMm = 25.4;  // hole size this much above the bit size counts as washed out
    // The depth step of the rows: two rows taken further apart than this have depths between them
    // without values, which the volume bridges (bridgedM) and a washout does not span. 0: not
    // known, every two rows taken as neighbours.
    double stepM = 0.0;
};

struct WashoutInterval {
    double topM;              // the shallower end: the first or last washed-out row
    double bottomM;
    double largestHoleSizeMm;
    double largestAtM;
};

// Statistics over one quantity; zero when no row counted.
struct Extremes {
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;
};

struct CaliperFigures {
    int64_t rows = 0;         // rows taken into the figures
    int64_t skippedRows = 0;  // rows with a value that is not a finite number
    double topM = 0.0;        // the shallowest and deepest depth taken
    double bottomM = 0.0;
    Extremes diameterMm;      // the driver's diameter channel
    Extremes holeSizeMm;      // (R1 + R2 + R3 + R4) / 2
    Extremes ovalityMm;
    double volumeM3 = 0.0;    // of the hole between the first and the last row
    double bitVolumeM3 = 0.0; // of a hole of the bit size over the same length
    double bridgedM = 0.0;    // of that length, depth without values between two rows taken
    std::vector<WashoutInterval> washouts;  // in the order the log met them
};

class CaliperSummary {
public:
    explicit CaliperSummary(const CaliperSummaryOptions& options);

    void Add(const CaliperRow& row);
    CaliperFigures Figures() const;

    // The running figures a log picture draws as the rows arrive: the washouts met so far (the
    // last may still be open), the hole volume and the depth length it covers.
    const std::vector<WashoutInterval>& Washouts() const { return m_washouts; }
    double VolumeM3() const { return m_volume; }
    double LengthM() const { return m_lengthM; }

private:
    struct Running {
        double sum = 0.0;
        Extremes e;
        void Take(double value, bool first);
    };

    CaliperSummaryOptions m_options;
    int64_t m_rows = 0;
    int64_t m_skipped = 0;
    double m_top = 0.0;
    double m_bottom = 0.0;
    Running m_diameter;
    Running m_holeSize;
    Running m_ovality;
    double m_volume = 0.0;       // m^3
    double m_lengthM = 0.0;      // depth covered by the trapezoids
    double m_bridgedM = 0.0;     // of it, depth between rows further apart than the step
    std::optional<CaliperRow> m_previous;
    double m_previousArea = 0.0;  // m^2
    std::vector<WashoutInterval> m_washouts;
    bool m_inWashout = false;
};

// Hole size, ovality and ellipse area (mm^2) of one row.
double HoleSizeMm(const CaliperRow& row);
double OvalityMm(const CaliperRow& row);
double CrossSectionMm2(const CaliperRow& row);

}  // namespace kl58::host
