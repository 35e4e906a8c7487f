// The answers read from rectangles against the general set operations: on
// every case where the fast path answers, it answers as PathIntersect or
// PathSubtract does, and it leaves to them what lies within its margin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/paths/path_set_operations.h"
#include "geometry/paths/rect_answers.h"
#include "path_test_support.h"

namespace {

FixedRect Rect(double top, double left, double bottom, double right) {
  const auto f = [](double p) { return static_cast<Fixed>(p * 65536); };
  return {f(top), f(left), f(bottom), f(right)};
}
FixedPoint P(double v, double h) { return {static_cast<Fixed>(v * 65536), static_cast<Fixed>(h * 65536)}; }

// A closed polygon sub-path of the points, the first repeated at the end.
Handle Polygon(std::vector<FixedPoint> points) {
  Handle path = NewOpenPath();
  points.push_back(points.front());
  const int16_t index = PathAddSubPath(path, 0);
  for (const FixedPoint& q : points) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
  return path;
}

// A circle of four Bezier segments.
Handle Circle(double v, double h, double radius) {
  const double k = radius * 0.5523;
  Handle path = NewOpenPath();
  AddBezierSubPath(path,
                   {P(v - radius, h - k), P(v - radius, h), P(v - radius, h + k),  // top
                    P(v - k, h + radius), P(v, h + radius), P(v + k, h + radius),  // right
                    P(v + radius, h + k), P(v + radius, h), P(v + radius, h - k),  // bottom
                    P(v + k, h - radius), P(v, h - radius), P(v - k, h - radius),  // left
                    P(v - radius, h - k), P(v - radius, h), P(v - radius, h + k)},
                   true);
  return path;
}

// A rectangle as a Bezier sub-path whose control points lie on its corners.
Handle StraightBezierRect(const FixedRect& r) {
  Handle path = NewOpenPath();
  const FixedPoint a{r.top, r.left}, b{r.top, r.right}, c{r.bottom, r.right}, d{r.bottom, r.left};
  AddBezierSubPath(path, {a, a, a, b, b, b, c, c, c, d, d, d, a, a, a}, true);
  return path;
}

Handle Ring(const FixedRect& outer, const FixedRect& inner) {
  Handle o = NewRectPath(outer), i = NewRectPath(inner), ring = NewEmptyPath();
  PathSubtract(o, i, ring);
  FreeHandle(o);
  FreeHandle(i);
  return ring;
}

bool GeneralMeets(const FixedRect& r, Handle b) {
  Handle rect = NewRectPath(r);
  const bool meets = PathIntersect(rect, b, kNoHandle);
  FreeHandle(rect);
  return meets;
}

// 1 meets, 0 does not, -1 left to the general operation.
struct MeetCase {
  std::string name;
  Handle b;
  FixedRect rect;
  int expected;
};

TEST(RectAnswers, ARectangleMeetsAPathAsTheGeneralIntersectionSays) {
  const FixedRect box = Rect(100, 100, 140, 148);
  const std::vector<MeetCase> cases = {
      {"crossing rectangle", NewRectPath(Rect(120, 130, 160, 200)), box, 1},
      {"nested inside the rectangle", NewRectPath(Rect(110, 110, 120, 120)), box, 1},
      {"holding the rectangle", NewRectPath(Rect(0, 0, 400, 400)), box, 1},
      {"far away", NewRectPath(Rect(300, 300, 320, 320)), box, 0},
      {"beside it, clear of the margin", NewRectPath(Rect(100, 149, 140, 200)), box, 0},
      {"touching along an edge", NewRectPath(Rect(100, 148, 140, 200)), box, -1},
      {"touching at a corner", NewRectPath(Rect(140, 148, 160, 170)), box, -1},
      {"rotated square across a corner", Polygon({P(130, 148), P(150, 128), P(170, 148), P(150, 168)}), box, 1},
      {"rotated square clear of a corner", Polygon({P(145, 163), P(160, 148), P(175, 163), P(160, 178)}), box, 0},
      {"thin line stroke across", Polygon({P(90, 50), P(93, 50), P(153, 300), P(150, 300)}), box, 1},
      {"zero-width sliver across", Polygon({P(90, 50), P(150, 300), P(90, 50)}), box, -1},
      {"circle crossing", Circle(120, 160, 20), box, -1},
      {"circle far away", Circle(300, 300, 20), box, 0},
      {"circle around it, its curves' bounds reaching it", Circle(120, 124, 100), box, -1},
      {"straight Bezier rectangle crossing", StraightBezierRect(Rect(130, 80, 200, 120)), box, 1},
      {"ring around the rectangle", Ring(Rect(50, 50, 200, 200), Rect(60, 60, 190, 190)), box, 0},
      {"ring inside which the rectangle lies", Ring(Rect(90, 90, 150, 160), Rect(95, 95, 145, 155)), box, 0},
      {"ring crossing the rectangle", Ring(Rect(120, 130, 180, 200), Rect(125, 135, 175, 195)), box, 1},
      {"ring whose hole is the rectangle", Ring(Rect(90, 90, 150, 160), box), box, -1},
      {"rectangle of no width", NewRectPath(Rect(110, 110, 130, 130)), Rect(100, 100, 140, 100), -1},
  };
  for (const MeetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int clear = RectMeetsPathClearly(c.rect, c.b);
    EXPECT_EQ(clear, c.expected);
    if (clear >= 0) {
      EXPECT_EQ(clear == 1, GeneralMeets(c.rect, c.b));
    }
    FreeHandle(c.b);
  }
}

// Quadrilaterals (as a line's stroke is made), as polygons and in their
// Bezier form, whose corners lie on the rectangle's edges, at the margin
// from them (and a unit either side) or further off: wherever the answer is
// clear it is the general one.
TEST(RectAnswers, ARectangleMeetsQuadrilateralsAsTheGeneralIntersectionSays) {
  const FixedRect box = Rect(100, 100, 140, 148);
  std::uint32_t seed = 12345;
  const auto next = [&](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
  };
  const auto near = [&](const std::vector<double>& lines) -> Fixed {
    const Fixed offsets[] = {0, kClearRectMargin, -kClearRectMargin, kClearRectMargin + 1, kClearRectMargin - 1,
                             -kClearRectMargin - 1, -kClearRectMargin + 1, 3 * kClearRectMargin};
    return static_cast<Fixed>(lines[static_cast<std::size_t>(next(static_cast<int>(lines.size())))] * 65536) +
           offsets[next(8)];
  };
  const std::vector<double> vLines = {100, 140, 80, 120, 165}, hLines = {100, 148, 80, 124, 170};
  int answered = 0, met = 0;
  for (int i = 0; i < 600; ++i) {
    FixedPoint q[4];
    for (FixedPoint& p : q) p = {near(vLines), near(hLines)};
    // Now and then a side along one of the lines.
    if (i % 3 == 0) q[1].h = q[0].h;
    if (i % 5 == 0) q[2].v = q[1].v;
    Handle quad = i % 2 ? Polygon({q[0], q[1], q[2], q[3]}) : NewOpenPath();
    if (i % 2 == 0)
      AddBezierSubPath(quad, {q[0], q[0], q[0], q[1], q[1], q[1], q[2], q[2], q[2], q[3], q[3], q[3], q[0], q[0], q[0]},
                       true);
    SCOPED_TRACE("quadrilateral " + std::to_string(i));
    const int clear = RectMeetsPathClearly(box, quad);
    if (clear >= 0) {
      ++answered;
      met += clear;
      EXPECT_EQ(clear == 1, GeneralMeets(box, quad));
    }
    FreeHandle(quad);
  }
  EXPECT_GT(met, 20) << "quadrilaterals across the rectangle are answered";
  EXPECT_GT(answered - met, 20) << "and those clear of it";
}

// A line's stroke from (v1, h1) to (v2, h2), `width` points wide, as four
// straight Bezier segments.
Handle Stroke(double v1, double h1, double v2, double h2, double width) {
  const double dv = v2 - v1, dh = h2 - h1, length = std::hypot(dv, dh);
  const double ov = -dh / length * width / 2, oh = dv / length * width / 2;
  const FixedPoint q[4] = {P(v1 + ov, h1 + oh), P(v2 + ov, h2 + oh), P(v2 - ov, h2 - oh), P(v1 - ov, h1 - oh)};
  Handle path = NewOpenPath();
  AddBezierSubPath(path, {q[0], q[0], q[0], q[1], q[1], q[1], q[2], q[2], q[2], q[3], q[3], q[3], q[0], q[0], q[0]},
                   true);
  return path;
}

// Two paths are answered as apart only where the general intersection
// finds nothing, and paths a little more than the margin apart are.
TEST(RectAnswers, PathsClearlyApartOnlyWhereTheGeneralIntersectionFindsNothing) {
  const double margin = kClearRectMargin / 65536.0;
  // The shift across of a stroke from (100, 100) to (160, 200) that leaves
  // `gap` points between two 2-point strokes.
  const auto across = [](double gap) { return (2 + gap) * std::hypot(60, 100) / 60; };
  const struct {
    std::string name;
    Handle a, b;
    int expected;
  } cases[] = {
      {"slanted strokes side by side, past the margin", Stroke(100, 100, 160, 200, 2),
       Stroke(100, 100 + across(1.2 * margin), 160, 200 + across(1.2 * margin), 2), 0},
      {"slanted strokes side by side, within the margin", Stroke(100, 100, 160, 200, 2),
       Stroke(100, 100 + across(0.5 * margin), 160, 200 + across(0.5 * margin), 2), -1},
      {"crossing strokes", Stroke(100, 100, 160, 200, 2), Stroke(160, 100, 100, 200, 2), -1},
      {"a stroke ending short of another", Stroke(100, 100, 160, 100, 2), Stroke(130, 102, 130, 200, 2), 0},
      {"a circle beside a slanted stroke", Circle(100, 160, 20), Stroke(100, 100, 160, 130, 2), 0},
      {"a circle crossing a stroke", Circle(130, 115, 20), Stroke(100, 100, 160, 130, 2), -1},
      {"a square in a ring's hole", NewRectPath(Rect(110, 110, 120, 120)), Ring(Rect(100, 100, 130, 130), Rect(105, 105, 125, 125)), -1},
      {"a polygon beside a rectangle", Polygon({P(90, 150), P(95, 160), P(85, 170)}), NewRectPath(Rect(100, 100, 140, 148)), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int apart = PathsClearlyApart(c.a, c.b);
    EXPECT_EQ(apart, c.expected);
    EXPECT_EQ(PathsClearlyApart(c.b, c.a), apart) << "either way round";
    if (apart == 0) {
      EXPECT_FALSE(PathIntersect(c.a, c.b, kNoHandle));
    }
    FreeHandle(c.a);
    FreeHandle(c.b);
  }
  // Strokes across one another's ends, at distances about the margin.
  std::uint32_t seed = 4321;
  const auto next = [&](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
  };
  int apart = 0;
  for (int i = 0; i < 300; ++i) {
    const double v = 100 + next(40), h = 100 + next(40), width = i % 3 ? 1 + next(4) : 0.2;
    Handle a = Stroke(v, h, v + 10 + next(30), h + next(40) - 20, width);
    const double shift = (next(9) - 4) * margin / 2;
    Handle b = Stroke(v + shift + next(3), h + width + shift, v + 30 - next(20), h + width + shift + 40, 1 + next(3));
    SCOPED_TRACE("pair " + std::to_string(i));
    if (PathsClearlyApart(a, b) == 0) {
      ++apart;
      EXPECT_FALSE(PathIntersect(a, b, kNoHandle));
    }
    FreeHandle(a);
    FreeHandle(b);
  }
  EXPECT_GT(apart, 20);
}

// Where the general intersection finds the paths meeting although their
// points lie apart, PathsClearlyApart leaves the answer to it: a sub-path
// left open (its fill is not that of the points' hull) and coordinates
// near the limits of Fixed.
TEST(RectAnswers, PathsClearlyApartLeavesOpenAndFarOffPathsToTheGeneralIntersection) {
  Handle openL = NewOpenPath();
  AddPolygonSubPath(openL, {P(0, 0), P(100, 0), P(100, 100)});
  Handle farQuad = NewOpenPath();
  AddBezierSubPath(farQuad,
                   {{-1496226000, -830267159}, {-1496226000, -830267159}, {-1496226000, -830267159},
                    {-387984072, 509454538}, {-387984072, 509454538}, {-387984072, 509454538},
                    {-1322830025, 402913259}, {-1322830025, 402913259}, {-1322830025, 402913259},
                    {-1695914898, -896695591}, {-1695914898, -896695591}, {-1695914898, -896695591},
                    {-1496226000, -830267159}, {-1496226000, -830267159}, {-1496226000, -830267159}},
                   false);
  Handle farCurves = NewOpenPath();
  AddBezierSubPath(farCurves,
                   {{-1149232004, 546661503}, {-1371459000, 985715787}, {-1371459000, 985715787},
                    {-1036399169, 985715787}, {-1036399169, 985715787}, {-1036399169, 985715787},
                    {-1044724275, 440045099}, {-1044724275, 440045099}, {-1313503507, 492446607},
                    {-1294074140, 489507786}, {-1294074140, 489507786}, {-1294074140, 489507786},
                    {-896735672, 501849584}, {-1219234997, 632813147}, {-1219234997, 632813147},
                    {-1002930439, 849328838}, {-1371459000, 985715787}, {-1371459000, 985715787}},
                   false);
  const struct {
    std::string name;
    Handle a, b;
  } cases[] = {
      {"an open polygon and a square where its hull leaves its bounds", openL,
       NewRectPath(Rect(10, 70, 30, 90))},
      {"curves some 80 points apart near the limits", farQuad, farCurves},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(PathIntersect(c.a, c.b, kNoHandle));
    EXPECT_EQ(PathsClearlyApart(c.a, c.b), -1);
    EXPECT_EQ(PathsClearlyApart(c.b, c.a), -1);
    FreeHandle(c.a);
    FreeHandle(c.b);
  }
}

// The rectangle answers, read once or asked directly, leave a sub-path left
// open (filled beyond its points' hull) and one far out to the general
// intersection.
TEST(RectAnswers, TheRectangleAnswersLeaveOpenAndFarOffPathsToTheGeneralIntersection) {
  Handle openL = NewOpenPath();
  AddPolygonSubPath(openL, {P(0, 0), P(100, 0), P(100, 100)});
  Handle far = NewRectPath({Fixed{1} << 29, 0, (Fixed{1} << 29) + Pt(100), Pt(100)});
  const struct {
    std::string name;
    Handle path;
    FixedRect rect;
  } cases[] = {
      {"across the open polygon's filled side", openL, Rect(40, 99, 60, 130)},
      {"wider across it", openL, Rect(40, 80, 60, 140)},
      {"inside a square far out", far, {(Fixed{1} << 29) + Pt(40), Pt(40), (Fixed{1} << 29) + Pt(60), Pt(60)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Handle rect = NewRectPath(c.rect);
    if (c.path == openL) {
      EXPECT_TRUE(PathIntersect(rect, c.path, kNoHandle));
    }
    EXPECT_EQ(RectMeetsPathClearly(c.rect, c.path), -1);
    ClearRectPath read;
    read.Read(c.path);
    EXPECT_EQ(read.MeetsRect(c.rect), -1);
    FreeHandle(rect);
  }
  FreeHandle(openL);
  FreeHandle(far);
}

TEST(RectAnswers, AUnionOfRectanglesMeetsAPathAsTheGeneralIntersectionSays) {
  // A column of lines as a text's lines make it, and a frame as four sides.
  const std::vector<FixedRect> lines = {Rect(100, 100, 112, 400), Rect(112, 100, 124, 300), Rect(124, 100, 136, 380)};
  const std::vector<FixedRect> sides = {Rect(200, 200, 204, 248), Rect(236, 200, 240, 248), Rect(200, 200, 240, 204),
                                        Rect(200, 244, 240, 248)};
  const auto unionOf = [](const std::vector<FixedRect>& rects) {
    Handle u = NewEmptyPath();
    for (const FixedRect& r : rects) {
      Handle piece = NewRectPath(r);
      PathUnion(u, piece, u);
      FreeHandle(piece);
    }
    return u;
  };
  const struct {
    std::string name;
    const std::vector<FixedRect>* rects;
    Handle b;
    int expected;
  } cases[] = {
      {"across the lines", &lines, NewRectPath(Rect(105, 250, 130, 260)), 1},
      {"beside the short line only", &lines, NewRectPath(Rect(114, 300, 122, 360)), -1},
      {"past the lines' ends", &lines, NewRectPath(Rect(113, 310, 122, 370)), 0},
      {"below the lines", &lines, NewRectPath(Rect(150, 100, 160, 400)), 0},
      {"touching the first line's end", &lines, NewRectPath(Rect(100, 400, 110, 420)), -1},
      {"touching the lines' bottom", &lines, NewRectPath(Rect(136, 150, 150, 200)), -1},
      {"a corner on the short line's end", &lines, Polygon({P(118, 300), P(113, 310), P(118, 320), P(123, 310)}), -1},
      {"inside the frame's hole", &sides, NewRectPath(Rect(210, 210, 230, 238)), 0},
      {"across the frame", &sides, Polygon({P(190, 190), P(193, 190), P(253, 260), P(250, 260)}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int clear = RectUnionMeetsPathClearly(*c.rects, c.b);
    EXPECT_EQ(clear, c.expected);
    if (clear >= 0) {
      Handle u = unionOf(*c.rects);
      EXPECT_EQ(clear == 1, PathIntersect(u, c.b, kNoHandle));
      FreeHandle(u);
    }
    FreeHandle(c.b);
  }
}

TEST(RectAnswers, RectanglesLeaveAnotherPathOnlyWhereTheGeneralDifferenceIsNotEmpty) {
  const FixedRect outer = Rect(100, 100, 140, 148);
  Handle ring = Ring(outer, Rect(104, 104, 136, 144));
  const std::vector<FixedRect> sides = {Rect(100, 100, 104, 148), Rect(136, 100, 140, 148), Rect(100, 100, 140, 104),
                                        Rect(100, 144, 140, 148)};
  const struct {
    std::string name;
    FixedRect other;
    bool clear;
  } cases[] = {
      {"a band inside the frame's left side", Rect(90, 98, 150, 106), true},
      {"the frame's own bounds", outer, false},
      {"bounds a hair short of the frame", Rect(100.01, 100.01, 139.99, 147.99), false},
      {"bounds holding the frame", Rect(50, 50, 200, 200), false},
      {"no bounds", kEmptyFixedRect, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool clear = RectsClearlyLeave(sides, c.other);
    EXPECT_EQ(clear, c.clear);
    if (clear && c.other.right > c.other.left) {
      Handle other = NewRectPath(c.other);
      EXPECT_TRUE(PathSubtract(ring, other, kNoHandle));
      FreeHandle(other);
    }
  }
  FreeHandle(ring);
}

TEST(RectAnswers, ARectangleLessRectanglesIsWhatTheGeneralDifferenceLeaves) {
  const FixedRect rect = Rect(100, 100, 140, 148);
  const struct {
    std::string name;
    std::vector<FixedRect> cuts;
  } cases[] = {
      {"no cuts", {}},
      {"a cut far away", {Rect(300, 300, 320, 320)}},
      {"a cut touching an edge", {Rect(100, 148, 140, 200)}},
      {"a hole nested inside", {Rect(110, 110, 120, 120)}},
      {"a cut across a corner", {Rect(130, 140, 160, 200)}},
      {"a cut across the middle", {Rect(50, 120, 200, 124)}},
      {"a cut covering it", {Rect(0, 0, 400, 400)}},
      {"its own bounds", {rect}},
      {"a cut of no width", {Rect(110, 120, 130, 120)}},
      {"overlapping cuts", {Rect(90, 90, 125, 130), Rect(115, 120, 150, 160)}},
      {"four sides of a frame", {Rect(100, 100, 104, 148), Rect(136, 100, 140, 148), Rect(100, 100, 140, 104),
                                 Rect(100, 144, 140, 148)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FixedRect> pieces;
    RectLessRects(rect, c.cuts, &pieces);
    Handle general = NewRectPath(rect);
    for (const FixedRect& cut : c.cuts) {
      if (cut.right <= cut.left || cut.bottom <= cut.top) continue;
      Handle piece = NewRectPath(cut);
      PathSubtract(general, piece, general);
      FreeHandle(piece);
    }
    Handle joined = NewEmptyPath();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const FixedRect& r = pieces[i];
      EXPECT_TRUE(r.right > r.left && r.bottom > r.top);
      EXPECT_TRUE(r.left >= rect.left && r.right <= rect.right && r.top >= rect.top && r.bottom <= rect.bottom);
      for (std::size_t j = i + 1; j < pieces.size(); ++j) {
        const FixedRect& o = pieces[j];
        EXPECT_FALSE(r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom) << "overlap";
      }
      Handle piece = NewRectPath(r);
      PathUnion(joined, piece, joined);
      FreeHandle(piece);
    }
    EXPECT_EQ(pieces.empty(), IsPathEmpty(&general));
    EXPECT_FALSE(PathExclusiveOr(general, joined, kNoHandle)) << "the same area";
    FreeHandle(general);
    FreeHandle(joined);
  }
}

// A closed polygon: an area.
Handle Area(std::initializer_list<FixedPoint> points) {
  Handle path = NewEmptyPath();
  std::vector<FixedPoint> closed(points);
  closed.push_back(closed.front());
  const int16_t index = PathAddSubPath(path, 0);
  for (const FixedPoint& q : closed) PathInsertPoint(path, index, -1, 0, 0, 0, q.v, q.h, 0, 0);
  return path;
}

// The same points left open: the last does not repeat the first.
Handle Unclosed(std::initializer_list<FixedPoint> points) {
  Handle path = NewEmptyPath();
  AddPolygonSubPath(path, points);
  return path;
}

TEST(RectAnswers, ACornerClearOfRectanglesLeavesTheGeneralDifferenceNotEmpty) {
  const std::vector<FixedRect> boxes = {Rect(100, 100, 140, 148), Rect(100, 154, 140, 202)};
  // A 3 pt stroke, slanted, across both boxes.
  const auto stroke = [](double from, double to) {
    return Area({P(118.5, from), P(121.5, to), P(124.5, to), P(121.5, from)});
  };
  const struct {
    std::string name;
    Handle path;
    std::vector<FixedRect> rects;
    bool clear;
  } cases[] = {
      {"a stroke whose ends lie beyond the boxes", stroke(90, 210), boxes, true},
      {"a stroke within the boxes", stroke(110, 190), boxes, false},
      {"a stroke ending a hair beyond the margin", stroke(99.8, 190), boxes, false},
      {"a stroke ending beyond the margin", stroke(99.5, 190), boxes, true},
      {"a stroke covered by the boxes' union", stroke(110, 190), {Rect(100, 100, 140, 160), Rect(100, 160, 140, 202)},
       false},
      {"a rotated square with one corner out", Area({P(120, 90), P(110, 110), P(120, 130), P(130, 110)}), boxes,
       true},
      {"the same square running the other way, a hole",
       Area({P(120, 90), P(130, 110), P(120, 130), P(110, 110)}), boxes, false},
      {"a rotated square with its corners inside", Area({P(120, 105), P(110, 115), P(120, 125), P(130, 115)}),
       boxes, false},
      {"a sliver of no width", Area({P(120, 90), P(120, 120), P(120, 110)}), boxes, false},
      {"a piece smaller than the margin", Area({P(120, 90), P(120, 90.1), P(120.1, 90.1), P(120.1, 90)}), boxes,
       false},
      {"a straight Bezier rectangle", StraightBezierRect(Rect(110, 90, 130, 120)), boxes, true},
      {"a circle", Circle(120, 90, 10), boxes, false},
      {"a ring whose hole alone has corners out",
       Ring(Rect(95, 95, 145, 207), Rect(97, 97, 143, 205)),
       {Rect(95, 95, 145, 96), Rect(144, 95, 145, 207), Rect(95, 95, 145, 96), Rect(95, 206, 145, 207),
        Rect(95, 95, 96, 207)},
       false},
      {"an open sub-path, which holds no area", Unclosed({P(120, 90), P(110, 110), P(120, 130), P(130, 110)}), boxes,
       false},
      {"a ring with an outer corner out", Ring(Rect(95, 95, 145, 207), Rect(97, 97, 143, 205)), boxes, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool clear = PathHasAnchorClearOf(c.path, c.rects);
    EXPECT_EQ(clear, c.clear);
    if (clear) {
      // Whatever lies within the rectangles, the path less all of them is
      // not empty.
      Handle left = NewEmptyPath();
      PathCopyInto(c.path, left);
      for (const FixedRect& r : c.rects) {
        Handle cut = NewRectPath(r);
        PathSubtract(left, cut, left);
        FreeHandle(cut);
      }
      EXPECT_FALSE(IsPathEmpty(&left));
      FreeHandle(left);
    }
    FreeHandle(c.path);
  }
}

}  // namespace

namespace {

// A line's stroke with a head at its far end: the stroke's four corners and
// a triangle past its end, as one polygon.
Handle HeadedStroke(double v1, double h1, double v2, double h2, double width) {
  const double dv = v2 - v1, dh = h2 - h1, length = std::hypot(dv, dh);
  const double uv = dv / length, uh = dh / length;
  const double ov = -uh * width / 2, oh = uv * width / 2;
  return Polygon({P(v1 + ov, h1 + oh), P(v2 + ov, h2 + oh), P(v2 + 3 * ov, h2 + 3 * oh),
                  P(v2 + uv * 4 * width, h2 + uh * 4 * width), P(v2 - 3 * ov, h2 - 3 * oh), P(v2 - ov, h2 - oh),
                  P(v1 - ov, h1 - oh)});
}

// A half disc: a straight side and a curved one in one Bezier sub-path.
Handle HalfDisc() {
  const double k = 20 * 0.5523;
  Handle path = NewOpenPath();
  AddBezierSubPath(path,
                   {P(110, 130), P(110, 130), P(110, 130 + k), P(130 - k, 150), P(130, 150), P(130 + k, 150),
                    P(150, 130 + k), P(150, 130), P(150, 130), P(110, 130), P(110, 130), P(110, 130)},
                   true);
  return path;
}

}  // namespace

// A path read once answers every rectangle as RectMeetsPathClearly does,
// and every union as RectUnionMeetsPathClearly, at the margin's edges too;
// read again after the path changed in place, it answers for the new path.
TEST(RectAnswers, AReadPathAnswersRectanglesAsTheDirectQuestion) {
  std::uint32_t seed = 777;
  const auto next = [&](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
  };
  const Fixed offsets[] = {0, kClearRectMargin, -kClearRectMargin, kClearRectMargin + 1, kClearRectMargin - 1,
                           -kClearRectMargin - 1, -kClearRectMargin + 1, 2 * kClearRectMargin + 1, 7};
  // Near one of the path's stored values, or anywhere about it.
  const auto around = [&](const std::vector<Fixed>& at) -> Fixed {
    if (next(4) == 0) return static_cast<Fixed>((90 + next(80)) * 65536 + next(65536));
    return at[static_cast<std::size_t>(next(static_cast<int>(at.size())))] + offsets[next(9)];
  };
  const auto stored = [](Handle path, std::vector<Fixed>* vs, std::vector<Fixed>* hs) {
    vs->clear();
    hs->clear();
    PathRecord* record = PathData(path);
    for (int16_t s = 0; s < record->subPathCount; ++s) {
      const SubPathRecord* sp = PathSubPath(path, s);
      for (int32_t k = 0; k < sp->pointCount; ++k) {
        vs->push_back(SubPathPoints(sp)[k].v);
        hs->push_back(SubPathPoints(sp)[k].h);
      }
    }
    if (vs->empty()) {
      vs->push_back(100 * 65536);
      hs->push_back(100 * 65536);
    }
  };
  // More edges than a read path holds: asked directly.
  std::vector<FixedPoint> many;
  for (int k = 0; k < 40; ++k)
    many.push_back(P(130 + 30 * std::sin(k * 0.157), 130 + 30 * std::cos(k * 0.157)));
  const struct {
    std::string name;
    Handle path;
  } cases[] = {
      {"a slanted stroke", Stroke(100, 100, 160, 200, 2)},
      {"a level stroke", Stroke(120, 100, 120, 200, 1)},
      {"a stroke with a head", HeadedStroke(100, 110, 150, 180, 2)},
      {"a quadrilateral polygon", Polygon({P(100, 100), P(104, 160), P(150, 150), P(140, 98)})},
      {"a sliver too thin to hold the margin", Polygon({P(100, 100), P(100.001, 100), P(100.001, 160), P(100, 160)})},
      {"a half disc", HalfDisc()},
      {"a rectangle in straight Bezier form", StraightBezierRect(Rect(110, 110, 140, 150))},
      {"a circle", Circle(130, 130, 20)},
      {"a ring", Ring(Rect(100, 100, 160, 170), Rect(110, 112, 150, 160))},
      {"a polygon of many edges", Polygon(many)},
      {"an empty path", NewEmptyPath()},
  };
  std::vector<Fixed> vs, hs;
  int answered = 0, compared = 0;
  ClearRectPath read;  // (read again for each path and each change)
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 2; ++round) {
      read.Read(c.path);
      FixedRect bounds{};
      GetPathBounds(c.path, &bounds);
      stored(c.path, &vs, &hs);
      std::vector<FixedRect> rects;
      for (int i = 0; i < 400; ++i) {
        Fixed top = around(vs), bottom = around(vs), left = around(hs), right = around(hs);
        if (top > bottom && next(8)) std::swap(top, bottom);
        if (left > right && next(8)) std::swap(left, right);
        if (i % 3 == 0) {
          // A small one, beside an edge or a corner.
          const Fixed side = kClearRectMargin / 2 + next(2 * kClearRectMargin);
          top = around(vs) + (next(2) ? kClearRectMargin : -kClearRectMargin - side);
          left = around(hs) + (next(2) ? kClearRectMargin : -kClearRectMargin - side);
          bottom = top + side;
          right = left + side;
        }
        const FixedRect r{top, left, bottom, right};
        const int direct = RectMeetsPathClearly(r, c.path);
        EXPECT_EQ(read.MeetsRect(r), direct) << "rectangle " << i << " round " << round;
        answered += direct >= 0;
        ++compared;
        rects.push_back(r);
        if (rects.size() == 4 || next(3) == 0) {
          if (!IsPathEmpty(&c.path)) {
            EXPECT_EQ(read.MeetsRectUnion(rects, bounds), RectUnionMeetsPathClearly(rects, c.path, bounds))
                << "union ending at " << i << " round " << round;
          }
          rects.clear();
        }
      }
      // The path changed where it lies: a hole cut from it.
      if (!IsPathEmpty(&c.path)) {
        Handle hole = NewRectPath(Rect(120, 120, 135, 140));
        PathSubtract(c.path, hole, c.path);
        FreeHandle(hole);
      }
    }
    FreeHandle(c.path);
  }
  EXPECT_GT(answered, compared / 3) << "most rectangles are answered, not left unsure";
}
