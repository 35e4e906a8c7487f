#include <gtest/gtest.h>

#include <cmath>

#include <vector>

#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/point_line_distance.h"
#include "path_test_support.h"

namespace {

std::vector<FixedPoint> Points(Handle path, int16_t index) {
  SubPathRecord* sp = PathSubPath(path, index);
  const FixedPoint* p = SubPathPoints(sp);
  return std::vector<FixedPoint>(p, p + sp->pointCount);
}

std::vector<uint8_t> FlagBytes(Handle path, int16_t index) {
  SubPathRecord* sp = PathSubPath(path, index);
  uint8_t* f = SubPathFlagBytes(sp);
  if (!f) return {};
  return std::vector<uint8_t>(f, f + SubPathAnchorCount(sp));
}

// A closed square of Bezier triples whose controls lie on the anchors.
Handle StraightBezierSquare(Fixed size, bool withFlags) {
  Handle path = NewOpenPath();
  std::vector<FixedPoint> corners = {{size, 0}, {0, 0}, {0, size}, {size, size}, {size, 0}};
  int16_t index = PathAddSubPath(path, static_cast<uint16_t>(kSubPathBezier | (withFlags ? kSubPathHasFlags : 0)));
  for (const FixedPoint& c : corners) PathInsertPoint(path, index, -1, 0, c.v, c.h, c.v, c.h, c.v, c.h);
  return path;
}

TEST(PointTypes, DerivedFromTheGeometry) {
  Handle path = NewOpenPath();
  AddPolygonSubPath(path, {{0, 0}, {0, Pt(5)}, {Pt(5), Pt(5)}});
  // Anchor 0: controls on the anchor (corner). Anchor 1: opposite controls of
  // equal length (symmetrical). Anchor 2: opposite, unequal (smooth). The
  // segment 2 -> 3 has both inner controls on its anchors.
  int16_t b = PathAddSubPath(path, kSubPathBezier);
  PathInsertPoint(path, b, -1, 0, 0, 0, 0, 0, 0, 0);
  PathInsertPoint(path, b, -1, 0, Pt(10), Pt(8), Pt(10), Pt(10), Pt(10), Pt(12));
  PathInsertPoint(path, b, -1, 0, Pt(20), Pt(19), Pt(20), Pt(20), Pt(20), Pt(20));
  PathInsertPoint(path, b, -1, 0, Pt(30), Pt(30), Pt(30), Pt(30), Pt(31), Pt(30));
  std::vector<FixedPoint> before = Points(path, b);
  DerivePointTypes(path, false);
  EXPECT_TRUE(PathData(path)->flags & kPathPointTypesDerived);
  EXPECT_EQ(FlagBytes(path, 0), (std::vector<uint8_t>{1, 1, 1}));
  EXPECT_EQ(FlagBytes(path, b), (std::vector<uint8_t>{0, 4, 1, 0}));
  EXPECT_EQ(Points(path, b), before);  // moved up to open the room, points intact
  EXPECT_EQ(ValidatePathRecord(path), 0);
  FreeHandle(path);
}

TEST(PointTypes, ExistingBytesKeptUnlessRecomputed) {
  Handle path = StraightBezierSquare(Pt(10), true);
  PathSetPointFlags(path, 0, 1, kSmoothPointFlag, kPointFlagsAssign);
  DerivePointTypes(path, false);
  EXPECT_EQ(FlagBytes(path, 0)[1], kSmoothPointFlag);
  DerivePointTypes(path, true);
  EXPECT_EQ(FlagBytes(path, 0), (std::vector<uint8_t>{1, 1, 1, 1, 0}));
  FreeHandle(path);
}

TEST(PointTypes, LastAnchorOfAClosedPathRepeatsAnchorZero) {
  // Two anchors, the second repeating the first: marking anchor 0 straight
  // marks its repeat too.
  Handle path = NewOpenPath();
  PathData(path)->flags |= kPathClosed;
  int16_t index = PathAddSubPath(path, static_cast<uint16_t>(kSubPathBezier));
  for (int i = 0; i < 2; ++i) PathInsertPoint(path, index, -1, 0, Pt(5), Pt(5), Pt(5), Pt(5), Pt(5), Pt(5));
  DerivePointTypes(path, false);
  EXPECT_EQ(FlagBytes(path, index), (std::vector<uint8_t>{1, 1}));
  FreeHandle(path);
}

TEST(PointTypes, UnchangedWhenTheHandleCannotGrow) {
  // Nine points fill the handle's block, so the flag bytes need a new one.
  Handle path = NewOpenPath();
  int16_t index = PathAddSubPath(path, 0);
  for (int i = 0; i < 9; ++i) PathInsertPoint(path, index, -1, 0, 0, 0, Pt(i), Pt(i % 2), 0, 0);
  std::vector<uint8_t> before = PathBytes(path);
  FailAllocationsAfter(0);
  DerivePointTypes(path, false);
  StopFailingAllocations();
  EXPECT_EQ(PathBytes(path), before);
  FreeHandle(path);
}

TEST(Flatten, PathWithoutCurvesUntouched) {
  Handle path = NewRectPath({0, 0, Pt(10), Pt(10)});
  std::vector<uint8_t> before = PathBytes(path);
  FlattenPathInPlace(path);
  EXPECT_EQ(PathBytes(path), before);
  FreeHandle(path);
}

TEST(Flatten, BezierSubPathsBecomePolygons) {
  Handle path = StraightBezierSquare(Pt(10), true);
  AddPolygonSubPath(path, {{Pt(20), Pt(20)}, {Pt(20), Pt(30)}, {Pt(30), Pt(30)}, {Pt(20), Pt(20)}});
  FlattenPathInPlace(path);
  ASSERT_EQ(PathData(path)->subPathCount, 2);
  EXPECT_FALSE(PathData(path)->flags & kPathHasCurves);
  SubPathRecord* sp = PathSubPath(path, 0);
  EXPECT_FALSE(sp->flags & (kSubPathBezier | kSubPathHasFlags));
  EXPECT_EQ(Points(path, 0), (std::vector<FixedPoint>{{Pt(10), 0}, {0, 0}, {0, Pt(10)}, {Pt(10), Pt(10)}, {Pt(10), 0}}));
  EXPECT_EQ(PathSubPath(path, 1)->pointCount, 4);
  EXPECT_EQ(PathByteSize(path), GetHandleSize(path));
  EXPECT_EQ(ValidatePathRecord(path), 0);
  FreeHandle(path);
}

TEST(Flatten, OpenBezierSubPathOfASimplePathDisappears) {
  Handle path = NewOpenPath();
  AddBezierSubPath(path, {{0, 0}, {0, 0}, {0, Pt(5)}, {Pt(5), Pt(5)}, {Pt(5), Pt(5)}, {Pt(5), Pt(5)}}, false);
  AddPolygonSubPath(path, {{0, 0}, {0, Pt(5)}, {Pt(5), Pt(5)}, {0, 0}});
  PathData(path)->flags |= kPathSimple | kPathSimplicityValid;
  FlattenPathInPlace(path);
  ASSERT_EQ(PathData(path)->subPathCount, 1);
  EXPECT_EQ(PathSubPath(path, 0)->pointCount, 4);
  FreeHandle(path);
}

TEST(Flatten, EmptiedWhenMemoryRunsOut) {
  Handle path = StraightBezierSquare(Pt(10), false);
  FailAllocationsAfter(0);
  FlattenPathInPlace(path);
  StopFailingAllocations();
  EXPECT_EQ(PathData(path)->subPathCount, 0);
  EXPECT_EQ(PathData(path)->flags, 0x96E0);
  FreeHandle(path);
}

// A quarter disc of radius 100 flattened into a new path: its arc within
// each flatness of the circle (the finer, the more points), its straight
// sides and a polygon sub-path as they were, the source untouched.
TEST(Flatten, CurvesIntoANewPathWithinTheFlatness) {
  constexpr double kArm = 100 * 0.5523;
  const Fixed arm = Fixed(kArm * 65536);
  Handle source = NewOpenPath();
  AddBezierSubPath(source,
                   {{0, Pt(100)}, {0, Pt(100)}, {arm, Pt(100)}, {Pt(100), arm}, {Pt(100), 0}, {Pt(100), 0},
                    {0, 0}, {0, 0}, {0, 0}, {0, Pt(100)}, {0, Pt(100)}, {0, Pt(100)}},
                   false);
  AddPolygonSubPath(source, {{Pt(200), Pt(200)}, {Pt(200), Pt(210)}, {Pt(210), Pt(210)}, {Pt(200), Pt(200)}});
  const std::vector<uint8_t> before = PathBytes(source);
  int previousCount = 0;
  for (const double flatness : {4.0, 1.0, 0.5}) {
    SCOPED_TRACE(flatness);
    Handle flat = NewOpenPath();
    ASSERT_EQ(FlattenPathCurves(source, flat, Fixed(flatness * 65536)), 0);
    EXPECT_EQ(PathBytes(source), before);
    ASSERT_EQ(PathData(flat)->subPathCount, 2);
    EXPECT_FALSE(PathData(flat)->flags & kPathHasCurves);
    EXPECT_EQ(Points(flat, 1), Points(source, 1));
    const std::vector<FixedPoint> p = Points(flat, 0);
    int onArc = 0;
    for (size_t k = 0; k + 1 < p.size(); ++k) {
      const double v0 = p[k].v / 65536.0, h0 = p[k].h / 65536.0, v1 = p[k + 1].v / 65536.0, h1 = p[k + 1].h / 65536.0;
      if (std::hypot(v0, h0) < 99 || std::hypot(v1, h1) < 99) continue;  // the straight sides
      ++onArc;
      // The chord's middle lies within the flatness of the arc.
      EXPECT_LE(100 - std::hypot((v0 + v1) / 2, (h0 + h1) / 2), flatness + 0.05) << k;
    }
    EXPECT_GT(onArc, previousCount);
    previousCount = onArc;
    FreeHandle(flat);
  }
  EXPECT_EQ(FlattenPathCurves(source, source, Pt(1)), -50);
  FreeHandle(source);
}

TEST(ToBezier, PolygonPointsBecomeTriples) {
  Handle path = NewOpenPath();
  AddPolygonSubPath(path, {{0, 0}, {0, Pt(5)}, {Pt(5), Pt(5)}, {0, 0}});
  ASSERT_EQ(ConvertPathToBezier(path, true), 0);
  SubPathRecord* sp = PathSubPath(path, 0);
  EXPECT_TRUE(sp->flags & kSubPathBezier);
  std::vector<FixedPoint> p = Points(path, 0);
  ASSERT_EQ(p.size(), 12u);
  EXPECT_EQ(p[3], (FixedPoint{0, Pt(5)}));
  EXPECT_EQ(p[4], (FixedPoint{0, Pt(5)}));
  EXPECT_EQ(p[5], (FixedPoint{0, Pt(5)}));
  EXPECT_EQ(FlagBytes(path, 0), (std::vector<uint8_t>{1, 1, 1, 0}));
  EXPECT_EQ(ValidatePathRecord(path), 0);
  FreeHandle(path);
}

TEST(ToBezier, AllBezierPathOnlyGainsFlagBytes) {
  Handle path = StraightBezierSquare(Pt(10), false);
  std::vector<FixedPoint> before = Points(path, 0);
  ASSERT_EQ(ConvertPathToBezier(path, true), 0);
  EXPECT_EQ(Points(path, 0), before);
  EXPECT_EQ(FlagBytes(path, 0).size(), 5u);
  FreeHandle(path);
}

TEST(ToBezier, MemoryFailureKeepsThePath) {
  Handle path = NewOpenPath();
  AddPolygonSubPath(path, {{0, 0}, {0, Pt(5)}, {Pt(5), Pt(5)}, {0, 0}});
  std::vector<uint8_t> before = PathBytes(path);
  for (int64_t step = 0; step < 2; ++step) {
    FailAllocationsAfter(step, 1);
    EXPECT_EQ(ConvertPathToBezier(path, false), -108) << step;
    StopFailingAllocations();
    EXPECT_EQ(PathBytes(path), before);
  }
  FreeHandle(path);
}

TEST(Concatenate, OperandTwiceAndEmptyOperands) {
  Handle a = NewRectPath({0, 0, Pt(10), Pt(10)});
  Handle empty = NewEmptyPath();
  Handle result = NewEmptyPath();
  ConcatenatePaths(empty, a, result);
  EXPECT_EQ(PathBytes(result), PathBytes(a));  // a copy, header included
  ConcatenatePaths(a, a, a);
  ASSERT_EQ(PathData(a)->subPathCount, 2);
  EXPECT_EQ(PathData(a)->flags, 0x80A0);
  EXPECT_EQ(Points(a, 0), Points(a, 1));
  EXPECT_EQ(PathData(a)->bounds, (FixedRect{0, 0, Pt(10), Pt(10)}));
  EXPECT_EQ(ValidatePathRecord(a), 0);
  FreeHandle(a);
  FreeHandle(empty);
  FreeHandle(result);
}

TEST(Concatenate, ResultUnchangedWhenItCannotGrow) {
  Handle a = NewRectPath({0, 0, Pt(10), Pt(10)});
  Handle b = NewRectPath({Pt(20), Pt(20), Pt(30), Pt(30)});
  Handle result = NewEmptyPath();
  std::vector<uint8_t> before = PathBytes(result);
  FailAllocationsAfter(0);
  ConcatenatePaths(a, b, result);
  StopFailingAllocations();
  EXPECT_EQ(PathBytes(result), before);
  FreeHandle(a);
  FreeHandle(b);
  FreeHandle(result);
}

TEST(PointLists, PointsToPathAndSubPathToPolygon) {
  FixedPoint square[] = {{0, 0}, {0, Pt(4)}, {Pt(4), Pt(4)}, {Pt(4), 0}, {0, 0}};
  Handle path = PointsToPath(square, 5);
  EXPECT_EQ(PathData(path)->subPathCount, 1);
  Handle three = PointsToPath(square, 3);
  EXPECT_EQ(PathData(three)->subPathCount, 0);

  Handle polygon = SubPathToFixedPolygon(PathSubPath(path, 0));
  ASSERT_NE(polygon, kNoHandle);
  EXPECT_EQ(FixedPolygonPointCount(polygon), 5);
  FreeHandle(polygon);

  Handle bezier = StraightBezierSquare(Pt(10), false);
  polygon = SubPathToFixedPolygon(PathSubPath(bezier, 0));
  ASSERT_NE(polygon, kNoHandle);
  ASSERT_EQ(FixedPolygonPointCount(polygon), 5);
  EXPECT_EQ(FixedPolygonPoint(polygon, 2), (FixedPoint{0, Pt(10)}));
  auto* header = DerefHandleAs<FixedPolygonHeader>(polygon);
  EXPECT_EQ(header->byteSize, 18 + 40);
  FreeHandle(polygon);
  FailAllocationsAfter(0);
  EXPECT_EQ(SubPathToFixedPolygon(PathSubPath(bezier, 0)), kNoHandle);
  StopFailingAllocations();
  FreeHandle(bezier);
  FreeHandle(path);
  FreeHandle(three);
}

TEST(PointLists, ScaledToTheViewAboutOnePoint) {
  Handle path = NewRectPath({Pt(1), Pt(1), Pt(11), Pt(21)});
  SetGeometrySettingsReader([] { return GeometrySettings{10, 2 * kFixedOne, 0, false}; });
  ScalePathToView(path);
  SetGeometrySettingsReader(nullptr);
  EXPECT_EQ(Points(path, 0)[2], (FixedPoint{Pt(1), Pt(41)}));
  EXPECT_EQ(Points(path, 0)[3], (FixedPoint{Pt(21), Pt(41)}));
  FreeHandle(path);
}

TEST(PointToLine, DistanceFromTheLine) {
  EXPECT_EQ(PointToLineDistance(0, 0, Pt(10), 0, Pt(5), Pt(3)), Pt(3));
  EXPECT_EQ(PointToLineDistance(0, 0, 0, Pt(10), Pt(-4), Pt(7)), Pt(4));
  EXPECT_EQ(PointToLineDistance(Pt(1), Pt(1), Pt(1), Pt(1), Pt(4), Pt(5)), Pt(5));
}

// A staircase contour: one-unit steps down the right side of a square.
TEST(StairSteps, JogWithinToleranceRemoved) {
  Handle path = NewOpenPath();
  AddPolygonSubPath(path, {{0, 0}, {Pt(1), Pt(1)}, {Pt(2), Pt(1)}, {Pt(3), Pt(2)}, {Pt(4), Pt(2)}, {0, 0}});
  RemoveStairSteps(path, Pt(1));
  std::vector<FixedPoint> p = Points(path, 0);
  EXPECT_LT(p.size(), 6u);
  EXPECT_EQ(p.front(), (FixedPoint{0, 0}));
  EXPECT_EQ(p.back(), (FixedPoint{0, 0}));

  Handle strict = NewOpenPath();
  AddPolygonSubPath(strict, {{0, 0}, {Pt(1), Pt(1)}, {Pt(2), Pt(1)}, {Pt(3), Pt(2)}, {Pt(4), Pt(2)}, {0, 0}});
  RemoveStairSteps(strict, 100);
  EXPECT_EQ(PathSubPath(strict, 0)->pointCount, 6);
  FreeHandle(path);
  FreeHandle(strict);
}

TEST(Simplify, DenseContourThinnedToItsShape) {
  // A trapezoid traced with a point every half point down its slanted sides.
  std::vector<FixedPoint> pts;
  for (int v = 40; v >= 0; --v) pts.push_back({v * kFixedHalf, v * kFixedHalf / 4});
  for (int v = 0; v <= 40; ++v) pts.push_back({v * kFixedHalf, Pt(10) + v * kFixedHalf / 4});
  pts.push_back(pts.front());
  Handle path = NewOpenPath();
  int16_t index = PathAddSubPath(path, 0);
  for (const FixedPoint& q : pts) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
  AddPolygonSubPath(path, {{0, 0}, {0, Pt(1)}, {Pt(1), Pt(1)}, {0, 0}});
  int32_t total = SimplifyPolygonPath(path, 0);
  std::vector<FixedPoint> p = Points(path, 0);
  EXPECT_EQ(total, static_cast<int32_t>(p.size()));
  EXPECT_LT(p.size(), pts.size() / 4);
  EXPECT_EQ(p.front(), pts.front());
  EXPECT_EQ(p.back(), pts.front());
  FixedRect bounds;
  ComputeSubPathPointBounds(PathSubPath(path, 0), &bounds);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.bottom, Pt(20));
  EXPECT_EQ(PathSubPath(path, 1)->pointCount, 4);  // 5 points or fewer: untouched
  FreeHandle(path);
}

}  // namespace
