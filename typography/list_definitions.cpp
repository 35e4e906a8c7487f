#include "typography/list_definitions.h"

#include <cstring>
#include <string>

#include "model/document.h"
#include "platform/four_char_code.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "text/style_records.h"
#include "typography/description_text.h"
#include "typography/style_tables.h"
#include "ui/framework_errors.h"
#include "ui/palette.h"
#include "ui/preferences_store.h"

namespace {

constexpr FourCharCode kListType = MakeFourCharCode("LIST");
constexpr std::int16_t kNumberingMenu = 47;

Handle CurrentListTable() {
    DocumentRecord* document = CurrentDocumentSlot >= 0 ? GetDocumentRecord(CurrentDocumentSlot) : nullptr;
    return document ? document->listStyles : kNoHandle;
}

std::int32_t CountLists(Handle table) { return GetHandleSize(table) / kListDefinitionSize; }

std::string ParaStyleName(Handle paraStyles, std::int16_t number) {
    std::int16_t index = number;
    const std::uint8_t* record = LookupStyleSheetOfKind(paraStyles, true, nullptr, &index, kLookupByNumber);
    return record ? std::string(reinterpret_cast<const char*>(record), strnlen(reinterpret_cast<const char*>(record), 63))
                  : std::string();
}

std::string NumberingText(std::uint8_t numbering) {
    const sys::MenuHandle loaded = LoadMenuResource(kNumberingMenu);
    if (loaded == 0) return std::string();
    sys::MenuHandle menu = sys::GetSubMenu(loaded, 0);
    if (menu == 0) menu = loaded;
    char text[kMenuEntryTextSize] = {};
    GetMenuEntryText(menu, numbering + 1, text, true);
    sys::DestroyMenu(loaded);
    return text;
}

std::string Replace(std::string text, const char* marker, const std::string& value) {
    const std::size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, std::strlen(marker), value);
    return text;
}

// The table a host function works on: the current document's, or LIST 1
// (made when the preferences file has none) with no document.
struct HostTable {
    Handle table = kNoHandle;
    bool isDefault = false;
    std::uint32_t error = 0;
};

HostTable OpenHostTable() {
    HostTable host;
    if (CurrentDocumentSlot >= 0 && GetDocumentRecord(CurrentDocumentSlot)) {
        DocumentRecord* document = GetDocumentRecord(CurrentDocumentSlot);
        if (document->listStyles == kNoHandle) document->listStyles = AllocateEmptyHandle();
        host.table = document->listStyles;
        if (host.table == kNoHandle) host.error = kFrameworkMemoryShort;
        return host;
    }
    host.isDefault = true;
    host.table = LoadResourceByType(kListType, 1);
    if (host.table == kNoHandle) host.error = static_cast<std::uint32_t>(static_cast<std::int32_t>(GetResourceError()));
    if (host.table != kNoHandle || host.error != 0) return host;
    // No default lists yet: an empty LIST 1 in the preferences file.
    Handle empty = AllocateEmptyHandle();
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetPreferencesFileReference());
    AddResource(empty, kListType, 1, "");
    SetCurrentResourceFile(current);
    if (GetResourceError() != kResourceOk) {
        FreeHandle(empty);
        host.error = static_cast<std::uint32_t>(static_cast<std::int32_t>(GetResourceError()));
        return host;
    }
    host.table = empty;
    return host;
}

void CloseHostTable(const HostTable& host, bool changed) {
    if (!host.isDefault || host.table == kNoHandle) return;
    if (changed) SavePreferencesFile(host.table);
    ReleaseResourceHandle(host.table);
}

}  // namespace

ListDefinition* LookupListDefinition(Handle table, char* name, std::int16_t* index, std::int16_t mode) {
    if (table == kNoHandle) table = CurrentListTable();
    const std::int32_t count = CountLists(table);
    if (mode == kLookupByName) {
        for (std::int32_t i = 0; name && i < count; i++) {
            ListDefinition* list = DerefHandleAs<ListDefinition>(table) + i;
            if (SameTableName(list->name, name)) {
                if (index) *index = static_cast<std::int16_t>(i);
                return list;
            }
        }
        return nullptr;
    }
    if (!index || *index < 0 || *index >= count) return nullptr;
    ListDefinition* list = DerefHandleAs<ListDefinition>(table) + *index;
    if (name) {
        std::memcpy(name, list->name, 63);
        name[63] = 0;
    }
    return list;
}

bool FindListByName(const char* name, ListDefinition** record, std::int16_t* index, Handle table) {
    char buffer[64] = {};
    if (name) std::strncpy(buffer, name, 63);
    std::int16_t at = 0;
    ListDefinition* found = LookupListDefinition(table, buffer, &at, kLookupByName);
    if (record) *record = found;
    if (found && index) *index = at;
    return found != nullptr;
}

bool GetListDefinition(std::int16_t index, ListDefinition* destination, Handle table) {
    std::int16_t at = index;
    const ListDefinition* found = LookupListDefinition(table, nullptr, &at, kLookupByIndex);
    if (found && destination) std::memcpy(destination, found, sizeof *destination);
    return found != nullptr;
}

bool AddListDefinition(Handle table, const ListDefinition& record, std::uint16_t* index) {
    if (table == kNoHandle) table = CurrentListTable();
    const std::int32_t count = CountLists(table);
    std::uint16_t at = 0;
    for (; static_cast<std::int32_t>(at) < count; at++) {
        if (SameTableName(DerefHandleAs<ListDefinition>(table)[at].name, record.name)) {
            if (index) *index = at;
            return false;
        }
    }
    const ListDefinition copy = record;  // the record may live in the table
    if (table == kNoHandle || !SetTableSize(&table, (count + 1) * kListDefinitionSize)) {
        if (index) *index = 0xFFFF;
        return false;
    }
    DerefHandleAs<ListDefinition>(table)[count] = copy;
    if (index) *index = static_cast<std::uint16_t>(count);
    return true;
}

void DescribeListDefinition(const ListDefinition& record, Handle paraStyles, bool withName, Handle text) {
    std::int16_t size = static_cast<std::int16_t>(GetHandleSize(text));
    ClearDescription(text, &size);
    if (withName) {
        const std::string name(record.name, strnlen(record.name, 63));
        AppendDescription(text, &size, GetIndexedString(504, 80).c_str(), name.c_str());
    }
    if (record.flags & kListAlphabetical) AppendDescription(text, &size, GetIndexedString(500, 244).c_str(), nullptr);
    const std::string pattern = GetIndexedString(504, 84);
    for (const ListEntry& entry : record.entries) {
        if (entry.style == -1) break;
        std::string item = Replace(pattern, "^1", ParaStyleName(paraStyles, entry.style));
        item = Replace(item, "^2", std::to_string(entry.level + 1));
        item = Replace(item, "^3", NumberingText(entry.numbering));
        item = Replace(item, "^4", ParaStyleName(paraStyles, entry.formatAs));
        AppendDescription(text, &size, item.c_str(), nullptr, true);
    }
}

std::uint32_t HostAddList(const ListDefinition* record, std::uint16_t* index) {
    if (!record || !index) return kFrameworkNullResult;
    const HostTable host = OpenHostTable();
    if (host.error) return host.error;
    const bool added = AddListDefinition(host.table, *record, index);
    CloseHostTable(host, added);
    if (added) QueueUpdateBroadcast(kUpdateLists);
    return added ? 0 : kFrameworkAlreadyRegistered;
}

std::uint32_t HostFindList(const char* name, ListDefinition* record, std::uint16_t* index) {
    if (!name || !record || !index) return kFrameworkNullResult;
    const HostTable host = OpenHostTable();
    if (host.error) return host.error;
    ListDefinition* found = nullptr;
    std::int16_t at = 0;
    const bool ok = FindListByName(name, &found, &at, host.table);
    if (ok) {
        *record = *found;
        *index = static_cast<std::uint16_t>(at);
    }
    CloseHostTable(host, false);
    return ok ? 0 : kFrameworkAlreadyRegistered;
}

std::uint32_t HostGetList(std::int16_t index, ListDefinition* record) {
    if (!record) return kFrameworkNullResult;
    const HostTable host = OpenHostTable();
    if (host.error) return host.error;
    const bool ok = GetListDefinition(index, record, host.table);
    CloseHostTable(host, false);
    return ok ? 0 : kFrameworkAlreadyRegistered;
}

std::uint32_t HostSetList(std::int16_t index, const ListDefinition* record) {
    if (!record) return kFrameworkNullResult;
    const HostTable host = OpenHostTable();
    if (host.error) return host.error;
    const bool ok = index >= 0 && index < CountLists(host.table);
    if (ok) DerefHandleAs<ListDefinition>(host.table)[index] = *record;
    CloseHostTable(host, ok);
    QueueUpdateBroadcast(kUpdateLists);
    return ok ? 0 : kFrameworkAlreadyRegistered;
}

std::uint32_t HostDeleteList(std::int16_t index) {
    const HostTable host = OpenHostTable();
    if (host.error) return host.error;
    const std::int32_t count = CountLists(host.table);
    const bool ok = index >= 0 && index < count;
    if (ok) {
        auto* lists = DerefHandleAs<ListDefinition>(host.table);
        std::memmove(lists + index, lists + index + 1,
                     static_cast<std::size_t>(count - index - 1) * sizeof(ListDefinition));
        ResizeHandle(host.table, (count - 1) * kListDefinitionSize);
    }
    CloseHostTable(host, ok);
    QueueUpdateBroadcast(kUpdateLists);
    return ok ? 0 : kFrameworkAlreadyRegistered;
}
