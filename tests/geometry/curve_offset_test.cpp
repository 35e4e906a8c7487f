#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/geometry_work.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/stroke/curve_offset.h"
#include "path_test_support.h"

namespace {

BezierCurve Line(FixedPoint a, FixedPoint b) { return {a, a, b, b}; }

double Distance(const FixedPoint& a, const FixedPoint& b) {
  return std::hypot(FixedToDouble(a.v - b.v), FixedToDouble(a.h - b.h));
}

TEST(CurveOffsetTest, StraightCubicIsTranslatedAtAnyDepth) {
  // Travelling right along h: the left of travel on the page is up (smaller v).
  BezierCurve c = {{0, 0}, {0, Pt(10)}, {0, Pt(20)}, {0, Pt(30)}};
  for (int16_t depth : {0, 3, 8}) {
    FixedPoint out[OffsetPointsNeeded(8)];
    ASSERT_EQ(OffsetBezierCurve(c, Pt(2), out, depth) - out, 4) << depth;
    EXPECT_EQ(out[0].v, -Pt(2));
    EXPECT_EQ(out[0].h, 0);
    EXPECT_EQ(out[3].v, -Pt(2));
    EXPECT_EQ(out[3].h, Pt(30));
  }
}

TEST(CurveOffsetTest, CurvedCubicStaysWithinToleranceAndBound) {
  // A quarter-circle-like arc of radius 100 pt offset outward by 10 pt.
  BezierCurve c = {{0, Pt(100)}, {Pt(55), Pt(100)}, {Pt(100), Pt(55)}, {Pt(100), 0}};
  for (int16_t depth = 0; depth <= 6; ++depth) {
    std::vector<FixedPoint> out(OffsetPointsNeeded(depth) + 8, FixedPoint{0x5A5A5A5A, 0x5A5A5A5A});
    int n = static_cast<int>(OffsetBezierCurve(c, Pt(10), out.data(), depth) - out.data());
    EXPECT_EQ((n - 1) % 3, 0);
    EXPECT_LE(n, OffsetPointsNeeded(depth)) << depth;
    if (depth == 0) {
      EXPECT_EQ(n, 4);
    }
    for (int i = n; i < static_cast<int>(out.size()); ++i) EXPECT_EQ(out[i].v, 0x5A5A5A5A) << "overrun";
    // The offset ends lie 10 pt from the source ends and every piece starts where the last ended.
    EXPECT_NEAR(Distance(out[0], c.p0), 10.0, 0.01);
    EXPECT_NEAR(Distance(out[n - 1], c.p3), 10.0, 0.01);
  }
  FixedPoint out[OffsetPointsNeeded(6)];
  int n = static_cast<int>(OffsetBezierCurve(c, Pt(10), out, 6) - out);
  for (int i = 0; i + 3 < n; i += 3) {
    BezierCurve piece = {out[i], out[i + 1], out[i + 2], out[i + 3]};
    for (Fixed t : {0, 0x4000, 0x8000, 0xC000, 0x10000}) {
      FixedPoint p = GetCurvePointAt(piece, t);
      // The source is close to a circle about the origin; the offset lies outside it.
      double r = std::hypot(FixedToDouble(p.v), FixedToDouble(p.h));
      EXPECT_NEAR(r, 110.0, 0.5);
    }
  }
}

TEST(CurveOffsetTest, DepthIsCappedByTheWorkBuffer) {
  // A cubic can ask for a subdivision depth whose offset would not fit the
  // 1,000-point work buffer; the cap keeps every offset inside it.
  EXPECT_EQ(CapOffsetDepth(16, kWorkPointCapacity), 8);
  EXPECT_LE(OffsetPointsNeeded(CapOffsetDepth(16, kWorkPointCapacity)), kWorkPointCapacity);
  EXPECT_EQ(CapOffsetDepth(3, kWorkPointCapacity), 3);
  EXPECT_EQ(CapOffsetDepth(5, 4), 0);
  // An S-shaped cubic with parallel ends always splits down to the depth allowed.
  BezierCurve s = {{0, 0}, {-Pt(300), Pt(100)}, {Pt(300), Pt(200)}, {0, Pt(300)}};
  std::vector<FixedPoint> out(kWorkPointCapacity + 1, FixedPoint{0x5A5A5A5A, 0x5A5A5A5A});
  int16_t depth = CapOffsetDepth(GetCurveSubdivisionDepth(s, IntToFixed(64)) + 20, kWorkPointCapacity);
  int n = static_cast<int>(OffsetBezierCurve(s, Pt(20), out.data(), depth) - out.data());
  EXPECT_LE(n, kWorkPointCapacity);
  EXPECT_EQ(out[kWorkPointCapacity].v, 0x5A5A5A5A);
}

TEST(CurveOffsetTest, TidyRetractsOnlyBackwardControls) {
  BezierCurve forward = {{0, 0}, {0, Pt(10)}, {0, Pt(20)}, {0, Pt(30)}};
  BezierCurve copy = forward;
  TidyCurveControls(&copy);
  EXPECT_EQ(std::memcmp(&copy, &forward, sizeof copy), 0);
  BezierCurve back = {{0, 0}, {0, -3000}, {Pt(5), Pt(20)}, {0, Pt(30)}};
  TidyCurveControls(&back);
  EXPECT_EQ(back.p1.h, 0);
  EXPECT_EQ(back.p1.v, 0);
  EXPECT_EQ(back.p2.v, Pt(5));
}

struct ArcCase {
  const char* name;
  FixedPoint start, end;
  int points;
};

TEST(CurveOffsetTest, RoundArcsTakeFourSevenOrThirteenPoints) {
  const FixedPoint centre = {0, 0};
  const Fixed r = Pt(10);
  const ArcCase cases[] = {
      {"30 degrees", {0, r}, {static_cast<Fixed>(-r * 0.5), static_cast<Fixed>(r * 0.8660254)}, 4},
      {"90 degrees", {0, r}, {-r, 0}, 7},
      {"180 degrees", {0, r}, {0, -r}, 13},
  };
  for (const ArcCase& c : cases) {
    FixedPoint out[13];
    int n = static_cast<int>(BuildRoundArc(out, centre, c.start, c.end) - out);
    ASSERT_EQ(n, c.points) << c.name;
    EXPECT_EQ(out[0].v, c.start.v);
    EXPECT_EQ(out[n - 1].h, c.end.h) << c.name;
    for (int i = 0; i + 3 < n; i += 3) {
      BezierCurve piece = {out[i], out[i + 1], out[i + 2], out[i + 3]};
      FixedPoint mid = GetCurvePointAt(piece, 0x8000);
      EXPECT_NEAR(Distance(mid, centre), 10.0, 0.01) << c.name;
    }
  }
  // A right angle is two 45-degree cubics with control legs of 0.26521 r.
  FixedPoint out[7];
  BuildRoundArc(out, centre, {0, r}, {-r, 0});
  EXPECT_NEAR(Distance(out[0], out[1]), 2.6521, 0.002);
}

struct JoinCase {
  const char* name;
  int16_t join;
  FixedPoint turnTo;  // where the second segment goes from the corner
  int16_t result;
};

TEST(CurveOffsetTest, JoinsAtACorner) {
  // The first segment runs right along h to the corner; positive distances lie above it.
  const FixedPoint corner = {0, Pt(100)};
  const BezierCurve a = Line({0, 0}, corner);
  const JoinCase cases[] = {
      {"bevel on a right turn", kJoinBevel, {Pt(100), Pt(100)}, 4},
      {"miter on a right turn", kJoinMiter, {Pt(100), Pt(100)}, 7},
      {"round on a right turn", kJoinRound, {Pt(100), Pt(100)}, 7},
      {"round on a 30-degree turn", kJoinRound, {Pt(50), Pt(100) + static_cast<Fixed>(Pt(100) * 0.8660254)}, 4},
      {"round turning back", kJoinRound, {0, 0}, 13},
      {"miter turning nearly back", kJoinMiter, {Pt(10), 0}, 10},
      {"tight miter at 30 degrees", kJoinTightMiter, {Pt(50), Pt(100) - Pt(87)}, 10},
      {"plain miter at 30 degrees", kJoinMiter, {Pt(50), Pt(100) - Pt(87)}, 7},
      {"inner side of a left turn", kJoinMiter, {-Pt(100), Pt(100)}, kJoinInnerCorner},
      {"a bend under 8 degrees", kJoinMiter, {Pt(5), Pt(200)}, kJoinStraightOn},
      {"straight on", kJoinBevel, {0, Pt(200)}, kJoinStraightOn},
  };
  for (const JoinCase& c : cases) {
    BezierCurve b = Line(corner, c.turnTo);
    FixedPoint out[13];
    int16_t result = JoinOffsetCurves(a, b, true, true, Pt(4), c.join, nullptr, out);
    ASSERT_EQ(result, c.result) << c.name;
    if (result <= 0) continue;
    // Every join starts at a's offset end, 4 pt above the corner, and ends at b's offset start.
    EXPECT_EQ(out[0].v, -Pt(4)) << c.name;
    EXPECT_EQ(out[0].h, Pt(100)) << c.name;
    EXPECT_NEAR(Distance(out[result - 1], corner), 4.0, 0.01) << c.name;
    // A clipped miter runs on past the corner before it cuts across.
    if (result == 10) {
      EXPECT_GT(out[2].h, Pt(100)) << c.name;
    }
  }
}

TEST(CurveOffsetTest, MiterPointOfARightTurn) {
  FixedPoint out[13];
  ASSERT_EQ(JoinOffsetCurves(Line({0, 0}, {0, Pt(100)}), Line({0, Pt(100)}, {Pt(100), Pt(100)}), true, true,
                             Pt(4), kJoinMiter, nullptr, out),
            7);
  EXPECT_NEAR(FixedToDouble(out[3].v), -4.0, 0.001);
  EXPECT_NEAR(FixedToDouble(out[3].h), 104.0, 0.001);
  // A close-to point moves the join's end onto it.
  FixedPoint close = {Pt(1), Pt(105)};
  JoinOffsetCurves(Line({0, 0}, {0, Pt(100)}), Line({0, Pt(100)}, {Pt(100), Pt(100)}), true, true, Pt(4),
                   kJoinBevel, &close, out);
  EXPECT_EQ(out[3].v, close.v);
  EXPECT_EQ(out[3].h, close.h);
}

TEST(CurveOffsetTest, SquareDotIsAClosedSubPathFromTheBottomLeftCorner) {
  Handle path = NewEmptyPath();
  ASSERT_EQ(AddSquareDot(Pt(10), Pt(20), Pt(2), path), 0);
  ASSERT_EQ(PathData(path)->subPathCount, 1);
  SubPathRecord* sp = PathSubPath(path, 0);
  ASSERT_EQ(SubPathAnchorCount(sp), 5);
  for (int16_t anchor : {0, 4}) {
    FixedPoint p = PathGetPoint(path, 0, anchor);
    EXPECT_EQ(p.v, Pt(12));
    EXPECT_EQ(p.h, Pt(18));
  }
  FixedPoint topRight = PathGetPoint(path, 0, 2);
  EXPECT_EQ(topRight.v, Pt(8));
  EXPECT_EQ(topRight.h, Pt(22));
  FreeHandle(path);
}

TEST(CurveOffsetTest, RoundDotIsAClockwiseCircle) {
  Handle path = NewEmptyPath();
  ASSERT_EQ(AddRoundDot(Pt(10), Pt(20), Pt(3), path), 0);
  ASSERT_EQ(PathData(path)->subPathCount, 1);
  ASSERT_EQ(SubPathAnchorCount(PathSubPath(path, 0)), 9);
  EXPECT_EQ(PathGetPoint(path, 0, 0), (FixedPoint{Pt(13), Pt(20)}));  // from the bottom
  EXPECT_EQ(PathGetPoint(path, 0, 8), (FixedPoint{Pt(13), Pt(20)}));
  EXPECT_NEAR(SubPathArea(path, 0), 3.14159265 * 9, 0.01);
  FreeHandle(path);
}

TEST(CurveOffsetTest, DotsAppendNothingWhenMemoryRunsOut) {
  // The temporary square and the copy can fail at any allocation; the
  // destination then keeps exactly what it had.
  using DotMaker = int16_t (*)(Fixed, Fixed, Fixed, Handle);
  for (DotMaker add : {DotMaker{AddSquareDot}, DotMaker{AddRoundDot}}) {
    for (int64_t successes = 0; successes < 40; ++successes) {
      Handle path = NewEmptyPath();
      ASSERT_GE(add(0, 0, Pt(1), path), 0);
      std::vector<uint8_t> before = PathBytes(path);
      FailAllocationsAfter(successes);
      int16_t result = add(Pt(10), Pt(10), Pt(1), path);
      StopFailingAllocations();
      if (result < 0) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(PathBytes(path), before) << successes;
      } else {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(PathData(path)->subPathCount, 2);
      }
      FreeHandle(path);
    }
  }
}

TEST(CurveOffsetTest, WideSegmentsFromEitherEnd) {
  Handle path = NewOpenPath();
  AddBezierSubPath(path,
                   {{0, 0}, {0, 0}, {0, Pt(10)}, {Pt(10), Pt(20)}, {Pt(20), Pt(30)}, {Pt(30), Pt(40)},
                    {Pt(50), Pt(60)}, {Pt(60), Pt(70)}, {Pt(60), Pt(70)}},
                   false);
  WideCurve first, last;
  ASSERT_TRUE(GetWideSegment(path, 0, 0, false, &first));
  ASSERT_TRUE(GetWideSegment(path, 0, 0, true, &last));
  EXPECT_EQ(NarrowWidePoint(first.p0), (FixedPoint{0, 0}));
  EXPECT_EQ(NarrowWidePoint(first.p3), (FixedPoint{Pt(20), Pt(30)}));
  // Counted from the end, the last cubic comes back reversed.
  EXPECT_EQ(NarrowWidePoint(last.p0), (FixedPoint{Pt(60), Pt(70)}));
  EXPECT_EQ(NarrowWidePoint(last.p1), (FixedPoint{Pt(50), Pt(60)}));
  EXPECT_EQ(NarrowWidePoint(last.p3), (FixedPoint{Pt(20), Pt(30)}));
  EXPECT_FALSE(GetWideSegment(path, 0, 2, false, &first));

  BezierCurve head;
  SplitOffWideCurveStart(&last, 0x8000, &head);
  EXPECT_EQ(head.p0, (FixedPoint{Pt(60), Pt(70)}));
  EXPECT_EQ(head.p3, NarrowWidePoint(last.p0));
  EXPECT_EQ(NarrowWidePoint(last.p3), (FixedPoint{Pt(20), Pt(30)}));
  FreeHandle(path);
}

TEST(CurveOffsetTest, InnerCornerRunsAreCutAtTheirCrossing) {
  // A runs right along h in two straight cubics; B comes down across A's second one at h = 150.
  FixedPoint runA[7] = {{0, 0}, {0, 0}, {0, Pt(100)}, {0, Pt(100)}, {0, Pt(100)}, {0, Pt(200)}, {0, Pt(200)}};
  FixedPoint runB[4] = {{-Pt(10), Pt(150)}, {-Pt(10), Pt(150)}, {Pt(50), Pt(150)}, {Pt(50), Pt(150)}};
  bool found = false;
  int16_t newCountA = 0, remainingB = 0;
  ASSERT_EQ(TrimRunsAtCrossing(runA, runB, 7, 4, &found, &newCountA, &remainingB), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(newCountA, 7);
  EXPECT_EQ(remainingB, 4);
  EXPECT_NEAR(FixedToDouble(runA[6].h), 150.0, 0.01);
  EXPECT_NEAR(FixedToDouble(runA[6].v), 0.0, 0.01);
  EXPECT_NEAR(FixedToDouble(runB[0].h), 150.0, 0.01);
  EXPECT_NEAR(FixedToDouble(runB[0].v), 0.0, 0.01);
  EXPECT_EQ(runB[3].v, Pt(50));

  // Runs that do not meet are left alone.
  FixedPoint apart[4] = {{Pt(60), Pt(150)}, {Pt(60), Pt(150)}, {Pt(90), Pt(150)}, {Pt(90), Pt(150)}};
  FixedPoint lineA[4] = {{0, 0}, {0, 0}, {0, Pt(200)}, {0, Pt(200)}};
  ASSERT_EQ(TrimRunsAtCrossing(lineA, apart, 4, 4, &found, &newCountA, &remainingB), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(lineA[3].h, Pt(200));
}

}  // namespace
