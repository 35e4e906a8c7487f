// Item bounds on the page (cached in the item), bounds grown by runaround,
// text-path or clipping areas, bounds and shape rectangles in view pixels,
// the content rectangles of boxes, and the test for items drawn as plain
// rectangles. Every redraw, selection, hit test and placement check starts
// here.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"
#include "platform/transform.h"

// Flags of GetItemBounds.
constexpr std::uint16_t kBoundsWithRunaround = 1;
constexpr std::uint16_t kBoundsWithTextOrClip = 2;
constexpr std::uint16_t kBoundsWithEditedPath = 4;

void GetItemBounds(const ItemRecord* item, FixedRect* out, bool outer, std::uint16_t flags);
void GetItemBoundsRounded(const ItemRecord* item, ShortRect* out, bool outer, std::uint16_t flags);
void GetItemShapeRectRounded(const ItemRecord* item, ShortRect* out, bool outer);
// Fills the bounds cache; false when an outline it needs could not be made
// (the cache then stays invalid).
bool ComputeItemBoundsCache(ItemRecord* item);
// Mode 1 runaround, 2 text-path extent or picture clipping.
void GetItemOutsetBounds(ItemRecord* item, FixedRect* inOut, std::int16_t mode);

void GetItemScreenRect(ItemRecord* item, ShortRect* out, bool outset, std::uint16_t flags);
void GetItemShapeScreenRect(ItemRecord* item, ShortRect* out, bool outset);
void GetFirstSpreadScreenRect(ShortRect* out);

void GetBoxContentRect(ItemRecord* item, FixedRect* out, bool withTextInset);
void GetItemContentBounds(ItemRecord* item, FixedRect* out, bool withTextInset);
void GetBoxContentShortRect(ItemRecord* item, ShortRect* out, bool withTextInset);
void GetBoxContentScreenRect(ItemRecord* box, ShortRect* out, bool withTextInset);
void GetBoxContentShapeScreenRect(ItemRecord* box, ShortRect* out, bool withTextInset);

void GetTextPathContentRect(ItemRecord* box, FixedRect* out);
// The placement at a distance along a text path's baseline: text
// coordinates (h along the path, v across it from the baseline) near
// h = distance to the page. The text-path hook's default.
void PlaceOnTextPathBaseline(ItemRecord* box, Fixed distance, TransformRecord* out);
// The page bounds of the composed first line's strip along a text path,
// placed through the text-path hook; false when the story is empty.
bool ComposedTextPathBounds(ItemRecord* box, FixedRect* out);
Fixed GetTextPathBaselineOffset(ItemRecord* box);

bool IsSimpleLineOrRect(ItemRecord* item);

// Boxes of shape 5 and above that are not spreads or groups have a frame.
bool HasBoxFrame(const ItemRecord* item);

// GetItemBounds answers what an item covers when drawn (a line with its
// width, a turned box by its outline), from the bounds cache. Placing,
// fitting and paging items go by their geometry instead: a box's stored
// rectangle (the outer one of GetItemShapeRect), a line's end points, a
// path's bounds, each through the item's own turn and slant; a group is the
// union of its members. No stroke counts, so an item's place does not move
// when its line width or frame changes.
void GetItemGeometryBounds(const ItemRecord* item, FixedRect* out);
// The geometric rectangle by shape (lines their normalised end points).
void GetModelItemShapeRect(const ItemRecord* item, FixedRect* out, bool outer);
// True when the item's outline meets the rectangle (rotation taken into
// account); groups test their members.
bool ItemShapeMeetsRect(const ItemRecord* item, const FixedRect& rect);
// Moves an item's own geometry (box, end points or path) by (dh, dv); with
// recurse, group members too.
void OffsetItemGeometry(ItemRecord* item, Fixed dh, Fixed dv, bool recurse);
