#include "typography/default_para_styles.h"

#include <cstring>

#include "model/published_text_records.h"
#include "platform/four_char_code.h"
#include "platform/resource_manager.h"
#include "ui/preferences_store.h"

namespace {

constexpr FourCharCode kParaStyleType = MakeFourCharCode("STYP");
constexpr FourCharCode kTabListType = MakeFourCharCode("PTAB");

std::int32_t RecordCount(Handle table) { return GetHandleSize(table) / kParaStyleRecordSize; }
std::uint8_t* RecordAt(Handle table, std::int32_t i) {
    return DerefHandleAs<std::uint8_t>(table) + i * kParaStyleRecordSize;
}

// A new PTAB in the preferences file for the record's tabs; the handle goes to the resource layer.
void AddTabList(std::uint8_t* record, Handle tabs) {
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetPreferencesFileReference());
    const std::int16_t id = GetUnusedResourceId(kTabListType);
    const bool free = GetResourceError() == kResourceOk && id >= kFirstTabListId;
    if (free) AddResource(tabs, kTabListType, id, "");
    if (free && GetResourceError() == kResourceOk) {
        WriteRecordField<std::int16_t>(record, kStyleTabResource, id);
        WriteResourceData(tabs);
        ReleaseResourceHandle(tabs);
    } else {
        FreeHandle(tabs);
    }
    SetCurrentResourceFile(current);
}

void UpdateTabList(std::uint8_t* record, Handle tabs) {
    Handle stored = LoadResourceByType(kTabListType, ReadRecordField<std::int16_t>(record, kStyleTabResource));
    if (stored == kNoHandle) {
        // The file lost the record's list: the tabs get a new one rather than being dropped.
        AddTabList(record, tabs);
        return;
    }
    const std::int32_t size = ReadRecordField<std::uint16_t>(record, kStyleTabCount) * 8;
    if (stored != kNoHandle &&
        (GetHandleSize(stored) != size || std::memcmp(DerefHandle(stored), DerefHandle(tabs), size) != 0) &&
        ResizeHandle(stored, size)) {
        std::memcpy(DerefHandle(stored), DerefHandle(tabs), static_cast<std::size_t>(size));
        MarkResourceChanged(stored);
        WriteResourceData(stored);
    }
    if (stored != kNoHandle) ReleaseResourceHandle(stored);
    FreeHandle(tabs);
}

void RemoveTabList(std::uint8_t* record) {
    Handle stored = LoadResourceByType(kTabListType, ReadRecordField<std::int16_t>(record, kStyleTabResource));
    if (stored != kNoHandle) {
        RemoveResource(stored);
        FreeHandle(stored);
    }
    WriteRecordField<std::int16_t>(record, kStyleTabResource, 0);
}

}  // namespace

Handle LoadDefaultParaStyles(bool loadTabs, bool clearIds) {
    Handle table = LoadResourceByType(kParaStyleType, 1);
    if (table == kNoHandle) return table;
    for (std::int32_t i = 0; i < RecordCount(table); ++i) {
        std::uint8_t* record = RecordAt(table, i);
        // The stored handle word means nothing; releasing the table frees what is there.
        WriteRecordField<Handle>(record, kStyleTabList, kNoHandle);
        const std::int16_t id = ReadRecordField<std::int16_t>(record, kStyleTabResource);
        if (id == 0) continue;
        if (loadTabs) {
            Handle tabs = LoadResourceByType(kTabListType, id);
            if (tabs != kNoHandle) DetachResourceHandle(tabs);
            record = RecordAt(table, i);
            WriteRecordField<Handle>(record, kStyleTabList, tabs);
            WriteRecordField<std::uint16_t>(record, kStyleTabCount,
                               static_cast<std::uint16_t>(tabs != kNoHandle ? GetHandleSize(tabs) / 8 : 0));
        }
        if (clearIds) WriteRecordField<std::int16_t>(record, kStyleTabResource, 0);
    }
    return table;
}

void ReleaseDefaultParaStyles(Handle table, bool writeBack, bool withTabs) {
    if (table == kNoHandle) return;
    for (std::int32_t i = 0; i < RecordCount(table); ++i) {
        std::uint8_t* record = RecordAt(table, i);
        const Handle tabs = ReadRecordField<Handle>(record, kStyleTabList);
        const std::int16_t id = ReadRecordField<std::int16_t>(record, kStyleTabResource);
        if (writeBack && withTabs) {
            if (id == 0 && tabs != kNoHandle) AddTabList(record, tabs);
            else if (id != 0 && tabs != kNoHandle) UpdateTabList(record, tabs);
            else if (id != 0) RemoveTabList(record);
        } else if (tabs != kNoHandle) {
            FreeHandle(tabs);
        }
        record = RecordAt(table, i);
        if (writeBack) {
            WriteRecordField<std::uint16_t>(record, kStyleTabCount, 0);
            WriteRecordField<Handle>(record, kStyleTabList, kNoHandle);
        }
    }
    if (writeBack) SavePreferencesFile(table);
    ReleaseResourceHandle(table);
}

void RemoveDefaultTabList(std::int16_t id) {
    if (id == 0) return;
    Handle stored = LoadResourceByType(kTabListType, id);
    if (stored == kNoHandle) return;
    // Only the preferences file's lists are the defaults' to remove.
    if (GetResourceHomeFile(stored) != GetPreferencesFileReference()) {
        ReleaseResourceHandle(stored);
        return;
    }
    RemoveResource(stored);
    FreeHandle(stored);
}
