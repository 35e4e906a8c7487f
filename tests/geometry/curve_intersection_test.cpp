#include <gtest/gtest.h>

#include "geometry/curves/curve_intersection.h"
#include "path_test_support.h"

namespace {

constexpr Fixed kScale = 1024 << 16;

BezierCurve Curve(int v0, int h0, int v1, int h1, int v2, int h2, int v3, int h3) {
  return {{Pt(v0), Pt(h0)}, {Pt(v1), Pt(h1)}, {Pt(v2), Pt(h2)}, {Pt(v3), Pt(h3)}};
}

BezierCurve Reversed(const BezierCurve& c) { return {c.p3, c.p2, c.p1, c.p0}; }

TEST(CurveIntersection, OneInteriorCrossingCutsBothCurves) {
  BezierCurve a = Curve(0, 0, 10, 30, 10, 70, 0, 100);    // an arch over h 0..100
  BezierCurve b = Curve(20, 37, 10, 37, -10, 37, -20, 37);  // a vertical line across it
  int16_t count = -1;
  ASSERT_EQ(IntersectCurves(a, nullptr, b, nullptr, kScale, &count), 0);
  ASSERT_EQ(count, 1);
  const CurveIntersectionResults& r = CurveIntersectionBuffers();
  EXPECT_EQ(r.points[0].h, Pt(37));
  EXPECT_NEAR(FixedToDouble(r.points[0].v), 7.0, 0.5);
  EXPECT_EQ(r.piecesA[3], r.points[0]);  // both pieces meet exactly at the crossing
  EXPECT_EQ(r.piecesB[3], r.points[0]);
  EXPECT_EQ(r.piecesA[6], a.p3);
}

TEST(CurveIntersection, SharedEndsAreNotCrossings) {
  BezierCurve a = Curve(0, 0, 10, 30, 10, 70, 0, 100);
  BezierCurve joined = Curve(0, 100, -10, 130, -10, 170, 0, 200);
  BezierCurve sameEnds = Curve(0, 0, -10, 30, -10, 70, 0, 100);
  int16_t count = -1;
  IntersectCurves(a, nullptr, joined, nullptr, kScale, &count);
  EXPECT_EQ(count, 0);
  IntersectCurves(a, nullptr, sameEnds, nullptr, kScale, &count);
  EXPECT_EQ(count, 0);
  IntersectCurves(a, nullptr, Reversed(sameEnds), nullptr, kScale, &count);
  EXPECT_EQ(count, 0);
}

TEST(CurveIntersection, IdenticalCurvesOverflowTheWorkArea) {
  BezierCurve a = Curve(0, 0, 10, 30, 10, 70, 0, 100);
  WideCurve w;
  WidenPoint(&w.p0, a.p0.v, a.p0.h);
  WidenPoint(&w.p1, a.p1.v, a.p1.h);
  WidenPoint(&w.p2, a.p2.v, a.p2.h);
  WidenPoint(&w.p3, a.p3.v, a.p3.h);
  int depth = GetCurveSubdivisionDepth(a, kScale);
  int16_t count = 0;
  RecordCollinearOverlaps() = true;
  constexpr WideValue kWideOne = static_cast<WideValue>(0x10000) << 32;
  EXPECT_EQ(IntersectCurvePieces(w, w, 0, kWideOne, 0, kWideOne, depth, depth, &count), kTooManyCrossings);
  int16_t kept = -1;
  EXPECT_EQ(IntersectCurves(a, nullptr, a, nullptr, kScale, &kept), 0);
  EXPECT_EQ(kept, 0);
}

TEST(CurveLoops, LoopingCurveSplitsIntoThree) {
  BezierCurve loop = Curve(0, 0, 100, 150, 100, -50, 0, 100);  // controls cross over
  FixedPoint pieces[10];
  ASSERT_TRUE(SplitCurveAtLoop(loop, pieces));
  EXPECT_EQ(pieces[3], pieces[6]);  // the middle piece starts and ends at the crossing
  EXPECT_EQ(pieces[0], loop.p0);
  EXPECT_EQ(pieces[9], loop.p3);
  BezierCurve closed = Curve(0, 0, 50, 50, 50, -50, 0, 0);
  EXPECT_FALSE(SplitCurveAtLoop(closed, pieces));
  EXPECT_FALSE(SplitCurveAtLoop(Curve(0, 0, 10, 30, 10, 70, 0, 100), pieces));
}

TEST(CurveOverlap, StretchAlongTheMiddle) {
  BezierCurve a = Curve(0, 0, 0, 30, 0, 60, 0, 90);  // straight run along h
  BezierCurve b = Curve(0, 30, 0, 40, 0, 50, 0, 60);
  Fixed t0 = 0, t1 = 0, u0 = -1, u1 = -1;
  EXPECT_EQ(FindCurveOverlap(a, nullptr, b, nullptr, &t0, &t1, &u0, &u1), 0x0231);
  EXPECT_NEAR(t0, 0x10000 / 3, 64);
  EXPECT_NEAR(t1, 2 * 0x10000 / 3, 64);
  EXPECT_EQ(u0, 0);
  EXPECT_EQ(u1, 0x10000);
  EXPECT_EQ(FindCurveOverlap(a, nullptr, Reversed(b), nullptr, nullptr, nullptr, nullptr, nullptr), 0x0321);
  BezierCurve after = Curve(0, 90, 0, 100, 0, 110, 0, 120);
  EXPECT_EQ(FindCurveOverlap(a, nullptr, after, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(CurveControlsMatch(b, Reversed(b)));
  EXPECT_FALSE(CurveControlsMatch(a, b));
}

}  // namespace
