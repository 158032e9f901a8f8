/*
 * Sorts log rows into bins of equal depth and widens the lowest and highest value of each curve as
 * rows arrive. The bins form one unbroken run in a deque that starts at bin number m_first, so it
 * can grow at either end for logs taken upwards or downwards. When the run passes its limit,
 * neighbouring bins are merged and the bin depth doubles; bins already drawn can be dropped from
 * either end.
 */
#include "hostio/row_reducer.h"

#include <algorithm>
#include <cmath>

namespace kl58::host {
namespace {

// Depths logged at whole multiples of the bin's depth land in their own bin although the
// division leaves them a hair below it (1090.1 / 0.1 = 10900.99999...).
constexpr double BIN_BOUNDARY_SLACK = 1e-6;  // bins

// Plain division rounds towards zero, so negative numbers need their own branch: -3 gives -2, not
// -1, and bins -4 and -3 stay a pair.
int64_t FloorHalf(int64_t n) { return n >= 0 ? n / 2 : -((-n + 1) / 2); }

}  // namespace

void ReducedCurve::Take(double value)
{
    if (!std::isfinite(value)) {
        nullSeen = true;
        return;
    }
    const auto v = static_cast<float>(value);
    if (!Has()) {
        lo = hi = v;
    } else {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

void ReducedCurve::Merge(const ReducedCurve& other)
{
    nullSeen = nullSeen || other.nullSeen;
    if (!other.Has()) return;
    if (!Has()) {
        lo = other.lo;
        hi = other.hi;
        return;
    }
    lo = std::min(lo, other.lo);
    hi = std::max(hi, other.hi);
}

void VolumeMark::Merge(const VolumeMark& other)
{
    // The larger tick wins; of two alike, the one further into the log.
    if (other.tick > tick || (other.tick == tick && other.tick != TICK_NONE && other.volumeM3 > volumeM3)) *this = other;
}

void ReducedRow::Merge(const ReducedRow& other)
{
    for (int c = 0; c < CURVE_COUNT; ++c) curves[c].Merge(other.curves[c]);
    hole.Merge(other.hole);
    annulus.Merge(other.annulus);
    taken = taken || other.taken;
}

RowReducer::RowReducer(double metresPerBin, size_t maxBins) : m_metresPerBin(metresPerBin), m_maxBins(maxBins) {}

int64_t RowReducer::BinOf(double depthM) const
{
    return static_cast<int64_t>(std::floor(depthM / m_metresPerBin + BIN_BOUNDARY_SLACK));
}

int64_t RowReducer::IndexOf(double depthM) const
{
    const int64_t i = BinOf(depthM) - m_first;
    return i >= 0 && i < static_cast<int64_t>(m_bins.size()) ? i : -1;
}

void RowReducer::Add(const CaliperRow& row, const VolumeMark& hole, const VolumeMark& annulus)
{
    if (!std::isfinite(row.depthM)) return;
    int64_t bin = BinOf(row.depthM);
    if (m_bins.empty()) {
        m_bins.emplace_back();
        m_first = bin;
    }
    // Depths skipped between rows get empty bins with taken left false, so that position and bin
    // number keep matching.
    while (bin < m_first) {
        m_bins.emplace_front();
        --m_first;
    }
    while (bin >= m_first + static_cast<int64_t>(m_bins.size())) m_bins.emplace_back();
    while (m_maxBins > 0 && m_bins.size() > m_maxBins) {
        Halve();
        // Halving has doubled the bin depth, so the old bin number no longer fits.
        bin = BinOf(row.depthM);
    }

    ReducedRow& r = m_bins[static_cast<size_t>(bin - m_first)];
    r.taken = true;
    const auto& mm = row.radiiMm;
    for (int arm = 0; arm < ARM_COUNT; ++arm) r.curves[CURVE_R1 + arm].Take(mm[arm]);
    r.curves[CURVE_D13].Take(mm[0] + mm[2]);
    r.curves[CURVE_D24].Take(mm[1] + mm[3]);
    // Half the sum is the mean of the two diameters: radii 100, 110, 120 and 130 give 220, 240 and
    // 230. One missing radius breaks this curve and its own diameter, but not the other diameter.
    r.curves[CURVE_DMEAN].Take((mm[0] + mm[1] + mm[2] + mm[3]) / 2.0);
    r.hole.Merge(hole);
    r.annulus.Merge(annulus);
}

void RowReducer::Halve()
{
    std::deque<ReducedRow> halved;
    const int64_t first = FloorHalf(m_first);
    for (size_t i = 0; i < m_bins.size(); ++i) {
        // Pairs follow the bin numbers, not the positions: bins 3, 4 and 5 become bin 1 (from 3)
        // and bin 2 (from 4 and 5).
        const int64_t target = FloorHalf(m_first + static_cast<int64_t>(i)) - first;
        if (static_cast<int64_t>(halved.size()) <= target) halved.emplace_back();
        halved.back().Merge(m_bins[i]);
    }
    m_bins.swap(halved);
    m_first = first;
    m_metresPerBin *= 2.0;
}

void RowReducer::DropAbove(double depthM)
{
    // TopOf(1) is the bottom edge of the front bin.
    while (!m_bins.empty() && TopOf(1) <= depthM + BIN_BOUNDARY_SLACK * m_metresPerBin) {
        m_bins.pop_front();
        ++m_first;
    }
}

void RowReducer::DropBelow(double depthM)
{
    while (!m_bins.empty() && TopOf(m_bins.size() - 1) >= depthM - BIN_BOUNDARY_SLACK * m_metresPerBin) m_bins.pop_back();
}

}  // namespace kl58::host
