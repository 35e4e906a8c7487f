#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/geometry_work.h"
#include "geometry/lines/line_outline.h"
#include "geometry/stroke/offset_run.h"
#include "geometry/stroke/stroke_style.h"
#include "path_test_support.h"

namespace {

Handle OpenBezier(std::initializer_list<FixedPoint> corners) { return NewOpenChainPath(StraightChain(corners)); }

constexpr uint16_t kSolid = 0, kDotted = 1;

double Length(Handle path, int16_t index) {
  SubPathRecord* sp = PathSubPath(path, index);
  return FixedToDouble(GetCurveChainLength(SubPathPoints(sp) + 1, sp->pointCount - 2));
}

FixedPoint FirstAnchor(Handle path, int16_t index) { return SubPathPoints(PathSubPath(path, index))[1]; }

TEST(StrokeStyleTest, DashedStraightLine) {
  // "Dotted" on a 2-pt line: 6-pt dashes with 4-pt gaps, ten of them in 100 pt.
  Handle line = OpenBezier({{0, 0}, {0, Pt(100)}});
  struct {
    const char* name;
    bool widen;
    int16_t outlines;
  } cases[] = {{"dashed", false, 10}, {"widened for display: drawn solid", true, 1}};
  for (auto c : cases) {
    DashStyleRecord dotted = DefaultDashStyle(kDotted);
    dotted.stretchToCorners = 0;
    Handle out = NewEmptyPath();
    ASSERT_EQ(StrokePathWithStyle(line, 0, Pt(2), dotted, kButtedCap, kJoinMiter, 0, out, 0, false, c.widen), 0);
    ASSERT_EQ(PathData(out)->subPathCount, c.outlines) << c.name;
    if (!c.widen) {
      // Drawn dashes of a curve get the display widening of 1 + w/32 on each
      // side; their lengths are found within 0.1 pt.
      for (int16_t i = 0; i < c.outlines; ++i) EXPECT_NEAR(SubPathArea(out, i), 6 * (2 + 2 * 1.0625), 0.6) << i;
      EXPECT_NEAR(FixedToDouble(FirstAnchor(out, 1).h), 10.0, 0.15);
    }
    FreeHandle(out);
  }
  FreeHandle(line);
}

TEST(StrokeStyleTest, StripesWidenedForDisplayAreOneFullBand) {
  Handle line = OpenBezier({{0, 0}, {0, Pt(100)}});
  struct {
    bool widen;
    int16_t outlines;
  } cases[] = {{false, 2}, {true, 1}};
  for (auto c : cases) {
    Handle out = NewEmptyPath();
    ASSERT_EQ(StrokePathWithStyle(line, 0, Pt(6), DefaultDashStyle(5), kButtedCap, kJoinMiter, 0, out, 0, false,
                                  c.widen),
              0);
    ASSERT_EQ(PathData(out)->subPathCount, c.outlines) << c.widen;
    if (c.widen) {
      FixedRect r;
      ComputeSubPathPointBounds(PathSubPath(out, 0), &r);
      EXPECT_NEAR(FixedToDouble(r.top), -3.0, 0.001);
      EXPECT_NEAR(FixedToDouble(r.bottom), 3.0, 0.001);
    }
    FreeHandle(out);
  }
  FreeHandle(line);
}

TEST(StrokeStyleTest, PolygonStrokesLikeItsBezierForm) {
  Handle polygon = NewOpenPath();
  AddPolygonSubPath(polygon, {{0, 0}, {0, Pt(50)}, {Pt(40), Pt(80)}});
  Handle bezier = OpenBezier({{0, 0}, {0, Pt(50)}, {Pt(40), Pt(80)}});
  DashStyleRecord solid = DefaultDashStyle(kSolid);
  Handle a = NewEmptyPath(), b = NewEmptyPath();
  ASSERT_EQ(StrokePathWithStyle(polygon, 0, Pt(4), solid, kRoundCap, kJoinRound, 0, a, 0, false, false), 0);
  ASSERT_EQ(StrokePathWithStyle(bezier, 0, Pt(4), solid, kRoundCap, kJoinRound, 0, b, 0, false, false), 0);
  ASSERT_GT(PathData(a)->subPathCount, 0);
  EXPECT_TRUE(PathsHaveEqualPoints(a, b));
  for (Handle h : {polygon, bezier, a, b}) FreeHandle(h);
}

TEST(StrokeStyleTest, CornerAlignedDashesCentreOnCorners) {
  // "Dotted" on a 2-pt line lays its 6-pt dashes out from corner to corner.
  const DashStyleRecord dotted = DefaultDashStyle(kDotted);
  ASSERT_EQ(dotted.stretchToCorners, 1);
  Handle bend = OpenBezier({{0, 0}, {0, Pt(100)}, {Pt(100), Pt(100)}});
  PathBuilder b;
  Handle lines = NewEmptyPath();
  PathBuilderAttach(&b, lines);
  ASSERT_EQ(DashSubPathAtCorners(bend, 0, dotted, Pt(2), false, &b, false), 0);
  PathBuilderFinish(&b);
  // The layout first: a full dash at each end and one over the corner.
  ASSERT_GE(PathData(lines)->subPathCount, 3);
  EXPECT_NEAR(Length(lines, 0), 6.0, 0.05);
  EXPECT_EQ(FirstAnchor(lines, 0), (FixedPoint{0, 0}));
  EXPECT_NEAR(Length(lines, 1), 6.0, 0.05);
  EXPECT_NEAR(FixedToDouble(FirstAnchor(lines, 1).h), 97.0, 0.05);
  EXPECT_NEAR(Length(lines, 2), 6.0, 0.05);
  EXPECT_NEAR(FixedToDouble(FirstAnchor(lines, 2).v), 94.0, 0.05);
  // Between them the pattern starts with a gap and is fitted to whole repeats.
  ASSERT_GT(PathData(lines)->subPathCount, 3);
  double firstStretchDash = FixedToDouble(FirstAnchor(lines, 3).h);
  EXPECT_GT(firstStretchDash, 6.5);
  double total = 0;
  for (int16_t i = 0; i < PathData(lines)->subPathCount; ++i) total += Length(lines, i);
  EXPECT_NEAR(total / 200.0, 0.6, 0.05);
  FreeHandle(lines);
  FreeHandle(bend);
}

TEST(StrokeStyleTest, CornerAnchors) {
  struct {
    const char* name;
    FixedPoint next;
    bool corner;
  } cases[] = {
      {"straight through", {0, Pt(200)}, false},
      {"a 5-degree bend", {Pt(9), Pt(200)}, false},  // tan 5° ≈ 0.087
      {"a 10-degree turn", {Pt(18), Pt(200)}, true},
      {"a right angle", {Pt(100), Pt(100)}, true},
  };
  for (auto c : cases) {
    Handle path = OpenBezier({{0, 0}, {0, Pt(100)}, c.next});
    EXPECT_EQ(IsCornerAnchor(path, 0, 1), c.corner) << c.name;
    FreeHandle(path);
  }
  // Control points on one line through the anchor make a smooth point.
  Handle smooth = NewOpenPath();
  AddBezierSubPath(smooth,
                   {{0, 0}, {0, 0}, {0, Pt(10)}, {Pt(10), Pt(40)}, {0, Pt(50)}, {-Pt(10), Pt(60)}, {0, Pt(100)},
                    {0, Pt(100)}, {0, Pt(100)}},
                   false);
  EXPECT_FALSE(IsCornerAnchor(smooth, 0, 1));
  FreeHandle(smooth);
}

TEST(StrokeStyleTest, StretchOffsetsAndBands) {
  Handle line = OpenBezier({{0, 0}, {0, Pt(100)}});
  int16_t n = 0;
  FixedPoint* whole = ExtractSubPathStretch(line, 0, 0, 0x7FFFFFFF, false, &n);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(whole[3], (FixedPoint{0, Pt(100)}));
  FreePointer(whole);

  Handle curve = MakeStretchOffsetPath(line, 0, false, Pt(5), Pt(20), Pt(5), Pt(60));
  ASSERT_NE(curve, kNoHandle);
  EXPECT_EQ(PathData(curve)->flags, 0x8080);
  ASSERT_EQ(PathData(curve)->subPathCount, 1);
  // Arc lengths are found within 0.1 pt.
  EXPECT_NEAR(FixedToDouble(FirstAnchor(curve, 0).h), 20.0, 0.15);
  EXPECT_NEAR(FixedToDouble(FirstAnchor(curve, 0).v), -5.0, 0.001);
  EXPECT_NEAR(Length(curve, 0), 40.0, 0.15);

  Handle band = MakeStretchOffsetPath(line, 0, false, Pt(5), Pt(20), -Pt(5), Pt(60));
  ASSERT_NE(band, kNoHandle);
  EXPECT_TRUE(PathData(band)->flags & kPathClosed);
  ASSERT_EQ(PathData(band)->subPathCount, 1);
  EXPECT_NEAR(std::abs(SubPathArea(band, 0)), 400.0, 1.5);

  Handle none = MakeStretchOffsetPath(line, 0, false, Pt(5), Pt(60), Pt(5), Pt(20));
  ASSERT_NE(none, kNoHandle);
  EXPECT_EQ(PathData(none)->subPathCount, 0);
  for (Handle h : {line, curve, band, none}) FreeHandle(h);
}

TEST(StrokeStyleTest, ArrowheadLinesAreTrimmedAndTipped) {
  Handle line = OpenBezier({{0, 0}, {0, Pt(100)}});
  Handle out = NewEmptyPath();
  ASSERT_EQ(StrokePathWithStyle(line, 0, Pt(2), DefaultDashStyle(kSolid), kButtedCap, kJoinMiter, kArrowAtEnd, out,
                                0, false, false),
            0);
  const int16_t count = PathData(out)->subPathCount;
  ASSERT_GE(count, 2);
  // The head's tip lies on the end anchor; the stroke itself stops 7.5 pt short.
  FixedRect head, stroke;
  ComputeSubPathPointBounds(PathSubPath(out, 0), &head);
  ComputeSubPathPointBounds(PathSubPath(out, static_cast<int16_t>(count - 1)), &stroke);
  EXPECT_NEAR(FixedToDouble(head.right), 100.0, 0.01);
  EXPECT_NEAR(FixedToDouble(stroke.right), 92.5, 0.01);
  EXPECT_NEAR(FixedToDouble(stroke.left), 0.0, 0.01);
  FreeHandle(out);
  FreeHandle(line);
}

TEST(StrokeStyleTest, RunningOutOfMemoryIsReported) {
  // Every allocation of a dashed, a striped and a corner-dashed stroke can
  // fail; each failure is reported and leaves a well-formed path.
  Handle bend = OpenBezier({{0, 0}, {0, Pt(100)}, {Pt(100), Pt(100)}});
  DashStyleRecord plainDotted = DefaultDashStyle(kDotted);
  plainDotted.stretchToCorners = 0;
  const DashStyleRecord styles[] = {plainDotted, DefaultDashStyle(kDotted), DefaultDashStyle(5)};
  for (const DashStyleRecord& style : styles) {
    bool succeeded = false;
    for (int64_t successes = 0; !succeeded && successes < 2000; ++successes) {
      Handle out = NewEmptyPath();
      FailAllocationsAfter(successes);
      int16_t result = StrokePathWithStyle(bend, 0, Pt(2), style, kButtedCap, kJoinMiter, 0, out, 0, false, false);
      StopFailingAllocations();
      succeeded = result == 0;
      if (!succeeded) {
        EXPECT_EQ(result, kMemoryFull) << style.name << " after " << successes;
      }
      EXPECT_EQ(ValidatePathRecord(out), 0) << style.name << " after " << successes;
      FreeHandle(out);
    }
    EXPECT_TRUE(succeeded) << style.name;
  }
  FreeHandle(bend);
}

TEST(StrokeStyleTest, CornerAlignedDashesOnAClosedPathAndDots) {
  // A closed square: half a dash on either side of every corner.
  Handle square =
      NewClosedChainPath(StraightChain({{0, 0}, {0, Pt(100)}, {Pt(100), Pt(100)}, {Pt(100), 0}, {0, 0}}));
  Handle lines = NewEmptyPath();
  PathBuilder b;
  PathBuilderAttach(&b, lines);
  ASSERT_EQ(DashSubPathAtCorners(square, 0, DefaultDashStyle(kDotted), Pt(2), false, &b, false), 0);
  PathBuilderFinish(&b);
  ASSERT_GE(PathData(lines)->subPathCount, 4);
  const FixedPoint corners[4] = {{0, 0}, {0, Pt(100)}, {Pt(100), Pt(100)}, {Pt(100), 0}};
  for (int16_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(Length(lines, i), 6.0, 0.05) << i;
    SubPathRecord* sp = PathSubPath(lines, i);
    bool throughCorner = false;
    for (int16_t k = 1; k < sp->pointCount - 1; k += 3) throughCorner |= SubPathPoints(sp)[k] == corners[i];
    EXPECT_TRUE(throughCorner) << i;
  }

  // "All Dots" asks for dashes far shorter than the line is wide: the
  // corners get dots, squares under 4 pt and circles from 4 pt.
  Handle bend = OpenBezier({{0, 0}, {0, Pt(100)}, {Pt(100), Pt(100)}});
  for (int width : {2, 6}) {
    Handle dots = NewEmptyPath();
    PathBuilder db;
    PathBuilderAttach(&db, dots);
    ASSERT_EQ(DashSubPathAtCorners(bend, 0, DefaultDashStyle(4), Pt(width), false, &db, false), 0);
    PathBuilderFinish(&db);
    ASSERT_GE(PathData(dots)->subPathCount, 1);
    // The first dot sits on the start, a closed contour of the line's width.
    FixedRect r;
    ComputeSubPathPointBounds(PathSubPath(dots, 0), &r);
    EXPECT_NEAR(FixedToDouble(r.right - r.left), width, 0.01);
    EXPECT_NEAR(FixedToDouble(r.left + r.right) / 2, 0.0, 0.01);
    EXPECT_EQ(SubPathAnchorCount(PathSubPath(dots, 0)), width < 4 ? 5 : 9) << width;
    FreeHandle(dots);
  }
  for (Handle h : {square, lines, bend}) FreeHandle(h);
}

TEST(StrokeStyleTest, DotsStretchedToCornersSitInsideTheLineEnds) {
  // "All Dots" on a 6-pt bend: with round caps the end dots are centred on
  // the end anchors; stretched to the corners they move half the width in
  // along the end tangents, flush with the ends. The corner dot stays put.
  Handle bend = OpenBezier({{0, 0}, {0, Pt(100)}, {Pt(100), Pt(100)}});
  struct {
    uint16_t cap;
    double inset;
  } cases[] = {{kRoundCap, 0}, {kStretchToCornersCap, 3}};
  auto centre = [](Handle path, int16_t index) {
    FixedRect r;
    ComputeSubPathPointBounds(PathSubPath(path, index), &r);
    return std::pair<double, double>{FixedToDouble(r.top + r.bottom) / 2, FixedToDouble(r.left + r.right) / 2};
  };
  for (auto c : cases) {
    DashStyleRecord style = DefaultDashStyle(4);
    style.endcapStyle = c.cap;
    Handle dots = NewEmptyPath();
    PathBuilder b;
    PathBuilderAttach(&b, dots);
    ASSERT_EQ(DashSubPathAtCorners(bend, 0, style, Pt(6), false, &b, false), 0);
    PathBuilderFinish(&b);
    // Two dots for each end and two over the corner, in that order.
    ASSERT_GE(PathData(dots)->subPathCount, 6) << c.cap;
    const struct {
      int16_t index;
      double v, h;
    } expected[] = {{0, 0, c.inset}, {2, 0, 100}, {5, 100 - c.inset, 100}};
    for (auto e : expected) {
      auto [v, h] = centre(dots, e.index);
      EXPECT_NEAR(v, e.v, 0.01) << c.cap << " dot " << e.index;
      EXPECT_NEAR(h, e.h, 0.01) << c.cap << " dot " << e.index;
    }
    FreeHandle(dots);
  }
  FreeHandle(bend);
}

}  // namespace
