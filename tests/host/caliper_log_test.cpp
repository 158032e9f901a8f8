// The log of a run in the test process: the frames of a pass taken into a CaliperLog with its LAS
// rows written on a thread of their own give the very file, counts and summary that one thread
// gives; a writer that fails on that thread stops the log with its error and leaves no file; and
// every consumer of the rows (the LAS file, the summary, the reduced rows, the row hook and one
// added) gets every row once, in depth order, the gap rows with them.
#include "host/caliper_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <tuple>
#include <limits>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "hostio/summary_report.h"
#include "hostio/reduced_log.h"
#include "support/file_size_limit.h"
#include "support/scratch_folder.h"

namespace kl58::test {
namespace {

using host::CaliperLog;
using host::CaliperLogOptions;
using host::CaliperLogResult;

constexpr int CURVES = 12;
constexpr int64_t STEP = 100;  // millimetres
constexpr int64_t FIRST_DEPTH = 950000;
// More rows than the writing thread's queue holds, several times over.
constexpr int64_t ROWS = 100000;

// A caliper's curves as the driver has them switched on: a current, four raw and four calibrated
// radii, two profiles and the diameter, at the decimals of its display formats.
host::LogChannels CaliperChannels()
{
    host::LogChannels c;
    const char* names[CURVES] = {"I", "CAL1_", "CAL2_", "CAL3_", "CAL4_", "CALI1", "CALI2", "CALI3", "CALI4", "PROF1", "PROF1", "CALI"};
    for (int i = 0; i < CURVES; ++i) {
        const bool millimetres = i >= 5;
        c.records.push_back(i + 1);
        c.curves.push_back(host::LasChannel{names[i], millimetres ? "MM" : "UE", "", millimetres ? 1 : 3});
        if (millimetres) c.calibratedCurves.push_back(i);
    }
    c.radii = {5, 6, 7, 8};
    c.diameter = 11;
    c.firstCalibrated = 6;
    return c;
}

// One frame of the pass as the driver returns it: cell 1 the depth in metres, then the curves.
struct Frame {
    int64_t depth;
    std::vector<float> cells;
};

// A pass with all a log meets: the lead-in at the first depth, steps, a frame off the step grid,
// one behind the log, a gap of NULL rows; negative values, values that round to zero and values
// too wide for their column, not-a-number; the hole widening past the washout threshold.
std::vector<Frame> Pass()
{
    std::vector<Frame> frames;
    auto frame = [&frames](int64_t depth, int64_t n) {
        std::vector<float> cells(CURVES + 2, 0.0f);
        cells[1] = static_cast<float>(static_cast<double>(depth) / 1000.0);
        const double wall = 108.0 + 30.0 * std::sin(static_cast<double>(n) * 0.001) + (n % 4000 > 3800 ? 25.0 : 0.0);
        cells[2] = static_cast<float>(0.125 * static_cast<double>(n % 7) - 0.4);  // about zero, either sign
        for (int arm = 0; arm < 4; ++arm) {
            cells[3 + arm] = static_cast<float>(1000.0 + wall * 3.0 + arm);                  // raw units
            cells[7 + arm] = static_cast<float>(wall + 0.05 * static_cast<double>(arm));      // calibrated mm
        }
        cells[11] = cells[7] + cells[9];
        cells[12] = n % 1000 == 17 ? std::numeric_limits<float>::quiet_NaN() : cells[8] + cells[10];
        cells[13] = static_cast<float>(2.0 * wall);
        if (n == 100) cells[3] = 123456792.0f;  // wider than its column, and than 32 bits in thousandths
        if (n == 101) cells[4] = -98765.4321f;
        frames.push_back(Frame{depth, cells});
    };
    int64_t n = 0;
    for (int i = 0; i < 30; ++i) frame(FIRST_DEPTH, n++);  // the lead-in: one row, the last frame's values
    for (int64_t row = 1; row < ROWS; ++row) {
        const int64_t depth = FIRST_DEPTH + row * STEP;
        if (row == 3000) frame(depth + STEP / 2, n++);        // off the grid
        if (row == 3001) frame(depth - 2 * STEP, n++);        // behind the log
        if (row >= 7000 && row < 7010) continue;              // a gap: NULL rows
        frame(depth, n++);
    }
    return frames;
}

// The lines of the ~ASCII section.
int64_t DataRows(const std::string& las)
{
    const size_t data = las.find("\r\n~A");
    if (data == std::string::npos) return -1;
    size_t at = las.find("\r\n", data + 2);  // the end of the ~A line
    int64_t lines = 0;
    while (at != std::string::npos && (at = las.find("\r\n", at + 2)) != std::string::npos) ++lines;
    return lines;
}

class CaliperLogThreads : public ScratchTest {
protected:
    CaliperLogOptions Options(const std::string& name, bool onThread, bool uncalibrated) const
    {
        CaliperLogOptions o;
        o.las = folder / name;
        o.header.depth = host::LasDepthAxis{3, STEP};
        o.header.well.well = "Скважина 12";
        o.header.otherText = "calibration text";
        o.uncalibrated = uncalibrated;
        o.writeOnThread = onThread;
        return o;
    }
};

TEST_F(CaliperLogThreads, RowsWrittenOnTheirOwnThreadGiveTheFileOfOneThread)
{
    const host::LogChannels channels = CaliperChannels();
    const std::vector<Frame> frames = Pass();
    for (const bool uncalibrated : {false, true}) {
        SCOPED_TRACE(uncalibrated ? "uncalibrated" : "calibrated");
        CaliperLogResult results[2];
        std::string files[2];
        for (const bool onThread : {false, true}) {
            const std::string name = std::string(onThread ? "thread" : "one") + (uncalibrated ? "-raw.las" : ".las");
            CaliperLog log(channels, Options(name, onThread, uncalibrated));
            for (const Frame& f : frames) log.Take(f.depth, f.cells.data());
            results[onThread] = log.Finish();
            files[onThread] = ReadFile(folder / name);
        }
        ASSERT_FALSE(files[0].empty());
        EXPECT_EQ(files[1], files[0]);
        // The file holds what the test fed, not just the same as the other path.
        EXPECT_NE(files[0].find("\r\n     950.000"), std::string::npos);
        EXPECT_NE(files[0].find(" 123456792.000"), std::string::npos);
        EXPECT_NE(files[0].find("  -98765.430"), std::string::npos);
        // The rows the file holds, the gap's NULL rows with them.
        EXPECT_EQ(results[0].rows, ROWS);
        EXPECT_EQ(DataRows(files[0]), ROWS);
        EXPECT_EQ(results[0].framesOffGrid, 1);
        EXPECT_EQ(results[0].framesBehind, 1);
        for (const CaliperLogResult& r : results) {
            EXPECT_EQ(r.rows, results[0].rows);
            EXPECT_EQ(r.framesTaken, static_cast<int64_t>(frames.size()));
            EXPECT_EQ(r.framesOffGrid, results[0].framesOffGrid);
            EXPECT_EQ(r.framesBehind, results[0].framesBehind);
            ASSERT_EQ(r.figures.has_value(), !uncalibrated);
        }
        if (!uncalibrated) {
            const std::string summary = host::SummaryReport(*results[0].figures, {});
            EXPECT_NE(summary.find("washouts"), std::string::npos) << summary;
            EXPECT_EQ(host::SummaryReport(*results[1].figures, {}), summary);
        }
    }
    EXPECT_EQ(Files(), (std::vector<std::filesystem::path>{"one-raw.las", "one.las", "thread-raw.las", "thread.las"}));
}

TEST_F(CaliperLogThreads, WriterFailingOnItsThreadStopsTheLogAndLeavesNoFile)
{
    const host::LogChannels channels = CaliperChannels();
    const std::vector<Frame> frames = Pass();
    {
        // As on a full disk: the file may not grow past 64 KiB.
        FileSizeLimit limit(64 * 1024);
        std::string error;
        try {
            CaliperLog log(channels, Options("full.las", true, false));
            for (const Frame& f : frames) log.Take(f.depth, f.cells.data());
            log.Finish();
        } catch (const host::LasError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find((folder / "full.las").string() + ": write failed"), std::string::npos) << error;
    }
    // A log given up half-way (a signal, a depth jump) stops its thread with it.
    {
        CaliperLog log(channels, Options("given-up.las", true, false));
        for (size_t i = 0; i < frames.size() / 2; ++i) log.Take(frames[i].depth, frames[i].cells.data());
    }
    EXPECT_TRUE(Files().empty()) << ::testing::PrintToString(Files());
}

// --max-rows counts the depths of the log, the first included: that many are logged, one more is
// refused before anything of it is written.
TEST_F(CaliperLogThreads, ExactlyMaxRowsDepthsAreLoggedAndOneMoreRefused)
{
    constexpr int64_t MAX_ROWS = 5;
    const host::LogChannels channels = CaliperChannels();
    const std::vector<float> cells(CURVES + 2, 1.0f);
    CaliperLogOptions o = Options("full.las", false, true);
    o.maxRows = MAX_ROWS;
    {
        CaliperLog log(channels, o);
        for (int64_t row = 0; row < MAX_ROWS; ++row) log.Take(FIRST_DEPTH + row * STEP, cells.data());
        EXPECT_EQ(log.Finish().rows, MAX_ROWS);
    }
    o.las = folder / "longer.las";
    CaliperLog log(channels, o);
    for (int64_t row = 0; row < MAX_ROWS; ++row) log.Take(FIRST_DEPTH + row * STEP, cells.data());
    EXPECT_THROW(log.Take(FIRST_DEPTH + MAX_ROWS * STEP, cells.data()), host::HostError);
    EXPECT_EQ(DataRows(ReadFile(folder / "full.las")), MAX_ROWS);
}

// A pass of ten depth steps whose frames come at the rows given (from the first depth, in steps):
// the rows no frame came at are the gap. One row may hold a NaN in R2.
struct RowsCase {
    const char* name;
    int64_t step;                  // mm, signed: negative up the hole
    std::vector<int64_t> frameAt;  // rows, in the order the frames come
    int64_t nanRow;                // -1: none
    int64_t behind;                // frames left out behind the log
};
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

constexpr int64_t CASE_ROWS = 10;

class RowConsumers : public ScratchTest, public ::testing::WithParamInterface<std::tuple<RowsCase, bool>> {};

// What a consumer was handed: the depth and whether it was a gap row, in the order it came.
struct Handed {
    int64_t depth;
    bool gap;
    bool operator==(const Handed&) const = default;
};
void PrintTo(const Handed& h, std::ostream* os) { *os << h.depth << (h.gap ? " gap" : ""); }

class RecordingConsumer final : public host::RowConsumer {
public:
    void Take(const host::LogRow& row) override
    {
        rows.push_back({row.depth, row.gap});
        if (row.gap) {
            for (const double v : row.values) EXPECT_TRUE(std::isnan(v)) << "a gap row holds a value at " << row.depth;
        }
    }
    std::vector<Handed> rows;
};

// The ~A lines: each row's depth in mm, and whether every value is NULL.
std::vector<Handed> LasRows(const std::string& las)
{
    std::vector<Handed> rows;
    size_t at = las.find("\r\n", las.find("\r\n~A") + 2);
    while (at != std::string::npos && at + 2 < las.size()) {
        const size_t end = las.find("\r\n", at + 2);
        const std::string line = las.substr(at + 2, end - at - 2);
        const double depthM = std::stod(line);
        bool allNull = true;
        for (size_t v = line.find_first_not_of(' ', line.find(' ', line.find_first_not_of(' '))); v != std::string::npos;) {
            const size_t e = line.find(' ', v);
            allNull = allNull && line.substr(v, e - v) == "-999.25";
            v = line.find_first_not_of(' ', e);
        }
        rows.push_back({std::llround(depthM * 1000.0), allNull});
        at = end;
    }
    return rows;
}

TEST_P(RowConsumers, EachGetsEveryRowInDepthOrderGapRowsIncluded)
{
    const auto& [c, onThread] = GetParam();
    const host::LogChannels channels = CaliperChannels();
    CaliperLogOptions o;
    o.las = folder / "rows.las";
    o.header.depth = host::LasDepthAxis{3, c.step};
    o.writeOnThread = onThread;
    o.keepReduced = true;
    std::vector<Handed> hooked;
    o.onRow = [&hooked](const host::CaliperRow& row, const host::CaliperSummary&) {
        hooked.push_back({std::llround(row.depthM * 1000.0), std::isnan(row.radiiMm[0])});
    };
    CaliperLog log(channels, o);
    RecordingConsumer added;
    log.AddConsumer(added);
    ASSERT_TRUE(log.Reduced());
    // A layer of one bin per row: each row's bin, in the order of the depths.
    const host::RowReducer& bins = log.Reduced()->AddLayer(static_cast<double>(std::abs(c.step)) / 1000.0, 0);

    std::vector<bool> framed(CASE_ROWS, false);
    for (const int64_t row : c.frameAt) {
        std::vector<float> cells(CURVES + 2, 0.0f);
        const int64_t depth = FIRST_DEPTH + row * c.step;
        cells[1] = static_cast<float>(static_cast<double>(depth) / 1000.0);
        for (int i = 0; i < CURVES; ++i) cells[2 + i] = static_cast<float>(100 + row);
        if (row == c.nanRow) cells[2 + channels.radii[1]] = std::numeric_limits<float>::quiet_NaN();
        log.Take(depth, cells.data());
        framed[row] = true;
    }
    const CaliperLogResult result = log.Finish();

    std::vector<Handed> expected;
    for (int64_t row = 0; row < CASE_ROWS; ++row) expected.push_back({FIRST_DEPTH + row * c.step, !framed[row]});
    const int64_t gapRows = std::count(framed.begin(), framed.end(), false);
    EXPECT_EQ(added.rows, expected) << "the consumer added";
    EXPECT_EQ(hooked, expected) << "the row hook after the summary and the reduced rows";
    EXPECT_EQ(LasRows(ReadFile(folder / "rows.las")), expected) << "the LAS file";
    EXPECT_EQ(result.rows, CASE_ROWS);
    EXPECT_EQ(result.framesBehind, c.behind);
    // The reduced rows: every row, each in its own bin from the shallowest; a gap row breaks
    // every curve, the NaN only its own.
    EXPECT_EQ(log.Reduced()->Rows(), CASE_ROWS);
    ASSERT_EQ(bins.Size(), static_cast<size_t>(CASE_ROWS));
    for (int64_t row = 0; row < CASE_ROWS; ++row) {
        const int64_t fromTop = c.step > 0 ? row : CASE_ROWS - 1 - row;
        const host::ReducedRow& bin = bins.At(static_cast<size_t>(fromTop));
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(bin.curves[host::CURVE_R1].Has(), framed[row]);
        EXPECT_EQ(bin.curves[host::CURVE_R1].nullSeen, !framed[row]);
        EXPECT_EQ(bin.curves[host::CURVE_R2].nullSeen, !framed[row] || row == c.nanRow);
    }
    // The summary: the rows with values; the NaN passed over, and bridged as the gap is.
    ASSERT_TRUE(result.figures);
    const int64_t nanRows = c.nanRow >= 0 ? 1 : 0;
    EXPECT_EQ(result.figures->rows, CASE_ROWS - gapRows - nanRows);
    EXPECT_EQ(result.figures->skippedRows, nanRows);
    EXPECT_NEAR(result.figures->bridgedM, static_cast<double>(gapRows + nanRows) * 0.1, 1e-9);
    EXPECT_EQ(result.figures->topM, (FIRST_DEPTH + std::min<int64_t>(0, 9 * c.step)) / 1000.0);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, RowConsumers,
    ::testing::Combine(::testing::Values(RowsCase{"down_with_a_gap", STEP, {0, 0, 1, 2, 3, 7, 8, 9}, -1, 0},
                                         RowsCase{"down_with_a_nan", STEP, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 4, 0},
                                         RowsCase{"up_with_a_gap_and_a_frame_behind", -STEP, {0, 1, 2, 3, 6, 2, 7, 8, 9}, -1, 1}),
                       ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_two_threads" : "_one_thread");
    });

}  // namespace
}  // namespace kl58::test
