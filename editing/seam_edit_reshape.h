// The least of the undo state that reshaping needs until undo keeps its own
// copy of the item: the undo copy, the current item as it was when its
// geometry change was recorded. Content scaling derives from it and
// restoring content copies from it.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/item.h"

// Takes the copy of the item (the previous copy goes); called right after
// the undo state of a geometry change is recorded.
void KeepUndoItemCopy(ItemRecord* item);
// The copy, or null when none was taken or memory ran out.
ItemRecord* GetUndoItemCopy();
// Lets the copy go.
void DropUndoItemCopy();

// --- Redraw, drag marks and the palette ------------------------------------------

// The item's area before a change (here: the area the text behind it
// wraps around), handed to the redraw after it; the caller disposes of it.
void GetItemUpdateRegion(ItemRecord* item, ShapeRegion* out);
// Redraws the changed item and rewraps the text where it met the old area
// and where it meets the new one; the old area stays the caller's.
void RedrawChangedItem(ItemRecord* item, std::uint16_t flags, const ShapeRegion* oldArea, bool reflowNow);
// Marks the item (a group with its members) as being dragged, or clears it.
void SetItemDragMark(ItemRecord* item, std::int16_t mark);
// The Measurements palette takes the current item's values.
void UpdateMeasurements(std::int16_t what);
