#include "shell/language_modules.h"

#include <cstring>

#include "platform/folders.h"
#include "platform/resource_manager.h"

namespace {

constexpr FourCharCode kBuildNumberType = MakeFourCharCode("BNUM");
constexpr std::int16_t kReadPermission = 1;

struct Registry {
    std::vector<std::string> names;  // 1-based through ModuleIndex
    std::uint16_t moduleIndex[kLanguageCodeLimit] = {};
    std::vector<std::uint8_t> codes;
    std::int16_t count = 0;
};
Registry gRegistry;

std::int16_t gInterfaceResourceFile = 0;

std::vector<std::string> ReadNameList(Handle names) {
    std::vector<std::string> out;
    const std::int32_t size = GetHandleSize(names);
    if (size < 4) return out;
    const auto* bytes = DerefHandleAs<const char>(names);
    std::uint32_t count = 0;
    std::memcpy(&count, bytes, 4);
    std::int32_t at = 4;
    for (std::uint32_t i = 0; i < count && at < size; ++i) {
        const std::size_t length = strnlen(bytes + at, static_cast<std::size_t>(size - at));
        out.emplace_back(bytes + at, length);
        at += static_cast<std::int32_t>(length) + 1;
    }
    return out;
}

bool ReadBuild(std::int16_t file, std::int16_t id, std::int16_t* build) {
    SetCurrentResourceFile(file);
    Handle record = LoadResourceFromCurrentFile(kBuildNumberType, id);
    if (record == kNoHandle || GetHandleSize(record) < static_cast<std::int32_t>(sizeof(BuildNumberRecord)))
        return false;
    BuildNumberRecord number;
    std::memcpy(&number, DerefHandle(record), sizeof number);
    *build = number.build;
    return true;
}

void CloseInterfaceModule() {
    if (gInterfaceResourceFile > 0) CloseResourceFile(gInterfaceResourceFile);
}

}  // namespace

Handle CollectLanguageModuleFiles() {
    return CollectProgramFolderFiles("so", kSearchKeepFolder);  // the system's library suffix
}

void ResetLanguageModules() {
    FreeLanguageModules();
    gRegistry = Registry{};
    gInterfaceResourceFile = 0;
}

void RegisterLanguageModules(Handle names) {
    gRegistry = Registry{};
    gRegistry.names = ReadNameList(names);
    const std::int16_t current = GetCurrentResourceFile();
    std::int16_t highest = 0, lowest = 0;
    const std::int16_t program = GetProgramResourceFile();
    if (!ReadBuild(program, 1, &highest)) highest = 0;
    if (!ReadBuild(program, 2, &lowest)) lowest = highest;
    for (std::size_t i = 0; i < gRegistry.names.size() && gRegistry.count < kMaxLanguageModules; ++i) {
        const bool autoLoad = GetResourceAutoLoad();
        SetResourceAutoLoad(false);
        const std::int16_t file = OpenResourceFileOnVolume(gRegistry.names[i].c_str(), 0, kReadPermission);
        SetResourceAutoLoad(autoLoad);
        if (file <= 0) continue;
        std::int16_t build = 0;
        const bool accepted = ReadBuild(file, 1, &build) && build >= lowest && build <= highest;
        std::int16_t language = -1;
        if (Handle version = LoadResourceFromCurrentFile(kVersionType, 1);
            version != kNoHandle && GetHandleSize(version) >= 6)
            std::memcpy(&language, DerefHandleAs<const std::uint8_t>(version) + 4, 2);
        CloseResourceFile(file);
        if (!accepted || language < 0 || language >= kLanguageCodeLimit) continue;
        if (gRegistry.moduleIndex[language] != 0) continue;  // the first of a language wins
        gRegistry.moduleIndex[language] = static_cast<std::uint16_t>(i + 1);
        gRegistry.codes.push_back(static_cast<std::uint8_t>(language));
        ++gRegistry.count;
    }
    SetCurrentResourceFile(current);
}

void AdjustLanguageModuleList(std::int16_t programLanguage) {
    if (gRegistry.count == 1 && gRegistry.codes[0] == programLanguage) {
        gRegistry.count = 0;
        return;
    }
    if (gRegistry.count > 0 && programLanguage >= 0 && programLanguage < kLanguageCodeLimit &&
        gRegistry.moduleIndex[programLanguage] == 0 && gRegistry.codes.size() < kMaxLanguageModules) {
        gRegistry.codes.push_back(static_cast<std::uint8_t>(programLanguage));
        ++gRegistry.count;
    }
}

std::int16_t GetLanguageModuleCount() { return gRegistry.count; }
const std::vector<std::uint8_t>& GetLanguageCodeList() { return gRegistry.codes; }

std::uint16_t GetLanguageModuleIndex(std::int16_t language) {
    if (gRegistry.count == 0 || language < 0 || language >= kLanguageCodeLimit) return 0;
    return gRegistry.moduleIndex[language];
}

std::string GetLanguageModulePath(std::int16_t language) {
    const std::uint16_t index = GetLanguageModuleIndex(language);
    return index == 0 || index > gRegistry.names.size() ? std::string() : gRegistry.names[index - 1];
}

void LoadInterfaceLanguageModule(std::int16_t language) {
    CloseInterfaceModule();
    const std::string path = GetLanguageModulePath(language);
    if (path.empty()) {
        gInterfaceResourceFile = -1;  // the program's own resources serve
        return;
    }
    const bool autoLoad = GetResourceAutoLoad();
    SetResourceAutoLoad(false);
    // Only the module's resources are wanted: it is read as data, and none
    // of its code runs in the program.
    gInterfaceResourceFile = OpenResourceFileOnVolume(path.c_str(), 0, kReadPermission);
    SetResourceAutoLoad(autoLoad);
    if (gInterfaceResourceFile <= 0) gInterfaceResourceFile = -1;
}

std::int16_t GetInterfaceLanguageResourceFile() { return gInterfaceResourceFile; }

void FreeLanguageModules() {
    // A keyboard module is open only while its tables load, so the
    // interface module is the one left to close.
    CloseInterfaceModule();
    if (gInterfaceResourceFile > 0) gInterfaceResourceFile = -1;
}
