#include "host/driver_module.h"

#include <dlfcn.h>

#include <array>

#include "kl58platform/beside_program.h"
#include "kl58platform/module_version.h"

namespace kl58::host {
namespace {

constexpr const char* ENTRY = "CreateInstance";
// Installed: the module's own folder under the library folder; in the build tree: ../lib.
constexpr const char* MODULE_INSTALLED = KL58_BIN_TO_PKGLIB "/" KL58R_MODULE_FILE;
constexpr const char* MODULE_BESIDE_HOST = "../lib/" KL58R_MODULE_FILE;

// What the dynamic loader says of a module it cannot load, in its own words.
constexpr std::array LOADER_REASONS = {
    OperatorText::Form("%1: cannot open shared object file: %2"),
    OperatorText::Form("%1: file too short"),
    OperatorText::Form("%1: undefined symbol: %2"),
    OperatorText::Form("No such file or directory"),
    OperatorText::Form("Permission denied"),
};

}  // namespace

DriverModule::DriverModule(const std::filesystem::path& path) : m_path(path)
{
    // A module that says which boundary it speaks is checked before it runs any code here; one
    // without a record (a module of another make) is loaded as it is.
    platform::ModuleVersion version;
    std::string problem;
    if (platform::ReadModuleVersion(path.string(), version, problem) == platform::ModuleVersionStatus::Read) {
        if (version.abiVersion != KL58R_ABI_VERSION) {
            throw ModuleError(OperatorText::Say("the driver module %1 (version %2) speaks boundary version %3, this host "
                                                "speaks %4: install a module and a host of the same boundary version")
                                  .Arg(path.string())
                                  .Arg(version.Text())
                                  .Arg(version.abiVersion)
                                  .Arg(KL58R_ABI_VERSION));
        }
        m_version = version.Text();
    }
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        throw ModuleError(OperatorText::Say("cannot load the driver module %1: %2")
                              .Arg(path.string())
                              .Arg(why ? OperatorText::Recognised(why, LOADER_REASONS) : OperatorText::Say("unknown reason")));
    }
    m_create = reinterpret_cast<CreateInstanceFn>(dlsym(handle, ENTRY));
    if (!m_create) throw ModuleError(OperatorText::Say("%1 is no driver module: it exports no %2").Arg(path.string()).Arg(ENTRY));
}

IToolDriver* DriverModule::CreateDriver() const
{
    auto* driver = static_cast<IToolDriver*>(m_create());
    if (!driver) throw ModuleError(OperatorText::Say("%1: %2 returned no driver").Arg(m_path.string()).Arg(ENTRY));
    return driver;
}

std::filesystem::path DefaultModulePath()
{
    return platform::BesideProgram({MODULE_INSTALLED, MODULE_BESIDE_HOST});
}

}  // namespace kl58::host
