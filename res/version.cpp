// The module's version record, read from the file without loading it
// (kl58platform/module_version.h): an ELF note, which strip keeps.
#include <cstdint>

#include "kl58platform/module_version.h"
#include "kl58r/tool_driver.h"

namespace kl58 {
namespace {

constexpr char kDescription[] = "КЛ-58-Р caliper driver module";
// Rounds the size, NUL included, up to a multiple of 4: 33 bytes take 36, while 32 stay 32.
constexpr uint32_t kDescriptionRoom = (sizeof kDescription + 3) / 4 * 4;

// Three header words, the padded name, then the descriptor from abiVersion on. Readers find fields
// by offset, so order and sizes are part of the format.
struct VersionNote {
    uint32_t nameSize;
    uint32_t descSize;
    uint32_t type;
    char name[8];  // "KL58R" and its NUL, padded to 4
    uint32_t abiVersion;
    uint16_t major;
    uint16_t minor;
    uint16_t patch;
    uint16_t zero;
    char description[kDescriptionRoom];
};
static_assert(offsetof(VersionNote, abiVersion) == 20, "the descriptor follows the padded name");
static_assert(sizeof(VersionNote) % 4 == 0, "a note fills whole words");
static_assert(sizeof platform::MODULE_VERSION_NOTE_NAME == 6, "the name is 6 bytes with its NUL");

template <size_t N>
constexpr VersionNote MakeNote(const char (&text)[N])
{
    // nameSize is 6, the name without its padding, though the field takes 8 bytes. The empty
    // braces at the end zero the description, so the bytes after the text are defined.
    VersionNote note{sizeof platform::MODULE_VERSION_NOTE_NAME,
                     platform::MODULE_VERSION_FIXED_BYTES + kDescriptionRoom,
                     platform::MODULE_VERSION_NOTE_TYPE,
                     {'K', 'L', '5', '8', 'R', '\0', '\0', '\0'},
                     KL58R_ABI_VERSION,
                     KL58R_VERSION_MAJOR,
                     KL58R_VERSION_MINOR,
                     KL58R_VERSION_PATCH,
                     0,
                     {}};
    for (size_t i = 0; i < N; ++i) note.description[i] = text[i];
    return note;
}

// Nothing in the program refers to this constant; without gnu::used the compiler could drop it.
[[gnu::used, gnu::section(".note.kl58r.version")]] alignas(4) const VersionNote kVersionNote =
    MakeNote(kDescription);

}  // namespace
}  // namespace kl58
