#include "shell/preferences_upgrade.h"

#include <cstring>
#include <string>
#include <vector>

#include "colour/packed_colours.h"
#include "files/old_version_records.h"
#include "model/preference_records.h"
#include "model/published_text_records.h"
#include "platform/resource_install.h"
#include "platform/resource_manager.h"
#include "shell/tool_defaults_conversion.h"
#include "typography/default_para_styles.h"
#include "typography/exception_lists_upgrade.h"
#include "ui/preferences_store.h"

namespace {

constexpr FourCharCode kFontHandlingType = MakeFourCharCode("FHDL");
constexpr FourCharCode kHJType = MakeFourCharCode("HJHL");
constexpr FourCharCode kOldStyleType = MakeFourCharCode("STYL");
constexpr FourCharCode kParaStyleType = MakeFourCharCode("STYP");
constexpr FourCharCode kCharStyleType = MakeFourCharCode("STYT");
constexpr FourCharCode kColorListType = MakeFourCharCode("CEST");
constexpr std::int16_t kOlderFileInstallList = 129;
constexpr std::int32_t kFontLinksHeader = 12;

void RemoveFromFile(FourCharCode type, std::int16_t id) {
    Handle handle = LoadResourceFromCurrentFile(type, id);
    if (handle == kNoHandle) return;
    RemoveResource(handle);
    FreeHandle(handle);
}

std::vector<std::uint8_t> Contents(Handle handle) {
    const auto* bytes = DerefHandleAs<const std::uint8_t>(handle);
    return std::vector<std::uint8_t>(bytes, bytes + GetHandleSize(handle));
}

bool StoreInto(Handle resource, const std::vector<std::uint8_t>& bytes) {
    if (!ResizeHandle(resource, static_cast<std::int32_t>(bytes.size()))) return false;
    if (!bytes.empty()) std::memcpy(DerefHandle(resource), bytes.data(), bytes.size());
    MarkResourceChanged(resource);
    WriteResourceData(resource);
    return GetResourceError() == kResourceOk;
}

// The length of a NUL-terminated string at `at`, or -1 when it runs past the end.
std::int32_t StringLength(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    for (std::size_t i = at; i < bytes.size(); ++i)
        if (bytes[i] == 0) return static_cast<std::int32_t>(i - at);
    return -1;
}

struct FontEntry {
    std::uint16_t id;
    std::uint32_t offset;  // in the rewritten FHDL 1
};

// Rewrites FHDL 1 in the current layout; false for a malformed list.
bool WidenFontList(Handle list, std::vector<FontEntry>* entries) {
    const std::vector<std::uint8_t> old = Contents(list);
    if (old.size() < 2) return false;
    std::uint16_t count = 0;
    std::memcpy(&count, old.data(), 2);
    std::vector<std::uint8_t> widened(old.begin(), old.begin() + 2);
    std::size_t at = 2;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (at + 2 > old.size()) return false;
        const std::int32_t family = StringLength(old, at + 2);
        if (family < 0) return false;
        const std::int32_t postScript = StringLength(old, at + 2 + family + 1);
        if (postScript < 0) return false;
        const std::size_t names = static_cast<std::size_t>(family + 1 + postScript + 1);
        FontEntry entry{};
        std::memcpy(&entry.id, old.data() + at, 2);
        entry.offset = static_cast<std::uint32_t>(widened.size());
        entries->push_back(entry);
        widened.insert(widened.end(), old.begin() + static_cast<std::ptrdiff_t>(at),
                       old.begin() + static_cast<std::ptrdiff_t>(at + 2));
        widened.insert(widened.end(), 2, 0);
        widened.insert(widened.end(), old.begin() + static_cast<std::ptrdiff_t>(at + 2),
                       old.begin() + static_cast<std::ptrdiff_t>(at + 2 + names));
        at += 2 + names;
    }
    return StoreInto(list, widened);
}

// Points each FHDL 2 entry at the FHDL 1 entry of its font; false for a malformed list.
bool RelinkFontStyles(Handle links, const std::vector<FontEntry>& entries) {
    std::vector<std::uint8_t> bytes = Contents(links);
    std::size_t at = kFontLinksHeader;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (at + 14 > bytes.size()) return false;
        std::uint16_t id = 0;
        std::memcpy(&id, bytes.data() + at, 2);
        std::uint32_t link = 0;
        if (entries[i].id == id) {
            link = entries[i].offset;
        } else {
            for (const FontEntry& entry : entries)
                if (entry.id == id) {
                    link = entry.offset;
                    break;
                }
        }
        std::memcpy(bytes.data() + at + 2, &link, 4);
        std::size_t next = at + 14;
        for (int name = 0; name < 3; ++name) {
            const std::int32_t length = StringLength(bytes, next);
            if (length < 0) return false;
            next += static_cast<std::size_t>(length) + 1;
        }
        at = next;
    }
    return StoreInto(links, bytes);
}

// The file's default H&Js in the current layout, or the program's when they cannot be.
void UpgradeDefaultHJs() {
    Handle list = LoadResourceFromCurrentFile(kHJType, 1);
    if (list != kNoHandle) {
        Handle copy = kNoHandle;
        bool stored = false;
        if (CopyBytesToNewHandle(DerefHandle(list), &copy, GetHandleSize(list)) == 0) {
            if (ConvertOldHJs(&copy) == 0) {
                const std::vector<std::uint8_t> converted = Contents(copy);
                stored = StoreInto(list, converted);
                if (!stored) {
                    RemoveResource(list);
                    FreeHandle(list);
                    list = kNoHandle;
                }
            }
            FreeHandle(copy);
        }
        if (stored) return;
    }
    const std::int16_t preferences = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    Handle program = LoadResourceFromCurrentFile(kHJType, 1);
    SetCurrentResourceFile(preferences);
    if (program == kNoHandle) return;
    const std::vector<std::uint8_t> defaults = Contents(program);
    if (list != kNoHandle) {
        StoreInto(list, defaults);
        return;
    }
    Handle added = kNoHandle;
    if (CopyBytesToNewHandle(defaults.data(), &added, static_cast<std::int32_t>(defaults.size())) != 0) return;
    AddResource(added, kHJType, 1, "");
    if (GetResourceError() != kResourceOk) FreeHandle(added);
    else WriteResourceData(added);
}

void ConvertDefaultColorList() {
    Handle list = LoadResourceFromCurrentFile(kColorListType, 1000);
    if (list != kNoHandle) UpgradeColorTable(list, true);
}

}  // namespace

std::int16_t UpgradeFontHandling(std::uint16_t version) {
    std::int16_t error = -1;
    Handle list = LoadResourceFromCurrentFile(kFontHandlingType, 1);
    std::vector<FontEntry> entries;
    if (list != kNoHandle && WidenFontList(list, &entries)) {
        Handle links = LoadResourceFromCurrentFile(kFontHandlingType, 2);
        if (links == kNoHandle) {
            if (version < 0x0320) return 0;
        } else if (RelinkFontStyles(links, entries)) {
            error = UpdateResourceFile(GetCurrentResourceFile());
            if (error == kResourceOk) return 0;
        }
    }
    if (GetMemoryError() != kMemoryOk) error = GetMemoryError();
    else if (GetResourceError() != kResourceOk) error = GetResourceError();
    RemoveFromFile(kFontHandlingType, 1);
    RemoveFromFile(kFontHandlingType, 2);
    return error;
}

std::int16_t UpgradeStyleSheets(std::uint16_t version) {
    Handle old = LoadResourceFromCurrentFile(kOldStyleType, 1);
    if (old != kNoHandle) {
        Handle paragraphs = kNoHandle, characters = kNoHandle;
        if (CopyBytesToNewHandle(DerefHandle(old), &paragraphs, GetHandleSize(old)) != 0) return GetMemoryError();
        if (std::int16_t error = ConvertOldStyleSheets(&paragraphs, &characters)) {
            FreeHandle(paragraphs);
            return error;
        }
        RemoveFromFile(kParaStyleType, 1);
        RemoveFromFile(kCharStyleType, 1);
        AddResource(paragraphs, kParaStyleType, 1, "");
        if (std::int16_t error = GetResourceError()) {
            for (std::int32_t i = 0; i < GetHandleSize(paragraphs) / kParaStyleRecordSize; ++i) {
                Handle tabs = kNoHandle;
                std::memcpy(&tabs, DerefHandleAs<std::uint8_t>(paragraphs) + i * kParaStyleRecordSize + kStyleTabList, 4);
                if (tabs != kNoHandle) FreeHandle(tabs);
            }
            FreeHandle(paragraphs);
            FreeHandle(characters);
            return error;
        }
        ReleaseDefaultParaStyles(paragraphs, true, true);
        AddResource(characters, kCharStyleType, 1, "");
        if (std::int16_t error = GetResourceError()) {
            FreeHandle(characters);
            return error;
        }
        MarkResourceChanged(characters);
        WriteResourceData(characters);
        ReleaseResourceHandle(characters);
    }
    RemoveFromFile(kOldStyleType, 1);
    if (version >= 0x0310 && version <= 0x032F) {
        Handle styles = LoadResourceFromCurrentFile(kParaStyleType, 1);
        if (styles != kNoHandle) {
            for (std::int32_t i = 0; i < GetHandleSize(styles) / kParaStyleRecordSize; ++i) {
                const std::uint16_t number = static_cast<std::uint16_t>(i + 1);
                std::memcpy(DerefHandleAs<std::uint8_t>(styles) + i * kParaStyleRecordSize + kStyleNumber, &number, 2);
            }
            MarkResourceChanged(styles);
            WriteResourceData(styles);
        }
    }
    return 0;
}

std::int16_t UpgradePreferencesFile(std::uint16_t version) {
    const std::int16_t preferences = GetCurrentResourceFile();
    bool fontsUpgraded = false, stylesUpgraded = false;
    if (version < 0x0400) {
        UpgradePreferenceRecords(version);
        ConvertOldToolDefaults(version, kNoHandle);
        ConvertDefaultColorList();
        fontsUpgraded = UpgradeFontHandling(version) == 0;
        if (!UpgradeHyphenationExceptions()) ResetHyphenationExceptions();
        UpgradeDefaultHJs();
        stylesUpgraded = fontsUpgraded && UpgradeStyleSheets(version) == 0;
        if (!stylesUpgraded) {
            // The program's defaults take the place of what could not be converted.
            RemoveFromFile(kFontHandlingType, 1);
            RemoveFromFile(kFontHandlingType, 2);
            RemoveFromFile(kParaStyleType, 1);
            RemoveFromFile(kCharStyleType, 1);
        }
    }
    SetCurrentResourceFile(preferences);
    Handle list = LoadResourceByType(kInstallListType, kOlderFileInstallList);
    if (list != kNoHandle) {
        if (std::int16_t error = InstallResources(list, GetProgramResourceFile(), preferences, GetProgramResourceFile())) {
            SetCurrentResourceFile(preferences);
            return error;
        }
    }
    SetCurrentResourceFile(preferences);
    if (version < 0x0320 && fontsUpgraded && stylesUpgraded) RemoveFromFile(kFontHandlingType, 2);
    SetCurrentResourceFile(preferences);
    return 0;
}
