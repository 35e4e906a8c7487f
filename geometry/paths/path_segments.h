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
