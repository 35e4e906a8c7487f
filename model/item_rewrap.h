// The text round an item rewrapped after the item changed: the wrap area
// taken before a change and the rewrap of the text where that area moved.
// Called by the item and page operations, the master pages, the colour and
// line style commands and the editing code.
#pragma once

#include "geometry/regions/shape_region.h"
#include "model/item.h"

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

// The rewrap composes text, which the item editing code does (it installs
// the hook at start-up); until then an item change rewraps nothing.
struct ItemRewrapHooks {
    void (*invalidateItemAndWrap)(ItemRecord* item, const ShapeRegion* oldArea, bool reflowNow) = nullptr;
};
void SetItemRewrapHooks(const ItemRewrapHooks& hooks);
const ItemRewrapHooks& GetItemRewrapHooks();
