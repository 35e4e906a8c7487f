// The per-user settings store (the registry): a tree of keys holding named,
// typed values, kept as one text file in the user's configuration folder
// ($XDG_CONFIG_HOME/vennar, or ~/.config/vennar). Every change is written
// to a temporary file that then replaces the store in one rename, so a crash
// never leaves half a file; changes from another process are picked up
// before each operation, and writers of several processes take turns.
//
// Key paths use backslashes between components ("Software\\Maker\\Program");
// key and value names compare without regard to ASCII case, as the
// platform's registry does. Results are the platform's error numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sys {

using SettingsKey = std::uint32_t;
constexpr SettingsKey kSettingsCurrentUser = 0x80000001u;  // the two roots
constexpr SettingsKey kSettingsLocalMachine = 0x80000002u;

// Value types, numbered as the platform numbers them.
constexpr std::uint32_t kSettingNone = 0;
constexpr std::uint32_t kSettingString = 1;
constexpr std::uint32_t kSettingExpandString = 2;
constexpr std::uint32_t kSettingBinary = 3;
constexpr std::uint32_t kSettingNumber = 4;  // 32-bit little-endian
constexpr std::uint32_t kSettingMultiString = 7;

constexpr long kSettingsOk = 0;
constexpr long kSettingsNotFound = 2;
constexpr long kSettingsAccessDenied = 5;
constexpr long kSettingsInvalidHandle = 6;
constexpr long kSettingsWriteFault = 29;
constexpr long kSettingsBadParameter = 87;
constexpr long kSettingsMoreData = 234;
constexpr long kSettingsNoMoreItems = 259;

// The user's configuration folder, made on first use.
std::string GetConfigurationFolder();
// The file that holds the store.
std::string GetSettingsFilePath();

// Opening a key below an open key (or a root); create makes missing keys.
long OpenSettingsKey(SettingsKey parent, const std::string& path, bool write, SettingsKey* key);
long CreateSettingsKey(SettingsKey parent, const std::string& path, SettingsKey* key);
long CloseSettingsKey(SettingsKey key);

// Reading a value: type and data. With data null, size receives the size
// needed; a buffer too small gives kSettingsMoreData and the size needed.
long QuerySettingsValue(SettingsKey key, const std::string& name, std::uint32_t* type, void* data,
                        std::uint32_t* size);
long SetSettingsValue(SettingsKey key, const std::string& name, std::uint32_t type, const void* data,
                      std::uint32_t size);
long DeleteSettingsValue(SettingsKey key, const std::string& name);
// Deletes a subkey with everything below it.
long DeleteSettingsKey(SettingsKey key, const std::string& path);
// The names of a key's subkeys and values, by index; kSettingsNoMoreItems past the last.
long EnumerateSettingsKeys(SettingsKey key, std::uint32_t index, std::string* name);
long EnumerateSettingsValues(SettingsKey key, std::uint32_t index, std::string* name);

// Test hook: the next write of the store fails after writing `bytes` bytes of
// the temporary file (as a full disk would), leaving the store as it was.
void FailNextSettingsWrite(std::size_t bytes);

}  // namespace sys
