// Rows of a caliper log reduced, as they arrive, to one bin per drawn row of a picture: for each
// curve the smallest and the largest value that fell into it, so a spike between two drawn rows
// is never lost. With a limit on the bins, the reducer halves its resolution (neighbouring bins
// merged in pairs) whenever the log outgrows it, so memory stays bounded whatever the log's length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "hostio/caliper_row.h"

namespace kl58::host {

// The curves a log picture draws, each reduced on its own.
enum ReducedCurveId : int {
    CURVE_R1,
    CURVE_R2,
    CURVE_R3,
    CURVE_R4,
    CURVE_D13,    // R1 + R3, mm
    CURVE_D24,    // R2 + R4, mm
    CURVE_DMEAN,  // (R1 + R2 + R3 + R4) / 2, mm: the hole size
    CURVE_COUNT,
};

// Volume ticks: one for every 0.1 m3 of volume passed, a large one for every 1 m3.
enum VolumeTick : uint8_t { TICK_NONE = 0, TICK_SMALL = 1, TICK_LARGE = 2 };

// A tick and the volume it marks (m3 from the start of the log).
struct VolumeMark {
    VolumeTick tick = TICK_NONE;
    float volumeM3 = 0.0f;
    void Merge(const VolumeMark& other);
};

struct ReducedCurve {
    float lo = 1.0f;   // mm; lo > hi: no value in the bin
    float hi = -1.0f;
    bool nullSeen = false;  // a row of the bin had no value for this curve: the curve breaks here
    bool Has() const { return lo <= hi; }
    float Mid() const { return (lo + hi) / 2.0f; }
    void Take(double value);
    void Merge(const ReducedCurve& other);
};

struct ReducedRow {
    std::array<ReducedCurve, CURVE_COUNT> curves;
    VolumeMark hole;     // the largest hole volume tick that fell into the bin
    VolumeMark annulus;  // the same for the annular volume
    bool taken = false;               // a row fell into the bin
    void Merge(const ReducedRow& other);
};

class RowReducer {
public:
    // maxBins 0: no limit (the caller drops bins it has drawn).
    RowReducer(double metresPerBin, size_t maxBins);

    // Values that are not finite numbers mark a break in their curve. Depths that are not
    // finite are left out.
    void Add(const CaliperRow& row, const VolumeMark& hole = {}, const VolumeMark& annulus = {});

    double MetresPerBin() const { return m_metresPerBin; }
    bool Empty() const { return m_bins.empty(); }
    size_t Size() const { return m_bins.size(); }
    // Depth of the top edge of bin i (0 = the shallowest kept).
    double TopOf(size_t i) const { return static_cast<double>(m_first + static_cast<int64_t>(i)) * m_metresPerBin; }
    double TopM() const { return TopOf(0); }
    double BottomM() const { return TopOf(m_bins.size()); }
    const ReducedRow& At(size_t i) const { return m_bins[i]; }
    // The bin holding a depth, or -1 when it lies outside the bins kept.
    int64_t IndexOf(double depthM) const;

    // Forget the bins that lie wholly above (below) a depth: they have been drawn.
    void DropAbove(double depthM);
    void DropBelow(double depthM);

private:
    int64_t BinOf(double depthM) const;
    void Halve();

    double m_metresPerBin;
    size_t m_maxBins;
    std::deque<ReducedRow> m_bins;
    int64_t m_first = 0;  // bin number of m_bins.front(): depth / m_metresPerBin, rounded down
};

}  // namespace kl58::host
