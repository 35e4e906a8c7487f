#include <gtest/gtest.h>

#include <algorithm>

#include "geometry/lines/line_outline.h"
#include "path_test_support.h"

namespace {

constexpr Fixed Half(double points) { return static_cast<Fixed>(points * 65536.0); }

struct Outline {
  int16_t count;
  FixedPoint p[kLineOutlineCapacity];
};

// A horizontal line from (0, 0) to (0, 100 points), drawn for PostScript
// unless told otherwise so that no pixel minimum applies.
Outline Horizontal(Fixed width, int16_t style, int16_t outputMode = 3) {
  Outline o{};
  LineOutlineInput line{{0, 0}, {0, Pt(100)}, width, style, nullptr, 0x10000, outputMode};
  o.count = LineOutlinePolygon(line, o.p);
  return o;
}

Fixed MaxAcross(const Outline& o) {
  Fixed m = 0;
  for (int i = 0; i < o.count; ++i) m = std::max(m, std::abs(o.p[i].v));
  return m;
}

TEST(LineOutline, TemplatePointCountsAndClosure) {
  const int counts[] = {6, 10, 9, 16, 16, 13};
  for (int16_t style = 0; style <= 5; ++style)
    for (Fixed width : {Pt(1), Pt(6)}) {
      Outline o = Horizontal(width, style);
      EXPECT_EQ(o.count, counts[style]) << style;
      EXPECT_EQ(o.p[o.count - 1], o.p[0]);
    }
  EXPECT_EQ(LineTemplateId(1, Pt(4)), 2);
  EXPECT_EQ(LineTemplateId(1, Pt(6)), 8);
  FixedPoint out[kLineOutlineCapacity];
  EXPECT_EQ(LineOutlinePolygon({{0, 0}, {0, Pt(1)}, Pt(1), 6, nullptr, 0x10000, 3}, out), 0);
}

TEST(LineOutline, OnePointArrowLine) {
  Outline o = Horizontal(Pt(1), kArrowAtEnd);
  // The tip lands on the end point, blunted to one pixel across it; the head
  // is 5.5 points wide.
  EXPECT_EQ(o.p[4].h, Pt(100));
  EXPECT_EQ(o.p[5].h, Pt(100));
  EXPECT_EQ(o.p[4].v, -Half(0.5));
  EXPECT_EQ(o.p[5].v, Half(0.5));
  EXPECT_EQ(o.p[3].v, -Half(2.75));
  EXPECT_EQ(o.p[6].v, Half(2.75));
  // The shaft is exactly one point wide.
  EXPECT_EQ(o.p[1].v, -Half(0.5));
  EXPECT_EQ(o.p[8].v, Half(0.5));
  EXPECT_EQ(MaxAcross(o), Half(2.75));
}

TEST(LineOutline, SixPointLineUsesTheWideTemplates) {
  Outline o = Horizontal(Pt(6), kArrowAtEnd);
  EXPECT_EQ(o.p[4].h, Pt(100));
  EXPECT_EQ(MaxAcross(o), Half(7.5));
  // The neck lies 24 points before the tip, the shaft 6 points wide.
  EXPECT_EQ(o.p[2].h, Pt(76));
  EXPECT_EQ(o.p[2].v, -Pt(3));
  EXPECT_EQ(o.p[7].v, Pt(3));
}

TEST(LineOutline, ArrowheadsAtBothEndsTouchBothPoints) {
  Outline o = Horizontal(Pt(2), kArrowsAtBothEnds);
  EXPECT_EQ(o.p[0].h, 0);
  EXPECT_EQ(o.p[5].h, Pt(100));
  EXPECT_EQ(o.p[5].v + o.p[6].v, 0);
}

TEST(LineOutline, HairlineWidenedToAPixelOnScreenOnly) {
  Outline screen = Horizontal(Pt(0.25), kArrowNone, 0);
  EXPECT_EQ(screen.p[1].v, -Half(0.5));
  EXPECT_EQ(screen.p[3].v, Half(0.5));
  Outline postscript = Horizontal(Pt(0.25), kArrowNone, 3);
  EXPECT_EQ(postscript.p[1].v, -Half(0.125));
  EXPECT_EQ(postscript.p[3].v, Half(0.125));
}

TEST(LineOutline, AcrossIsToTheRightOfTheDirection) {
  // Going down the page, the right-hand side is towards smaller h.
  FixedPoint out[kLineOutlineCapacity];
  int16_t n = LineOutlinePolygon({{0, 0}, {Pt(50), 0}, Pt(4), kArrowNone, nullptr, 0x10000, 3}, out);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(out[1].h, Pt(2));
  EXPECT_EQ(out[3].h, -Pt(2));
  EXPECT_EQ(out[2].v, Pt(50));
}

TEST(LineOutline, FeatherCornersMoveInByAPixel) {
  // Feathers at the end of a 2-point line: the rear corners sit 53 units of
  // 1/24 point across, one pixel nearer the centre line.
  Outline o = Horizontal(Pt(2), kArrowThenFeathers);
  Fixed corner = static_cast<Fixed>(53 * (Pt(2) >> 4) / 3);
  EXPECT_EQ(o.p[6].v, -corner + Pt(1));
  EXPECT_EQ(o.p[8].v, corner - Pt(1));
  EXPECT_EQ(o.p[6].h, Pt(100));
}

}  // namespace
