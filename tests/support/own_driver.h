// A driver of the module's own objects (linked in, not loaded), attached to a channel table the
// test owns: for the state a host never sees. Destroyed, with the table's strings freed, at the
// end of its scope.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/caliper_driver.h"
#include "support/test_host.h"

namespace kl58::test {

class OwnDriver {
public:
    explicit OwnDriver(SendCommandFn send = nullptr, int32_t base = 0)
        : m_records(base + 12),
          m_storage(offsetof(HostChannelTable, records) + static_cast<size_t>(m_records) * sizeof(HostChannelRecord))
    {
        table = reinterpret_cast<HostChannelTable*>(m_storage.data());
        table->firstChannel = base;
        for (int32_t i = 0; i < m_records; ++i) table->records[i].id = 500 + i;
        driver = static_cast<CCaliperDriver*>(CreateInstance());
        attachResult = driver->Attach(table, &status, send);
    }
    ~OwnDriver()
    {
        if (driver) driver->Destroy();
        FreeRecordStrings(table, m_records);
    }
    OwnDriver(const OwnDriver&) = delete;
    OwnDriver& operator=(const OwnDriver&) = delete;

    CCaliperDriver* driver = nullptr;
    HostChannelTable* table = nullptr;
    HostStatus status = {};
    int32_t attachResult = 0;

private:
    int32_t m_records;
    std::vector<uint8_t> m_storage;
};

}  // namespace kl58::test
