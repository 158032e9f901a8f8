// A driver module loaded at run time: any shared library that exports CreateInstance. The module
// stays loaded for the life of the process (its windows, timers and the platform state it shares
// with the host may outlive the driver object by a little).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "kl58r/tool_driver.h"

namespace kl58::host {

class ModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DriverModule {
public:
    // Loads the module. Throws ModuleError when it cannot be loaded or exports no CreateInstance.
    explicit DriverModule(const std::filesystem::path& path);

    // A new driver object; throws ModuleError when the module returns none. The caller ends it
    // with Destroy.
    IToolDriver* CreateDriver() const;
    // The module's CreateInstance itself, for a caller that must see a null result as it comes.
    CreateInstanceFn Entry() const { return m_create; }
    const std::filesystem::path& Path() const { return m_path; }
    // The version string the module file carries after its "KL58R-VERSION: " marker, or empty.
    std::string Version() const;

private:
    std::filesystem::path m_path;
    CreateInstanceFn m_create = nullptr;
};

// The module installed with the host (LIBDIR/kl58r/kl58r.so), or in a build tree ../lib/kl58r.so.
std::filesystem::path DefaultModulePath();

}  // namespace kl58::host
