/*
 * Resolves the given relative paths against the running executable's folder and returns the first
 * that names a regular file or, when none does, the last one tried, whether or not it exists.
 */
#include "kl58platform/beside_program.h"

#include <system_error>

namespace kl58::platform {

std::filesystem::path BesideProgram(std::initializer_list<std::string_view> relativePaths)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path() : self.parent_path();
    std::filesystem::path candidate;
    for (const std::string_view relative : relativePaths) {
        candidate = (folder / relative).lexically_normal();
        if (std::filesystem::is_regular_file(candidate, error)) break;
    }
    return candidate;
}

}  // namespace kl58::platform
