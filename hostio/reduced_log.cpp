/*
 * Passes each row, with ticks worked out once for it, to every layer.
 */
#include "hostio/reduced_log.h"

namespace kl58::host {

ReducedLog::ReducedLog(const CaliperSummary& summary, double casingMm) : m_summary(summary), m_ticks(casingMm) {}

RowReducer& ReducedLog::AddLayer(double metresPerBin, size_t maxBins) { return m_layers.emplace_back(metresPerBin, maxBins); }

void ReducedLog::Add(const CaliperRow& row)
{
    ++m_rows;
    // Taken outside the loop: each call moves the tick state on.
    const RowTicks t = m_ticks.Next(m_summary);
    for (RowReducer& layer : m_layers) layer.Add(row, t.hole, t.annulus);
}

}  // namespace kl58::host
