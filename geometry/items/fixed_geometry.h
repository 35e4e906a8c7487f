// Small Fixed-point routines under all of the geometry code: vector lengths and
// distances, point and rectangle helpers, segment clipping, line intersection,
// polygon edge checks and polygon offsetting.
//
// Lengths, clipping and offsets keep the arithmetic of the file format version
// of the current document, so older documents compute what they computed when
// they were saved.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/fixed_polygon.h"
#include "platform/memory.h"
#include "platform/transform.h"

// A missing point (no intersection, no result).
constexpr Fixed kNoPointCoordinate = static_cast<Fixed>(0x80000000);
constexpr FixedPoint kNoPoint = {kNoPointCoordinate, kNoPointCoordinate};
inline bool IsNoPoint(const FixedPoint& p) {
  return p.v == kNoPointCoordinate && p.h == kNoPointCoordinate;
}

// FixedPolygon handles and their point accessors: platform/fixed_polygon.h.
// A new polygon record of the points, bounds computed; 0 when memory runs out.
Handle NewFixedPolygon(const FixedPoint* points, int32_t count);

// Lengths and distances.
Fixed ComputeVectorLength(Fixed dh, Fixed dv);
Fixed ComputePointDistance(Fixed va, Fixed ha, Fixed vb, Fixed hb);
inline Fixed ComputePointDistance(const FixedPoint& a, const FixedPoint& b) {
  return ComputePointDistance(a.v, a.h, b.v, b.h);
}
// |Δv| + |Δh| − min/2, optionally scaled by 0.8944 (a cheap estimate).
Fixed ApproximateDistance(Fixed va, Fixed ha, Fixed vb, Fixed hb, bool scaled);

// Points and rectangles.
FixedPoint PackedPointToFixed(uint32_t packed);
void SetFixedPoint(FixedPoint* point, Fixed h, Fixed v);
void RectFromTwoPoints(Fixed va, Fixed ha, Fixed vb, Fixed hb, FixedRect* out);
bool IsPointInFixedRect(Fixed v, Fixed h, const FixedRect& rect);
bool PointsNearlyEqual(const FixedPoint& a, const FixedPoint& b);
bool SegmentsAntiParallel(const FixedPoint& a0, const FixedPoint& a1, const FixedPoint& b0,
                          const FixedPoint& b1);

// Clips the segment in place; false when it misses the rectangle.
bool ClipSegmentToRect(FixedPoint* p0, FixedPoint* p1, const FixedRect& rect);
// The meeting point of the line through a and b with the line through c and d,
// or kNoPoint.
FixedPoint IntersectLines(const FixedPoint& a, const FixedPoint& b, const FixedPoint& c,
                          const FixedPoint& d);

// True when no two edges of the polygon cross. The full check tests every edge
// (and fails a polygon of fewer than 4 points); the incremental check only the
// newest edge, for a polygon being drawn point by point.
bool CheckPolygonEdges(Handle polygon, bool full);

// A new polygon whose edges are moved to the right of their direction of travel
// by distance (a clockwise contour is inset by a positive distance); 0 when
// memory runs out.
Handle OffsetFixedPolygon(Handle polygon, Fixed distance, bool always);
Handle OffsetFixedPolygonPlain(Handle polygon, Fixed distance);
