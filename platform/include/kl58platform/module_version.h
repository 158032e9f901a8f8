// The version a driver module file carries, read from the file without loading it, as the host
// platform reads a file's version resource. C++17; a host includes it with <kl58r/tool_driver.h>
// and links the platform library.
//
// The record is an ELF note in the module's section ".note.kl58r.version" (it survives strip):
// name "KL58R", type MODULE_VERSION_NOTE_TYPE, and a descriptor of little-endian fields:
//   Byte 0  uint32  ABI version of the boundary (KL58R_ABI_VERSION of the module's header)
//   Byte 4  uint16  major   Byte 6  uint16  minor   Byte 8  uint16  patch   Byte 10 uint16  0
//   Byte 12 char[]  UTF-8 description, NUL-terminated within the descriptor
// Only 32-bit little-endian ELF files (i386 modules) are read.
#pragma once

#include <cstdint>
#include <string>

#include "kl58platform/export.h"

namespace kl58::platform {

constexpr const char MODULE_VERSION_NOTE_NAME[] = "KL58R";
constexpr uint32_t MODULE_VERSION_NOTE_TYPE = 1;
constexpr uint32_t MODULE_VERSION_FIXED_BYTES = 12;  // the descriptor before its description

struct ModuleVersion {
    uint32_t abiVersion = 0;
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t patch = 0;
    std::string description;  // UTF-8

    // "major.minor.patch".
    std::string Text() const
    {
        return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    }
};

enum class ModuleVersionStatus {
    Read,         // `version` holds the file's record
    Unreadable,   // the file cannot be opened or read
    NotAModule,   // not a 32-bit little-endian ELF file
    NoVersion,    // a module without a version record
    Malformed,    // the headers or the record point outside the file or do not add up
};

// Reads the record of the module at `path`. On anything but Read, `version` is left as it was and
// `problem` says in a sentence what was wrong with the file.
KL58_PLATFORM_API ModuleVersionStatus ReadModuleVersion(const std::string& path,
                                                        ModuleVersion& version,
                                                        std::string& problem);

}  // namespace kl58::platform
