#include <gtest/gtest.h>

#include <vector>

#include "geometry/items/fixed_geometry.h"
#include "path_test_support.h"

namespace {

TEST(VectorLength, ByFileVersion) {
  for (int16_t version : {4, 5, 6, 7, 10}) {
    FileVersionScope scope(version);
    EXPECT_EQ(ComputeVectorLength(0, Pt(-7)), Pt(7)) << version;
    EXPECT_NEAR(ComputeVectorLength(Pt(3), Pt(4)), Pt(5), version >= 7 ? 0 : 8) << version;
    EXPECT_NEAR(ComputeVectorLength(0x4000, 0x3000), 0x5000, 8) << version;  // the doubling branch below 5
    // 0.5 by 0.1 pt; documents before version 5 keep their coarser root.
    EXPECT_NEAR(ComputeVectorLength(0x8000, 6554), 33417, version < 5 ? 400 : 2) << version;
  }
  EXPECT_EQ(ComputePointDistance(FixedPoint{0, 0}, FixedPoint{Pt(4), Pt(3)}), Pt(5));
}

TEST(SegmentClipping, Cases) {
  FixedRect r{Pt(0), Pt(0), Pt(10), Pt(10)};
  FixedPoint p0{Pt(2), Pt(-5)}, p1{Pt(8), Pt(-1)};
  EXPECT_FALSE(ClipSegmentToRect(&p0, &p1, r));
  p0 = {Pt(5), Pt(-5)};
  p1 = {Pt(5), Pt(15)};
  EXPECT_TRUE(ClipSegmentToRect(&p0, &p1, r));
  EXPECT_EQ(p0, (FixedPoint{Pt(5), 0}));
  EXPECT_EQ(p1, (FixedPoint{Pt(5), Pt(10)}));
  p0 = {0, Pt(2)};
  p1 = {0, Pt(8)};
  EXPECT_TRUE(ClipSegmentToRect(&p0, &p1, r));
  EXPECT_EQ(p0, (FixedPoint{0, Pt(2)}));
  EXPECT_EQ(p1, (FixedPoint{0, Pt(8)}));
}

TEST(LineIntersection, ParallelAndCoincidentLines) {
  FixedPoint a{0, 0}, b{Pt(1), Pt(1)}, c{Pt(1), Pt(2)}, d{Pt(2), Pt(3)};
  EXPECT_TRUE(IsNoPoint(IntersectLines(a, b, c, d)));  // parallel, 1 pt apart
  EXPECT_EQ(IntersectLines(a, b, a, b), (FixedPoint{Pt(1) / 2, Pt(1) / 2}));
  // Coincident lines through different points meet too.
  FixedPoint e{Pt(2), Pt(2)}, f{Pt(3), Pt(3)};
  EXPECT_EQ(IntersectLines(a, b, e, f), (FixedPoint{Pt(6) / 4, Pt(6) / 4}));
  EXPECT_EQ(IntersectLines({0, 0}, {0, Pt(4)}, {Pt(-1), Pt(2)}, {Pt(1), Pt(2)}), (FixedPoint{0, Pt(2)}));
  FixedPoint m = IntersectLines({0, 0}, {Pt(2), Pt(1)}, {0, Pt(3)}, {Pt(3), 0});
  EXPECT_NEAR(m.v, Pt(2), 2);
  EXPECT_NEAR(m.h, Pt(1), 2);
}

TEST(LineIntersection, VerticalPositionOnTheLineChosenBySlope) {
  // Directions within 2.0 so that none is halved. Line 1 between 45 degrees
  // and 16 to 1, line 2 steeper than 16 to 1: v is taken on line 2 even
  // though line 1 is the flatter one.
  auto onLine = [](const FixedPoint& m, const FixedPoint& p, const FixedPoint& q) {
    return m.v == p.v + MulDivSaturated(m.h - p.h, q.v - p.v, q.h - p.h);
  };
  FixedPoint a{0, 0}, b{Pt(2) - 4321, Pt(2) / 5 + 77}, c{Pt(-1), Pt(1) / 3}, d{Pt(1) - 999, Pt(1) / 3 + 2345};
  FixedPoint m = IntersectLines(a, b, c, d);
  EXPECT_TRUE(onLine(m, c, d));
  EXPECT_FALSE(onLine(m, a, b));
  // Both lines between 45 degrees and 16 to 1: v is taken on the flatter,
  // whichever is named first.
  FixedPoint e{Pt(-1), Pt(1) / 3}, f{Pt(1) - 999, Pt(1) / 3 + 9876};
  for (bool swap : {false, true}) {
    FixedPoint n = swap ? IntersectLines(e, f, a, b) : IntersectLines(a, b, e, f);
    EXPECT_TRUE(onLine(n, a, b)) << swap;
    EXPECT_FALSE(onLine(n, e, f)) << swap;
  }
}

Handle Polygon(std::vector<FixedPoint> points) {
  return NewFixedPolygon(points.data(), static_cast<int32_t>(points.size()));
}

TEST(PolygonEdges, FullAndIncrementalChecks) {
  Handle square = Polygon({{0, 0}, {0, Pt(10)}, {Pt(10), Pt(10)}, {Pt(10), 0}, {0, 0}});
  Handle triangle = Polygon({{0, 0}, {0, Pt(10)}, {0, 0}});
  Handle eight = Polygon({{0, 0}, {0, Pt(10)}, {Pt(10), 0}, {Pt(10), Pt(10)}, {0, 0}});
  Handle repeated = Polygon({{0, 0}, {0, Pt(10)}, {0, Pt(10)}});
  Handle drawing = Polygon({{0, 0}, {0, Pt(10)}, {Pt(10), Pt(10)}, {Pt(10), 0}});
  Handle crossing = Polygon({{0, 0}, {0, Pt(10)}, {Pt(10), Pt(10)}, {Pt(-5), Pt(5)}});
  EXPECT_TRUE(CheckPolygonEdges(square, true));
  EXPECT_FALSE(CheckPolygonEdges(triangle, true));
  EXPECT_FALSE(CheckPolygonEdges(eight, true));
  EXPECT_FALSE(CheckPolygonEdges(repeated, false));
  EXPECT_TRUE(CheckPolygonEdges(drawing, false));
  EXPECT_FALSE(CheckPolygonEdges(crossing, false));
  for (Handle h : {square, triangle, eight, repeated, drawing, crossing}) FreeHandle(h);
}

TEST(PolygonOffset, SquareInsetAndOutset) {
  // Clockwise on the page: top edge left to right.
  Handle square = Polygon({{0, 0}, {0, Pt(10)}, {Pt(10), Pt(10)}, {Pt(10), 0}, {0, 0}});
  struct Case {
    Fixed distance;
    FixedRect bounds;
  } cases[] = {{Pt(1), {Pt(1), Pt(1), Pt(9), Pt(9)}}, {Pt(-1), {Pt(-1), Pt(-1), Pt(11), Pt(11)}}};
  for (const Case& c : cases) {
    Handle out = OffsetFixedPolygonPlain(square, c.distance);
    ASSERT_TRUE(out);
    EXPECT_EQ(FixedPolygonPointCount(out), 5);
    FixedPolygonHeader header;
    std::memcpy(&header, DerefHandle(out), sizeof header);
    const FixedRect bounds = header.bounds;  // the header is packed: its members are copied before the check
    EXPECT_EQ(bounds, c.bounds) << c.distance;
    FreeHandle(out);
  }
  Handle copy = OffsetFixedPolygon(square, 0, false);
  EXPECT_EQ(GetHandleSize(copy), GetHandleSize(square));
  EXPECT_EQ(std::memcmp(DerefHandle(copy), DerefHandle(square), GetHandleSize(square)), 0);
  FreeHandle(copy);
  FreeHandle(square);
}

TEST(PolygonOffset, SharpSpikeIsCut) {
  // A long thin spike pointing right, clockwise; outset by 1 pt.
  Handle spike = Polygon({{0, 0}, {Pt(1) / 2, Pt(100)}, {Pt(1), 0}, {0, 0}});
  Handle out = OffsetFixedPolygonPlain(spike, Pt(-1));
  ASSERT_TRUE(out);
  FixedPolygonHeader header;
  std::memcpy(&header, DerefHandle(out), sizeof header);
  const Fixed right = header.bounds.right;  // copied out of the packed header
  EXPECT_LT(right, Pt(110));  // the mitre would reach about 300 pt
  FreeHandle(out);
  FreeHandle(spike);
}

TEST(FixedPoints, SmallHelpers) {
  EXPECT_EQ(PackedPointToFixed(0x0003FFFE), (FixedPoint{Pt(3), Pt(-2)}));
  EXPECT_TRUE(PointsNearlyEqual({0, 0}, {16, -16}));
  EXPECT_FALSE(PointsNearlyEqual({0, 0}, {17, 0}));
  EXPECT_EQ(ApproximateDistance(0, 0, Pt(4), Pt(3), false), Pt(4) + Pt(3) - Pt(3) / 2);
  EXPECT_TRUE(SegmentsAntiParallel({0, 0}, {0, Pt(5)}, {0, Pt(9)}, {0, Pt(2)}));
  EXPECT_FALSE(SegmentsAntiParallel({0, 0}, {0, Pt(5)}, {0, Pt(2)}, {0, Pt(9)}));
}

}  // namespace
