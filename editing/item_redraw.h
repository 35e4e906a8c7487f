// Bringing the screen and the text in step after an item changed: the area
// the item covers in the view and the one call with which every editing
// command ends a change. The rewrap of the text round the item only where
// its wrap area moved is done here too, for model/item_rewrap's
// InvalidateItemAndWrap.
//
// Called by the tracking loops, the palette, the dialogs, the Edit
// commands, the item and page operations and the programming interface;
// the item invalidation asks for an item's visible shape.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/item.h"

// The area the item covers on screen (view coordinates), less what the
// items in front of it hide; empty (of the asked kinds) for a dragged item
// or one the view does not show. A bitmap mask is tried when both it and a
// region were asked for and the region came out empty.
ShapeRegion GetItemVisibleShape(ItemRecord* item, std::uint32_t flags, std::uint32_t kinds);

// The end of every change: the item is invalidated, the text round it
// rewrapped, the window updated and the document marked modified. Flags 16
// (content only, outline unchanged) rewrap nothing unless an old area is
// given.
void RedrawChangedItem(ItemRecord* item, std::uint16_t flags, const ShapeRegion* oldArea, bool reflowNow);

// While clear, a paint of the document window leaves the selection marks
// alone (they are drawn by whoever changed the item, in XOR).
extern bool SelectionMarksOnPaint;
