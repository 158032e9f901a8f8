#include "host/caliper_log.h"

#include <algorithm>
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

LasHeader WithCurves(const LasHeader& header, const LogChannels& channels, const MnemonicMap* names)
{
    LasHeader out = header;
    out.channels = channels.curves;
    if (names) ApplyMnemonicMap(*names, out.channels);
    return out;
}

namespace {

// A consumer made of a function (the log's own: the LAS file, the summary and what follows it).
template <typename Fn>
class ConsumerOf final : public RowConsumer {
public:
    explicit ConsumerOf(Fn take) : m_take(std::move(take)) {}
    void Take(const LogRow& row) override { m_take(row); }

private:
    Fn m_take;
};

template <typename Fn>
std::unique_ptr<RowConsumer> MakeConsumer(Fn take)
{
    return std::make_unique<ConsumerOf<Fn>>(std::move(take));
}

// With a writing thread each row carries one value more, after the curves: whether it is a gap
// row, for the summary that takes the rows there.
constexpr float GAP_MARK = 1.0F;

}  // namespace

CaliperLog::CaliperLog(const LogChannels& channels, const CaliperLogOptions& options)
    : m_channels(channels),
      m_writer(options.las, WithCurves(options.header, channels, options.curveNames.get()), options.lasInPlace ? LasFile::InPlace : LasFile::ViaTemporary),
      m_step(options.header.depth.step),
      m_summary(WithStep(options.summary, options.header.depth)),
      m_png(options.png),
      m_metresPerCount(MetresPerCount(options.header.depth.decimals)),
      m_values(channels.records.size(), 0.0),
      m_gapValues(channels.records.size(), std::numeric_limits<double>::quiet_NaN()),
      m_uncalibrated(options.uncalibrated),
      m_summarized(m_channels.HasCaliper() && !options.uncalibrated),
      m_maxRows(options.maxRows),
      m_maxGap(options.maxGap),
      m_decimals(options.header.depth.decimals),
      m_onRow(options.onRow),
      m_betweenSteps(options.betweenSteps)
{
    if (m_summarized && (!m_png.empty() || !options.pdf.empty() || options.keepReduced)) {
        m_reduced = std::make_shared<ReducedLog>(m_summary, options.plot.casingMm);
        if (!m_png.empty()) m_plot = std::make_unique<LogPicture>(options.plotHeader, options.plot, m_summary, *m_reduced);
        if (!options.pdf.empty()) {
            m_pdf = std::make_unique<LogPdf>(options.pdf, options.plotHeader, options.plot, m_summary, *m_reduced);
        }
    }
    // The plot, the PDF and the live view paint with Qt and read the summary as the rows come: with
    // any of them the summary stays on this thread.
    m_summaryOnThread = options.writeOnThread && m_summarized && !m_reduced && !m_onRow;
    if (m_summarized && !m_summaryOnThread) {
        m_ownConsumers.push_back(MakeConsumer([this](const LogRow& row) { Summarize(row); }));
        m_consumers.push_back(m_ownConsumers.back().get());
    }
    if (!options.writeOnThread) return;
    // The rows come as the driver's floats; the writer and the summary take doubles, made here on
    // the writing thread (a float is exact in a double).
    const size_t count = m_values.size();
    m_writerThread = std::make_unique<LasWriterThread>(
        [this, count, rowValues = std::vector<double>(count)](std::span<const int64_t> depths,
                                                              std::span<const float> values) mutable {
            for (size_t row = 0; row < depths.size(); ++row) {
                const float* const cells = values.data() + row * (count + 1);
                std::copy(cells, cells + count, rowValues.begin());
                m_writer.AddRow(depths[row], rowValues);
                if (m_summaryOnThread) Summarize(LogRow{depths[row], rowValues, cells[count] == GAP_MARK});
            }
        },
        count + 1);
}

CaliperLog::~CaliperLog()
{
    // The writing thread uses the writer and the summary: it stops before any of them goes.
    m_writerThread.reset();
}

void CaliperLog::AddConsumer(RowConsumer& consumer) { m_consumers.push_back(&consumer); }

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
        row = m_pendingRow + 1;
        CheckRows(row, depth);
        Flush();
    } else {
        const int64_t offset = depth - m_firstDepth;
        if (offset % m_step != 0) {
            ++m_result.framesOffGrid;
            return;
        }
        if (m_pending && (depth - m_pendingDepth) / m_step < 0) {
            ++m_result.framesBehind;
            return;
        }
        if (m_pending) CheckGap(depth);
        row = offset / m_step;
        CheckRows(row, depth);
        if (m_pending) {
            Flush();
            FillGap(row);
        }
    }
    // With a writing thread the row is filled where that thread takes it.
    if (m_writerThread) {
        FillRow(m_writerThread->NextRow(), cells);
    } else {
        FillRow(m_values.data(), cells);
    }
    m_pending = true;
    m_pendingDepth = depth;
    m_pendingRow = row;
}

template <typename Value>
void CaliperLog::FillRow(Value* values, const float* cells) const
{
    const size_t count = m_values.size();
    for (size_t i = 0; i < count; ++i) values[i] = cells[1 + m_channels.records[i]];
    if (m_uncalibrated) {
        for (int32_t position : m_channels.calibratedCurves) values[position] = std::numeric_limits<Value>::quiet_NaN();
    }
}

void CaliperLog::TooManyRows(int64_t depth) const
{
    throw HostError(OperatorText::Say("the log would have more than %1 depth rows (from %2 m to %3 m, %4): the log was not written")
                        .Arg(m_maxRows)
                        .Arg(FormatDepth(m_firstDepth, m_decimals))
                        .Arg(FormatDepth(depth, m_decimals))
                        .Arg("--max-rows"));
}

void CaliperLog::GapTooLong(int64_t depth) const
{
    throw HostError(OperatorText::Say("the depth jumps from %1 m to %2 m, more than the largest gap of %3 m (%4): the log was not written")
                        .Arg(FormatDepth(m_pendingDepth, m_decimals))
                        .Arg(FormatDepth(depth, m_decimals))
                        .Arg(FormatDepth(m_maxGap, m_decimals))
                        .Arg("--max-gap"));
}

void CaliperLog::Flush()
{
    if (!m_pending) return;
    m_result.rows = m_pendingRow + 1;
    m_pending = false;
    // With a writing thread the row stands in its block, as floats: the consumers here (if any)
    // take it as doubles.
    if (m_writerThread && !m_consumers.empty()) {
        const float* const values = m_writerThread->NextRow();
        std::copy(values, values + m_values.size(), m_values.begin());
    }
    Hand(LogRow{m_pendingDepth, m_values, false});
}

void CaliperLog::FillGap(int64_t row)
{
    // Rows run from the first depth to the last, the depths between filled with gap rows.
    for (int64_t gap = m_pendingRow + 1; gap < row; ++gap) Hand(LogRow{m_firstDepth + gap * m_step, m_gapValues, true});
}

void CaliperLog::Hand(const LogRow& row)
{
    for (RowConsumer* consumer : m_consumers) consumer->Take(row);
    // The LAS file last: with a writing thread it hands the row's storage over.
    if (!m_writerThread) {
        m_writer.AddRow(row.depth, row.values);
        return;
    }
    // A row of values stands in its block already (filled by Take); a gap row's is filled here.
    const size_t count = m_values.size();
    float* const values = m_writerThread->NextRow();
    if (row.gap) std::fill_n(values, count, std::numeric_limits<float>::quiet_NaN());
    values[count] = row.gap ? GAP_MARK : 0.0F;
    m_writerThread->Commit(row.depth);
}

void CaliperLog::Summarize(const LogRow& row)
{
    CaliperRow c;
    c.depthM = static_cast<double>(row.depth) * m_metresPerCount;
    for (int arm = 0; arm < ARM_COUNT; ++arm) c.radiiMm[arm] = row.values[m_channels.radii[arm]];
    c.diameterMm = row.values[m_channels.diameter];
    // A depth no frame came for is no row of the figures; the summary bridges it by its step.
    if (!row.gap) m_summary.Add(c);
    if (m_reduced) m_reduced->Add(c);
    if (m_pdf) m_pdf->Took(c);
    if (m_onRow) m_onRow(c, m_summary);
}

CaliperLogResult CaliperLog::Finish()
{
    const auto between = [this] {
        if (m_betweenSteps) m_betweenSteps();
    };
    Flush();
    if (m_writerThread) m_writerThread->Drain();
    between();
    m_writer.Finish();
    m_result.lasSync = m_writer.SyncTime();
    if (m_summarized) m_result.figures = m_summary.Figures();
    between();
    if (m_plot) {
        OperatorText error;
        if (!m_plot->SavePng(m_png, &error, between)) throw OperatorError(error);
    }
    if (m_pdf) m_pdf->Finish(between);
    return m_result;
}

}  // namespace kl58::host
