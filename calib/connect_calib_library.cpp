/*
 * Creates the library object as IUnknown, runs it, then queries it for ICalibLibrary, dropping the
 * first reference whatever the outcome.
 */
#include "calib/connect_calib_library.h"

namespace kl58 {

HRESULT ConnectCalibLibrary(ICalibLibrary** library)
{
    using namespace platform;
    if (!library) return E_POINTER;
    *library = nullptr;

    IUnknown* unknown = nullptr;
    HRESULT status = CoCreateInstance(CLSID_CalibLibrary, nullptr, CALIB_CONNECT_CONTEXT,
                                      IID_IUnknown, reinterpret_cast<void**>(&unknown));
    if (FAILED(status)) return status;
    status = OleRun(unknown);
    // A failed run skips the query but still passes through the Release below, so the created
    // object is not leaked.
    if (SUCCEEDED(status)) {
        status = unknown->QueryInterface(IID_ICalibLibrary, reinterpret_cast<void**>(library));
    }
    // The object lives on through the ICalibLibrary reference, if one was given.
    unknown->Release();
    if (FAILED(status)) *library = nullptr;
    return status;
}

}  // namespace kl58
