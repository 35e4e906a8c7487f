// Fixed-point arithmetic, wide integers, rectangles and view mapping.
//
// Fixed is signed 16.16. Nothing here traps: division by zero and overflow
// saturate to 0x7FFFFFFF or 0x80000000 by the sign of the true result. A few
// results follow the arithmetic of the current document's file version, so
// that a document computes the geometry that the version which saved it
// computed; the document model installs the reader of those settings
// (SetGeometrySettingsReader). Called by the geometry, item, drawing and
// transform code, and by plug-in modules through the host functions.
#pragma once

#include <cstdint>

#include "platform/memory.h"

using Fixed = std::int32_t;
using Fract = std::uint32_t;  // 2.30, only for FractSquareRoot

constexpr Fixed kFixedOne = 0x10000;
constexpr Fixed kFixedHalf = 0x8000;
constexpr Fixed kFixedMax = 0x7FFFFFFF;
constexpr Fixed kFixedMin = static_cast<Fixed>(0x80000000u);
constexpr Fixed kFixedQuarterTurn = 102944;  // pi / 2 in 16.16

constexpr Fixed IntToFixed(std::int32_t value) { return static_cast<Fixed>(static_cast<std::uint32_t>(value) << 16); }
constexpr double FixedToDouble(Fixed value) { return value / 65536.0; }

// 32-bit wrapping sums, for the places that add Fixed values without saturating.
constexpr Fixed WrapAdd(Fixed a, Fixed b) {
    return static_cast<Fixed>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr Fixed WrapSubtract(Fixed a, Fixed b) {
    return static_cast<Fixed>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr Fixed WrapNegate(Fixed a) { return static_cast<Fixed>(0u - static_cast<std::uint32_t>(a)); }

struct FixedPoint {
    Fixed v;
    Fixed h;
    bool operator==(const FixedPoint&) const = default;
};
static_assert(sizeof(FixedPoint) == 8);

struct FixedRect {
    Fixed top;
    Fixed left;
    Fixed bottom;
    Fixed right;
    bool operator==(const FixedRect&) const = default;
};
static_assert(sizeof(FixedRect) == 16);

// The screen rectangle: note the order differs from FixedRect.
struct ShortRect {
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
    bool operator==(const ShortRect&) const = default;
};
static_assert(sizeof(ShortRect) == 8);

struct ShortPoint {
    std::int16_t h;
    std::int16_t v;
    bool operator==(const ShortPoint&) const = default;
};
static_assert(sizeof(ShortPoint) == 4);

// Signed 128-bit two's complement, least significant word first.
struct Int128 {
    std::uint32_t word[4];
    bool operator==(const Int128&) const = default;
};
static_assert(sizeof(Int128) == 16);

// What geometry reads of the current document.
struct GeometrySettings {
    std::int16_t fileVersion;      // the current document's file format version
    Fixed viewScale;               // its view scale
    std::int16_t openWindowCount;  // the number of open document windows
    bool keepsHorizontalWrapEdges; // an older document asked to keep horizontal edges in wrap spans
};
// Without a reader: the newest arithmetic, scale 1.0, no windows, no older
// wrap edges.
constexpr std::int16_t kNewestGeometryVersion = 0x7FFF;
using GeometrySettingsReader = GeometrySettings (*)();
void SetGeometrySettingsReader(GeometrySettingsReader reader);
GeometrySettings GetGeometrySettings();

// Scalar arithmetic.
Fixed FixedRatio(std::int16_t numerator, std::int16_t denominator);
Fixed FixedMultiply(Fixed a, Fixed b);
Fixed FixedDivide(Fixed a, Fixed b);
std::int32_t FixedRoundToInt(Fixed value);
std::int32_t MulDivSaturated(std::int32_t a, std::int32_t b, std::int32_t c);
std::int32_t DivideInt64Saturated(std::int64_t n, std::int32_t d);
Fixed RoundWideToFixed(std::int64_t value);  // value carries 32 fraction bits
std::int64_t HalveInt64(std::int64_t value);
std::int32_t Sign64(std::int64_t value);
bool IsOutsideShortRange(std::int32_t value);
std::int16_t PositiveModulo16(std::int16_t a, std::int16_t b);

// Trigonometry and roots (angles in radians, Fixed).
Fixed FixedSine(Fixed angle);
Fixed FixedCosine(Fixed angle);
Fixed FixedArcTangent(Fixed dh, Fixed dv);  // the angle of the point (dh, dv)
std::uint32_t FractSquareRoot(Fract value);
std::uint32_t SquareRoot64(std::int64_t value);
// The square-root table (192 entries) and the quarter-wave sine table (202
// entries; the last stored as 0 for 65536).
const std::uint16_t* GetSquareRootTable();
const std::uint16_t* GetSineTable();

// 128-bit helpers.
void Int128FromInt64Shifted(Int128& out, std::int64_t value);  // value * 2^32
Int128 Int128FromInt64(std::int64_t value);
std::int64_t RoundInt128ToInt64(const Int128& value);          // value / 2^32, rounded
void NegateInt128(Int128& out, const Int128& value);
void AddInt128(Int128& out, const Int128& a, const Int128& b);
void MultiplyInt64To128(Int128& out, std::int64_t a, std::int64_t b);
std::int64_t DivideInt128By64(const Int128& n, std::int64_t d);
std::int64_t MulDivInt64(std::int64_t a, std::int64_t b, std::int64_t c);
std::int64_t SquareRoot128(const Int128& value);
std::int64_t Distance64(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);

// Rectangles and points.
void SetFixedRect(FixedRect& out, Fixed left, Fixed top, Fixed right, Fixed bottom);
void InsetFixedRect(FixedRect& rect, Fixed dh, Fixed dv);
void OffsetFixedRect(FixedRect& rect, Fixed dh, Fixed dv);
bool EqualFixedRects(const FixedRect& a, const FixedRect& b);
bool IsFixedRectEmpty(const FixedRect& rect);
void UnionFixedRects(const FixedRect& a, const FixedRect& b, FixedRect& out);
// With out: stores the intersection (all zeros when empty). Without: tests strict overlap.
bool IntersectFixedRects(const FixedRect& a, const FixedRect& b, FixedRect* out);
void RoundFixedRectToShort(const FixedRect& rect, ShortRect& out);
void ConvertShortRectToFixed(const ShortRect& rect, FixedRect& out);
void ScaleFixedRect(FixedRect& rect, Fixed factor);
void ScaleShortRect(ShortRect& rect, Fixed factor);
Fixed ScaleRectToFit(const ShortRect& frame, ShortRect& rect, bool allowEnlarge);
void AddFixedPoint(const FixedPoint& delta, FixedPoint& point);
void SubtractFixedPoint(const FixedPoint& delta, FixedPoint& point);
Fixed OffsetFixedPoint(FixedPoint& point, Fixed dh, Fixed dv);
// Adds the screen position of the current port's origin.
void OffsetFixedPointToScreen(FixedPoint& point);
void MapFixedPointBetweenRects(FixedPoint& point, const FixedRect& from, const FixedRect& to);
void MapFixedRectBetweenRects(FixedPoint rect[2], const FixedRect& from, const FixedRect& to);

// Document coordinates to the view at the current document's view scale.
std::int16_t MapFixedToView(Fixed distance);
std::int16_t MapFixedCoordToView(Fixed coord);
void MapFixedRectToView(const FixedRect& rect, ShortRect& out);
// A FixedPolygon handle (16-bit byte size, FixedRect bounds, {v, h} points) to
// a new handle of 16-bit byte size, ShortRect bounds and {h, v} 16-bit points.
Handle FixedPolygonToShortPolygon(Handle fixedPolygon);

// Bit arrays: these three number bits most significant first within bytes.
std::uint8_t* SetBitInArray(std::uint8_t* array, std::int32_t n);
std::uint8_t* ClearBitInArray(std::uint8_t* array, std::int32_t n);
bool TestBitInArray(const std::uint8_t* array, std::int32_t n);
// Least significant first within 32-bit words; -1 when all count bits are set.
std::int32_t FindFirstClearBit(const std::uint32_t* array, std::int32_t count);

// The value a field or attribute shows when the selection holds several.
constexpr std::int32_t kMixedValue = static_cast<std::int32_t>(0x80000000u);
