#include "plugins/kill_list.h"

#include <cstring>

#include "platform/resource_manager.h"
#include "plugins/module_table.h"

namespace {

constexpr FourCharCode kKillListType = MakeFourCharCode("VKIL");
constexpr std::size_t kFixedSize = 14;

std::string TakeString(const std::uint8_t* bytes, std::size_t size, std::size_t* at) {
    if (*at >= size) return {};
    const char* text = reinterpret_cast<const char*>(bytes + *at);
    const std::size_t length = strnlen(text, size - *at);
    *at += length + 1;
    return std::string(text, length);
}

std::string Replace(std::string text, const std::string& marker, const std::string& value) {
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
        text.replace(at, marker.size(), value);
    return text;
}

// The first 16-bit value of the current resource file's version resource.
bool ModuleVersion(std::int16_t* version) {
    Handle resource = LoadResourceFromCurrentFile(kVersionType, 1);
    if (resource == kNoHandle || GetHandleSize(resource) < 2) return false;
    std::memcpy(version, DerefHandle(resource), 2);
    return true;
}

}  // namespace

bool ParseKillListEntry(const std::uint8_t* bytes, std::size_t size, KillListEntry* entry) {
    if (bytes == nullptr || entry == nullptr || size < kFixedSize) return false;
    *entry = KillListEntry{};
    std::memcpy(&entry->creator, bytes, 4);
    std::memcpy(&entry->highestVersion, bytes + 4, 2);
    std::memcpy(&entry->reason, bytes + 6, 2);
    std::memcpy(&entry->remedy, bytes + 8, 2);
    std::memcpy(&entry->flags, bytes + 10, 2);
    std::size_t at = kFixedSize;
    entry->name = TakeString(bytes, size, &at);
    entry->parameter = TakeString(bytes, size, &at);
    entry->contact = TakeString(bytes, size, &at);
    return true;
}

bool GetKillListEntry(std::int16_t n, KillListEntry* entry) {
    Handle resource = GetNthResource(kKillListType, n);
    if (resource == kNoHandle) return false;
    return ParseKillListEntry(DerefHandleAs<const std::uint8_t>(resource), std::size_t(GetHandleSize(resource)), entry);
}

bool IsInKillList(std::uint32_t creator) {
    const std::int16_t count = CountResourcesOfType(kKillListType);
    if (count <= 0 || GetResourceError() != kResourceOk) return false;
    for (std::int16_t n = 1; n <= count; ++n) {
        KillListEntry entry;
        if (!GetKillListEntry(n, &entry)) continue;
        const bool matches = entry.creator == creator ||
                             ((entry.flags & kKillThreeCharacters) && (entry.creator & 0xFFFFFF) == (creator & 0xFFFFFF));
        if (!matches) continue;
        std::int16_t version = 0;
        if (!(entry.flags & kKillEveryVersion) && ModuleVersion(&version) && version > entry.highestVersion)
            return false;
        if (ModuleRecord* record = GetModuleRecord(GetCurrentModuleIndex())) {
            record->status = kStatusObsolete;
            record->statusDetail = static_cast<std::uint16_t>(n);
            if (entry.flags & kKillMayRun)
                record->flags |= kModuleMayRunListed;
            else
                record->flags = static_cast<std::uint16_t>(record->flags & ~kModuleMayRunListed);
        }
        return !(entry.flags & kKillMayRun);
    }
    return false;
}

KillListTexts MakeKillListTexts(const KillListEntry& entry) {
    KillListTexts texts;
    if (entry.reason != 0)
        texts.reason = Replace(GetIndexedString(kKillReasonList, static_cast<std::int16_t>(entry.reason)), "^", entry.name);
    switch (entry.remedy) {
        case 0:
            texts.remedy = entry.contact;
            texts.updates = !entry.contact.empty();
            return texts;
        case 2: case 5: case 7: case 10:
            texts.remedy = GetIndexedString(kKillRemedyList, static_cast<std::int16_t>(entry.remedy));
            break;
        case 3: case 4: case 6: case 8: case 9:
            texts.remedy = Replace(GetIndexedString(kKillRemedyList, static_cast<std::int16_t>(entry.remedy)), "^1",
                                   entry.parameter);
            break;
        default:
            break;
    }
    texts.updates = true;
    if ((entry.remedy == 4 || entry.remedy == 6 || entry.remedy == 7) && !entry.contact.empty())
        texts.remedy += Replace(GetIndexedString(kKillRemedyList, kKillContactMessage), "^1", entry.contact);
    return texts;
}
