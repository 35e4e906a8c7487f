// Small services of the module interface reached by number: identifiers
// given out to modules, constant answers, the entries not available on this
// platform, Fixed rectangle helpers and group members.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"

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

void RegisterServiceEntries();
