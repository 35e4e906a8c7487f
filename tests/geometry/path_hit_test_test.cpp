#include <gtest/gtest.h>

#include <cmath>

#include "geometry/paths/path_hit_test.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/tool_state.h"
#include "path_test_support.h"
#include "ui/event_polling.h"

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


// An open curve through three anchors on v = 0 at h = 0, 100 and 200,
// curved and corner everywhere; the middle anchor is selected.
class PathPartSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    savedTool = CurrentTool;
    savedModifiers = EventModifiers;
    CurrentTool = 0;
    EventModifiers = 0;
    path = NewOpenPath();
    AddBezierSubPath(path,
                     {{Pt(0), Pt(0)}, {Pt(0), Pt(0)}, {Pt(-20), Pt(30)},
                      {Pt(-20), Pt(70)}, {Pt(0), Pt(100)}, {Pt(20), Pt(130)},
                      {Pt(20), Pt(170)}, {Pt(0), Pt(200)}, {Pt(0), Pt(200)}},
                     true);
    for (int16_t k = 0; k < 3; ++k) PathSetPointFlags(path, 0, k, 0, kPointFlagsAssign);
    PathSetPointFlags(path, 0, 1, kSelectedPointFlag, kPointFlagsAssign);
    UpdatePathBounds(path);
  }
  void TearDown() override {
    FreeHandle(path);
    CurrentTool = savedTool;
    EventModifiers = savedModifiers;
  }
  HandleHitRecord Search(double v, double h) {
    HandleHitRecord record{};
    record.path = path;
    HitTestPathPart(&record, static_cast<Fixed>(v * 65536), static_cast<Fixed>(h * 65536), tol);
    return record;
  }
  Handle path = kNoHandle;
  Fixed tol = Pt(2);
  int16_t savedTool = 0;
  uint16_t savedModifiers = 0;
};

TEST_F(PathPartSearch, AnchorsControlPointsAndSegments) {
  struct Case {
    const char* what;
    double v, h;
    bool hit;
    int16_t point;
    uint8_t part;
    bool segment;
  } cases[] = {
      {"on the selected anchor", 0, 100, true, 1, 2, false},
      {"on an unselected anchor", 0.5, 199.5, true, 2, 2, false},
      {"its control after", 20, 130, true, 1, 1, false},
      {"its control before", -20, 70, true, 1, 0, false},
      {"a control after of an unselected anchor", -20, 30, false, 0, 0, false},
      {"the middle of the first curve", -15, 50, true, 0, 2, true},
      {"far from everything", 40, 100, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    HandleHitRecord r = Search(c.v, c.h);
    EXPECT_EQ(r.path != kNoHandle && r.distance <= tol, c.hit) << c.what;
    if (!c.hit) continue;
    EXPECT_EQ(r.pointIndex, c.point) << c.what;
    EXPECT_EQ(r.part, c.part) << c.what;
    if (c.segment) EXPECT_NEAR(r.parameter, 0x8000, 0x800) << c.what;
    else EXPECT_EQ(r.parameter, kNoHitParameter) << c.what;
  }
  HandleHitRecord exact = Search(0, 100);
  EXPECT_EQ(exact.distance, 0);
  EXPECT_EQ(exact.subPath, 0);
}

TEST_F(PathPartSearch, AStraightSegmentHidesItsControlPoint) {
  PathSetPointFlags(path, 0, 1, kStraightSegmentFlag, kPointFlagsSet);
  HandleHitRecord r = Search(20, 130);
  EXPECT_FALSE(r.part == 1 && r.distance <= tol);
  EXPECT_EQ(Search(-20, 70).part, 0);  // the curve into the anchor keeps its control
}

TEST_F(PathPartSearch, RetractedControlPointsStandOutTowardsTheirNeighbours) {
  PathSetControlAfter(path, 0, 1, 0, Pt(100));
  PathSetControlBefore(path, 0, 1, 0, Pt(100));
  // Towards the next anchor's control before (20, 170), and the previous
  // anchor's control after (-20, 30), each 2 pt out.
  const double reach = 2 / std::sqrt(20.0 * 20 + 70 * 70);
  HandleHitRecord after = Search(20 * reach, 100 + 70 * reach);
  EXPECT_EQ(after.part, 1);
  EXPECT_LT(after.distance, 0x1000);
  HandleHitRecord before = Search(-20 * reach, 100 - 70 * reach);
  EXPECT_EQ(before.part, 0);
  EXPECT_LT(before.distance, 0x1000);
}

TEST_F(PathPartSearch, ControlAndShiftPullAControlPointOutOfAnAnchor) {
  EventModifiers = kModifierControl | kModifierShift;
  // The last anchor's control after lies on it: it is pulled out opposite
  // its control before, so the two display positions face each other.
  struct Case {
    double v, h;
    uint8_t part;
  } cases[] = {{0, 200, 1}, {0.5, 199.5, 0}, {-0.5, 200.5, 1}};
  for (const Case& c : cases) {
    HandleHitRecord r = Search(c.v, c.h);
    EXPECT_LE(r.distance, tol) << c.v << "," << c.h;
    EXPECT_EQ(r.pointIndex, 2);
    EXPECT_EQ(r.part, c.part) << c.v << "," << c.h;
  }
  // No segment is searched in this mode.
  EXPECT_GT(Search(-15, 50).distance, tol);
}

TEST_F(PathPartSearch, OtherToolsSearchOnlyAPathBeingDrawn) {
  CurrentTool = 2;
  HandleHitRecord r = Search(0, 100);
  EXPECT_EQ(r.subPath, -1);
  EXPECT_EQ(r.distance, tol * 3 / 2);
}

TEST_F(PathPartSearch, EditBoundsTakeInTheControlsOfSelectedAnchors) {
  FixedRect plain, edit;
  ComputeSubPathPointBounds(PathSubPath(path, 0), &plain);
  GetSubPathEditBounds(path, 0, &edit);
  EXPECT_EQ(edit.top, Pt(-20));
  EXPECT_EQ(edit.bottom, Pt(20));
  EXPECT_LE(edit.left, plain.left);
  GetPathEditBounds(path, &edit);
  EXPECT_EQ(edit.top, Pt(-20));
}

TEST_F(PathPartSearch, AClosedPathWrapsToItsLastAnchorBeforeTheFirst) {
  // A closed triangle of curves whose last anchor repeats the first: anchor
  // 0's control before belongs to the curve from anchor 2, whose straight
  // bit hides it.
  Handle closed = NewEmptyPath();
  AddBezierSubPath(closed,
                   {{Pt(-20), Pt(-10)}, {Pt(0), Pt(0)}, {Pt(-20), Pt(10)},
                    {Pt(-10), Pt(90)}, {Pt(0), Pt(100)}, {Pt(10), Pt(110)},
                    {Pt(90), Pt(60)}, {Pt(100), Pt(50)}, {Pt(90), Pt(40)},
                    {Pt(-20), Pt(-10)}, {Pt(0), Pt(0)}, {Pt(-20), Pt(10)}},
                   true);
  for (int16_t k = 0; k < 4; ++k) PathSetPointFlags(closed, 0, k, 0, kPointFlagsAssign);
  PathSetPointFlags(closed, 0, 0, kSelectedPointFlag, kPointFlagsAssign);
  UpdatePathBounds(closed);
  HandleHitRecord r{};
  r.path = closed;
  HitTestPathPart(&r, Pt(-20), Pt(-10), tol);
  EXPECT_EQ(r.pointIndex, 0);
  EXPECT_EQ(r.part, 0);
  EXPECT_LE(r.distance, tol);
  PathSetPointFlags(closed, 0, 2, kStraightSegmentFlag, kPointFlagsAssign);
  r = HandleHitRecord{};
  r.path = closed;
  HitTestPathPart(&r, Pt(-20), Pt(-10), tol);
  EXPECT_FALSE(r.part == 0 && r.distance <= tol);
  FreeHandle(closed);
}

TEST(PathPartSearchTies, TheFirstOfTwoEqualCandidatesStays) {
  Handle path = NewOpenPath();
  AddPolygonSubPath(path, {{Pt(0), Pt(0)}, {Pt(0), Pt(4)}});
  UpdatePathBounds(path);
  HandleHitRecord r{};
  r.path = path;
  HitTestPathPart(&r, 0, Pt(2), Pt(3));
  EXPECT_EQ(r.pointIndex, 0);
  EXPECT_EQ(r.part, 2);
  EXPECT_EQ(r.distance, Pt(2));
  FreeHandle(path);
}

}  // namespace
