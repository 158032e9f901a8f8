/*
 * Both answers rest on the path's resolved target: stat follows links, and canonical forms are
 * compared.
 */
#include "hostio/path_checks.h"

#include <sys/stat.h>

#include <system_error>

namespace kl58::host {

bool WrittenDirectly(const std::filesystem::path& target)
{
    struct stat existing {};
    return ::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode);
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    const std::filesystem::path ca = std::filesystem::weakly_canonical(a, error);
    // If either name cannot be resolved, the paths are compared as they are spelled.
    if (error) return a == b;
    const std::filesystem::path cb = std::filesystem::weakly_canonical(b, error);
    if (error) return a == b;
    return ca == cb;
}

}  // namespace kl58::host
