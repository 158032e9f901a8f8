// A suite whose texts show in Russian: the host's own translation loaded as the host loads it, and
// English again after each case; the core application it needs made when the process has none.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "hostio/host_language.h"
#include "hostio/translation.h"

namespace kl58::test {

class InRussian : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "kl58-test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) s_app = new QCoreApplication(argc, argv);
    }
    void SetUp() override { ASSERT_TRUE(host::UseHostLanguage(host::HostLanguage::Russian)); }
    void TearDown() override { host::UseHostLanguage(host::HostLanguage::English); }

    static inline QCoreApplication* s_app = nullptr;
};

}  // namespace kl58::test
