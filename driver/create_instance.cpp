// The module's one export.
#include <new>

#include "driver/caliper_driver.h"

extern "C" __attribute__((visibility("default"))) IToolDriver* CreateInstance(void)
{
    auto* driver = new (std::nothrow) kl58::CCaliperDriver();
    if (!driver) return nullptr;
    kl58::g_currentDriver = driver;
    return driver;
}
