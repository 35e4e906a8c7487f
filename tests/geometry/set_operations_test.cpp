#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "geometry/clip/clip_engine.h"
#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_segments.h"
#include "geometry/paths/path_set_operations.h"
#include "path_test_support.h"

namespace {

FixedRect Rect(int top, int left, int bottom, int right) { return {Pt(top), Pt(left), Pt(bottom), Pt(right)}; }

// A clockwise polygon path from corner points (v, h in points), closed.
Handle Polygon(std::initializer_list<std::pair<int, int>> corners) {
  Handle path = NewOpenPath();
  int16_t index = PathAddSubPath(path, 0);
  std::vector<FixedPoint> p;
  for (auto [v, h] : corners) p.push_back({Pt(v), Pt(h)});
  p.push_back(p.front());
  for (const FixedPoint& q : p) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
  PathData(path)->flags |= kPathClosed;
  return path;
}

FixedRect Bounds(Handle path) {
  FixedRect r;
  GetPathBounds(path, &r);
  return r;
}

int Corners(Handle path, int16_t index) { return PathSubPath(path, index)->pointCount - 1; }

double Area(Handle path) { return static_cast<double>(PathSignedArea(path)) / 4294967296.0; }

class SetOperations : public ::testing::Test {
 protected:
  void TearDown() override {
    for (Handle h : owned_) FreeHandle(h);
  }
  Handle Own(Handle h) {
    owned_.push_back(h);
    return h;
  }
  std::vector<Handle> owned_;
};

TEST_F(SetOperations, RectangleShortcuts) {
  Handle a = Own(NewRectPath(Rect(0, 0, 100, 100)));
  Handle b = Own(NewRectPath(Rect(0, 0, 50, 100)));
  Handle r = Own(NewEmptyPath());
  EXPECT_TRUE(PathSubtract(a, b, r));
  EXPECT_TRUE(IsPathRectangle(r));
  EXPECT_EQ(Bounds(r), Rect(50, 0, 100, 100));
  EXPECT_FALSE(PathSubtract(a, a, r));
  EXPECT_EQ(PathData(r)->subPathCount, 0);

  Handle c = Own(NewRectPath(Rect(0, 0, 10, 20)));
  Handle d = Own(NewRectPath(Rect(0, 10, 10, 30)));
  EXPECT_TRUE(PathUnion(c, d, r));
  EXPECT_TRUE(IsPathRectangle(r));
  EXPECT_EQ(Bounds(r), Rect(0, 0, 10, 30));
}

TEST_F(SetOperations, DisjointOperandsNeverReachTheEngine) {
  Handle a = Own(Polygon({{0, 0}, {0, 10}, {10, 10}}));
  Handle b = Own(Polygon({{20, 20}, {20, 30}, {30, 30}}));
  Handle r = Own(NewEmptyPath());
  EXPECT_TRUE(PathSubtract(a, b, r));
  EXPECT_TRUE(PathsHaveEqualPoints(r, a));
  EXPECT_FALSE(PathIntersect(a, b, r));
  EXPECT_TRUE(PathUnion(a, b, r));
  EXPECT_EQ(PathData(r)->subPathCount, 2);
  EXPECT_TRUE(PathExclusiveOr(a, b, r));
  EXPECT_EQ(PathData(r)->subPathCount, 2);
}

TEST_F(SetOperations, HolePunchWithItsMargin) {
  Handle a = Own(NewRectPath(Rect(0, 0, 100, 100)));
  Handle inner = Own(Polygon({{40, 40}, {40, 60}, {60, 60}}));
  Handle r = Own(NewEmptyPath());
  ASSERT_TRUE(PathSubtract(a, inner, r));
  ASSERT_EQ(PathData(r)->subPathCount, 2);
  EXPECT_EQ(PathData(r)->flags & 0x1040, 0x1040);
  EXPECT_DOUBLE_EQ(Area(r), 100.0 * 100 - 200);
  // The inset shortcut: a rectangle covering a shape within 17 units gives the shape.
  Handle near = Own(Polygon({{0, 0}, {0, 100}, {100, 100}}));
  EXPECT_TRUE(PathIntersect(a, near, r));
  EXPECT_TRUE(PathsHaveEqualPoints(r, near));
}

TEST_F(SetOperations, SquaresOverlappingAtACorner) {
  Handle a = Own(NewRectPath(Rect(0, 0, 10, 10)));
  Handle b = Own(NewRectPath(Rect(5, 5, 15, 15)));
  Handle r = Own(NewEmptyPath());
  ASSERT_TRUE(PathIntersect(a, b, r));
  ASSERT_EQ(PathData(r)->subPathCount, 1);
  EXPECT_EQ(Corners(r, 0), 4);
  EXPECT_DOUBLE_EQ(Area(r), 25.0);

  ASSERT_TRUE(PathUnion(a, b, r));
  ASSERT_EQ(PathData(r)->subPathCount, 1);
  EXPECT_EQ(Corners(r, 0), 8);
  EXPECT_DOUBLE_EQ(Area(r), 175.0);

  ASSERT_TRUE(PathSubtract(a, b, r));
  ASSERT_EQ(PathData(r)->subPathCount, 1);
  EXPECT_EQ(Corners(r, 0), 6);
  EXPECT_DOUBLE_EQ(Area(r), 75.0);

  ASSERT_TRUE(PathExclusiveOr(a, b, r));
  ASSERT_EQ(PathData(r)->subPathCount, 2);
  EXPECT_DOUBLE_EQ(Area(r), 150.0);
  EXPECT_EQ(PathData(r)->flags & 0x1040, 0x1040);
}

TEST_F(SetOperations, SharedSideRunningOppositeWays) {
  // An L shape and the square that fills its notch share two sides.
  Handle l = Own(Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 20}, {20, 20}, {20, 0}}));
  Handle sq = Own(NewRectPath(Rect(0, 10, 10, 20)));
  Handle r = Own(NewEmptyPath());
  ASSERT_TRUE(PathUnion(l, sq, r));
  ASSERT_EQ(PathData(r)->subPathCount, 1);
  EXPECT_EQ(Bounds(r), Rect(0, 0, 20, 20));
  EXPECT_DOUBLE_EQ(Area(r), 400.0);
  EXPECT_FALSE(PathIntersect(l, sq, r));
  ASSERT_TRUE(PathSubtract(l, sq, r));
  EXPECT_DOUBLE_EQ(Area(r), 300.0);
  EXPECT_EQ(Corners(r, 0), 6);
}

TEST_F(SetOperations, AnswersWithoutAResult) {
  Handle a = Own(NewRectPath(Rect(0, 0, 10, 10)));
  Handle b = Own(NewRectPath(Rect(5, 5, 15, 15)));
  Handle corner = Own(NewRectPath(Rect(10, 10, 20, 20)));
  EXPECT_TRUE(PathIntersect(a, b, kNoHandle));
  EXPECT_FALSE(PathIntersect(a, corner, kNoHandle));  // touching only at a corner
  EXPECT_FALSE(PathsCoverSameArea(a, b));
  EXPECT_TRUE(PathsCoverSameArea(a, a));
  EXPECT_TRUE(PathIntersectsRect(Rect(8, 8, 9, 9), b));
}

TEST_F(SetOperations, ShapeInsideAShapeBecomesAHole) {
  Handle a = Own(Polygon({{0, 0}, {0, 20}, {20, 20}, {20, 10}, {30, 0}}));
  Handle b = Own(Polygon({{5, 5}, {5, 10}, {10, 10}, {10, 5}}));
  Handle r = Own(NewEmptyPath());
  ASSERT_TRUE(PathSubtract(a, b, r));
  ASSERT_EQ(PathData(r)->subPathCount, 2);
  EXPECT_DOUBLE_EQ(Area(r), Area(a) - 25);
  ASSERT_TRUE(PathIntersect(a, b, r));
  EXPECT_TRUE(PathsCoverSameArea(r, b));
}

TEST_F(SetOperations, TouchQueryEndsEarly) {
  // b's corner lies on the inside of a's top edge.
  Handle a = Own(Polygon({{0, 0}, {0, 20}, {20, 20}, {20, 0}}));
  Handle b = Own(Polygon({{0, 10}, {-10, 20}, {-10, 0}}));
  ClipEngine().queryMode = kClipTestTouch;
  bool touch = false;
  ASSERT_EQ(BuildClipArrangement(a, b, &touch), 0);
  EXPECT_TRUE(touch);
  bool empty = false;
  TraceClipResult(0, kNoHandle, &empty);
  EXPECT_EQ(ClipEngine().busy, 0);
  UnlockHandle(a);
  UnlockHandle(b);
  // Without a result the touch alone answers.
  EXPECT_TRUE(PathIntersect(a, b, kNoHandle));
}

TEST_F(SetOperations, BezierRectangleResultComesBackAsAPolygon) {
  Handle a = Own(NewEmptyPath());
  int16_t index = PathAddSubPath(a, kSubPathBezier);
  PathData(a)->flags &= ~kPathClosed;
  for (FixedPoint q : std::vector<FixedPoint>{{Pt(10), 0}, {0, 0}, {0, Pt(10)}, {Pt(10), Pt(10)}, {Pt(10), 0}})
    PathInsertPoint(a, index, -1, 0, q.v, q.h, q.v, q.h, q.v, q.h);
  PathData(a)->flags |= kPathClosed;
  Handle b = Own(NewRectPath(Rect(5, -5, 15, 15)));
  Handle r = Own(NewEmptyPath());
  ASSERT_TRUE(PathSubtract(a, b, r));
  ASSERT_EQ(PathData(r)->subPathCount, 1);
  EXPECT_FALSE(IsBezierSubPath(PathSubPath(r, 0)));
  EXPECT_EQ(PathSubPath(r, 0)->pointCount, 5);
  EXPECT_TRUE(PathData(r)->flags & kPathIsRectangle);
  EXPECT_EQ(Bounds(r), Rect(0, 0, 5, 10));
}

TEST_F(SetOperations, ClipTablesReleased) {
  Handle a = Own(NewRectPath(Rect(0, 0, 10, 10)));
  Handle b = Own(Polygon({{5, 5}, {5, 15}, {15, 15}, {15, 5}, {10, 2}}));
  Handle r = Own(NewEmptyPath());
  PathUnion(a, b, r);
  int32_t before = CountLiveHandles();
  EXPECT_GT(ClipTablesSize(), 0);
  ReleaseClipTables();
  EXPECT_EQ(ClipTablesSize(), 0);
  EXPECT_LT(CountLiveHandles(), before);
  EXPECT_EQ(ClipEngine().busy, 0);
  ReleaseClipTables();  // nothing left to free
  PathUnion(a, b, r);   // tables come back on demand
  EXPECT_DOUBLE_EQ(Area(r), Area(a) + Area(b) - 25 - 7.5);
}

TEST_F(SetOperations, MemoryFailuresLeaveWellFormedResults) {
  Handle a = Own(NewRectPath(Rect(0, 0, 10, 10)));
  Handle b = Own(Polygon({{5, 5}, {5, 15}, {15, 15}, {15, 5}, {10, 2}}));
  Handle copyA = Own(NewEmptyPath()), copyB = Own(NewEmptyPath());
  PathCopyInto(a, copyA);
  PathCopyInto(b, copyB);
  for (int64_t step = 0; step < 40; ++step) {
    ReleaseClipTables();
    Handle r = NewEmptyPath();
    FailAllocationsAfter(step, 1);
    PathUnion(a, b, r);
    StopFailingAllocations();
    EXPECT_EQ(ValidatePathRecord(r), 0) << step;
    EXPECT_EQ(ClipEngine().busy, 0) << step;
    EXPECT_FALSE(IsHandleLocked(a) || IsHandleLocked(b)) << step;
    FreeHandle(r);
  }
  EXPECT_TRUE(PathsHaveEqualPoints(a, copyA));  // the operands keep their geometry
  EXPECT_TRUE(PathsHaveEqualPoints(b, copyB));
}

// A result that cannot grow where it lies is built aside and copied in: one
// refused allocation costs nothing when the next is granted.
TEST_F(SetOperations, AResultThatCannotGrowInPlaceIsBuiltAside) {
  Handle a = Own(Polygon({{0, 0}, {0, 12}, {12, 12}, {12, 0}, {6, -3}}));
  Handle b = Own(Polygon({{5, 5}, {5, 15}, {15, 15}, {15, 5}, {10, 2}}));
  bool (*ops[])(Handle, Handle, Handle) = {PathIntersect, PathUnion, PathExclusiveOr};
  for (auto op : ops) {
    Handle expected = Own(NewEmptyPath());
    op(a, b, expected);  // also leaves the engine's tables in place
    Handle r = Own(NewEmptyPath());
    FailAllocationsAfter(0, 1);
    op(a, b, r);
    StopFailingAllocations();
    EXPECT_EQ(PathBytes(r), PathBytes(expected));
    EXPECT_EQ(ClipEngine().busy, 0);
  }
}

// A result path of its own is traced into directly: it comes out with the
// bytes of the result given in an operand's place, whatever it held and
// whether or not it was locked.
TEST_F(SetOperations, ResultOfItsOwnHasTheBytesOfAResultInAnOperand) {
  Handle a = Own(Polygon({{0, 0}, {0, 12}, {12, 12}, {12, 0}, {6, -3}}));
  Handle b = Own(Polygon({{5, 5}, {5, 15}, {15, 15}, {15, 5}, {10, 2}}));
  Handle hole = Own(Polygon({{7, 7}, {7, 9}, {9, 9}, {9, 7}}));
  ReversePath(hole);
  Handle holed = Own(NewEmptyPath());
  ConcatenatePaths(b, hole, holed);
  bool (*ops[])(Handle, Handle, Handle) = {PathIntersect, PathUnion, PathExclusiveOr, PathSubtract};
  for (Handle other : {b, holed})
    for (int m = 0; m < 4; ++m)
      for (bool locked : {false, true}) {
        Handle inA = Own(NewEmptyPath());
        PathCopyInto(a, inA);
        ops[m](inA, other, inA);
        Handle own = Own(NewRectPath(Rect(40, 40, 90, 70)));  // held something else
        if (locked) LockHandle(own);
        ops[m](a, other, own);
        EXPECT_EQ(IsHandleLocked(own), locked) << m;
        if (locked) UnlockHandle(own);
        EXPECT_EQ(PathBytes(own), PathBytes(inA)) << m << " " << locked;
        EXPECT_EQ(ValidatePathRecord(own), 0) << m;
      }
}

// A rectangle less a rectangle made from the two rectangles is, byte for
// byte, what PathSubtract leaves in the first one's path, and answers the
// same; where it cannot say without the engine it leaves the result alone.
TEST_F(SetOperations, RectLessRectIsTheSubtractionOfTheRectanglesPaths) {
  const FixedRect a = Rect(10, 20, 110, 220);
  struct Case {
    const char* name;
    FixedRect b;
  };
  const Case cases[] = {
      {"hole well inside", Rect(30, 40, 90, 200)},
      {"hole 17 units in", {a.top + 17, a.left + 17, a.bottom - 17, a.right - 17}},
      {"hole 16 units in at one side", {a.top + 17, a.left + 16, a.bottom - 17, a.right - 17}},
      {"hole 15 units out", {a.top + 17, a.left + 17, a.bottom - 17, a.right + 15}},
      {"the same", a},
      {"covering within 17", {a.top + 17, a.left - 5, a.bottom - 17, a.right + 17}},
      {"top taken", Rect(0, 0, 50, 300)},
      {"bottom taken", Rect(60, 20, 200, 220)},
      {"left taken", Rect(10, 0, 110, 100)},
      {"right taken", Rect(0, 150, 120, 220)},
      {"apart", Rect(200, 300, 250, 350)},
      {"apart by 16", {a.bottom + 16, a.left, a.bottom + 100, a.right}},
      {"apart by 17", {a.bottom + 17, a.left, a.bottom + 100, a.right}},
      {"corner overlap", Rect(80, 200, 150, 300)},
      {"across the middle", Rect(50, 0, 60, 300)},
  };
  const auto check = [&](const FixedRect& outer, const FixedRect& b, const std::string& name) {
    Handle inPlace = Own(NewRectPath(outer));
    Handle bPath = Own(NewRectPath(b));
    const bool answer = PathSubtract(inPlace, bPath, inPlace);
    Handle made = Own(NewEmptyPath());
    const std::vector<uint8_t> before = PathBytes(made);
    const int fast = RectLessRect(outer, b, made);
    if (fast < 0) {
      EXPECT_EQ(PathBytes(made), before) << name;
      return fast;
    }
    EXPECT_EQ(fast == 1, answer) << name;
    EXPECT_EQ(PathBytes(made), PathBytes(inPlace)) << name;
    EXPECT_EQ(ValidatePathRecord(made), 0) << name;
    return fast;
  };
  for (const Case& c : cases) check(a, c.b, c.name);
  EXPECT_EQ(check(a, cases[0].b, "punch"), 1);
  EXPECT_EQ(check(a, cases[4].b, "same"), 0);
  EXPECT_EQ(check(a, cases[13].b, "engine"), -1);
  // Rectangles at random on a small grid, so that edges often coincide or
  // lie within the tolerance of each other.
  std::mt19937 random(23);
  std::uniform_int_distribution<int> cell(0, 24);
  const auto edge = [&] { return Pt(4) * cell(random) + (cell(random) % 5 - 2) * 9; };
  for (int k = 0; k < 3000; ++k) {
    Fixed t = edge(), b = edge(), l = edge(), r = edge();
    if (t > b) std::swap(t, b);
    if (l > r) std::swap(l, r);
    Fixed t2 = edge(), b2 = edge(), l2 = edge(), r2 = edge();
    if (t2 > b2) std::swap(t2, b2);
    if (l2 > r2) std::swap(l2, r2);
    const FixedRect outer{t, l, b, r}, cut{t2, l2, b2, r2};
    if (IsFixedRectEmpty(outer) || IsFixedRectEmpty(cut)) {
      Handle made = Own(NewEmptyPath());
      EXPECT_EQ(RectLessRect(outer, cut, made), -1);
      continue;
    }
    check(outer, cut, "random " + std::to_string(k));
  }
}

// Without the memory for the punched path the result is left as it was and
// the caller asked to let PathSubtract answer, as for the engine's cases.
TEST_F(SetOperations, RectLessRectWithoutMemoryLeavesTheResultAlone) {
  const FixedRect a = Rect(10, 20, 110, 220), hole = Rect(30, 40, 90, 200);
  Handle made = Own(NewEmptyPath());
  const std::vector<uint8_t> before = PathBytes(made);
  FailAllocationsAfter(0);
  const int fast = RectLessRect(a, hole, made);
  StopFailingAllocations();
  EXPECT_EQ(fast, -1);
  EXPECT_EQ(PathBytes(made), before);
}

TEST_F(SetOperations, CrossingNextToACornerMakesNoSliver) {
  // b's side passes 8 units beside a's corner: the crossing uses the corner.
  Handle a = Own(NewRectPath(Rect(0, 0, 10, 10)));
  Handle b = Own(Polygon({{5, 5}, {5, 20}, {20, 20}, {20, 5}}));
  PathData(b)->flags &= ~kPathClosed;
  SubPathPoints(PathSubPath(b, 0))[1].h = Pt(10) + 8;
  SubPathPoints(PathSubPath(b, 0))[2].h = Pt(10) + 8;
  PathData(b)->flags |= kPathClosed;
  InvalidatePathCache(b, -1);
  Handle r = Own(NewEmptyPath());
  ASSERT_TRUE(PathIntersect(a, b, r));
  ASSERT_EQ(PathData(r)->subPathCount, 1);
  EXPECT_EQ(Corners(r, 0), 4);
}

// One operation through the engine as the set operations drive it, the
// trace mode told to the arrangement or not: the result's bytes, or for a
// query without a result whether the operands touch and whether the result
// would be empty.
std::vector<uint8_t> EngineResult(int16_t mode, Handle a, Handle b, bool withResult, bool modeKnown) {
  ClipEngineState& s = ClipEngine();
  s.queryMode = withResult ? kClipBuildResult : kClipTestTouch;
  Handle result = withResult ? NewEmptyPath() : kNoHandle;
  bool touch = false, empty = true;
  int16_t err = BuildClipArrangement(a, b, &touch, modeKnown ? mode : -1);
  EXPECT_EQ(err, 0);
  if (s.selectedFor >= 0) {
    // The count the trace takes its room from.
    int32_t selected = 0;
    for (int16_t i = 0; i < s.edgeCount; ++i) selected += (ClipEdges()[i].flags & kEdgeSelected) != 0;
    EXPECT_EQ(s.selectedEdges, selected);
  }
  if (!withResult && !touch) s.queryMode = kClipTestEmpty;
  TraceClipResult(mode, result, &empty);
  if (IsHandleLocked(a)) UnlockHandle(a);
  if (IsHandleLocked(b)) UnlockHandle(b);
  std::vector<uint8_t> bytes{static_cast<uint8_t>(touch), static_cast<uint8_t>(empty)};
  if (result) {
    bytes = PathBytes(result);
    FreeHandle(result);
  }
  return bytes;
}

// The edges the classification selects for a mode it was told are those the
// trace would select itself: the same results and answers for every mode, on
// small random polygons on a coarse grid (shared and repeated vertices,
// collinear overlaps, touching corners, self-crossings) and on larger ones
// with many crossings, where the questions are asked together.
TEST(ClipEngine, EdgesSelectedWhileClassifyingGiveTheTracesOwnSelection) {
  std::mt19937 rng(4711);
  for (int round = 0; round < 1500; ++round) {
    const bool many = round % 3 == 2;
    const int grid = many ? 12 : 5;
    auto polygon = [&] {
      std::uniform_int_distribution<int> corners(3, many ? 24 : 7), at(0, grid);
      Handle path = NewOpenPath();
      int16_t index = PathAddSubPath(path, 0);
      std::vector<FixedPoint> p;
      for (int k = corners(rng); k > 0; --k) {
        // Now and then a point a hair off the grid: near-parallel edges and near-shared vertices.
        Fixed nudge = rng() % 7 == 0 ? static_cast<Fixed>(rng() % 41) - 20 : 0;
        p.push_back({Pt(at(rng)) + nudge, Pt(at(rng))});
        if (rng() % 9 == 0) p.push_back(p.back());  // a repeated point
      }
      p.push_back(p.front());
      for (const FixedPoint& q : p) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
      PathData(path)->flags |= kPathClosed;
      return path;
    };
    Handle a = polygon();
    Handle b = round % 5 == 0 ? NewRectPath(Rect(1, 1, grid - 1, grid - 1)) : polygon();
    for (int16_t mode = 0; mode < 4; ++mode)
      for (bool withResult : {true, false})
        EXPECT_EQ(EngineResult(mode, a, b, withResult, true), EngineResult(mode, a, b, withResult, false))
            << "round " << round << " mode " << mode << " result " << withResult;
    FreeHandle(a);
    FreeHandle(b);
  }
}

// Pieces of two cut edges that meet at the cut are passed over without the
// segment test only where that test would find the cut alone: never within
// the slope tolerance (about 0.175 degrees), where nearly parallel pieces
// must still be merged, and for any length, direction and end order.
TEST(ClipEngine, PiecesMeetingAtTheirCutArePassedOverOnlyWhereTheSegmentTestFindsTheCut) {
  const double degrees[] = {0.01, 0.1, 0.17, 0.176, 0.2, 0.25, 0.28, 0.3, 0.35, 0.5, 2, 30, 90, 179.5, 179.9, 179.99};
  const double lengths[] = {0.01, 0.5, 1, 3, 200, 5000};
  int skipped = 0;
  for (double deg : degrees)
    for (double la : lengths)
      for (double lb : {1.0, 7.0, 900.0})
        for (double start : {0.0, 0.4, 1.7, 2.9, 4.4})
          for (int order = 0; order < 4; ++order) {
            // Both leave the shared point `at`, a at `start` radians, b turned by `deg`.
            FixedPoint at{Pt(300) + 12345, Pt(-200) + 777};
            double tb = start + deg * M_PI / 180;
            FixedPoint pa{at.v + static_cast<Fixed>(std::lround(la * 65536 * std::sin(start))),
                          at.h + static_cast<Fixed>(std::lround(la * 65536 * std::cos(start)))};
            FixedPoint pb{at.v + static_cast<Fixed>(std::lround(lb * 65536 * std::sin(tb))),
                          at.h + static_cast<Fixed>(std::lround(lb * 65536 * std::cos(tb)))};
            FixedPoint a0 = order & 1 ? pa : at, a1 = order & 1 ? at : pa;
            FixedPoint b0 = order & 2 ? pb : at, b1 = order & 2 ? at : pb;
            if (!ClipSegmentsMeetOnlyAtSharedEnd(a0, a1, b0, b1, at)) {
              // Within the tolerance, and for pieces under a point, the test always runs.
              EXPECT_FALSE(deg >= 0.35 && deg <= 179.65 && la >= 1.01 && lb >= 1.01) << deg << " " << la << " " << lb;
              continue;
            }
            ++skipped;
            EXPECT_TRUE(deg > 0.175 && deg < 179.825) << deg;
            FixedPoint p{};
            ASSERT_EQ(IntersectSegments(a0.v, a0.h, a1.v, a1.h, b0.v, b0.h, b1.v, b1.h, &p), 1)
                << deg << " " << la << " " << lb << " " << start << " " << order;
            EXPECT_EQ(p, at) << deg << " " << la << " " << lb << " " << start << " " << order;
          }
  EXPECT_GT(skipped, 1000);
}

// Segments taken for clear of parallel skip the slope test of the segment
// intersection: they never lie within its tolerance, and the answer and the
// crossing are the full test's, for crossings anywhere along either segment,
// touching ends, misses and every length and angle about the tolerance.
TEST(ClipEngine, SegmentsClearOfParallelCrossWhereTheFullSegmentTestSays) {
  const double degrees[] = {0.05, 0.17, 0.176, 0.2, 0.26, 0.28, 0.29, 0.3, 0.4, 1, 7, 45, 90, 135, 179.7, 179.75, 179.9};
  const double lengths[] = {0.2, 1, 1.01, 4, 130, 3000};
  const double along[] = {-0.3, 0, 0.001, 0.5, 0.999, 1, 1.4};
  int clear = 0, crossings = 0;
  for (double deg : degrees)
    for (double la : lengths)
      for (double lb : {1.0, 1.5, 60.0, 20000.0})
        for (double t : along)
          for (double start : {0.0, 0.7, 2.2, 4.0}) {
            // a from a0 at `start` radians; b through the point t along a (0.37 of the
            // way along b), turned by `deg`.
            double ta = start, tb = start + deg * M_PI / 180;
            FixedPoint a0{Pt(-300) + 4321, Pt(700) + 99};
            FixedPoint a1{a0.v + static_cast<Fixed>(std::lround(la * 65536 * std::sin(ta))),
                          a0.h + static_cast<Fixed>(std::lround(la * 65536 * std::cos(ta)))};
            double cv = a0.v + t * (a1.v - a0.v), ch = a0.h + t * (a1.h - a0.h);
            FixedPoint b0{static_cast<Fixed>(std::lround(cv - 0.37 * lb * 65536 * std::sin(tb))),
                          static_cast<Fixed>(std::lround(ch - 0.37 * lb * 65536 * std::cos(tb)))};
            FixedPoint b1{static_cast<Fixed>(std::lround(cv + 0.63 * lb * 65536 * std::sin(tb))),
                          static_cast<Fixed>(std::lround(ch + 0.63 * lb * 65536 * std::cos(tb)))};
            if (!ClipSegmentsClearOfParallel(a0, a1, b0, b1)) {
              // Beyond 2^29 units (8,192 points) the test always runs too.
              EXPECT_FALSE(deg >= 0.3 && deg <= 179.7 && la >= 1.01 && lb >= 1.01 && lb < 8000)
                  << deg << " " << la << " " << lb;
              continue;
            }
            ++clear;
            EXPECT_TRUE(deg > 0.175 && deg < 179.825) << deg;
            FixedPoint full{}, quick{};
            int expected = IntersectSegments(a0.v, a0.h, a1.v, a1.h, b0.v, b0.h, b1.v, b1.h, &full);
            int answer = IntersectSegmentsClearOfParallel(a0.v, a0.h, a1.v, a1.h, b0.v, b0.h, b1.v, b1.h, &quick);
            ASSERT_EQ(answer, expected) << deg << " " << la << " " << lb << " " << t << " " << start;
            if (expected == 1) {
              ++crossings;
              EXPECT_EQ(quick, full) << deg << " " << la << " " << lb << " " << t << " " << start;
            }
          }
  EXPECT_GT(clear, 2000);
  EXPECT_GT(crossings, 1000);
}

// A crossing of segments clear of parallel is kept without measuring it
// against both lines when its cut fraction bounds its error: span / d32 + 1
// per coordinate, so that within (|dh| + |dv|) <= 13 d32 it lies within 15
// units of both lines, for long and short segments at any angle.
TEST(ClipEngine, ClearCrossingsWithinTheirCutBoundLieOnBothLines) {
  uint64_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  auto distanceTimesLength = [](FixedPoint p, FixedPoint q0, FixedPoint q1) {
    __int128 dh = int64_t{q1.h} - q0.h, dv = int64_t{q1.v} - q0.v;
    __int128 cross = dh * (int64_t{p.v} - q0.v) - dv * (int64_t{p.h} - q0.h);
    return std::make_pair(cross < 0 ? -cross : cross, dh * dh + dv * dv);
  };
  int bounded = 0;
  for (int i = 0; i < 20000; ++i) {
    // 1 to 10,000 points long, so that every end stays inside the coordinate range.
    double la = std::pow(10.0, 4 * next()) * 65536, lb = std::pow(10.0, 4 * next()) * 65536;
    double ta = 2 * M_PI * next(), tb = ta + 0.01 + (M_PI - 0.02) * next();
    double t = next(), u = next();
    FixedPoint a0{Pt(200) + static_cast<Fixed>(next() * 65536), Pt(-100) + static_cast<Fixed>(next() * 65536)};
    FixedPoint a1{a0.v + static_cast<Fixed>(std::lround(la * std::sin(ta))),
                  a0.h + static_cast<Fixed>(std::lround(la * std::cos(ta)))};
    double cv = a0.v + t * (a1.v - a0.v), ch = a0.h + t * (a1.h - a0.h);
    FixedPoint b0{static_cast<Fixed>(std::lround(cv - u * lb * std::sin(tb))),
                  static_cast<Fixed>(std::lround(ch - u * lb * std::cos(tb)))};
    FixedPoint b1{static_cast<Fixed>(std::lround(cv + (1 - u) * lb * std::sin(tb))),
                  static_cast<Fixed>(std::lround(ch + (1 - u) * lb * std::cos(tb)))};
    if (!ClipSegmentsClearOfParallel(a0, a1, b0, b1)) continue;
    FixedPoint p{};
    if (IntersectSegmentsClearOfParallel(a0.v, a0.h, a1.v, a1.h, b0.v, b0.h, b1.v, b1.h, &p) != 1) continue;
    int64_t adh = int64_t{a1.h} - a0.h, adv = int64_t{a1.v} - a0.v;
    int64_t bdh = int64_t{b1.h} - b0.h, bdv = int64_t{b1.v} - b0.v;
    int64_t wh = int64_t{a0.h} - b0.h, wv = int64_t{a0.v} - b0.v;
    int64_t d = adh * bdv - adv * bdh, na = bdh * wv - bdv * wh;
    if (d < 0) d = -d, na = -na;
    int64_t d32 = 0;
    if (adv == 0 || bdh == 0 || adh == 0 || bdv == 0) continue;
    ASSERT_EQ(SegmentPointAlong(a0.v, a0.h, a1.v, a1.h, na, d, &d32), p) << i;
    if (std::abs(adh) + std::abs(adv) > 13 * d32) continue;
    ++bounded;
    for (auto [q0, q1] : {std::make_pair(a0, a1), std::make_pair(b0, b1)}) {
      auto [cross, length2] = distanceTimesLength(p, q0, q1);
      EXPECT_LE(cross * cross, 225 * length2) << i << " " << la << " " << lb << " " << ta << " " << tb;
    }
  }
  EXPECT_GT(bounded, 10000);
}

// The touching-vertex pass is passed over only where it would find nothing.
// a spans the box 0 ... 400 points, so that the engine's bucket cells meet at
// 100, 200 and 300 points; b's corners lie on or beside a's sides (often
// where a side crosses a line between cells, or next to a corner): in half
// the rounds a few units beside them, in the others beyond the walk's reach
// or anywhere in the box. Running the pass all the same, it cuts nothing
// wherever the walk vouched for it, the results are those it gives when
// passed over, and elsewhere it finds the touches the corners make.
TEST(ClipEngine, TouchingVertexPassIsPassedOverOnlyWhereItWouldFindNothing) {
  TouchingPassCheck& check = ClipTouchingPassCheck();
  check = {};
  std::mt19937 rng(20261231);
  std::uniform_real_distribution<double> u(0, 1);
  std::uniform_int_distribution<int> units(-5, 5), corners(3, 6), kind(0, 7), beyond(2000, 8000);
  auto closed = [](std::vector<FixedPoint> p) {
    Handle path = NewOpenPath();
    int16_t index = PathAddSubPath(path, 0);
    p.push_back(p.front());
    for (const FixedPoint& q : p) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
    PathData(path)->flags |= kPathClosed;
    NormalizePath(&path, kNormalizeEvenOdd, false, true);
    return path;
  };
  auto fixed = [](double points) { return static_cast<Fixed>(std::lround(points * 65536)); };
  auto bothWays = [&](Handle ha, Handle hb, int round) {
    for (bool (*operation)(Handle, Handle, Handle) : {PathUnion, PathIntersect}) {
      std::vector<uint8_t> results[2];
      for (bool always : {false, true}) {
        check.always = always;
        Handle r = NewEmptyPath();
        operation(ha, hb, r);
        results[always] = PathBytes(r);
        FreeHandle(r);
      }
      EXPECT_EQ(results[0], results[1]) << round;
    }
    check.always = false;
  };
  {
    // A corner of b a unit from a side of a hole in a, across the line
    // between two cells: the walk never tests the two, whose edges each lie
    // in one cell, and the pass finds the touch.
    Handle ha = NewOpenPath();
    AddPolygonSubPath(ha, {{Pt(0), Pt(200)}, {Pt(200), Pt(400)}, {Pt(400), Pt(200)}, {Pt(200), Pt(0)}, {Pt(0), Pt(200)}});
    AddPolygonSubPath(ha, {{Pt(140), Pt(200)}, {Pt(160), Pt(200)}, {Pt(150), Pt(210)}, {Pt(140), Pt(200)}});
    PathData(ha)->flags |= kPathClosed;
    Handle hb = closed({{Pt(150), Pt(200) - 1}, {Pt(155), Pt(190)}, {Pt(145), Pt(190)}});
    bothWays(ha, hb, -1);
    EXPECT_EQ(check.vouchedButCut, 0);
    EXPECT_EQ(check.cutUnvouched, 2);
    FreeHandle(ha);
    FreeHandle(hb);
  }
  for (int round = 0; round < 3000; ++round) {
    // A corner on each side of the box, clockwise on the page.
    const std::vector<FixedPoint> a = {{0, fixed(20 + 360 * u(rng))},
                                       {fixed(20 + 360 * u(rng)), Pt(400)},
                                       {Pt(400), fixed(20 + 360 * u(rng))},
                                       {fixed(20 + 360 * u(rng)), 0}};
    std::vector<FixedPoint> b;
    const bool touching = round % 2 == 0;
    for (int n = corners(rng), k = 0; k < n; ++k) {
      // One corner beside each side at most: two beside one side would make a
      // side of b run along it.
      if (k >= 4) {
        b.push_back({fixed(20 + 360 * u(rng)), fixed(20 + 360 * u(rng))});
        continue;
      }
      const FixedPoint p = a[k], q = a[(k + 1) % 4];
      const double dv = double(q.v) - p.v, dh = double(q.h) - p.h, length = std::hypot(dv, dh);
      double t = 0.1 + 0.8 * u(rng);
      const int which = kind(rng);
      if (which < 3) {
        // Where the side crosses a line between cells.
        const double line = Pt(100 * (1 + which)), along = k % 2 ? p.h : p.v, span = k % 2 ? dh : dv;
        if (span != 0 && (line - along) / span > 0.02 && (line - along) / span < 0.98) t = (line - along) / span;
      } else if (which == 3 && touching) {
        t = 0.0005 * u(rng);  // beside a corner
      } else if (which == 7 && !touching) {
        b.push_back({fixed(20 + 360 * u(rng)), fixed(20 + 360 * u(rng))});
        continue;
      }
      // Moved along the side, and across it by a few units or beyond the reach.
      const double along = units(rng);
      const double across = touching ? units(rng) / 2.0 : beyond(rng) * (units(rng) < 0 ? -1 : 1);
      b.push_back({static_cast<Fixed>(std::lround(p.v + t * dv + (along * dv + across * dh) / length)),
                   static_cast<Fixed>(std::lround(p.h + t * dh + (along * dh - across * dv) / length))});
    }
    // A simple polygon: the corners in order about their centre.
    double cv = 0, ch = 0;
    for (const FixedPoint& q : b) cv += q.v / double(b.size()), ch += q.h / double(b.size());
    std::sort(b.begin(), b.end(), [&](FixedPoint x, FixedPoint y) {
      return std::atan2(x.v - cv, x.h - ch) < std::atan2(y.v - cv, y.h - ch);
    });
    Handle ha = closed(a), hb = closed(b);
    bothWays(ha, hb, round);
    FreeHandle(ha);
    FreeHandle(hb);
    ASSERT_EQ(check.vouchedButCut, 0) << round;
  }
  EXPECT_GT(check.vouched, 1000);
  EXPECT_GT(check.cutUnvouched, 500);
}

TEST(PointInPath, EdgesAndNesting) {
  Handle r = NewRectPath(Rect(0, 0, 10, 10));
  struct Case {
    int v, h;
    bool inside;
  } cases[] = {{5, 0, true}, {5, 10, false}, {0, 5, true}, {10, 5, false}, {5, 5, true}, {11, 5, false}};
  for (const Case& c : cases) EXPECT_EQ(PathContainsPoint(Pt(c.v), Pt(c.h), r, nullptr, nullptr, false), c.inside)
                                  << c.v << "," << c.h;
  Handle inner = NewRectPath(Rect(3, 3, 7, 7));
  Handle nested = NewEmptyPath();
  ConcatenatePaths(r, inner, nested);
  EXPECT_FALSE(PathContainsPoint(Pt(5), Pt(5), nested, nullptr, nullptr, false));
  EXPECT_TRUE(PathContainsPoint(Pt(1), Pt(1), nested, nullptr, nullptr, false));
  int16_t index = -2;
  EXPECT_TRUE(PathContainsPoint(Pt(5), Pt(5), nested, &index, nullptr, false));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(PathContainsPoint(Pt(1), Pt(1), nested, &index, nullptr, false));
  EXPECT_EQ(index, 0);
  // Doubled coordinates: the sum of two points tests their midpoint.
  EXPECT_TRUE(PathContainsPoint(Pt(10), Pt(0), r, nullptr, nullptr, true));
  FreeHandle(r);
  FreeHandle(inner);
  FreeHandle(nested);
}

}  // namespace
