// GoogleTest main for the suites without widgets.
#include <gtest/gtest.h>

#include "support/test_environment.h"

int main(int argc, char** argv)
{
    kl58::test::UseTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
