#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "geometry/clip/clip_engine.h"
#include "geometry/clip/path_normalize.h"
#include "geometry/geometry_work.h"
#include "geometry/paths/path_orientation.h"
#include "geometry/paths/path_segments.h"
#include "path_test_support.h"
#include "ui/progress.h"

namespace {

using Corners = std::initializer_list<std::pair<int, int>>;

void AddPolygon(Handle path, Corners corners) {
  int16_t index = PathAddSubPath(path, 0);
  std::vector<FixedPoint> p;
  for (auto [v, h] : corners) p.push_back({Pt(v), Pt(h)});
  p.push_back(p.front());
  for (const FixedPoint& q : p) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
}

Handle Path(std::initializer_list<Corners> contours) {
  Handle path = NewOpenPath();
  for (const Corners& c : contours) AddPolygon(path, c);
  PathData(path)->flags |= kPathClosed;
  return path;
}

const Corners kSquare = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};               // clockwise on the page
const Corners kCounterSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};        // counter-clockwise
const Corners kInner = {{3, 3}, {3, 7}, {7, 7}, {7, 3}};                    // clockwise
const Corners kInnerCounter = {{3, 3}, {7, 3}, {7, 7}, {3, 7}};
const Corners kFigureEight = {{0, 0}, {10, 10}, {0, 10}, {10, 0}};          // two lobes crossing at (5, 5)
// A self-crossing contour whose inner loop touches the outer one at the
// loop's leftmost point, above the outer one's own leftmost point; its first
// edges rise more steeply than anything at that point.
const Corners kLoopTouchingItsOuter = {{50, 0}, {10, 40}, {20, 60}, {60, 0}, {30, 0}, {30, 0}, {30, 40}, {50, 10}};

std::vector<FixedPoint> AllPoints(Handle path) {
  std::vector<FixedPoint> out;
  for (int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    out.insert(out.end(), SubPathPoints(sp), SubPathPoints(sp) + sp->pointCount);
  }
  return out;
}

double Area(Handle path) { return static_cast<double>(PathSignedArea(path)) / 4294967296.0; }

int8_t Orientation(Handle path, int16_t index) {
  SubPathRecord* sp = PathSubPath(path, index);
  return SubPathOrientation(SubPathPoints(sp), sp->pointCount, IsBezierSubPath(sp), nullptr);
}

struct ModeCase {
  const char* name;
  std::initializer_list<Corners> input;
  int16_t mode;
  bool keepOuterOnly;
  int subPaths;
  double area;
};

TEST(Normalize, CasesByMode) {
  const ModeCase cases[] = {
      {"figure eight, non-zero: the counter-clockwise lobe reversed", {kFigureEight}, 0, false, 2, 50},
      {"figure eight, positive only: that lobe dropped", {kFigureEight}, 1, false, 1, 25},
      {"nested squares, even-odd: a hole", {kSquare, kInner}, 2, false, 2, 84},
      {"nested squares, even-odd clockwise: a hole", {kSquare, kInner}, 3, false, 2, 84},
      {"nested squares, non-zero: the inner one dropped", {kSquare, kInner}, 0, false, 1, 100},
      {"duplicate squares, even-odd: they cancel", {kSquare, kSquare}, 2, false, 0, 0},
      {"duplicate squares, non-zero: one square", {kSquare, kSquare}, 0, false, 1, 100},
      {"counter-clockwise square, positive only: dropped", {kCounterSquare}, 1, false, 0, 0},
      {"counter-clockwise square, non-zero: reversed", {kCounterSquare}, 0, false, 1, 100},
      {"counter-clockwise square, even-odd: reversed", {kCounterSquare}, 2, false, 1, 100},
      {"counter-clockwise square, even-odd clockwise: reversed", {kCounterSquare}, 3, false, 1, 100},
      {"square with a hole, non-zero", {kSquare, kInnerCounter}, 0, false, 2, 84},
      {"square with a hole, non-zero, keep outer only", {kSquare, kInnerCounter}, 0, true, 1, 100},
      {"loop touching its outer contour, even-odd: a hole", {kLoopTouchingItsOuter}, 2, false, 2, 800},
      {"loop touching its outer contour, non-zero: covered twice", {kLoopTouchingItsOuter}, 0, false, 1, 1100},
  };
  for (const ModeCase& c : cases) {
    Handle path = Path(c.input);
    ASSERT_EQ(NormalizePath(&path, c.mode, c.keepOuterOnly, true), 0) << c.name;
    EXPECT_EQ(PathData(path)->subPathCount, c.subPaths) << c.name;
    EXPECT_DOUBLE_EQ(Area(path), c.area) << c.name;
    if (PathData(path)->subPathCount > 0) {
      EXPECT_EQ(PathData(path)->flags & 0x1040, 0x1040) << c.name;
      EXPECT_EQ(Orientation(path, 0), 1) << c.name;
    }
    FreeHandle(path);
  }
}

TEST(Simplicity, CachedAnswersAndFailures) {
  Handle square = Path({kSquare});
  EXPECT_TRUE(IsPathSimple(square));
  EXPECT_EQ(PathData(square)->flags & 0x1040, 0x1040);
  Handle counter = Path({kCounterSquare});
  EXPECT_FALSE(IsPathSimple(counter));
  Handle eight = Path({kFigureEight});
  EXPECT_FALSE(IsPathSimple(eight));
  Handle touching = Path({kSquare, {{10, 10}, {10, 20}, {20, 20}, {20, 10}}});
  EXPECT_FALSE(IsPathSimple(touching));
  Handle spike = Path({{{0, 0}, {0, 10}, {0, 20}, {0, 10}, {10, 10}}});
  EXPECT_FALSE(IsPathSimple(spike));
  Handle empty = NewEmptyPath();
  EXPECT_TRUE(IsPathSimple(empty));
  EXPECT_EQ(PathData(empty)->flags, 0x96E0);
  for (Handle h : {square, counter, eight, touching, spike, empty}) FreeHandle(h);
}

// A sub-path's self-crossing answer belongs to its points: a copy of it in
// another path (its cached answer stale) answers as the original did, and
// once a point moves the answer is worked out again.
TEST(Simplicity, SelfCrossingFollowsThePoints) {
  // A 16-sided outline, clockwise; moving point 4 across to the far side
  // makes it cross itself.
  Handle original = Path({{{0, 10}, {2, 14}, {4, 17}, {7, 19}, {10, 20}, {13, 19}, {16, 17}, {18, 14},
                           {20, 10}, {18, 6}, {16, 3}, {13, 1}, {10, 0}, {7, 1}, {4, 3}, {2, 6}}});
  ASSERT_TRUE(IsPathSimple(original));
  Handle copy = NewOpenPath();
  PathData(copy)->flags |= kPathClosed;
  ASSERT_EQ(PathAppendSubPathCopy(copy, original, 0), 0);
  InvalidatePathCache(copy, -1);
  EXPECT_FALSE(SubPathSelfIntersectsRemembered(PathSubPath(copy, 0)));

  const FixedPoint kept = SubPathPoints(PathSubPath(copy, 0))[4];
  SubPathPoints(PathSubPath(copy, 0))[4] = {Pt(10), Pt(-5)};
  InvalidatePathCache(copy, -1);
  EXPECT_TRUE(SubPathSelfIntersectsRemembered(PathSubPath(copy, 0)));
  // The same crossing points in a new path: still crossing.
  Handle again = NewOpenPath();
  PathData(again)->flags |= kPathClosed;
  ASSERT_EQ(PathAppendSubPathCopy(again, copy, 0), 0);
  InvalidatePathCache(again, -1);
  EXPECT_TRUE(SubPathSelfIntersectsRemembered(PathSubPath(again, 0)));
  EXPECT_FALSE(IsPathSimple(again));

  SubPathPoints(PathSubPath(copy, 0))[4] = kept;
  InvalidatePathCache(copy, -1);
  EXPECT_FALSE(SubPathSelfIntersectsRemembered(PathSubPath(copy, 0)));
  for (Handle h : {original, copy, again}) FreeHandle(h);
}

// Long curved outlines (more segments than the checks look at pair by
// pair) answer as short ones do: a circle of arcs is simple, a hole in it
// runs the other way, and outlines that cross themselves or each other, or
// nest the wrong way, are not simple.
TEST(Simplicity, LongCurvedOutlines) {
  // A closed chain of arcs around (cv, ch), clockwise on the page or not;
  // squeeze scales v by cos(angle) as well, which makes a figure eight.
  auto chain = [](double cv, double ch, double r, int arcs, bool clockwise, bool eight) {
    auto at = [&](double a) {
      return std::pair<double, double>{cv + r * std::sin(a) * (eight ? std::cos(a) : 1), ch + r * std::cos(a)};
    };
    auto tangent = [&](double a) {
      const double d = 1e-4;
      auto [v0, h0] = at(a - d);
      auto [v1, h1] = at(a + d);
      return std::pair<double, double>{(v1 - v0) / (2 * d), (h1 - h0) / (2 * d)};
    };
    const double step = (clockwise ? 1 : -1) * 2 * M_PI / arcs, k = step / 3;
    auto point = [](double v, double h) { return FixedPoint{static_cast<Fixed>(std::lround(v * 65536)), static_cast<Fixed>(std::lround(h * 65536))}; };
    std::vector<FixedPoint> c;
    for (int i = 0; i < arcs; ++i) {
      const double a = i * step, b = (i + 1) * step;
      auto [v, h] = at(a);
      auto [tv, th] = tangent(a);
      auto [w, g] = at(b);
      auto [uv, uh] = tangent(b);
      if (i == 0) c.push_back(point(v, h));
      c.push_back(point(v + k * tv, h + k * th));
      c.push_back(point(w - k * uv, g - k * uh));
      c.push_back(i + 1 == arcs ? c.front() : point(w, g));
    }
    return c;
  };
  auto path = [](std::initializer_list<std::vector<FixedPoint>> chains) {
    Handle p = NewEmptyPath();
    for (const std::vector<FixedPoint>& c : chains) {
      std::vector<FixedPoint> stored = {c[c.size() - 2]};
      stored.insert(stored.end(), c.begin(), c.end());
      stored.push_back(c[1]);
      PathAddSubPathWithPoints(p, stored.data(), static_cast<int16_t>(stored.size()),
                               static_cast<int16_t>(stored.size()), 0, kSubPathBezier);
    }
    PathData(p)->flags |= kPathClosed;
    InvalidatePathCache(p, -1);  // nothing is known of the new path
    return p;
  };
  const struct {
    const char* name;
    Handle path;
    bool simple;
  } cases[] = {
      {"a circle of 48 arcs", path({chain(200, 200, 100, 48, true, false)}), true},
      {"with a hole of 40 arcs", path({chain(200, 200, 100, 48, true, false), chain(200, 200, 50, 40, false, false)}),
       true},
      {"with an inner outline running the same way",
       path({chain(200, 200, 100, 48, true, false), chain(200, 200, 50, 40, true, false)}), false},
      {"two circles overlapping",
       path({chain(200, 200, 100, 48, true, false), chain(200, 350, 100, 48, true, false)}), false},
      {"two circles apart", path({chain(200, 200, 100, 48, true, false), chain(200, 450, 100, 48, true, false)}), true},
      {"a figure eight of 48 arcs", path({chain(200, 200, 100, 48, true, true)}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPathSimple(c.path), c.simple) << c.name;
    FreeHandle(c.path);
  }
}

// Nested polygons are simple when each one's orientation follows from how
// many of the others hold it: outlines clockwise, holes counter-clockwise.
// A page of separate squares is checked like two, with the nested ones
// anywhere among them.
TEST(Simplicity, NestingOfPolygons) {
  const Corners kCore = {{4, 4}, {4, 6}, {6, 6}, {6, 4}};  // clockwise, inside kInner
  auto square = [](int v, int h, bool clockwise) -> std::vector<std::pair<int, int>> {
    if (clockwise) return {{v, h}, {v, h + 10}, {v + 10, h + 10}, {v + 10, h}};
    return {{v, h}, {v + 10, h}, {v + 10, h + 10}, {v, h + 10}};
  };
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<int, int>>> contours;
    bool simple;
  };
  std::vector<Case> cases = {
      {"a square with a hole", {kSquare, kInnerCounter}, true},
      {"the hole first", {kInnerCounter, kSquare}, true},
      {"a square inside a square, both clockwise", {kSquare, kInner}, false},
      {"an island in a hole", {kSquare, kInnerCounter, kCore}, true},
      {"a hole in a hole", {kSquare, kInnerCounter, {{4, 4}, {6, 4}, {6, 6}, {4, 6}}}, false},
      {"two squares apart", {kSquare, square(0, 20, true)}, true},
      {"a lone counter-clockwise square among others", {kSquare, square(0, 20, false)}, false},
  };
  // A grid of 60 squares, with a hole in one of them or a square inside one.
  for (int variant = 0; variant < 3; ++variant) {
    Case grid{variant == 0 ? "a grid" : variant == 1 ? "a grid with a hole" : "a grid with a square inside one", {}, variant != 2};
    for (int i = 0; i < 60; ++i) grid.contours.push_back(square(20 * (i / 10), 20 * (i % 10), true));
    if (variant == 1) grid.contours.insert(grid.contours.begin() + 17, {{43, 143}, {47, 143}, {47, 147}, {43, 147}});
    if (variant == 2) grid.contours.push_back({{43, 143}, {43, 147}, {47, 147}, {47, 143}});
    cases.push_back(grid);
  }
  for (const Case& c : cases) {
    Handle path = NewOpenPath();
    for (const auto& corners : c.contours) {
      int16_t index = PathAddSubPath(path, 0);
      std::vector<std::pair<int, int>> closed = corners;
      closed.push_back(corners.front());
      for (auto [v, h] : closed) PathInsertPoint(path, index, -1, 0, 0, 0, Pt(v), Pt(h), 0, 0);
    }
    PathData(path)->flags |= kPathClosed;
    EXPECT_EQ(IsPathSimple(path), c.simple) << c.name;
    FreeHandle(path);
  }
}

TEST(Normalize, DegenerateSegmentsRemoved) {
  // A closed polygon left with 3 points after removing repeated points disappears.
  Handle path = NewEmptyPath();
  int16_t index = PathAddSubPath(path, 0);
  for (FixedPoint q : std::vector<FixedPoint>{{0, 0}, {0, Pt(5)}, {4, Pt(5)}, {0, 0}})
    PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
  EXPECT_TRUE(RemoveDegenerateSegments(path));
  EXPECT_EQ(PathData(path)->subPathCount, 0);
  FreeHandle(path);
}

TEST(Normalize, LoopingCubicGainsAnAnchorAndALoop) {
  Handle path = NewOpenPath();
  int16_t index = PathAddSubPath(path, kSubPathBezier);
  // A straight base from (0, 100) back to (0, 0) and a looping cubic out and back.
  FixedPoint a{0, 0}, b{0, Pt(100)};
  PathInsertPoint(path, index, -1, 0, a.v, a.h, a.v, a.h, Pt(100), Pt(150));
  PathInsertPoint(path, index, -1, 0, Pt(100), Pt(-50), b.v, b.h, b.v, b.h);
  PathInsertPoint(path, index, -1, 0, a.v, a.h, a.v, a.h, a.v, a.h);
  ASSERT_EQ(PathSubPath(path, 0)->pointCount, 9);
  EXPECT_TRUE(SplitLoopingCurves(path, 0));
  ASSERT_EQ(PathData(path)->subPathCount, 2);
  EXPECT_EQ(PathSubPath(path, 0)->pointCount, 12);  // one anchor more
  SubPathRecord* loop = PathSubPath(path, 1);
  ASSERT_EQ(loop->pointCount, 6);
  EXPECT_EQ(SubPathPoints(loop)[1], SubPathPoints(loop)[4]);
  EXPECT_EQ(SubPathPoints(loop)[1], SubPathPoints(PathSubPath(path, 0))[4]);
  FreeHandle(path);
}

TEST(Normalize, CurvedSelfCrossingBecomesSimple) {
  Handle path = NewEmptyPath();
  int16_t index = PathAddSubPath(path, kSubPathBezier);
  FixedPoint a{0, 0}, b{0, Pt(100)};
  PathInsertPoint(path, index, -1, 0, a.v, a.h, a.v, a.h, Pt(100), Pt(150));
  PathInsertPoint(path, index, -1, 0, Pt(100), Pt(-50), b.v, b.h, b.v, b.h);
  PathInsertPoint(path, index, -1, 0, a.v, a.h, a.v, a.h, a.v, a.h);
  ASSERT_EQ(NormalizePath(&path, kNormalizeNonZero, false, true), 0);
  // The loop and the rest, both clockwise, touching at the loop point.
  ASSERT_EQ(PathData(path)->subPathCount, 2);
  EXPECT_EQ(Orientation(path, 0), 1);
  EXPECT_EQ(Orientation(path, 1), 1);
  FreeHandle(path);
}

// The interrupt check answers -27 at its nth call.
int g_interruptAt = 0, g_interruptCalls = 0;
int16_t InterruptAtCall(int32_t, int32_t) { return ++g_interruptCalls == g_interruptAt ? kUserInterrupted : 0; }

TEST(Normalize, InterruptAtEveryReportLeavesTheInput) {
  SetGeometryProgressHooks([] { return true; }, InterruptAtCall);
  int reports = 0;
  for (g_interruptAt = 1;; ++g_interruptAt) {
    g_interruptCalls = 0;
    Handle path = Path({kFigureEight});
    Handle original = path;
    std::vector<FixedPoint> before = AllPoints(path);
    int16_t answer = NormalizePath(&path, kNormalizeNonZero, false, true);
    if (answer == 0) {
      FreeHandle(path);
      break;
    }
    ++reports;
    EXPECT_EQ(answer, kUserInterrupted) << g_interruptAt;
    EXPECT_EQ(path, original);
    EXPECT_EQ(AllPoints(path), before);
    EXPECT_EQ(ClipEngine().busy, 0);
    FreeHandle(path);
  }
  SetGeometryProgressHooks(nullptr, nullptr);
  EXPECT_GE(reports, 4);
}

TEST(Normalize, MemoryFailureLeavesTheInput) {
  int failures = CountAllocationFailures([](auto arm) {
    ReleaseClipTables();
    Handle path = Path({kFigureEight});
    Handle original = path;
    std::vector<FixedPoint> before = AllPoints(path);
    arm();
    int16_t answer = NormalizePath(&path, kNormalizeNonZero, false, true);
    StopFailingAllocations();
    if (answer != 0) {
      EXPECT_EQ(answer, kMemoryFull);
      EXPECT_EQ(path, original);
      EXPECT_EQ(AllPoints(path), before);
      EXPECT_EQ(ClipEngine().busy, 0);
    }
    FreeHandle(path);
    return answer != 0;
  });
  EXPECT_GT(failures, 0);
}

}  // namespace

namespace {

int16_t BuildAndFinish(Corners corners, int16_t a, int16_t b, Handle* out) {
  PathBuilder builder;
  if (!PathBuilderCreate(&builder, 4, 40)) return kMemoryFull;
  PathBuilderBeginSubPath(&builder, 10);
  std::vector<FixedPoint> p;
  for (auto [v, h] : corners) p.push_back({Pt(v), Pt(h)});
  p.push_back(p.front());
  PathBuilderAppendPoints(&builder, p.data(), static_cast<int32_t>(p.size()));
  int16_t answer = FinishBuilderSubPath(&builder, a, b);
  PathBuilderFinish(&builder);
  *out = builder.path;
  return answer;
}

TEST(FinishBuilderSubPath, KeepsTheDirectionTheFlagsAsk) {
  struct Case {
    const char* name;
    Corners corners;
    int16_t a, b;
    int subPaths;
    int8_t orientation;
  } cases[] = {
      {"clockwise, agreeing flags", kSquare, 0, 0, 1, 1},
      {"clockwise, differing flags", kSquare, 1, 0, 0, 0},
      {"counter-clockwise, differing flags", kCounterSquare, 0, 1, 1, -1},
      {"figure eight: its clockwise lobe", kFigureEight, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    Handle path = kNoHandle;
    ASSERT_EQ(BuildAndFinish(c.corners, c.a, c.b, &path), 0) << c.name;
    ASSERT_EQ(PathData(path)->subPathCount, c.subPaths) << c.name;
    if (c.subPaths) {
      EXPECT_EQ(Orientation(path, 0), c.orientation) << c.name;
    }
    FreeHandle(path);
  }
}

}  // namespace

namespace {

TEST(BezierRunCrossesPath, CrossingTouchingAndApart) {
  Handle square = Path({kSquare});
  auto run = [](FixedPoint from, FixedPoint to) {
    // One straight Bezier segment: triples (from, from, from), (to, to, to).
    return std::vector<FixedPoint>{from, from, from, to, to, to};
  };
  std::vector<FixedPoint> across = run({Pt(5), Pt(-5)}, {Pt(5), Pt(15)});
  std::vector<FixedPoint> apart = run({Pt(30), Pt(30)}, {Pt(40), Pt(40)});
  std::vector<FixedPoint> touching = run({Pt(10), Pt(10)}, {Pt(20), Pt(20)});
  EXPECT_TRUE(BezierRunCrossesPath(across.data(), 6, square));
  EXPECT_FALSE(BezierRunCrossesPath(apart.data(), 6, square));
  EXPECT_TRUE(BezierRunCrossesPath(touching.data(), 6, square));
  FreeHandle(square);
}

// Two coincident edges running the same way, crossed by two other edges
// near each other: the copies of the merged edge are paired at each vertex on
// its own, so one contour turns around the small triangle at (32.5, 40) and
// another runs straight past it, and both fill it. Known to fail: the tracer
// would have to keep the copies of a merged edge in consistent lanes.
TEST(Normalize, CoincidentEdgesRunningTheSameWayFillOnce) {
  Handle path = Path({{{40, 10}, {50, 40}, {10, 40}, {50, 30}, {20, 50}, {60, 40}, {30, 40}, {30, 50}}});
  ASSERT_EQ(NormalizePath(&path, kNormalizeNonZero, false, true), 0);
  EXPECT_NEAR(Area(path), 463.415, 0.01);
  FreeHandle(path);
}

}  // namespace

namespace {

std::vector<uint16_t> RingAt(uint16_t vertex) {
  std::vector<uint16_t> ring;
  const ClipVertex& v = ClipVertices()[vertex];
  uint16_t e = v.firstEdge;
  int end = v.firstEnd;
  do {
    ring.push_back(e);
    const ClipEdgeEnd& x = ClipEdges()[e].end[end];
    e = x.next;
    end = x.nextEnd;
  } while (ring.size() < 16 && !(e == v.firstEdge && end == v.firstEnd));
  return ring;
}

// The engine's tables made afresh for `anchors` points in the work area `work`.
bool FreshClipTables(const FixedRect& work, int32_t anchors) {
  ClipEngineState& engine = ClipEngine();
  engine.workBounds = work;
  engine.vertexCount = 0;
  engine.edgeCount = 0;
  return AllocateClipTables(anchors);
}

// A direction that no gap of a fanned-out ring can hold: an edge whose far end
// has collapsed onto the vertex, met by four arms a quarter turn apart. Every
// gap answers "not here", so the ring order cannot be decided and the ring
// keeps its arms untouched.
TEST(ClipRing, DirectionNoGapHoldsIsUndecided) {
  ClipEngineState& engine = ClipEngine();
  ASSERT_TRUE(FreshClipTables({Pt(-20), Pt(-20), Pt(20), Pt(20)}, 8));
  auto vertex = [](int v, int h) { return static_cast<uint16_t>(FindOrAddVertex(false, {Pt(v), Pt(h)})); };
  uint16_t centre = vertex(0, 0);
  uint16_t arms[] = {vertex(0, 10), vertex(10, 0), vertex(0, -10), vertex(-10, 0)};
  uint16_t collapsed = vertex(5, 5);
  uint16_t edges[4], stray;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(AddLineEdge(kEdgeOfA, centre, arms[i], false, &edges[i]), 0);
  ASSERT_EQ(AddLineEdge(kEdgeOfA, centre, collapsed, false, &stray), 0);
  ClipVertices()[collapsed].point = ClipVertices()[centre].point;

  EXPECT_EQ(LinkAllEdges(false), kClipRingUndecided);
  std::vector<uint16_t> ring = RingAt(centre);
  ASSERT_EQ(ring.size(), 4u);
  EXPECT_EQ(std::count(ring.begin(), ring.end(), stray), 0);
  for (uint16_t e : edges) EXPECT_EQ(std::count(ring.begin(), ring.end(), e), 1) << e;
  // Still clockwise on the page: east, south, west, north.
  auto first = std::find(edges, edges + 4, ring[0]) - edges;
  for (int k = 1; k < 4; ++k) EXPECT_EQ(ring[k], edges[(first + k) % 4]) << k;
  EXPECT_EQ(ClipVertices()[collapsed].firstEdge, kNoClipIndex);
  engine.busy = 0;
  ReleaseClipTables();
}

// Small crowds of points about whole points, half points and odd places, a
// point apart, so that the tolerance about many of them reaches across the
// edges of the search's cells into cells holding nothing else: each look-up
// finds what a look at every vertex finds, the nearest earlier vertex within
// the tolerance (nearest by the sum of the distances, the earliest made among
// equals), or makes a new one.
TEST(ClipVertexSearch, FindsTheNearestVertexWithinTheTolerance) {
  ClipEngineState& engine = ClipEngine();
  // Strips 16 pt tall: each crowd lies well inside one.
  engine.workBounds = {Pt(-500), Pt(-500), Pt(500), Pt(500)};
  std::mt19937 random(46);
  for (Fixed shift : {0, 512, -512, 1023, 7}) {
    for (bool large : {false, true}) {
      engine.vertexCount = 0;
      engine.edgeCount = 0;
      ASSERT_TRUE(AllocateClipTables(400));
      const Fixed t = large ? 64 : 16;
      std::uniform_int_distribution<int> offset(-2 * t, 2 * t);
      std::vector<FixedPoint> made;
      for (int crowd = 0; crowd < 100; ++crowd) {
        const Fixed v = Pt(crowd % 10) + shift, h = Pt(crowd / 10) + shift;
        for (int i = 0; i < 4; ++i) {
          const FixedPoint p{v + offset(random), h + offset(random)};
          int32_t nearest = -1;
          int64_t nearestSum = 0;
          for (size_t k = 0; k < made.size(); ++k) {
            int64_t dv = std::abs(int64_t{made[k].v} - p.v), dh = std::abs(int64_t{made[k].h} - p.h);
            if (dv > t || dh > t) continue;
            if (nearest < 0 || dv + dh < nearestSum) nearest = static_cast<int32_t>(k), nearestSum = dv + dh;
          }
          const int32_t found = FindOrAddVertex(large, p);
          if (nearest >= 0) {
            EXPECT_EQ(found, static_cast<int32_t>(static_cast<uint32_t>(nearest) | 0x80000000u))
                << shift << " " << large << " " << p.v << "," << p.h;
          } else {
            EXPECT_EQ(found, static_cast<int32_t>(made.size())) << shift << " " << large << " " << p.v << "," << p.h;
            made.push_back(p);
          }
        }
      }
      engine.busy = 0;
    }
  }
  ReleaseClipTables();
}

// A horizontal strip of the work area holds at most 65,520 vertices: the next
// one there finds no room, while other strips still take vertices.
TEST(ClipVertexSearch, AStripHoldsAtMost65520Vertices) {
  ClipEngineState& engine = ClipEngine();
  ASSERT_TRUE(FreshClipTables({Pt(-500), Pt(-500), Pt(500), Pt(500)}, 70000));
  // Strips of 4,096 units: a row of points 100 units below the centre lies in one.
  auto add = [](Fixed v, int32_t k) { return FindOrAddVertex(false, {v, Pt(-400) + 32 * k}); };
  int32_t refused = 0;
  for (int32_t k = 0; k < 65520; ++k)
    if (add(100, k) != k) ++refused;
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(add(100, 65520), -1);
  EXPECT_EQ(add(100 + 8192, 0), 65520);
  EXPECT_EQ(add(100, 65521), -1);
  EXPECT_EQ(add(100 - 8192, 1), 65521);
  engine.busy = 0;
  ReleaseClipTables();
}

}  // namespace

namespace {

// Ends placed round a vertex one by one, in the order of their edges, where
// directions coincide, oppose or fan out: the ring as the indexes of the far
// ends, from the first edge. The third end of each meets a ring of two.
TEST(ClipRing, EndsMeetingRingsOfTwoAndThreeTakeTheirPlaces) {
  struct Case {
    std::vector<std::pair<int, int>> arms;  // far ends (v, h) round the centre
    std::vector<int> ring;
  };
  const Case cases[] = {
      {{{0, 10}, {0, 5}, {10, 0}}, {0, 1, 2}},             // two the same way, then a quarter turn
      {{{0, 10}, {10, 0}, {0, 5}}, {0, 2, 1}},             // the same, the second way last
      {{{0, 10}, {0, 5}, {0, -10}}, {0, 1, 2}},            // two the same way, then back
      {{{0, 10}, {0, 5}, {0, 3}}, {0, 2, 1}},              // all three the same way
      {{{0, 10}, {0, -10}, {10, 0}}, {0, 2, 1}},           // opposed, then a quarter turn
      {{{0, 10}, {0, -10}, {-10, 0}}, {0, 1, 2}},          // and the other quarter
      {{{0, 10}, {0, -10}, {0, 4}}, {0, 2, 1}},            // opposed, then along the first
      {{{0, 10}, {10, 0}, {-7, -7}}, {0, 1, 2}},           // fanned out
      {{{0, 10}, {-7, -7}, {10, 0}}, {0, 2, 1}},           // fanned out, the other order
      {{{1, 10}, {-1, -10}, {10, -1}, {-10, 1}}, {0, 2, 1, 3}},  // two edges crossing
      {{{1, 10}, {10, -1}, {-1, -10}, {-10, 1}}, {0, 1, 2, 3}},  // the same, other order
      {{{0, 10}, {0, -10}, {10, 0}, {-10, 0}}, {0, 2, 1, 3}},    // a plus sign
  };
  for (const Case& c : cases) {
    ClipEngineState& engine = ClipEngine();
    ASSERT_TRUE(FreshClipTables({Pt(-20), Pt(-20), Pt(20), Pt(20)}, 8));
    auto vertex = [](int v, int h) { return static_cast<uint16_t>(FindOrAddVertex(false, {Pt(v), Pt(h)})); };
    const uint16_t centre = vertex(0, 0);
    std::vector<uint16_t> edges;
    for (auto [v, h] : c.arms) {
      uint16_t e;
      ASSERT_EQ(AddLineEdge(kEdgeOfA, centre, vertex(v, h), false, &e), 0);
      edges.push_back(e);
    }
    EXPECT_EQ(LinkAllEdges(false), 0);
    std::vector<int> ring;
    for (uint16_t e : RingAt(centre))
      ring.push_back(static_cast<int>(std::find(edges.begin(), edges.end(), e) - edges.begin()));
    EXPECT_EQ(ring, c.ring) << "case " << (&c - cases);
    engine.busy = 0;
    ReleaseClipTables();
  }
}

}  // namespace
