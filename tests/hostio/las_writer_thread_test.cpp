// Rows handed to the LAS writer's row thread reach the file every one, in order, whatever the last
// block holds when the thread is drained: a single row, a full block, one row past it.
#include "hostio/las_writer_thread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostio/las_test_reader.h"
#include "hostio/las_writer.h"
#include "support/scratch_folder.h"

namespace kl58::host {
namespace {

constexpr size_t CHANNELS = 2;
// Rows in a block of the row thread.
constexpr int64_t BLOCK_ROWS = 8192;

double ValueOf(int64_t row, size_t channel) { return static_cast<double>(row) * 0.5 + static_cast<double>(channel); }

class LasWriterThreadRows : public test::ScratchTest, public ::testing::WithParamInterface<int64_t> {};

TEST_P(LasWriterThreadRows, EveryRowReachesTheFileInOrder)
{
    const int64_t rows = GetParam();
    LasHeader header;
    header.depth = {3, 100};
    header.channels = {{"A", "MM", "", 1}, {"B", "UE", "", 3}};
    const auto path = folder / "rows.las";
    LasWriter writer(path, header);
    {
        LasWriterThread thread(
            [&writer](std::span<const int64_t> depths, std::span<const float> values) {
                for (size_t row = 0; row < depths.size(); ++row) {
                    const double rowValues[CHANNELS] = {values[row * CHANNELS], values[row * CHANNELS + 1]};
                    writer.AddRow(depths[row], rowValues);
                }
            },
            CHANNELS);
        for (int64_t row = 0; row < rows; ++row) {
            // A row is filled in place as often as need be; what stands at Commit is written.
            float* values = thread.NextRow();
            values[0] = values[1] = -1.0f;
            values = thread.NextRow();
            for (size_t c = 0; c < CHANNELS; ++c) values[c] = static_cast<float>(ValueOf(row, c));
            thread.Commit(row * 100);
        }
        thread.Drain();
    }
    writer.Finish();

    const test::LasFile f = test::ParseLas(test::ReadFile(path));
    EXPECT_TRUE(f.problems.empty()) << ::testing::PrintToString(f.problems);
    ASSERT_EQ(f.rows.size(), static_cast<size_t>(rows));
    for (int64_t row = 0; row < rows; ++row) {
        const std::vector<std::string>& fields = f.rows[static_cast<size_t>(row)];
        ASSERT_EQ(fields[0], FormatDepth(row * 100, 3)) << row;
        ASSERT_EQ(fields[1], FormatValue(ValueOf(row, 0), 1)) << row;
        ASSERT_EQ(fields[2], FormatValue(ValueOf(row, 1), 3)) << row;
    }
}

INSTANTIATE_TEST_SUITE_P(LastBlock, LasWriterThreadRows, ::testing::Values(1, BLOCK_ROWS, BLOCK_ROWS + 1, 3 * BLOCK_ROWS + 7),
                         [](const auto& info) { return std::to_string(info.param) + "Rows"; });

}  // namespace
}  // namespace kl58::host
