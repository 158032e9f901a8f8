// The class object of the calibration library's class: makes each object with the function it
// is given, so that a component built around the library's object can hand out its own. One
// static factory per component: the runtime never unloads a library, so the factory's
// references only need counting for show.
#pragma once

#include "calibr/calib_library.h"

namespace calibr {

class CClassFactory final : public kl58::platform::IClassFactory {
public:
    // A new object holding one reference, or null when memory runs out.
    using MakeFn = kl58::ICalibLibrary* (*)();

    explicit constexpr CClassFactory(MakeFn make) : m_make(make) {}

    kl58::platform::HRESULT QueryInterface(const kl58::platform::IID& iid, void** object) override
    {
        using namespace kl58::platform;
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    kl58::platform::ULONG AddRef() override { return 2; }
    kl58::platform::ULONG Release() override { return 1; }

    kl58::platform::HRESULT CreateInstance(kl58::platform::IUnknown* outer,
                                           const kl58::platform::IID& iid, void** object) override
    {
        using namespace kl58::platform;
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        kl58::ICalibLibrary* created = m_make();
        if (!created) return E_OUTOFMEMORY;
        HRESULT status = created->QueryInterface(iid, object);
        created->Release();  // the caller's reference, if any, keeps it
        return status;
    }
    kl58::platform::HRESULT LockServer(kl58::platform::BOOL) override { return kl58::platform::S_OK; }

private:
    MakeFn m_make;
};

}  // namespace calibr
