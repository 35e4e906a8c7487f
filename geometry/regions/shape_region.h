// Shape regions: the one value in which an area travels through the program
// (an item's area, its runaround, a clip, a screen update, a trap's area).
// The same area may be held as a system region in whole port pixels, as a
// path in Fixed page coordinates, or as a one-bit mask placed by its bounds;
// the creator chooses. Every operation looks at the kind and forwards to the
// region calls, the path operations or the offscreen buffer calls; nothing is
// kept between calls. Called by item drawing, runaround and text wrap, screen
// update, trapping and plug-in modules.
#pragma once

#include <cstdint>

#include "geometry/paths/path_record.h"
#include "platform/fixed.h"
#include "platform/memory.h"
#include "platform/transform.h"
#include "system/draw/draw.h"

// Kinds (the low byte of the kind word).
constexpr std::uint16_t kShapeRegionNone = 0;
constexpr std::uint16_t kShapeRegionSystem = 1;
constexpr std::uint16_t kShapeRegionPath = 2;
constexpr std::uint16_t kShapeRegionMask = 3;
// Set in the kind word's high byte when the area is known not to be exact.
constexpr std::uint16_t kShapeRegionInexact = 0x0100;

// Kind request flags of the creating operations (tried in the order 1, 2, 4).
constexpr std::uint16_t kWantSystemRegion = 0x0001;
constexpr std::uint16_t kWantPath = 0x0002;
constexpr std::uint16_t kWantMask = 0x0004;
constexpr std::uint16_t kWantMaskClippedToPort = 0x0080;  // a mask from a path keeps to the port's clip box
constexpr std::uint16_t kWantViewMapping = 0x0200;        // polygon points are mapped to the view first

// A value of kind 0 holds nothing; every other kind owns its handle unless
// it was made around a borrowed one (ShapeRegionFromPath).
struct ShapeRegion {
    std::uint16_t kind = kShapeRegionNone;
    std::uint16_t reserved = 0;
    std::uint32_t handle = 0;  // region object, path handle or offscreen buffer handle
};
static_assert(sizeof(ShapeRegion) == 8);

inline std::uint16_t ShapeRegionKind(const ShapeRegion& shape) { return shape.kind & 0xFF; }

// Creation: kind 0 when an allocation fails.
ShapeRegion NewShapeRegion(std::uint16_t kindFlags);
ShapeRegion NewRectShapeRegion(const ShortRect& rect, std::uint16_t kindFlags);
ShapeRegion NewFixedRectShapeRegion(const FixedRect& rect, std::uint16_t kindFlags);
ShapeRegion NewFixedPolygonShapeRegion(Handle fixedPolygon, const TransformRecord* transform, std::uint16_t ignored,
                                       bool markAsIs, std::uint16_t kindFlags);
ShapeRegion NewPolygonShapeRegion(Handle polygonRecord, const TransformRecord* transform, std::uint16_t ignored,
                                  std::uint16_t kindFlags);
ShapeRegion ShapeRegionFromPath(Handle path);  // borrowed
ShapeRegion DuplicateShapeRegion(const ShapeRegion& shape);
ShapeRegion TransformShapeRegion(const ShapeRegion& shape, const TransformRecord& transform);

// Changing a value in place.
void SetShapeRegionEmpty(ShapeRegion* shape);
void SetShapeRegionRect(const ShapeRegion& shape, Fixed left, Fixed top, Fixed right, Fixed bottom);
void SetShapeRegionFixedRect(const ShapeRegion& shape, const FixedRect& rect);
void CopyShapeRegionInto(const ShapeRegion& source, ShapeRegion* destination);
void ReplaceShapeRegionWithCopy(ShapeRegion* shape);
void ShapeRegionOffset(const ShapeRegion& shape, std::int16_t dh, std::int16_t dv);
void ShapeRegionInset(const ShapeRegion& shape, std::int16_t distance, std::uint16_t options);
void ShapeRegionInsetFixed(const ShapeRegion& shape, Fixed distance, std::uint16_t options);
void ScaleShapeRegion(const ShapeRegion& shape, Fixed scale);
void DisposeShapeRegion(ShapeRegion* shape);

// Combinations: the first operand's kind decides; b and the result must be of
// that kind (a mask only subtracts, from the current port). True when the
// result holds some area.
bool ShapeRegionSubtract(ShapeRegion* a, ShapeRegion* b, ShapeRegion* result);
bool ShapeRegionUnion(ShapeRegion* a, ShapeRegion* b, ShapeRegion* result);
bool ShapeRegionIntersect(ShapeRegion* a, ShapeRegion* b, ShapeRegion* result);  // result may be null for paths
bool ShapeRegionExclusiveOr(ShapeRegion* a, ShapeRegion* b, ShapeRegion* result);

// Queries.
bool IsShapeRegionEmpty(const ShapeRegion& shape);
bool ShapeRegionContainsPoint(Fixed v, Fixed h, const ShapeRegion& shape);
bool ShapeRegionIntersectsShortRect(const ShortRect& rect, const ShapeRegion& shape);
bool ShapeRegionIntersectsFixedRect(const FixedRect& rect, const ShapeRegion& shape);
bool ShapeRegionsEqual(const ShapeRegion& a, const ShapeRegion& b);
bool IsShapeRegionRectangular(const ShapeRegion& shape);
bool GetShapeRegionBounds(const ShapeRegion& shape, ShortRect* out);
std::uint32_t GetShapeRegionHandle(const ShapeRegion& shape);
bool IsShapeRegionInvalid(const ShapeRegion* shape);

// Drawing into the current port.
void InvertShapeRegion(const ShapeRegion& shape);
void ValidateShapeRegion(const ShapeRegion& shape);
void InvalidateShapeRegion(const ShapeRegion& shape);
