// Files a program ships with, found from the program's own folder, so that a build tree, an
// installed tree and an unpacked package each find their own copy wherever they lie.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "kl58platform/export.h"

namespace kl58::platform {

// The first of `relativePaths` (each relative to the folder of the running program) that names an
// existing file; the last one when none does, so that the caller's error names a real place.
KL58_PLATFORM_API std::filesystem::path BesideProgram(std::initializer_list<std::string_view> relativePaths);

}  // namespace kl58::platform
