// Reaches the calibration library through the component runtime. Each driver operation that
// needs the library connects anew and releases the interface at its end.
#pragma once

#include <cstdint>

#include "calibr/calib_library.h"

namespace kl58 {

// In-process server, in-process handler or local server: wherever the library is registered.
constexpr uint32_t CALIB_CONNECT_CONTEXT = platform::CLSCTX_INPROC_SERVER |
                                           platform::CLSCTX_INPROC_HANDLER |
                                           platform::CLSCTX_LOCAL_SERVER;

// Creates the library's object, runs it and asks it for ICalibLibrary. On success `*library`
// holds one reference; on failure it is null and the status says why (CO_E_NOTINITIALIZED when
// the calling thread has not initialised the runtime). The store is not opened here.
HRESULT ConnectCalibLibrary(ICalibLibrary** library);

}  // namespace kl58
