/*
 * Builds the table shared with a driver inside one zero-filled byte block, fills in the host's
 * depth record, and leaves the driver to raise the channel count, which CountValid then checks.
 * Texts cross between UTF-8 here and code page 1251 in the table.
 */
#include "host/channel_table.h"

#include "kl58platform/code_page.h"

namespace kl58::host {
namespace {

// The host's own channel: depth in metres, the upstream value every driver passes through.
constexpr const char* DEPTH_NAME = "Глубина";
constexpr const char* DEPTH_UNITS = "м";
constexpr const char* DEPTH_FORMAT = "%8.2f";
constexpr const char* DEPTH_MNEMONIC = "DEPT";
constexpr const char* DEPTH_UNIT_CODE = "M";

void Assign(HostString& s, const char* utf8) { HostStringAssign(&s, platform::Cp1251(utf8).c_str()); }

}  // namespace

ChannelTable::ChannelTable()
    : m_storage(offsetof(HostChannelTable, records) + CAPACITY * sizeof(HostChannelRecord), 0),
      m_table(reinterpret_cast<HostChannelTable*>(m_storage.data()))
{
    for (int32_t i = 0; i < CAPACITY; ++i) m_table->records[i].id = FIRST_ID + i;
    m_table->firstChannel = FIRST_DRIVER_RECORD;
    m_table->channelCount = FIRST_DRIVER_RECORD;
    HostChannelRecord& depth = m_table->records[DEPTH_RECORD];
    depth.enabled = 1;
    depth.link = -1;
    Assign(depth.name, DEPTH_NAME);
    Assign(depth.units, DEPTH_UNITS);
    Assign(depth.format, DEPTH_FORMAT);
    Assign(depth.mnemonic, DEPTH_MNEMONIC);
    Assign(depth.unitCode, DEPTH_UNIT_CODE);
    Assign(depth.description, DEPTH_NAME);
}

ChannelTable::~ChannelTable()
{
    // Goes through the full capacity, not the channel count, so texts in records beyond the count
    // are freed too.
    for (int32_t i = 0; i < CAPACITY; ++i) {
        HostChannelRecord& r = m_table->records[i];
        for (HostString* s : {&r.name, &r.units, &r.format, &r.mnemonic, &r.unitCode, &r.description}) {
            HostStringFree(s);
        }
    }
}

bool ChannelTable::CountValid() const
{
    // False until the driver adds a channel, as both numbers start at 1; 64 still fits, 65 does
    // not.
    return m_table->channelCount > m_table->firstChannel && m_table->channelCount <= CAPACITY;
}

std::string TextOf(const HostString& text) { return platform::Utf8(HostStringText(&text)); }

}  // namespace kl58::host
