// Set operations and normalisation at the edges of the arithmetic: operands
// that nearly coincide, edges within the slope tolerance of each other, thin
// wedges and spikes, pieces touching at a vertex, large coordinates. Each
// result is checked against the inclusion-exclusion identities and against an
// independent polygon clipper.
#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/curves/bezier.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_orientation.h"
#include "geometry/paths/path_segments.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/stroke/curve_offset.h"
#include "geometry/stroke/path_offset.h"
#include "path_test_support.h"

namespace {

using Points = std::vector<FixedPoint>;

constexpr double kSquarePoint = 4294967296.0;  // raw units² in a square point

Handle ToPath(const std::vector<Points>& contours) {
  Handle path = NewEmptyPath();
  PathData(path)->flags &= ~kPathClosed;
  for (const Points& pts : contours) {
    int16_t index = PathAddSubPath(path, 0);
    for (const FixedPoint& q : pts) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
    PathInsertPoint(path, index, -1, 0, 0, 0, pts[0].v, pts[0].h, 0, 0);
  }
  PathData(path)->flags |= kPathClosed;
  return path;
}

Handle ToPath(const Points& pts) { return ToPath(std::vector<Points>{pts}); }

ClipperLib::Paths ToClipper(const std::vector<Points>& contours) {
  ClipperLib::Paths out;
  for (const Points& pts : contours) {
    ClipperLib::Path p;
    for (const FixedPoint& q : pts) p.push_back({q.h, q.v});
    out.push_back(p);
  }
  return out;
}

// The contours of a path (polygon sub-paths, closing point left off).
std::vector<Points> Contours(Handle path) {
  std::vector<Points> out;
  for (int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
    const SubPathRecord* sp = PathSubPath(path, i);
    const FixedPoint* p = SubPathPoints(sp);
    out.emplace_back(p, p + std::max(0, sp->pointCount - 1));
  }
  return out;
}

double ClipperArea(const ClipperLib::Paths& solution) {
  double total = 0;
  for (const auto& p : solution) total += ClipperLib::Area(p);
  return std::fabs(total) / kSquarePoint;
}

double Reference(const std::vector<Points>& a, const std::vector<Points>& b, ClipperLib::ClipType type) {
  ClipperLib::Clipper c;
  c.AddPaths(ToClipper(a), ClipperLib::ptSubject, true);
  c.AddPaths(ToClipper(b), ClipperLib::ptClip, true);
  ClipperLib::Paths solution;
  c.Execute(type, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  return ClipperArea(solution);
}

double Fill(const std::vector<Points>& contours, ClipperLib::PolyFillType fill) {
  ClipperLib::Clipper c;
  c.AddPaths(ToClipper(contours), ClipperLib::ptSubject, true);
  ClipperLib::Paths solution;
  c.Execute(ClipperLib::ctUnion, solution, fill, fill);
  return ClipperArea(solution);
}

double Area(Handle path) { return static_cast<double>(PathSignedArea(path)) / kSquarePoint; }

double Perimeter(const Points& p) {
  double total = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const FixedPoint &a = p[i], &b = p[(i + 1) % p.size()];
    total += std::hypot(double(a.v) - b.v, double(a.h) - b.h) / 65536;
  }
  return total;
}

FixedPoint P(double v, double h) { return {static_cast<Fixed>(std::lround(v * 65536)), static_cast<Fixed>(std::lround(h * 65536))}; }

// A copy turned by angle (radians) about (cv, ch) and moved by (dv, dh) raw units.
Points Moved(const Points& p, double angle, double cv, double ch, double dv, double dh) {
  Points out;
  double c = std::cos(angle), s = std::sin(angle);
  for (const FixedPoint& q : p) {
    double v = q.v / 65536.0 - cv, h = q.h / 65536.0 - ch;
    out.push_back({static_cast<Fixed>(std::lround((cv + v * c + h * s) * 65536 + dv)),
                   static_cast<Fixed>(std::lround((ch - v * s + h * c) * 65536 + dh))});
  }
  return out;
}

// The result of a set operation must bound exactly the area it claims: its
// contours, filled even-odd, cover as much as their signed area says, and
// read as a non-zero fill too (holes inside outers, running the other way).
void ExpectConsistentContours(Handle result, double tolerance, const std::string& what) {
  std::vector<Points> c = Contours(result);
  double signedArea = Area(result);
  EXPECT_NEAR(Fill(c, ClipperLib::pftEvenOdd), signedArea, tolerance) << what << ": even-odd coverage";
  EXPECT_NEAR(Fill(c, ClipperLib::pftPositive), signedArea, tolerance) << what << ": positive coverage";
}

struct PairCase {
  const char* name;
  Points a, b;
  double clipperTolerance;  // how far the slope tolerance may move the answer
};

// U >= max(A, B), I <= min(A, B), U + I = A + B, and the reference areas.
void CheckPair(const PairCase& c) {
  Handle a = ToPath(c.a), b = ToPath(c.b), r = NewEmptyPath();
  double areaA = Area(a), areaB = Area(b);
  // Snapping within 16 units may move each edge by that much.
  double band = 0.01 + 16.0 / 65536 * (Perimeter(c.a) + Perimeter(c.b));
  PathUnion(a, b, r);
  double u = Area(r);
  ExpectConsistentContours(r, band, std::string(c.name) + " union");
  PathIntersect(a, b, r);
  double i = Area(r);
  ExpectConsistentContours(r, band, std::string(c.name) + " intersection");
  PathExclusiveOr(a, b, r);
  double x = Area(r);
  ExpectConsistentContours(r, band, std::string(c.name) + " exclusive or");
  EXPECT_GE(u, std::max(areaA, areaB) - band) << c.name;
  EXPECT_LE(i, std::min(areaA, areaB) + band) << c.name;
  EXPECT_NEAR(u + i, areaA + areaB, band) << c.name;
  EXPECT_NEAR(x, u - i, band) << c.name;
  std::vector<Points> pa{c.a}, pb{c.b};
  double tolerance = band + c.clipperTolerance;
  EXPECT_NEAR(u, Reference(pa, pb, ClipperLib::ctUnion), tolerance) << c.name;
  EXPECT_NEAR(i, Reference(pa, pb, ClipperLib::ctIntersection), tolerance) << c.name;
  EXPECT_NEAR(x, Reference(pa, pb, ClipperLib::ctXor), tolerance) << c.name;
  FreeHandle(a);
  FreeHandle(b);
  FreeHandle(r);
}

Points Square(double top, double left, double size) {
  return {P(top, left), P(top, left + size), P(top + size, left + size), P(top + size, left)};
}

// An irregular clockwise heptagon.
Points Heptagon(double cv, double ch, double r) {
  Points p;
  const double radii[7] = {1.0, 0.8, 0.95, 0.7, 1.0, 0.85, 0.9};
  for (int i = 0; i < 7; ++i) {
    double a = 2 * M_PI * i / 7 + 0.3;
    p.push_back(P(cv + r * radii[i] * std::sin(a), ch + r * radii[i] * std::cos(a)));
  }
  return p;
}

// The slope tolerance may take a crossing of edges of length L within the
// angle for a touch: at most about L² × angle / 2 of area moves.
double SlopeBand(double length, double angle) { return length * length * std::min(angle, 0.0031) / 2 + 0.05; }

TEST(SetOperationEdgeCases, NearlyCoincidentOperands) {
  Points sq = Square(100, 100, 100), hept = Heptagon(300, 300, 80);
  std::vector<PairCase> cases;
  for (double d : {20.0, 64.0, 300.0, 2000.0}) {
    cases.push_back({"square moved across", sq, Moved(sq, 0, 0, 0, 0, d), 0});
    cases.push_back({"square moved down and across", sq, Moved(sq, 0, 0, 0, d, d), 0});
    cases.push_back({"heptagon moved", hept, Moved(hept, 0, 0, 0, d, -d / 2), 0});
  }
  for (double angle : {3e-6, 3e-5, 3e-4, 3e-3}) {
    cases.push_back({"square turned", sq, Moved(sq, angle, 150, 150, 0, 0), SlopeBand(100, angle)});
    cases.push_back({"square turned about a corner", sq, Moved(sq, angle, 100, 100, 0, 0), SlopeBand(100, angle)});
    cases.push_back({"heptagon turned", hept, Moved(hept, angle, 300, 300, 0, 0), SlopeBand(80, angle)});
    cases.push_back({"heptagon turned and moved", hept, Moved(hept, angle, 300, 300, 200, 100), SlopeBand(80, angle)});
  }
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    CheckPair(cases[k]);
  }
}

TEST(SetOperationEdgeCases, NearlyParallelEdges) {
  // Long thin bars whose long sides cross at angles inside the slope
  // tolerance, and wedges sharing a corner.
  std::vector<PairCase> cases;
  for (double rise : {0.01, 0.05, 0.2, 0.5}) {
    double angle = rise / 300;
    Points bar = {P(100, 100), P(100, 400), P(110, 400), P(110, 100)};
    Points tilted = {P(105 - rise, 150), P(105 + rise, 450), P(115 + rise, 450), P(115 - rise, 150)};
    cases.push_back({"bars", bar, tilted, SlopeBand(300, angle)});
    Points wedge = {P(100, 100), P(100, 400), P(100 + 3 * rise, 400)};
    Points other = {P(100, 100), P(100 + 2 * rise, 400), P(100 + 6 * rise, 400)};
    cases.push_back({"wedges sharing a corner", wedge, other, SlopeBand(300, angle)});
  }
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    CheckPair(cases[k]);
  }
}

// Random convex-ish operands and a copy turned and moved by the amounts at
// which the slope and vertex tolerances decide.
TEST(SetOperationEdgeCases, NearCopiesAgainstTheReference) {
  const unsigned seed = 4646;
  std::printf("near-copy seed %u\n", seed);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> radius(20, 120), logAngle(std::log(3e-6), std::log(3e-3)),
      logMove(std::log(20.0), std::log(2000.0)), unit(0, 1);
  for (int round = 0; round < 150; ++round) {
    int n = 3 + static_cast<int>(unit(rng) * 6);
    Points p;
    double r = radius(rng);
    for (int i = 0; i < n; ++i) {
      double a = 2 * M_PI * (i + 0.4 * unit(rng)) / n;
      p.push_back(P(300 + r * std::sin(a), 300 + r * std::cos(a)));
    }
    double angle = std::exp(logAngle(rng)) * (unit(rng) < 0.5 ? -1 : 1);
    double move = unit(rng) < 0.5 ? 0 : std::exp(logMove(rng));
    double pivotV = unit(rng) < 0.5 ? 300 : p[0].v / 65536.0, pivotH = unit(rng) < 0.5 ? 300 : p[0].h / 65536.0;
    Points q = Moved(p, angle, pivotV, pivotH, move * (unit(rng) - 0.5), move * (unit(rng) - 0.5));
    SCOPED_TRACE("round " + std::to_string(round));
    CheckPair({"near copy", p, q, SlopeBand(2 * r, std::fabs(angle))});
    if (testing::Test::HasFailure()) break;
  }
}

TEST(SetOperationEdgeCases, PiecesTouchingAtAVertex) {
  // The exclusive or of overlapping squares is two L shapes touching at two
  // corners; of a square and its diagonal neighbours, a chequerboard.
  std::vector<PairCase> cases = {
      {"overlapping squares", Square(0, 0, 20), Square(10, 10, 20), 0},
      {"square and a diamond on its corners",
       Square(0, 0, 40),
       {P(-20, 20), P(20, 60), P(60, 20), P(20, -20)},
       0},
      {"square and a frame touching its corners", Square(10, 10, 20),
       {P(0, 0), P(0, 40), P(40, 40), P(40, 0), P(10, 0), P(10, 10), P(30, 10), P(30, 30), P(10, 30), P(10, 0)}, 0},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    CheckPair(cases[k]);
  }
  // Two holes punched into a square so that they touch at one corner.
  Handle outer = ToPath(Square(0, 0, 100));
  Handle holes = ToPath(std::vector<Points>{Square(20, 20, 30), Square(50, 50, 30)});
  Handle r = NewEmptyPath();
  PathExclusiveOr(outer, holes, r);
  EXPECT_NEAR(Area(r), 10000 - 1800, 0.01);
  ExpectConsistentContours(r, 0.01, "holes touching at a corner");
  FreeHandle(outer);
  FreeHandle(holes);
  FreeHandle(r);
}

TEST(SetOperationEdgeCases, VertexOnAnEdgeCutMeanwhile) {
  // A corner of a (15, 20) lies within a unit of the side of b's hole, which
  // another crossing cuts first; the shortened side must still be cut there.
  std::vector<Points> a = {{{1884160, 1310720}, {1966080, 1310720}, {2621440, 327680}},
                           {{983040, 1310720}, {1092266, 1310720}, {655360, 983040}},
                           {{1092266, 1310720}, {1966080, 1966080}, {1638400, 1638400}, {1884160, 1310720}}};
  std::vector<Points> b = {{{1102196, 1131985}, {655360, 983040}, {0, 655360}, {532480, 1986560}, {327680, 2293760},
                            {327680, 2621440}, {2293760, 1966080}, {2621440, 1638400}, {1217098, 1170285}, {1638400, 327680}},
                           {{532480, 1986560}, {1102196, 1131985}, {1217098, 1170285}, {655360, 2293760}}};
  Handle pa = ToPath(a), pb = ToPath(b), r = NewEmptyPath();
  PathData(pa)->flags |= kPathSimple | kPathSimplicityValid;
  PathData(pb)->flags |= kPathSimple | kPathSimplicityValid;
  double areaA = Area(pa), areaB = Area(pb);
  PathUnion(pa, pb, r);
  double u = Area(r);
  ExpectConsistentContours(r, 0.01, "union");
  PathIntersect(pa, pb, r);
  double i = Area(r);
  EXPECT_NEAR(u + i, areaA + areaB, 0.01);
  EXPECT_NEAR(u, Reference(a, b, ClipperLib::ctUnion), 0.01);
  EXPECT_NEAR(i, Reference(a, b, ClipperLib::ctIntersection), 0.01);
  FreeHandle(pa);
  FreeHandle(pb);
  FreeHandle(r);
}

TEST(SetOperationEdgeCases, CoordinatesPast16384Points) {
  for (double at : {16000.0, 16384.0, 20000.0, 30000.0}) {
    SCOPED_TRACE(at);
    Points a = Square(at, at, 100), b = Square(at + 50, at + 30, 100);
    CheckPair({"far squares", a, b, 0});
    Handle path = ToPath(a);
    // Doubled coordinates: the point at the square's centre, where doubling
    // stays within 32 bits (doubled in 64 bits, so that the test itself does not overflow).
    const std::int64_t v2 = 2 * std::int64_t{P(at + 50, 0).v}, h2 = 2 * std::int64_t{P(0, at + 50).h};
    if (v2 <= INT32_MAX && h2 <= INT32_MAX) {
      EXPECT_TRUE(PathContainsPoint(Fixed(v2), Fixed(h2), path, nullptr, nullptr, true));
    }
    FreeHandle(path);
  }
}

// Union and intersection of two polygons against the identities and the
// reference, within the snapping band of their perimeters; what went wrong
// in *what when they fail.
bool UnionAndIntersectionHold(const Points& a, const Points& b, std::string* what) {
  Handle pa = ToPath(a), pb = ToPath(b), r = NewEmptyPath();
  double areaA = Area(pa), areaB = Area(pb), band = 0.01 + 16.0 / 65536 * (Perimeter(a) + Perimeter(b));
  PathUnion(pa, pb, r);
  double u = Area(r);
  PathIntersect(pa, pb, r);
  double i = Area(r);
  FreeHandle(pa);
  FreeHandle(pb);
  FreeHandle(r);
  std::vector<Points> va{a}, vb{b};
  bool good = u >= std::max(areaA, areaB) - band && i <= std::min(areaA, areaB) + band &&
              std::fabs(u + i - areaA - areaB) <= band &&
              std::fabs(u - Reference(va, vb, ClipperLib::ctUnion)) <= band &&
              std::fabs(i - Reference(va, vb, ClipperLib::ctIntersection)) <= band;
  if (!good)
    *what = "A " + std::to_string(areaA) + " B " + std::to_string(areaB) + " union " + std::to_string(u) +
            " intersection " + std::to_string(i);
  return good;
}

// A polygon of 3 to 8 corners about (cv, ch), of radius r, its corners
// spread at random.
Points RandomPolygon(std::mt19937& rng, double cv, double ch, double r) {
  std::uniform_real_distribution<double> unit(0, 1);
  int n = 3 + static_cast<int>(unit(rng) * 6);
  Points p;
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * (i + 0.6 * unit(rng)) / n;
    p.push_back(P(cv + r * std::sin(a), ch + r * std::cos(a)));
  }
  return p;
}

// Copies turned by a millionth to a few hundred-thousandths of a radian
// about a point near the shape: crossings snap to corners and bend outlines
// within the tolerance, and chains run between an outline and its bent
// place, where only the arrangement tells their side.
TEST(SetOperationEdgeCases, NearCopiesTurnedByMillionthsOfARadian) {
  const unsigned seed = 2;
  std::printf("turned-copy seed %u\n", seed);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  const double low = std::log(1e-6), high = std::log(4e-5);
  for (int round = 0; round < 20000; ++round) {
    double r = 50 + unit(rng) * 250, cv = 150 + unit(rng) * 300, ch = 150 + unit(rng) * 300;
    Points p = RandomPolygon(rng, cv, ch, r);
    double angle = std::exp(low + unit(rng) * (high - low)) * (unit(rng) < 0.5 ? -1 : 1);
    Points q = Moved(p, angle, cv + unit(rng) * 100 - 50, ch + unit(rng) * 100 - 50, 0, 0);
    std::string what;
    ASSERT_TRUE(UnionAndIntersectionHold(p, q, &what)) << "round " << round << ": " << what;
  }
}

// Random polygon pairs placed between 15,400 and 31,400 pt, where doubled
// coordinates pass 32 bits, against the identities and the reference.
TEST(SetOperationEdgeCases, RandomPairsFarOutAgainstTheReference) {
  const unsigned seed = 16384;
  std::printf("far-pair seed %u\n", seed);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 1000; ++round) {
    double cv = 15400 + unit(rng) * 15800, ch = 15400 + unit(rng) * 15800;
    Points a = RandomPolygon(rng, cv, ch, 20 + unit(rng) * 150);
    Points b = RandomPolygon(rng, cv + unit(rng) * 200 - 100, ch + unit(rng) * 200 - 100, 20 + unit(rng) * 150);
    std::string what;
    ASSERT_TRUE(UnionAndIntersectionHold(a, b, &what)) << "round " << round << " at " << cv << ", " << ch << ": " << what;
  }
}

// ---------------------------------------------------------------------------
// Normalisation

struct NormalizeCase {
  const char* name;
  std::vector<Points> contours;
  int16_t mode;
};

ClipperLib::PolyFillType FillOfMode(int16_t mode) {
  switch (mode) {
    case kNormalizeNonZero: return ClipperLib::pftNonZero;
    case kNormalizePositive: return ClipperLib::pftPositive;
    default: return ClipperLib::pftEvenOdd;
  }
}

// The normalised path covers what the fill rule says, its contours nest
// consistently, and an intersection with a rectangle around it gives it back whole.
void CheckNormalized(const NormalizeCase& c) {
  Handle path = ToPath(c.contours);
  double perimeter = 0;
  for (const Points& p : c.contours) perimeter += Perimeter(p);
  double band = 0.01 + 16.0 / 65536 * perimeter;
  ASSERT_EQ(NormalizePath(&path, c.mode, false, true), 0) << c.name;
  double area = Area(path);
  EXPECT_NEAR(area, Fill(c.contours, FillOfMode(c.mode)), band) << c.name << " mode " << c.mode;
  ExpectConsistentContours(path, band, std::string(c.name) + " normalised");
  FixedRect b;
  GetPathBounds(path, &b);
  Handle box = ToPath({{b.top - Pt(10), b.left - Pt(10)},
                       {b.top - Pt(10), b.right + Pt(10)},
                       {b.bottom + Pt(10), b.right + Pt(10)},
                       {b.bottom + Pt(10), b.left - Pt(10)}});
  Handle r = NewEmptyPath();
  PathIntersect(path, box, r);
  EXPECT_NEAR(Area(r), area, band) << c.name << " intersected with its box, mode " << c.mode;
  FreeHandle(r);
  FreeHandle(box);
  FreeHandle(path);
}

TEST(NormalizeEdgeCases, ThinWedgesAndSpikes) {
  // A 780 pt spike off a square, its tip well inside 0.18 degrees; a 22,000 by
  // 38 pt triangle; the same shapes crossed by a bar so that they go through
  // the engine.
  Points spiky = {P(1000, 1000), P(1000, 1100), P(1100, 1100), P(1100, 1000), P(1051, 1000), P(1050.5, 220),
                  P(1050, 1000)};
  Points sliver = {P(100, 100), P(100, 22100), P(138, 100)};
  Points wedge = {P(100, 100), P(130, 22100), P(138, 22100)};
  Points bar = {P(1040, 600), P(1040, 700), P(1060, 700), P(1060, 600)};
  Points post = {P(50, 5000), P(50, 5010), P(200, 5010), P(200, 5000)};
  std::vector<NormalizeCase> cases;
  for (int16_t mode : {kNormalizeNonZero, kNormalizePositive, kNormalizeEvenOdd}) {
    cases.push_back({"square with a spike", {spiky}, mode});
    cases.push_back({"long thin triangle", {sliver}, mode});
    cases.push_back({"long thin wedge", {wedge}, mode});
    cases.push_back({"spike crossed by a bar", {spiky, bar}, mode});
    cases.push_back({"thin triangle crossed by a post", {sliver, post}, mode});
  }
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    CheckNormalized(cases[k]);
  }
}

TEST(NormalizeEdgeCases, LobesAndSharedEdgesUnderTheNonZeroRules) {
  std::vector<NormalizeCase> cases;
  // A figure eight, a contour wound twice, a bow tie sharing a side with a
  // square, two squares sharing a side run the same way and opposite ways.
  Points eight = {P(0, 0), P(0, 20), P(40, 0), P(40, 20)};
  Points twice = {P(0, 0), P(0, 40), P(40, 40), P(40, 0), P(10, 0), P(10, 30), P(30, 30), P(30, 10), P(0, 10)};
  Points left = Square(0, 0, 20), right = Square(0, 20, 20);
  Points rightReversed(right.rbegin(), right.rend());
  Points bow = {P(0, 0), P(0, 20), P(20, 0), P(20, 20)};
  for (int16_t mode : {kNormalizeNonZero, kNormalizePositive, kNormalizeEvenOdd}) {
    cases.push_back({"figure eight", {eight}, mode});
    cases.push_back({"wound twice", {twice}, mode});
    cases.push_back({"squares sharing a side", {left, right}, mode});
    cases.push_back({"squares sharing a side, one reversed", {left, rightReversed}, mode});
    cases.push_back({"bow tie on a square", {bow, Square(0, 20, 20)}, mode});
  }
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    CheckNormalized(cases[k]);
  }
}

TEST(NormalizeEdgeCases, RandomSelfCrossingPolygonsUnderEveryRule) {
  const unsigned seed = 4647;
  std::printf("normalisation seed %u\n", seed);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> count(4, 9), grid(0, 6), fine(0, 60 * 256);
  for (int round = 0; round < 200; ++round) {
    Points p;
    bool onGrid = round % 2 == 0;
    for (int i = count(rng); i > 0; --i)
      p.push_back(onGrid ? FixedPoint{Pt(10 * grid(rng)), Pt(10 * grid(rng))} : FixedPoint{fine(rng) * 256, fine(rng) * 256});
    for (int16_t mode : {kNormalizeNonZero, kNormalizePositive, kNormalizeEvenOdd}) {
      SCOPED_TRACE("round " + std::to_string(round));
      CheckNormalized({"random", {p}, mode});
    }
    if (testing::Test::HasFailure()) break;
  }
}

// ---------------------------------------------------------------------------
// Curves

TEST(CurveExtremaEdgeCases, NearlyQuadraticCubicKeepsItsRoot) {
  // Cubics whose derivative is nearly linear (A tiny beside B): the textbook
  // formula (r − B) / 2A loses the root to cancellation.
  for (Fixed k : {100000, 123457, 654321, 2000003, 9999991}) {
    for (Fixed bend : {1, -1, 2, 3, -3}) {
      // h values (0, −k, −k + d, e) give A = bend, C = −k, B = 2(k + d).
      Fixed d = bend % 2 == 0 ? 0 : 1;
      Fixed e = bend - 3 * (-k - (-k + d));
      double a = bend, b = 2.0 * (k + d), c = -k;
      double root = (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a);
      if (std::fabs(root) < 1e-3 || std::fabs(2 * a * root + b) < 1) root = c / (-(b + std::sqrt(b * b - 4 * a * c)) / 2);
      Fixed t1 = -1, t2 = -1;
      int n = FindCurveExtremaParams(0, -k, -k + d, e, &t1, &t2);
      SCOPED_TRACE(testing::Message() << "k " << k << " bend " << bend);
      ASSERT_GE(n, 1);
      EXPECT_NEAR(t1 / 65536.0, root, 3 / 65536.0);
    }
  }
  Fixed t1 = -1, t2 = -1;
  // Both roots inside, in the order of the formula: −(B + r) / 2A first.
  ASSERT_EQ(FindCurveExtremaParams(0, 0x30000, -0x20000, 0x10000, &t1, &t2), 2);
  BezierCurve c{{0, 0}, {0, 0x30000}, {0, -0x20000}, {0, 0x10000}};
  for (Fixed t : {t1, t2}) {
    // The h velocity vanishes there: neighbours on both sides lie on one side.
    Fixed here = GetCurvePointAt(c, t).h, before = GetCurvePointAt(c, t - 300).h, after = GetCurvePointAt(c, t + 300).h;
    EXPECT_EQ(before > here, after > here) << t;
  }
  EXPECT_LT(t1, t2);
}

// A cubic's bounds hold every point of it, whatever the spread of its
// controls: spreads past about 5,000 pt once overflowed 32 bits.
TEST(CurveExtremaEdgeCases, FarApartControlsKeepTheCurveInItsBounds) {
  // The exact extent on an axis, from the ends and the roots of the
  // derivative, in long double.
  auto extent = [](long double c0, long double c1, long double c2, long double c3) {
    auto at = [&](long double t) {
      long double s = 1 - t;
      return s * s * s * c0 + 3 * s * s * t * c1 + 3 * s * t * t * c2 + t * t * t * c3;
    };
    long double low = std::min(c0, c3), high = std::max(c0, c3);
    long double a = 3 * (c1 - c2) + c3 - c0, b = 2 * (c2 - 2 * c1 + c0), cc = c1 - c0;
    std::vector<long double> roots;
    if (a != 0) {
      long double disc = b * b - 4 * a * cc;
      if (disc >= 0) roots = {(-b + std::sqrt(disc)) / (2 * a), (-b - std::sqrt(disc)) / (2 * a)};
    } else if (b != 0) {
      roots = {-cc / b};
    }
    for (long double t : roots)
      if (t > 0 && t < 1) low = std::min(low, at(t)), high = std::max(high, at(t));
    return std::pair<long double, long double>{low, high};
  };
  auto check = [&](const BezierCurve& c) {
    FixedRect r;
    GetCurveBounds(c, &r);
    auto [lowV, highV] = extent(c.p0.v, c.p1.v, c.p2.v, c.p3.v);
    auto [lowH, highH] = extent(c.p0.h, c.p1.h, c.p2.h, c.p3.h);
    // Within the roundings of evaluating far-out points (tens of units a
    // thousand million out); an overflow misses by millions.
    auto holds = [](long double bound, long double extreme, long double outward, long double spread) {
      long double past = (bound - extreme) * outward;
      return std::fabs(past) <= 64 + spread * 1e-7;
    };
    long double sv = highV - lowV, sh = highH - lowH;
    return holds(r.top, lowV, -1, sv) && holds(r.bottom, highV, 1, sv) && holds(r.left, lowH, -1, sh) &&
           holds(r.right, highH, 1, sh);
  };
  EXPECT_TRUE(check({{0, 1353111157}, {0, 1101490535}, {0, 1979783872}, {0, 1582078363}}));
  std::mt19937 rng(5461);
  std::uniform_int_distribution<int32_t> coordinate(-(1 << 30), 1 << 30);
  for (int round = 0; round < 3000; ++round) {
    BezierCurve c;
    for (FixedPoint* q : {&c.p0, &c.p1, &c.p2, &c.p3}) *q = {coordinate(rng), coordinate(rng)};
    ASSERT_TRUE(check(c)) << "round " << round;
  }
}

// Round-join outsets of half a point of curved shapes, whose curves' extremes
// decide their orientation: none may come back empty or smaller.
TEST(CurveExtremaEdgeCases, HalfPointRoundOutsetsOfCurvedShapesKeepTheShape) {
  std::mt19937 rng(5000);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 1500; ++round) {
    int n = 3 + static_cast<int>(unit(rng) * 5);
    double cv = 300 + unit(rng) * 200, ch = 300 + unit(rng) * 200, radius = 10 + unit(rng) * 200;
    Handle path = NewEmptyPath();
    int16_t index = PathAddSubPath(path, kSubPathBezier);
    PathData(path)->flags &= ~kPathClosed;
    std::vector<std::array<FixedPoint, 3>> anchors;
    if (round % 2 == 1) {
      // Sides bulging out with controls at their thirds, one a unit or few
      // further out than the other: the cubic's leading coefficient is tiny
      // beside the others on the bulge's axis.
      std::vector<FixedPoint> corners;
      for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * (i + 0.3 * unit(rng)) / n;
        corners.push_back(P(cv + radius * std::sin(a), ch + radius * std::cos(a)));
      }
      Handle sides = NewEmptyPath();
      PathData(sides)->flags &= ~kPathClosed;
      int16_t at = PathAddSubPath(sides, kSubPathBezier);
      std::vector<std::array<FixedPoint, 2>> controls;
      for (int i = 0; i < n; ++i) {
        FixedPoint p0 = corners[i], p3 = corners[(i + 1) % n];
        double dv = double(p3.v) - p0.v, dh = double(p3.h) - p0.h, length = std::hypot(dv, dh);
        // Outward (clockwise on the page): to the left of the direction of travel.
        double nv = -dh / length, nh = dv / length, bulge = length * (0.02 + 0.2 * unit(rng));
        Fixed extra = 1 + static_cast<Fixed>(unit(rng) * 3);
        auto third = [&](double f, double out) {
          return FixedPoint{static_cast<Fixed>(std::lround(p0.v + dv * f + nv * out)),
                            static_cast<Fixed>(std::lround(p0.h + dh * f + nh * out))};
        };
        FixedPoint c1 = third(1.0 / 3, bulge), c2 = third(2.0 / 3, bulge);
        if (std::fabs(nv) > std::fabs(nh)) c2.v += nv > 0 ? extra : -extra; else c2.h += nh > 0 ? extra : -extra;
        controls.push_back({c1, c2});
      }
      for (int i = 0; i <= n; ++i) {
        FixedPoint q = corners[i % n];
        FixedPoint before = controls[(i + n - 1) % n][1], after = controls[i % n][0];
        PathInsertPoint(sides, at, -1, 0, before.v, before.h, q.v, q.h, after.v, after.h);
      }
      PathData(sides)->flags |= kPathClosed;
      FreeHandle(path);
      path = sides;
      n = 0;
    }
    for (int i = 0; i < n; ++i) {
      double a = 2 * M_PI * (i + 0.5 * unit(rng)) / n, r = radius * (0.6 + 0.4 * unit(rng));
      double v = cv + r * std::sin(a), h = ch + r * std::cos(a);
      // Controls along the tangent, of random and sometimes nearly equal lengths.
      double k = radius * (0.05 + 0.5 * unit(rng)), k2 = unit(rng) < 0.3 ? k * (1 + 1e-5) : k * (0.5 + unit(rng));
      double tv = std::cos(a), th = -std::sin(a);
      anchors.push_back({P(v - k * tv, h - k * th), P(v, h), P(v + k2 * tv, h + k2 * th)});
    }
    if (!anchors.empty()) {
      anchors.push_back(anchors[0]);
      for (const auto& q : anchors)
        PathInsertPoint(path, index, -1, 0, q[0].v, q[0].h, q[1].v, q[1].h, q[2].v, q[2].h);
      PathData(path)->flags |= kPathClosed;
    }
    NormalizePath(&path, kNormalizeNonZero, false, true);
    auto flatArea = [](Handle p) {
      Handle flat = NewEmptyPath();
      PathCopyInto(p, flat);
      FlattenPathInPlace(flat);
      double area = Area(flat);
      FreeHandle(flat);
      return area;
    };
    const double before = flatArea(path);
    ASSERT_GT(PathData(path)->subPathCount, 0) << "round " << round;
    ASSERT_EQ(PathOffset(path, -Pt(1) / 2, true, kJoinRound, false), 0) << "round " << round;
    ASSERT_GT(PathData(path)->subPathCount, 0) << "round " << round << ": the outset came back empty";
    EXPECT_GT(flatArea(path), before) << "round " << round << ": the outset lost part of the shape";
    FreeHandle(path);
  }
}

TEST(CurveExtremaEdgeCases, ContourWithANearlyQuadraticSideHasAnOrientation) {
  // A square whose left side is one cubic bulging far to the left with nearly
  // equal control offsets: its leftmost point is that curve's interior
  // extreme, at t = 0.5.
  const Fixed k = 100000;
  FixedPoint a0{Pt(10), Pt(10)}, a1{Pt(10), Pt(30)}, a2{Pt(0), Pt(30)}, a3{Pt(0), Pt(10) + 4};
  for (bool reversed : {false, true}) {
    std::vector<FixedPoint> anchors = {a3, a2, a1, a0};
    if (reversed) std::reverse(anchors.begin(), anchors.end());
    std::vector<FixedPoint> pts;
    for (size_t i = 0; i <= anchors.size(); ++i) {
      FixedPoint q = anchors[i % anchors.size()];
      FixedPoint before = q, after = q;
      // The side between a0 and a3 bulges to the left.
      if (q.v == a3.v && q.h == a3.h) (reversed ? after : before).h = Pt(10) - k + 1;
      if (q.v == a0.v && q.h == a0.h) (reversed ? before : after).h = Pt(10) - k;
      pts.push_back(before);
      pts.push_back(q);
      pts.push_back(after);
    }
    std::vector<FixedPoint> polygon = anchors;
    polygon.push_back(anchors[0]);
    FixedPoint extreme, ignored;
    int8_t expected = SubPathOrientation(polygon.data(), static_cast<int32_t>(polygon.size()), false, &ignored);
    ASSERT_NE(expected, 0);
    EXPECT_EQ(SubPathOrientation(pts.data(), static_cast<int32_t>(pts.size()), true, &extreme), expected) << reversed;
    EXPECT_LT(extreme.h, Pt(10) - k / 2) << reversed;
  }
}

}  // namespace

namespace {

// Grid polygons, normalised: their contours and the pieces of their results
// often touch at vertices, and vertices often lie on the other's edges. The
// results must fill even-odd what their signed area says and agree with the
// reference (each round has its own fixed seed).
TEST(SetOperationEdgeCases, GridPolygonsTouchingEverywhere) {
  for (unsigned seed = 1; seed <= 9000; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> grid(0, seed % 3 ? 8 : 4), count(3, 8);
    std::vector<Points> operands(2);
    for (Points& p : operands)
      for (int i = count(rng); i > 0; --i) p.push_back({Pt(5 * grid(rng)), Pt(5 * grid(rng))});
    Handle a = ToPath(operands[0]), b = ToPath(operands[1]), r = NewEmptyPath();
    ASSERT_EQ(NormalizePath(&a, kNormalizeEvenOdd, false, true), 0);
    ASSERT_EQ(NormalizePath(&b, kNormalizeEvenOdd, false, true), 0);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<Points> ca = Contours(a), cb = Contours(b);
    PathUnion(a, b, r);
    double u = Area(r);
    ExpectConsistentContours(r, 0.01, "union");
    EXPECT_NEAR(u, Reference(ca, cb, ClipperLib::ctUnion), 0.01);
    PathIntersect(a, b, r);
    double i = Area(r);
    ExpectConsistentContours(r, 0.01, "intersection");
    EXPECT_NEAR(i, Reference(ca, cb, ClipperLib::ctIntersection), 0.01);
    PathExclusiveOr(a, b, r);
    ExpectConsistentContours(r, 0.01, "exclusive or");
    // The reference's own exclusive or is unreliable where its operands'
    // contours touch; U - I is the area to match.
    EXPECT_NEAR(Area(r), u - i, 0.01);
    FreeHandle(a);
    FreeHandle(b);
    FreeHandle(r);
    if (testing::Test::HasFailure()) break;
  }
}

}  // namespace

namespace {

// The index of a path's edges answers every doubled point as the plain test.
TEST(DoubledPointIndexTest, AgreesWithThePlainTest) {
  std::mt19937 rng(4649);
  std::uniform_int_distribution<int> coordinate(0, 40), fine(0, 40 * 65536);
  for (int round = 0; round < 40; ++round) {
    std::vector<Points> contours(1 + round % 3);
    for (Points& p : contours)
      for (int i = 0; i < 30; ++i) p.push_back({Pt(coordinate(rng)), Pt(coordinate(rng))});
    Handle path = ToPath(contours);
    FixedRect bounds;
    GetPathBounds(path, &bounds);
    DoubledPointIndex index;
    ASSERT_TRUE(index.Build(path));
    for (int k = 0; k < 300; ++k) {
      // Points on the grid (on edges and vertices) and between it.
      int64_t v = k % 2 ? 2 * int64_t{Pt(coordinate(rng))} : 2 * int64_t{fine(rng)} + 1;
      int64_t h = k % 3 ? 2 * int64_t{Pt(coordinate(rng))} : 2 * int64_t{fine(rng)};
      ASSERT_EQ(index.Contains(v, h), PathContainsDoubledPoint(v, h, path, nullptr, nullptr))
          << "round " << round << " point " << v << " " << h;
    }
    FreeHandle(path);
  }
}

// Many points asked together get the plain test's answers, points level with
// vertices and edges and outside the hull among them.
TEST(DoubledPointIndexTest, PointsAskedTogetherAgreeWithThePlainTest) {
  std::mt19937 rng(9311);
  std::uniform_int_distribution<int> coordinate(0, 40), fine(-4 * 65536, 44 * 65536);
  for (int round = 0; round < 40; ++round) {
    std::vector<Points> contours(1 + round % 3);
    for (Points& p : contours)
      for (int i = 0; i < 30; ++i) p.push_back({Pt(coordinate(rng)), Pt(coordinate(rng))});
    Handle path = ToPath(contours);
    FixedRect hull;
    GetPathHullBounds(path, &hull);
    std::vector<DoubledPoint> points;
    for (int k = 0; k < 300; ++k) {
      int64_t v = k % 2 ? 2 * int64_t{Pt(coordinate(rng))} : 2 * int64_t{fine(rng)} + 1;
      int64_t h = k % 3 ? 2 * int64_t{Pt(coordinate(rng))} : 2 * int64_t{fine(rng)};
      points.push_back({v, h});
    }
    std::vector<uint8_t> inside(points.size(), 2);
    ASSERT_TRUE(PathRecordContainsDoubledPoints(PathData(path), hull, points.data(),
                                                static_cast<int32_t>(points.size()), inside.data()));
    for (size_t k = 0; k < points.size(); ++k)
      ASSERT_EQ(inside[k] != 0, PathContainsDoubledPoint(points[k].v, points[k].h, path, nullptr, nullptr))
          << "round " << round << " point " << points[k].v << " " << points[k].h;
    FreeHandle(path);
  }
}

}  // namespace

namespace {

// A traced result is written with the classes ClassifyPath gives it: holes,
// rectangles, curves and the header's bits, for polygons and curved operands.
TEST(SetOperationResultClasses, AreThoseTheResultIsClassifiedWith) {
  int classified = 0;
  auto check = [&classified](Handle a, Handle b, const std::string& what) {
    for (int m = 0; m < 2; ++m) {
      Handle r = NewEmptyPath();
      (m == 0 ? PathIntersect : PathUnion)(a, b, r);
      // Results handed back unclassified (an operand's copy, say) say nothing here.
      if (!(PathData(r)->flags & kPathClassValid)) {
        FreeHandle(r);
        continue;
      }
      ++classified;
      Handle copy = NewEmptyPath();
      PathCopyInto(r, copy);
      PathRecord* record = PathData(copy);
      record->flags &= ~(kPathClassValid | kPathIsRectangle | kPathHasCurves);
      for (int16_t i = 0; i < record->subPathCount; ++i)
        PathSubPath(copy, i)->flags &= ~(kSubPathClassValid | kSubPathHole | kSubPathRectangle);
      ClassifyPath(copy);
      EXPECT_EQ(PathBytes(copy), PathBytes(r)) << what << (m == 0 ? " intersection" : " union");
      FreeHandle(copy);
      FreeHandle(r);
    }
  };
  // A rectangle out of two shapes that are not; a ring.
  Handle square = ToPath(Points{{0, 0}, {0, Pt(10)}, {Pt(10), Pt(10)}, {Pt(10), 0}});
  Handle band = ToPath(Points{{Pt(3), Pt(-5)}, {Pt(3), Pt(15)}, {Pt(7), Pt(15)}, {Pt(7), Pt(12)}, {Pt(20), Pt(12)},
                              {Pt(20), Pt(-5)}});
  Handle diamond = ToPath(Points{{Pt(-2), Pt(5)}, {Pt(5), Pt(12)}, {Pt(12), Pt(5)}, {Pt(5), Pt(-2)}});
  Handle ring = ToPath(std::vector<Points>{{{Pt(-4), Pt(-4)}, {Pt(-4), Pt(8)}, {Pt(8), Pt(8)}, {Pt(8), Pt(-4)}},
                                           {{Pt(-1), Pt(-1)}, {Pt(5), Pt(-1)}, {Pt(5), Pt(5)}, {Pt(-1), Pt(5)}}});
  check(square, band, "square and band");
  check(diamond, band, "diamond and band");
  check(ring, diamond, "ring and diamond");
  // A curved operand: every traced contour is a Bezier one.
  Handle curved = NewEmptyPath();
  const Fixed k = Pt(4);
  AddBezierSubPath(curved,
                   {{0, 0}, {0, 0}, {0, k}, {-k, Pt(4)}, {-k, Pt(8)}, {0, Pt(8)}, {Pt(8), Pt(8)}, {Pt(8), Pt(8)},
                    {Pt(8), Pt(8)}, {Pt(8), 0}, {Pt(8), 0}, {Pt(8), 0}, {0, 0}, {0, 0}, {0, 0}},
                   false);
  check(curved, diamond, "curve and diamond");
  check(curved, ring, "curve and ring");
  // Random outlines, crossing themselves and each other.
  std::mt19937 rng(7321);
  std::uniform_int_distribution<int> coordinate(0, 12);
  for (int round = 0; round < 60; ++round) {
    std::vector<Points> ca(1 + round % 2), cb(1 + round % 3);
    for (Points& p : ca)
      for (int i = 0; i < 3 + round % 5; ++i) p.push_back({Pt(coordinate(rng)), Pt(coordinate(rng))});
    for (Points& p : cb)
      for (int i = 0; i < 3 + round % 4; ++i) p.push_back({Pt(coordinate(rng)), Pt(coordinate(rng))});
    Handle a = ToPath(ca), b = ToPath(cb);
    check(a, b, "round " + std::to_string(round));
    FreeHandle(a);
    FreeHandle(b);
  }
  for (Handle h : {square, band, diamond, ring, curved}) FreeHandle(h);
  EXPECT_GT(classified, 60);
}

}  // namespace

// A copy moved by a few dozen raw units: parallel edges just past the vertex
// tolerance, crossings a few units from the corners, and pieces short enough
// for their slopes to be off. Each fixture once came back empty.
TEST(SetOperationEdgeCases, NearCopiesMovedByAFewUnits) {
  struct Fixture {
    Points p;
    int dv, dh;
  };
  const Fixture fixtures[] = {
      {{{22912166, 28398570}, {24626014, 12269435}, {9443812, 22526118}}, -6, -99},
      {{{26730140, 30561970}, {22465462, 8767036}, {7331718, 18269162}}, -5, -111},
      {{{33175427, 16641722}, {29830802, 5872208}, {21374273, 9475895}}, -57, 0},
      {{{23236311, 31504497}, {20946612, 1099136}, {7911982, 12090580}}, -65, -40},
      {{{22245345, 34127484}, {13526657, 11326667}, {5124120, 17528559}}, -95, -64},
  };
  auto moved = [](Points p, int dv, int dh) {
    for (FixedPoint& q : p) q.v += dv, q.h += dh;
    return p;
  };
  for (size_t k = 0; k < std::size(fixtures); ++k) {
    SCOPED_TRACE("fixture " + std::to_string(k));
    const Fixture& f = fixtures[k];
    CheckPair({"triangle moved", f.p, moved(f.p, f.dv, f.dh), 0});
  }
  // Copies turned by a few millionths of a radian, which the same faults
  // emptied or swelled (the second with a hole).
  const std::vector<Points> turned[][2] = {
      {{{{26932734, 33975596}, {25240633, 12961772}, {13573747, 23585811}}},
       {{{26932706, 33975598}, {25240653, 12961770}, {13573743, 23585782}}}},
      {{{{25053402, 23421600}, {17609702, 8584103}, {7544521, 21829805}},
        {{14004124, 19515738}, {16395686, 15579374}, {17804813, 22003655}}},
       {{{25053412, 23421582}, {17609680, 8584101}, {7544528, 21829825}},
        {{14004126, 19515744}, {16395679, 15579375}, {17804820, 22003653}}}},
      {{{{21366055, 13452504}, {20919039, 8626297}, {17003443, 9244793}},
        {{18388793, 10516301}, {20301953, 9389768}, {19798246, 10926629}}},
       {{{21365974, 13452560}, {20919082, 8626341}, {17003470, 9244737}},
        {{18388787, 10516281}, {20301976, 9389797}, {19798230, 10926645}}}},
  };
  for (size_t k = 0; k < std::size(turned); ++k) {
    SCOPED_TRACE("turned copy " + std::to_string(k));
    const std::vector<Points>&a = turned[k][0], &b = turned[k][1];
    Handle pa = ToPath(a), pb = ToPath(b), r = NewEmptyPath();
    double band = 0.01, areaA = Area(pa);
    for (const Points& c : a) band += 32.0 / 65536 * Perimeter(c);
    PathIntersect(pa, pb, r);
    EXPECT_NEAR(Area(r), Reference(a, b, ClipperLib::ctIntersection), band);
    EXPECT_LE(Area(r), areaA + band);
    PathUnion(pa, pb, r);
    EXPECT_NEAR(Area(r), Reference(a, b, ClipperLib::ctUnion), band);
    FreeHandle(pa);
    FreeHandle(pb);
    FreeHandle(r);
  }
  // Random polygons of 3 to 8 corners and copies moved by up to 120 units
  // each way, against the identities and the reference.
  const unsigned seed = 4747;
  std::printf("moved-copy seed %u\n", seed);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 20000; ++round) {
    double r = 50 + unit(rng) * 250, cv = 150 + unit(rng) * 300, ch = 150 + unit(rng) * 300;
    Points p = RandomPolygon(rng, cv, ch, r);
    Points q = moved(p, static_cast<int>(unit(rng) * 241) - 120, static_cast<int>(unit(rng) * 241) - 120);
    std::string what;
    ASSERT_TRUE(UnionAndIntersectionHold(p, q, &what)) << "round " << round << ": " << what;
  }
}

namespace {

// Whether a polygon's outline comes within 40 units of itself away from its
// corners (two edges not next to each other), crosses itself, or folds back
// along itself at a corner: such operands overlap themselves, and the
// inclusion-exclusion identities do not hold for them.
bool TouchesItself(const Points& a) {
  auto distance = [](const FixedPoint& p, const FixedPoint& q0, const FixedPoint& q1) {
    double dv = double(q1.v) - q0.v, dh = double(q1.h) - q0.h, wv = double(p.v) - q0.v, wh = double(p.h) - q0.h;
    double l = dv * dv + dh * dh, t = l > 0 ? std::clamp((wv * dv + wh * dh) / l, 0.0, 1.0) : 0;
    return std::hypot(wv - t * dv, wh - t * dh);
  };
  auto turn = [](const FixedPoint& p, const FixedPoint& q, const FixedPoint& r) {
    double x = (double(q.h) - p.h) * (double(r.v) - p.v) - (double(q.v) - p.v) * (double(r.h) - p.h);
    return (x > 0) - (x < 0);
  };
  const size_t n = a.size();
  for (size_t i = 0; i < n; ++i) {
    const FixedPoint &p = a[(i + n - 1) % n], &q = a[i], &r = a[(i + 1) % n];
    double uv = double(q.v) - p.v, uh = double(q.h) - p.h, wv = double(r.v) - q.v, wh = double(r.h) - q.h;
    if (uv * wv + uh * wh < 0 && std::fabs(uh * wv - uv * wh) < 0.01 * std::hypot(uv, uh) * std::hypot(wv, wh))
      return true;
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      const FixedPoint &p0 = a[i], &p1 = a[i + 1], &q0 = a[j], &q1 = a[(j + 1) % n];
      if (turn(p0, p1, q0) * turn(p0, p1, q1) < 0 && turn(q0, q1, p0) * turn(q0, q1, p1) < 0) return true;
      if (std::min({distance(p0, q0, q1), distance(p1, q0, q1), distance(q0, p0, p1), distance(q1, p0, p1)}) < 40)
        return true;
    }
  }
  return false;
}

}  // namespace

// Corners within rounding of the other operand's side: the pieces between
// them and the crossings beside them are a few units wide, and only the
// arrangement, not the paths, tells their side.
TEST(SetOperationEdgeCases, CornersWithinRoundingOfTheOtherSide) {
  const PairCase cases[] = {
      // A crossing of edges within the slope tolerance kept 16 units off one
      // of them.
      {"copy turned by millionths of a radian",
       {{16612046, 25660304}, {10691876, 14862653}, {5850428, 25766625}},
       {{16612001, 25660324}, {10691901, 14862635}, {5850383, 25766576}}, 0},
      // A corner a unit beyond the side, its two crossings a unit inside it.
      {"corner poking a unit out of a thin bar",
       {{-3598873, 4766945}, {-3598877, 5281884}, {26062199, 5282113}, {26062203, 4767174}},
       {{14179045, 24670501}, {17467977, 23140513}, {26062129, 18045176}, {24540868, 10922490},
        {23720636, 4799380}, {15679611, 5060107}, {11142329, 5281999}, {1227124, 4767060}, {-604347, 9757867},
        {-3598947, 14994782}, {4539662, 19855552}, {6943142, 23732319}}, 0},
      // An edge leaving a corner on the side at a shallow angle: its piece up
      // to the crossing, 273 units long, runs within a unit of the side.
      {"edge leaving the side at a shallow angle",
       {{4899524, 15810802}, {4899523, 15847160}, {33001189, 15848244}, {33001190, 15811886}},
       {{18593030, 15847689}, {26141729, 15811619}, {13357974, 5590692}, {5413708, 17219198}}, 0},
      // A short edge along the side next to an edge merged with it: it shares
      // the merged piece's end, and their boxes only touch.
      {"short edge along the side after a shared one",
       {{15586499, 25018886}, {15586507, 25368642}, {36313262, 25368196}, {36313254, 25018440}},
       {{24665463, 34949558}, {28875635, 25018601}, {31867980, 25018533}, {31942330, 25018534},
        {30574346, 21499966}, {26382632, 18213316}, {21018232, 18003932}, {18034534, 19515897},
        {15750464, 22210236}, {14977943, 28563331}, {16443208, 31588092}, {21143937, 25368523}}, 0},
      // A corner 0.7 units beyond the side, and the crossing of its edge 18
      // units back placed on the corner's side of it: the corner's other edge
      // then ran past that crossing, and the corner came out inside out.
      {"crossing rounded beside a corner just off the side",
       {{6577954, 21071995}, {6577975, 21289391}, {34880214, 21286655}, {34880193, 21069259}},
       {{16898230, 21288394}, {29400952, 21069789}, {22984663, 21070410}}, 0},
      // Edges along the side merged with it turn the side's piece by a few
      // units; a corner beside them, a third of a unit inside the side, then
      // lies outside the piece, and its edge leaving the bar, tested against
      // the side before, crosses the piece.
      {"side turned by the merge of edges along it",
       {{-1852930, 20792396}, {-1852941, 21119225}, {17661615, 21119875}, {17661626, 20793046}},
       {{7263051, 20792700}, {9464822, 18474610}, {8766238, 15847818}, {5785312, 20792648}, {3930207, 20792591},
        {2499043, 20792539}, {4084857, 20949159}}, 0},
      // A copy turned by a millionth of a radian whose corners lie level with
      // the original's on the axis its merged sides are sorted by: the
      // original's corner, 16 units beyond the copy's other side, was taken
      // first, and its piece to the copy's corner cut back across that side
      // (intersection 0).
      {"corners level on the sides' sorting axis",
       {{18582807, 38984501}, {21603988, 2442206}, {-4749280, 20547515}},
       {{18582786, 38984508}, {21604009, 2442216}, {-4749280, 20547495}}, 0},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    CheckPair(c);
  }
}

// Thin bars, nearly level, against polygons some of whose corners were put on
// the bars' long sides (within two units), against the identities and the
// reference; operands that touch themselves are passed over.
TEST(SetOperationEdgeCases, ThinBarsWithCornersOnTheirSides) {
  const unsigned seed = 1;
  std::printf("thin-bar seed %u\n", seed);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  int tried = 0;
  for (int round = 0; round < 20000; ++round) {
    double length = 100 + unit(rng) * 400, width = 0.5 + unit(rng) * 10;
    double cv = 100 + unit(rng) * 300, ch = 100 + unit(rng) * 300, angle = (unit(rng) - 0.5) * 2e-4;
    Points bar = Moved({P(cv - length / 2, ch), P(cv - length / 2, ch + width), P(cv + length / 2, ch + width),
                        P(cv + length / 2, ch)},
                       angle, cv, ch, 0, 0);
    std::uniform_real_distribution<double> offset(-50, 50);
    double pv = cv + offset(rng), ph = ch + offset(rng), r = 50 + unit(rng) * 200;
    int n = 3 + static_cast<int>(unit(rng) * 10);
    Points poly;
    for (int i = 0; i < n; ++i) {
      double a = 2 * M_PI * (i + 0.6 * unit(rng)) / n;
      FixedPoint q = P(pv + r * std::sin(a), ph + r * std::cos(a));
      double v = q.v / 65536.0;
      if (unit(rng) < 0.3 && v > cv - length / 2 && v < cv + length / 2) {
        double side = unit(rng) < 0.5 ? 0 : width;
        q = Moved({P(v, ch + side)}, angle, cv, ch, 0, static_cast<int>(unit(rng) * 5) - 2)[0];
      }
      poly.push_back(q);
    }
    if (TouchesItself(poly)) continue;
    // Corners moved onto a side can turn a polygon of few corners inside out.
    auto turning = [](const Points& c) {
      double twice = 0;
      for (size_t i = 0; i < c.size(); ++i) {
        const FixedPoint &a = c[i], &b = c[(i + 1) % c.size()];
        twice += double(a.h) * b.v - double(b.h) * a.v;
      }
      return twice > 0;
    };
    if (turning(poly) != turning(bar)) std::reverse(poly.begin(), poly.end());
    ++tried;
    std::string what;
    ASSERT_TRUE(UnionAndIntersectionHold(bar, poly, &what)) << "round " << round << ": " << what;
  }
  EXPECT_GT(tried, 10000);
}

// Operands whose edges do not fit the engine's tables: the operation gives
// the operands' plain combination and says so, rather than passing that off
// as the result. An operation that fits clears the error again.
TEST(SetOperationEdgeCases, OperandsBeyondTheEdgeTableReportTheError) {
  auto circle = [](int n, double v, double h) {
    Points p;
    for (int i = 0; i < n; ++i) {
      double a = 2 * M_PI * i / n;
      p.push_back({static_cast<Fixed>((v + 200 * std::sin(a)) * 65536), static_cast<Fixed>((h + 200 * std::cos(a)) * 65536)});
    }
    return p;
  };
  struct Case {
    const char* what;
    bool (*op)(Handle, Handle, Handle);
  };
  for (const Case& c : {Case{"union", PathUnion}, Case{"intersection", PathIntersect},
                        Case{"difference", PathSubtract}, Case{"exclusive or", PathExclusiveOr}}) {
    Handle a = ToPath(circle(16383, 400, 400)), b = ToPath(circle(16383, 420, 500));
    Handle r = NewEmptyPath();
    c.op(a, b, r);
    EXPECT_EQ(PathSetOperationError(), -108) << c.what;
    Handle small_a = ToPath(circle(64, 400, 400)), small_b = ToPath(circle(64, 420, 500));
    EXPECT_TRUE(c.op(small_a, small_b, r)) << c.what;
    EXPECT_EQ(PathSetOperationError(), 0) << c.what;
    for (Handle h : {a, b, r, small_a, small_b}) FreeHandle(h);
  }
}
