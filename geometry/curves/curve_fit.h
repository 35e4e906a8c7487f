// Fitting chains of cubic Bezier segments through polygons: freshly drawn
// polygons (item editing), outlines traced from pictures and plug-in modules.
// No point of a polygon lies farther from its curve than the tolerance, and
// sharp corners stay corners.
#pragma once

#include <cstdint>

#include "geometry/paths/path_record.h"

// A point of a polyline to fit, in points, horizontal first.
struct FitPoint {
  double h;
  double v;
};

// The fitted points of one sub-path in a handle: a 32-bit count, four bytes
// of padding, then count FitPoints, triples {control before, anchor, control after}.
constexpr int32_t kFittedBufferInitialSize = 1620;
uint32_t FittedPointCount(Handle buffer);
FitPoint* FittedPoints(Handle buffer);

// destination becomes one Bezier sub-path for every polygon sub-path of
// source that can be fitted (closed ones of three points or fewer are
// dropped). 0, a memory error (-108 when none is recorded) or -27 when the
// user interrupted; the sub-paths finished before a failure are kept.
int16_t FitPathCurves(Handle source, Handle destination, Fixed tolerance);

// Fills buffer (made by the caller) with the fitted sub-path of count points.
// closed: the first and last points are the same point of a closed outline.
int16_t FitCurvesToPolyline(const FitPoint* points, Handle buffer, int32_t count, double tolerance, bool closed);

// Control points very near their anchor are put on it, and two controls
// that nearly point apart are made collinear (their lengths kept).
void SmoothFittedJoints(Handle path);
