// Item outlines: the closed path that bounds the area an item covers, at
// any inset (positive inwards), in item, page or view coordinates; the frame
// and stroke paths drawn for frames and styled lines; the shape builders of
// rectangles, corner styles and ovals; the item's shape rectangle. Regions,
// bounds, runaround, wrap, hit tests and printing of items are made from
// these outlines.
#pragma once

#include <cstdint>

#include "geometry/stroke/dash_stripe.h"
#include "model/item.h"
#include "platform/fixed.h"
#include "platform/memory.h"

// Modes of MakeItemOutlinePath.
constexpr std::int16_t kOutlineUntransformed = 0;
constexpr std::int16_t kOutlineTransformed = 1;
constexpr std::int16_t kOutlineInView = 2;

// Kind flags of the member outline and the item shapes.
constexpr std::uint16_t kShapeWantRegion = 0x0001;
constexpr std::uint16_t kShapeWantPath = 0x0002;
constexpr std::uint16_t kShapeClipToView = 0x0080;
constexpr std::uint16_t kShapeAtViewScale = 0x0200;

constexpr std::uint16_t kCornerShapeMask = 0x1C0;  // 6, 7, 8
constexpr std::uint16_t kNoOwnRectShapeMask = 0xC1E;

// The shape rectangle: inner (the geometric rectangle) or outer (1 pt
// larger on every side; boxes are stored in that form).
void GetItemShapeRect(const ItemRecord* item, FixedRect* out, bool outer);

// A new path owned by the caller; null when the item has no outline or
// memory runs out (an empty path for a path item without points).
Handle MakeItemOutlinePath(ItemRecord* item, Fixed inset, std::int16_t mode, std::int16_t segments, bool useCache);
// A rectangle box's outline as MakeItemOutlinePath gives it without its
// cache, without the path: `points` (room for 5) receives the path's points. 5, or 0 when the
// inset leaves nothing; -1 for an item of any other shape.
std::int16_t RectangleOutlinePoints(ItemRecord* item, Fixed inset, std::int16_t mode, FixedPoint* points);
// An item's outline, or the union of a group's members' outlines.
Handle MakeItemOutlineWithMembers(ItemRecord* item, Fixed inset, std::uint16_t flags);
// The filled area of a frame or styled line; extra receives the hairline
// strokes. Null on failure.
Handle MakeItemFramePath(ItemRecord* item, std::int16_t mode, Handle extra);
// Segments for the polygon forms of corners and ovals (0 for other shapes).
std::int16_t ComputeCurveSegmentCount(ItemRecord* item, Fixed inset);
// The centre line of a line item as a new path.
Handle GetLineSpinePath(ItemRecord* item);

// Rebuilds a straight line's screen polygon (a PolygonRecord in view
// pixels) in the item's cache; at view scale 1.0 its bounds become the
// item's cached bounds.
void BuildLinePolygon(ItemRecord* item);

// The dash or stripe record an item names, or record 0 when the list has no
// record of that id; false without any record.
bool GetItemStyleRecord(const ItemRecord* item, DashStyleRecord* out);

// Shape builders: new paths; null when memory runs out.
Handle MakeRectOutlinePath(Fixed top, Fixed left, Fixed bottom, Fixed right, Fixed inset);
Handle MakeRoundedCornerPath(Fixed top, Fixed left, Fixed bottom, Fixed right, Fixed frameWidth, Fixed radius,
                             Fixed inset, std::int16_t segments);
Handle MakeConcaveCornerPath(Fixed top, Fixed left, Fixed bottom, Fixed right, Fixed frameWidth, Fixed radius,
                             Fixed inset, std::int16_t segments);
Handle MakeBevelCornerPath(Fixed top, Fixed left, Fixed bottom, Fixed right, Fixed frameWidth, Fixed radius,
                           Fixed inset, std::int16_t segments);
Handle MakeOvalPath(Fixed top, Fixed left, Fixed bottom, Fixed right, Fixed frameWidth, Fixed inset,
                    std::int16_t segments);

// The view mapping of coordinates at the item view scale: round(scale ×
// (c − 1.0)) + 1.
std::int16_t ItemCoordToView(Fixed coordinate);
void ItemRectToView(const FixedRect& rect, ShortRect* out);
