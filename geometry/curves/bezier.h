// Operations on single cubic Bezier segments: evaluation, bounds, length,
// straightness, splitting, flattening by forward differencing, and the
// extended-precision ("wide") form used by deep subdivision. Everything is
// integer arithmetic on Fixed values; nothing allocates except
// WidenSubPathPoints.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

// Start anchor, first control, second control, end anchor; each point {v, h}.
struct BezierCurve {
  FixedPoint p0, p1, p2, p3;
};
static_assert(sizeof(BezierCurve) == 32);

// A signed 64-bit value: a Fixed in the upper 32 bits and 32 further fraction bits.
using WideValue = int64_t;
struct WidePoint {
  WideValue v, h;
};
static_assert(sizeof(WidePoint) == 16);
struct WideCurve {
  WidePoint p0, p1, p2, p3;
};
static_assert(sizeof(WideCurve) == 64);

// Evaluation and measurement.
FixedPoint GetCurvePointAt(const BezierCurve& curve, Fixed t);
void GetWideCurvePointAt(WidePoint* out, const WideCurve& curve, Fixed t);
FixedPoint GetCurveTangentAt(const BezierCurve& curve, Fixed t);
int FindCurveExtremaParams(Fixed c0, Fixed c1, Fixed c2, Fixed c3, Fixed* t1, Fixed* t2);
void GetCurveBounds(const BezierCurve& curve, FixedRect* out);
void GetControlPolygonBounds(const BezierCurve& curve, FixedRect* out);
Fixed GetCurveLength(const BezierCurve& curve);
// The chain p0 c1 c2 p1 c1 c2 p2 …: segments start at points 0, 3, 6 …
Fixed GetCurveChainLength(const FixedPoint* points, int32_t count);
void GetCurveMidpoint(const BezierCurve& curve, FixedPoint* out, bool doubled);
// The doubled midpoint in 64 bits: the same sums, without wrapping for
// coordinates of 16,384 points and more.
void GetCurveMidpointDoubled64(const BezierCurve& curve, int64_t* v, int64_t* h);
// The sine of the angle from vector a to vector b (cross product over the
// product of the lengths); the lengths are handed back when asked for.
Fixed GetVectorSine(const FixedPoint& a, const FixedPoint& b, Fixed* lengthA = nullptr,
                    Fixed* lengthB = nullptr);

// Tests.
bool IsCurveStraight(const BezierCurve& curve);
int16_t GetCurveSubdivisionDepth(const BezierCurve& curve, Fixed scale);

// Splitting.
void SplitCurveAtHalf(const BezierCurve& curve, BezierCurve* left, BezierCurve* right);
void SplitCurveAt(const BezierCurve& curve, Fixed t, BezierCurve* left, BezierCurve* right);
// params ascending in [0, 1.0]; out receives 3 × count + 4 points.
void SplitCurveAtParams(const BezierCurve& curve, const Fixed* params, int32_t count, FixedPoint* out);
void GetSubCurve(const BezierCurve& curve, Fixed t0, Fixed t1, BezierCurve* out);

// Wide forms.
void AverageWideValues(WideValue a, WideValue b, WideValue* out);
void SplitWideCurveAtHalf(const WideCurve& curve, WideCurve* left, WideCurve* right);
void SplitWideCurveAt(const WideCurve& curve, Fixed t, WideCurve* left, WideCurve* right);
void SplitWideCurveAtCoarse(const WideCurve& curve, Fixed t, WideCurve* left, WideCurve* right);
void WidenPoint(WidePoint* out, Fixed v, Fixed h);
FixedPoint NarrowWidePoint(const WidePoint& point);
// The anchors and controls of a Bezier sub-path from its first anchor to its
// last, widened into a new pointer block that the caller frees; returns the
// point count, or the memory error (negative) when no block can be had.
int16_t WidenSubPathPoints(Handle path, int16_t subPath, WidePoint** out);

// Flattening: the points of a polyline from p0 to p3 within about 1/scale
// point of the curve. Each piece contributes at most 32 points plus the start,
// and a curve gives at most 513 points: one too long for the scale to be held
// that closely is flattened coarser.
int16_t FlattenCurve(const BezierCurve& curve, Fixed scale, FixedPoint* out);

// Length of a whole path record: polygons by their point distances, Bezier
// sub-paths by their segments.
Fixed GetPathLength(Handle path);
