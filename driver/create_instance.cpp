// The module's one export.
#include <new>

#include "driver/caliper_driver.h"

// Nothing may leave through the C boundary: memory that runs out while the driver or one of its
// window objects is built gives a null driver, with whatever was built already released.
extern "C" __attribute__((visibility("default"))) IToolDriver* CreateInstance(void)
{
    kl58::CCaliperDriver* driver = nullptr;
    try {
        driver = new (std::nothrow) kl58::CCaliperDriver();
    } catch (...) {
        return nullptr;
    }
    if (!driver) return nullptr;
    kl58::g_currentDriver = driver;
    return driver;
}
