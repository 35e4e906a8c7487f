// Affine transforms of 16.16 values, with a kind code naming their special
// shape so that quarter turns, flips and translations never pass through a
// multiplication. Called by item geometry, pictures, rotated text, the view
// scale and printing.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "system/draw/draw.h"

// A point {v, h} maps to h' = a*h + c*v + tx, v' = b*h + d*v + ty. Stored in
// document data in this 26-byte layout.
#pragma pack(push, 2)
struct TransformRecord {
    std::int16_t kind;
    Fixed a;
    Fixed b;
    Fixed c;
    Fixed d;
    Fixed tx;
    Fixed ty;
    bool operator==(const TransformRecord&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(TransformRecord) == 26);

enum TransformKind : std::int16_t {
    kTransformIdentity = 0,
    kTransformTranslate = 1,
    kTransformScale = 2,
    kTransformScaleTranslate = 3,
    kTransformGeneral = 4,
    kTransformSwapScale = 5,
    kTransformQuarterTurn = 6,      // h' = v + tx, v' = -h + ty
    kTransformHalfTurn = 7,
    kTransformThreeQuarterTurn = 8, // h' = -v + tx, v' = h + ty
    kTransformFlipHorizontal = 9,
    kTransformFlipVertical = 10,
    kTransformSwapAxes = 11,        // h' = v + tx, v' = h + ty
    kTransformSwapNegated = 12,     // h' = -v + tx, v' = -h + ty
};

// A FixedPolygon handle: this header, then {v, h} points; point count (size - 18) / 8.
#pragma pack(push, 2)
struct FixedPolygonHeader {
    std::uint16_t byteSize;
    FixedRect bounds;
};
#pragma pack(pop)
static_assert(sizeof(FixedPolygonHeader) == 18);

std::int16_t ClassifyTransform(const TransformRecord& record);

// Builders: each sets out to the identity first, then fills what differs. A
// null out is returned as null and nothing is written. Angles are in degrees.
TransformRecord* SetIdentityTransform(TransformRecord* out);
TransformRecord* MakeTranslateTransform(Fixed dh, Fixed dv, TransformRecord* out);
TransformRecord* MakeRotateTransform(Fixed degrees, TransformRecord* out);
TransformRecord* MakeScaleTransform(Fixed sx, Fixed sy, TransformRecord* out);
// A uniform scale about (1.0, 1.0), the document origin of the view.
TransformRecord* MakeViewScaleTransform(Fixed scale, TransformRecord* out);
TransformRecord* MakeSkewTransform(Fixed degrees1, Fixed degrees2, TransformRecord* out);
TransformRecord* MakeThreePointTransform(const FixedPoint source[3], const FixedPoint destination[3],
                                         TransformRecord* out);
TransformRecord* MakeRectMappingTransform(const FixedRect& source, const FixedRect& destination,
                                          TransformRecord* out);

// Null when the record cannot be inverted (out is then the identity).
TransformRecord* InvertTransform(const TransformRecord* record, TransformRecord* out);
// The result applies first, then second. out may be either operand.
TransformRecord* ConcatTransforms(const TransformRecord* first, const TransformRecord* second,
                                  TransformRecord* out);

// Gauss-Jordan elimination in place on a rows x columns matrix of doubles.
void SolveLinearSystem(std::int32_t rows, std::int32_t columns, double* matrix);

// Application. A null transform is the identity.
FixedPoint TransformPoint(Fixed v, Fixed h, const TransformRecord* transform);
void TransformPolygon(Handle polygon, const TransformRecord* transform);
// A five-point closed polygon (top-left, top-right, bottom-right, bottom-left,
// top-left) of the ordered rectangle; kNoHandle when memory fails.
Handle MakeRectPolygon(Fixed top, Fixed left, Fixed bottom, Fixed right, const TransformRecord* transform);
FixedRect* GetTransformedRectBounds(FixedRect* out, Fixed top, Fixed left, Fixed bottom, Fixed right,
                                    const TransformRecord* transform);
// The integer polygon region of a transformed rectangle (corners from the
// left and top truncated, from the right and bottom rounded), after the
// current document's view scale when withViewScale. With a region given it
// receives the result and is returned; when the system cannot make the
// region, the given region (or none) is returned unchanged.
sys::DrawObject MakeTransformedRectRegion(const FixedRect& rect, const TransformRecord* transform, bool withViewScale,
                                          sys::DrawObject region);
