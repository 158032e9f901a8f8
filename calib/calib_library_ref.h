// An owned reference to the calibration library's interface, released at scope end. Every call
// goes through operator->, which raises CComError(E_POINTER) when no interface is held, so a
// call after a failed connection ends the driver operation instead of crashing the host.
#pragma once

#include <exception>

#include "calibr/calib_library.h"

namespace kl58 {

// The one exception the driver raises; its operations catch it before returning to the host.
class CComError : public std::exception {
public:
    explicit CComError(HRESULT error) noexcept : m_error(error) {}
    HRESULT Error() const noexcept { return m_error; }
    const char* what() const noexcept override;

private:
    HRESULT m_error;
};

class CCalibLibraryRef {
public:
    CCalibLibraryRef() = default;
    // Takes over one reference.
    explicit CCalibLibraryRef(ICalibLibrary* library) noexcept : m_library(library) {}
    ~CCalibLibraryRef() { Reset(); }
    CCalibLibraryRef(const CCalibLibraryRef&) = delete;
    CCalibLibraryRef& operator=(const CCalibLibraryRef&) = delete;
    CCalibLibraryRef(CCalibLibraryRef&& other) noexcept : m_library(other.m_library)
    {
        other.m_library = nullptr;
    }
    CCalibLibraryRef& operator=(CCalibLibraryRef&& other) noexcept;

    // Releases what is held and gives the slot to an out parameter such as ConnectCalibLibrary's.
    ICalibLibrary** Receive() noexcept
    {
        Reset();
        return &m_library;
    }
    void Reset() noexcept;

    explicit operator bool() const noexcept { return m_library != nullptr; }
    ICalibLibrary* Get() const noexcept { return m_library; }
    // Throws CComError(E_POINTER) when null.
    ICalibLibrary* operator->() const;

private:
    ICalibLibrary* m_library = nullptr;
};

}  // namespace kl58
