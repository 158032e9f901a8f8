// The component runtime: per-thread initialisation, creation of objects by class id through the
// current user's class registrations in the settings store, and the interfaces every component
// speaks (IUnknown, IClassFactory, IRunnableObject). Names, codes and slot orders are the host
// platform's, so a component written against them needs no changes here.
//
// A class is registered when the settings store holds, under
// "Software\\Classes\\CLSID\\{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}\\InprocServer32", a string
// default value (the empty name) with the path of a shared library exporting DllGetClassObject.
// Without such a registration of the user's, the installation's own read-only registration
// serves: a file classes/{CLSID} beside the platform library holding the library's path (relative
// to the platform library's folder unless absolute). The user's own registration wins.
// A library, once loaded, stays loaded for the life of the process.
//
// The header is C++17, for the hosts that include it with the calibration library's interface.
//
// Threads: initialisation is counted per thread, and creation fails on a thread that has not
// been initialised. Every function may be called from any thread; the loaded-library table is
// shared and locked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kl58platform/export.h"

namespace kl58::platform {

using HRESULT = int32_t;  // negative is failure
using ULONG = uint32_t;   // reference counts
using BOOL = int32_t;     // 0 false, anything else true
using DATE = double;      // OLE Automation date: days from 30 December 1899, time as the fraction

constexpr bool SUCCEEDED(HRESULT status) { return status >= 0; }
constexpr bool FAILED(HRESULT status) { return status < 0; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
constexpr HRESULT REGDB_E_READREGDB = static_cast<HRESULT>(0x80040150);   // store unreadable
constexpr HRESULT REGDB_E_WRITEREGDB = static_cast<HRESULT>(0x80040151);  // store unwritable
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8);
// Also the code for a library that loads but lacks DllGetClassObject, as on the host platform.
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9);

// Where an object may run. Only in-process servers exist here, so a request must include
// CLSCTX_INPROC_SERVER or CLSCTX_INPROC_HANDLER to find anything.
enum CLSCTX : uint32_t {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
};

// 16 bytes, laid out as on the host platform.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    friend constexpr bool operator==(const GUID& a, const GUID& b)
    {
        for (size_t i = 0; i < sizeof a.Data4; ++i) {
            if (a.Data4[i] != b.Data4[i]) return false;
        }
        return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3;
    }
    friend constexpr bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
};
static_assert(sizeof(GUID) == 16);
using CLSID = GUID;
using IID = GUID;

// The registry spelling: braces, upper-case hexadecimal, 38 characters.
constexpr size_t GUID_TEXT_LENGTH = 38;

// Reads "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (either letter case); false on anything else.
constexpr bool ParseGuid(std::string_view text, GUID& out)
{
    constexpr size_t kDashes[] = {9, 14, 19, 24};
    if (text.size() != GUID_TEXT_LENGTH || text.front() != '{' || text.back() != '}') return false;
    for (size_t dash : kDashes) {
        if (text[dash] != '-') return false;
    }
    uint8_t bytes[16] = {};
    size_t count = 0;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '-') continue;
        char c = text[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : -1;
        if (digit < 0 || count >= 32) return false;
        bytes[count / 2] = static_cast<uint8_t>(bytes[count / 2] << 4 | digit);
        ++count;
    }
    if (count != 32) return false;
    // The first three groups are numbers written most significant digit first.
    out.Data1 = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
                bytes[3];
    out.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    out.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    for (size_t i = 0; i < 8; ++i) out.Data4[i] = bytes[8 + i];
    return true;
}

// For ids written in the sources: a malformed text does not compile (a constexpr id that would
// throw is no constant).
#if __cplusplus >= 202002L
consteval
#else
constexpr
#endif
GUID MakeGuid(std::string_view text)
{
    GUID guid{};
    if (!ParseGuid(text, guid)) throw "malformed GUID text";
    return guid;
}

KL58_PLATFORM_API std::string FormatGuid(const GUID& guid);

constexpr IID IID_IUnknown = MakeGuid("{00000000-0000-0000-C000-000000000046}");
constexpr IID IID_IClassFactory = MakeGuid("{00000001-0000-0000-C000-000000000046}");
constexpr IID IID_IRunnableObject = MakeGuid("{00000126-0000-0000-C000-000000000046}");

// Slots 0 to 2 of every interface. No destructor slot: an object ends itself in Release.
struct IUnknown {
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

struct IBindCtx;  // never needed here: OleRun passes no bind context

// Objects that are loaded before they run implement this; OleRun starts them.
struct IRunnableObject : IUnknown {
    virtual HRESULT GetRunningClass(CLSID* clsid) = 0;
    virtual HRESULT Run(IBindCtx* bindContext) = 0;
    virtual BOOL IsRunning() = 0;
    virtual HRESULT LockRunning(BOOL lock, BOOL lastUnlockCloses) = 0;
    virtual HRESULT SetContainedObject(BOOL contained) = 0;

protected:
    ~IRunnableObject() = default;
};

// The one entry point of a component library.
using DllGetClassObjectFn = HRESULT (*)(const CLSID& clsid, const IID& iid, void** object);
constexpr const char* DLL_GET_CLASS_OBJECT = "DllGetClassObject";

// Counts one initialisation of the calling thread: S_OK for the first, S_FALSE for each further.
// `reserved` must be null.
KL58_PLATFORM_API HRESULT OleInitialize(void* reserved);
// Undoes one OleInitialize of the calling thread; extra calls do nothing.
KL58_PLATFORM_API void OleUninitialize();

// The class object (usually an IClassFactory) of a registered class, loading its library.
KL58_PLATFORM_API HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, void* reserved,
                                           const IID& iid, void** object);
// A new object of a registered class, through its class factory. `*object` is null on failure.
KL58_PLATFORM_API HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context,
                                           const IID& iid, void** object);
// Puts an object into the running state; an object without IRunnableObject counts as running.
KL58_PLATFORM_API HRESULT OleRun(IUnknown* object);

// Writes or removes the current user's registration of an in-process server. The path is kept
// as the file system spells it.
KL58_PLATFORM_API HRESULT RegisterInprocServer(const CLSID& clsid, const std::string& libraryPath);
KL58_PLATFORM_API HRESULT UnregisterServer(const CLSID& clsid);
// The registered library path; REGDB_E_CLASSNOTREG when there is none.
KL58_PLATFORM_API HRESULT QueryInprocServer(const CLSID& clsid, std::string& libraryPath);

// Both registrations of a class and whether the files they name are there. The user's own wins
// even when its file is gone: creation then fails, and a tool says so from here.
struct InprocRegistrations {
    std::string user;          // the current user's registration, empty for none
    bool userFileMissing = false;
    std::string installation;  // the installation's own (classes/ beside this library), or empty
    bool installationFileMissing = false;

    // A registration of the user's whose file is gone, which hides the installation's.
    bool UserRegistrationStale() const { return !user.empty() && userFileMissing; }
};
KL58_PLATFORM_API InprocRegistrations QueryInprocRegistrations(const CLSID& clsid);

// What lay behind the last failure of this thread (a loader or store message), for tools.
KL58_PLATFORM_API std::string ComLastError();

}  // namespace kl58::platform
