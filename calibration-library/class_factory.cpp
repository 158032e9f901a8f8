// The library's entry point: the class object of the calibration library's class.
#include <new>
#include <type_traits>

#include "calib/calib_library.h"
#include "calib_library_object.h"

namespace calibr {
namespace {

using namespace kl58::platform;

// One static factory for the process: the runtime never unloads the library, so its references
// only need counting for show.
class CClassFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* created = new (std::nothrow) CCalibLibraryObject;
        if (!created) return E_OUTOFMEMORY;
        HRESULT status = created->QueryInterface(iid, object);
        created->Release();  // the caller's reference, if any, keeps it
        return status;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

CClassFactory g_factory;

}  // namespace
}  // namespace calibr

extern "C" __attribute__((visibility("default"))) kl58::platform::HRESULT DllGetClassObject(
    const kl58::platform::CLSID& clsid, const kl58::platform::IID& iid, void** object)
{
    using namespace kl58::platform;
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != kl58::CLSID_CalibLibrary) return CLASS_E_CLASSNOTAVAILABLE;
    return calibr::g_factory.QueryInterface(iid, object);
}

static_assert(std::is_same_v<decltype(&DllGetClassObject), kl58::platform::DllGetClassObjectFn>,
              "the entry point must have the signature the runtime calls");
