// A driver of the module's own objects in a fresh settings and calibration home, attached to a
// table with a recording send callback, and an operator that answers its dialogs.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "support/calib_home.h"
#include "driver/caliper_driver.h"
#include "support/widgets.h"
#include "support/own_driver.h"
#include "support/test_host.h"

namespace kl58::test {

class SetupFixture : public ConnectedHome {
protected:
    void SetUp() override
    {
        ConnectedHome::SetUp();  // the library registered, the thread initialised as a host does
        log.Activate();
        own = std::make_unique<OwnDriver>(&CommandLog::Send);
        driver = own->driver;
        table = own->table;
        attachResult = own->attachResult;
    }
    void TearDown() override
    {
        own.reset();
        HostStringFree(&typeName);
        ConnectedHome::TearDown();
    }

    // Runs Setup with the operator typing `number` into the selection dialog and pressing OK.
    int32_t SetupWith(const QString& number)
    {
        op.OnDialog(129, [number](QWidget* dialog) {
            PutText(dialog, 1004, number, Focus::Leave);
            PressButton(dialog, 1);
        });
        return driver->Setup(&typeName);
    }

    std::vector<int32_t> Enabled() const
    {
        std::vector<int32_t> out;
        for (int i = 0; i < 12; ++i) out.push_back(table->records[i].enabled);
        return out;
    }

    // Writes a calibration straight into the library, as a save would; no date when not given.
    static void StoreCalibration(const std::u16string& number, const std::array<double, 8>& values,
                                 bool withDate, DATE date = 46000.5, bool typed = false)
    {
        SaveCalibration(number, values, withDate ? &date : nullptr, typed);
    }

    CommandLog log;
    DialogOperator op;
    std::unique_ptr<OwnDriver> own;
    CCaliperDriver* driver = nullptr;
    HostChannelTable* table = nullptr;
    HostString typeName = {nullptr};
    int32_t attachResult = 0;
};

}  // namespace kl58::test
