// GoogleTest main for suites with real widgets: one QApplication for the whole run, offscreen
// unless the environment names another platform.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "support/test_environment.h"

int main(int argc, char** argv)
{
    kl58::test::UseTestEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
