// A fresh folder for one test's files, removed afterwards with everything in it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kl58::test {

// Gives each test derived from this fixture its own directory under the system's temporary path,
// held in `folder`. GoogleTest runs SetUp before the test body and TearDown after it, and the
// helpers treat files as raw bytes.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kl58-hostio-XXXXXX").string();
        // mkdtemp writes the unique name over the six X's in place, so it needs a writable buffer
        // and `folder` can be set only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::vector<std::filesystem::path> Files() const
    {
        std::vector<std::filesystem::path> out;
        // Bare names, in no particular order: sort before comparing several.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) out.push_back(entry.path().filename());
        return out;
    }

    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::filesystem::path folder;
};

}  // namespace kl58::test
