// Resource strings of any type, the keyboard language, long path names.
#include "ui/system_queries.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/folders.h"
#include "platform/memory.h"
#include "platform/resource_file.h"
#include "system/module/module.h"
#include "system/settings/settings.h"

namespace {

// A settings value as text (strings as they are, numbers in hexadecimal).
bool ReadSettingText(const char* keyPath, const char* valueName, std::string* out) {
    sys::SettingsKey key = 0;
    if (sys::OpenSettingsKey(sys::kSettingsCurrentUser, keyPath, false, &key) != sys::kSettingsOk) return false;
    std::uint32_t type = 0, size = 0;
    bool read = false;
    if (sys::QuerySettingsValue(key, valueName, &type, nullptr, &size) == sys::kSettingsOk && size > 0 && size < 64) {
        std::vector<char> data(size + 1, 0);
        if (sys::QuerySettingsValue(key, valueName, &type, data.data(), &size) == sys::kSettingsOk) {
            if (type == sys::kSettingNumber && size == 4) {
                std::uint32_t v = 0;
                std::memcpy(&v, data.data(), 4);
                char hex[16];
                std::snprintf(hex, sizeof hex, "%x", v);
                *out = hex;
                read = true;
            } else if (type == sys::kSettingString) {
                *out = std::string(data.data());
                read = true;
            }
        }
    }
    sys::CloseSettingsKey(key);
    return read;
}

bool ParseLanguageId(const std::string& text, std::uint16_t* language) {
    if (text.empty() || text.size() > 8) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    *language = static_cast<std::uint16_t>(std::strtoul(text.c_str(), nullptr, 16) & 0xFFFF);
    return true;
}

constexpr std::uint16_t kDefaultLanguage = 0x0409;  // U.S. English

struct DisplayCompatibility {
    std::uint16_t brushRopsToBitBlt = 0;
    std::uint16_t colorDepth = 0;
    std::uint16_t brushRops = 0;
};
DisplayCompatibility gDisplay;

std::uint16_t ReadDisplayNumber(sys::SettingsKey key, const char* name) {
    std::uint32_t type = 0, value = 0, size = sizeof value;
    if (sys::QuerySettingsValue(key, name, &type, &value, &size) != sys::kSettingsOk || type != sys::kSettingNumber ||
        size != sizeof value)
        return 0;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

ResourceError GetIndexedStringOfType(char* buffer, std::int32_t size, std::int16_t resourceId, std::int16_t index,
                                     FourCharCode type) {
    if (buffer == nullptr || size <= 0) return kResourceOk;
    buffer[0] = '\0';
    const Handle list = LoadResourceByType(type, resourceId);
    const ResourceError error = GetResourceError();
    const std::int32_t length = list == kNoHandle ? 0 : GetHandleSize(list);
    if (length < 2 || index < 1) return list == kNoHandle ? (error ? error : kResourceNotFound) : error;
    const auto* data = DerefHandleAs<const char>(list);
    const std::uint16_t count = static_cast<std::uint16_t>(static_cast<std::uint8_t>(data[0]) |
                                                           static_cast<std::uint8_t>(data[1]) << 8);
    if (index > count) return error;
    const char* at = data + 2;
    const char* end = data + length;
    for (std::int16_t i = 1; at < end; ++i) {
        const char* nul = static_cast<const char*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
        if (nul == nullptr) break;  // a last string without its end is no string
        if (i == index) {
            const std::size_t n = std::min(static_cast<std::size_t>(nul - at), static_cast<std::size_t>(size - 1));
            std::memcpy(buffer, at, n);
            buffer[n] = '\0';
            break;
        }
        at = nul + 1;
    }
    return error;
}

std::int32_t GetKeyboardLanguageCode() {
    std::string text;
    std::uint16_t language = 0;
    if ((ReadSettingText("Keyboard Layout\\Preload", "1", &text) && ParseLanguageId(text, &language)) ||
        (ReadSettingText("Keyboard Layout\\Preload", "", &text) && ParseLanguageId(text, &language)))
        return RegionCodeForLanguage(language);
    return static_cast<std::int32_t>(0x80000000u | RegionCodeForLanguage(kDefaultLanguage));
}

std::string ExpandToLongPathName(const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty()) return path;
    fs::path result = path[0] == '/' ? fs::path("/") : fs::path();
    std::error_code ec;
    for (const fs::path& part : fs::path(path).relative_path()) {
        const fs::path exact = result / part;
        if (part == "." || part == ".." || fs::exists(exact, ec)) {
            result = exact;
            continue;
        }
        std::string found = part.string();
        const std::string wanted = part.string();
        const fs::path folder = result.empty() ? fs::path(".") : result;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.size() == wanted.size() && strncasecmp(name.c_str(), wanted.c_str(), name.size()) == 0) {
                found = name;
                break;
            }
        }
        result /= found;
    }
    return result.string();
}

bool AddSearchFolders(Handle folderList, const char* text, std::uint16_t* outFirst, std::uint16_t* inOutLast) {
    if (folderList == kNoHandle || GetHandleSize(folderList) < 4) return false;
    std::int32_t count = 0;
    std::memcpy(&count, DerefHandle(folderList), 4);
    const std::int32_t size = GetHandleSize(folderList);
    std::string all(DerefHandleAs<const char>(folderList) + 4, strnlen(DerefHandleAs<const char>(folderList) + 4,
                                                                        static_cast<std::size_t>(size - 4)));
    char program[1024];
    MakeSpecialFolderPath(program, "", kFolderProgram);
    std::string base = program;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::int32_t before = count;
    std::string rest = text ? text : "";
    std::size_t at = 0;
    while (at <= rest.size()) {
        std::size_t end = rest.find_first_of("|;", at);
        if (end == std::string::npos) end = rest.size();
        std::string folder = rest.substr(at, end - at);
        const std::size_t a = folder.find_first_not_of(" \t"), b = folder.find_last_not_of(" \t");
        folder = a == std::string::npos ? std::string() : folder.substr(a, b - a + 1);
        if (!folder.empty()) {
            if (folder[0] != '/') folder = base + "/" + folder;
            if (count > 0) all += '|';
            all += folder;
            ++count;
        }
        at = end + 1;
    }
    if (count == before) return true;
    if (!ResizeHandle(folderList, static_cast<std::int32_t>(4 + all.size() + 1))) return false;
    std::memcpy(DerefHandle(folderList), &count, 4);
    std::memcpy(DerefHandleAs<char>(folderList) + 4, all.c_str(), all.size() + 1);
    if (outFirst) *outFirst = static_cast<std::uint16_t>(before + 1);
    if (inOutLast) *inOutLast = static_cast<std::uint16_t>(count);
    return true;
}

void GetFileDescription(char* path, std::int32_t size, bool appendName) {
    if (path == nullptr || size <= 0) return;
    const std::string file(path);
    const std::size_t slash = file.rfind('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    std::string description;
    std::vector<std::uint8_t> block;
    if (sys::ReadModuleVersionInfo(file, block) && !block.empty()) {
        // The first translation names the string table to read.
        const std::uint8_t* value = nullptr;
        std::uint32_t length = 0;
        char table[16] = "040904E4";
        if (sys::QueryVersionValue(block.data(), block.size(), "\\VarFileInfo\\Translation", value, length) &&
            length >= 4)
            std::snprintf(table, sizeof table, "%04X%04X", value[0] | value[1] << 8, value[2] | value[3] << 8);
        sys::QueryVersionString(block.data(), block.size(), std::string("\\StringFileInfo\\") + table + "\\FileDescription",
                                description);
    }
    std::string result = description.empty() ? name : description;
    if (!description.empty() && appendName) result += " (" + name + ")";
    const std::size_t n = std::min(result.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(path, result.data(), n);
    path[n] = '\0';
}

void ReadDisplayCompatibility() {
    gDisplay = DisplayCompatibility{};
    sys::SettingsKey key = 0;
    if (sys::OpenSettingsKey(sys::kSettingsLocalMachine, kDisplayDeviceKey, false, &key) != sys::kSettingsOk) return;
    gDisplay.brushRopsToBitBlt = ReadDisplayNumber(key, "Brush ROPs to BitBlt");
    gDisplay.colorDepth = ReadDisplayNumber(key, "Color Depth");
    gDisplay.brushRops = ReadDisplayNumber(key, "Brush ROPS");
    sys::CloseSettingsKey(key);
}

std::uint16_t GetDisplayCompatibilityValue() { return gDisplay.brushRopsToBitBlt; }
std::uint16_t GetDisplayColorDepthSetting() { return gDisplay.colorDepth; }
std::uint16_t GetDisplayBrushRopsSetting() { return gDisplay.brushRops; }
std::int32_t CloseDisplayCompatibility() { return 0; }
