// The least of the item redraw and path bounds services that point editing,
// picture moves and freehand drawing use until their own code lands: the
// screen area an item covers before a change, the redraw after it, and a
// path's bounds with the handles of its selected points.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/item.h"
#include "platform/fixed.h"
#include "platform/transform.h"

// The area the item and the text wrapped around it cover now, for the
// redraw after a change (the caller disposes of it, or hands it on).
ShapeRegion GetItemUpdateRegion(ItemRecord* item);
// After a change: the item's area is redrawn and the text that wrapped
// around the old area or wraps around the new one is rewrapped; the old
// area is disposed of.
void RedrawChangedItem(ItemRecord* item, std::uint16_t flags, ShapeRegion* oldArea, bool recompose);
// The path's bounds through the transform (none or the identity: as they
// are), widened by the control points of its selected anchors and by
// 5 points (5 times the view scale above 100 %) on every side.
FixedRect* GetPathBoundsTransformed(FixedRect* out, Handle path, const TransformRecord* transform);
// Drops the item's runaround path so that it is made again from the
// clipping path it follows.
void DiscardRunaroundPath(ItemRecord* item);
// Makes the scratch item a new item of the current spread, in front of the
// others, and the current item; false when memory is out.
bool PlaceNewItem(ItemRecord* scratch, ItemRecord* current);
