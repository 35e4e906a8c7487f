// Which part of a path lies under a point: the nearest place on a segment and
// its curve parameter. Distances are in the path's own coordinates; callers
// bring the point and tolerance into them.
#pragma once

#include <cstdint>

#include "geometry/curves/bezier.h"
#include "geometry/paths/path_record.h"

// The mouse-tracking record. A search starts from 1.5 tolerances, so a
// recorded distance above the tolerance is no hit for the caller.
struct HandleHitRecord {
  Handle item;
  Handle path;
  int16_t subPath;
  int16_t pointIndex;
  Fixed parameter;  // -1.0 for a point hit, else the curve parameter
  Fixed distance;
  uint8_t part;  // 0 control before, 1 control after, 2 anchor or segment
  uint8_t kind;
  uint8_t reserved[2];
};
static_assert(sizeof(HandleHitRecord) == 24);

constexpr Fixed kNoHitParameter = -0x10000;
constexpr Fixed kNoHitDistance = 0x7FFFFFFF;

// 1 above the top, else 2 below the bottom; plus 4 left, else 8 right.
uint8_t PointOutcode(const FixedRect& rect, Fixed v, Fixed h);
// Bounded bisection towards the nearest point of the cubic; t = -1.0 and the
// largest distance when the point lies outside the curve's box grown by tol.
void NearestParamOnCurve(const BezierCurve& curve, Fixed v, Fixed h, Fixed tol, Fixed* t, Fixed* d,
                         int16_t depth);
void HitTestSegment(Fixed v, Fixed h, const BezierCurve& curve, Fixed tol, HandleHitRecord* record,
                    Handle path, int16_t subPath, int16_t segment);
// Takes the record's path; the record's path is none afterwards when no
// segment came within 1.5 tolerances.
void HitTestPathSegments(HandleHitRecord* record, Fixed v, Fixed h, Fixed tol);
