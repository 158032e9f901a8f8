#include "host/driver_module.h"

#include <dlfcn.h>

#include "kl58platform/beside_program.h"
#include "kl58platform/module_version.h"

namespace kl58::host {
namespace {

constexpr const char* ENTRY = "CreateInstance";
// Installed: the module's own folder under the library folder; in the build tree: ../lib.
constexpr const char* MODULE_INSTALLED = KL58_BIN_TO_PKGLIB "/" KL58R_MODULE_FILE;
constexpr const char* MODULE_BESIDE_HOST = "../lib/" KL58R_MODULE_FILE;

}  // namespace

DriverModule::DriverModule(const std::filesystem::path& path) : m_path(path)
{
    // A module that says which boundary it speaks is checked before it runs any code here; one
    // without a record (a module of another make) is loaded as it is.
    platform::ModuleVersion version;
    std::string problem;
    if (platform::ReadModuleVersion(path.string(), version, problem) == platform::ModuleVersionStatus::Read) {
        if (version.abiVersion != KL58R_ABI_VERSION) {
            throw ModuleError("the driver module " + path.string() + " (version " + version.Text() +
                              ") speaks boundary version " + std::to_string(version.abiVersion) +
                              ", this host speaks " + std::to_string(KL58R_ABI_VERSION) +
                              ": install a module and a host of the same boundary version");
        }
        m_version = version.Text();
    }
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

std::filesystem::path DefaultModulePath()
{
    return platform::BesideProgram({MODULE_INSTALLED, MODULE_BESIDE_HOST});
}

}  // namespace kl58::host
