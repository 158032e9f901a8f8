// Blocks handed from one thread to another that works on them in order, through a fixed set of
// blocks that goes round between the two and is used again: memory stays the same however long the
// run, and the handing thread waits when the working one falls a whole set behind.
//
// The pipe knows blocks by index only; what a block holds is its owner's. The handing thread fills
// Filling(), hands it over with HandOver() and gets another to fill; the pipe's thread calls
// `work(index)` for each block handed over, in the order they came, and the block is free again
// when it returns. Free blocks are reused most recent first, so an owner that makes a block's
// storage on its first use makes only as many as the work needed in the end.
//
// Threads: everything but `work` is called from the handing thread. A failure of `work` (it
// throws) stops the pipe's thread; the next HandOver, or Drain, throws it on the handing thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kl58::host {

class BlockPipe {
public:
    using Work = std::function<void(size_t block)>;

    // Starts the thread; `blocks` (at least 2) is the size of the set.
    BlockPipe(size_t blocks, Work work);
    // Stops the thread; blocks handed over and not yet worked on are dropped.
    ~BlockPipe();
    BlockPipe(const BlockPipe&) = delete;
    BlockPipe& operator=(const BlockPipe&) = delete;

    // The block the handing thread fills.
    size_t Filling() const { return m_filling; }
    // Queues the filled block and returns once another is free to fill. Throws what `work` threw.
    void HandOver();
    // Queues the filled block too when `withFilling`, waits until every queued block is worked on
    // and ends the thread; throws what `work` threw. The pipe takes nothing after it.
    void Drain(bool withFilling);

private:
    void Run();

    const Work m_work;
    size_t m_filling = 0;  // the handing thread's alone

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<size_t> m_full;  // a ring as large as the set, for the pipe's thread in order
    size_t m_fullFirst = 0;
    size_t m_fullCount = 0;
    std::vector<size_t> m_free;  // a stack: the block freed last is filled next
    bool m_closing = false;      // no more blocks come: work through the queue and end
    bool m_stopping = false;     // end at once
    std::exception_ptr m_error;

    std::thread m_thread;  // last: started once everything it uses is there
};

}  // namespace kl58::host
