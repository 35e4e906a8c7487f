#include <gtest/gtest.h>

#include <cstring>

#include "geometry/stroke/dash_stripe.h"

namespace {

constexpr Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0); }

class DashStyles : public ::testing::Test {
 protected:
  void SetUp() override { list_ = NewDefaultDashStyleList(); }
  void TearDown() override { FreeHandle(list_); }
  DashStyleRecord Style(uint16_t id) {
    DashStyleRecord r{};
    EXPECT_TRUE(GetDashStyle(id, &r, list_)) << id;
    return r;
  }
  Handle list_ = kNoHandle;
};

TEST_F(DashStyles, DefaultListAndLookups) {
  ASSERT_EQ(CountDashStyles(list_), 11);
  const char* names[] = {"Solid",  "Dotted",     "Dotted 2",        "Dash Dot",         "All Dots", "Double",
                         "Thin-Thick", "Thick-Thin", "Thin-Thick-Thin", "Thick-Thin-Thick", "Triple"};
  for (uint16_t id = 0; id < 11; ++id) {
    DashStyleRecord r = Style(id);
    EXPECT_STREQ(r.name, names[id]);
    EXPECT_EQ(r.kind, id >= 5 ? kStripeKind : kDashKind);
    EXPECT_TRUE(IsDashStyleValid(r)) << names[id];
  }
  EXPECT_EQ(FindDashStyleById(list_, 11), nullptr);
  DashStyleRecord r{};
  EXPECT_FALSE(GetDashStyleAt(11, &r, list_));
  ASSERT_TRUE(GetDashStyleAt(4, &r, list_));
  EXPECT_EQ(r.endcapStyle, kRoundCap);
}

TEST_F(DashStyles, SegmentLengthsForALineWidth) {
  DashStyleRecord dotted = Style(1);
  // Dashes of three widths and gaps of two.
  EXPECT_NEAR(GetDashSegmentLength(dotted, 0, Pt(2)), Pt(6), 8);
  EXPECT_NEAR(GetDashSegmentLength(dotted, 1, Pt(2)), Pt(4), 8);
  // A zero-length dot still has the shortest drawn length.
  EXPECT_EQ(GetDashSegmentLength(Style(4), 0, Pt(10)), 64);
  DashStyleRecord absolute{};
  absolute.count = 2;
  absolute.segments[0] = Pt(3);
  absolute.segments[1] = 0;
  absolute.patternLength = Pt(3);
  EXPECT_EQ(GetDashSegmentLength(absolute, 0, Pt(10)), Pt(3));
  EXPECT_EQ(GetDashSegmentLength(absolute, 1, Pt(10)), 64);
}

TEST(DashStyleValidation, Cases) {
  auto dash = [](std::initializer_list<Fixed> segments, Fixed pattern, uint8_t proportional, uint8_t kind) {
    DashStyleRecord r{};
    for (Fixed s : segments) r.segments[r.count++] = s;
    r.patternLength = pattern;
    r.proportional = proportional;
    r.kind = kind;
    return r;
  };
  DashStyleRecord solidWithJunk = dash({Pt(7)}, Pt(1), 1, kDashKind);
  solidWithJunk.count = 0;
  DashStyleRecord twelve = dash({}, Pt(1), 1, kDashKind);
  twelve.count = 12;
  twelve.segments[0] = Pt(1);
  DashStyleRecord stripe42 = dash({}, Pt(1), 0, kStripeKind);
  stripe42.count = 42;
  stripe42.segments[0] = Pt(1);
  DashStyleRecord negative = dash({}, Pt(1), 1, kDashKind);
  negative.count = -1;
  struct Case {
    const char* name;
    DashStyleRecord record;
    bool valid;
  } cases[] = {
      {"count 0 with any values", solidWithJunk, true},
      {"dash of 12 segments", twelve, false},
      {"stripe of 42 segments", stripe42, false},
      {"negative count", negative, false},
      {"absolute, 16 units over", dash({Pt(3), Pt(2) + 16}, Pt(5), 0, kDashKind), true},
      {"absolute, within 1/4096", dash({Pt(300), Pt(200) + 100}, Pt(500), 0, kDashKind), true},
      {"absolute, off by more", dash({Pt(3), Pt(2) + 100}, Pt(5), 0, kDashKind), false},
      {"proportional, not 1.0", dash({0x8000, 0x7000}, Pt(5), 1, kDashKind), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDashStyleValid(c.record), c.valid) << c.name;
}

TEST_F(DashStyles, FittingToPixels) {
  // Three stripe segments on two pixels: the pattern is drawn solid.
  DashStyleRecord d = Style(5);
  FitDashStyleToPixels(&d, Pt(2), Pt(1));
  EXPECT_EQ(d.count, 1);
  // Stretching styles are left as they are.
  DashStyleRecord dotted = Style(1), copy = dotted;
  FitDashStyleToPixels(&copy, Pt(0.3), Pt(1));
  EXPECT_EQ(std::memcmp(&dotted, &copy, sizeof copy), 0);
  // Halves of a five-pixel pattern become two and three whole pixels that
  // still add up to the whole.
  DashStyleRecord halves = dotted;
  halves.stretchToCorners = 0;
  halves.segments[0] = halves.segments[1] = 0x8000;
  FitDashStyleToPixels(&halves, Pt(1), Pt(1));
  ASSERT_EQ(halves.count, 2);
  EXPECT_EQ(halves.segments[0] % (0x10000 / 5), 0);
  EXPECT_EQ(halves.segments[0] + halves.segments[1], 0x10000);
  EXPECT_NEAR(halves.segments[1], 0x10000 * 3 / 5, 2);
  // A pattern on at most one pixel is solid.
  DashStyleRecord tiny = halves;
  tiny.patternLength = Pt(1);
  FitDashStyleToPixels(&tiny, Pt(1), Pt(1));
  EXPECT_EQ(tiny.count, 1);
}

TEST_F(DashStyles, NarrowGapsClosedByCaps) {
  DashStyleRecord dotted = Style(1), copy = dotted;
  CloseNarrowDashGaps(&copy, Pt(4), Pt(1));  // butted: nothing to close
  EXPECT_EQ(std::memcmp(&dotted, &copy, sizeof copy), 0);
  for (double width : {0.25, 1.0, 8.0, 30.0}) {
    DashStyleRecord dots = Style(4);
    CloseNarrowDashGaps(&dots, Pt(width), Pt(1));
    EXPECT_EQ(dots.count, 2) << width;
  }
  // Round caps on a 2-point line cover gaps of half a point.
  DashStyleRecord r{};
  Fixed segments[] = {Pt(5), Pt(0.5), Pt(5), Pt(0.5)};
  for (Fixed s : segments) r.segments[r.count++] = s;
  r.patternLength = Pt(11);
  r.endcapStyle = kRoundCap;
  CloseNarrowDashGaps(&r, Pt(2), Pt(1));
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.segments[0], Pt(11));
  EXPECT_EQ(r.segments[1], 0);
}

TEST_F(DashStyles, FittingToAPathLength) {
  DashStyleRecord dotted = Style(1);
  int32_t drawn = 0;
  // A 23-point path at width 1: the final gap plus four patterns, stretched.
  FitDashStyleToLength(&dotted, Pt(23), Pt(1), 1, &drawn);
  EXPECT_EQ(drawn, 9);
  double pattern = dotted.patternLength / 65536.0;
  EXPECT_NEAR(pattern * (4 + 0x6666 / 65536.0), 23.0, 0.01);
  // Shorter than the tail: the pattern shrinks instead.
  DashStyleRecord shrunk = Style(1);
  FitDashStyleToLength(&shrunk, Pt(1), Pt(1), 1, &drawn);
  EXPECT_EQ(drawn, 1);
  EXPECT_NEAR(shrunk.patternLength / 65536.0 * 0x6666 / 65536.0, 1.0, 0.01);
  // Solid and stripes are left alone.
  DashStyleRecord solid = Style(0), stripe = Style(5);
  FitDashStyleToLength(&solid, Pt(23), Pt(1), 1, &drawn);
  FitDashStyleToLength(&stripe, Pt(23), Pt(1), 1, &drawn);
  EXPECT_EQ(solid.patternLength, Pt(1));
  EXPECT_EQ(stripe.patternLength, Pt(1));
}

TEST_F(DashStyles, DotPatterns) {
  DashStyleRecord dots = Style(4), dotted = Style(1);
  for (double width : {0.5, 4.0, 40.0}) {
    EXPECT_TRUE(IsDotPattern(&dots, Pt(width)));
    EXPECT_FALSE(IsDotPattern(&dotted, Pt(width)));
  }
  EXPECT_FALSE(IsDotPattern(nullptr, Pt(1)));
}

Handle g_documentList = kNoHandle;

TEST(DashStyleLists, BorrowingTheDefaultList) {
  Handle list = kNoHandle;
  ASSERT_TRUE(AcquireDashStyleList(&list));
  EXPECT_EQ(DefaultDashStyleListUseCount(), 1);
  EXPECT_NE(FindDashStyleById(list, 5), nullptr);
  // Lookups without a list borrow it for the call.
  DashStyleRecord r{};
  EXPECT_TRUE(GetDashStyle(1, &r, kNoHandle));
  EXPECT_EQ(DefaultDashStyleListUseCount(), 1);
  ReleaseDashStyleList(list);
  EXPECT_EQ(DefaultDashStyleListUseCount(), 0);

  g_documentList = NewDefaultDashStyleList();
  SetDashStyleListProvider([] { return g_documentList; });
  EXPECT_FALSE(AcquireDashStyleList(&list));
  EXPECT_EQ(list, g_documentList);
  EXPECT_EQ(DefaultDashStyleListUseCount(), 0);
  SetDashStyleListProvider(nullptr);
  FreeHandle(g_documentList);
}

}  // namespace
