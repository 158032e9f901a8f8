/*
 * Folds caliper rows one at a time into sums, extremes, a trapezoid volume and washout intervals,
 * and turns these into finished figures on request. Add does the work and keeps just the last
 * finite row and its area, so rows must come in log order; logging up or down gives the same
 * volume, as lengths are taken without sign. Figures changes nothing, so it may be called midway
 * and more rows added afterwards.
 */
#include "hostio/caliper_summary.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kl58::host {
namespace {

constexpr double MM2_PER_M2 = 1e6;

double Profile13(const CaliperRow& row) { return row.radiiMm[0] + row.radiiMm[2]; }
double Profile24(const CaliperRow& row) { return row.radiiMm[1] + row.radiiMm[3]; }

bool Finite(const CaliperRow& row)
{
    // One bad channel drops the whole row: a NaN added to a running sum would stay there for good.
    return std::isfinite(row.depthM) && std::isfinite(row.diameterMm) &&
           std::all_of(row.radiiMm.begin(), row.radiiMm.end(), [](double r) { return std::isfinite(r); });
}

double CircleAreaM2(double diameterMm)
{
    return std::numbers::pi / 4.0 * diameterMm * diameterMm / MM2_PER_M2;
}

}  // namespace

double HoleSizeMm(const CaliperRow& row)
{
    return (Profile13(row) + Profile24(row)) / 2.0;
}

double OvalityMm(const CaliperRow& row)
{
    return std::fabs(Profile13(row) - Profile24(row));
}

double CrossSectionMm2(const CaliperRow& row)
{
    return std::numbers::pi / 4.0 * Profile13(row) * Profile24(row);
}

void CaliperSummary::Running::Take(double value, bool first)
{
    sum += value;
    // The first value seeds both extremes; otherwise the initial 0.0 would stand as the minimum of
    // positive sizes.
    e.minimum = first ? value : std::min(e.minimum, value);
    e.maximum = first ? value : std::max(e.maximum, value);
}

CaliperSummary::CaliperSummary(const CaliperSummaryOptions& options) : m_options(options) {}

void CaliperSummary::Add(const CaliperRow& row)
{
    if (!Finite(row)) {
        ++m_skipped;
        return;
    }
    const bool first = m_rows == 0;
    ++m_rows;
    m_top = first ? row.depthM : std::min(m_top, row.depthM);
    m_bottom = first ? row.depthM : std::max(m_bottom, row.depthM);
    const double holeSize = HoleSizeMm(row);
    m_diameter.Take(row.diameterMm, first);
    m_holeSize.Take(holeSize, first);
    m_ovality.Take(OvalityMm(row), first);

    const double area = CrossSectionMm2(row) / MM2_PER_M2;
    if (m_previous) {
        const double length = std::fabs(row.depthM - m_previous->depthM);
        m_volume += length * (area + m_previousArea) / 2.0;
        m_lengthM += length;
        // Rows a step apart are neighbours; a half step more means depths without values between,
        // where no washout is known to go on.
        if (m_options.stepM > 0.0 && length > m_options.stepM * 1.5) {
            // With a step of 0.1 m, rows 0.5 m apart bridge 0.4 m, while rows 0.14 m apart bridge
            // nothing. The flag is cleared before the washout test below, so a washed-out row
            // after the gap opens a new interval.
            m_bridgedM += length - m_options.stepM;
            m_inWashout = false;
        }
    }
    m_previous = row;
    m_previousArea = area;

    if (holeSize > m_options.bitSizeMm + m_options.washoutThresholdMm) {
        // A new interval starts as this single row, and the updates below then leave it unchanged.
        if (!m_inWashout) m_washouts.push_back({row.depthM, row.depthM, holeSize, row.depthM});
        WashoutInterval& w = m_washouts.back();
        w.topM = std::min(w.topM, row.depthM);
        w.bottomM = std::max(w.bottomM, row.depthM);
        if (holeSize > w.largestHoleSizeMm) {
            w.largestHoleSizeMm = holeSize;
            w.largestAtM = row.depthM;
        }
        m_inWashout = true;
    } else {
        m_inWashout = false;
    }
}

CaliperFigures CaliperSummary::Figures() const
{
    CaliperFigures f;
    f.rows = m_rows;
    f.skippedRows = m_skipped;
    // Leaves the figures at zero and keeps finish from dividing by no rows.
    if (m_rows == 0) return f;
    f.topM = m_top;
    f.bottomM = m_bottom;
    const auto finish = [this](const Running& r) {
        Extremes e = r.e;
        e.mean = r.sum / static_cast<double>(m_rows);
        return e;
    };
    f.diameterMm = finish(m_diameter);
    f.holeSizeMm = finish(m_holeSize);
    f.ovalityMm = finish(m_ovality);
    f.volumeM3 = m_volume;
    f.bitVolumeM3 = CircleAreaM2(m_options.bitSizeMm) * m_lengthM;
    f.bridgedM = m_bridgedM;
    f.washouts = m_washouts;
    return f;
}

}  // namespace kl58::host
