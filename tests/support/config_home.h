// A fresh configuration folder for one test: XDG_CONFIG_HOME points into a new scratch folder
// for the test's lifetime, so the store the test sees is empty and never the user's own.
#pragma once

#include <stdlib.h>

#include <filesystem>

#include "support/scratch_folder.h"

namespace kl58::test {

class ConfigHome : public ScratchTest {
protected:
    ConfigHome() : ScratchTest("kl58-settings") {}

    void SetUp() override
    {
        ScratchTest::SetUp();
        UseConfigFolder(folder / "config");
    }

    void UseConfigFolder(const std::filesystem::path& where)
    {
        config = where;
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }

    std::filesystem::path StoreFile() const { return config / "kl58r" / "registry.sqlite"; }

    std::filesystem::path config;  // what XDG_CONFIG_HOME names
};

}  // namespace kl58::test
