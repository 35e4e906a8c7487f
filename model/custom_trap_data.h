// An item's custom trap values, kept as tagged data: slot n under "VPT1"
// with n added to its fourth character on the item, slot 5 under "VPT1" on
// the item's content.
//
// Used by the trap information palette and the trapping code.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"

// The value stored for a part whose trap is typed as "Overprint".
constexpr Fixed kCustomTrapOverprint = 0x6FFFFFFF;

// Stores the 16.16 value (points), or removes it when remove is set; answers
// the tagged-data result (kTaggedDone, kTaggedNoObject, kTaggedNothing).
std::int16_t StoreCustomTrapData(bool remove, std::int16_t slot, ItemRecord* item, Fixed value);
// Reads a stored value; false when the item has none for the slot, or
// what it has is not 4 bytes holding a distance within 36 points or the
// overprint code.
bool ReadCustomTrapData(std::int16_t slot, ItemRecord* item, Fixed* outValue);
