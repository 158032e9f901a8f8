// A driver of the module's own objects in a fresh settings and calibration home, attached to a
// table with a recording send callback, and an operator that answers its dialogs.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "calib/calib_home.h"
#include "driver/caliper_driver.h"
#include "support/scripted_operator.h"
#include "support/test_host.h"

namespace kl58::test {

class SetupFixture : public CalibHome {
protected:
    void SetUp() override
    {
        CalibHome::SetUp();
        m_storage.assign(offsetof(HostChannelTable, records) + 12 * sizeof(HostChannelRecord), 0);
        table = reinterpret_cast<HostChannelTable*>(m_storage.data());
        for (int i = 0; i < 12; ++i) table->records[i].id = 500 + i;
        log.Activate();
        driver = static_cast<CCaliperDriver*>(CreateInstance());
        attachResult = driver->Attach(table, &status, &CommandLog::Send);
        ASSERT_EQ(OleInitialize(nullptr), S_OK);  // as the host does on its UI thread
    }
    void TearDown() override
    {
        driver->Destroy();
        HostStringFree(&typeName);
        for (int i = 0; i < 12; ++i) {
            HostChannelRecord& r = table->records[i];
            for (HostString* s : {&r.name, &r.units, &r.format, &r.mnemonic, &r.unitCode,
                                  &r.description}) {
                HostStringFree(s);
            }
        }
        OleUninitialize();
        CalibHome::TearDown();
    }

    // Runs Setup with the operator typing `number` into the selection dialog and pressing OK.
    int32_t SetupWith(const QString& number)
    {
        op.OnDialog(129, [number](QWidget* dialog) {
            SetText(dialog, 1004, number);
            Click(dialog, 1);
        });
        return driver->Setup(&typeName);
    }

    std::vector<int32_t> Enabled() const
    {
        std::vector<int32_t> out;
        for (int i = 0; i < 12; ++i) out.push_back(table->records[i].enabled);
        return out;
    }

    CommandLog log;
    ScriptedOperator op;
    CCaliperDriver* driver = nullptr;
    HostChannelTable* table = nullptr;
    HostStatus status = {};
    HostString typeName = {nullptr};
    int32_t attachResult = 0;

private:
    std::vector<uint8_t> m_storage;
};

// Writes a calibration straight into the library, as a save would.
inline void StoreCalibration(const std::u16string& number, const std::array<double, 8>& values,
                             bool withDate, DATE date = 46000.5, bool typed = false)
{
    CCalibLibraryRef library;
    ASSERT_EQ(ConnectCalibLibrary(library.Receive()), S_OK) << ComLastError();
    ASSERT_GE(library->OpenStore(STORE), 0);
    ASSERT_GE(library->BeginWrite(), 0);
    ASSERT_GE(library->SelectWriteType(1, TYPE), 0);
    if (library->SelectInstrument(TYPE, number.c_str(), PROBE, 0) < 0) {
        ASSERT_GE(library->SelectInstrument(TYPE, number.c_str(), PROBE, 1), 0);
    }
    if (withDate) {
        ASSERT_GE(library->SetDate(date), 0);
    }
    for (int32_t index = 0; index < 8; ++index) {
        ASSERT_GE(library->SetCoefficient(index, values[static_cast<size_t>(index)]), 0);
    }
    if (typed) {
        ASSERT_GE(library->MarkTyped(), 0);
    }
    ASSERT_GE(library->Finish(), 0);
}

}  // namespace kl58::test
