/*
 * Keeps the instrument number in the current user's settings: one method opens the key and scans
 * its values for the number, the other writes the number back through the same key. The restore
 * therefore has to run before any save.
 */
#include <cstring>

#include "driver/caliper_driver.h"
#include "kl58platform/code_page.h"

namespace kl58 {

namespace {

// Where the last instrument number is kept for the current user.
constexpr const char* kSettingsKeyPath = "Software\\Корвел\\Vesk\\Kl_58R";
constexpr char kNumberValueName[] = "DefaultNum";
constexpr uint32_t kNameRoom = 80;  // characters, terminator included
constexpr uint32_t kDataRoom = 20;  // bytes

}  // namespace

int32_t CCaliperDriver::RestoreInstrumentNumber()
{
    static const std::string keyPath = platform::Cp1251(kSettingsKeyPath);
    platform::SettingsCreateKey(keyPath.c_str(), &m_settingsKey);

    // The scan goes on after a match: the status that ends it is Attach's result.
    for (uint32_t index = 0;; ++index) {
        char name[kNameRoom];
        uint8_t data[kDataRoom];
        // Both sizes are passed by pointer and may come back changed, so each pass sets them to
        // the full room again.
        uint32_t nameChars = kNameRoom;
        uint32_t dataBytes = kDataRoom;
        uint32_t type = 0;
        const int32_t status = platform::SettingsEnumValue(m_settingsKey, index, name, &nameChars,
                                                           &type, data, &dataBytes);
        if (status != platform::SETTINGS_OK) return status;
        // An empty value is passed over, leaving the number already held in place.
        if (std::strcmp(name, kNumberValueName) == 0 && type == platform::SETTINGS_STRING &&
            dataBytes != 0) {
            // The text ends at the first NUL, or at dataBytes if there is none: the bytes '1',
            // '2', NUL give length 2.
            const void* nul = std::memchr(data, '\0', dataBytes);
            const size_t length =
                nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : dataBytes;
            HostStringAssignN(&m_instrumentNumber, reinterpret_cast<const char*>(data), length);
        }
    }
}

void CCaliperDriver::SaveInstrumentNumber()
{
    const char* text = HostStringText(&m_instrumentNumber);
    // The terminator is not counted, so "123" is stored as 3 bytes; the restore accepts such
    // unterminated data.
    platform::SettingsSetValue(m_settingsKey, kNumberValueName, platform::SETTINGS_STRING,
                               reinterpret_cast<const uint8_t*>(text),
                               static_cast<uint32_t>(std::strlen(text)));
}

}  // namespace kl58
