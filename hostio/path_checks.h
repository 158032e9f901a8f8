// What the host asks of the paths it writes, without opening them.
#pragma once

#include <filesystem>

namespace kl58::host {

// A device or a pipe: written directly, and free to take more than one output.
bool WrittenDirectly(const std::filesystem::path& target);
// The same file under two names: compares what they resolve to, for paths that need not exist.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace kl58::host
