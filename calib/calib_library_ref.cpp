/*
 * Moves, releases and checks the one counted reference behind the library calls, and words the
 * error raised when none is held.
 */
#include "calib/calib_library_ref.h"

namespace kl58 {

const char* CComError::what() const noexcept
{
    return m_error == platform::E_POINTER ? "no calibration library interface"
                                          : "calibration library call failed";
}

CCalibLibraryRef& CCalibLibraryRef::operator=(CCalibLibraryRef&& other) noexcept
{
    // Without this test a self-move would release the interface and end up holding null.
    if (this != &other) {
        Reset();
        m_library = other.m_library;
        // The count is not raised by a move, so a source left set would release the same reference
        // twice.
        other.m_library = nullptr;
    }
    return *this;
}

void CCalibLibraryRef::Reset() noexcept
{
    if (m_library) {
        ICalibLibrary* library = m_library;
        m_library = nullptr;  // cleared first: a Release that calls back finds nothing held
        library->Release();
    }
}

ICalibLibrary* CCalibLibraryRef::operator->() const
{
    if (!m_library) throw CComError(platform::E_POINTER);
    return m_library;
}

}  // namespace kl58
