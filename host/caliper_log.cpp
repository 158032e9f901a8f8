#include "host/caliper_log.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "host/host_error.h"

namespace kl58::host {
namespace {

constexpr int32_t DECIMAL_BASE = 10;

double MetresPerCount(int32_t decimals) { return std::pow(static_cast<double>(DECIMAL_BASE), -decimals); }

// The summary knows the log's step, to tell rows a step apart from rows with depths between them.
CaliperSummaryOptions WithStep(CaliperSummaryOptions summary, const LasDepthAxis& depth)
{
    summary.stepM = std::fabs(static_cast<double>(depth.step)) * MetresPerCount(depth.decimals);
    return summary;
}

}  // namespace

LasHeader WithCurves(const LasHeader& header, const LogChannels& channels)
{
    LasHeader out = header;
    out.channels = channels.curves;
    return out;
}

CaliperLog::CaliperLog(const LogChannels& channels, const CaliperLogOptions& options)
    : m_channels(channels),
      m_writer(options.las, WithCurves(options.header, channels), options.lasInPlace ? LasFile::InPlace : LasFile::ViaTemporary),
      m_step(options.header.depth.step),
      m_summary(WithStep(options.summary, options.header.depth)),
      m_png(options.png),
      m_metresPerCount(MetresPerCount(options.header.depth.decimals)),
      m_values(channels.records.size(), 0.0),
      m_uncalibrated(options.uncalibrated),
      m_summarized(m_channels.HasCaliper() && !options.uncalibrated),
      m_maxRows(options.maxRows),
      m_maxGap(options.maxGap),
      m_decimals(options.header.depth.decimals),
      m_onRow(options.onRow)
{
    if (m_summarized) {
        if (!m_png.empty()) m_plot = std::make_unique<LogPicture>(options.plotHeader, options.plot, m_summary);
        if (!options.pdf.empty()) m_pdf = std::make_unique<LogPdf>(options.pdf, options.plotHeader, options.plot, m_summary);
    }
    if (!options.writeOnThread) return;
    // The plot, the PDF and the live view paint with Qt and read the summary as the rows come: with
    // any of them the summary stays on this thread.
    m_summaryOnThread = !m_plot && !m_pdf && !m_onRow;
    m_writerThread = std::make_unique<LasWriterThread>(
        [this](std::span<const int64_t> depths, std::span<const double> values) {
            const size_t count = m_values.size();
            for (size_t row = 0; row < depths.size(); ++row) {
                const std::span<const double> rowValues = values.subspan(row * count, count);
                m_writer.AddRow(depths[row], rowValues);
                if (m_summaryOnThread) Summarize(depths[row], rowValues);
            }
        },
        m_values.size());
}

CaliperLog::~CaliperLog()
{
    // The writing thread uses the writer and the summary: it stops before any of them goes.
    m_writerThread.reset();
}

void CaliperLog::Take(int64_t depth, const float* cells)
{
    ++m_result.framesTaken;
    if (!m_started) {
        m_started = true;
        m_firstDepth = depth;
    }
    int64_t row = 0;
    int64_t next = 0;
    if (m_pending && depth == m_pendingDepth) {
        row = m_pendingRow;
    } else if (m_pending && !__builtin_add_overflow(m_pendingDepth, m_step, &next) && depth == next) {
        // The next step, as nearly every frame of a pass comes: on the grid and ahead, found
        // without the 64-bit divisions (library calls on i386) that any other depth needs.
        CheckGap(depth);
        Flush();
        row = m_pendingRow + 1;
    } else {
        const int64_t offset = depth - m_firstDepth;
        if (offset % m_step != 0) {
            ++m_result.framesOffGrid;
            return;
        }
        if (m_pending) {
            if ((depth - m_pendingDepth) / m_step < 0) {
                ++m_result.framesBehind;
                return;
            }
            CheckGap(depth);
            Flush();
        }
        row = offset / m_step;
    }
    if (row >= m_maxRows) {
        throw HostError("the log would have more than " + std::to_string(m_maxRows) + " depth rows (from " +
                        FormatDepth(m_firstDepth, m_decimals) + " m to " + FormatDepth(depth, m_decimals) +
                        " m, --max-rows): the log was not written");
    }
    // With a writing thread the row is filled where that thread takes it.
    double* const values = m_writerThread ? m_writerThread->NextRow() : m_values.data();
    const size_t count = m_values.size();
    for (size_t i = 0; i < count; ++i) values[i] = cells[1 + m_channels.records[i]];
    if (m_uncalibrated) {
        for (int32_t position : m_channels.calibratedCurves) values[position] = std::numeric_limits<double>::quiet_NaN();
    }
    m_pending = true;
    m_pendingDepth = depth;
    m_pendingRow = row;
}

void CaliperLog::CheckGap(int64_t depth) const
{
    if (depth - m_pendingDepth > m_maxGap || m_pendingDepth - depth > m_maxGap) {
        throw HostError("the depth jumps from " + FormatDepth(m_pendingDepth, m_decimals) + " m to " +
                        FormatDepth(depth, m_decimals) + " m, more than the largest gap of " +
                        FormatDepth(m_maxGap, m_decimals) + " m (--max-gap): the log was not written");
    }
}

void CaliperLog::Flush()
{
    if (!m_pending) return;
    // Rows run from the first depth to this one, the gaps between filled with NULL rows.
    m_result.rows = m_pendingRow + 1;
    m_pending = false;
    if (m_writerThread) {
        // Summarized before the hand-over, after which the row is the writing thread's.
        const std::span<const double> values(m_writerThread->NextRow(), m_values.size());
        if (!m_summaryOnThread) Summarize(m_pendingDepth, values);
        m_writerThread->Commit(m_pendingDepth);
    } else {
        m_writer.AddRow(m_pendingDepth, m_values);
        Summarize(m_pendingDepth, m_values);
    }
}

void CaliperLog::Summarize(int64_t depth, std::span<const double> values)
{
    if (!m_summarized) return;
    CaliperRow row;
    row.depthM = static_cast<double>(depth) * m_metresPerCount;
    for (int arm = 0; arm < ARM_COUNT; ++arm) row.radiiMm[arm] = values[m_channels.radii[arm]];
    row.diameterMm = values[m_channels.diameter];
    m_summary.Add(row);
    if (m_plot) m_plot->Add(row);
    if (m_pdf) m_pdf->Add(row);
    if (m_onRow) m_onRow(row, m_summary);
}

CaliperLogResult CaliperLog::Finish()
{
    Flush();
    if (m_writerThread) m_writerThread->Drain();
    m_writer.Finish();
    m_result.lasSync = m_writer.SyncTime();
    if (m_summarized) m_result.figures = m_summary.Figures();
    if (m_plot) {
        std::string error;
        if (!m_plot->SavePng(m_png, &error)) throw std::runtime_error(error);
    }
    if (m_pdf) m_pdf->Finish();
    return m_result;
}

}  // namespace kl58::host
