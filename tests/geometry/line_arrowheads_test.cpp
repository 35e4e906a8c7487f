#include <gtest/gtest.h>

#include <algorithm>

#include "geometry/items/fixed_geometry.h"
#include "geometry/lines/line_arrowheads.h"
#include "path_test_support.h"

namespace {

// A Bezier line along h from (0, 0) to (0, length), bulging by bulge points.
Handle CurvedLine(int length, int bulge = 2) {
  Handle path = NewOpenPath();
  AddBezierSubPath(path,
                   {{0, 0}, {0, 0}, {Pt(bulge), Pt(length) / 3},
                    {Pt(bulge), Pt(length) * 2 / 3}, {0, Pt(length)}, {0, Pt(length)}},
                   false);
  UpdatePathBounds(path);
  return path;
}

FixedPoint First(Handle path, int16_t sub) { return SubPathPoints(PathSubPath(path, sub))[1]; }
FixedPoint Last(Handle path, int16_t sub) {
  SubPathRecord* sp = PathSubPath(path, sub);
  return SubPathPoints(sp)[sp->pointCount - 2];
}

TEST(CurveArrowheads, BothEndsTrimmedAndTipped) {
  Handle line = CurvedLine(100);
  Handle arrows = NewEmptyPath();
  Handle trimmed = TrimLineEndsForArrowheads(line, 0, 5, Pt(1), arrows);
  ASSERT_NE(trimmed, kNoHandle);
  ASSERT_EQ(PathData(trimmed)->subPathCount, 1);
  // 3.75 times 2 points from each end anchor, as straight distances.
  EXPECT_NEAR(ComputePointDistance(First(trimmed, 0), {0, 0}), Pt(7) + Pt(1) / 2, 64);
  EXPECT_NEAR(ComputePointDistance(Last(trimmed, 0), {0, Pt(100)}), Pt(7) + Pt(1) / 2, 64);
  ASSERT_EQ(PathData(arrows)->subPathCount, 2);
  for (int16_t i = 0; i < 2; ++i) EXPECT_EQ(PathSubPath(arrows, i)->pointCount, 6);
  // The tips sit on the untrimmed end anchors.
  EXPECT_EQ(SubPathPoints(PathSubPath(arrows, 0))[0], (FixedPoint{0, 0}));
  EXPECT_EQ(SubPathPoints(PathSubPath(arrows, 1))[0], (FixedPoint{0, Pt(100)}));
  // The start head's back corners lie 74/16 of 2 points into the line.
  const FixedPoint* head = SubPathPoints(PathSubPath(arrows, 0));
  EXPECT_NEAR(ComputePointDistance(head[0], head[1]), ComputeVectorLength(74 * 8192, 20 * 8192), 64);
  EXPECT_GT(head[1].h, 0);
  FreeHandle(line);
  FreeHandle(arrows);
  FreeHandle(trimmed);
}

TEST(CurveArrowheads, ShortLineKeepsOnlyItsArrowheads) {
  Handle line = CurvedLine(12);
  Handle arrows = NewEmptyPath();
  Handle trimmed = TrimLineEndsForArrowheads(line, 0, 5, Pt(1), arrows);
  ASSERT_NE(trimmed, kNoHandle);
  EXPECT_EQ(PathData(trimmed)->subPathCount, 0);
  EXPECT_EQ(PathData(arrows)->subPathCount, 2);
  FreeHandle(line);
  FreeHandle(arrows);
  FreeHandle(trimmed);
}

TEST(CurveArrowheads, FeathersAtTheStartLieInsideTheLine) {
  Handle line = CurvedLine(100, 0);
  Handle arrows = NewEmptyPath();
  Handle trimmed = TrimLineEndsForArrowheads(line, 0, 3, Pt(4), arrows);
  ASSERT_EQ(PathData(arrows)->subPathCount, 2);
  SubPathRecord* feathers = PathSubPath(arrows, 0);
  ASSERT_EQ(feathers->pointCount, 8);
  const FixedPoint* f = SubPathPoints(feathers);
  Fixed low = f[0].h, high = f[0].h;
  for (int i = 0; i < 8; ++i) low = std::min(low, f[i].h), high = std::max(high, f[i].h);
  EXPECT_NEAR(low, 0, 64);                        // the front corners at the start anchor
  EXPECT_NEAR(high, 68 * (Pt(4) >> 4), Pt(1) / 2);  // the rear 68/16 widths in
  EXPECT_EQ(PathSubPath(arrows, 1)->pointCount, 6);
  EXPECT_EQ(PathData(arrows)->flags & kPathSimplicityValid, 0);
  FreeHandle(line);
  FreeHandle(arrows);
  FreeHandle(trimmed);
}

TEST(TrimmedEnds, LengthenedByAStraightPiece) {
  Handle line = CurvedLine(100, 0);
  FixedPoint tips[4];
  Handle longer = MakeTrimmedEndsPath(line, 0, Pt(10), 0, tips);
  ASSERT_NE(longer, kNoHandle);
  SubPathRecord* sp = PathSubPath(longer, 0);
  EXPECT_EQ(sp->pointCount, 9);
  EXPECT_NEAR(First(longer, 0).h, -Pt(10), 64);
  EXPECT_NEAR(First(longer, 0).v, 0, 64 * 8);
  EXPECT_EQ(Last(longer, 0), (FixedPoint{0, Pt(100)}));
  EXPECT_EQ(tips[2], (FixedPoint{0, Pt(100)}));
  FreeHandle(longer);
  FreeHandle(line);
}

TEST(TrimmedEnds, ChordDistanceSearch) {
  BezierCurve straight{{0, 0}, {0, Pt(25)}, {0, Pt(75)}, {0, Pt(100)}};
  Fixed t = FindParamAtChordDistance({0, 0}, straight, 0, 0x10000, Pt(50));
  EXPECT_NEAR(t, 0x8000, 64);
  EXPECT_EQ(TrimLineEndsForArrowheads(kNoHandle, 0, 0, Pt(1), kNoHandle), kNoHandle);
}

}  // namespace
