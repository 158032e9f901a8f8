// The per-user settings store: keys by path holding named, typed values, with the status codes
// of the host platform's registry. Backed by one SQLite file at
// ${XDG_CONFIG_HOME:-$HOME/.config}/kl58r/registry.sqlite, created on first use.
//
// Key paths ("Software\\Корвел\\Vesk\\Kl_58R", components separated by one backslash) and value
// names arrive as code page 1251 text; they are compared without regard to letter case and kept
// as UTF-8 in the file. Values enumerate in creation order. Each write is one transaction; several
// processes may write at once. A store file that cannot be opened as a database is never deleted
// or rewritten: every operation then fails with an error status.
//
// The store's file is named by the environment when a key is opened, so a key stays in the file it
// was opened in. Keys may be used from several threads at once. Messages (SettingsLastError) are
// UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "kl58platform/export.h"

namespace kl58::platform {

// Status codes, as the host platform's registry returns them.
enum SettingsStatus : int32_t {
    SETTINGS_OK = 0,
    SETTINGS_NOT_FOUND = 2,      // no such value or key
    SETTINGS_BAD_HANDLE = 6,     // a key that was never opened (null) or is closed
    SETTINGS_ACCESS_DENIED = 5,  // the store file cannot be opened or written
    SETTINGS_INVALID_PARAMETER = 87,  // an empty path component, text not in code page 1251,
                                      // a buffer without its size
    SETTINGS_KEY_DELETED = 1018,  // the open key has been deleted since
    SETTINGS_CORRUPT = 1009,     // the store file is not a settings database
    SETTINGS_MORE_DATA = 234,    // a name or the data does not fit the caller's buffer
    SETTINGS_NO_MORE_ITEMS = 259,
};

// Type codes of values.
enum SettingsType : uint32_t {
    SETTINGS_STRING = 1,         // plain string
    SETTINGS_EXPAND_STRING = 2,  // expandable string
    SETTINGS_BINARY = 3,         // raw bytes
    SETTINGS_DWORD = 4,          // 32-bit number
};

// An open key; null is "no key".
struct SettingsKey;

// Opens the key at `path` under the current user's root, creating it and any missing parent. An
// empty path is the root itself. A key keeps the spelling it was created with.
KL58_PLATFORM_API int32_t SettingsCreateKey(const char* path, SettingsKey** key);
// Opens an existing key; SETTINGS_NOT_FOUND when it does not exist.
KL58_PLATFORM_API int32_t SettingsOpenKey(const char* path, SettingsKey** key);
KL58_PLATFORM_API int32_t SettingsCloseKey(SettingsKey* key);

// Fetches value number `index` (creation order, from 0). `nameChars` holds the room of `name` in
// characters including the terminator and receives the name's length without it; `dataBytes`
// holds the room of `data` in bytes and receives the data size. Either buffer may be null when
// its size pointer is null; a null buffer with a size pointer asks for the size alone.
// SETTINGS_MORE_DATA when the name or the data does not fit (the sizes then say what is needed
// and a buffer that is too small is left as it was), SETTINGS_NO_MORE_ITEMS past the last value.
KL58_PLATFORM_API int32_t SettingsEnumValue(SettingsKey* key, uint32_t index, char* name,
                                            uint32_t* nameChars, uint32_t* type, uint8_t* data,
                                            uint32_t* dataBytes);
// Reads one value by name, with the buffer rules of SettingsEnumValue. An empty (or null) name is
// the key's default value, here and in the calls below.
KL58_PLATFORM_API int32_t SettingsQueryValue(SettingsKey* key, const char* name, uint32_t* type,
                                             uint8_t* data, uint32_t* dataBytes);
// Writes a value; a name differing only in letter case replaces that value and takes the new
// spelling, keeping its place in the enumeration.
KL58_PLATFORM_API int32_t SettingsSetValue(SettingsKey* key, const char* name, uint32_t type,
                                           const uint8_t* data, uint32_t dataBytes);
KL58_PLATFORM_API int32_t SettingsDeleteValue(SettingsKey* key, const char* name);
// Fetches the name of subkey number `index` (creation order, from 0), with the name buffer rules
// of SettingsEnumValue.
KL58_PLATFORM_API int32_t SettingsEnumKey(SettingsKey* key, uint32_t index, char* name,
                                          uint32_t* nameChars);
// Deletes the key at `path` with all its values and subkeys.
KL58_PLATFORM_API int32_t SettingsDeleteKey(const char* path);

// The file the store lives in, as the current environment names it.
KL58_PLATFORM_API std::string SettingsStorePath();
// The last error status of this thread in plain words, naming the file or key and, for SQLite or
// file-system failures, their own message; for tools and support. Not cleared by a success.
KL58_PLATFORM_API std::string SettingsLastError();

}  // namespace kl58::platform
