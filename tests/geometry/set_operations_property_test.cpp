// Set operations on random star-shaped polygons, checked against an
// independent polygon clipper and against the inclusion-exclusion identity.
#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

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
