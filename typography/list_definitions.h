// List definitions: named sets of paragraph style sheets that a list (a
// table of contents) collects, each entry with a level, a page-numbering
// choice and a style sheet to format it with. The current document's list
// table, or LIST 1 of the preferences file with no document. The Lists
// palette and dialogs, the style sheet code and the module host call these.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr std::int32_t kListEntryCount = 32;

struct ListEntry {
    std::int16_t style;       // 1-based paragraph style sheet; -1 ends the entries
    std::uint8_t level;       // 0-7
    std::uint8_t numbering;   // 0 text only, 1 text then page, 2 page then text
    std::uint16_t zero;
    std::int16_t formatAs;    // 1-based paragraph style sheet
};
static_assert(sizeof(ListEntry) == 8);

constexpr std::uint16_t kListAlphabetical = 0x8000;

struct ListDefinition {
    char name[64];
    std::uint16_t workingNumber;
    std::uint16_t flags;
    ListEntry entries[kListEntryCount];
};
static_assert(sizeof(ListDefinition) == 324);
constexpr std::int32_t kListDefinitionSize = 324;

// By name (mode 1, without regard to case; the index variable gets the
// index) or by 0-based index (any other mode; the name is copied into the
// buffer when given). The table is the current document's when none.
ListDefinition* LookupListDefinition(Handle table, char* name, std::int16_t* index, std::int16_t mode);
bool FindListByName(const char* name, ListDefinition** record, std::int16_t* index, Handle table);
bool GetListDefinition(std::int16_t index, ListDefinition* destination, Handle table);
// Appends a copy; false with the index of the definition already holding the
// name, or with index 65535 when memory ran out (the table is unchanged).
bool AddListDefinition(Handle table, const ListDefinition& record, std::uint16_t* index);
// The text the Lists dialog shows for a definition.
void DescribeListDefinition(const ListDefinition& record, Handle paraStyles, bool withName, Handle text);

// Host functions for modules: 0, 0x5A00040D for a null pointer, 0x5A000410
// when not done, or a resource error when LIST 1 cannot be loaded.
std::uint32_t HostAddList(const ListDefinition* record, std::uint16_t* index);
std::uint32_t HostFindList(const char* name, ListDefinition* record, std::uint16_t* index);
std::uint32_t HostGetList(std::int16_t index, ListDefinition* record);
std::uint32_t HostSetList(std::int16_t index, const ListDefinition* record);
std::uint32_t HostDeleteList(std::int16_t index);
