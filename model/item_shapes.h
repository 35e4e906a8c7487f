// An item's area as a ShapeRegion (a system region in view pixels or a
// path), at an inset, for single items and groups; the region of its frame;
// and drawing its outline, area or frame on screen with the port verbs.
// Clipping, update, hit tests, trapping and wrap work with these areas.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/item.h"
#include "platform/fixed.h"
#include "system/draw/draw.h"

// Kind flags: 0x0001 region, 0x0002 path, 0x0080 clip to the view's drawing
// area, 0x0200 at the current view scale (item_outline.h names them).
ShapeRegion MakeItemShape(ItemRecord* item, Fixed inset, std::uint16_t flags);
ShapeRegion MakeItemShapeOutset(ItemRecord* item, bool oneOutside, std::uint16_t flags);
ShapeRegion MakeItemViewShape(ItemRecord* item, bool oneOutside, std::uint16_t flags);
// True when MakeItemViewShape's region is the one rectangle of the item's
// unrotated rectangular shape: *r gets it, without a region made.
bool ItemViewShapeRect(ItemRecord* item, bool oneOutside, ShortRect* r);
ShapeRegion MakeItemInsideFrameShape(ItemRecord* item, std::uint16_t flags);
ShapeRegion GetItemInnerShape(ItemRecord* item, std::uint16_t flags);

// System regions; 0 on failure. The inset -1.0 means one pixel outside.
sys::DrawObject MakeItemRegion(ItemRecord* item, Fixed inset, std::uint16_t flags);
sys::DrawObject MakeItemViewRegion(ItemRecord* item, Fixed inset, std::uint16_t flags);
// The area the frame covers on screen; *cached is cleared.
sys::DrawObject MakeItemFrameRegion(ItemRecord* item, bool* cached);

// verb 0 frame, 1 paint, 2 erase; penWidth -1.0 is just outside the item.
void DrawItemShape(std::int16_t verb, ItemRecord* item, Fixed penWidth);
// True when DrawItemShape draws the item's shape as one rectangle: *r gets
// it, and *verb the verb it is drawn with (a group's is framed).
bool ItemShapeAsRect(ItemRecord* item, Fixed penWidth, std::int16_t* verb, ShortRect* r);
void DrawItemFrame(ItemRecord* item);
// Both edges of the frame, its outermost and its innermost pixels, framed
// with the current pen whatever the frame's style; one edge for a frame one
// pixel wide. Feedback that stands for a box with its frame uses it.
void DrawItemFrameOutline(ItemRecord* item);
// The frame's ring painted in the frame colour and shade; the region is
// kept in the item's frame caches.
void PaintItemFrameRing(ItemRecord* item);

// The work of tracing thin paths' regions: their one-pixel lines are drawn
// into one-bit masks no larger than a tile, and only where the path runs.
// The masks made and their pixels are counted; a test may read and reset
// the counts and set the tile's side (0 restores the default, 256).
struct ThinPathMaskWork {
  std::int32_t masks = 0;
  std::int64_t pixels = 0;
};
ThinPathMaskWork& ThinPathMaskCounts();
void SetThinPathMaskTile(std::int32_t side);
