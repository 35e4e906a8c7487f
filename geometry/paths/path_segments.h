// Work on single segments and anchors of a path: segment intersection, the
// upkeep of point types while control points move, tangents and control-point
// angles, and the signed area and orientation of contours.
#pragma once

#include <cstdint>

#include "geometry/paths/path_record.h"

// 0: no common point; 1: one point, written to *out; 2: the segments lie on
// one line within 16 units and touch or overlap (nothing written).
int IntersectSegments(Fixed a0v, Fixed a0h, Fixed a1v, Fixed a1h, Fixed b0v, Fixed b0h, Fixed b1v, Fixed b1h,
                      FixedPoint* out);
// The same answer for segments the caller knows to lie far enough from
// parallel that the slope tolerance cannot take them for parallel: the slope
// test is passed over.
int IntersectSegmentsClearOfParallel(Fixed a0v, Fixed a0h, Fixed a1v, Fixed a1h, Fixed b0v, Fixed b0h, Fixed b1v,
                                     Fixed b1h, FixedPoint* out);
// The point na / d of the way along a0 -> a1 (0 <= na <= d, d > 0), as the
// segment intersections place a crossing: the fraction cut to 31 bits, each
// offset rounded towards zero. Each coordinate lies within |span| / d32 + 1 of
// the exact point, d32 being the cut denominator, written to *cutD when given.
inline FixedPoint SegmentPointAlong(Fixed a0v, Fixed a0h, Fixed a1v, Fixed a1h, int64_t na, int64_t d,
                                    int64_t* cutD = nullptr) {
  if (na == 0) {
    if (cutD) *cutD = d;
    return {a0v, a0h};
  }
  if (na == d) {
    if (cutD) *cutD = d;
    return {a1v, a1h};
  }
  int s = d < (int64_t{1} << 32) ? 0 : d < (int64_t{1} << 40) ? 8 : d < (int64_t{1} << 48) ? 16
          : d < (int64_t{1} << 56) ? 24 : 32;
  if ((d >> s) >= (int64_t{1} << 31)) ++s;
  // 0 <= n32 <= d32 and d32 > 0: each quotient lies within its 32-bit span,
  // so that it needs no saturation.
  int64_t n32 = na >> s, d32 = d >> s;
  if (cutD) *cutD = d32;
  auto offset = [&](int64_t span) {
    int64_t cut = static_cast<int32_t>(span);
    return static_cast<Fixed>(cut * n32 / d32);
  };
  return {WrapAdd(a0v, offset(int64_t{a1v} - a0v)), WrapAdd(a0h, offset(int64_t{a1h} - a0h))};
}

// Point types kept while control points move (dragging, removing anchors).
void AdjustControlBefore(Handle path, int16_t subPath, int16_t anchor);
void AdjustControlAfter(Handle path, int16_t subPath, int16_t anchor);
void SetControlAfterSmooth(Handle path, int16_t subPath, int16_t anchor, Fixed v, Fixed h);
void SetControlBeforeSmooth(Handle path, int16_t subPath, int16_t anchor, Fixed v, Fixed h);

// Unit tangents at an anchor: back along the incoming curve, forward along the outgoing one.
FixedPoint GetBackwardTangentAt(Handle path, int16_t subPath, int16_t anchor);
FixedPoint GetForwardTangentAt(Handle path, int16_t subPath, int16_t anchor);
double BisectorAngle(int32_t d1v, int32_t d1h, int32_t d2v, int32_t d2h);
// Directions of the control points in Fixed degrees (0 along +h, counter-clockwise positive).
Fixed GetControlBeforeAngle(Handle path, int16_t subPath, int16_t anchor);
Fixed GetControlAfterAngle(Handle path, int16_t subPath, int16_t anchor);

Fixed SlopeBetweenPoints(const FixedPoint& p0, const FixedPoint& p1);

// Area and orientation: the signed area in units of 2^-32 square points,
// positive for clockwise contours.
int64_t PathSignedArea(Handle path);
int8_t NegatedSubPathOrientation(const FixedPoint* points, int32_t count, bool isBezier);
void ReversePoints(FixedPoint* points, int32_t count);
