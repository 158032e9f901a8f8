/*
 * Creates COM objects from shared libraries: a class id is turned into a library path, the library
 * is loaded and its entry point is asked for the class object. CoCreateInstance runs through
 * CoGetClassObject, which needs a prior OleInitialize on the same thread. The path comes from the
 * user's settings or, failing that, from the class files beside this library. The initialisation
 * count and the last error text belong to each thread, while the table of loaded libraries is
 * shared under a mutex.
 */
#include "kl58platform/com_runtime.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "kl58platform/settings_store.h"

namespace kl58::platform {
namespace {

constexpr const char* kClassesKey = "Software\\Classes\\CLSID\\";
constexpr const char* kInprocServerKey = "\\InprocServer32";
constexpr const char* kDefaultValue = "";
constexpr uint32_t kInprocContexts = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr uint32_t kFirstPathRoom = 512;  // bytes; a longer registered path is read again

thread_local uint32_t t_initCount = 0;
thread_local std::string t_lastError;

// Loaded libraries stay loaded for the life of the process: objects and class objects they
// handed out may outlive every reference the runtime knows of.
std::mutex g_libraryMutex;
// Keyed by the path text as it was resolved, so two spellings of one file make two entries.
std::map<std::string, DllGetClassObjectFn> g_libraries;

// Success does not clear the text, so it tells something only right after a call that failed
// through here.
HRESULT Fail(HRESULT status, std::string message)
{
    t_lastError = std::move(message);
    return status;
}

std::string ClassKeyPath(const CLSID& clsid) { return kClassesKey + FormatGuid(clsid); }

std::string InprocKeyPath(const CLSID& clsid) { return ClassKeyPath(clsid) + kInprocServerKey; }

// A missing key or value, a wrong type and an empty path all give REGDB_E_CLASSNOTREG, which lets
// ReadInprocServer fall back; REGDB_E_READREGDB ends the search.
HRESULT ReadUserInprocServer(const CLSID& clsid, std::string& path)
{
    const std::string keyPath = InprocKeyPath(clsid);
    SettingsKey* key = nullptr;
    int32_t status = SettingsOpenKey(keyPath.c_str(), &key);
    if (status == SETTINGS_NOT_FOUND) return Fail(REGDB_E_CLASSNOTREG, keyPath + " not registered");
    if (status != SETTINGS_OK) return Fail(REGDB_E_READREGDB, SettingsLastError());

    std::vector<uint8_t> data(kFirstPathRoom);
    uint32_t type = 0;
    uint32_t size = static_cast<uint32_t>(data.size());
    status = SettingsQueryValue(key, kDefaultValue, &type, data.data(), &size);
    // A 600-byte value does not fit the first 512 bytes; the buffer then takes the size the query
    // reported and the value is read once more.
    if (status == SETTINGS_MORE_DATA) {
        data.resize(size);
        status = SettingsQueryValue(key, kDefaultValue, &type, data.data(), &size);
    }
    SettingsCloseKey(key);
    if (status == SETTINGS_NOT_FOUND) {
        return Fail(REGDB_E_CLASSNOTREG, keyPath + " has no library path");
    }
    if (status != SETTINGS_OK) return Fail(REGDB_E_READREGDB, SettingsLastError());
    if (type != SETTINGS_STRING) return Fail(REGDB_E_CLASSNOTREG, keyPath + " is not a string");

    // A string value may carry its terminator.
    path.assign(reinterpret_cast<const char*>(data.data()), size);
    if (size_t end = path.find('\0'); end != std::string::npos) path.resize(end);
    if (path.empty()) return Fail(REGDB_E_CLASSNOTREG, keyPath + " holds an empty path");
    return S_OK;
}

// The installation's own registrations, read-only and the same for every user: one file per class
// in classes/ beside this library, named by the class id in registry spelling, holding the
// library's path; a relative path counts from this library's folder, so that an installed or
// unpacked tree registers its own copy wherever it lies.
HRESULT ReadMachineInprocServer(const CLSID& clsid, std::string& path)
{
    // The address of a function in this library makes dladdr name this library's file, not the
    // host program's.
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&ReadMachineInprocServer), &self) || !self.dli_fname) {
        return REGDB_E_CLASSNOTREG;
    }
    std::string folder = self.dli_fname;
    // Keeps the trailing slash: "/opt/x/lib.so" becomes "/opt/x/". A name without a slash leaves
    // an empty folder.
    folder.resize(folder.find_last_of('/') == std::string::npos ? 0 : folder.find_last_of('/') + 1);
    std::FILE* file = std::fopen((folder + "classes/" + FormatGuid(clsid)).c_str(), "r");
    if (!file) return REGDB_E_CLASSNOTREG;
    char line[4096];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read) return REGDB_E_CLASSNOTREG;
    path = line;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (path.empty()) return REGDB_E_CLASSNOTREG;
    if (path.front() != '/') path = folder + path;
    return S_OK;
}

// The user's own registration wins; without one, the installation's.
HRESULT ReadInprocServer(const CLSID& clsid, std::string& path)
{
    const HRESULT user = ReadUserInprocServer(clsid, path);
    // Only "not registered" falls through; a failed read of the settings is reported instead of
    // being hidden by the installation's entry.
    if (user != REGDB_E_CLASSNOTREG) return user;
    // When both lookups fail, the caller gets the user lookup's status and text, since
    // ReadMachineInprocServer sets no text of its own.
    const std::string why = t_lastError;
    if (SUCCEEDED(ReadMachineInprocServer(clsid, path))) return S_OK;
    return Fail(user, why);
}

// The lock is held across dlopen, so threads asking for one path load it once. The mutex is not
// recursive: a library's static initialisers must not activate classes through this runtime.
HRESULT LoadEntryPoint(const std::string& path, DllGetClassObjectFn& entry)
{
    std::lock_guard lock(g_libraryMutex);
    if (auto found = g_libraries.find(path); found != g_libraries.end()) {
        entry = found->second;
        return S_OK;
    }
    struct stat info {};
    // Checked apart from dlopen so that an absent file gets a different status from one that
    // exists but does not load.
    if (stat(path.c_str(), &info) != 0) return Fail(CO_E_DLLNOTFOUND, path + ": no such file");

    // RTLD_NOW makes unresolved functions fail here rather than at a later call; RTLD_LOCAL keeps
    // the libraries' equally named entry points apart.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return Fail(CO_E_ERRORINDLL, dlerror());
    void* symbol = dlsym(handle, DLL_GET_CLASS_OBJECT);
    if (!symbol) {
        // Copied before dlclose, which may replace the text dlerror points to.
        std::string message = dlerror();
        dlclose(handle);
        return Fail(CO_E_ERRORINDLL, message);
    }
    entry = reinterpret_cast<DllGetClassObjectFn>(symbol);
    // Failures are not remembered, so a library put in place later is found by the next call.
    g_libraries.emplace(path, entry);
    return S_OK;
}

}  // namespace

// The upper-case digits and the braces matter: this text is both the settings key's name and the
// file name looked up in classes/.
std::string FormatGuid(const GUID& guid)
{
    char text[GUID_TEXT_LENGTH + 1];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                  guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    return text;
}

HRESULT OleInitialize(void* reserved)
{
    if (reserved) return E_INVALIDARG;
    // The first call on a thread returns S_OK and nested ones S_FALSE, which is also a success:
    // each needs its own OleUninitialize.
    return t_initCount++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize()
{
    // A surplus call is ignored; the unsigned count would otherwise wrap and the thread would pass
    // for initialised.
    if (t_initCount > 0) --t_initCount;
}

HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, void* reserved, const IID& iid,
                         void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (reserved) return E_INVALIDARG;
    if (t_initCount == 0) return Fail(CO_E_NOTINITIALIZED, "the thread has not been initialised");
    // One in-process bit is enough; other bits set beside it are ignored.
    if ((context & kInprocContexts) == 0) {
        return Fail(REGDB_E_CLASSNOTREG, "only in-process servers are available");
    }

    std::string path;
    HRESULT status = ReadInprocServer(clsid, path);
    if (FAILED(status)) return status;
    DllGetClassObjectFn entry = nullptr;
    status = LoadEntryPoint(path, entry);
    if (FAILED(status)) return status;
    // Called after LoadEntryPoint has released the lock, so the server may activate other classes
    // from here.
    status = entry(clsid, iid, object);
    if (FAILED(status)) {
        *object = nullptr;
        return Fail(status, path + " refused the class object");
    }
    return status;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid,
                         void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT status = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory,
                                      reinterpret_cast<void**>(&factory));
    if (FAILED(status)) return status;
    status = factory->CreateInstance(outer, iid, object);
    // The factory is released before the status is examined, so success and failure both drop the
    // reference.
    factory->Release();
    if (FAILED(status)) {
        *object = nullptr;
        return Fail(status, "the class factory refused the object");
    }
    return status;
}

HRESULT OleRun(IUnknown* object)
{
    if (!object) return E_POINTER;
    IRunnableObject* runnable = nullptr;
    if (FAILED(object->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable))) ||
        !runnable) {
        // An object without IRunnableObject has nothing to start, which counts as success.
        return S_OK;
    }
    HRESULT status = runnable->Run(nullptr);
    runnable->Release();
    return status;
}

// Writes the user's registration, which takes precedence over the installation's. The file's
// existence is not checked here; LoadEntryPoint does that on activation.
HRESULT RegisterInprocServer(const CLSID& clsid, const std::string& libraryPath)
{
    if (libraryPath.empty()) return E_INVALIDARG;
    SettingsKey* key = nullptr;
    if (SettingsCreateKey(InprocKeyPath(clsid).c_str(), &key) != SETTINGS_OK) {
        return Fail(REGDB_E_WRITEREGDB, SettingsLastError());
    }
    // Stored with its terminator, as string values are.
    int32_t status =
        SettingsSetValue(key, kDefaultValue, SETTINGS_STRING,
                         reinterpret_cast<const uint8_t*>(libraryPath.c_str()),
                         static_cast<uint32_t>(libraryPath.size() + 1));
    SettingsCloseKey(key);
    return status == SETTINGS_OK ? S_OK : Fail(REGDB_E_WRITEREGDB, SettingsLastError());
}

HRESULT UnregisterServer(const CLSID& clsid)
{
    // Removes only the user's entry, so the class may still resolve through the installation's
    // file.
    int32_t status = SettingsDeleteKey(ClassKeyPath(clsid).c_str());
    if (status == SETTINGS_NOT_FOUND) return S_FALSE;
    return status == SETTINGS_OK ? S_OK : Fail(REGDB_E_WRITEREGDB, SettingsLastError());
}

HRESULT QueryInprocServer(const CLSID& clsid, std::string& libraryPath)
{
    return ReadInprocServer(clsid, libraryPath);
}

InprocRegistrations QueryInprocRegistrations(const CLSID& clsid)
{
    // Stricter than LoadEntryPoint's check: a directory at the path counts as missing too.
    const auto missing = [](const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode);
    };
    const std::string lastError = t_lastError;  // a query is no failure of the caller's
    InprocRegistrations r;
    // An empty string stands for no usable entry, whether it is absent or could not be read.
    if (FAILED(ReadUserInprocServer(clsid, r.user))) r.user.clear();
    if (FAILED(ReadMachineInprocServer(clsid, r.installation))) r.installation.clear();
    t_lastError = lastError;
    r.userFileMissing = !r.user.empty() && missing(r.user);
    r.installationFileMissing = !r.installation.empty() && missing(r.installation);
    return r;
}

std::string ComLastError() { return t_lastError; }

}  // namespace kl58::platform
