// Which part of a path lies under a point: an anchor, a control point shown
// for a selected anchor, or the nearest place on a segment with its curve
// parameter. Distances are in the path's own coordinates; callers bring the
// point and tolerance into them (the handle size over the view scale).
// Called by the item handle tests for point editing, the near-path test and
// the placing of text along a path.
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

// A candidate replaces the recorded hit only when it is strictly nearer, so
// that of equal candidates the first one tested stays.
inline void RecordHitIfNearer(HandleHitRecord* record, Handle path, int16_t subPath, int16_t index, uint8_t part,
                              Fixed parameter, Fixed distance) {
  if (distance >= record->distance) return;
  record->path = path;
  record->subPath = subPath;
  record->pointIndex = index;
  record->part = part;
  record->parameter = parameter;
  record->distance = distance;
}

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

// The whole search: anchors, the control points of selected anchors, then
// (when no point is within tol) the segments. Fill in the record's path
// first; a hit is a recorded distance at or below tol, with part 2 and
// parameter -1.0 for an anchor, 0 or 1 for the control point before or
// after it, part 2 and a parameter in [0, 1.0] for a segment (point index
// is then the segment's first anchor). With Control and Shift held a press
// on an anchor answers the nearer of its control points instead, and no
// segment is searched. When the current tool is neither the item nor the
// content tool, only a path item being drawn (the current item) is searched.
// Retracted control points (closer to their anchor than tol) are found at
// tol from the anchor, towards the neighbouring control point.
void HitTestPathPart(HandleHitRecord* record, Fixed v, Fixed h, Fixed tol);
// Whether the current item is a path item still being drawn (the one path
// searched under the other tools); the document table installs the reader,
// and without one there is none.
using PathBeingDrawnReader = bool (*)();
void SetPathBeingDrawnReader(PathBeingDrawnReader reader);
// One candidate: part 0 control before, 1 control after, 2 anchor. Control
// points count only beside a selected anchor and off straight segments; the
// record takes the candidate when it is strictly nearer.
void TestHitCandidate(uint8_t part, FixedPoint point, FixedPoint mouse, Handle path, int16_t subPath,
                      int16_t anchor, HandleHitRecord* record);
// Point bounds, grown to take in the control points of selected anchors.
void GetSubPathEditBounds(Handle path, int16_t subPath, FixedRect* out);
void GetPathEditBounds(Handle path, FixedRect* out);
