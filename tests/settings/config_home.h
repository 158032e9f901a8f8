// A fresh configuration folder for one test: XDG_CONFIG_HOME points into a new temporary folder
// for the test's lifetime, so the store the test sees is empty and never the user's own.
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

class ConfigHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kl58-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        UseConfigFolder(root / "config");
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    void UseConfigFolder(const std::filesystem::path& folder)
    {
        config = folder;
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }

    std::filesystem::path StoreFile() const { return config / "kl58r" / "registry.sqlite"; }

    static std::string FileBytes(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static void WriteFile(const std::filesystem::path& file, const std::string& bytes)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // Every file and folder at or below `top`, with the bytes of each file, in name order.
    static std::string TreeSnapshot(const std::filesystem::path& top)
    {
        std::vector<std::filesystem::path> paths{top};
        if (std::filesystem::is_directory(top))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) paths.push_back(entry.path());
        std::sort(paths.begin(), paths.end());
        std::string snapshot;
        for (const auto& p : paths)
            snapshot += p.string() + (std::filesystem::is_directory(p) ? "/\n" : "\n" + FileBytes(p) + "\n");
        return snapshot;
    }

    std::filesystem::path root;    // removed with everything in it after the test
    std::filesystem::path config;  // what XDG_CONFIG_HOME names
};

}  // namespace kl58::test
