#include "hostio/las_writer_thread.h"

namespace kl58::host {
namespace {

// Rows per block (BLOCK_ROWS): a hand-over costs a lock and a wake-up, a few microseconds, and a
// block's rows are written on one core and read on another, so that blocks small enough to stay in
// the writing core's cache make the converting one wait for each line it fills again. 8192 rows,
// four blocks, are about 1.7 MB for a caliper's 12 curves, more than a core's own cache; in a
// replay they measured about 6 % less time on the converting thread than blocks of 1024.
// Blocks in all: one filled, one written and two queued between them.
constexpr size_t BLOCKS = 4;

}  // namespace

LasWriterThread::LasWriterThread(WriteRows write, size_t valuesPerRow)
    : m_write(std::move(write)),
      m_valuesPerRow(valuesPerRow),
      m_blocks(BLOCKS),
      m_pipe(BLOCKS, [this](size_t index) {
          const Block& b = m_blocks[index];
          m_write(std::span(b.depths).first(b.rows), std::span(b.values).first(b.rows * m_valuesPerRow));
      })
{
    // The pipe's thread touches a block only once it is handed over, after this.
    for (Block& b : m_blocks) {
        b.depths.resize(BLOCK_ROWS);
        b.values.resize(BLOCK_ROWS * m_valuesPerRow);
    }
}

void LasWriterThread::HandOver()
{
    m_pipe.HandOver();
    m_blocks[m_pipe.Filling()].rows = 0;
}

void LasWriterThread::Drain() { m_pipe.Drain(m_blocks[m_pipe.Filling()].rows > 0); }

}  // namespace kl58::host
