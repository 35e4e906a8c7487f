// Where two cubic segments cross, where one segment crosses itself (a loop),
// and where two segments run along each other. The searches subdivide in the
// wide form so that parameters keep their precision, and compare boxes with a
// slack of 64 units. Results of the last search stay in one program-wide work
// area (CurveIntersectionResults) until the next search.
#pragma once

#include <cstdint>

#include "geometry/curves/bezier.h"

constexpr int kMaxCurveCrossings = 20;
constexpr int16_t kTooManyCrossings = 888;

struct CurveIntersectionResults {
  FixedPoint piecesA[100];  // A cut at its sorted parameters (SplitCurveAtParams layout)
  FixedPoint piecesB[100];
  FixedPoint points[kMaxCurveCrossings];
  Fixed paramsA[kMaxCurveCrossings];
  Fixed paramsB[kMaxCurveCrossings];
  Fixed sortedA[kMaxCurveCrossings];
  Fixed sortedB[kMaxCurveCrossings];
  // Whether the last IntersectCurves stopped at too many crossings, and
  // whether it took a crossing where pieces of the two ran along one line.
  bool tooManyCrossings, alongEachOther;
  // Per crossing: whether its leaves' chords crossed at a clear angle.
  bool clearCrossing[kMaxCurveCrossings];
};
CurveIntersectionResults& CurveIntersectionBuffers();

// Crossings of two segments; on return *count crossings are kept and, when
// there are any, both segments are cut at them in the work area with every cut
// moved exactly onto its crossing. scale is 1024.0 for every caller. 0.
int16_t IntersectCurves(const BezierCurve& a, const FixedRect* boundsA, const BezierCurve& b,
                        const FixedRect* boundsB, Fixed scale, int16_t* count);
// For two segments that IntersectCurves found running along each other
// (leaves whose chords lie within the slope tolerance of parallel or pass
// within its slack, where a crossing at a very small angle can fall between
// the leaves or be found many times over): where one passes from one side of
// the other to the other, each away from the segments' ends, together with
// those of the first `kept` crossings in the work area (IntersectCurves') that
// its leaves found at a clear angle. The results go to the work area as
// IntersectCurves' do; 0, or kTooManyCrossings (count 0, the work area
// overwritten) beyond 4 changes of side, where the two rather run along each
// other, or beyond 20 crossings in all.
int16_t FindGrazingCrossings(const BezierCurve& a, const BezierCurve& b, int16_t kept, int16_t* count);
// True when the segment crosses itself; pieces (10 points, or the work area's
// pieces of A when null) then hold three pieces whose middle one is the loop.
bool SplitCurveAtLoop(const BezierCurve& curve, FixedPoint* pieces);
// The order code of a coincident stretch (0x0231, 0x0321, 0x2013, 0x3012,
// 0x3021, 0x0213, 0x2031, 0x0312) with its parameters on both, or 0.
int16_t FindCurveOverlap(const BezierCurve& a, const FixedRect* boundsA, const BezierCurve& b,
                         const FixedRect* boundsB, Fixed* tA0, Fixed* tA1, Fixed* tB0, Fixed* tB1);
// Both control points agree within 640 units, directly or crosswise.
bool CurveControlsMatch(const BezierCurve& a, const BezierCurve& b);

// The overlap switch: when set, a leaf whose two chords lie on one line and
// overlap records a point. IntersectCurves sets it; the loop search clears it.
bool& RecordCollinearOverlaps();

// The recursive search itself, for callers that need its raw answer: 0, or
// kTooManyCrossings when a 21st crossing was found. Parameter ranges are wide.
int16_t IntersectCurvePieces(const WideCurve& a, const WideCurve& b, WideValue tA0, WideValue tA1, WideValue tB0,
                             WideValue tB1, int depthA, int depthB, int16_t* count);
// Whether a point lies on a chord within the tolerance.
bool IsPointNearChord(Fixed v, Fixed h, const FixedPoint& a, const FixedPoint& b, Fixed tolerance);
