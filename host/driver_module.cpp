#include "host/driver_module.h"

#include <dlfcn.h>

#include "kl58platform/beside_program.h"

#include <fstream>
#include <iterator>
#include <system_error>


namespace kl58::host {
namespace {

constexpr const char* ENTRY = "CreateInstance";
// Installed: the module's own folder under the library folder; in the build tree: ../lib.
constexpr const char* MODULE_INSTALLED = KL58_BIN_TO_PKGLIB "/kl58r.so";
constexpr const char* MODULE_BESIDE_HOST = "../lib/kl58r.so";

}  // namespace

DriverModule::DriverModule(const std::filesystem::path& path) : m_path(path)
{
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        throw ModuleError("cannot load the driver module " + path.string() + ": " + (why ? why : "unknown reason"));
    }
    m_create = reinterpret_cast<CreateInstanceFn>(dlsym(handle, ENTRY));
    if (!m_create) throw ModuleError(path.string() + " is no driver module: it exports no " + ENTRY);
}

IToolDriver* DriverModule::CreateDriver() const
{
    auto* driver = static_cast<IToolDriver*>(m_create());
    if (!driver) throw ModuleError(m_path.string() + ": CreateInstance returned no driver");
    return driver;
}

std::string DriverModule::Version() const
{
    static constexpr std::string_view marker = "KL58R-VERSION: ";
    std::ifstream in(m_path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = bytes.find(marker);
    if (at == std::string::npos) return {};
    const size_t begin = at + marker.size();
    return bytes.substr(begin, bytes.find('\0', begin) - begin);
}

std::filesystem::path DefaultModulePath()
{
    return platform::BesideProgram({MODULE_INSTALLED, MODULE_BESIDE_HOST});
}

}  // namespace kl58::host
