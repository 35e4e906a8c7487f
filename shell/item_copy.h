// Copies of item records that own their data: the tools try a change on a
// copy (the program-wide scratch item, or a caller's record) without
// touching the item, and hand the result back or throw it away.
//
// Called by the item tools and the point-editing tool around each press.
#pragma once

#include "model/item.h"

// Copies the item with the paths it owns (its own path, runaround path and
// clipping path) into the destination, or into the scratch item
// (ToolScratchItem, made of the source's kind) when none is given. Cached
// data stays with the source. Answers the copy, or nullptr when memory is out.
ItemRecord* CopyItemRecord(ItemRecord* source, ItemRecord* destination);
// Frees the data the copy owns; without an item, the scratch item's, and
// the scratch record itself goes back to its pool.
void DisposeItemCopy(ItemRecord* item);
