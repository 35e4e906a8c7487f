#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/curves/bezier.h"
#include "geometry/geometry_work.h"
#include "geometry/stroke/offset_run.h"
#include "path_test_support.h"

namespace {

// A builder with one begun sub-path, freed with its path.
struct RunFixture {
  PathBuilder b{};
  RunFixture() {
    EXPECT_TRUE(PathBuilderCreate(&b, 1, 64));
    EXPECT_EQ(PathBuilderBeginSubPath(&b, 64), 0);
  }
  ~RunFixture() {
    PathBuilderFinish(&b);
    FreeHandle(b.path);
  }
  int16_t Offset(const std::vector<FixedPoint>& run, Fixed distance, int16_t join, bool closed, bool reverse) {
    return OffsetCurveRun(&b, run.data(), static_cast<int16_t>(run.size()), distance, join, closed, reverse);
  }
  std::vector<FixedPoint> Points() const {
    SubPathRecord* sp = reinterpret_cast<SubPathRecord*>(b.current);
    return std::vector<FixedPoint>(SubPathPoints(sp), SubPathPoints(sp) + sp->pointCount);
  }
};

bool HasAnchor(const std::vector<FixedPoint>& chain, double v, double h) {
  for (size_t i = 0; i < chain.size(); i += 3)
    if (std::abs(FixedToDouble(chain[i].v) - v) < 0.001 && std::abs(FixedToDouble(chain[i].h) - h) < 0.001)
      return true;
  return false;
}

TEST(OffsetRunTest, TinyDistanceAppendsTheRunUnchanged) {
  std::vector<FixedPoint> run = StraightChain({{0, 0}, {0, Pt(10)}, {Pt(10), Pt(10)}});
  for (bool reverse : {false, true}) {
    RunFixture f;
    ASSERT_EQ(f.Offset(run, -15, kJoinMiter, false, reverse), 0);
    std::vector<FixedPoint> out = f.Points();
    ASSERT_EQ(out.size(), run.size());
    for (size_t i = 0; i < run.size(); ++i) EXPECT_EQ(out[i], run[reverse ? run.size() - 1 - i : i]);
  }
}

struct SquareCase {
  const char* name;
  int16_t join;
  int distance;
  double area;
  std::vector<std::pair<double, double>> corners;  // anchors that must be there exactly
};

TEST(OffsetRunTest, ClosedSquareGetsMitersBevelsArcsOrInnerTrims) {
  // Clockwise on the page: positive distances grow it, negative ones shrink it.
  const std::vector<FixedPoint> square =
      StraightChain({{0, 0}, {0, Pt(100)}, {Pt(100), Pt(100)}, {Pt(100), 0}, {0, 0}});
  const double pi = 3.14159265358979;
  const SquareCase cases[] = {
      {"miter outward", kJoinMiter, 10, 120.0 * 120.0, {{-10, -10}, {-10, 110}, {110, 110}, {110, -10}}},
      {"bevel outward", kJoinBevel, 10, 120.0 * 120.0 - 200, {{-10, 100}, {0, 110}, {100, 110}, {110, 100}}},
      {"round outward", kJoinRound, 10, 100.0 * 100.0 + 4000 + pi * 100, {{-10, 100}, {0, 110}, {110, 0}}},
      {"miter inward", kJoinMiter, -10, 80.0 * 80.0, {{10, 10}, {10, 90}, {90, 90}, {90, 10}}},
      {"round inward", kJoinRound, -10, 80.0 * 80.0, {{10, 10}, {10, 90}, {90, 90}, {90, 10}}},
  };
  for (const SquareCase& c : cases) {
    for (bool reverse : {false, true}) {
      RunFixture f;
      ASSERT_EQ(f.Offset(square, Pt(c.distance), c.join, true, reverse), 0) << c.name;
      std::vector<FixedPoint> out = f.Points();
      ASSERT_EQ((out.size() - 1) % 3, 0u) << c.name;
      EXPECT_EQ(out.front(), out.back()) << c.name << ": a closed run ends on its first point";
      // Only the reverse flag decides the direction, not the distance's sign.
      double area = ChainArea(out);
      EXPECT_NEAR(reverse ? -area : area, c.area, c.area * 0.0005) << c.name << (reverse ? " reversed" : "");
      for (auto [v, h] : c.corners) EXPECT_TRUE(HasAnchor(out, v, h)) << c.name << " " << v << "," << h;
    }
  }
}

TEST(OffsetRunTest, RoundJoinsFollowArcsAboutTheSourceCorners) {
  const std::vector<FixedPoint> square =
      StraightChain({{0, 0}, {0, Pt(100)}, {Pt(100), Pt(100)}, {Pt(100), 0}, {0, 0}});
  RunFixture f;
  ASSERT_EQ(f.Offset(square, Pt(10), kJoinRound, true, false), 0);
  std::vector<FixedPoint> out = f.Points();
  // Every point of the outline lies 10 pt from the square (its sides or its corners).
  for (size_t i = 0; i + 3 < out.size(); i += 3) {
    BezierCurve c = {out[i], out[i + 1], out[i + 2], out[i + 3]};
    for (Fixed t : {0x2000, 0x8000, 0xE000}) {
      FixedPoint p = GetCurvePointAt(c, t);
      double v = FixedToDouble(p.v), h = FixedToDouble(p.h);
      double dv = std::max({0.0 - v, 0.0, v - 100}), dh = std::max({0.0 - h, 0.0, h - 100});
      EXPECT_NEAR(std::hypot(dv, dh), 10.0, 0.01) << v << "," << h;
    }
  }
}

TEST(OffsetRunTest, SmoothlyMeetingCubicsAreWeldedWithoutAJoin) {
  // Two quarter circles of radius 50 meeting with a common tangent.
  const Fixed r = Pt(50), k = static_cast<Fixed>(Pt(50) * 0.5523);
  std::vector<FixedPoint> run = {{0, -r}, {-k, -r}, {-r, -k}, {-r, 0}, {-r, k}, {-k, r}, {0, r}};
  RunFixture f;
  ASSERT_EQ(f.Offset(run, Pt(10), kJoinMiter, false, false), 0);
  std::vector<FixedPoint> out = f.Points();
  ASSERT_EQ(out.size() % 3, 1u);
  for (size_t i = 0; i < out.size(); i += 3)
    EXPECT_NEAR(std::hypot(FixedToDouble(out[i].v), FixedToDouble(out[i].h)), 60.0, 0.05) << i;
  // The welded anchor at the top has its two controls on one horizontal line.
  size_t top = 0;
  for (size_t i = 0; i < out.size(); i += 3)
    if (out[i].v < out[top].v) top = i;
  ASSERT_GT(top, 0u);
  ASSERT_LT(top + 1, out.size());
  EXPECT_NEAR(FixedToDouble(out[top - 1].v), FixedToDouble(out[top].v), 0.01);
  EXPECT_NEAR(FixedToDouble(out[top + 1].v), FixedToDouble(out[top].v), 0.01);
}

TEST(OffsetRunTest, ClosedCircleGrowsAndShrinks) {
  const Fixed r = Pt(50), k = static_cast<Fixed>(Pt(50) * 0.5523);
  // Clockwise on the page from the left middle.
  const std::vector<FixedPoint> circle = {{0, -r}, {-k, -r}, {-r, -k}, {-r, 0}, {-r, k}, {-k, r}, {0, r},
                                          {k, r},  {r, k},   {r, 0},   {r, -k}, {k, -r}, {0, -r}};
  for (int d : {10, -10, -30}) {
    RunFixture f;
    ASSERT_EQ(f.Offset(circle, Pt(d), kJoinMiter, true, false), 0) << d;
    std::vector<FixedPoint> out = f.Points();
    EXPECT_EQ(out.front(), out.back()) << d;
    for (size_t i = 0; i + 3 < out.size(); i += 3) {
      BezierCurve c = {out[i], out[i + 1], out[i + 2], out[i + 3]};
      for (Fixed t : {0, 0x4000, 0x8000, 0xC000}) {
        FixedPoint p = GetCurvePointAt(c, t);
        EXPECT_NEAR(std::hypot(FixedToDouble(p.v), FixedToDouble(p.h)), 50.0 + d, 0.1) << d;
      }
    }
    EXPECT_GT(ChainArea(out), 0) << d;
  }
}

TEST(OffsetRunTest, InnerCornerThatDoesNotCrossIsWeldedOrBridged) {
  // Right along h, then a short step up: on the left (inner) side the offset
  // of the step is shorter than the distance, so the two offsets never cross.
  struct Case {
    const char* name;
    Fixed distance;
    size_t points;
  } cases[] = {
      {"within 6000 units: welded at the midpoint", 6000, 7},
      {"wider: bridged by a straight segment", Pt(1), 10},
  };
  for (const Case& c : cases) {
    std::vector<FixedPoint> run = StraightChain({{0, 0}, {0, Pt(100)}, {-c.distance / 2, Pt(100)}});
    RunFixture f;
    ASSERT_EQ(f.Offset(run, c.distance, kJoinMiter, false, false), 0) << c.name;
    std::vector<FixedPoint> out = f.Points();
    ASSERT_EQ(out.size(), c.points) << c.name;
    if (c.points == 7) {
      // The first offset's end (−d, 100) and the second's start (0, 100 − d) meet halfway.
      EXPECT_EQ(out[3].v, -c.distance / 2);
      EXPECT_EQ(out[3].h, Pt(100) - c.distance / 2);
    } else {
      EXPECT_EQ(out[3], (FixedPoint{-c.distance, Pt(100)}));
      EXPECT_EQ(out[6], (FixedPoint{0, Pt(100) - c.distance}));
    }
  }
}

TEST(OffsetRunTest, ALoopInARunIsCutAtItsCrossing) {
  // The third piece comes back across the first at h = 50.
  std::vector<FixedPoint> run = StraightChain({{0, 0}, {0, Pt(100)}, {Pt(50), Pt(50)}, {-Pt(50), Pt(50)}});
  int16_t count = static_cast<int16_t>(run.size()), remaining = 0;
  bool found = false;
  ASSERT_EQ(RemoveRunLoops(run.data(), &count, &found, &remaining), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(remaining, 4);
  EXPECT_NEAR(FixedToDouble(run[3].v), 0.0, 0.01);
  EXPECT_NEAR(FixedToDouble(run[3].h), 50.0, 0.01);
  EXPECT_EQ(run[6], (FixedPoint{-Pt(50), Pt(50)}));

  std::vector<FixedPoint> plain = StraightChain({{0, 0}, {0, Pt(100)}, {Pt(50), Pt(150)}});
  count = static_cast<int16_t>(plain.size());
  ASSERT_EQ(RemoveRunLoops(plain.data(), &count, &found, nullptr), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(count, 7);
}

TEST(OffsetRunTest, ABuilderThatCannotGrowStopsTheRunWithTheMemoryError) {
  std::vector<FixedPoint> zigzag;
  for (int i = 0; i < 200; ++i) zigzag.push_back({Pt(i % 2 ? 10 : 0), Pt(10 * i)});
  std::vector<FixedPoint> run;
  for (size_t i = 0; i < zigzag.size(); ++i) {
    if (i > 0) run.push_back(zigzag[i]);
    run.push_back(zigzag[i]);
    if (i + 1 < zigzag.size()) run.push_back(zigzag[i]);
  }
  RunFixture f;
  FailAllocationsAfter(0);
  int16_t result = f.Offset(run, Pt(2), kJoinRound, false, false);
  StopFailingAllocations();
  EXPECT_EQ(result, kMemoryFull);
  EXPECT_EQ(ValidatePathRecord(f.b.path), 0);
}

TEST(OffsetRunTest, SubPathsGetTheirOuterControls) {
  Handle source = NewEmptyPath();
  AddBezierSubPath(source,
                   {{0, 0}, {0, 0}, {0, 0}, {0, Pt(100)}, {0, Pt(100)}, {0, Pt(100)},
                    {Pt(100), Pt(100)}, {Pt(100), Pt(100)}, {Pt(100), Pt(100)}, {Pt(100), 0}, {Pt(100), 0},
                    {Pt(100), 0}, {0, 0}, {0, 0}, {0, 0}},
                   false);
  {
    // Open: the first and last anchors are their own outer controls.
    RunFixture f;
    ASSERT_EQ(OffsetSubPathInto(&f.b, PathSubPath(source, 0), Pt(5), kJoinMiter, false, false), 0);
    std::vector<FixedPoint> out = f.Points();
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(out[out.size() - 1], out[out.size() - 2]);
    EXPECT_EQ(out[1], (FixedPoint{-Pt(5), 0}));
  }
  {
    // Closed: the outer controls are the neighbours across the closing anchor.
    RunFixture f;
    ASSERT_EQ(OffsetSubPathInto(&f.b, PathSubPath(source, 0), Pt(5), kJoinMiter, true, false), 0);
    std::vector<FixedPoint> out = f.Points();
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out[0], out[out.size() - 3]);
    EXPECT_EQ(out[out.size() - 1], out[2]);
    EXPECT_EQ(out[1], out[out.size() - 2]);
    EXPECT_NEAR(ChainArea(std::vector<FixedPoint>(out.begin() + 1, out.end() - 1)), 110.0 * 110.0, 1.0);
  }
  {
    // A polygon is offset as the chain whose controls lie on its anchors.
    Handle polygon = NewEmptyPath();
    AddPolygonSubPath(polygon, {{0, 0}, {0, Pt(100)}, {Pt(100), Pt(100)}, {Pt(100), 0}, {0, 0}});
    RunFixture f, g;
    ASSERT_EQ(OffsetSubPathInto(&f.b, PathSubPath(polygon, 0), Pt(5), kJoinMiter, true, false), 0);
    ASSERT_EQ(OffsetSubPathInto(&g.b, PathSubPath(source, 0), Pt(5), kJoinMiter, true, false), 0);
    EXPECT_EQ(f.Points(), g.Points());
    FreeHandle(polygon);
  }
  {
    // A polygon whose chain would pass 30,000 points cannot be offset: that is
    // an error, not an empty success.
    Handle polygon = NewEmptyPath();
    std::vector<FixedPoint> zigzag;
    for (int i = 0; i < 10001; ++i) zigzag.push_back({Pt(i % 2), Pt(i)});
    zigzag.push_back(zigzag.front());
    const auto n = static_cast<int16_t>(zigzag.size());
    ASSERT_EQ(PathAddSubPathWithPoints(polygon, zigzag.data(), n, n, 0, 0), 0);
    RunFixture f;
    EXPECT_EQ(OffsetSubPathInto(&f.b, PathSubPath(polygon, 0), Pt(5), kJoinMiter, true, false), kMemoryFull);
    FreeHandle(polygon);
  }
  {
    // No distance: a copy with the source's own flags.
    RunFixture f;
    ASSERT_EQ(OffsetSubPathInto(&f.b, PathSubPath(source, 0), 0, kJoinMiter, true, false), 0);
    EXPECT_EQ(f.Points().size(), 15u);
    EXPECT_EQ(reinterpret_cast<SubPathRecord*>(f.b.current)->flags, PathSubPath(source, 0)->flags);
  }
  FreeHandle(source);
}

}  // namespace
