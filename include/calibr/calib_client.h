// How a client finds the caliper's calibrations in the calibration library: the connection
// through the component runtime, the names the caliper's records are kept under, the order of the
// coefficients and the instrument number as the library takes it. The driver's Setup, save and
// manual entry and the host's certificate reach the library through this one client, so they
// name the same record for the same number. Header only: it needs the platform library, which
// every client links.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "calibr/calib_library.h"
#include "kl58platform/code_page.h"
#include "kl58r/tool_protocol.h"

namespace kl58 {

// In-process server, in-process handler or local server: wherever the library is registered.
inline constexpr uint32_t CALIB_CONNECT_CONTEXT = platform::CLSCTX_INPROC_SERVER |
                                                  platform::CLSCTX_INPROC_HANDLER |
                                                  platform::CLSCTX_LOCAL_SERVER;

// Creates the library's object, runs it and asks it for ICalibLibrary. On success `*library`
// holds one reference; on failure it is null and the status says why (CO_E_NOTINITIALIZED when
// the calling thread has not initialised the runtime). The store is not opened here.
inline HRESULT ConnectCalibLibrary(ICalibLibrary** library)
{
    using namespace platform;
    if (!library) return E_POINTER;
    *library = nullptr;

    IUnknown* unknown = nullptr;
    HRESULT status = CoCreateInstance(CLSID_CalibLibrary, nullptr, CALIB_CONNECT_CONTEXT, IID_IUnknown,
                                      reinterpret_cast<void**>(&unknown));
    if (FAILED(status)) return status;
    status = OleRun(unknown);
    if (SUCCEEDED(status)) {
        status = unknown->QueryInterface(IID_ICalibLibrary, reinterpret_cast<void**>(library));
    }
    // The object lives on through the ICalibLibrary reference, if one was given.
    unknown->Release();
    if (FAILED(status)) *library = nullptr;
    return status;
}

// The store, the instrument type and the probe the caliper's calibrations are kept under, and
// the probe's formula (UTF-16).
inline constexpr const char16_t* CALIB_STORE = u"Calibr";
inline constexpr const char16_t* CALIB_TYPE = u"КЛ-58-Р";
inline constexpr const char16_t* CALIB_PROBE = u"Каверномер";
inline constexpr const char16_t* CALIB_FORMULA = u"Ri = ai*ri + bi";
// An a and a b for each arm.
inline constexpr int CALIB_COEFFICIENT_COUNT = 2 * ARM_COUNT;
// Coefficient names in the library's index order: 0 a1, 1 b1, 2 a2, ... 7 b4.
inline constexpr const char16_t* CALIB_COEFFICIENT_NAMES[CALIB_COEFFICIENT_COUNT] = {
    u"a1", u"b1", u"a2", u"b2", u"a3", u"b3", u"a4", u"b4"};

// The library's index of a_i and b_i, for arm i from 0.
constexpr int CoefficientIndexA(int arm) { return 2 * arm; }
constexpr int CoefficientIndexB(int arm) { return 2 * arm + 1; }

// The coefficient of library index `index` (0 a1, 1 b1, 2 a2, ...) in a set kept as a1..a4, b1..b4.
inline double& CoefficientAt(double (&a)[ARM_COUNT], double (&b)[ARM_COUNT], int index)
{
    return index % 2 == 0 ? a[index / 2] : b[index / 2];
}

// The instrument number as the library receives it: zero-terminated UTF-16 in a buffer of 100
// units, so at most 99 characters.
inline constexpr size_t NUMBER_BUFFER_UNITS = 100;
inline constexpr size_t NUMBER_MAX_CHARACTERS = NUMBER_BUFFER_UNITS - 1;

using LibraryNumber = std::array<char16_t, NUMBER_BUFFER_UNITS>;

// Converts a code page 1251 number into the zero-filled buffer. False, with the buffer all zero,
// when the number is longer than the buffer can carry: a number cut to fit could name another
// instrument's calibration.
inline bool ToLibraryNumber(std::string_view number1251, LibraryNumber& out)
{
    out.fill(u'\0');
    // Code page 1251 maps every byte to one UTF-16 unit, so the length is the character count.
    if (number1251.size() > NUMBER_MAX_CHARACTERS) return false;
    std::u16string utf16;
    if (!platform::Cp1251ToUtf16(number1251, utf16)) return false;
    std::copy(utf16.begin(), utf16.end(), out.begin());
    return true;
}

// The same for a number in UTF-8; false too when it holds a character code page 1251 has not,
// which no record of the driver's can carry.
inline bool Utf8ToLibraryNumber(std::string_view numberUtf8, LibraryNumber& out)
{
    std::string number1251;
    if (!platform::Utf8ToCp1251(numberUtf8, number1251)) {
        out.fill(u'\0');
        return false;
    }
    return ToLibraryNumber(number1251, out);
}

}  // namespace kl58
