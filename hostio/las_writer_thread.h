// The rows of a LAS file formatted and written on a thread of their own, so that the frames of a
// replay are converted while the rows before them are formatted (with what else takes the rows
// and nothing on the converting thread reads). Rows are handed over in blocks
// through a bounded queue: a fixed set of blocks goes round between the two threads and is used
// again, so memory stays the same however long the log, and the converting thread waits when the
// writing one falls a whole queue behind.
//
// Threads: NextRow, Commit and Drain are called from one thread (the one that converts); only
// the writing thread calls the rows function, and what it writes to is its own until Drain has
// returned. A failure (LasError: a full disk) stops the writing thread; the next Commit that hands
// a block over, or Drain, throws it on the converting thread. The LAS writer has then removed its
// temporary file, as it does on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "hostio/block_pipe.h"

namespace kl58::host {

class LasWriterThread {
public:
    // A block of rows: their depths, and valuesPerRow values for each, row after row. The values
    // are floats, as the driver gives them: half the bytes the converting thread stores.
    using WriteRows = std::function<void(std::span<const int64_t> depths, std::span<const float> values)>;

    // Starts the thread that hands the rows, of `valuesPerRow` values each, to `write` in order,
    // a block at a time.
    // The destructor stops the thread; rows not yet written are dropped (a run given up leaves no
    // file anyway).
    LasWriterThread(WriteRows write, size_t valuesPerRow);
    LasWriterThread(const LasWriterThread&) = delete;
    LasWriterThread& operator=(const LasWriterThread&) = delete;

    // The values of the next row, filled in place (as often as need be) until Commit hands the row
    // over at `depth`; then the next row's. Commit throws what writing a row threw.
    float* NextRow()
    {
        Block& b = m_blocks[m_pipe.Filling()];
        return b.values.data() + b.rows * m_valuesPerRow;
    }
    void Commit(int64_t depth)
    {
        Block& b = m_blocks[m_pipe.Filling()];
        b.depths[b.rows] = depth;
        if (++b.rows == BLOCK_ROWS) HandOver();
    }
    // Hands the last rows over and waits until every row is written; throws what writing a row
    // threw. After it what the rows went to is the caller's again (the LAS writer, to Finish it);
    // no row is given any more.
    void Drain();

private:
    struct Block {
        std::vector<int64_t> depths;  // counts of the depth axis, one per row
        std::vector<float> values;    // valuesPerRow per row
        size_t rows = 0;
    };
    void HandOver();

    const WriteRows m_write;
    const size_t m_valuesPerRow;
    static constexpr size_t BLOCK_ROWS = 8192;  // see the .cpp
    std::vector<Block> m_blocks;
    BlockPipe m_pipe;  // last: its thread ends before the blocks go
};

}  // namespace kl58::host
