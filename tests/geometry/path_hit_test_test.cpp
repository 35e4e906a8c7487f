#include <gtest/gtest.h>

#include "geometry/paths/path_hit_test.h"
#include "geometry/paths/path_set_operations.h"
#include "path_test_support.h"

namespace {

HandleHitRecord SearchSegments(Handle path, Fixed v, Fixed h, Fixed tol) {
  HandleHitRecord record{};
  record.path = path;
  record.subPath = -1;
  record.pointIndex = -1;
  HitTestPathSegments(&record, v, h, tol);
  return record;
}

TEST(PathHitTest, NearAnEdgeOfARectangle) {
  Handle r = NewRectPath({Pt(0), Pt(0), Pt(100), Pt(100)});
  struct Case {
    Fixed v, h;
    bool near;
  } cases[] = {
      {Pt(50), Pt(0) + 0x8000, true},   // half a point inside the left edge
      {Pt(50), Pt(100) + 0x8000, true},  // half a point outside the right edge
      {Pt(100), Pt(100), true},          // on a corner
      {Pt(50), Pt(50), false},           // the middle
      {Pt(50), Pt(-3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPointNearPath(c.v, c.h, Pt(1), r, 0), c.near) << c.v << "," << c.h;
  FreeHandle(r);
}

TEST(PathHitTest, CandidatesBeyondTheToleranceAreRecordedButNoHit) {
  Handle line = NewOpenPath();
  AddPolygonSubPath(line, {{Pt(0), Pt(0)}, {Pt(100), Pt(100)}});
  UpdatePathBounds(line);
  Fixed tol = Pt(2);
  // 1.2 tolerances across the diagonal from its middle.
  Fixed across = static_cast<Fixed>(tol * 1.2 / 1.41421356);
  HandleHitRecord record = SearchSegments(line, Pt(50) - across, Pt(50) + across, tol);
  EXPECT_EQ(record.path, line);
  EXPECT_GT(record.distance, tol);
  EXPECT_LT(record.distance, tol * 3 / 2);
  EXPECT_FALSE(IsPointNearPath(Pt(50) - across, Pt(50) + across, tol, line, 0));
  EXPECT_TRUE(IsPointNearPath(Pt(50) - across / 2, Pt(50) + across / 2, tol, line, 0));
  // Two tolerances away nothing is recorded at all.
  record = SearchSegments(line, Pt(50) - 2 * across, Pt(50) + 2 * across, tol);
  EXPECT_EQ(record.path, kNoHandle);
  EXPECT_EQ(record.parameter, kNoHitParameter);
  FreeHandle(line);
}

TEST(PathHitTest, SegmentParameterFollowsTheCurve) {
  Handle path = NewOpenPath();
  // One cubic from (0, 0) bulging up to (0, 100).
  AddBezierSubPath(path,
                   {{Pt(0), Pt(0)}, {Pt(0), Pt(0)}, {Pt(-50), Pt(0)},
                    {Pt(-50), Pt(100)}, {Pt(0), Pt(100)}, {Pt(0), Pt(100)}},
                   false);
  UpdatePathBounds(path);
  Fixed tol = Pt(2);
  HandleHitRecord start = SearchSegments(path, Pt(-3), Pt(1), tol);
  ASSERT_EQ(start.path, path);
  EXPECT_EQ(start.subPath, 0);
  EXPECT_EQ(start.pointIndex, 0);
  EXPECT_EQ(start.part, 2);
  EXPECT_LT(start.parameter, 0x2000);
  HandleHitRecord end = SearchSegments(path, Pt(-3), Pt(99), tol);
  ASSERT_EQ(end.path, path);
  EXPECT_GT(end.parameter, 0x10000 - 0x2000);
  // The top of the bulge lies at 3/4 of 50 points above the base, at t = 1/2.
  HandleHitRecord middle = SearchSegments(path, Pt(-37) - 0x8000 + 0x4000, Pt(50), tol);
  ASSERT_EQ(middle.path, path);
  EXPECT_NEAR(middle.parameter, 0x8000, 0x400);
  EXPECT_LT(middle.distance, Pt(1));
  EXPECT_TRUE(IsPointNearPath(Pt(-37), Pt(50), tol, path, 0));
  EXPECT_FALSE(IsPointNearPath(Pt(-30), Pt(50), tol, path, 0));
  FreeHandle(path);
}

TEST(PathHitTest, NearestPointOnACurveOfOnePoint) {
  FixedPoint p{Pt(5), Pt(5)};
  BezierCurve curve{p, p, p, p};
  Fixed t = 0, d = 0;
  NearestParamOnCurve(curve, Pt(5), Pt(5) + 0x8000, Pt(1), &t, &d, 14);
  EXPECT_EQ(t, 0x10000);
  EXPECT_EQ(d, 0x8000);
  NearestParamOnCurve(curve, Pt(9), Pt(5), Pt(1), &t, &d, 14);
  EXPECT_EQ(t, kNoHitParameter);
  EXPECT_EQ(d, kNoHitDistance);
}

TEST(PathHitTest, EmptyPathHasNothingNear) {
  Handle path = NewEmptyPath();
  EXPECT_FALSE(IsPointNearPath(0, 0, Pt(5), path, 0));
  FreeHandle(path);
}

}  // namespace
