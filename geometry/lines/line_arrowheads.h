// Arrowheads and feathers on curved lines: the centre path's ends are cut
// back (or lengthened) by a straight distance from the end anchors, and the
// arrowhead and feather polygons are placed at the cut ends with their tips
// on the untrimmed anchors.
#pragma once

#include <cstdint>

#include "geometry/curves/bezier.h"
#include "geometry/paths/path_record.h"

// The parameter in [tLow, tHigh] whose point lies distance from point
// (within 64 units), by bisection.
Fixed FindParamAtChordDistance(const FixedPoint& point, const BezierCurve& curve, Fixed tLow, Fixed tHigh,
                               Fixed distance);
// A new path holding the sub-path with its ends changed: a negative amount
// cuts the end back to the point at that straight distance from its anchor,
// a positive one lengthens it by a straight piece along its tangent. tips
// (four points or none) receive the start anchor, the start cut, the end
// anchor and the end cut. A path used up by the cuts has no sub-path; none
// when memory runs out.
Handle MakeTrimmedEndsPath(Handle path, int16_t subPath, Fixed startAmount, Fixed endAmount, FixedPoint* tips);
// Appends the arrowhead and feather polygons of the style to arrowPath.
void AddCurveArrowheads(const FixedPoint& startTip, const FixedPoint& startCut, const FixedPoint& endTip,
                        const FixedPoint& endCut, bool startStraight, bool endStraight, int16_t style, Fixed width,
                        Handle arrowPath);
// The sub-path trimmed for the style's arrowheads (none for style 0); with
// arrowPath, the arrowheads are appended to it.
Handle TrimLineEndsForArrowheads(Handle path, int16_t subPath, int16_t style, Fixed width, Handle arrowPath);
