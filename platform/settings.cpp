// The program's settings over the system's settings store.
#include "platform/settings.h"

#include <cstring>
#include <string>

#include "platform/resource_manager.h"

namespace {

// The text of a name; false when a string-table id cannot be found.
bool NameText(SettingName name, std::string& text) {
    if (name.text) {
        text = name.text;
        return true;
    }
    if (name.id == 0) {
        text.clear();
        return true;
    }
    if (!LoadStringTableText(GetProgramResourceFile(), name.id, text)) return false;
    if (text.size() > 63) text.resize(63);
    return true;
}

// Opens the key (or the program's key) and the subkey below it.
bool OpenKey(sys::SettingsKey key, SettingName subkey, bool create, sys::SettingsKey& opened,
             bool& closeIt) {
    std::string path;
    if (!NameText(subkey, path)) return false;
    std::string full = key ? path : std::string(kProgramSettingsKey) + (path.empty() ? "" : "\\" + path);
    sys::SettingsKey parent = key ? key : sys::kSettingsCurrentUser;
    long result = create ? sys::CreateSettingsKey(parent, full, &opened)
                         : sys::OpenSettingsKey(parent, full, false, &opened);
    closeIt = result == sys::kSettingsOk;
    return result == sys::kSettingsOk;
}

}  // namespace

std::int32_t SettingsRead(sys::SettingsKey key, SettingName subkey, SettingName valueName, void* buffer,
                          std::uint32_t* size, std::uint32_t* type) {
    std::string name;
    if (!NameText(valueName, name)) return -1;
    sys::SettingsKey opened = 0;
    bool closeIt = false;
    if (!OpenKey(key, subkey, false, opened, closeIt)) return -1;
    std::uint32_t needed = size ? *size : 0;
    long result = sys::QuerySettingsValue(opened, name, type, buffer, &needed);
    if (closeIt) sys::CloseSettingsKey(opened);
    if (size) *size = needed;
    if (result == sys::kSettingsOk) return 0;
    if (result == sys::kSettingsMoreData) return static_cast<std::int32_t>(needed);
    return -1;
}

std::uint32_t SettingsReadNumber(sys::SettingsKey key, SettingName subkey, SettingName valueName,
                                 std::uint32_t defaultValue) {
    std::uint32_t value = 0, size = 4, type = 0;
    if (SettingsRead(key, subkey, valueName, &value, &size, &type) != 0 || size != 4) return defaultValue;
    return value;
}

std::int32_t SettingsWrite(sys::SettingsKey key, SettingName subkey, SettingName valueName, const void* data,
                           std::uint32_t size, std::uint32_t valueType) {
    std::string name;
    if (!NameText(valueName, name)) return -1;
    sys::SettingsKey opened = 0;
    bool closeIt = false;
    if (!OpenKey(key, subkey, true, opened, closeIt)) return -1;
    if ((valueType == sys::kSettingString || valueType == sys::kSettingExpandString) && data)
        size = static_cast<std::uint32_t>(std::strlen(static_cast<const char*>(data)) + 1);
    long result = sys::SetSettingsValue(opened, name, valueType, data, size);
    if (closeIt) sys::CloseSettingsKey(opened);
    return static_cast<std::int32_t>(result);
}

std::uint32_t SettingsWriteNumber(sys::SettingsKey key, SettingName subkey, SettingName valueName,
                                  std::uint32_t value) {
    SettingsWrite(key, subkey, valueName, &value, 4, sys::kSettingNumber);
    return value;
}

std::int32_t SettingsDeleteKey(sys::SettingsKey key, SettingName subkey) {
    std::string path;
    if (!NameText(subkey, path) || path.empty()) return -1;
    sys::SettingsKey parent = key;
    bool closeIt = false;
    if (!key) {
        if (sys::OpenSettingsKey(sys::kSettingsCurrentUser, kProgramSettingsKey, true, &parent) != sys::kSettingsOk)
            return -1;
        closeIt = true;
    }
    long result = sys::DeleteSettingsKey(parent, path);
    if (closeIt) sys::CloseSettingsKey(parent);
    return static_cast<std::int32_t>(result);
}
