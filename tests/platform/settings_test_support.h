// Small helpers over the settings store for the tests: an owned key, writes and reads in UTF-8.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kl58platform/code_page.h"
#include "kl58platform/settings_store.h"

namespace kl58::test {

using namespace kl58::platform;

// The key the driver keeps its instrument number under, in UTF-8.
constexpr char DRIVER_KEY[] = "Software\\Корвел\\Vesk\\Kl_58R";

// Closes the key at the end of the scope.
struct OwnedKey {
    SettingsKey* key = nullptr;
    OwnedKey() = default;
    OwnedKey(const OwnedKey&) = delete;
    OwnedKey& operator=(const OwnedKey&) = delete;
    ~OwnedKey()
    {
        if (key) SettingsCloseKey(key);
    }
};

inline int32_t CreateKey(std::string_view utf8Path, OwnedKey& out)
{
    return SettingsCreateKey(Cp1251(utf8Path).c_str(), &out.key);
}

inline int32_t OpenKey(std::string_view utf8Path, OwnedKey& out)
{
    return SettingsOpenKey(Cp1251(utf8Path).c_str(), &out.key);
}

inline int32_t SetBytes(SettingsKey* key, std::string_view utf8Name, uint32_t type, std::string_view bytes)
{
    return SettingsSetValue(key, Cp1251(utf8Name).c_str(), type,
                            reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<uint32_t>(bytes.size()));
}

// A string value as the driver writes it: 1251 characters without a terminator.
inline int32_t SetString(SettingsKey* key, std::string_view utf8Name, std::string_view utf8Text)
{
    return SetBytes(key, utf8Name, SETTINGS_STRING, Cp1251(utf8Text));
}

struct StoredValue {
    std::string name;  // UTF-8
    uint32_t type = 0;
    std::string data;  // the bytes as stored

    bool operator==(const StoredValue&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const StoredValue& v)
{
    return out << '{' << v.name << ", " << v.type << ", " << testing::PrintToString(v.data) << '}';
}

// Every value of the key in enumeration order; the enumeration must end with SETTINGS_NO_MORE_ITEMS.
inline std::vector<StoredValue> AllValues(SettingsKey* key)
{
    std::vector<StoredValue> values;
    for (uint32_t index = 0;; ++index) {
        char name[512];
        uint8_t data[512];
        uint32_t nameChars = sizeof name, dataBytes = sizeof data, type = 0;
        const int32_t st = SettingsEnumValue(key, index, name, &nameChars, &type, data, &dataBytes);
        if (st != SETTINGS_OK) {
            EXPECT_EQ(st, SETTINGS_NO_MORE_ITEMS) << SettingsLastError();
            return values;
        }
        values.push_back({Utf8(std::string_view(name, nameChars)), type,
                          std::string(reinterpret_cast<const char*>(data), dataBytes)});
    }
}

}  // namespace kl58::test
