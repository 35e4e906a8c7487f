#include "geometry/stroke/path_offset.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/geometry_work.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_segments.h"
#include "path_test_support.h"
#include "ui/progress.h"

namespace {

using Corners = std::vector<std::pair<int, int>>;  // {h, v} in points

void AddContour(Handle path, const Corners& corners) {
  int16_t index = PathAddSubPath(path, 0);
  Corners closed = corners;
  closed.push_back(corners.front());
  for (auto [h, v] : closed) PathInsertPoint(path, index, -1, 0, 0, 0, Pt(v), Pt(h), 0, 0);
}

Handle Polygons(std::initializer_list<Corners> contours) {
  Handle path = NewEmptyPath();
  for (const Corners& c : contours) AddContour(path, c);
  return path;
}

double Area(Handle path) { return static_cast<double>(PathSignedArea(path)) / 4294967296.0; }

// Clockwise on the page (v grows downwards); the hole runs the other way.
const Corners kL = {{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, 100}, {0, 100}};
const Corners kSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
const Corners kHole = {{30, 30}, {30, 70}, {70, 70}, {70, 30}};

TEST(PathOffset, RectangleIsInsetOnEverySide) {
  Handle path = NewRectPath({0, 0, Pt(100), Pt(100)});
  ASSERT_EQ(PathOffset(path, Pt(-10), false, 0, false), 0);
  FixedRect r;
  GetPathBounds(path, &r);
  EXPECT_TRUE(IsPathRectangle(path));
  EXPECT_EQ(r.top, Pt(-10));
  EXPECT_EQ(r.left, Pt(-10));
  EXPECT_EQ(r.bottom, Pt(110));
  EXPECT_EQ(r.right, Pt(110));
  FreeHandle(path);
  // An inset of more than half its size leaves nothing.
  path = NewRectPath({0, 0, Pt(100), Pt(100)});
  ASSERT_EQ(PathOffset(path, Pt(60), false, 0, false), 0);
  EXPECT_EQ(PathData(path)->subPathCount, 0);
  FreeHandle(path);
}

struct PolygonCase {
  const char* name;
  std::initializer_list<Corners> contours;
  int distance;  // points: positive insets
  double area;
  int subPaths;
  bool inverts = false;  // the offset polygon turns inside out
};

// Mitred corners: the outset L is 120 square less its 50 square notch, the
// inset L 80 square less the notch; a square with a hole moves both edges.
const PolygonCase kPolygonCases[] = {
    {"L outset", {kL}, -10, 120 * 120 - 50 * 50, 1},
    {"L inset", {kL}, 10, 80 * 80 - 50 * 50, 1},
    {"L inset past its arms", {kL}, 30, 0, 0, true},
    {"holed square outset", {kSquare, kHole}, -10, 120 * 120 - 20 * 20, 2},
    {"holed square inset", {kSquare, kHole}, 10, 80 * 80 - 60 * 60, 2},
    {"holed square inset until the hole swallows it", {kSquare, kHole}, 20, 0, 0},
};

TEST(PathOffset, PolygonOutsetsAndInsets) {
  for (int16_t version : {10, 9}) {
    FileVersionScope scope(version);
    for (bool exact : {false, true}) {
      for (const PolygonCase& c : kPolygonCases) {
        // Exact offsetting in older documents keeps an inverted polygon as
        // it came, as those documents did.
        if (c.inverts && exact && version < 10) continue;
        Handle path = Polygons(c.contours);
        ASSERT_EQ(PathOffset(path, Pt(c.distance), exact, 0, false), 0) << c.name;
        EXPECT_NEAR(Area(path), c.area, 0.01) << c.name << " version " << version << " exact " << exact;
        EXPECT_EQ(PathData(path)->subPathCount, c.subPaths) << c.name << " version " << version << " exact " << exact;
        FreeHandle(path);
      }
    }
  }
}

// A circle of four cubics, clockwise on the page, radius r about (c, c).
void AddCircle(Handle path, int c, int r) {
  Fixed k = FixedMultiply(Pt(r), 36195), o = Pt(c), R = Pt(r);
  AddBezierSubPath(path,
                   {{o - R, o - k}, {o - R, o}, {o - R, o + k},     // top, heading right
                    {o - k, o + R}, {o, o + R}, {o + k, o + R},     // right, heading down
                    {o + R, o + k}, {o + R, o}, {o + R, o - k},     // bottom, heading left
                    {o + k, o - R}, {o, o - R}, {o - k, o - R},     // left, heading up
                    {o - R, o - k}, {o - R, o}, {o - R, o + k}},
                   false);
}

Handle Circle(int c, int r) {
  Handle path = NewEmptyPath();
  AddCircle(path, c, r);
  return path;
}

// Two contours each, to be cut short between them.
Handle TwoPolygons() { return Polygons({kSquare, kHole}); }
Handle TwoCircles() {
  Handle path = Circle(100, 50);
  AddCircle(path, 300, 30);
  return path;
}

TEST(PathOffset, SixteenUnitsChangeNothingSeventeenDo) {
  struct Case {
    Fixed distance;
    bool changes;
  } cases[] = {{16, false}, {-16, false}, {0, false}, {17, true}, {-17, true}};
  struct Shape {
    const char* name;
    Handle (*make)();
  } shapes[] = {{"rectangle", [] { return NewRectPath({0, 0, Pt(100), Pt(100)}); }},
                {"L", [] { return Polygons({kL}); }},
                {"circle", [] { return Circle(100, 50); }}};
  for (const Shape& shape : shapes) {
    for (const Case& c : cases) {
      Handle path = shape.make();
      std::vector<uint8_t> before = PathBytes(path);
      EXPECT_EQ(PathOffset(path, c.distance, false, 0, false), 0);
      if (c.changes)
        EXPECT_NE(PathBytes(path), before) << c.distance << " " << shape.name;
      else
        EXPECT_EQ(PathBytes(path), before) << c.distance << " " << shape.name;
      FreeHandle(path);
    }
  }
}

TEST(PathOffset, CurvesAreOffsetAsCurves) {
  for (int distance : {-5, 5}) {
    Handle path = Circle(100, 50);
    ASSERT_EQ(PathOffset(path, Pt(distance), false, 1, false), 0) << distance;
    ASSERT_EQ(PathData(path)->subPathCount, 1) << distance;
    SubPathRecord* sp = PathSubPath(path, 0);
    ASSERT_TRUE(IsBezierSubPath(sp));
    const FixedPoint* p = SubPathPoints(sp);
    int n = sp->pointCount;
    // Anchor 0 and the closing anchor carry the same controls.
    EXPECT_EQ(p[1], p[n - 2]);
    EXPECT_EQ(p[0], p[n - 3]);
    EXPECT_EQ(p[2], p[n - 1]);
    // Flattened within 1% of the circle of the new radius.
    double radius = 50 - distance, area = 3.14159265 * radius * radius;
    FlattenPathInPlace(path);
    EXPECT_NEAR(Area(path), area, 0.01 * area) << distance;
    FreeHandle(path);
  }
}

TEST(PathOffset, OlderDocumentsSweepContoursThatComeClose) {
  FileVersionScope scope(9);
  Handle path = Polygons({{{0, 0}, {40, 0}, {40, 40}, {0, 40}}, {{45, 0}, {85, 0}, {85, 40}, {45, 40}}});
  ASSERT_EQ(PathOffset(path, Pt(-10), false, 0, false), 0);
  EXPECT_EQ(PathData(path)->subPathCount, 1);
  // The 5-point gap is filled: 105 by 60 with its corners mitred.
  EXPECT_NEAR(Area(path), 105.0 * 60.0, 0.5);
  FreeHandle(path);
}

TEST(PathOffset, OpenSubPathsCloseOutAndBack) {
  const FixedPoint a{0, 0}, b{0, Pt(10)}, c{Pt(10), Pt(10)};
  const FixedPoint a1{Pt(1), Pt(2)}, b0{Pt(3), Pt(4)}, b1{Pt(5), Pt(6)};  // controls
  Handle path = NewOpenPath();
  AddPolygonSubPath(path, {a, b, c});
  AddPolygonSubPath(path, {a, b, a});  // closed already
  AddBezierSubPath(path, {a, a, a1, b0, b, b1}, false);
  CloseOpenSubPaths(path);
  ASSERT_EQ(PathData(path)->subPathCount, 3);
  auto points = [&](int16_t i) {
    SubPathRecord* sp = PathSubPath(path, i);
    return std::vector<FixedPoint>(SubPathPoints(sp), SubPathPoints(sp) + sp->pointCount);
  };
  EXPECT_EQ(points(0), (std::vector<FixedPoint>{a, b, c, b, a}));
  EXPECT_EQ(points(1), (std::vector<FixedPoint>{a, b, a}));
  // Back along the same curve: its controls in the other order.
  EXPECT_EQ(points(2), (std::vector<FixedPoint>{a1, a, a1, b0, b, b0, a1, a, a1}));
  for (int16_t i = 0; i < 3; ++i) EXPECT_TRUE(IsSubPathClosed(PathSubPath(path, i))) << i;
  FreeHandle(path);
}

// Paths too large to offset used to come back unchanged under a report of
// success; they are refused with their own error, untouched.
TEST(PathOffset, TooLargePathsAreRefusedUnchanged) {
  Handle curves = NewEmptyPath();
  int16_t index = PathAddSubPath(curves, kSubPathBezier);
  for (int k = 0; k < 2667; ++k) {
    Fixed h = Pt(k % 100), v = Pt(k / 100);
    PathInsertPoint(curves, index, -1, 0, v, h, v, h + 0x8000, v, h + 0x10000);
  }
  ASSERT_GT(PathSubPath(curves, 0)->pointCount, kMostOffsetPoints);
  Handle polygon = NewEmptyPath();
  index = PathAddSubPath(polygon, 0);
  for (int k = 0; k < 8200; ++k) PathInsertPoint(polygon, index, -1, 0, 0, 0, Pt(k % 2), Pt(k / 2), 0, 0);
  PathInsertPoint(polygon, index, -1, 0, 0, 0, 0, 0, 0, 0);
  for (Handle path : {curves, polygon}) {
    std::vector<uint8_t> before = PathBytes(path);
    EXPECT_EQ(PathOffset(path, Pt(-5), false, 0, false), kPathTooLargeToOffset);
    EXPECT_EQ(PathBytes(path), before);
    FreeHandle(path);
  }
}

int g_calls = 0, g_interruptAt = 0;

TEST(PathOffset, InterruptLeavesThePath) {
  SetGeometryProgressHooks([] { return true; },
                           [](int32_t, int32_t) -> int16_t { return ++g_calls == g_interruptAt ? kUserInterrupted : 0; });
  for (Handle (*make)() : {TwoPolygons, TwoCircles}) {
    for (g_interruptAt = 1; g_interruptAt <= 2; ++g_interruptAt) {
      g_calls = 0;
      Handle path = make();
      std::vector<uint8_t> before = PathBytes(path);
      EXPECT_EQ(PathOffset(path, Pt(10), false, 0, false), kUserInterrupted) << g_interruptAt;
      EXPECT_EQ(PathBytes(path), before);
      FreeHandle(path);
    }
  }
  SetGeometryProgressHooks(nullptr, nullptr);
}

TEST(PathOffset, MemoryFailureLeavesThePath) {
  for (Handle (*make)() : {TwoPolygons, TwoCircles}) {
    int failures = CountAllocationFailures([&](auto arm) {
      Handle path = make();
      std::vector<uint8_t> before = PathBytes(path);
      arm();
      int16_t answer = PathOffset(path, Pt(-10), false, 0, false);
      StopFailingAllocations();
      if (answer != 0) {
        EXPECT_EQ(answer, kMemoryFull);
        EXPECT_EQ(PathBytes(path), before);
      }
      FreeHandle(path);
      return answer != 0;
    });
    EXPECT_GE(failures, 3);
  }
}

}  // namespace
