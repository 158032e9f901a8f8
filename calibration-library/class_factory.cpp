// The library's entry point: the class object of the calibration library's class.
#include "class_factory.h"

#include <new>
#include <type_traits>

#include "calib_library_object.h"

namespace calibr {
namespace {

// The nothrow form gives null when memory runs out, which CreateInstance turns into E_OUTOFMEMORY.
kl58::ICalibLibrary* MakeObject() { return new (std::nothrow) CCalibLibraryObject; }

// The constexpr constructor lets the factory be initialised before any code runs.
CClassFactory g_factory(MakeObject);

}  // namespace
}  // namespace calibr

extern "C" __attribute__((visibility("default"))) kl58::platform::HRESULT DllGetClassObject(
    const kl58::platform::CLSID& clsid, const kl58::platform::IID& iid, void** object)
{
    using namespace kl58::platform;
    if (!object) return E_POINTER;
    *object = nullptr;
    // The output pointer is already null here, so a caller asking for another class never sees a
    // stale object.
    if (clsid != kl58::CLSID_CalibLibrary) return CLASS_E_CLASSNOTAVAILABLE;
    return calibr::g_factory.QueryInterface(iid, object);
}

static_assert(std::is_same_v<decltype(&DllGetClassObject), kl58::platform::DllGetClassObjectFn>,
              "the entry point must have the signature the runtime calls");
