// A driver module loaded at run time: any shared library that exports CreateInstance. The module
// stays loaded for the life of the process (its windows, timers and the platform state it shares
// with the host may outlive the driver object by a little).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "hostio/operator_text.h"

#include "kl58r/tool_driver.h"

namespace kl58::host {

class ModuleError : public OperatorError {
public:
    using OperatorError::OperatorError;
};

class DriverModule {
public:
    // Loads the module. Throws ModuleError when it cannot be loaded, exports no CreateInstance or
    // carries a version record of another boundary version (KL58R_ABI_VERSION).
    explicit DriverModule(const std::filesystem::path& path);

    // A new driver object; throws ModuleError when the module returns none. The caller ends it
    // with Destroy.
    IToolDriver* CreateDriver() const;
    // The module's CreateInstance itself, for a caller that must see a null result as it comes.
    CreateInstanceFn Entry() const { return m_create; }
    const std::filesystem::path& Path() const { return m_path; }
    // "major.minor.patch" of the module file's version record, or empty when it carries none.
    const std::string& Version() const { return m_version; }

private:
    std::filesystem::path m_path;
    CreateInstanceFn m_create = nullptr;
    std::string m_version;
};

// The module installed with the host (LIBDIR/kl58r/kl58r.so.1), or in a build tree
// ../lib/kl58r.so.1.
std::filesystem::path DefaultModulePath();

}  // namespace kl58::host
