#include "shell/preferences_file.h"

#include <cstring>

#include "model/preference_records.h"
#include "platform/file_manager.h"
#include "platform/folders.h"
#include "platform/memory.h"
#include "platform/resource_install.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "shell/preferences_upgrade.h"
#include "shell/splash_window.h"
#include "system/module/module.h"
#include "ui/pending_error.h"
#include "ui/preferences_store.h"

namespace {

constexpr FourCharCode kVersType = MakeFourCharCode("vers");
constexpr FourCharCode kLanguageType = MakeFourCharCode("LANG");
constexpr FourCharCode kKernFontsType = MakeFourCharCode("KTFN");
constexpr FourCharCode kTrackingType = MakeFourCharCode("KTRK");
constexpr std::uint16_t kPurgeableAttribute = 32;

std::int16_t ResetLockOf(const char* path) { return ResetFileLock(0, 0, path); }
std::int16_t CreateFileAt(const char* path) { return CreateResourceFileByName(path); }
PreferencesFileOperations gOperations{ResetLockOf, CreateFileAt};

PreferencesFileState& File() { return GetPreferencesFileState(); }

std::string ListText(std::int16_t index, const char* fallback) {
    std::string text = GetIndexedString(500, index);
    return text.empty() ? fallback : text;
}

bool Exists(const std::string& path) {
    FileInfoRecord info{};
    return GetFileInfo(0, 0, path.c_str(), &info) == 0;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool IsReadOnlyError(FileError error) { return error == kErrorWriteProtected || error == -46; }

// Our own version records: the program's version, the region code, two zeros.
bool AddVersionRecord(std::int16_t id) {
    std::uint8_t bytes[8] = {};
    std::uint32_t version = kProgramPreferencesVersion;
    bytes[0] = static_cast<std::uint8_t>(version >> 24);
    bytes[1] = static_cast<std::uint8_t>(version >> 16);
    bytes[2] = static_cast<std::uint8_t>(version >> 8);
    bytes[3] = static_cast<std::uint8_t>(version);
    std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    Handle language = LoadResourceByType(kLanguageType, 1);
    if (language != 0 && GetHandleSize(language) >= 2) std::memcpy(bytes + 4, DerefHandle(language), 2);
    SetCurrentResourceFile(current);
    Handle handle = 0;
    if (CopyBytesToNewHandle(bytes, &handle, sizeof bytes) != 0) return false;
    AddResource(handle, kVersType, id, "");
    if (GetResourceError() != kResourceOk) return false;
    SetResourceAttributes(handle, static_cast<std::uint16_t>(GetResourceAttributes(handle) | kPurgeableAttribute));
    return true;
}

bool AddBlock(FourCharCode type, const void* bytes, std::int32_t size) {
    Handle handle = 0;
    if (CopyBytesToNewHandle(bytes, &handle, size) != 0) return false;
    AddResource(handle, type, 0, "");
    return GetResourceError() == kResourceOk;
}

// A new file's empty kerning and tracking pair: 26 buckets pointing past the block.
bool AddEmptyKerning() {
    std::uint8_t fonts[158] = {};
    for (int i = 0; i < 26; ++i) {
        std::uint32_t end = sizeof fonts;
        std::memcpy(fonts + 4 * i, &end, 4);
    }
    return AddBlock(kKernFontsType, fonts, sizeof fonts) && AddBlock(kTrackingType, "", 0);
}

std::int16_t Fail(std::int16_t message) {
    ShowPreferencesMessage(message);
    if (File().reference != 0) CloseResourceFile(File().reference);
    File().reference = 0;
    return -1;
}

}  // namespace


void SetPreferencesFileOperations(const PreferencesFileOperations& operations) {
    gOperations = {operations.resetLock ? operations.resetLock : ResetLockOf,
                   operations.create ? operations.create : CreateFileAt};
}

namespace {

// The path of the "VennarPrefs" setting when it names a folder part; "" otherwise.
std::string SettingPath() {
    char buffer[1024] = {};
    std::uint32_t size = sizeof buffer - 1;
    if (SettingsRead(0, kSettingPreferences, kSettingVennarPrefs, buffer, &size) != 0) return "";
    std::string path(buffer, strnlen(buffer, sizeof buffer));
    return path.find('/') == std::string::npos ? "" : path;
}

bool IsFolder(const std::string& path) {
    FileInfoRecord info{};
    return !Exists(path) ? false : GetFileInfo(0, 0, (path + "/.").c_str(), &info) == 0;
}

// Creates and opens a new, empty file; 0 or the resource error.
ResourceError CreateAndOpen(const std::string& path) {
    ResourceError created = gOperations.create(path.c_str());
    if (created != kResourceOk) return created;
    std::int16_t reference = 0;
    ResourceError opened = OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &reference);
    if (opened == kResourceOk) File().reference = reference;
    return opened;
}

std::int16_t OpenFound() {
    FileError error = gOperations.resetLock(File().path.c_str());
    if (IsReadOnlyError(error)) return Fail(kMessageReadOnlyDisk);
    std::int16_t reference = 0;
    ResourceError opened = OpenResourceFileWithRef(0, 0, File().path.c_str(), kPermissionReadWrite, &reference);
    if (IsReadOnlyError(opened) || opened == kErrorFileLocked) return Fail(kMessageReadOnlyDisk);
    if (opened != kResourceOk) return Fail(kMessagePreferencesAccess);
    File().reference = reference;
    SetCurrentResourceFile(File().reference);
    return 0;
}

}  // namespace

std::int16_t OpenPreferencesFile(std::uint8_t* outIsNew) {
    *outIsNew = 0;
    const std::string name = ListText(4, "Vennar Preferences");
    const std::string oldName = ListText(5, "Vennar.prf");
    const std::string folders[2] = {sys::GetProgramFolder(), GetConfigurationFolder()};
    File().path.clear();
    // A path in the settings comes first: the file itself, or the file in that folder.
    const std::string setting = SettingPath();
    if (!setting.empty()) {
        if (Exists(setting) && !IsFolder(setting)) File().path = setting;
        else if (Exists(Join(setting, name))) File().path = Join(setting, name);
        if (!File().path.empty()) return OpenFound();
    }
    for (const std::string& folder : folders) {
        if (Exists(Join(folder, name))) {
            File().path = Join(folder, name);
            break;
        }
    }
    if (File().path.empty()) {
        // A file of the older name takes the current name where it lies.
        for (const std::string& folder : folders) {
            if (!Exists(Join(folder, oldName))) continue;
            FileError error = RenameFile(0, 0, Join(folder, oldName).c_str(), name.c_str());
            if (IsReadOnlyError(error)) return Fail(kMessageReadOnlyDisk);
            if (error == 0) File().path = Join(folder, name);
            break;
        }
    }
    if (!File().path.empty()) return OpenFound();
    // None anywhere: a new file at the setting's path, else in the configuration folder.
    *outIsNew = 1;
    const std::string fallback = Join(folders[1], name);
    File().path = setting.empty() ? fallback : setting;
    ResourceError created = CreateAndOpen(File().path);
    // Whatever stops the file at the settings' path, a read-only place too,
    // the usual place is tried next.
    if (created != kResourceOk && !setting.empty()) {
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(setting.c_str()),
                         reinterpret_cast<std::intptr_t>(fallback.c_str()), 0);
        ShowPreferencesMessage(kMessageRegistryPathInvalid);
        File().path = fallback;
        created = CreateAndOpen(File().path);
    }
    if (IsReadOnlyError(created)) return Fail(kMessageReadOnlyDisk);
    if (created != kResourceOk) return Fail(kMessagePreferencesAccess);
    SetCurrentResourceFile(File().reference);
    if (!AddEmptyKerning() || !AddVersionRecord(128) || !AddVersionRecord(129) ||
        UpdateResourceFile(File().reference) != kResourceOk)
        return Fail(kMessagePreferencesAccess);
    return 0;
}

std::int16_t CheckPreferencesVersion(std::uint8_t* outUpgraded) {
    *outUpgraded = 0;
    if (File().reference == 0) return -1;
    SetCurrentResourceFile(File().reference);
    Handle record = LoadResourceFromCurrentFile(kVersType, 128);
    if (record == 0 || GetHandleSize(record) < 4) {
        ForgetApplicationPreferences();
        return Fail(kMessagePreferencesIncompatible);
    }
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(DerefHandle(record));
    std::uint32_t version = (std::uint32_t(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
    // A newer file is closed without a write so that it stays exactly as it was.
    if (version > kProgramPreferencesVersion) {
        ForgetApplicationPreferences();
        return Fail(kMessagePreferencesIncompatible);
    }
    if (version < kProgramPreferencesVersion) {
        *outUpgraded = 1;
        if (UpgradePreferencesFile(static_cast<std::uint16_t>(version >> 16)) != 0) return Fail(kMessagePreferencesAccess);
        SetCurrentResourceFile(File().reference);
        for (std::int16_t id : {std::int16_t(128), std::int16_t(129)}) {
            Handle old = LoadResourceFromCurrentFile(kVersType, id);
            if (old != 0) RemoveResource(old);
            if (!AddVersionRecord(id)) return Fail(kMessagePreferencesAccess);
        }
        return SavePreferencesFile() == 0 ? 0 : Fail(kMessagePreferencesAccess);
    }
    return 0;
}

std::int16_t InstallDefaultResources() {
    SetSplashStatus(ListText(279, "Creating Vennar Preferences file.").c_str());
    std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    Handle list = LoadResourceFromCurrentFile(kInstallListType, 128);
    std::int16_t error = list == kNoHandle ? kResourceNotFound
                                           : InstallResources(list, GetProgramResourceFile(), File().reference,
                                                              GetProgramResourceFile());
    SetCurrentResourceFile(current);
    if (error != 0) {
        ShowPreferencesMessage(kMessagePreferencesAccess);
        return -1;
    }
    return 0;
}

std::int16_t ClosePreferencesFile(bool write) {
    if (File().reference == 0) return 0;
    std::int16_t result = write ? SavePreferencesFile() : 0;
    CloseResourceFile(File().reference);
    File().reference = 0;
    return result;
}
