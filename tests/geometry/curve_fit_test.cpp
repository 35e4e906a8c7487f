// Fitting Bezier chains through polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/curves/bezier.h"
#include "geometry/curves/curve_fit.h"
#include "geometry/geometry_work.h"
#include "path_test_support.h"
#include "ui/progress.h"

namespace {

Handle PolygonPath(const std::vector<std::pair<double, double>>& pts, bool closePath) {
  Handle path = NewOpenPath();
  std::vector<FixedPoint> p;
  for (auto [v, h] : pts) p.push_back({static_cast<Fixed>(v * 65536), static_cast<Fixed>(h * 65536)});
  if (closePath) p.push_back(p.front());
  PathAddSubPathWithPoints(path, p.data(), static_cast<int16_t>(p.size()), static_cast<int16_t>(p.size()), 0, 0);
  if (closePath) PathData(path)->flags |= kPathClosed;
  return path;
}

void AddPolygon(Handle path, const std::vector<std::pair<double, double>>& pts) {
  std::vector<FixedPoint> p;
  for (auto [v, h] : pts) p.push_back({static_cast<Fixed>(v * 65536), static_cast<Fixed>(h * 65536)});
  p.push_back(p.front());
  PathAddSubPathWithPoints(path, p.data(), static_cast<int16_t>(p.size()), static_cast<int16_t>(p.size()), 0, 0);
}

std::vector<FixedPoint> Points(Handle path, int16_t index) {
  SubPathRecord* sp = PathSubPath(path, index);
  return std::vector<FixedPoint>(SubPathPoints(sp), SubPathPoints(sp) + sp->pointCount);
}

TEST(FitPathCurves, RectangleKeepsItsFourCorners) {
  Handle source = PolygonPath({{0, 0}, {0, 40}, {20, 40}, {20, 0}}, true);
  Handle fitted = NewEmptyPath();
  ASSERT_EQ(FitPathCurves(source, fitted, Pt(3)), 0);
  ASSERT_EQ(PathData(fitted)->subPathCount, 1);
  std::vector<FixedPoint> p = Points(fitted, 0);
  ASSERT_EQ(p.size(), 15u);  // four segments: 3n + 3
  const FixedPoint corners[] = {{0, 0}, {0, Pt(40)}, {Pt(20), Pt(40)}, {Pt(20), 0}, {0, 0}};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(p[3 * k + 1], corners[k]) << k;
  // Every segment stays on its edge: both controls on the edge's line.
  for (int k = 0; k < 4; ++k) {
    const FixedPoint &a = corners[k], &b = corners[k + 1];
    for (const FixedPoint& c : {p[3 * k + 2], p[3 * k + 3]}) {
      if (a.v == b.v) EXPECT_NEAR(c.v, a.v, 2) << k;
      else EXPECT_NEAR(c.h, a.h, 2) << k;
    }
  }
  EXPECT_TRUE(PathData(fitted)->flags & kPathClosed);
  FreeHandle(source);
  FreeHandle(fitted);
}

TEST(FitPathCurves, TwoPointsGiveOneSegmentWithThirdControls) {
  Handle source = PolygonPath({{0, 0}, {0, 30}}, false);
  Handle fitted = NewEmptyPath();
  ASSERT_EQ(FitPathCurves(source, fitted, Pt(3)), 0);
  std::vector<FixedPoint> p = Points(fitted, 0);
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[1], (FixedPoint{0, 0}));
  EXPECT_NEAR(p[2].h, Pt(10), 2);
  EXPECT_NEAR(p[3].h, Pt(20), 2);
  EXPECT_EQ(p[4], (FixedPoint{0, Pt(30)}));
  EXPECT_EQ(p[0], p[1]);  // the open ends are their own outer controls
  EXPECT_EQ(p[5], p[4]);
  EXPECT_FALSE(PathData(fitted)->flags & kPathClosed);
  FreeHandle(source);
  FreeHandle(fitted);
}

TEST(FitPathCurves, SmallClosedSubPathsAreDroppedAndOthersKept) {
  Handle source = PolygonPath({{0, 0}, {0, 40}, {20, 40}, {20, 0}}, true);
  std::vector<FixedPoint> tiny = {{0, 0}, {Pt(1), Pt(1)}, {0, 0}};
  PathAddSubPathWithPoints(source, tiny.data(), 3, 3, 0, 0);
  AddPolygon(source, {{50, 0}, {50, 10}, {60, 5}});
  Handle fitted = NewEmptyPath();
  ASSERT_EQ(FitPathCurves(source, fitted, Pt(3)), 0);
  EXPECT_EQ(PathData(fitted)->subPathCount, 2);
  for (int16_t i = 0; i < PathData(fitted)->subPathCount; ++i) EXPECT_EQ(Points(fitted, i).size() % 3, 0u);
  FreeHandle(source);
  FreeHandle(fitted);
}

TEST(FitPathCurves, ClosedOutlineMirrorsItsClosingControls) {
  std::vector<std::pair<double, double>> circle;
  for (int i = 0; i < 40; ++i) circle.push_back({50 + 30 * std::sin(i * 2 * M_PI / 40), 50 + 30 * std::cos(i * 2 * M_PI / 40)});
  Handle source = PolygonPath(circle, true);
  Handle fitted = NewEmptyPath();
  ASSERT_EQ(FitPathCurves(source, fitted, Pt(1)), 0);
  std::vector<FixedPoint> p = Points(fitted, 0);
  size_t n = p.size();
  ASSERT_GE(n, 6u);
  EXPECT_EQ(p[0], p[n - 3]);  // the first anchor's incoming control is the last one's
  EXPECT_EQ(p[n - 1], p[2]);
  FreeHandle(source);
  FreeHandle(fitted);
}

TEST(FitPathCurves, CoincidentPointsMakeAStraightSegment) {
  // A run of points in one place: no chord to parameterise by. The piece is
  // one straight segment with its controls on its anchors, nothing undefined.
  Handle source = PolygonPath({{10, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 10}}, false);
  Handle fitted = NewEmptyPath();
  ASSERT_EQ(FitPathCurves(source, fitted, Pt(3)), 0);
  std::vector<FixedPoint> p = Points(fitted, 0);
  ASSERT_EQ(p.size(), 6u);
  for (const FixedPoint& q : p) EXPECT_EQ(q, (FixedPoint{Pt(10), Pt(10)}));
  FreeHandle(source);
  FreeHandle(fitted);
}

TEST(FitPathCurves, ADamagedSourceIsRefused) {
  Handle source = PolygonPath({{0, 0}, {0, 40}, {20, 40}, {20, 0}}, true);
  PathData(source)->subPathCount = 12;  // more sub-paths than the record holds
  Handle fitted = PolygonPath({{0, 0}, {0, 1}, {1, 1}}, true);
  std::vector<uint8_t> before = PathBytes(fitted);
  EXPECT_NE(FitPathCurves(source, fitted, Pt(3)), 0);
  EXPECT_EQ(PathBytes(fitted), before);
  FreeHandle(source);
  FreeHandle(fitted);
}

int g_checks = 0, g_interruptAt = 0;

TEST(FitPathCurves, InterruptKeepsTheFinishedSubPaths) {
  SetGeometryProgressHooks([] { return true; },
                           [](int32_t, int32_t) -> int16_t { return ++g_checks >= g_interruptAt ? kUserInterrupted : 0; });
  Handle source = PolygonPath({{0, 0}, {0, 40}, {20, 40}, {20, 0}}, true);
  AddPolygon(source, {{50, 0}, {50, 40}, {70, 40}, {70, 0}});
  // Each rectangle checks once before each of the three pieces that end at
  // a corner: the sixth check falls in the second rectangle.
  g_checks = 0;
  g_interruptAt = 6;
  Handle fitted = NewEmptyPath();
  EXPECT_EQ(FitPathCurves(source, fitted, Pt(3)), kUserInterrupted);
  EXPECT_EQ(PathData(fitted)->subPathCount, 1);
  SetGeometryProgressHooks(nullptr, nullptr);
  FreeHandle(source);
  FreeHandle(fitted);
}

// Distance from q to the nearest point of a flattened Bezier sub-path, in points.
double DistanceToCurves(const std::vector<FixedPoint>& p, const FixedPoint& q) {
  double best = 1e30;
  for (size_t k = 1; k + 3 < p.size(); k += 3) {
    BezierCurve c = {p[k], p[k + 1], p[k + 2], p[k + 3]};
    for (int i = 0; i <= 256; ++i) {
      FixedPoint s = GetCurvePointAt(c, i * 256);
      best = std::min(best, std::hypot((s.h - q.h) / 65536.0, (s.v - q.v) / 65536.0));
    }
  }
  return best;
}

TEST(FitPathCurves, RandomPolylinesStayWithinTheTolerance) {
  std::mt19937 rng(3107);
  std::uniform_real_distribution<double> step(-0.6, 0.6), jitter(-0.3, 0.3);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // A wandering line: its direction drifts, with now and then a sharp turn.
    std::vector<std::pair<double, double>> pts;
    double v = 100, h = 100, angle = 0;
    int n = 20 + static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) {
      angle += step(rng) + ((rng() % 10 == 0) ? 1.8 : 0);
      v += 3 * std::sin(angle) + jitter(rng);
      h += 3 * std::cos(angle) + jitter(rng);
      pts.push_back({v, h});
    }
    Handle source = PolygonPath(pts, false);
    Handle fitted = NewEmptyPath();
    const double tolerance = 1.5;
    ASSERT_EQ(FitPathCurves(source, fitted, static_cast<Fixed>(tolerance * 65536)), 0);
    std::vector<FixedPoint> p = Points(fitted, 0);
    ASSERT_EQ(p.size() % 3, 0u);
    for (const FixedPoint& q : Points(source, 0)) EXPECT_LT(DistanceToCurves(p, q), tolerance * 1.1);
    FreeHandle(source);
    FreeHandle(fitted);
  }
}

TEST(SmoothFittedJoints, NearControlsSnapAndOpposedOnesLineUp) {
  Handle path = NewOpenPath();
  // Anchor 1 at (0, 10): its incoming control 100 units away, its outgoing
  // control pointing back at 170 degrees from it.
  std::vector<FixedPoint> p = {{0, 0}, {0, 0}, {0, Pt(3)},
                               {0, Pt(10) - 100}, {0, Pt(10)}, {Pt(1), Pt(15)},
                               {Pt(5), Pt(18)}, {Pt(5), Pt(20)}, {Pt(5), Pt(20)}};
  p[3] = {Pt(-1), Pt(5)};
  p[5] = {Pt(1) + Pt(1) / 8, Pt(15)};
  PathAddSubPathWithPoints(path, p.data(), 9, 9, 0, kSubPathBezier);
  SmoothFittedJoints(path);
  FixedPoint a = PathGetPoint(path, 0, 1), cin = PathGetControlBefore(path, 0, 1), cout = PathGetControlAfter(path, 0, 1);
  // Collinear through the anchor, lengths kept.
  double cross = static_cast<double>(cin.h - a.h) * (cout.v - a.v) - static_cast<double>(cin.v - a.v) * (cout.h - a.h);
  double lin = std::hypot(cin.h - a.h, cin.v - a.v), lout = std::hypot(cout.h - a.h, cout.v - a.v);
  EXPECT_NEAR(cross / (lin * lout), 0, 1e-3);
  EXPECT_NEAR(lin, std::hypot(Pt(5), Pt(1)), 64);
  EXPECT_NEAR(lout, std::hypot(Pt(5), Pt(1) + Pt(1) / 8), 64);

  Handle near = NewOpenPath();
  std::vector<FixedPoint> q = {{0, 0}, {0, 0}, {0, Pt(3)}, {0, Pt(10) - 100}, {0, Pt(10)}, {100, Pt(10) + 50},
                               {Pt(5), Pt(18)}, {Pt(5), Pt(20)}, {Pt(5), Pt(20)}};
  PathAddSubPathWithPoints(near, q.data(), 9, 9, 0, kSubPathBezier);
  SmoothFittedJoints(near);
  EXPECT_EQ(PathGetControlBefore(near, 0, 1), PathGetPoint(near, 0, 1));
  EXPECT_EQ(PathGetControlAfter(near, 0, 1), PathGetPoint(near, 0, 1));
  FreeHandle(path);
  FreeHandle(near);
}

}  // namespace
