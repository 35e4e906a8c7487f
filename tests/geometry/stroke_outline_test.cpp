#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/geometry_work.h"
#include "geometry/stroke/offset_run.h"
#include "geometry/stroke/stroke_outline.h"
#include "path_test_support.h"

namespace {

constexpr double kPi = 3.14159265358979;

// A path of one open Bezier sub-path through the corners, straight between them.
Handle OpenLine(std::initializer_list<FixedPoint> corners) {
  Handle path = NewOpenPath();
  std::vector<FixedPoint> chain = StraightChain(corners);
  std::vector<FixedPoint> stored = {chain.front()};
  stored.insert(stored.end(), chain.begin(), chain.end());
  stored.push_back(chain.back());
  PathAddSubPathWithPoints(path, stored.data(), static_cast<int16_t>(stored.size()),
                           static_cast<int16_t>(stored.size()), 0, kSubPathBezier);
  return path;
}

// Strokes sub-path 0 into a new path.
struct Stroked {
  Handle path = NewEmptyPath();
  int16_t error = 0;
  Stroked(Handle source, Fixed width, int32_t cap, int16_t join, bool split = false, bool widen = false) {
    PathBuilder b;
    PathBuilderAttach(&b, path);
    error = StrokeSubPathOutline(source, width, cap, join, 0, split, &b, false, widen);
    PathBuilderFinish(&b);
  }
  ~Stroked() { FreeHandle(path); }
  int16_t Count() const { return PathData(path)->subPathCount; }
  FixedRect Bounds(int16_t index) const {
    FixedRect r;
    ComputeSubPathPointBounds(PathSubPath(path, index), &r);
    return r;
  }
};

struct CapCase {
  const char* name;
  int32_t cap;
  int width;
  double area;
  double reach;  // how far the outline runs past each end
};

TEST(StrokeOutlineTest, OpenLineCaps) {
  Handle line = OpenLine({{0, 0}, {0, Pt(100)}});
  // A half octagon of circumradius r covers r²·√2.
  const CapCase cases[] = {
      {"butt", kButtedCap, 10, 1000, 0},
      {"projecting", kProjectingCap, 10, 1100, 5},
      {"round", kRoundCap, 10, 1000 + kPi * 25, 5},
      {"stretch to corners draws round", kStretchToCornersCap, 10, 1000 + kPi * 25, 5},
      {"round under 3 pt half width: half octagons", kRoundCap, 4, 400 + 2 * 4 * std::sqrt(2.0), 2},
  };
  for (const CapCase& c : cases) {
    Stroked s(line, Pt(c.width), c.cap, kJoinMiter);
    ASSERT_EQ(s.error, 0) << c.name;
    ASSERT_EQ(s.Count(), 1) << c.name;
    EXPECT_NEAR(SubPathArea(s.path, 0), c.area, 0.02) << c.name;
    FixedRect r = s.Bounds(0);
    EXPECT_NEAR(FixedToDouble(r.top), -c.width / 2.0, 0.001) << c.name;
    EXPECT_NEAR(FixedToDouble(r.bottom), c.width / 2.0, 0.001) << c.name;
    EXPECT_NEAR(FixedToDouble(r.left), -c.reach, 0.001) << c.name;
    EXPECT_NEAR(FixedToDouble(r.right), 100 + c.reach, 0.001) << c.name;
    // A closed contour: its last anchor is its first.
    SubPathRecord* sp = PathSubPath(s.path, 0);
    EXPECT_EQ(SubPathPoints(sp)[1], SubPathPoints(sp)[sp->pointCount - 2]) << c.name;
  }
  FreeHandle(line);
}

TEST(StrokeOutlineTest, ShortRoundCappedLinesBecomeDots) {
  Handle tiny = OpenLine({{0, 0}, {0, 0x4000}});
  struct {
    int width;
    double area;
  } cases[] = {{2, 4.0}, {8, kPi * 16}};  // a square of side w under 4 pt, a circle from 4 pt
  for (auto c : cases) {
    Stroked s(tiny, Pt(c.width), kRoundCap, kJoinMiter);
    ASSERT_EQ(s.error, 0);
    ASSERT_EQ(s.Count(), 1);
    EXPECT_NEAR(std::abs(SubPathArea(s.path, 0)), c.area, 0.01) << c.width;
    FixedRect r = s.Bounds(0);
    EXPECT_NEAR(FixedToDouble(r.left + r.right) / 2, 0.125, 0.001);
  }
  FreeHandle(tiny);
}

TEST(StrokeOutlineTest, SplitAtACornerGivesTwoButtedStretchesAndAWedge) {
  Handle bend = OpenLine({{0, 0}, {0, Pt(100)}, {Pt(100), Pt(100)}});
  Stroked whole(bend, Pt(10), kButtedCap, kJoinMiter);
  ASSERT_EQ(whole.Count(), 1);
  // Sides of 105 and 95 along each leg, the outer corner mitred.
  EXPECT_NEAR(SubPathArea(whole.path, 0), 2000, 0.05);

  Stroked split(bend, Pt(10), kButtedCap, kJoinMiter, true);
  ASSERT_EQ(split.error, 0);
  ASSERT_EQ(split.Count(), 3);
  EXPECT_NEAR(SubPathArea(split.path, 0), 1000, 0.05);
  EXPECT_NEAR(SubPathArea(split.path, 1), 25, 0.05);  // the wedge: the miter square's corner
  EXPECT_NEAR(SubPathArea(split.path, 2), 1000, 0.05);
}

TEST(StrokeOutlineTest, ClosedSubPathGivesOuterAndInnerContours) {
  Handle square = NewEmptyPath();
  std::vector<FixedPoint> chain = StraightChain({{0, 0}, {0, Pt(100)}, {Pt(100), Pt(100)}, {Pt(100), 0}, {0, 0}});
  std::vector<FixedPoint> stored = {chain[chain.size() - 2]};
  stored.insert(stored.end(), chain.begin(), chain.end());
  stored.push_back(chain[1]);
  PathAddSubPathWithPoints(square, stored.data(), static_cast<int16_t>(stored.size()),
                           static_cast<int16_t>(stored.size()), 0, kSubPathBezier);
  Stroked s(square, Pt(10), kButtedCap, kJoinMiter);
  ASSERT_EQ(s.error, 0);
  ASSERT_EQ(s.Count(), 2);
  EXPECT_NEAR(SubPathArea(s.path, 0), 110.0 * 110.0, 0.05);
  EXPECT_NEAR(SubPathArea(s.path, 1), -90.0 * 90.0, 0.05);
  FreeHandle(square);
}

}  // namespace
