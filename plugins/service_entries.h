// Small services of the module interface reached by number: identifiers
// given out to modules, constant answers, the entries not available on this
// platform, Fixed rectangle helpers and group members.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"
#include "platform/memory.h"

// The three counters modules take identifiers from: module numbers 128 to
// 255, menu command identifiers 23000 to 28000 (the last one the menu
// dispatcher hands to modules), submenu identifiers 150 to 238; each then
// answers -1.
constexpr std::int32_t kFirstModuleNumber = 128, kLastModuleNumber = 255;
constexpr std::int32_t kFirstModulePopupId = 150, kLastModulePopupId = 238;
std::int32_t AllocateModuleNumber();
std::int32_t AllocateMenuCommandId();
std::int32_t AllocatePopupId();
// Tests start the counters again.
void ResetModuleIdentifierCounters();

// The 16-bit error of the entries that are not available here, sign-extended.
constexpr std::int32_t kHostErrorUnavailable = -36;

void ShrinkFixedRectByTwo(FixedRect* rect);
void GrowFixedRectByTwo(FixedRect* rect);
// The index-th member of a group item, or null for anything else.
ItemRecord* GetGroupMemberEntry(ItemRecord* group, std::int32_t index);
std::uint32_t RebuildGroupMembersEntry(ItemRecord* group);

// The document's tables by the interface's kinds: 1 the colour list, 2 and
// 10 the paragraph style sheets, 3 the H&Js, 11 the character style sheets
// (the defaults' resources while no document is open) are copied into the
// caller's handle; 4 stores a new tool defaults block the module owns in
// the variable (-1 when the tools cannot be listed); 0 and 5 to 9 copy
// nothing and answer 0; other kinds answer 1.
//
// The tool defaults block: version word 1, a 16-bit count, {16-bit tool,
// 16-bit size} per tool, then the records one after another.
constexpr std::uint16_t kToolDefaultsBlockVersion = 1;
std::int32_t GetDocumentTableEntry(std::int32_t kind, Handle* variable);
// The inverse. A tool defaults block whose entries pass its size is refused
// (-50) and nothing is stored; one of another version changes nothing.
std::int32_t SetDocumentTableEntry(std::int32_t kind, Handle table);

void RegisterServiceEntries();
