/*
 * Finds a module's version record by walking the ELF section headers and searching the note
 * sections in file order; the first matching note ends the search. ReadModuleVersion checks the
 * ELF identity, then loads one note section at a time through ElfFile and hands its bytes to
 * FindNote. Offsets and sizes taken from the file are checked against the file or the section
 * before they are used.
 */
#include "kl58platform/module_version.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace kl58::platform {

namespace {

// A note section larger than this is none of ours: it is not read into memory.
constexpr uint32_t kLargestNoteSection = 64 * 1024;
constexpr uint32_t kNoteAlign = 4;

// Rounds up to a multiple of 4, so the 6-byte name "KL58R" with its NUL takes 8 bytes. The 64-bit
// type keeps a size near the 32-bit limit from wrapping to a small one.
uint64_t Aligned(uint64_t n) { return (n + kNoteAlign - 1) / kNoteAlign * kNoteAlign; }

template <typename T>
T Field(const uint8_t* at)
{
    T value;  // the file is little-endian, as this machine
    // Copying avoids the alignment and aliasing rules that a cast of the byte pointer would have
    // to meet.
    std::memcpy(&value, at, sizeof value);
    return value;
}

class ElfFile {
public:
    explicit ElfFile(const std::string& path) : m_in(path, std::ios::binary)
    {
        if (m_in) {
            m_in.seekg(0, std::ios::end);
            m_size = static_cast<uint64_t>(m_in.tellg());
        }
    }
    bool Open() const { return static_cast<bool>(m_in); }
    uint64_t Size() const { return m_size; }
    // The bytes [offset, offset + length), when they lie inside the file.
    bool Read(uint64_t offset, uint64_t length, void* out)
    {
        // Subtracting after the first test cannot wrap, whereas offset + length could.
        if (offset > m_size || length > m_size - offset) return false;
        // An earlier failed read leaves the stream's error state set, and the next read would fail
        // with it.
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(offset));
        m_in.read(static_cast<char*>(out), static_cast<std::streamsize>(length));
        return static_cast<bool>(m_in);
    }

private:
    std::ifstream m_in;
    uint64_t m_size = 0;
};

// The version note among the notes of one section, if it is there and whole.
ModuleVersionStatus FindNote(const std::vector<uint8_t>& notes, ModuleVersion& version)
{
    constexpr uint32_t kHeader = 12;  // namesz, descsz, type
    size_t at = 0;
    // The size check below keeps `at` within the section, so this subtraction cannot wrap. A tail
    // shorter than a header is ignored.
    while (notes.size() - at >= kHeader) {
        const uint32_t nameSize = Field<uint32_t>(&notes[at]);
        const uint32_t descSize = Field<uint32_t>(&notes[at + 4]);
        const uint32_t type = Field<uint32_t>(&notes[at + 8]);
        const size_t left = notes.size() - at - kHeader;
        // Padding counts too, even that of the last note.
        if (Aligned(nameSize) + Aligned(descSize) > left) return ModuleVersionStatus::Malformed;
        const uint8_t* name = &notes[at + kHeader];
        const uint8_t* desc = name + Aligned(nameSize);
        // The stored name size includes the NUL, as sizeof does: 6.
        if (nameSize == sizeof MODULE_VERSION_NOTE_NAME &&
            std::memcmp(name, MODULE_VERSION_NOTE_NAME, nameSize) == 0 &&
            type == MODULE_VERSION_NOTE_TYPE) {
            if (descSize < MODULE_VERSION_FIXED_BYTES) return ModuleVersionStatus::Malformed;
            const char* text = reinterpret_cast<const char*>(desc + MODULE_VERSION_FIXED_BYTES);
            const size_t room = descSize - MODULE_VERSION_FIXED_BYTES;
            // An empty description still needs its NUL, so the shortest accepted descriptor has 13
            // bytes.
            const void* nul = std::memchr(text, '\0', room);
            if (!nul) return ModuleVersionStatus::Malformed;
            version.abiVersion = Field<uint32_t>(desc);
            version.major = Field<uint16_t>(desc + 4);
            version.minor = Field<uint16_t>(desc + 6);
            version.patch = Field<uint16_t>(desc + 8);
            version.description.assign(text, static_cast<const char*>(nul));
            return ModuleVersionStatus::Read;
        }
        // With a 6-byte name and a 20-byte descriptor the step is 12 + 8 + 20 = 40.
        at += kHeader + static_cast<size_t>(Aligned(nameSize) + Aligned(descSize));
    }
    return ModuleVersionStatus::NoVersion;
}

}  // namespace

ModuleVersionStatus ReadModuleVersion(const std::string& path, ModuleVersion& version,
                                      std::string& problem)
{
    ElfFile file(path);
    if (!file.Open()) {
        problem = "cannot read " + path;
        return ModuleVersionStatus::Unreadable;
    }
    Elf32_Ehdr header;
    if (!file.Read(0, sizeof header, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS32 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
        problem = path + " is no 32-bit little-endian ELF file (an i386 module)";
        return ModuleVersionStatus::NotAModule;
    }
    const auto malformed = [&] {
        problem = path + " is damaged: its section headers or its version record do not fit the file";
        return ModuleVersionStatus::Malformed;
    };
    // Entries may be longer than Elf32_Shdr, since the loop steps by e_shentsize, but not shorter.
    if (header.e_shnum != 0 && header.e_shentsize < sizeof(Elf32_Shdr)) return malformed();
    for (uint32_t i = 0; i < header.e_shnum; ++i) {
        Elf32_Shdr section;
        if (!file.Read(uint64_t{header.e_shoff} + uint64_t{i} * header.e_shentsize, sizeof section, &section)) {
            return malformed();
        }
        // The type selects a section, not its name, so other tools' notes are searched as well and
        // passed over.
        if (section.sh_type != SHT_NOTE || section.sh_size > kLargestNoteSection) continue;
        std::vector<uint8_t> notes(section.sh_size);
        if (!file.Read(section.sh_offset, section.sh_size, notes.data())) return malformed();
        // Filled in place of the caller's `version`, which changes only on success.
        ModuleVersion found;
        switch (FindNote(notes, found)) {
        case ModuleVersionStatus::Read: version = found; return ModuleVersionStatus::Read;
        case ModuleVersionStatus::Malformed: return malformed();
        default: break;
        }
    }
    problem = path + " carries no version record";
    return ModuleVersionStatus::NoVersion;
}

}  // namespace kl58::platform
