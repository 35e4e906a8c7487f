// Splitting a path into shapes and joining its contours into one.
#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_join.h"
#include "geometry/paths/path_orientation.h"
#include "geometry/paths/path_segments.h"
#include "geometry/paths/path_split.h"
#include "path_test_support.h"

namespace {

using Corners = std::vector<std::pair<int, int>>;  // {v, h} in points

std::vector<FixedPoint> Closed(const Corners& c) {
  std::vector<FixedPoint> p;
  for (auto [v, h] : c) p.push_back({Pt(v), Pt(h)});
  p.push_back(p.front());
  return p;
}

Handle ClosedPath(const std::vector<Corners>& contours) {
  Handle path = NewOpenPath();
  for (const Corners& c : contours) {
    std::vector<FixedPoint> p = Closed(c);
    PathAddSubPathWithPoints(path, p.data(), static_cast<int16_t>(p.size()), static_cast<int16_t>(p.size()), 0, 0);
  }
  PathData(path)->flags |= kPathClosed;
  InvalidatePathCache(path, -1);  // nothing is known of its simplicity
  return path;
}

double Area(Handle path) { return static_cast<double>(PathSignedArea(path)) / 4294967296.0; }

int8_t Orientation(Handle path, int16_t index) {
  SubPathRecord* sp = PathSubPath(path, index);
  return SubPathOrientation(SubPathPoints(sp), sp->pointCount, IsBezierSubPath(sp), nullptr);
}

const Corners kSquare = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};               // clockwise
const Corners kHole = {{3, 3}, {7, 3}, {7, 7}, {3, 7}};                     // counter-clockwise
const Corners kRight = {{0, 20}, {0, 30}, {10, 30}, {10, 20}};
const Corners kBig = {{0, 0}, {0, 30}, {30, 30}, {30, 0}};
const Corners kBigHole = {{5, 5}, {25, 5}, {25, 25}, {5, 25}};
const Corners kIsland = {{10, 10}, {10, 20}, {20, 20}, {20, 10}};

std::vector<Handle> Shapes(Handle* block) {
  std::vector<Handle> out;
  for (Handle* h = block; h && *h; ++h) out.push_back(*h);
  return out;
}

struct SplitCase {
  const char* name;
  std::vector<Corners> contours;
  bool outside;
  std::vector<int> contoursPerShape;  // in result order
  std::vector<double> areas;
};

TEST(SplitPathIntoShapes, ShapesOfBothModes) {
  const SplitCase cases[] = {
      {"square, outside paths", {kSquare}, true, {1}, {100}},
      {"square, all paths", {kSquare}, false, {1}, {100}},
      {"square with a hole, outside paths", {kSquare, kHole}, true, {2}, {84}},
      // The hole comes later in the containment order, so first; clockwise.
      {"square with a hole, all paths", {kSquare, kHole}, false, {1, 1}, {16, 100}},
      {"two squares, outside paths", {kRight, kSquare}, true, {1, 1}, {100, 100}},
      {"two squares, all paths", {kSquare, kRight}, false, {1, 1}, {100, 100}},
      {"ring with an island", {kBig, kBigHole, kIsland}, true, {3}, {900 - 400 + 100}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Handle path = ClosedPath(c.contours);
    std::vector<uint8_t> before = PathBytes(path);
    Handle* block = SplitPathIntoShapes(path, c.outside);
    ASSERT_NE(block, nullptr);
    std::vector<Handle> shapes = Shapes(block);
    ASSERT_EQ(shapes.size(), c.contoursPerShape.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
      EXPECT_EQ(PathData(shapes[i])->subPathCount, c.contoursPerShape[i]);
      EXPECT_NEAR(Area(shapes[i]), c.areas[i], 0.01);
      if (!c.outside) {
        EXPECT_EQ(Orientation(shapes[i], 0), 1);
      }
    }
    EXPECT_EQ(PathBytes(path), before);  // the input is never changed
    DisposeSplitShapes(block);
    FreeHandle(path);
  }
}

TEST(SplitPathIntoShapes, OutsidePathsListsTheLeftShapeFirst) {
  Handle path = ClosedPath({kRight, kSquare});
  Handle* block = SplitPathIntoShapes(path, true);
  ASSERT_NE(block, nullptr);
  FixedRect first;
  GetPathBounds(block[0], &first);
  EXPECT_EQ(first.left, 0);
  DisposeSplitShapes(block);
  FreeHandle(path);
}

TEST(SplitPathIntoShapes, EmptyAndDamagedPathsGiveNone) {
  Handle empty = NewEmptyPath();
  EXPECT_EQ(SplitPathIntoShapes(empty, true), nullptr);
  EXPECT_EQ(SplitPathIntoShapes(kNoHandle, false), nullptr);
  Handle damaged = ClosedPath({kSquare});
  PathData(damaged)->subPathCount = 9;
  EXPECT_EQ(SplitPathIntoShapes(damaged, false), nullptr);
  FreeHandle(empty);
  FreeHandle(damaged);
}

TEST(SplitPathIntoShapes, ANormaliserFailureGivesNone) {
  // A figure eight is two triangles once normalised; a split that went on
  // past a failed normalisation would hand back the crossing contour itself.
  Handle path = ClosedPath({{{0, 0}, {10, 10}, {0, 10}, {10, 0}}});
  int failures = CountAllocationFailures([&](auto arm) {
    arm();
    Handle* block = SplitPathIntoShapes(path, false);
    StopFailingAllocations();
    std::vector<Handle> shapes = Shapes(block);
    for (Handle shape : shapes) EXPECT_EQ(PathSubPath(shape, 0)->pointCount, 4);  // a closed triangle
    DisposeSplitShapes(block);
    return shapes.size() != 2;
  });
  EXPECT_GT(failures, 0);
  FreeHandle(path);
}

// --- joining ---------------------------------------------------------------

ClipperLib::Paths ToClipper(Handle path) {
  ClipperLib::Paths out;
  for (int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    ClipperLib::Path p;
    for (int32_t k = 0; k < sp->pointCount; ++k) p.push_back({SubPathPoints(sp)[k].h, SubPathPoints(sp)[k].v});
    out.push_back(p);
  }
  return out;
}

double EvenOddArea(Handle path) {
  ClipperLib::Paths simple;
  ClipperLib::SimplifyPolygons(ToClipper(path), simple, ClipperLib::pftEvenOdd);
  double total = 0;
  for (const auto& p : simple) total += ClipperLib::Area(p);
  return std::fabs(total) / 4294967296.0;
}

// No bridge of the joined contour crosses a contour of the input: every
// segment of the result either lies on an input contour or is a bridge that
// BridgeCrossesPath accepts.
void ExpectBridgesClear(Handle input, Handle joined) {
  SubPathRecord* sp = PathSubPath(joined, 0);
  const FixedPoint* p = SubPathPoints(sp);
  auto onInput = [&](const FixedPoint& a, const FixedPoint& b) {
    for (int16_t i = 0; i < PathData(input)->subPathCount; ++i) {
      SubPathRecord* s = PathSubPath(input, i);
      const FixedPoint* q = SubPathPoints(s);
      for (int32_t k = 0; k + 1 < s->pointCount; ++k)
        if ((q[k] == a && q[k + 1] == b) || (q[k] == b && q[k + 1] == a)) return true;
    }
    return false;
  };
  for (int32_t k = 0; k + 1 < sp->pointCount; ++k) {
    if (p[k] == p[k + 1] || onInput(p[k], p[k + 1])) continue;
    EXPECT_FALSE(BridgeCrossesPath(input, p[k], p[k + 1])) << "segment " << k;
  }
}

TEST(JoinSubPathsIntoOne, OneContourIsLeftAlone) {
  Handle path = ClosedPath({kSquare});
  PathData(path)->flags |= kPathHasSelection;
  std::vector<uint8_t> before = PathBytes(path);
  EXPECT_FALSE(JoinSubPathsIntoOne(path));
  EXPECT_EQ(PathBytes(path), before);
  FreeHandle(path);
}

TEST(JoinSubPathsIntoOne, ADamagedRecordIsLeftAlone) {
  Handle path = ClosedPath({kSquare, kHole});
  PathData(path)->subPathCount = 7;
  std::vector<uint8_t> before = PathBytes(path);
  EXPECT_FALSE(JoinSubPathsIntoOne(path));
  EXPECT_EQ(PathBytes(path), before);
  FreeHandle(path);
}

TEST(JoinSubPathsIntoOne, SquareWithAHoleBecomesOneContourOfElevenAnchors) {
  Handle path = ClosedPath({kSquare, kHole});
  Handle input = ClosedPath({kSquare, kHole});
  JoinSubPathsIntoOne(path);
  ASSERT_EQ(PathData(path)->subPathCount, 1);
  SubPathRecord* sp = PathSubPath(path, 0);
  EXPECT_EQ(sp->pointCount, 11);
  const FixedPoint* p = SubPathPoints(sp);
  EXPECT_EQ(p[0], p[10]);
  EXPECT_NEAR(Area(path), 84, 0.01);
  EXPECT_NEAR(EvenOddArea(path), 84, 0.01);
  ExpectBridgesClear(input, path);
  FreeHandle(path);
  FreeHandle(input);
}

TEST(JoinSubPathsIntoOne, CurvedPathsGetStraightBridges) {
  Handle path = ClosedPath({kHole});
  // A closed Bezier square around the polygon hole.
  std::vector<FixedPoint> chain = StraightChain({{0, 0}, {0, Pt(10)}, {Pt(10), Pt(10)}, {Pt(10), 0}, {0, 0}});
  std::vector<FixedPoint> stored = {chain.front()};
  stored.insert(stored.end(), chain.begin(), chain.end());
  stored.push_back(chain.back());
  PathAddSubPathWithPoints(path, stored.data(), static_cast<int16_t>(stored.size()), static_cast<int16_t>(stored.size()),
                           0, kSubPathBezier);
  JoinSubPathsIntoOne(path);
  ASSERT_EQ(PathData(path)->subPathCount, 1);
  SubPathRecord* sp = PathSubPath(path, 0);
  ASSERT_TRUE(IsBezierSubPath(sp));
  EXPECT_EQ(sp->pointCount % 3, 0);
  EXPECT_EQ(sp->pointCount, 3 * (5 + 5 + 1));
  EXPECT_NEAR(std::fabs(SubPathArea(path, 0)), 84, 0.05);
  FreeHandle(path);
}

TEST(JoinSubPathsIntoOne, UnbridgeableContoursLeaveThePathUnchanged) {
  // A single point on the crossing of a figure eight's two diagonals: from
  // every anchor of the eight, the bridge runs through the other diagonal.
  Handle path = ClosedPath({{{0, 0}, {10, 10}, {0, 10}, {10, 0}}});
  std::vector<FixedPoint> dot = {{Pt(5), Pt(5)}, {Pt(5), Pt(5)}};
  PathAddSubPathWithPoints(path, dot.data(), 2, 2, 0, 0);
  for (int a = 0; a < 4; ++a)
    ASSERT_TRUE(BridgeCrossesPath(path, PathGetPoint(path, 0, static_cast<int16_t>(a)), dot[0]));
  std::vector<uint8_t> before = PathBytes(path);
  EXPECT_FALSE(JoinSubPathsIntoOne(path));
  EXPECT_EQ(PathBytes(path), before);
  FreeHandle(path);
}

TEST(JoinSubPathsIntoOne, RandomShapesKeepTheirEvenOddArea) {
  std::mt19937 rng(3152);
  std::uniform_int_distribution<int> count(2, 6), place(0, 3), size(3, 12);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    // Squares in a grid of cells, some with a hole, normalised as callers do.
    std::vector<Corners> contours;
    int n = count(rng);
    for (int i = 0; i < n; ++i) {
      int v = 40 * (i / 3) + place(rng), h = 40 * (i % 3) + place(rng), s = 20 + size(rng);
      contours.push_back({{v, h}, {v, h + s}, {v + s, h + s}, {v + s, h}});
      if (rng() % 2) contours.push_back({{v + 5, h + 5}, {v + s - 5, h + 5}, {v + s - 5, h + s - 5}, {v + 5, h + s - 5}});
    }
    Handle path = ClosedPath(contours);
    ASSERT_EQ(NormalizePath(&path, kNormalizeEvenOdd, false, true), 0);
    Handle input = NewEmptyPath();
    PathCopyInto(path, input);
    double expected = EvenOddArea(input);
    JoinSubPathsIntoOne(path);
    ASSERT_EQ(PathData(path)->subPathCount, 1);
    EXPECT_NEAR(EvenOddArea(path), expected, 0.01);
    EXPECT_NEAR(Area(path), expected, 0.01);
    ExpectBridgesClear(input, path);
    FreeHandle(path);
    FreeHandle(input);
  }
}

// The bridges come from a generator that starts at seed 0 with the program:
// a fresh process joins the same path with the same bridges.
std::string LinesOfAFreshProcess(const char* test, const char* prefix) {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return "";
  std::string command = std::string(self) + " --gtest_filter=" + test + " 2>/dev/null";
  setenv("VENNAR_PRINT_JOIN", "1", 1);
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe))
    if (std::string(buffer).rfind(prefix, 0) == 0) out += buffer;
  if (pipe) pclose(pipe);
  unsetenv("VENNAR_PRINT_JOIN");
  return out;
}

TEST(JoinFreshProcess, PrintsItsBridges) {
  if (!getenv("VENNAR_PRINT_JOIN")) GTEST_SKIP() << "run by SameBridgesInAFreshProcess";
  Handle path = ClosedPath({kBig, kBigHole, kIsland});
  JoinSubPathsIntoOne(path);
  SubPathRecord* sp = PathSubPath(path, 0);
  std::printf("joined:");
  for (int32_t k = 0; k < sp->pointCount; ++k)
    std::printf(" %d,%d", SubPathPoints(sp)[k].v >> 16, SubPathPoints(sp)[k].h >> 16);
  std::printf("\n");
  FreeHandle(path);
}

std::string JoinedPointsInFreshProcess() { return LinesOfAFreshProcess("JoinFreshProcess.PrintsItsBridges", "joined:"); }

TEST(JoinFreshProcess, PrintsItsDraws) {
  if (!getenv("VENNAR_PRINT_JOIN")) GTEST_SKIP() << "run by TheGeneratorStartsAtSeedZero";
  std::printf("draws:");
  for (int i = 0; i < 8; ++i) std::printf(" %d", RandomUpTo(1000));
  std::printf("\n");
}

// seed = seed * 1103515245 + 12345, the upper 16 bits taken as signed.
TEST(JoinSubPathsIntoOne, TheGeneratorStartsAtSeedZero) {
  EXPECT_EQ(LinesOfAFreshProcess("JoinFreshProcess.PrintsItsDraws", "draws:"),
            "draws: 0 289 758 641 495 826 29 14\n");
}

TEST(JoinSubPathsIntoOne, SameBridgesInAFreshProcess) {
  std::string first = JoinedPointsInFreshProcess(), second = JoinedPointsInFreshProcess();
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

// Nested rings in separate cells, and squares that overlap: the shapes of
// Outside Paths hold the whole even-odd area between them, one shape for
// every cell (an island inside a hole goes with the shape around the hole),
// and All Paths gives one shape for every contour.
TEST(SplitPathIntoShapes, RandomShapesAgainstTheReference) {
  std::mt19937 rng(3151);
  std::uniform_int_distribution<int> cells(1, 6), depth(1, 4), place(0, 60), size(8, 40);
  for (int round = 0; round < 80; ++round) {
    SCOPED_TRACE(round);
    const bool overlapping = round % 2;
    std::vector<Corners> contours;
    size_t outers = 0;
    for (int i = 0, n = cells(rng); i < n; ++i) {
      if (overlapping) {
        int v = place(rng), h = place(rng), s = size(rng);
        contours.push_back({{v, h}, {v, h + s}, {v + s, h + s}, {v + s, h}});
        continue;
      }
      ++outers;
      for (int d = 0, levels = depth(rng); d < levels; ++d) {
        int v = 50 * (i / 3) + 4 * d, h = 50 * (i % 3) + 4 * d, s = 40 - 8 * d;
        contours.push_back({{v, h}, {v, h + s}, {v + s, h + s}, {v + s, h}});
      }
    }
    Handle path = ClosedPath(contours);
    const double expected = EvenOddArea(path);
    for (bool outside : {true, false}) {
      SCOPED_TRACE(outside ? "outside paths" : "all paths");
      Handle* block = SplitPathIntoShapes(path, outside);
      ASSERT_NE(block, nullptr);
      std::vector<Handle> shapes = Shapes(block);
      double total = 0;
      for (Handle shape : shapes) total += outside ? EvenOddArea(shape) : 0;
      if (outside) {
        EXPECT_NEAR(total, expected, 0.01);
      }
      if (!overlapping) {
        EXPECT_EQ(shapes.size(), outside ? outers : contours.size());
      }
      for (Handle shape : shapes) {
        if (!outside) {
          EXPECT_EQ(Orientation(shape, 0), 1);
        }
      }
      DisposeSplitShapes(block);
    }
    FreeHandle(path);
  }
}

}  // namespace
