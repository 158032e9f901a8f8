// The library's own failure statuses, in the interface-specific range of the component runtime's
// codes. Callers need only their sign; the tool and the tests tell them apart.
#pragma once

#include "kl58platform/com_runtime.h"

namespace calibr {

using kl58::platform::FAILED;
using kl58::platform::HRESULT;
using kl58::platform::SUCCEEDED;

constexpr HRESULT CALIBR_E_NOSTORE = static_cast<HRESULT>(0x80040201);     // no store open
constexpr HRESULT CALIBR_E_NOTFOUND = static_cast<HRESULT>(0x80040202);    // no such record
constexpr HRESULT CALIBR_E_NOTASTORE = static_cast<HRESULT>(0x80040203);   // not a store file
constexpr HRESULT CALIBR_E_STORAGE = static_cast<HRESULT>(0x80040204);     // SQLite failed
constexpr HRESULT CALIBR_E_SEQUENCE = static_cast<HRESULT>(0x80040205);    // call out of order
constexpr HRESULT CALIBR_E_NOWINDOWS = static_cast<HRESULT>(0x80040206);   // no QApplication

}  // namespace calibr
