// Every test process runs with configuration and data folders inside the build tree, so that no
// test ever touches the real user's settings or calibration store. Tests that need an empty
// store make a fresh folder of their own inside.
#pragma once

#include <cstdlib>

namespace kl58::test {

inline void UseTestEnvironment()
{
    setenv("XDG_CONFIG_HOME", KL58_TEST_CONFIG_HOME, 1);
    setenv("XDG_DATA_HOME", KL58_TEST_DATA_HOME, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("KL58_MODULE", KL58_TEST_MODULE, 0);
}

}  // namespace kl58::test
