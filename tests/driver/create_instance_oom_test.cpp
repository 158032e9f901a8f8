// CreateInstance when memory runs out part way through building the driver. This binary replaces
// the global allocation functions, so the module loaded with dlopen allocates through them too;
// armed, they fail the n-th allocation made on this thread, for every n until a build needs fewer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "support/test_host.h"

namespace {

thread_local bool t_armed = false;
thread_local int t_count = 0;   // allocations since arming
thread_local int t_failAt = 0;  // the allocation that fails, counted from 1

void* Allocate(std::size_t size)
{
    if (t_armed && ++t_count == t_failAt) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace kl58 {
namespace {

TEST(CreateInstance, AnAllocationFailureAnywhereGivesANullDriverAndNoException)
{
    const CreateInstanceFn create = test::Module().Entry();
    ASSERT_NE(create, nullptr);
    int failures = 0;
    for (int failAt = 1; failAt < 10000; ++failAt) {
        IToolDriver* driver = nullptr;
        t_count = 0;
        t_failAt = failAt;
        t_armed = true;
        EXPECT_NO_THROW(driver = static_cast<IToolDriver*>(create())) << "allocation " << failAt;
        t_armed = false;
        if (t_count < failAt) {
            // This build needed fewer allocations: nothing failed, and the driver is whole.
            ASSERT_NE(driver, nullptr);
            EXPECT_EQ(driver->GetTypeCode(), 0x0202);
            driver->Destroy();
            break;
        }
        EXPECT_EQ(driver, nullptr) << "allocation " << failAt;
        if (driver) driver->Destroy();
        ++failures;
    }
    // The driver's own memory and at least one allocation inside its window objects failed; the
    // sanitizer build reports whatever a failed build left behind.
    EXPECT_GE(failures, 2);
}

}  // namespace
}  // namespace kl58
