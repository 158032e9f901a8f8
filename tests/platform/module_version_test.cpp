// The module's version record, read from the module file the build made and from damaged copies
// of it: the version the header states, and a plain refusal, never a crash, for a bad file.
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "kl58platform/module_version.h"
#include "kl58r/tool_driver.h"
#include "support/scratch_folder.h"

namespace kl58::platform {
namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, for which DescriptorAt returns 0.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Offset of the version note's descriptor in the module's bytes (its name "KL58R" and NUL,
// padded to 8, lie before it).
size_t DescriptorAt(const Bytes& bytes)
{
    // Five letters, two written NULs and the literal's own terminator make the eight bytes
    // compared.
    const char name[] = "KL58R\0\0";
    // Three 4-byte words stand before the name: its size, the descriptor's size and the note type.
    // The search starts at 12 so that they fit, and the type is read from the last 4 bytes before
    // the name.
    for (size_t i = 12; i + 8 <= bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], name, 8) == 0) {
            uint32_t type;
            std::memcpy(&type, &bytes[i - 4], 4);
            // The type is checked because the same eight bytes could also occur elsewhere in the
            // module.
            if (type == MODULE_VERSION_NOTE_TYPE) return i + 8;
        }
    }
    return 0;
}

TEST(ModuleVersion, TheModuleCarriesTheVersionOfItsHeader)
{
    ModuleVersion v;
    std::string problem;
    ASSERT_EQ(ReadModuleVersion(KL58_MODULE_PATH, v, problem), ModuleVersionStatus::Read) << problem;
    EXPECT_EQ(v.abiVersion, static_cast<uint32_t>(KL58R_ABI_VERSION));
    EXPECT_EQ(v.major, KL58R_VERSION_MAJOR);
    EXPECT_EQ(v.minor, KL58R_VERSION_MINOR);
    EXPECT_EQ(v.patch, KL58R_VERSION_PATCH);
    EXPECT_EQ(v.Text(), KL58R_VERSION_STRING);
    EXPECT_EQ(v.description, "КЛ-58-Р caliper driver module");
}

struct Damage {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::function<void(Bytes&)> apply;
    ModuleVersionStatus expected;
};

class DamagedModule : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedModule, IsRefusedWithAReason)
{
    Bytes bytes = ReadFile(KL58_MODULE_PATH);
    // Several kinds of damage count back from the descriptor, and with an offset of 0 the
    // subtraction would wrap around.
    ASSERT_GT(DescriptorAt(bytes), 0u);
    GetParam().apply(bytes);
    test::ScratchFolder folder;
    const std::string path = (folder.folder / "module.so").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read back.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    ModuleVersion v;
    // A marker value, to show that a refused file does not leave a half-filled record.
    v.major = 77;
    std::string problem;
    EXPECT_EQ(ReadModuleVersion(path, v, problem), GetParam().expected);
    EXPECT_EQ(v.major, 77);  // left as it was
    EXPECT_NE(problem.find(path), std::string::npos) << problem;
}

// Copied bytewise because the offset need not be aligned for a 32-bit access.
void Put32(Bytes& b, size_t at, uint32_t value) { std::memcpy(&b[at], &value, 4); }

Elf32_Ehdr Header(const Bytes& b)
{
    Elf32_Ehdr h;
    std::memcpy(&h, b.data(), sizeof h);
    return h;
}

// The damage runs from the file header inwards to the note. The descriptor's size lies 16 bytes
// before the descriptor and the name 8 bytes before it. The two huge values are chosen near 2^32:
// 0xFFFFFFF0 plus 16 is 0 in 32 bits, so a bounds check that adds in that width would let it
// through. A changed name counts as no version, not as a malformed file.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedModule,
    ::testing::Values(
        Damage{"Text", [](Bytes& b) { b.assign({'n', 'o', ' ', 'e', 'l', 'f', '\n'}); },
               ModuleVersionStatus::NotAModule},
        Damage{"SixtyFourBit", [](Bytes& b) { b[EI_CLASS] = ELFCLASS64; }, ModuleVersionStatus::NotAModule},
        Damage{"CutInsideTheSectionTable", [](Bytes& b) { b.resize(Header(b).e_shoff + 10); },
               ModuleVersionStatus::Malformed},
        Damage{"SectionTableBeyondTheEnd",
               [](Bytes& b) { Put32(b, offsetof(Elf32_Ehdr, e_shoff), 0xFFFFFF00u); },
               ModuleVersionStatus::Malformed},
        Damage{"DescriptorLongerThanItsSection",
               [](Bytes& b) { Put32(b, DescriptorAt(b) - 16, 0xFFFFFFF0u); },
               ModuleVersionStatus::Malformed},
        Damage{"DescriptionWithoutItsEnd",
               [](Bytes& b) {
                   uint32_t size;
                   const size_t at = DescriptorAt(b);
                   std::memcpy(&size, &b[at - 16], 4);
                   // Everything after the fixed part is overwritten up to the descriptor's stated
                   // size, so no NUL is left in it to end the description.
                   std::memset(&b[at + MODULE_VERSION_FIXED_BYTES], 'x', size - MODULE_VERSION_FIXED_BYTES);
               },
               ModuleVersionStatus::Malformed},
        Damage{"NoteOfAnotherName", [](Bytes& b) { b[DescriptorAt(b) - 8] = 'Q'; },
               ModuleVersionStatus::NoVersion}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleVersion, AMissingFileIsUnreadable)
{
    ModuleVersion v;
    std::string problem;
    // A file that cannot be opened has its own status, apart from those for bad contents, and the
    // message must name the path here too.
    EXPECT_EQ(ReadModuleVersion("/nonexistent/kl58r.so.1", v, problem), ModuleVersionStatus::Unreadable);
    EXPECT_NE(problem.find("/nonexistent/kl58r.so.1"), std::string::npos);
}

}  // namespace
}  // namespace kl58::platform
