// Bringing the screen and the text in step after an item changed: the area
// the item covers in the view, its wrap area before a change, the text
// round it rewrapped only where the wrap area moved, and the one call with
// which every editing command ends a change.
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

// The item's runaround area in page coordinates grown by 1 unit, as a
// region when one can hold it, else as a path (not grown). Taken before a
// change and handed to InvalidateItemAndWrap or RedrawChangedItem after it;
// the caller disposes of it.
void GetItemUpdateRegion(ItemRecord* item, ShapeRegion* out);

// The text round the item is recomposed where its wrap area changed: with
// an old area only the strip between the old and the new area, without one
// the whole new area. An anchored item has the line of its anchor
// recomposed instead. With reflowNow the noted text is composed at once.
// The old area stays the caller's.
void InvalidateItemAndWrap(ItemRecord* item, const ShapeRegion* oldArea, bool reflowNow);

// The end of every change: the item is invalidated, the text round it
// rewrapped, the window updated and the document marked modified. Flags 16
// (content only, outline unchanged) rewrap nothing unless an old area is
// given.
void RedrawChangedItem(ItemRecord* item, std::uint16_t flags, const ShapeRegion* oldArea, bool reflowNow);

// While clear, a paint of the document window leaves the selection marks
// alone (they are drawn by whoever changed the item, in XOR).
extern bool SelectionMarksOnPaint;
