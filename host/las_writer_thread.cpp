/*
 * Passes LAS rows from the thread that adds them to a writer thread through a fixed number of
 * blocks, so memory stays bounded and a slow writer holds the producer back. Block indexes move
 * between a full and a free queue under one mutex, while a block's rows are filled or written
 * outside it by the one side that holds the block. A failure of the write callback is kept and
 * rethrown to the producer at a hand-over or in Drain. Drain is what gets the last, partly filled
 * block written; destruction without it abandons what is still queued.
 */
#include "host/las_writer_thread.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kl58::host {
namespace {

// Rows per block (BLOCK_ROWS): a hand-over costs a lock and a wake-up, a few microseconds, so a
// block holds about a millisecond of rows; four blocks are about 0.5 MB for a caliper's 12 curves.
// Blocks in all: one filled, one written and two queued between them.
constexpr size_t BLOCKS = 4;

}  // namespace

LasWriterThread::LasWriterThread(WriteRows write, size_t valuesPerRow)
    : m_write(std::move(write)), m_valuesPerRow(valuesPerRow), m_blocks(BLOCKS), m_filling(0)
{
    for (Block& b : m_blocks) {
        b.depths.resize(BLOCK_ROWS);
        b.values.resize(BLOCK_ROWS * m_valuesPerRow);
    }
    m_full.entries.resize(BLOCKS);
    m_free.entries.resize(BLOCKS);
    // Block 0 is being filled from the start, so blocks 1, 2 and 3 are the free ones.
    for (size_t i = 1; i < BLOCKS; ++i) m_free.Push(i);
    // The thread starts last because Run uses the queues and blocks set up above.
    m_thread = std::thread([this] { Run(); });
}

LasWriterThread::~LasWriterThread()
{
    if (!m_thread.joinable()) return;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void LasWriterThread::Add(int64_t depth, std::span<const double> values)
{
    if (values.size() != m_valuesPerRow) {
        throw std::invalid_argument("LAS row with " + std::to_string(values.size()) + " values for " +
                                    std::to_string(m_valuesPerRow) + " channels");
    }
    std::copy_n(values.data(), m_valuesPerRow, NextRow());
    Commit(depth);
}

void LasWriterThread::HandOver()
{
    std::unique_lock lock(m_mutex);
    if (m_error) std::rethrow_exception(m_error);
    m_full.Push(m_filling);
    m_changed.notify_all();
    // The error is part of the condition because a failed writer has returned and will free no
    // more blocks; without it this wait could last forever.
    m_changed.wait(lock, [this] { return m_free.count > 0 || m_error; });
    if (m_error) std::rethrow_exception(m_error);
    m_filling = m_free.Pop();
    m_blocks[m_filling].rows = 0;
}

void LasWriterThread::Drain()
{
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        // An empty block is not queued, so the callback gets no call with zero rows.
        if (m_blocks[m_filling].rows > 0) m_full.Push(m_filling);
        m_closing = true;
    }
    m_changed.notify_all();
    m_thread.join();
    // The join has ended the writer, so the error can be read without the lock.
    if (m_error) std::rethrow_exception(m_error);
}

void LasWriterThread::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_full.count > 0 || m_closing || m_stopping; });
        // Stopping leaves at once, even with blocks queued; closing leaves only when the full
        // queue is empty.
        if (m_stopping || m_full.count == 0) return;
        const size_t index = m_full.Pop();
        // Writing without the lock lets the producer queue and take other blocks meanwhile.
        lock.unlock();
        const Block& b = m_blocks[index];
        try {
            m_write(std::span(b.depths).first(b.rows), std::span(b.values).first(b.rows * m_valuesPerRow));
        } catch (...) {
            lock.lock();
            m_error = std::current_exception();
            m_changed.notify_all();
            return;
        }
        lock.lock();
        m_free.Push(index);
        m_changed.notify_all();
    }
}

}  // namespace kl58::host
