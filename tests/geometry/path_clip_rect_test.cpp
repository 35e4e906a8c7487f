// Clipping paths to rectangles: the cases that decide the shape of the
// result, and random polygons checked against an independent clipper.
#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/paths/path_clip_rect.h"
#include "geometry/paths/path_segments.h"
#include "path_test_support.h"

namespace {

using Corners = std::vector<std::pair<double, double>>;  // {v, h} in points

Handle ClosedPath(std::initializer_list<Corners> contours) {
  Handle path = NewOpenPath();
  for (const Corners& c : contours) {
    int16_t index = PathAddSubPath(path, 0);
    std::vector<FixedPoint> p;
    for (auto [v, h] : c) p.push_back({static_cast<Fixed>(v * 65536), static_cast<Fixed>(h * 65536)});
    p.push_back(p.front());
    for (const FixedPoint& q : p) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
  }
  PathData(path)->flags |= kPathClosed;
  return path;
}

FixedRect Rect(double top, double left, double bottom, double right) {
  return {static_cast<Fixed>(top * 65536), static_cast<Fixed>(left * 65536), static_cast<Fixed>(bottom * 65536),
          static_cast<Fixed>(right * 65536)};
}

double Area(Handle path) { return static_cast<double>(PathSignedArea(path)) / 4294967296.0; }

std::vector<std::vector<FixedPoint>> Contours(Handle path) {
  std::vector<std::vector<FixedPoint>> out;
  for (int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    out.emplace_back(SubPathPoints(sp), SubPathPoints(sp) + sp->pointCount);
  }
  return out;
}

bool Inside(const FixedPoint& p, const FixedRect& r, Fixed slack) {
  return p.v >= r.top - slack && p.v <= r.bottom + slack && p.h >= r.left - slack && p.h <= r.right + slack;
}

// A U standing on its base, arms up: the left arm from h 0 to 10, the right
// arm from 20 to 30, the base from v 20 to 30. Clockwise on the page.
const Corners kU = {{0, 0}, {0, 10}, {20, 10}, {20, 20}, {0, 20}, {0, 30}, {30, 30}, {30, 0}};
// The same with slanted arms, so that the crossings fall between whole units.
const Corners kSlantedU = {{0, 0}, {0, 10}, {20, 13}, {20, 17}, {0, 20}, {0, 30}, {30, 30}, {30, 0}};

struct ShapeCase {
  const char* name;
  Corners contour;
  FixedRect rect;
  int16_t version;
  size_t contours;
  double area;  // square points
};

TEST(PathClipToRect, CutsContoursAcrossEdges) {
  const ShapeCase cases[] = {
      // Cut across both arms by the bottom edge: two closed pieces, paired
      // along the line first with second and third with fourth.
      {"U across both arms", kU, Rect(-5, -5, 10, 40), 10, 2, 200},
      {"U across both arms, older document", kU, Rect(-5, -5, 10, 40), 8, 2, 200},
      {"slanted U", kSlantedU, Rect(-5, -5, 10, 40), 10, 2, 2 * (10 * 10 + 10 * 1.5 / 2)},
      {"slanted U, older document", kSlantedU, Rect(-5, -5, 10, 40), 8, 2, 2 * (10 * 10 + 10 * 1.5 / 2)},
      // Cut through the base: one piece.
      {"U across its base", kU, Rect(25, -5, 40, 40), 10, 1, 150},
      {"square crossed by the top edge", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, Rect(4, -5, 20, 20), 10, 1, 60},
      // The contour begins with two points on the right edge; the stretch
      // between them along the edge belongs to the outline.
      {"two first points on the line",
       {{100, 115}, {115, 115}, {108, 100}, {118, 82}, {100, 52}, {72, 72}, {56, 100}, {79, 121}},
       Rect(95, 93, 115, 115), 10, 1, 352.1111},
      {"square in a corner", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, Rect(5, 5, 20, 20), 10, 1, 25},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    FileVersionScope version(c.version);
    Handle path = ClosedPath({c.contour});
    Handle result = NewEmptyPath();
    EXPECT_TRUE(PathClipToRect(c.rect, path, result));
    auto pieces = Contours(result);
    EXPECT_EQ(pieces.size(), c.contours);
    EXPECT_NEAR(Area(result), c.area, 0.01);
    for (const auto& piece : pieces) {
      ASSERT_GE(piece.size(), 4u);
      EXPECT_EQ(piece.front(), piece.back());  // closed
      for (const FixedPoint& p : piece) EXPECT_TRUE(Inside(p, c.rect, 16));
    }
    FreeHandle(path);
    FreeHandle(result);
  }
}

TEST(PathClipToRect, TopRunOfACutSquareLiesOnTheLine) {
  Handle path = ClosedPath({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}});
  Handle result = NewEmptyPath();
  FixedRect rect = Rect(4, -5, 20, 20);
  ASSERT_TRUE(PathClipToRect(rect, path, result));
  auto piece = Contours(result).at(0);
  int onLine = 0;
  for (size_t i = 0; i + 1 < piece.size(); ++i) {
    if (piece[i].v == rect.top && piece[i + 1].v == rect.top) ++onLine;
  }
  EXPECT_EQ(onLine, 1);  // the two crossings joined by one straight segment
  EXPECT_EQ(piece.size(), 5u);
  FreeHandle(path);
  FreeHandle(result);
}

TEST(PathClipToRect, ShortcutsBeforeThePasses) {
  Handle square = ClosedPath({{{0, 0}, {0, 10}, {10, 10}, {5, 5}, {10, 0}}});
  Handle result = NewEmptyPath();
  // Overlapping by no more than 16 units: nothing left.
  FixedRect thin = Rect(10, -5, 20, 20);
  thin.top -= 16;
  EXPECT_FALSE(PathClipToRect(thin, square, result));
  EXPECT_TRUE(IsPathEmpty(&result));

  // A rectangle path gives the rectangle of the intersection.
  Handle rectPath = NewRectPath(Rect(0, 0, 10, 10));
  ASSERT_TRUE(PathClipToRect(Rect(5, -5, 20, 7), rectPath, result));
  ASSERT_TRUE(IsPathRectangle(result));
  FixedRect bounds;
  GetPathBounds(result, &bounds);
  EXPECT_TRUE(EqualFixedRects(bounds, Rect(5, 0, 10, 7)));

  // Poking up to 17 units out of the rectangle: copied unchanged.
  FixedRect snug = Rect(0, 0, 10, 10);
  InsetFixedRect(snug, 17, 17);
  ASSERT_TRUE(PathClipToRect(snug, square, result));
  EXPECT_TRUE(PathsHaveEqualPoints(square, result));

  // Without a result only the answer.
  EXPECT_TRUE(PathClipToRect(Rect(5, 5, 20, 20), square, kNoHandle));
  EXPECT_FALSE(PathClipToRect(Rect(50, 50, 60, 60), square, kNoHandle));

  // The result may be the path itself.
  ASSERT_TRUE(PathClipToRect(Rect(5, 5, 20, 20), square, square));
  EXPECT_NEAR(Area(square), 12.5, 0.01);
  FreeHandle(square);
  FreeHandle(rectPath);
  FreeHandle(result);
}

TEST(PathClipToRect, PointsNearTheLineCountAsOnIt) {
  // A vertex 10 units above the top edge stays; it lies in the band.
  Handle path = NewOpenPath();
  int16_t index = PathAddSubPath(path, 0);
  const FixedPoint pts[] = {{-10, Pt(5)}, {Pt(10), Pt(10)}, {Pt(10), 0}, {-10, Pt(5)}};
  for (const FixedPoint& q : pts) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
  PathData(path)->flags |= kPathClosed;
  Handle result = NewEmptyPath();
  FixedRect rect = Rect(0, -5, 5, 20);
  ASSERT_TRUE(PathClipToRect(rect, path, result));
  bool apexKept = false;
  for (const auto& piece : Contours(result))
    for (const FixedPoint& p : piece) apexKept |= (p == FixedPoint{-10, Pt(5)});
  EXPECT_TRUE(apexKept);
  FreeHandle(path);
  FreeHandle(result);
}

TEST(PathClipToRect, ManyCrossingsOnOneLineAllKept) {
  // A comb of 150 teeth cut across every tooth: far more crossings than a
  // first list holds, and every tooth becomes a piece of its own.
  Corners comb;
  const int teeth = 150;
  comb.push_back({20, 0});
  for (int t = 0; t < teeth; ++t) {
    comb.push_back({0, 2.0 * t});
    comb.push_back({0, 2.0 * t + 1});
    comb.push_back({15, 2.0 * t + 1});
    comb.push_back({15, 2.0 * t + 2});
  }
  comb.push_back({20, 2.0 * teeth});
  Handle path = ClosedPath({comb});
  Handle result = NewEmptyPath();
  ASSERT_TRUE(PathClipToRect(Rect(-5, -5, 10, 400), path, result));
  EXPECT_EQ(Contours(result).size(), static_cast<size_t>(teeth));
  EXPECT_NEAR(Area(result), teeth * 10.0, 0.1);
  FreeHandle(path);
  FreeHandle(result);
}

TEST(PathClipToRect, AContourStartingOnTheLineIsReconnectedAlongIt) {
  // The first point lies on the top edge, so the walk meets an odd number
  // of crossings; the pieces still close and stay inside the rectangle.
  for (int16_t version : {8, 10}) {
    FileVersionScope scope(version);
    Handle path = ClosedPath({{{5, 0}, {0, 5}, {10, 10}, {0, 15}, {10, 20}, {0, 25}, {20, 25}, {20, 0}}});
    Handle result = NewEmptyPath();
    FixedRect rect = Rect(5, -5, 30, 30);
    ASSERT_TRUE(PathClipToRect(rect, path, result));
    for (const auto& piece : Contours(result)) {
      EXPECT_EQ(piece.front(), piece.back());
      for (const FixedPoint& p : piece) EXPECT_TRUE(Inside(p, rect, 16));
    }
    EXPECT_GT(Area(result), 0);
    FreeHandle(path);
    FreeHandle(result);
  }
}

TEST(PathClipToRect, RunningOutOfMemoryLeavesTheResultAsItWas) {
  Handle path = ClosedPath({kU});
  int failures = CountAllocationFailures([&](auto arm) {
    Handle result = ClosedPath({{{0, 0}, {0, 1}, {1, 1}}});
    std::vector<uint8_t> before = PathBytes(result);
    arm();
    bool answer = PathClipToRect(Rect(-5, -5, 10, 40), path, result);
    StopFailingAllocations();
    if (answer) {
      EXPECT_EQ(Contours(result).size(), 2u);
    } else {
      EXPECT_EQ(PathBytes(result), before);
    }
    FreeHandle(result);
    return !answer;
  });
  EXPECT_GT(failures, 0);
  FreeHandle(path);
}

TEST(PathClipToRect, DamagedRecordIsRefused) {
  Handle path = ClosedPath({kU});
  PathData(path)->subPathCount = 40;  // more sub-paths than the record holds
  Handle result = ClosedPath({{{0, 0}, {0, 1}, {1, 1}}});
  std::vector<uint8_t> before = PathBytes(result);
  EXPECT_FALSE(PathClipToRect(Rect(-5, -5, 10, 40), path, result));
  EXPECT_EQ(PathBytes(result), before);
  FreeHandle(path);
  FreeHandle(result);
}

// Random star polygons, some poking out of every side: the area and the
// number of separate pieces agree with the reference clipper.
TEST(PathClipToRect, RandomPolygonsAgainstTheReference) {
  std::mt19937 rng(3150);
  std::uniform_int_distribution<int> count(5, 16), radius(5, 60), offset(-30, 30);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    int n = count(rng);
    Corners star;
    for (int i = 0; i < n; ++i) {
      double angle = 2 * 3.14159265358979 * i / n;
      int r = radius(rng);
      star.push_back({std::round(100 + r * std::sin(angle)), std::round(100 + r * std::cos(angle))});
    }
    double top = 100 + offset(rng), left = 100 + offset(rng);
    FixedRect rect = Rect(std::min(top, 100.0 - 5), std::min(left, 100.0 - 5), std::max(top, 100.0 + 5) + 10,
                          std::max(left, 100.0 + 5) + 10);
    Handle path = ClosedPath({star});
    Handle result = NewEmptyPath();
    PathClipToRect(rect, path, result);

    ClipperLib::Path subject, clip = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom},
                                      {rect.left, rect.bottom}};
    for (auto [v, h] : star) subject.push_back({static_cast<long long>(h * 65536), static_cast<long long>(v * 65536)});
    ClipperLib::Clipper c;
    c.AddPath(subject, ClipperLib::ptSubject, true);
    c.AddPath(clip, ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    c.Execute(ClipperLib::ctIntersection, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    double reference = 0;
    size_t pieces = 0;
    for (const auto& p : solution) {
      double a = std::fabs(ClipperLib::Area(p)) / 4294967296.0;
      reference += a;
      if (a > 0.01) ++pieces;
    }
    EXPECT_NEAR(std::fabs(Area(result)), reference, 0.05 + reference * 1e-4);
    size_t ours = 0;
    for (int16_t i = 0; i < PathData(result)->subPathCount; ++i) {
      Handle one = NewEmptyPath();
      PathAppendSubPathCopy(one, result, i);
      if (std::fabs(Area(one)) > 0.01) ++ours;
      FreeHandle(one);
    }
    EXPECT_EQ(ours, pieces);
    FreeHandle(path);
    FreeHandle(result);
  }
}

}  // namespace

namespace {

// The area filled under the even-odd rule, whatever the contours' directions.
double EvenOddArea(const ClipperLib::Paths& paths) {
  ClipperLib::Paths simple;
  ClipperLib::SimplifyPolygons(paths, simple, ClipperLib::pftEvenOdd);
  double a = 0;
  for (const auto& p : simple) a += ClipperLib::Area(p);
  return std::fabs(a) / 4294967296.0;
}

double EvenOddArea(Handle path) {
  ClipperLib::Paths all;
  for (const auto& piece : Contours(path)) {
    ClipperLib::Path p;
    for (const FixedPoint& q : piece) p.push_back({q.h, q.v});
    all.push_back(p);
  }
  return EvenOddArea(all);
}

// The triangle lies above the top edge and reaches down to it only at a
// vertex 10 units inside: no crossing, and nothing of it is kept.
TEST(PathClipToRect, AContourBeyondAnEdgeTouchingItsBandIsLeftOut) {
  const Fixed top = 15 * 65536;
  Handle path = ClosedPath({{{10, 15}, {5, 35}, {10, 10}, {20, 5}, {top / 65536.0 + 10 / 65536.0, 25}}});
  Handle result = NewEmptyPath();
  EXPECT_FALSE(PathClipToRect(Rect(15, 25, 35, 30), path, result));
  EXPECT_EQ(PathData(result)->subPathCount, 0);
  FreeHandle(path);
  FreeHandle(result);
}

// Polygons that cross themselves, on a coarse grid so that many vertices
// lie on the rectangle's edges: the even-odd area inside the rectangle is
// kept, however the crossings along an edge fall.
TEST(PathClipToRect, SelfCrossingPolygonsOnTheEdgesKeepTheirEvenOddArea) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> count(3, 12), coord(0, 8), edge(1, 7);
  int failures = 0;
  for (int round = 0; round < 3000 && failures < 5; ++round) {
    Corners poly;
    int n = count(rng);
    for (int i = 0; i < n; ++i) poly.push_back({coord(rng) * 5.0, coord(rng) * 5.0});
    int t = edge(rng), b = edge(rng), l = edge(rng), r = edge(rng);
    if (t == b || l == r) continue;
    FixedRect rect = Rect(std::min(t, b) * 5.0, std::min(l, r) * 5.0, std::max(t, b) * 5.0, std::max(l, r) * 5.0);
    Handle path = ClosedPath({poly});
    Handle result = NewEmptyPath();
    PathClipToRect(rect, path, result);

    ClipperLib::Path subject, clip = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom},
                                      {rect.left, rect.bottom}};
    for (auto [v, h] : poly) subject.push_back({static_cast<long long>(h * 65536), static_cast<long long>(v * 65536)});
    ClipperLib::Paths simple;
    ClipperLib::SimplifyPolygon(subject, simple, ClipperLib::pftEvenOdd);
    ClipperLib::Clipper c;
    c.AddPaths(simple, ClipperLib::ptSubject, true);
    c.AddPath(clip, ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    c.Execute(ClipperLib::ctIntersection, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    double reference = EvenOddArea(solution), ours = EvenOddArea(result);
    if (std::fabs(ours - reference) > 0.05 + reference * 1e-4) {
      ++failures;
      std::string s;
      for (auto [v, h] : poly) s += "{" + std::to_string(int(v)) + "," + std::to_string(int(h)) + "} ";
      ADD_FAILURE() << "round " << round << ": " << s << "in " << rect.top / 65536 << " " << rect.left / 65536 << " "
                    << rect.bottom / 65536 << " " << rect.right / 65536 << ": " << ours << " against " << reference;
    }
    FreeHandle(path);
    FreeHandle(result);
  }
}

}  // namespace
