/*
 * Block indexes circulate between two threads: the filling thread queues its block in a ring and
 * takes another from a stack, and the worker returns each index to that stack. One mutex guards
 * both and is released while m_work runs. A throw there is kept in m_error and ends the worker.
 */
#include "hostio/block_pipe.h"

#include <stdexcept>

namespace kl58::host {

BlockPipe::BlockPipe(size_t blocks, Work work) : m_work(std::move(work)), m_full(blocks)
{
    if (blocks < 2) throw std::invalid_argument("a block pipe needs at least 2 blocks");
    // Block 0 is already being filled, so it is left out; with 3 blocks the stack is 2, 1 and
    // block 1 comes off first.
    for (size_t i = blocks - 1; i > 0; --i) m_free.push_back(i);
    m_thread = std::thread([this] { Run(); });
}

BlockPipe::~BlockPipe()
{
    if (!m_thread.joinable()) return;
    {
        // Told under the lock, as every change the thread waits for is.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    m_thread.join();
}

void BlockPipe::HandOver()
{
    std::unique_lock lock(m_mutex);
    if (m_error) std::rethrow_exception(m_error);
    // With 4 slots, first 3 and count 2, the block goes to slot (3 + 2) % 4 = 1.
    m_full[(m_fullFirst + m_fullCount++) % m_full.size()] = m_filling;
    m_changed.notify_all();
    // m_error must end this wait too, since a failed worker frees no more blocks.
    m_changed.wait(lock, [this] { return !m_free.empty() || m_error; });
    if (m_error) std::rethrow_exception(m_error);
    m_filling = m_free.back();
    m_free.pop_back();
}

void BlockPipe::Drain(bool withFilling)
{
    if (!m_thread.joinable()) return;
    {
        const std::lock_guard lock(m_mutex);
        if (withFilling) m_full[(m_fullFirst + m_fullCount++) % m_full.size()] = m_filling;
        m_closing = true;
        m_changed.notify_all();
    }
    m_thread.join();
    if (m_error) std::rethrow_exception(m_error);
}

void BlockPipe::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_fullCount > 0 || m_closing || m_stopping; });
        if (m_stopping || m_fullCount == 0) return;
        const size_t block = m_full[m_fullFirst];
        m_fullFirst = (m_fullFirst + 1) % m_full.size();
        --m_fullCount;
        lock.unlock();
        try {
            m_work(block);
        } catch (...) {
            lock.lock();
            m_error = std::current_exception();
            m_changed.notify_all();
            return;
        }
        lock.lock();
        m_free.push_back(block);
        m_changed.notify_all();
    }
}

}  // namespace kl58::host
