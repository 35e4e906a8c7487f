#include <gtest/gtest.h>

#include "geometry/items/fixed_geometry.h"
#include "geometry/stroke/dash_pattern.h"
#include "path_test_support.h"

namespace {

DashStyleRecord Dotted() {
  Handle list = NewDefaultDashStyleList();
  DashStyleRecord r{};
  GetDashStyle(1, &r, list);
  FreeHandle(list);
  return r;
}

// An open polygon line along h of the given length.
Handle Line(Fixed length) {
  Handle path = NewOpenPath();
  AddPolygonSubPath(path, {{0, 0}, {0, length}});
  UpdatePathBounds(path);
  return path;
}

struct Piece {
  FixedPoint first, last;
};

std::vector<Piece> Pieces(Handle path) {
  std::vector<Piece> out;
  for (int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    const FixedPoint* p = SubPathPoints(sp);
    out.push_back({p[1], p[sp->pointCount - 2]});
  }
  return out;
}

Handle DashInto(Handle source, const DashStyleRecord& record, Fixed width) {
  PathBuilder b;
  EXPECT_TRUE(PathBuilderCreate(&b, 20, 100));
  DashSubPath(source, 0, width, record, &b);
  PathBuilderFinish(&b);
  return b.path;
}

TEST(DashPattern, DottedGivesThreeWidthDashesAndTwoWidthGaps) {
  Handle line = Line(Pt(100));
  Handle dashes = DashInto(line, Dotted(), Pt(2));
  std::vector<Piece> pieces = Pieces(dashes);
  ASSERT_EQ(pieces.size(), 10u);
  // Each walk stops within 0.1 point of its length.
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_NEAR(pieces[i].first.h, Pt(10 * static_cast<int>(i)), 6554 * (2 * i + 1)) << i;
    EXPECT_NEAR(pieces[i].last.h - pieces[i].first.h, Pt(6), 6554) << i;
    EXPECT_TRUE(IsBezierSubPath(PathSubPath(dashes, static_cast<int16_t>(i))));
  }
  FreeHandle(line);
  FreeHandle(dashes);
}

TEST(DashPattern, DashesFollowACurveByArcLength) {
  Handle path = NewOpenPath();
  // A quarter circle of radius 50 (length about 78.5).
  Fixed k = static_cast<Fixed>(0.5523 * Pt(50));
  AddBezierSubPath(path, {{0, 0}, {0, 0}, {0, k}, {Pt(50) - k, Pt(50)}, {Pt(50), Pt(50)}, {Pt(50), Pt(50)}}, false);
  UpdatePathBounds(path);
  Handle dashes = DashInto(path, Dotted(), Pt(2));
  std::vector<Piece> pieces = Pieces(dashes);
  ASSERT_EQ(pieces.size(), 8u);
  for (int16_t i = 0; i + 1 < static_cast<int16_t>(pieces.size()); ++i) {
    SubPathRecord* sp = PathSubPath(dashes, i);
    const FixedPoint* p = SubPathPoints(sp);
    Fixed length = GetCurveChainLength(p + 1, sp->pointCount - 2);
    EXPECT_NEAR(length, Pt(6), Pt(1) / 4) << i;
  }
  FreeHandle(path);
  FreeHandle(dashes);
}

TEST(DashPattern, FinalDashShorterThanAnEighthIsDropped) {
  struct Case {
    Fixed length;
    bool drop;
    size_t pieces;
  } cases[] = {{Pt(90) + Pt(1) / 2, true, 9}, {Pt(90) + Pt(1) / 2, false, 10}, {Pt(91), true, 10}};
  for (const Case& c : cases) {
    std::vector<WidePoint> chain(4);
    WidenPoint(&chain[0], 0, 0);
    chain[1] = chain[0];
    WidenPoint(&chain[2], 0, c.length);
    chain[3] = chain[2];
    PathBuilder b;
    ASSERT_TRUE(PathBuilderCreate(&b, 20, 100));
    DashCurveChain(chain.data(), 4, Dotted(), Pt(2), 0, &b, c.drop);
    PathBuilderFinish(&b);
    EXPECT_EQ(Pieces(b.path).size(), c.pieces) << c.length << " " << c.drop;
    FreeHandle(b.path);
  }
}

TEST(DashPattern, SolidStyleCopiesTheSubPath) {
  Handle line = Line(Pt(40));
  Handle list = NewDefaultDashStyleList();
  DashStyleRecord solid{};
  GetDashStyle(0, &solid, list);
  Handle out = DashInto(line, solid, Pt(1));
  ASSERT_EQ(PathData(out)->subPathCount, 1);
  EXPECT_EQ(PathSubPath(out, 0)->pointCount, 2);
  FreeHandle(list);
  FreeHandle(line);
  FreeHandle(out);
}

TEST(DashPattern, ArcControlFactor) {
  EXPECT_NEAR(GetArcControlPercent(static_cast<Fixed>(0.7071 * 65536)) / 65536.0, 26.51, 0.01);
  EXPECT_NEAR(GetArcControlPercent(0) / 65536.0, 0.013, 0.001);
}

}  // namespace
