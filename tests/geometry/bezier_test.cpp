#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "geometry/curves/bezier.h"
#include "geometry/paths/path_record.h"
#include "path_test_support.h"

namespace {

BezierCurve Curve(double v0, double h0, double v1, double h1, double v2, double h2, double v3, double h3) {
  auto f = [](double x) { return static_cast<Fixed>(std::lround(x * 65536.0)); };
  return {{f(v0), f(h0)}, {f(v1), f(h1)}, {f(v2), f(h2)}, {f(v3), f(h3)}};
}

double ToPoints(Fixed x) { return x / 65536.0; }

// The cubic in doubles, the reference for the integer code.
struct Reference {
  double v[4], h[4];
  explicit Reference(const BezierCurve& c)
      : v{ToPoints(c.p0.v), ToPoints(c.p1.v), ToPoints(c.p2.v), ToPoints(c.p3.v)},
        h{ToPoints(c.p0.h), ToPoints(c.p1.h), ToPoints(c.p2.h), ToPoints(c.p3.h)} {}
  static double At(const double* q, double t) {
    double u = 1 - t;
    return u * u * u * q[0] + 3 * u * u * t * q[1] + 3 * u * t * t * q[2] + t * t * t * q[3];
  }
  double Length() const {
    double total = 0, pv = v[0], ph = h[0];
    for (int i = 1; i <= 20000; ++i) {
      double t = i / 20000.0, nv = At(v, t), nh = At(h, t);
      total += std::hypot(nv - pv, nh - ph);
      pv = nv;
      ph = nh;
    }
    return total;
  }
};

TEST(Bezier, PointAtEndsIsExactAndMiddleMatchesReference) {
  BezierCurve c = Curve(0, 0, 10, 30, 40, 20, 50, 50);
  EXPECT_EQ(GetCurvePointAt(c, 0), c.p0);
  EXPECT_EQ(GetCurvePointAt(c, kFixedOne), c.p3);
  Reference r(c);
  for (Fixed t : {0x1000, 0x4000, 0x8000, 0xC000, 0xF000}) {
    FixedPoint p = GetCurvePointAt(c, t);
    EXPECT_NEAR(ToPoints(p.v), Reference::At(r.v, t / 65536.0), 1e-3);
    EXPECT_NEAR(ToPoints(p.h), Reference::At(r.h, t / 65536.0), 1e-3);
  }
}

TEST(Bezier, ExtremaParameters) {
  Fixed t1 = -1, t2 = -1;
  EXPECT_EQ(FindCurveExtremaParams(0, kFixedOne, kFixedOne, 0, &t1, &t2), 1);
  EXPECT_EQ(t1, 0x8000);
  EXPECT_EQ(FindCurveExtremaParams(0, 21845, 43690, kFixedOne, &t1, &t2), 0);
}

TEST(Bezier, BoundsIncludeTheBulgeNotTheControls) {
  BezierCurve hump = Curve(0, 0, -40, 10, -40, 30, 0, 40);
  FixedRect r;
  GetCurveBounds(hump, &r);
  EXPECT_NEAR(ToPoints(r.top), -30.0, 1e-3);  // 3/4 of the control height
  EXPECT_EQ(r.bottom, 0);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, hump.p3.h);
  // Controls within 64 units of their anchors: the anchors' rectangle.
  BezierCurve nearly = {{0, 0}, {-60, 50}, {0x10000 + 60, 0x20000 - 50}, {0x10000, 0x20000}};
  GetCurveBounds(nearly, &r);
  EXPECT_EQ(r, (FixedRect{0, 0, 0x10000, 0x20000}));
}

TEST(Bezier, TangentFallsBackWhenTheFirstControlSitsOnTheAnchor) {
  BezierCurve c = Curve(0, 0, 0, 0, 10, 0, 10, 10);
  FixedPoint t = GetCurveTangentAt(c, 0);
  EXPECT_EQ(t, (FixedPoint{kFixedOne, 0}));  // towards the second control point
}

TEST(Bezier, LengthOfStraightSegmentIsItsChord) {
  BezierCurve c = Curve(0, 0, 1, 1, 2, 2, 3, 3);  // controls at thirds
  EXPECT_NEAR(ToPoints(GetCurveLength(c)), std::sqrt(18.0), 1e-4);
}

TEST(Bezier, SubdivisionDepthAndFlatteningCounts) {
  BezierCurve hundred = Curve(0, 0, 0, 100, 0, 100, 0, 100);
  EXPECT_EQ(GetCurveSubdivisionDepth(hundred, kFixedOne), 4);
  BezierCurve small = Curve(0, 0, 0, 0.9, 0.9, 0.9, 0.9, 0);
  EXPECT_EQ(GetCurveSubdivisionDepth(small, kFixedOne), 0);

  std::vector<FixedPoint> out(4096);
  BezierCurve big = Curve(0, 0, 0, 1000, 1000, 1000, 1000, 0);
  EXPECT_EQ(FlattenCurve(big, kFixedOne, out.data()), 65);
  EXPECT_EQ(out[64], big.p3);
  BezierCurve flat = Curve(0, 0, 0, 0, 50, 50, 50, 50);
  EXPECT_EQ(FlattenCurve(flat, kFixedOne, out.data()), 2);
  BezierCurve nearlyFlat = {{0, 0}, {30, 30}, {0x500000 - 30, 0x500000}, {0x500000, 0x500000}};
  EXPECT_EQ(FlattenCurve(nearlyFlat, kFixedOne, out.data()), 2);
  // A curve across the whole coordinate range at a large scale (a damaged
  // item drawn at a high view scale) stays within 513 points, ends on its
  // last anchor and leaves the rest of the buffer alone.
  const Fixed far = 0x7FFF0000;
  const BezierCurve huge = {{-far, -far}, {-far, far}, {far, far}, {far, -far}};
  std::fill(out.begin(), out.end(), FixedPoint{7, 7});
  const int16_t n = FlattenCurve(huge, 64 * kFixedOne, out.data());
  ASSERT_GT(n, 2);
  EXPECT_LE(n, 513);
  EXPECT_EQ(out[n - 1], huge.p3);
  EXPECT_EQ(out[n], (FixedPoint{7, 7}));
}

TEST(Bezier, SplitAtParamsCollapsesAfterTheEnd) {
  BezierCurve c = Curve(0, 0, 10, 0, 10, 10, 0, 10);
  Fixed params[3] = {0x4000, kFixedOne, kFixedOne};
  FixedPoint out[13];
  SplitCurveAtParams(c, params, 3, out);
  EXPECT_EQ(out[0], c.p0);
  for (int k = 6; k < 13; ++k) EXPECT_EQ(out[k], c.p3) << k;
  BezierCurve left, right;
  SplitCurveAt(c, 0x4000, &left, &right);
  EXPECT_EQ(out[3], left.p3);
}

TEST(Bezier, Straightness) {
  EXPECT_TRUE(IsCurveStraight(Curve(0, 0, 0, 10, 0, -10, 0, 0)));  // legs opposite along one line
  EXPECT_TRUE(IsCurveStraight(Curve(0, 0, 0, 3, 0, 6, 0, 9)));
  EXPECT_FALSE(IsCurveStraight(Curve(0, 0, 5, 3, 5, 6, 0, 9)));
}

TEST(Bezier, WideSplitsAgreeWithFixedSplits) {
  BezierCurve c = Curve(0, 0, 10, 30, 40, 20, 50, 50);
  WideCurve w;
  WidenPoint(&w.p0, c.p0.v, c.p0.h);
  WidenPoint(&w.p1, c.p1.v, c.p1.h);
  WidenPoint(&w.p2, c.p2.v, c.p2.h);
  WidenPoint(&w.p3, c.p3.v, c.p3.h);
  WideCurve wl, wr;
  BezierCurve fl, fr;
  SplitWideCurveAtHalf(w, &wl, &wr);
  SplitCurveAtHalf(c, &fl, &fr);
  EXPECT_EQ(NarrowWidePoint(wl.p3), fl.p3);
  SplitWideCurveAt(w, 0x5000, &wl, &wr);
  SplitCurveAt(c, 0x5000, &fl, &fr);
  FixedPoint m = NarrowWidePoint(wl.p3);
  EXPECT_NEAR(m.v, fl.p3.v, 4);
  EXPECT_NEAR(m.h, fl.p3.h, 4);
  WideValue avg;
  AverageWideValues(-3, 0, &avg);
  EXPECT_EQ(avg, -2);  // floor
}

TEST(Bezier, WidenSubPathPointsDropsTheOuterControls) {
  Handle path = NewOpenPath();
  FixedPoint a{Pt(1), Pt(2)}, b{Pt(3), Pt(4)};
  AddBezierSubPath(path, {a, a, a, b, b, b}, false);
  WidePoint* wide = nullptr;
  EXPECT_EQ(WidenSubPathPoints(path, 0, &wide), 4);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(NarrowWidePoint(wide[0]), a);
  EXPECT_EQ(NarrowWidePoint(wide[3]), b);
  FreePointer(wide);
  FreeHandle(path);
}

// Lengths and flattening against a double-precision reference over fixed random curves.
TEST(BezierProperties, LengthAndFlatteningAgainstDoubles) {
  const unsigned seed = 20240614;
  std::printf("bezier property seed %u\n", seed);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> coordinate(-500, 500);
  std::vector<FixedPoint> out(1 << 16);
  for (int n = 0; n < 200; ++n) {
    double c[8];
    for (double& x : c) x = coordinate(random);
    BezierCurve curve = Curve(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    Reference r(curve);
    double length = r.Length();
    EXPECT_NEAR(ToPoints(GetCurveLength(curve)), length, 0.002 * length + 0.01) << "curve " << n;
    int count = FlattenCurve(curve, kFixedOne, out.data());
    ASSERT_GE(count, 2);
    EXPECT_EQ(out[count - 1], curve.p3);
    // Every flattened point lies near the curve: the shifted differences lose
    // a few bits, well inside the flatness of about one point.
    for (int k = 0; k < count; k += 9) {
      double qv = ToPoints(out[k].v), qh = ToPoints(out[k].h);
      auto distance = [&](double t) { return std::hypot(Reference::At(r.v, t) - qv, Reference::At(r.h, t) - qh); };
      double bestT = 0;
      for (int i = 0; i <= 200; ++i)
        if (distance(i / 200.0) < distance(bestT)) bestT = i / 200.0;
      double lo = std::max(0.0, bestT - 0.005), hi = std::min(1.0, bestT + 0.005);
      for (int i = 0; i < 60; ++i) {
        double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (distance(m1) < distance(m2)) hi = m2; else lo = m1;
      }
      double best = distance((lo + hi) / 2);
      EXPECT_LT(best, 0.5) << "curve " << n << " point " << k;
    }
    FixedRect bounds;
    GetCurveBounds(curve, &bounds);
    for (int i = 0; i <= 100; ++i) {
      double t = i / 100.0;
      EXPECT_GE(Reference::At(r.v, t), ToPoints(bounds.top) - 0.01);
      EXPECT_LE(Reference::At(r.v, t), ToPoints(bounds.bottom) + 0.01);
      EXPECT_GE(Reference::At(r.h, t), ToPoints(bounds.left) - 0.01);
      EXPECT_LE(Reference::At(r.h, t), ToPoints(bounds.right) + 0.01);
    }
  }
}

}  // namespace
