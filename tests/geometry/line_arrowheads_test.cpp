#include <gtest/gtest.h>

#include <algorithm>

#include "geometry/items/fixed_geometry.h"
#include "geometry/lines/line_arrowheads.h"
#include "path_test_support.h"

namespace {

// A Bezier line along h from (0, 0) to (0, length), bulging by bulge points.
Handle CurvedLine(int length, int bulge = 2) {
  Handle path = NewOpenPath();
  AddBezierSubPath(path,
                   {{0, 0}, {0, 0}, {Pt(bulge), Pt(length) / 3},
                    {Pt(bulge), Pt(length) * 2 / 3}, {0, Pt(length)}, {0, Pt(length)}},
                   false);
  UpdatePathBounds(path);
  return path;
}

FixedPoint First(Handle path, int16_t sub) { return SubPathPoints(PathSubPath(path, sub))[1]; }
FixedPoint Last(Handle path, int16_t sub) {
  SubPathRecord* sp = PathSubPath(path, sub);
  return SubPathPoints(sp)[sp->pointCount - 2];
}

TEST(CurveArrowheads, BothEndsTrimmedAndTipped) {
  Handle line = CurvedLine(100);
  Handle arrows = NewEmptyPath();
  Handle trimmed = TrimLineEndsForArrowheads(line, 0, 5, Pt(1), arrows);
  ASSERT_NE(trimmed, kNoHandle);
  ASSERT_EQ(PathData(trimmed)->subPathCount, 1);
  // 3.75 times 2 points from each end anchor, as straight distances.
  EXPECT_NEAR(ComputePointDistance(First(trimmed, 0), {0, 0}), Pt(7) + Pt(1) / 2, 64);
  EXPECT_NEAR(ComputePointDistance(Last(trimmed, 0), {0, Pt(100)}), Pt(7) + Pt(1) / 2, 64);
  ASSERT_EQ(PathData(arrows)->subPathCount, 2);
  for (int16_t i = 0; i < 2; ++i) EXPECT_EQ(PathSubPath(arrows, i)->pointCount, 6);
  // The tips sit on the untrimmed end anchors.
  EXPECT_EQ(SubPathPoints(PathSubPath(arrows, 0))[0], (FixedPoint{0, 0}));
  EXPECT_EQ(SubPathPoints(PathSubPath(arrows, 1))[0], (FixedPoint{0, Pt(100)}));
  // The start head's back corners lie 74/16 of 2 points into the line.
  const FixedPoint* head = SubPathPoints(PathSubPath(arrows, 0));
  EXPECT_NEAR(ComputePointDistance(head[0], head[1]), ComputeVectorLength(74 * 8192, 20 * 8192), 64);
  EXPECT_GT(head[1].h, 0);
  FreeHandle(line);
  FreeHandle(arrows);
  FreeHandle(trimmed);
}

TEST(CurveArrowheads, ShortLineKeepsOnlyItsArrowheads) {
  Handle line = CurvedLine(12);
  Handle arrows = NewEmptyPath();
  Handle trimmed = TrimLineEndsForArrowheads(line, 0, 5, Pt(1), arrows);
  ASSERT_NE(trimmed, kNoHandle);
  EXPECT_EQ(PathData(trimmed)->subPathCount, 0);
  EXPECT_EQ(PathData(arrows)->subPathCount, 2);
  FreeHandle(line);
  FreeHandle(arrows);
  FreeHandle(trimmed);
}

TEST(CurveArrowheads, FeathersAtTheStartLieInsideTheLine) {
  Handle line = CurvedLine(100, 0);
  Handle arrows = NewEmptyPath();
  Handle trimmed = TrimLineEndsForArrowheads(line, 0, 3, Pt(4), arrows);
  ASSERT_EQ(PathData(arrows)->subPathCount, 2);
  SubPathRecord* feathers = PathSubPath(arrows, 0);
  ASSERT_EQ(feathers->pointCount, 8);
  const FixedPoint* f = SubPathPoints(feathers);
  Fixed low = f[0].h, high = f[0].h;
  for (int i = 0; i < 8; ++i) low = std::min(low, f[i].h), high = std::max(high, f[i].h);
  EXPECT_NEAR(low, 0, 64);                        // the front corners at the start anchor
  EXPECT_NEAR(high, 68 * (Pt(4) >> 4), Pt(1) / 2);  // the rear 68/16 widths in
  EXPECT_EQ(PathSubPath(arrows, 1)->pointCount, 6);
  EXPECT_EQ(PathData(arrows)->flags & kPathSimplicityValid, 0);
  FreeHandle(line);
  FreeHandle(arrows);
  FreeHandle(trimmed);
}

TEST(TrimmedEnds, LengthenedByAStraightPiece) {
  Handle line = CurvedLine(100, 0);
  FixedPoint tips[4];
  Handle longer = MakeTrimmedEndsPath(line, 0, Pt(10), 0, tips);
  ASSERT_NE(longer, kNoHandle);
  SubPathRecord* sp = PathSubPath(longer, 0);
  EXPECT_EQ(sp->pointCount, 9);
  EXPECT_NEAR(First(longer, 0).h, -Pt(10), 64);
  EXPECT_NEAR(First(longer, 0).v, 0, 64 * 8);
  EXPECT_EQ(Last(longer, 0), (FixedPoint{0, Pt(100)}));
  EXPECT_EQ(tips[2], (FixedPoint{0, Pt(100)}));
  FreeHandle(longer);
  FreeHandle(line);
}

// What lengthened ends must be: the sub-path's chain of cubics (a polygon's
// sides as flat cubics) with a straight segment added along the tangent at
// each lengthened end.
struct Lengthened {
  std::vector<FixedPoint> points;  // as stored, the outer controls on the ends
  FixedPoint tips[4];
};
Lengthened ExpectedLengthened(std::vector<FixedPoint> q, Fixed start, Fixed end) {
  const auto unit = [](FixedPoint d) {
    const Fixed length = ComputeVectorLength(d.h, d.v);
    return length == 0 ? FixedPoint{0, 0x10000} : FixedPoint{FixedDivide(d.v, length), FixedDivide(d.h, length)};
  };
  Lengthened out;
  out.tips[0] = out.tips[1] = q.front();
  out.tips[2] = out.tips[3] = q.back();
  const size_t n = q.size();
  const FixedPoint us = unit(GetCurveTangentAt({q[0], q[1], q[2], q[3]}, 0));
  const FixedPoint ue = unit(GetCurveTangentAt({q[n - 4], q[n - 3], q[n - 2], q[n - 1]}, 0x10000));
  const FixedPoint a = q.front(), b = q.back();
  if (start > 0) {
    const FixedPoint tip{a.v - FixedMultiply(start, us.v), a.h - FixedMultiply(start, us.h)};
    q.insert(q.begin(), {tip, tip, a});
    out.tips[0] = tip, out.tips[1] = a;
  }
  if (end > 0) {
    const FixedPoint tip{b.v + FixedMultiply(end, ue.v), b.h + FixedMultiply(end, ue.h)};
    q.insert(q.end(), {b, tip, tip});
    out.tips[2] = tip, out.tips[3] = b;
  }
  out.points = {q.front()};
  out.points.insert(out.points.end(), q.begin(), q.end());
  out.points.push_back(q.back());
  return out;
}

TEST(TrimmedEnds, LengthenedEndsAddStraightSegmentsToTheChain) {
  std::vector<FixedPoint> zigzag;  // more corners than short sub-paths have
  for (int i = 0; i < 20; ++i) zigzag.push_back({Pt(i % 2 == 0 ? 0 : 7), Pt(5 * i)});
  const std::vector<FixedPoint> bent = {{0, 0}, {Pt(3), Pt(10)}, {Pt(6), Pt(20)}, {Pt(6), Pt(30)},
                                        {Pt(6), Pt(40)}, {Pt(1), Pt(45)}, {-Pt(9), Pt(45)}};
  struct Source {
    const char* name;
    std::vector<FixedPoint> corners;  // a polygon sub-path's points; empty for a chain
    std::vector<FixedPoint> chain;    // a Bezier sub-path's chain
  };
  const Source sources[] = {
      {"straight", {{Pt(2), Pt(3)}, {Pt(30), Pt(-40)}}, {}},
      {"polyline", {{0, 0}, {Pt(10), Pt(10)}, {Pt(10), Pt(40)}, {-Pt(5), Pt(41)}}, {}},
      {"one curve", {}, {{0, 0}, {Pt(2), Pt(33)}, {Pt(2), Pt(66)}, {0, Pt(100)}}},
      {"two curves", {}, bent},
      {"controls on the ends", {}, {{0, 0}, {0, 0}, {Pt(20), Pt(5)}, {Pt(20), Pt(5)}}},
      {"long zigzag", zigzag, {}},
  };
  const struct {
    Fixed start, end;
  } amounts[] = {{Pt(3), Pt(5)}, {Pt(4), 0}, {0, 0x18000}, {0, 0}, {1, 1}};
  for (const Source& source : sources) {
    Handle path = NewOpenPath();
    std::vector<FixedPoint> chain = source.chain;
    if (chain.empty()) {
      const int16_t index = PathAddSubPath(path, 0);
      for (const FixedPoint& q : source.corners) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
      chain = std::vector<FixedPoint>{source.corners.front()};
      for (size_t i = 1; i < source.corners.size(); ++i)
        chain.insert(chain.end(), {source.corners[i - 1], source.corners[i], source.corners[i]});
    } else {
      FreeHandle(path);
      path = NewOpenChainPath(chain);
    }
    UpdatePathBounds(path);
    for (const auto& amount : amounts) {
      SCOPED_TRACE(::testing::Message() << source.name << " by " << amount.start << ", " << amount.end);
      const Lengthened expected = ExpectedLengthened(chain, amount.start, amount.end);
      FixedPoint tips[4];
      Handle longer = MakeTrimmedEndsPath(path, 0, amount.start, amount.end, tips);
      ASSERT_NE(longer, kNoHandle);
      ASSERT_EQ(PathData(longer)->subPathCount, 1);
      const SubPathRecord* sp = PathSubPath(longer, 0);
      EXPECT_TRUE(IsBezierSubPath(sp));
      ASSERT_EQ(sp->pointCount, static_cast<int32_t>(expected.points.size()));
      const FixedPoint* p = SubPathPoints(sp);
      EXPECT_EQ(std::vector<FixedPoint>(p, p + sp->pointCount), expected.points);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(tips[k], expected.tips[k]) << "tip " << k;
      Handle untipped = MakeTrimmedEndsPath(path, 0, amount.start, amount.end, nullptr);
      EXPECT_EQ(PathBytes(untipped), PathBytes(longer));
      FreeHandle(untipped);
      FreeHandle(longer);
    }
    FreeHandle(path);
  }
}

TEST(TrimmedEnds, ChordDistanceSearch) {
  BezierCurve straight{{0, 0}, {0, Pt(25)}, {0, Pt(75)}, {0, Pt(100)}};
  Fixed t = FindParamAtChordDistance({0, 0}, straight, 0, 0x10000, Pt(50));
  EXPECT_NEAR(t, 0x8000, 64);
  EXPECT_EQ(TrimLineEndsForArrowheads(kNoHandle, 0, 0, Pt(1), kNoHandle), kNoHandle);
}

}  // namespace
