// Set operations on random star-shaped polygons, checked against an
// independent polygon clipper and against the inclusion-exclusion identity.
#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/curves/bezier.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_segments.h"
#include "geometry/paths/path_set_operations.h"
#include "path_test_support.h"

namespace {

std::vector<FixedPoint> RandomStar(std::mt19937& rng, int centreV, int centreH) {
  std::uniform_int_distribution<int> count(5, 14), radius(8, 40);
  int n = count(rng);
  std::vector<FixedPoint> p;
  for (int i = 0; i < n; ++i) {
    double angle = 2 * 3.14159265358979 * i / n;  // clockwise on the page (v down)
    int r = radius(rng);
    p.push_back({Pt(centreV + static_cast<int>(std::lround(r * std::sin(angle)))),
                 Pt(centreH + static_cast<int>(std::lround(r * std::cos(angle))))});
  }
  return p;
}

Handle ToPath(const std::vector<FixedPoint>& pts) {
  Handle path = NewEmptyPath();
  int16_t index = PathAddSubPath(path, 0);
  PathData(path)->flags &= ~kPathClosed;
  for (const FixedPoint& q : pts) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
  PathInsertPoint(path, index, -1, 0, 0, 0, pts[0].v, pts[0].h, 0, 0);
  PathData(path)->flags |= kPathClosed;
  return path;
}

ClipperLib::Path ToClipper(const std::vector<FixedPoint>& pts) {
  ClipperLib::Path out;
  for (const FixedPoint& q : pts) out.push_back({q.h, q.v});
  return out;
}

constexpr double kRawToSquarePoints = 1.0 / 4294967296.0;

double ReferenceArea(const std::vector<FixedPoint>& a, const std::vector<FixedPoint>& b, ClipperLib::ClipType type) {
  ClipperLib::Clipper c;
  c.AddPath(ToClipper(a), ClipperLib::ptSubject, true);
  c.AddPath(ToClipper(b), ClipperLib::ptClip, true);
  ClipperLib::Paths solution;
  c.Execute(type, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
  double total = 0;
  for (const auto& p : solution) total += ClipperLib::Area(p);
  return std::fabs(total) * kRawToSquarePoints;
}

double Area(Handle path) { return static_cast<double>(PathSignedArea(path)) * kRawToSquarePoints; }

TEST(SetOperationProperties, RandomStarsAgainstTheReference) {
  const unsigned seed = 15061;
  std::printf("set operation property seed %u\n", seed);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> offset(-30, 30);
  for (int round = 0; round < 200; ++round) {
    std::vector<FixedPoint> pa = RandomStar(rng, 100, 100);
    std::vector<FixedPoint> pb = RandomStar(rng, 100 + offset(rng), 100 + offset(rng));
    Handle a = ToPath(pa), b = ToPath(pb), r = NewEmptyPath();
    double areaA = Area(a), areaB = Area(b);
    PathUnion(a, b, r);
    double u = Area(r);
    PathIntersect(a, b, r);
    double i = Area(r);
    PathSubtract(a, b, r);
    double d = Area(r);
    PathExclusiveOr(a, b, r);
    double x = Area(r);
    double tolerance = 0.05 + 1e-6 * (areaA + areaB);
    EXPECT_NEAR(u + i, areaA + areaB, tolerance) << "round " << round;
    EXPECT_NEAR(u, ReferenceArea(pa, pb, ClipperLib::ctUnion), tolerance) << "round " << round;
    EXPECT_NEAR(i, ReferenceArea(pa, pb, ClipperLib::ctIntersection), tolerance) << "round " << round;
    EXPECT_NEAR(d, ReferenceArea(pa, pb, ClipperLib::ctDifference), tolerance) << "round " << round;
    EXPECT_NEAR(x, ReferenceArea(pa, pb, ClipperLib::ctXor), tolerance) << "round " << round;
    FreeHandle(a);
    FreeHandle(b);
    FreeHandle(r);
    if (HasFailure()) break;
  }
}

}  // namespace

namespace {

// A rippled ring crossing another many times; also compares curved operands
// (Bezier circles) with the reference run on their flattened outlines.
std::vector<FixedPoint> Ripple(int points, double centreV, double centreH, double phase) {
  std::vector<FixedPoint> p;
  for (int i = 0; i < points; ++i) {
    double a = 2 * M_PI * i / points;
    double r = 100 + 10 * std::sin(17 * a + phase);
    p.push_back({static_cast<Fixed>((centreV + r * std::sin(a)) * 65536), static_cast<Fixed>((centreH + r * std::cos(a)) * 65536)});
  }
  return p;
}

TEST(SetOperationProperties, ManyCrossingsAgainstTheReference) {
  std::vector<FixedPoint> pa = Ripple(800, 200, 200, 0), pb = Ripple(800, 210, 230, 1.1);
  Handle a = ToPath(pa), b = ToPath(pb), r = NewEmptyPath();
  PathUnion(a, b, r);
  EXPECT_NEAR(Area(r), ReferenceArea(pa, pb, ClipperLib::ctUnion), 0.5);
  PathIntersect(a, b, r);
  EXPECT_NEAR(Area(r), ReferenceArea(pa, pb, ClipperLib::ctIntersection), 0.5);
  FreeHandle(a);
  FreeHandle(b);
  FreeHandle(r);
}

// A circle of four Bezier arcs, clockwise on the page.
Handle BezierCircle(double v, double h, double r) {
  const double k = 0.5522847498 * r;
  auto P = [](double pv, double ph) { return FixedPoint{static_cast<Fixed>(pv * 65536), static_cast<Fixed>(ph * 65536)}; };
  // Anchors at east, south, west, north with their controls (before, anchor, after).
  FixedPoint t[5][3] = {{P(v - k, h + r), P(v, h + r), P(v + k, h + r)},
                        {P(v + r, h + k), P(v + r, h), P(v + r, h - k)},
                        {P(v + k, h - r), P(v, h - r), P(v - k, h - r)},
                        {P(v - r, h - k), P(v - r, h), P(v - r, h + k)},
                        {P(v - k, h + r), P(v, h + r), P(v + k, h + r)}};
  Handle path = NewEmptyPath();
  int16_t index = PathAddSubPath(path, kSubPathBezier);
  PathData(path)->flags &= ~kPathClosed;
  for (auto& q : t) PathInsertPoint(path, index, -1, 0, q[0].v, q[0].h, q[1].v, q[1].h, q[2].v, q[2].h);
  PathData(path)->flags |= kPathClosed;
  return path;
}

std::vector<FixedPoint> Flattened(Handle path) {
  SubPathRecord* sp = PathSubPath(path, 0);
  const FixedPoint* p = SubPathPoints(sp);
  std::vector<FixedPoint> out;
  FixedPoint buffer[1024];
  for (int k = 0; k + 1 < SubPathAnchorCount(sp); ++k) {
    BezierCurve c{p[3 * k + 1], p[3 * k + 2], p[3 * k + 3], p[3 * k + 4]};
    int n = FlattenCurve(c, 256 * kFixedOne, buffer);
    out.insert(out.end(), buffer, buffer + n - 1);
  }
  return out;
}

TEST(SetOperationProperties, CurvedOperandsAgainstTheReference) {
  Handle a = BezierCircle(100, 100, 50), b = BezierCircle(120, 140, 40), r = NewEmptyPath();
  std::vector<FixedPoint> fa = Flattened(a), fb = Flattened(b);
  // The result's curves flattened as finely as the reference's operands.
  auto curvedArea = [&](Handle path) {
    double total = 0;
    for (int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
      SubPathRecord* sp = PathSubPath(path, i);
      const FixedPoint* p = SubPathPoints(sp);
      std::vector<FixedPoint> pts;
      FixedPoint buffer[1024];
      for (int k = 0; k + 1 < SubPathAnchorCount(sp); ++k) {
        BezierCurve c{p[3 * k + 1], p[3 * k + 2], p[3 * k + 3], p[3 * k + 4]};
        int n = FlattenCurve(c, 256 * kFixedOne, buffer);
        pts.insert(pts.end(), buffer, buffer + n - 1);
      }
      for (size_t k = 0; k < pts.size(); ++k) {
        const FixedPoint &q = pts[k], &r = pts[(k + 1) % pts.size()];
        total += (double(q.h) - r.h) * (double(q.v) + r.v) / 2;
      }
    }
    return total * kRawToSquarePoints;
  };
  ASSERT_TRUE(PathUnion(a, b, r));
  EXPECT_TRUE(PathHasCurves(r));
  EXPECT_NEAR(curvedArea(r), ReferenceArea(fa, fb, ClipperLib::ctUnion), 1.0);
  ASSERT_TRUE(PathIntersect(a, b, r));
  EXPECT_NEAR(curvedArea(r), ReferenceArea(fa, fb, ClipperLib::ctIntersection), 1.0);
  ASSERT_TRUE(PathSubtract(a, b, r));
  EXPECT_NEAR(curvedArea(r), ReferenceArea(fa, fb, ClipperLib::ctDifference), 1.0);
  FreeHandle(a);
  FreeHandle(b);
  FreeHandle(r);
}

}  // namespace

namespace {

// Random polygons on a coarse grid: many shared vertices, collinear and
// coincident edges.
std::vector<FixedPoint> RandomGridPolygon(std::mt19937& rng, int count) {
  std::uniform_int_distribution<int> coordinate(0, 6);
  std::vector<FixedPoint> p;
  for (int i = 0; i < count; ++i) p.push_back({Pt(10 * coordinate(rng)), Pt(10 * coordinate(rng))});
  return p;
}

double ReferenceFill(const std::vector<FixedPoint>& p, ClipperLib::PolyFillType fill) {
  ClipperLib::Clipper c;
  c.AddPath(ToClipper(p), ClipperLib::ptSubject, true);
  ClipperLib::Paths out;
  c.Execute(ClipperLib::ctUnion, out, fill, fill);
  double total = 0;
  for (const auto& q : out) total += ClipperLib::Area(q);
  return std::fabs(total) * kRawToSquarePoints;
}

// Both rules on grid polygons (coincident edges, shared vertices) and on
// polygons of finer coordinates, whose edges do not coincide.
TEST(NormalizeProperties, SelfCrossingPolygonsAgainstTheReference) {
  const unsigned seed = 1515;
  std::printf("normalisation property seed %u\n", seed);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> count(4, 9), fine(0, 60 * 256);
  for (int round = 0; round < 300; ++round) {
    std::vector<FixedPoint> grid = RandomGridPolygon(rng, count(rng));
    std::vector<FixedPoint> free;
    for (int i = count(rng); i > 0; --i) free.push_back({fine(rng) * 256, fine(rng) * 256});
    struct {
      const std::vector<FixedPoint>* points;
      int16_t mode;
      ClipperLib::PolyFillType fill;
    } rules[] = {{&grid, kNormalizeEvenOdd, ClipperLib::pftEvenOdd},
                 {&grid, kNormalizeNonZero, ClipperLib::pftNonZero},
                 {&free, kNormalizeEvenOdd, ClipperLib::pftEvenOdd},
                 {&free, kNormalizeNonZero, ClipperLib::pftNonZero}};
    for (auto rule : rules) {
      Handle path = ToPath(*rule.points);
      ASSERT_EQ(NormalizePath(&path, rule.mode, false, true), 0) << "round " << round;
      // Crossings shallower than about 0.17 degrees are taken as touching,
      // which may leave a sliver of a fraction of a square point.
      double tolerance = rule.points == &grid ? 0.05 : 0.5;
      EXPECT_NEAR(Area(path), ReferenceFill(*rule.points, rule.fill), tolerance) << "round " << round << " mode " << rule.mode;
      FreeHandle(path);
    }
    if (HasFailure()) break;
  }
}

TEST(SetOperationProperties, GridPolygonsAgainstTheReference) {
  const unsigned seed = 4242;
  std::printf("grid set operation seed %u\n", seed);
  std::mt19937 rng(seed);
  for (int round = 0; round < 300; ++round) {
    // Simple operands: the even-odd fill of random grid polygons, normalised.
    std::vector<FixedPoint> pa = RandomGridPolygon(rng, 5), pb = RandomGridPolygon(rng, 5);
    Handle a = ToPath(pa), b = ToPath(pb), r = NewEmptyPath();
    if (NormalizePath(&a, kNormalizeEvenOdd, false, true) != 0 || NormalizePath(&b, kNormalizeEvenOdd, false, true) != 0)
      FAIL() << "round " << round;
    double areaA = Area(a), areaB = Area(b);
    EXPECT_NEAR(areaA, ReferenceFill(pa, ClipperLib::pftEvenOdd), 0.05) << "round " << round;
    PathUnion(a, b, r);
    double u = Area(r);
    PathIntersect(a, b, r);
    double i = Area(r);
    EXPECT_NEAR(u + i, areaA + areaB, 0.05) << "round " << round;
    FreeHandle(a);
    FreeHandle(b);
    FreeHandle(r);
    if (HasFailure()) break;
  }
}

}  // namespace
