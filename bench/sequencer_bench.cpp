// Advance per step of the bring-up, with the sleep seam recording instead of sleeping and a send
// callback that only counts. The driver's own code is linked in, so that the allocation counter
// below sees every operator new the steps make.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "driver/caliper_driver.h"
#include "support/own_driver.h"

namespace {
std::atomic<int64_t> g_allocations{0};
int64_t g_sends = 0;

int32_t CountingSend(int32_t, int32_t, const void*)
{
    ++g_sends;
    return 1;
}
}  // namespace

// The replacement pair below allocates with malloc and frees with free; the compiler cannot see
// that the two belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

void BM_AdvanceStep(benchmark::State& state)
{
    kl58::test::CommandLog log;
    log.Activate();
    log.waits.reserve(1u << 16);
    kl58::test::OwnDriver own(CountingSend);
    kl58::CCaliperDriver* driver = own.driver;
    driver->StartBringUp();
    const int64_t allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        driver->Advance(1);
        // A finished sequence starts over.
        if (driver->m_state == kl58::SEQ_IDLE) driver->StartBringUp();
        if (log.waits.size() > (1u << 15)) log.waits.clear();
    }
    state.counters["allocations_per_step"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - allocationsBefore) /
        static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AdvanceStep);

}  // namespace
