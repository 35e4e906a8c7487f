// The link of an item to the master item it copies, and the flag of master
// items that reach past the left edge of their page.
#pragma once

#include <cstdint>

#include "model/item.h"

// True when the page (0: the item's own page) exists and its left edge lies
// right of the item's left edge (bounds moved 1 pt left and up first).
bool ItemReachesLeftOfPage(ItemRecord* item, std::uint16_t pageNumber);
// Master items (and any item in master view): flags bit 1 follows
// ItemReachesLeftOfPage; group members likewise.
void UpdateMasterItemEdgeFlag(ItemRecord* item, std::uint16_t pageNumber);
// Clears the master link and flags bit 1 of the item, the items anchored in
// it and its group members.
void ClearMasterItemLink(ItemRecord* item);
