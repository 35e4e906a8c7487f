// The placement check: every change of an item's geometry is tried first and
// then judged. An item may not leave the pasteboard, may not be larger than
// the coordinate space, must stay inside the box that constrains it, a
// constraining box must still contain its constrained items, a box may not
// shrink below what its content needs, and lines must be long enough and
// orthogonal lines orthogonal. The record is prepared once per item (a drag
// may judge many positions with it).
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/item.h"
#include "platform/fixed.h"

constexpr std::uint8_t kPlacementMove = 0;
constexpr std::uint8_t kPlacementResize = 1;
constexpr std::uint8_t kPlacementReshape = 2;

// Sides of a refusal (the high byte of the result).
constexpr std::uint8_t kSideTop = 2;
constexpr std::uint8_t kSideLeft = 4;
constexpr std::uint8_t kSideRight = 5;
constexpr std::uint8_t kSideBottom = 7;

struct PlacementCheck {
    std::uint8_t mode;
    std::uint8_t rectTest;
    std::uint8_t shapeTest;
    std::uint8_t membersRectTest;
    std::uint8_t membersShapeTest;
    std::uint8_t minimumSizeTest;
    std::uint8_t simpleItem;
    std::uint8_t pointTest;
    FixedRect limitRect;
    FixedRect membersRect;
    Fixed minimumWidth;
    Fixed minimumHeight;
    ShapeRegion outsideRegion;  // the coordinate square less the container's inner shape
    ShapeRegion membersShape;   // the union of the constrained items' shapes
    ItemRecord* container;   // the spread or the constraining box
    ItemRecord* base;
};

void BeginPlacementCheck(ItemRecord* item, std::uint8_t mode, PlacementCheck* check, ItemRecord* box);
// 0 when the item may stand; else a message number of string list 502 in
// the low byte and the side at fault in the high byte.
std::uint16_t CheckItemPlacement(ItemRecord* item, PlacementCheck* check, bool checkLines);
void EndPlacementCheck(PlacementCheck* check);
// A plain rectangle to test by its bounds: a spread, a straight line without
// arrowheads or style that runs horizontally or vertically, or an unturned
// rectangle box.
bool IsSimpleLineOrRect(const ItemRecord* item);
// A point the shape test looks at: it is selected, or the next point is a
// selected smooth or symmetrical point (whose control points it moves).
bool IsPathPointTested(Handle path, std::int16_t subPath, std::int16_t pointIndex);
inline std::uint8_t PlacementMessage(std::uint16_t result) { return static_cast<std::uint8_t>(result & 0xFF); }
inline std::uint8_t PlacementSide(std::uint16_t result) { return static_cast<std::uint8_t>(result >> 8); }

// The smallest box for the item's frame and, for a text box, its insets and
// columns (columns 0: the box's own number of columns).
void GetMinimumBoxSize(ItemRecord* item, std::int32_t columns, Fixed* width, Fixed* height);
// The smallest box its content fits (a table cell's minimum): {height, width}.
FixedPoint GetBoxMinimumContentSize(ItemRecord* box);
