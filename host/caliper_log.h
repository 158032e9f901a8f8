// The log of one run, built from the driver's converted frames: one row per depth step from the
// first depth to the last, handed in depth order to its consumers: the summary, the reduced rows
// that the PNG plot, the PDF log and a live view read, any consumer added, and the LAS file.
// A depth no frame came for is a gap row, every value NULL, handed on like any other: no consumer
// works the gaps out for itself. Memory does not grow with the number of frames.
//
// Rows by depth: every frame is converted, but a depth gets the values of the last frame taken
// there, so a tool that stands still (the lead-in while its readings settle) leaves one row with
// its settled values. A frame at a depth that lies off the step grid or behind the rows already
// written (the tool pulled back) is counted and left out.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "hostio/caliper_summary.h"
#include "hostio/las_writer.h"
#include "hostio/las_writer_thread.h"
#include "host/log_channels.h"
#include "hostio/log_pdf.h"
#include "hostio/log_picture.h"
#include "hostio/mnemonic_map.h"
#include "hostio/reduced_log.h"

namespace kl58::host {

// One depth row of the log as its consumers take it.
struct LogRow {
    int64_t depth;                   // counts of the LAS depth axis
    std::span<const double> values;  // one per curve, in the channels' order; NaN is NULL
    bool gap;                        // no frame came at this depth: every value is NaN
};

// What takes the rows of a log: every row once, in depth order, on the thread that feeds the log.
class RowConsumer {
public:
    virtual ~RowConsumer() = default;
    virtual void Take(const LogRow& row) = 0;
};

struct CaliperLogOptions {
    std::filesystem::path las;
    // `las` is a temporary file of the run's own (OutputFiles), renamed into place by the run: the
    // writer writes it where it stands instead of under a temporary name of its own.
    bool lasInPlace = false;
    std::filesystem::path png;  // empty: no plot
    std::filesystem::path pdf;  // empty: no PDF
    LasHeader header;           // everything but the curves, which come from the channels
    CaliperSummaryOptions summary;
    LogHeaderData plotHeader;   // the header of the plot and the PDF
    LogRenderOptions plot;
    // No usable calibration: the calibrated curves are written as NULL, and there is no plot and
    // no summary figures.
    bool uncalibrated = false;
    // Bounds of the log: rows from the first depth to the last (NULL rows of gaps included), and
    // the longest depth gap between two frames, in counts of the depth axis.
    int64_t maxRows = 2000000;
    int64_t maxGap = 100000;
    // The reduced rows are kept for a live view too, without a PNG or a PDF.
    bool keepReduced = false;
    // Called with each row (gap rows included) once the summary and the reduced rows have it.
    std::function<void(const CaliperRow&, const CaliperSummary&)> onRow;
    // The LAS rows formatted and written on a thread of their own (see LasWriterThread), for a run
    // that feeds its frames in bulk; a log fed frame by frame as they come keeps to one thread.
    bool writeOnThread = false;
    // Called between the long steps of Finish (the LAS completed, the picture drawn, each page of
    // the PDF): it may throw to give the log up, which then leaves no file.
    std::function<void()> betweenSteps;
    // The client's curve names (null: the LAS file's own). Throws MnemonicMapError from the
    // constructor when the map does not fit the channels.
    std::shared_ptr<const MnemonicMap> curveNames;
};

struct CaliperLogResult {
    int64_t rows = 0;  // of the LAS file: NULL rows that fill a gap counted too
    int64_t framesTaken = 0;
    int64_t framesOffGrid = 0;
    int64_t framesBehind = 0;
    std::optional<CaliperFigures> figures;  // with the caliper's channels in the log, calibrated
    // How long Finish waited for the LAS file to reach the disk.
    std::chrono::steady_clock::duration lasSync{};
};

class CaliperLog {
public:
    // Creates the LAS file (under a temporary name until Finish). Throws LasError.
    CaliperLog(const LogChannels& channels, const CaliperLogOptions& options);
    // A log not finished leaves no LAS file (see LasWriter).
    ~CaliperLog();
    CaliperLog(const CaliperLog&) = delete;
    CaliperLog& operator=(const CaliperLog&) = delete;

    // One more consumer of the rows, before the LAS file (call before the first Take).
    void AddConsumer(RowConsumer& consumer);

    // One converted frame: its depth in counts of the LAS depth axis and the array the driver
    // returned (cell 1 + i is the value of table record i).
    void Take(int64_t depth, const float* cells);

    // Throws HostError for a frame whose depth lies more than maxGap beyond the last one taken,
    // or that would make the log longer than maxRows rows.
    // Writes the last row, completes the LAS file, saves the plot and completes the PDF. Throws
    // LasError, or std::runtime_error when the plot or the PDF cannot be written.
    CaliperLogResult Finish();

    const std::filesystem::path& LasPath() const { return m_writer.Target(); }
    // What the log holds so far (the row still pending left out).
    const CaliperLogResult& Progress() const { return m_result; }
    // The reduced rows the pictures read; null for a log without them (uncalibrated, or no
    // picture asked for). A live view may keep them after the log has gone.
    const std::shared_ptr<ReducedLog>& Reduced() const { return m_reduced; }
    const CaliperSummary& Summary() const { return m_summary; }

private:
    // Hands the pending row on.
    void Flush();
    // Hands on the gap rows between the row last handed on and `row` (rows from the first depth).
    void FillGap(int64_t row);
    void Hand(const LogRow& row);
    // The pending row's values from the driver's array `cells` (NULL where uncalibrated).
    template <typename Value>
    void FillRow(Value* values, const float* cells) const;
    // The row into the summary (a gap row passed over), the reduced rows, the PDF and onRow.
    void Summarize(const LogRow& row);
    // Throw HostError when `depth` lies more than maxGap from the pending row, or when `row`
    // would make the log longer than maxRows. Inline: nearly every frame passes them.
    void CheckGap(int64_t depth) const
    {
        if (depth - m_pendingDepth > m_maxGap || m_pendingDepth - depth > m_maxGap) GapTooLong(depth);
    }
    void CheckRows(int64_t row, int64_t depth) const
    {
        if (row >= m_maxRows) TooManyRows(depth);
    }
    [[noreturn]] void GapTooLong(int64_t depth) const;
    [[noreturn]] void TooManyRows(int64_t depth) const;

    // What the writing thread writes row by row (the writer; the summary when it goes there)
    // stands on cache lines of its own, apart from what this thread writes frame by frame.
    static constexpr size_t CACHE_LINE = 64;

    LogChannels m_channels;
    alignas(CACHE_LINE) LasWriter m_writer;
    alignas(CACHE_LINE) std::unique_ptr<LasWriterThread> m_writerThread;  // stopped first of all by the destructor
    int64_t m_step;
    alignas(CACHE_LINE) CaliperSummary m_summary;  // before the pictures, which read it
    alignas(CACHE_LINE) std::shared_ptr<ReducedLog> m_reduced;
    std::unique_ptr<LogPicture> m_plot;
    std::unique_ptr<LogPdf> m_pdf;
    std::filesystem::path m_png;
    double m_metresPerCount;
    // Of the pending row: without a writing thread, or for the consumers on this thread.
    std::vector<double> m_values;
    std::vector<double> m_gapValues;  // NaN in every curve
    // In the order they take a row, before the LAS file (last: with a writing thread it hands
    // the row's storage over).
    std::vector<RowConsumer*> m_consumers;
    std::vector<std::unique_ptr<RowConsumer>> m_ownConsumers;
    bool m_uncalibrated;
    bool m_summarized;        // the rows go into the summary: a calibrated caliper log
    bool m_summaryOnThread = false;  // ... on the writing thread, where nothing else reads it
    int64_t m_maxRows;
    int64_t m_maxGap;
    int32_t m_decimals;
    std::function<void(const CaliperRow&, const CaliperSummary&)> m_onRow;
    std::function<void()> m_betweenSteps;  // read by Finish only
    // What this thread writes frame by frame, on lines of its own: the writing thread reads the
    // members above for every row, and a line shared with these would go back and forth between
    // the cores at every frame.
    alignas(CACHE_LINE) bool m_pending = false;
    int64_t m_pendingDepth = 0;
    int64_t m_pendingRow = 0;  // from the first depth, in steps
    bool m_started = false;
    int64_t m_firstDepth = 0;
    CaliperLogResult m_result;
};

// The LAS header's curves: the channels' in order.
LasHeader WithCurves(const LasHeader& header, const LogChannels& channels, const MnemonicMap* names = nullptr);

}  // namespace kl58::host
