// The host run in the test process: a scratch home whose environment the whole process takes, the
// calibration library registered there and instrument NUMBER calibrated in the rings by loghost
// beforehand, the UI thread initialised for the component runtime; for each test the real module
// (KL58_MODULE_PATH, loaded by dlopen) and an operator that answers the driver's dialogs.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "host/dialog_operator.h"
#include "host/driver_module.h"
#include "host/host_home.h"
#include "kl58platform/com_runtime.h"

namespace kl58::test {

class InProcessHost : public ::testing::Test {
protected:
    static constexpr const char* NUMBER = "58";

    static void SetUpTestSuite()
    {
        home = new HostHome;
        for (const auto& [name, value] : home->environment) setenv(name.c_str(), value.c_str(), 1);
        const ProgramRun registration = home->Calibr({"register"});
        ASSERT_EQ(registration.exitCode, 0) << registration.Transcript();
        const ProgramRun calibration = home->Loghost({"calibrate", "--number", NUMBER});
        ASSERT_EQ(calibration.exitCode, 0) << calibration.Transcript();
        platform::OleInitialize(nullptr);
    }
    static void TearDownTestSuite()
    {
        platform::OleUninitialize();
        delete home;
        home = nullptr;
    }

    void SetUp() override
    {
        module = std::make_unique<host::DriverModule>(KL58_MODULE_PATH);
        op = std::make_unique<host::DialogOperator>(stderr);
    }

    static inline HostHome* home = nullptr;
    std::unique_ptr<host::DriverModule> module;
    std::unique_ptr<host::DialogOperator> op;
};

}  // namespace kl58::test
