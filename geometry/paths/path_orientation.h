// Orientation and self-crossing of single sub-paths, and the cached
// simplicity answer of a path, as the path record's classification needs them.
#pragma once

#include <cstdint>

#include "geometry/curves/bezier.h"
#include "geometry/paths/path_record.h"

// +1 when the contour runs clockwise on the page (v grows downwards), -1 when
// counter-clockwise, 0 when undecided. Decided at the leftmost point (ties:
// topmost), which is handed back when asked for.
int8_t SubPathOrientation(const FixedPoint* points, int32_t count, bool isBezier, FixedPoint* extreme);

// The cached self-crossing answer (sub-path bit 0x0010 under 0x0200), computed
// when it is not cached.
bool SubPathSelfIntersects(SubPathRecord* subPath);
// The same answer, which when it has to be computed is also looked for (and
// kept) by the sub-path's points: for the checks of set operations' results,
// which take their operands' untouched sub-paths as copies whose cached
// answers went stale on the way.
bool SubPathSelfIntersectsRemembered(SubPathRecord* subPath);

// Compares two sides leaving a corner (each given as a cubic that starts at
// the corner; a straight side by its far end p3): +1 when b rises more steeply
// than a, -1 when less, 0 when they cannot be told apart.
int8_t CompareSideSlopes(const FixedPoint& corner, const BezierCurve& a, bool aCurve, const BezierCurve& b,
                         bool bCurve);
// The direction a curve turns at an interior parameter (+1 downwards).
int8_t CurveTurnAt(const BezierCurve& curve, Fixed t);
