// The reduced rows of one log, shared by every picture of it: the PNG, the PDF and the live view
// each read a layer of bins of their own size, and every layer is fed by the same rows with the
// same volume ticks, so the pictures cannot disagree about a depth. Rows come once, in the order
// the log has them, gap rows (every value NULL) included: their NULLs break the curves.
//
// Threads: one. The layers are added before the first row; a reader may keep the log (and read
// its layers) after the rows have stopped, when the summary it was given may be gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "hostio/caliper_summary.h"
#include "hostio/log_renderer.h"
#include "hostio/row_reducer.h"

namespace kl58::host {

class ReducedLog {
public:
    // The summary takes each row before this log does; its volume gives the ticks.
    ReducedLog(const CaliperSummary& summary, double casingMm);
    ReducedLog(const ReducedLog&) = delete;
    ReducedLog& operator=(const ReducedLog&) = delete;

    // A layer of bins of `metresPerBin` (maxBins 0: no limit, the reader drops the bins it has
    // drawn). The reference lives as long as this log.
    RowReducer& AddLayer(double metresPerBin, size_t maxBins);
    void Add(const CaliperRow& row);
    int64_t Rows() const { return m_rows; }

private:
    const CaliperSummary& m_summary;
    LogTicks m_ticks;
    std::deque<RowReducer> m_layers;  // a deque: a layer handed out never moves
    int64_t m_rows = 0;
};

}  // namespace kl58::host
