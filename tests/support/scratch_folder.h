// Scratch folders for tests: a fresh folder under the temporary directory that is removed with
// everything in it when its owner goes, and the few file helpers the tests that use one need.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kl58::test {

// The bytes of a file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes `bytes` as the whole file, making the folders above it first.
inline void WriteFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::ofstream(file, std::ios::binary) << bytes;
}

// Every file and folder at or below `top`, with the bytes of each file, in name order: two
// snapshots compare equal only when nothing was added, removed or changed.
inline std::string TreeSnapshot(const std::filesystem::path& top)
{
    std::vector<std::filesystem::path> paths{top};
    if (std::filesystem::is_directory(top))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::string snapshot;
    for (const auto& p : paths)
        snapshot += p.string() + (std::filesystem::is_directory(p) ? "/\n" : "\n" + ReadFile(p) + "\n");
    return snapshot;
}

// A fresh folder named after `prefix` under the temporary directory; `folder` is empty when none
// could be made.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix = "kl58-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data())) folder = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Names of what lies directly in the folder, in name order.
    std::vector<std::filesystem::path> Entries() const
    {
        std::vector<std::filesystem::path> out;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) out.push_back(entry.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::filesystem::path folder;
};

// The fixture for tests that each need a fresh, empty folder of their own.
class ScratchTest : public ::testing::Test {
protected:
    explicit ScratchTest(const std::string& prefix = "kl58-test") : m_scratch(prefix), folder(m_scratch.folder) {}

    void SetUp() override { ASSERT_FALSE(folder.empty()) << "no scratch folder could be made"; }

    std::vector<std::filesystem::path> Files() const { return m_scratch.Entries(); }

private:
    ScratchFolder m_scratch;

protected:
    const std::filesystem::path folder;  // removed with everything in it after the test
};

}  // namespace kl58::test
