#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_orientation.h"
#include "geometry/paths/path_segments.h"
#include "path_test_support.h"

namespace {

struct Segment {
  FixedPoint a0, a1, b0, b1;
};

int Intersect(const Segment& s, FixedPoint* out) {
  return IntersectSegments(s.a0.v, s.a0.h, s.a1.v, s.a1.h, s.b0.v, s.b0.h, s.b1.v, s.b1.h, out);
}

TEST(SegmentIntersection, Table) {
  struct Case {
    const char* name;
    Segment s;
    int answer;
    FixedPoint point;
  } cases[] = {
      {"axis shortcut", {{0, 0}, {0, Pt(10)}, {Pt(-5), Pt(5)}, {Pt(5), Pt(5)}}, 1, {0, Pt(5)}},
      {"shared end point", {{0, 0}, {Pt(10), Pt(10)}, {Pt(10), Pt(10)}, {Pt(20), 0}}, 1, {Pt(10), Pt(10)}},
      {"clear crossing", {{0, 0}, {Pt(10), Pt(10)}, {0, Pt(10)}, {Pt(10), 0}}, 1, {Pt(5), Pt(5)}},
      {"degenerate segment", {{Pt(3), Pt(3)}, {Pt(3), Pt(3)}, {0, 0}, {Pt(9), Pt(9)}}, 0, {}},
      {"disjoint boxes", {{0, 0}, {Pt(1), Pt(1)}, {Pt(5), Pt(5)}, {Pt(6), Pt(9)}}, 0, {}},
      {"collinear overlap", {{0, 0}, {Pt(10), Pt(10)}, {Pt(5), Pt(5)}, {Pt(15), Pt(15)}}, 2, {}},
      {"parallel 16 units apart", {{0, 0}, {0, Pt(10)}, {16, 0}, {16, Pt(10)}}, 0, {}},
      {"parallel within 16 units", {{0, 0}, {Pt(10), Pt(10)}, {0, 10}, {Pt(10), Pt(10) + 10}}, 2, {}},
      {"parallel boxes apart", {{0, 0}, {0, Pt(10)}, {15, Pt(2)}, {15, Pt(12)}}, 0, {}},
      {"crossing beyond the ends", {{0, 0}, {Pt(1), Pt(1)}, {0, Pt(3)}, {Pt(3), 0}}, 0, {}},
  };
  for (const Case& c : cases) {
    FixedPoint p{-1, -1};
    EXPECT_EQ(Intersect(c.s, &p), c.answer) << c.name;
    if (c.answer == 1) {
      EXPECT_EQ(p, c.point) << c.name;
    }
  }
}

// A shallow crossing (sine about 131/65536): a crossing in documents of
// version 7 or lower, parallel from version 8 on.
TEST(SegmentIntersection, NearParallelByFileVersion) {
  Segment s = {{0, 0}, {0, Pt(100)}, {-3277, 0}, {9830, Pt(100)}};
  FixedPoint p;
  {
    FileVersionScope version(7);
    ASSERT_EQ(Intersect(s, &p), 1);
    EXPECT_EQ(p.v, 0);
    EXPECT_NEAR(p.h, Pt(25), 200);  // the ratio is shifted into 32 bits
  }
  {
    FileVersionScope version(8);
    ASSERT_EQ(Intersect(s, &p), 1);
    EXPECT_EQ(p, (FixedPoint{0, Pt(50)}));  // the centre of the boxes' overlap
  }
}

// Random segments against a double-precision computation.
TEST(SegmentIntersectionProperties, AgreesWithDoubles) {
  const unsigned seed = 7031;
  std::printf("segment property seed %u\n", seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> coordinate(Pt(-300), Pt(300));
  int crossings = 0;
  for (int n = 0; n < 5000; ++n) {
    Segment s = {{coordinate(random), coordinate(random)}, {coordinate(random), coordinate(random)},
                 {coordinate(random), coordinate(random)}, {coordinate(random), coordinate(random)}};
    double av = s.a0.v, ah = s.a0.h, dav = double(s.a1.v) - av, dah = double(s.a1.h) - ah;
    double bv = s.b0.v, bh = s.b0.h, dbv = double(s.b1.v) - bv, dbh = double(s.b1.h) - bh;
    double d = dah * dbv - dav * dbh;
    double la = std::hypot(dav, dah), lb = std::hypot(dbv, dbh);
    if (std::fabs(d) < 0.01 * la * lb) continue;  // leave near-parallel pairs to the table
    double ta = (dbh * (av - bv) - dbv * (ah - bh)) / d, tb = (dah * (av - bv) - dav * (ah - bh)) / d;
    FixedPoint p;
    int answer = Intersect(s, &p);
    if (ta > 0.001 && ta < 0.999 && tb > 0.001 && tb < 0.999) {
      ++crossings;
      ASSERT_EQ(answer, 1) << "pair " << n;
      EXPECT_NEAR(p.v, av + ta * dav, 4.0) << "pair " << n;
      EXPECT_NEAR(p.h, ah + ta * dah, 4.0) << "pair " << n;
    } else if (ta < -0.001 || ta > 1.001 || tb < -0.001 || tb > 1.001) {
      EXPECT_EQ(answer, 0) << "pair " << n;
    }
  }
  EXPECT_GT(crossings, 500);
}

TEST(PathArea, SignedAreaOfTheRectangle) {
  Handle rect = NewRectPath(FixedRect{Pt(10), Pt(20), Pt(30), Pt(40)});
  EXPECT_EQ(PathSignedArea(rect), int64_t{400} << 32);
  ReversePath(rect);
  EXPECT_EQ(PathSignedArea(rect), -(int64_t{400} << 32));
  FreeHandle(rect);
  Handle empty = NewEmptyPath();
  EXPECT_EQ(PathSignedArea(empty), 0);
  FreeHandle(empty);
}

// Areas of random polygons against the shoelace formula in doubles, and the
// orientation that goes with the sign.
TEST(PathAreaProperties, AgreesWithDoubles) {
  const unsigned seed = 99;
  std::printf("area property seed %u\n", seed);
  std::mt19937 random(seed);
  for (int n = 0; n < 100; ++n) {
    // A star-shaped polygon around the origin, clockwise or not.
    int count = 3 + n % 20;
    bool clockwise = n % 2;
    std::vector<FixedPoint> p;
    std::uniform_real_distribution<double> radius(10, 200);
    for (int k = 0; k < count; ++k) {
      double angle = (clockwise ? 1 : -1) * 2 * M_PI * k / count;
      double r = radius(random);
      p.push_back({static_cast<Fixed>(r * std::sin(angle) * 65536), static_cast<Fixed>(r * std::cos(angle) * 65536)});
    }
    p.push_back(p[0]);
    double reference = 0;
    for (size_t k = 0; k + 1 < p.size(); ++k)
      reference += (double(p[k].h) - p[k + 1].h) * (double(p[k].v) + p[k + 1].v) / 2;
    Handle path = NewOpenPath();
    PathAddSubPathWithPoints(path, p.data(), static_cast<int16_t>(p.size()), static_cast<int16_t>(p.size()), 0, 0);
    EXPECT_NEAR(double(PathSignedArea(path)), reference, std::fabs(reference) * 1e-12 + 1) << n;
    EXPECT_EQ(NegatedSubPathOrientation(p.data(), static_cast<int32_t>(p.size()), false), clockwise ? -1 : 1) << n;
    EXPECT_EQ(reference > 0, clockwise) << n;
    FreeHandle(path);
  }
}

// The turn at a triangle's leftmost corner is the slope comparison of its two
// sides: steep, near-vertical, nearly parallel and far-reaching sides, where
// the fixed-point slopes saturate, round alike or overflow.
TEST(SubPathOrientationProperties, LeftmostTurnIsTheSlopeComparison) {
  const unsigned seed = 46;
  std::printf("orientation property seed %u\n", seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> bits(0, 31), coin(0, 3);
  std::uniform_real_distribution<double> unit(-1, 1);
  auto reach = [&](int b) { return std::uniform_int_distribution<int64_t>(0, (int64_t{1} << b) - 1)(random); };
  auto clamp = [](int64_t x) { return static_cast<Fixed>(std::clamp<int64_t>(x, INT32_MIN + 1, INT32_MAX - 1)); };
  int decided = 0;
  for (int n = 0; n < 20000; ++n) {
    FixedPoint c{clamp(reach(31) - (int64_t{1} << 30)), clamp(reach(31) - (int64_t{1} << 30))};
    if (coin(random) == 0) c = {clamp(reach(20)), clamp(reach(20))};
    // Far ends right of the corner (or straight above or below it), the second
    // often along nearly the first's slope.
    int64_t dha = coin(random) == 0 ? 0 : 1 + reach(bits(random));
    double slope = unit(random) * std::ldexp(1.0, bits(random) - 8);
    int64_t dva = static_cast<int64_t>(slope * double(dha)) + (coin(random) == 0 ? reach(bits(random)) : 0);
    if (dha == 0 && dva == 0) dva = 1;
    int64_t dhb = coin(random) == 0 ? dha + reach(4) : 1 + reach(bits(random));
    int64_t dvb = coin(random) != 0 ? static_cast<int64_t>(double(dva) * double(dhb) / double(std::max<int64_t>(dha, 1))) +
                                          reach(3) - 4
                                    : static_cast<int64_t>(unit(random) * std::ldexp(1.0, bits(random)));
    FixedPoint a{clamp(int64_t{c.v} + dva), clamp(int64_t{c.h} + dha)};
    FixedPoint b{clamp(int64_t{c.v} + dvb), clamp(int64_t{c.h} + dhb)};
    auto after = [&](const FixedPoint& q) { return q.h > c.h || (q.h == c.h && q.v > c.v); };
    if (!after(a) || !after(b) || a == b) continue;
    FixedPoint p[4] = {c, a, b, c};
    // The corner is the leftmost point: its sides run to the points before
    // and after it, b and a.
    int8_t turn = CompareSideSlopes(c, BezierCurve{c, c, b, b}, false, BezierCurve{c, c, a, a}, false);
    if (turn == 0) continue;
    ++decided;
    EXPECT_EQ(SubPathOrientation(p, 4, false, nullptr), turn)
        << n << ": corner " << c.v << "," << c.h << " a " << a.v << "," << a.h << " b " << b.v << "," << b.h;
  }
  EXPECT_GT(decided, 10000);
}

// One side steeper than 16,384 against one that is not (or runs straight
// down): slopes about where the fixed-point quotient saturates, and the other
// side about as steep as the limit, turn as the slope comparison says.
TEST(SubPathOrientationProperties, OneSteepSideTurnsAsTheSlopeComparison) {
  std::mt19937 random(4646);
  std::uniform_int_distribution<int64_t> run(1, 60), offset(-3000, 3000), corner(-20000000, 20000000);
  std::uniform_int_distribution<int> coin(0, 3);
  int decided = 0;
  for (int n = 0; n < 20000; ++n) {
    const FixedPoint c{static_cast<Fixed>(corner(random)), static_cast<Fixed>(corner(random))};
    // The steep side: 16,384 to about 65,536 times as high as wide, up or down.
    const int64_t dhs = run(random);
    int64_t dvs = dhs * (16384 + (n % 8) * 6000) + offset(random);
    if (std::abs(dvs) <= 16384 * dhs) dvs = 16384 * dhs + 1;
    if (coin(random) < 2) dvs = -dvs;
    // The other: straight down, or up to 16,384 times as high as wide.
    int64_t dho = coin(random) == 0 ? 0 : run(random);
    int64_t dvo = dho == 0 ? 1 + run(random) * 1000 : dho * (16384 - run(random) * (n % 3) * 100) + offset(random) / 8;
    if (dho > 0 && std::abs(dvo) > 16384 * dho) dvo = 16384 * dho;
    if (dho > 0 && coin(random) < 2) dvo = -dvo;
    FixedPoint steep{static_cast<Fixed>(c.v + dvs), static_cast<Fixed>(c.h + dhs)};
    FixedPoint other{static_cast<Fixed>(c.v + dvo), static_cast<Fixed>(c.h + dho)};
    const bool steepFirst = n % 2 == 0;
    const FixedPoint& a = steepFirst ? steep : other;
    const FixedPoint& b = steepFirst ? other : steep;
    FixedPoint p[4] = {c, a, b, c};
    int8_t turn = CompareSideSlopes(c, BezierCurve{c, c, b, b}, false, BezierCurve{c, c, a, a}, false);
    if (turn == 0) continue;
    ++decided;
    ASSERT_EQ(SubPathOrientation(p, 4, false, nullptr), turn)
        << n << ": corner " << c.v << "," << c.h << " a " << a.v << "," << a.h << " b " << b.v << "," << b.h;
  }
  EXPECT_GT(decided, 19000);
}

// Sides whose spans pass 32 bits (points near opposite ends of the
// coordinate range) turn the same way as the outline scaled down.
TEST(SubPathOrientationProperties, SidesSpanningMoreThan32BitsTurnAsTheirScaledCopy) {
  struct Corner {
    Fixed cv, ch, av, ah, bv, bh;
  };
  const Corner corners[] = {
      {-1500000000, 0, 1500000000, 1000000, 1400000000, 2000000},
      {1500000000, -5000, -1500000000, 3000000, -1400000000, 1000000},
      {-2000000000, -2000000000, 2000000000, 1500000, 2000000000, 3000000},
      {0, -2100000000, 5000, 2100000000, -7000, 2100000000},
  };
  for (const Corner& k : corners) {
    FixedPoint big[4] = {{k.cv, k.ch}, {k.av, k.ah}, {k.bv, k.bh}, {k.cv, k.ch}};
    FixedPoint small[4];
    for (int i = 0; i < 4; ++i) small[i] = {big[i].v / 1024, big[i].h / 1024};
    const int8_t expected = SubPathOrientation(small, 4, false, nullptr);
    ASSERT_NE(expected, 0);
    EXPECT_EQ(SubPathOrientation(big, 4, false, nullptr), expected) << k.cv << "," << k.ch;
  }
}

TEST(PathSegments, SlopesAndReversal) {
  EXPECT_EQ(SlopeBetweenPoints({0, 0}, {0, 0}), 0);
  EXPECT_EQ(SlopeBetweenPoints({0, 0}, {0, 5}), 0x7FFFFFFF);
  EXPECT_EQ(SlopeBetweenPoints({0, 0}, {0, -5}), static_cast<Fixed>(0x80000001));
  EXPECT_EQ(SlopeBetweenPoints({0, 0}, {Pt(2), Pt(1)}), 0x8000);
  FixedPoint p[3] = {{1, 1}, {2, 2}, {3, 3}};
  ReversePoints(p, 3);
  EXPECT_EQ(p[0], (FixedPoint{3, 3}));
}

TEST(PathSegments, SymmetricalAnchorMirrorsItsControl) {
  Handle path = NewOpenPath();
  FixedPoint a{0, 0}, m{0, Pt(10)}, z{0, Pt(20)};
  AddBezierSubPath(path, {a, a, a, {0, Pt(8)}, m, {0, Pt(12)}, z, z, z}, true);
  PathSetPointFlags(path, 0, 0, 0, kPointFlagsAssign);  // curved segments on both sides
  PathSetPointFlags(path, 0, 1, kSymmetricalPointFlag, kPointFlagsAssign);
  SetControlAfterSmooth(path, 0, 1, Pt(3), Pt(14));
  FixedPoint before = PathGetControlBefore(path, 0, 1);
  EXPECT_NEAR(before.v, Pt(-3), 2);
  EXPECT_NEAR(before.h, Pt(6), 2);
  PathSetPointFlags(path, 0, 1, kSmoothPointFlag, kPointFlagsAssign);
  SetControlAfterSmooth(path, 0, 1, 0, Pt(30));
  before = PathGetControlBefore(path, 0, 1);
  EXPECT_NEAR(before.h, Pt(10) - 5 * 0x10000, 4);  // keeps its own distance of 5 points
  EXPECT_NEAR(before.v, 0, 2);
  FreeHandle(path);
}

TEST(PathSegments, ControlAngles) {
  Handle path = NewOpenPath();
  FixedPoint a{Pt(5), Pt(5)};
  AddBezierSubPath(path, {a, a, a}, true);
  PathSetPointFlags(path, 0, 0, 0, kPointFlagsAssign);
  EXPECT_EQ(GetControlBeforeAngle(path, 0, 0), 180 << 16);
  EXPECT_EQ(GetControlAfterAngle(path, 0, 0), 0);
  PathSetControlBefore(path, 0, 0, Pt(2), Pt(5));  // straight above on the page
  EXPECT_NEAR(GetControlBeforeAngle(path, 0, 0), 90 << 16, 1);
  FreeHandle(path);
}

}  // namespace
