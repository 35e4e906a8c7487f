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
Handle OpenLine(std::initializer_list<FixedPoint> corners) { return NewOpenChainPath(StraightChain(corners)); }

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

// A closed path of one clockwise 100-pt square.
Handle ClosedSquare() {
  return NewClosedChainPath(StraightChain({{0, 0}, {0, Pt(100)}, {Pt(100), Pt(100)}, {Pt(100), 0}, {0, 0}}));
}

TEST(StrokeOutlineTest, ClosedSubPathGivesOuterAndInnerContours) {
  // Either way round, a ring half the width either side of the path.
  for (bool counterClockwise : {false, true}) {
    Handle square = ClosedSquare();
    if (counterClockwise) ReverseSubPath(square, 0);
    Stroked s(square, Pt(10), kButtedCap, kJoinMiter);
    ASSERT_EQ(s.error, 0);
    ASSERT_EQ(s.Count(), 2) << counterClockwise;
    double a = SubPathArea(s.path, 0), b = SubPathArea(s.path, 1);
    EXPECT_NEAR(std::max(a, b), 110.0 * 110.0, 0.05) << counterClockwise;
    EXPECT_NEAR(std::min(a, b), -90.0 * 90.0, 0.05) << counterClockwise;
    FreeHandle(square);
  }
}

constexpr uint16_t kDouble = 5, kThinThick = 6;

// The extent across a stroke of every outline, in points: the v range of an
// open line along h, or the inset from the square's left side for a frame.
struct StripeCase {
  const char* name;
  bool closed;
  uint16_t style;
  int width;
  bool outlineOnly;
  std::vector<std::pair<double, double>> ink;  // v ranges (open) or left edges (closed)
  std::vector<double> hairlines;  // none: no hairline path is given
  uint16_t miter = kMiterJoin;    // round or bevel frames offset each band from its centre line
};

TEST(StrokeOutlineTest, StripeBands) {
  const double e6 = 1 + 6.0 / 32, e3 = 1 + 3.0 / 32;  // display widening at scale 1.0
  const StripeCase cases[] = {
      {"Double on a 6-pt line: bands at -3 to -1 and 1 to 3", false, kDouble, 6, false,
       {{-3 - e6, -1}, {1, 3 + e6}}, {}},
      {"outline only: the whole width", false, kDouble, 6, true, {{-3, 3}}, {}},
      {"a 1-pt band goes to the hairlines", false, kThinThick, 6, false, {{0, 3 + e6}}, {-2.5}},
      // Frames are stroked inside: contours at 0 (+e), -2, -4 and -6 (-e) from the path.
      {"Double on a frame", true, kDouble, 6, false, {{-e6, 0}, {2, 0}, {4, 0}, {6 + e6, 0}}, {}},
      {"Double on a round-cornered frame", true, kDouble, 6, false, {{-e6, 0}, {2, 0}, {4, 0}, {6 + e6, 0}}, {},
       kRoundJoin},
      // On a frame the thin last band is widened to two pixels instead; a
      // thin band starting on the path is drawn along the path itself.
      {"thin frame bands", true, kDouble, 3, false, {{2, 0}, {4 + e3, 0}}, {0}},
  };
  for (const StripeCase& c : cases) {
    Handle source = c.closed ? ClosedSquare() : OpenLine({{0, 0}, {0, Pt(100)}});
    // Bands of "Double" on 6 pt are a hair under two pixels at scale 1.0.
    Handle ink = NewEmptyPath(), hair = c.hairlines.empty() ? 0 : NewEmptyPath();
    DashStyleRecord style = DefaultDashStyle(c.style);
    style.miterStyle = c.miter;
    ASSERT_EQ(BuildStripeOutlines(source, 0, Pt(c.width), style, static_cast<int16_t>(c.miter), ink, hair,
                                  c.outlineOnly),
              0)
        << c.name;
    ASSERT_EQ(PathData(ink)->subPathCount, static_cast<int16_t>(c.ink.size())) << c.name;
    for (size_t i = 0; i < c.ink.size(); ++i) {
      FixedRect r;
      ComputeSubPathPointBounds(PathSubPath(ink, static_cast<int16_t>(i)), &r);
      if (c.closed) {
        EXPECT_NEAR(FixedToDouble(r.left), c.ink[i].first, 0.002) << c.name << " contour " << i;
      } else {
        EXPECT_NEAR(FixedToDouble(r.top), c.ink[i].first, 0.002) << c.name << " band " << i;
        EXPECT_NEAR(FixedToDouble(r.bottom), c.ink[i].second, 0.002) << c.name << " band " << i;
        EXPECT_GT(SubPathArea(ink, static_cast<int16_t>(i)), 0) << c.name << " band " << i;
      }
    }
    if (hair) {
      ASSERT_EQ(PathData(hair)->subPathCount, static_cast<int16_t>(c.hairlines.size())) << c.name;
    }
    for (size_t i = 0; i < c.hairlines.size(); ++i) {
      FixedRect r;
      ComputeSubPathPointBounds(PathSubPath(hair, static_cast<int16_t>(i)), &r);
      EXPECT_NEAR(FixedToDouble(c.closed ? r.left : r.top), c.hairlines[i], 0.002) << c.name;
    }
    FreeHandle(ink);
    if (hair) FreeHandle(hair);
    FreeHandle(source);
  }
}

TEST(StrokeOutlineTest, TrappingModeGivesBandCentreLines) {
  Handle line = OpenLine({{0, 0}, {0, Pt(100)}});
  Handle centres = NewEmptyPath();
  StrokeWork().modeFlags = kTrapOutlineMode;
  int16_t error = BuildStripeOutlines(line, 0, Pt(6), DefaultDashStyle(kDouble), kJoinMiter, centres, 0, false);
  StrokeWork().modeFlags = 0;
  ASSERT_EQ(error, 0);
  ASSERT_EQ(PathData(centres)->subPathCount, 2);
  for (int16_t i = 0; i < 2; ++i) {
    FixedRect r;
    ComputeSubPathPointBounds(PathSubPath(centres, i), &r);
    EXPECT_NEAR(FixedToDouble(r.top), i == 0 ? -2.0 : 2.0, 0.002);
    EXPECT_EQ(r.top, r.bottom);
  }
  // Each centre line is listed with its band's segment number.
  StrokeWorkState& work = StrokeWork();
  ASSERT_EQ(work.bandIndexCount, 2);
  const int16_t* bands = static_cast<const int16_t*>(DerefHandle(work.bandIndexList));
  EXPECT_EQ(bands[0], 0);
  EXPECT_EQ(bands[1], 2);
  FreeHandle(work.bandIndexList);
  work.bandIndexList = 0;
  work.bandIndexCount = 0;
  FreeHandle(centres);
  FreeHandle(line);
}

TEST(StrokeOutlineTest, SmallLoopsAtJointsAreCutOut) {
  // The second cubic starts by running back over the end of the first and
  // crosses it about half a point before the joint.
  struct {
    int size;
    bool cut;
  } cases[] = {{3, true}, {0, false}};
  for (auto c : cases) {
    Handle path = NewOpenChainPath({{0, 0}, {0, 0}, {0, Pt(10)}, {0, Pt(10)}, {-Pt(2), Pt(8)}, {Pt(2), Pt(9)}, {Pt(5), Pt(9)}});
    PathData(path)->flags |= kPathHasCurves;
    RemoveSmallJointLoops(path, 0, c.size == 0 ? 64 : Pt(c.size));
    const FixedPoint* p = SubPathPoints(PathSubPath(path, 0)) + 1;
    if (c.cut) {
      EXPECT_LT(FixedToDouble(p[3].h), 9.8);
      EXPECT_NEAR(FixedToDouble(p[3].v), 0.0, 0.01);
    } else {
      EXPECT_EQ(p[3], (FixedPoint{0, Pt(10)}));
    }
    EXPECT_EQ(p[6], (FixedPoint{Pt(5), Pt(9)}));
    FreeHandle(path);
  }
}

}  // namespace
