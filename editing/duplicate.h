// Item > Duplicate and Item > Step and Repeat: copies of the selected item
// or items, each offset from the one before and standing in front of it;
// the last copy becomes the selection. Undo removes a single item's copies.
//
// The command dispatcher runs commands 506 and 507; Redo of a Duplication
// calls DuplicateSelectedItems again.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"

constexpr std::uint16_t kCommandDuplicate = 506;
constexpr std::uint16_t kCommandStepAndRepeat = 507;

constexpr std::int16_t kMessageDuplicateOffsets = 54;
constexpr std::int16_t kMessageTooManyDuplicates = 53;
constexpr std::int16_t kCallbackDuplicateMember = 122;
constexpr std::int16_t kCallbackDuplicatedMember = 123;
constexpr std::int16_t kCallbackDuplicate = 136;
constexpr std::int16_t kCallbackDuplicateModuleItem = 171;

// The offsets of Duplicate ({vertical, horizontal}); 18 pt each at start,
// set by Step and Repeat.
extern FixedPoint DuplicateOffsets;
// The repeat count that Redo repeats and the copies that Undo removes.
extern std::int16_t DuplicateRepeatCount;
extern std::int16_t DuplicateCopyCount;

// Count 0 is Duplicate (one copy, checked for placement first); 1 to 99
// come from Step and Repeat. Refusals (45, 54, 15) change nothing.
void DuplicateSelectedItems(ItemRecord* item, std::int16_t count);
// The copies, each at the offsets from the one before; the last one.
ItemRecord* MakeRepeatedCopies(ItemRecord* item, std::int16_t count);

void InstallDuplicateCommands();
