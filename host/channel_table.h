// The host's channel table: a depth channel of the host's own in record 0, then room for the
// records a driver fills. Every string object in it is built by the host before Attach (a null
// text is the empty string) and freed by the host when the table goes, after the driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kl58r/tool_driver.h"

namespace kl58::host {

class ChannelTable {
public:
    // Records the host has room for, its own included; a driver that registers more is not used.
    static constexpr int32_t CAPACITY = 64;
    static constexpr int32_t DEPTH_RECORD = 0;
    static constexpr int32_t FIRST_DRIVER_RECORD = 1;
    // Ids the host gives its records: record i has FIRST_ID + i.
    static constexpr int32_t FIRST_ID = 1000;

    ChannelTable();
    ~ChannelTable();
    ChannelTable(const ChannelTable&) = delete;
    ChannelTable& operator=(const ChannelTable&) = delete;

    HostChannelTable* Raw() { return m_table; }
    const HostChannelTable* Raw() const { return m_table; }
    // Records in use: the host's and those the driver registered (its channel count).
    int32_t Count() const { return m_table->channelCount; }
    // The driver wrote a count that fits the table and covers at least its first record.
    bool CountValid() const;
    const HostChannelRecord& Record(int32_t index) const { return m_table->records[index]; }

private:
    std::vector<uint8_t> m_storage;
    HostChannelTable* m_table;
};

// A record's text in UTF-8 (the boundary's texts are code page 1251).
std::string TextOf(const HostString& text);

}  // namespace kl58::host
