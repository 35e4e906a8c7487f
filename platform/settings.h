// The program's per-user settings in the registry, under its key
// "Software\Zovak\ZovakVennar Tessoran", in subkeys. Subkey and value names
// are texts or ids of the program's string table, so that the names live
// with the other interface strings. Reading never reports to the user: a
// missing key or value gives -1 or the default. Used by the preferences,
// window placement, printing, story conversion and the Delete animation.
#pragma once

#include <cstdint>

#include "system/settings/settings.h"

constexpr const char* kProgramSettingsKey = "Software\\Zovak\\ZovakVennar Tessoran";

// String-table ids of the setting names.
enum SettingNameId : std::uint16_t {
    kSettingPreferences = 128,
    kSettingAlternatePrintMethod = 129,
    kSettingEnabledSearchPath = 130,
    kSettingDisabledSearchPath = 131,
    kSettingMaximizeDoc = 133,
    kSettingRedFactor = 134,
    kSettingMaximizeApp = 135,
    kSettingSystemFont = 136,
    kSettingBinaryDataCompatibility = 137,
    kSettingVennarPrefs = 138,
    kSettingVennarTemp = 139,
    kSettingMaxTempPicKB = 140,
    kSettingMaxReadDocKB = 141,
    kSettingShowFKeysInMenu = 143,
    kSettingMacKBCommands = 144,
    kSettingZovakBlt = 145,
    kSettingDeltas = 146,
    kSettingSolidColors = 147,
    kSettingUsePSNameCache = 148,
    kSettingHumour = 149,
    kSettingHidePalettes = 150,
    kSettingFitOnDesktop = 151,
    kSettingCurrentDirectory = 152,
    kSettingDoNotTranslate = 153,
    kSettingMouseWarp = 154,
    kSettingPSNoPageClear = 155,
    kSettingProgLanguageID = 156,
    kSettingPSWinLandscape = 157,
    kSettingMeltSpeed = 158,
    kSettingFargoFix = 159,
    kSettingVennarCleanup = 160,
    kSettingApplication = 161,
    kSettingRegisterCleanup = 162,
};

// Defaults the program passes when it reads numbers.
constexpr std::uint32_t kDefaultShowFKeysInMenu = 0;
constexpr std::uint32_t kDefaultMacKBCommands = 0;
constexpr std::uint32_t kDefaultMaximizeDoc = 0;
constexpr std::uint32_t kDefaultMaximizeApp = 1;
constexpr std::uint32_t kDefaultHidePalettes = 1;
constexpr std::uint32_t kDefaultFitOnDesktop = 1;
constexpr std::uint32_t kDefaultHumour = 1;
constexpr std::uint32_t kDefaultMeltSpeed = 5;
constexpr std::uint32_t kDefaultRegisterCleanup = 0;

// A name given as text, as a string-table id (1 to 65535), or none.
struct SettingName {
    const char* text = nullptr;
    std::uint16_t id = 0;
    SettingName() = default;
    SettingName(const char* name) : text(name) {}
    SettingName(int stringId) : id(static_cast<std::uint16_t>(stringId)) {}
    bool IsNone() const { return !text && id == 0; }
};

// 0 when read; the size needed when the buffer is too small; -1 otherwise.
// Without a key the program's key is used.
std::int32_t SettingsRead(sys::SettingsKey key, SettingName subkey, SettingName valueName, void* buffer,
                          std::uint32_t* size, std::uint32_t* type = nullptr);
std::uint32_t SettingsReadNumber(sys::SettingsKey key, SettingName subkey, SettingName valueName,
                                 std::uint32_t defaultValue);
// Creates the keys as needed; for text types (1, 2) the size is the text's length + 1.
std::int32_t SettingsWrite(sys::SettingsKey key, SettingName subkey, SettingName valueName, const void* data,
                           std::uint32_t size, std::uint32_t valueType);
std::uint32_t SettingsWriteNumber(sys::SettingsKey key, SettingName subkey, SettingName valueName,
                                  std::uint32_t value);
// The system's result, -1 when the program's key cannot be opened.
std::int32_t SettingsDeleteKey(sys::SettingsKey key, SettingName subkey);
