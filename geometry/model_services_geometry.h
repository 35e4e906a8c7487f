// The least of the item-shape services that the document model needs until
// the path engine provides them: bounds and shape rectangles of boxes, lines
// and groups, the transform test, cache invalidation and the exact test of
// an item's shape against a page rectangle.
#pragma once

#include <cstdint>

#include "model/item_caches.h"
#include "model/item.h"
#include "platform/fixed.h"

// The model still keeps a box's stored rectangle as its geometric rectangle,
// so it asks for bounds and shape rectangles in that convention; the item
// geometry proper (item_bounds.h, item_outline.h) keeps the stored rectangle
// 1 pt larger than the box.
// Bounds {top, left, bottom, right}; groups give the union of their members.
void GetModelItemBounds(const ItemRecord* item, FixedRect* out, bool exact, std::uint16_t flags);
// The geometric rectangle by shape (lines their normalised end points).
void GetModelItemShapeRect(const ItemRecord* item, FixedRect* out, bool outer);
// True when the item's outline meets the rectangle (rotation taken into
// account); groups test their members.
bool ItemShapeMeetsRect(const ItemRecord* item, const FixedRect& rect);
// Moves an item's own geometry (box, end points or path) by (dh, dv); with
// recurse, group members too.
void OffsetItemGeometry(ItemRecord* item, Fixed dh, Fixed dv, bool recurse);
