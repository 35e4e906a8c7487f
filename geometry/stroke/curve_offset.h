// Offsetting cubics by a fixed distance, circular arcs as cubics, and the
// joins between the offsets of consecutive cubics at a corner. A positive
// distance moves a curve to the left of its direction of travel on the page.
#pragma once

#include <cstdint>

#include "geometry/curves/bezier.h"
#include "platform/fixed.h"
#include "platform/memory.h"

constexpr Fixed kOffsetTolerance = 6000;  // about 0.09 point

// Join styles and the join results that are not point counts.
constexpr int16_t kJoinMiter = 0;
constexpr int16_t kJoinRound = 1;
constexpr int16_t kJoinBevel = 2;
constexpr int16_t kJoinTightMiter = 3;
constexpr int16_t kJoinNone = -1;
constexpr int16_t kJoinInnerCorner = -1;
constexpr int16_t kJoinStraightOn = 0;

// The offset of one cubic as a chain of 3k + 1 points; answers the position
// just after the last point written. out needs room for
// OffsetPointsNeeded(depth) points.
FixedPoint* OffsetBezierCurve(const BezierCurve& curve, Fixed distance, FixedPoint* out, int16_t depth);
constexpr int32_t OffsetPointsNeeded(int16_t depth) { return depth >= 0 ? 3 * (int32_t{1} << depth) + 1 : 4; }
// The deepest subdivision, at most depth, whose offset fits in capacity points
// (0 when even a single cubic does not fit: the caller must check capacity ≥ 4).
int16_t CapOffsetDepth(int16_t depth, int32_t capacity);

Fixed MeasureOffsetError(const BezierCurve& curve, const BezierCurve& offset, Fixed distance);
Fixed GetOffsetDeviationAt(const BezierCurve& a, const BezierCurve& b, Fixed distance, Fixed t);
// Retracts a control point that points backwards onto its anchor.
void TidyCurveControls(BezierCurve* curve);

// The arc from start to end around centre as a point chain (first point start,
// last end); answers the position just after the last point written (at most
// 13 points).
FixedPoint* BuildRoundArc(FixedPoint* out, const FixedPoint& centre, const FixedPoint& start,
                          const FixedPoint& end);

// Both control points within 64 units of their own anchors.
bool IsStraightCubic(const BezierCurve& curve);
// The tangent point at one end: the nearest point differing from that end
// anchor by more than 64 units; false when there is none.
bool GetCurveEndDirectionPoint(const BezierCurve& curve, bool atStart, FixedPoint* out);

// The join from the end of a's offset to the start of b's (b starts where a
// ends) at distance ≥ 0 into out (room for 13 points): kJoinInnerCorner,
// kJoinStraightOn, or the number of points written (4 bevel, 7 miter, 10
// clipped miter, 3m + 1 round). closeTo, when given, is where the join must end.
int16_t JoinOffsetCurves(const BezierCurve& a, const BezierCurve& b, bool aStraight, bool bStraight,
                         Fixed distance, int16_t join, const FixedPoint* closeTo, FixedPoint* out);

// Appends one closed square sub-path of the given half size about (v, h) to
// destination: anchors bottom-left, top-left, top-right, bottom-right,
// bottom-left, the controls on their anchors. Answers 0,
// or -1 with nothing appended when memory runs out.
int16_t AddSquareDot(Fixed v, Fixed h, Fixed half, Handle destination);
// Appends one closed circle of the radius about (v, h) to destination: four
// quarter arcs clockwise from the bottom. Answers 0, or -1 with nothing
// appended when memory runs out.
int16_t AddRoundDot(Fixed v, Fixed h, Fixed radius, Handle destination);

// Cubic number index of a Bezier sub-path, widened; with fromEnd counted
// from the sub-path's end and its points in reverse order. False when the
// sub-path has no such cubic.
bool GetWideSegment(Handle path, int16_t subPath, int16_t index, bool fromEnd, WideCurve* out);
// Splits the wide cubic at t: the first part narrowed into out, the second
// left in its place.
void SplitOffWideCurveStart(WideCurve* curve, Fixed t, BezierCurve* out);

// Cuts two runs of cubics (3k + 1 points each) that overlap at an inner
// corner at their first crossing, searching down A with B's first cubic and
// then along B with A's last. On a crossing A ends at it after newCountA
// points, and B's last remainingB points (from runB + countB − remainingB)
// start at it.
// Answers 0 or the error of the intersection search.
int16_t TrimRunsAtCrossing(FixedPoint* runA, FixedPoint* runB, int16_t countA, int16_t countB, bool* found,
                           int16_t* newCountA, int16_t* remainingB);
