#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "tests/program_resources.h"
#include "geometry/stroke/dash_stripe.h"

namespace {

constexpr Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0); }

class DashStyles : public ::testing::Test {
 protected:
  void SetUp() override { list_ = test_resources::DefaultDashStyles(); }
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
  ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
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

  g_documentList = test_resources::DefaultDashStyles();
  SetDashStyleListProvider([] { return g_documentList; });
  EXPECT_FALSE(AcquireDashStyleList(&list));
  EXPECT_EQ(list, g_documentList);
  EXPECT_EQ(DefaultDashStyleListUseCount(), 0);
  SetDashStyleListProvider(nullptr);
  FreeHandle(g_documentList);
}

// Without a document the default list is LNDF 1 as the resource chain finds
// it (the preferences file's copy first); the program's own copy is the
// factory list.
TEST(DashStyleLists, TheDefaultsComeThroughTheResourceChain) {
  ASSERT_TRUE(test_resources::ReopenProgramResources());
  const std::string path = std::string(VENNAR_TEST_OUTPUT_DIR) + "/dash_defaults_overlay";
  std::remove(path.c_str());
  ASSERT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
  std::int16_t overlay = 0;
  ASSERT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &overlay), kResourceOk);
  Handle own = NewDashStyleList(true);
  ASSERT_NE(own, kNoHandle);
  static_cast<DashStyleRecord*>(DerefHandle(own))[1].name[0] = 'X';  // "Xotted"
  const std::int16_t previous = GetCurrentResourceFile();
  SetCurrentResourceFile(overlay);
  AddResource(own, MakeFourCharCode("LNDF"), 1, "");
  ASSERT_EQ(GetResourceError(), kResourceOk);
  SetCurrentResourceFile(previous);

  Handle list = kNoHandle;
  ASSERT_TRUE(AcquireDashStyleList(&list));
  DashStyleRecord r{};
  EXPECT_TRUE(FindDashStyleByName("Xotted", &r, list)) << "the newer file's copy wins";
  ReleaseDashStyleList(list);
  Handle factory = NewDashStyleList(true);
  EXPECT_TRUE(FindDashStyleByName("Dotted", &r, factory)) << "the program's own";
  FreeHandle(factory);
  // A new list holds record 0 of the current one.
  Handle single = NewDashStyleList(false);
  ASSERT_EQ(CountDashStyles(single), 1);
  EXPECT_STREQ(static_cast<DashStyleRecord*>(DerefHandle(single))->name, "Solid");
  FreeHandle(single);
  CloseResourceFile(overlay);
  ASSERT_TRUE(test_resources::ReopenProgramResources());
}

std::vector<uint8_t> Bytes(Handle list) {
  const auto* p = static_cast<const uint8_t*>(DerefHandle(list));
  return std::vector<uint8_t>(p, p + GetHandleSize(list));
}

DashStyleRecord Stripe(const char* name, std::initializer_list<Fixed> segments) {
  DashStyleRecord r{};
  r.kind = kStripeKind;
  for (Fixed s : segments) r.segments[r.count++] = s;
  std::strcpy(r.name, name);
  r.patternLength = Pt(1);
  return r;
}

TEST_F(DashStyles, AddingGivesANewIdAndSortedPlace) {
  DashStyleRecord r = Stripe("Quad", {Pt(0.25), Pt(0.25), Pt(0.25), Pt(0.25)});
  r.id = 0xFFFF;
  ASSERT_EQ(AddDashStyle(&r, list_), 0);
  // Ids 0-10 are taken: the largest free one of 0..count+1 is 12.
  EXPECT_EQ(r.id, 12);
  EXPECT_EQ(r.added, 1);
  ASSERT_EQ(CountDashStyles(list_), 12);
  DashStyleRecord at{};
  // Among the stripes by name: Double, Quad, Thick-Thin ...
  ASSERT_TRUE(GetDashStyleAt(6, &at, list_));
  EXPECT_STREQ(at.name, "Quad");
  DashStyleRecord found{};
  EXPECT_TRUE(FindDashStyleByName("QUAD", &found, list_));
  EXPECT_EQ(found.id, 12);

  // An invalid record changes nothing.
  const std::vector<uint8_t> before = Bytes(list_);
  DashStyleRecord bad = Stripe("Bad", {Pt(0.5)});
  EXPECT_EQ(AddDashStyle(&bad, list_), -1);
  EXPECT_EQ(Bytes(list_), before);
}

TEST_F(DashStyles, AssigningIdsOnTheDefaults) {
  DashStyleRecord r{};
  AssignNewDashStyleId(list_, &r);
  EXPECT_EQ(r.id, 12);
  ASSERT_TRUE(DeleteDashStyle(3, list_));
  AssignNewDashStyleId(list_, &r);
  EXPECT_EQ(r.id, 11);  // 0..count+1 is now 0..11
}

TEST_F(DashStyles, AFullListRefusesAndStaysAsItWas) {
  ASSERT_TRUE(ResizeHandle(list_, kDashStyleListLimit * static_cast<int32_t>(sizeof(DashStyleRecord))));
  auto* records = static_cast<DashStyleRecord*>(DerefHandle(list_));
  for (int i = 11; i < kDashStyleListLimit; ++i) {
    records[i] = records[5];
    records[i].id = static_cast<uint16_t>(i);
  }
  const std::vector<uint8_t> before = Bytes(list_);
  DashStyleRecord r = Stripe("One more", {Pt(1)});
  EXPECT_EQ(AddDashStyle(&r, list_), kDashStyleListFull);
  EXPECT_EQ(Bytes(list_), before);
}

TEST_F(DashStyles, DeletingAndReplacing) {
  EXPECT_FALSE(DeleteDashStyle(0, list_));
  EXPECT_FALSE(DeleteDashStyle(40, list_));
  EXPECT_FALSE(ReplaceDashStyle(0, Style(1), list_));
  EXPECT_FALSE(ReplaceDashStyle(40, Style(1), list_));
  ASSERT_TRUE(DeleteDashStyle(1, list_));
  EXPECT_EQ(CountDashStyles(list_), 10);
  EXPECT_EQ(FindDashStyleById(list_, 1), nullptr);
  // A renamed style moves to its sorted place and keeps its id.
  DashStyleRecord renamed = Style(10);
  std::strcpy(renamed.name, "Awning");
  ASSERT_TRUE(ReplaceDashStyle(10, renamed, list_));
  DashStyleRecord first{};
  ASSERT_TRUE(GetDashStyleAt(4, &first, list_));  // Solid, Dotted 2, Dash Dot, All Dots, then stripes
  EXPECT_STREQ(first.name, "Awning");
  EXPECT_EQ(first.id, 10);
  EXPECT_EQ(CountDashStyles(list_), 10);
}

TEST_F(DashStyles, SortingKeepsIdsAndPutsDashesFirst) {
  SortDashStyles(list_);
  const int n = CountDashStyles(list_);
  ASSERT_EQ(n, 11);
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    DashStyleRecord r{};
    ASSERT_TRUE(GetDashStyleAt(i, &r, list_));
    names.push_back(r.name);
    EXPECT_EQ(r.kind, i < 5 ? kDashKind : kStripeKind) << r.name;
    EXPECT_EQ(Style(r.id).kind, r.kind);
    EXPECT_STREQ(Style(r.id).name, r.name);  // the id still names the same record
  }
  const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  EXPECT_LT(at("Dotted"), at("Dotted 2"));
  EXPECT_LT(at("All Dots"), at("Dash Dot"));
  EXPECT_LT(at("Thick-Thin"), at("Thick-Thin-Thick"));

  // Names in the system's word order, not by their bytes: "double" before
  // "Thin-Thick", whatever the case of their first letters.
  auto* records = static_cast<DashStyleRecord*>(DerefHandle(list_));
  std::strcpy(records[5].name, "double");
  SortDashStyles(list_);
  DashStyleRecord first{};
  ASSERT_TRUE(GetDashStyleAt(5, &first, list_));
  EXPECT_STREQ(first.name, "double");
}

TEST(DashStyleEdits, RemovingZeroSegments) {
  struct Case {
    const char* name;
    uint16_t cap;
    std::vector<Fixed> in, out;
  } cases[] = {
      {"a round dot stays", kRoundCap, {0, Pt(1)}, {0, Pt(1)}},
      {"a butted zero joins its neighbours", kButtedCap, {0x5000, 0, 0x3000, 0x8000}, {0x8000, 0x8000}},
      {"a zero pair goes", kRoundCap, {Pt(0.5), 0, 0, Pt(0.5)}, {Pt(0.5), Pt(0.5)}},
      {"one segment left is solid", kButtedCap, {Pt(0.5), 0, Pt(0.5)}, {}},
  };
  for (const Case& c : cases) {
    DashStyleRecord r{};
    r.endcapStyle = c.cap;
    for (Fixed s : c.in) r.segments[r.count++] = s;
    RemoveZeroSegments(&r);
    ASSERT_EQ(r.count, static_cast<int16_t>(c.out.size())) << c.name;
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(r.segments[i], c.out[i]) << c.name << " " << i;
    for (int i = r.count; i < kDashStyleMaxSegments; ++i) EXPECT_EQ(r.segments[i], 0) << c.name;
  }
}

// A document's record may claim more segments than it holds: no walk
// leaves the record.
TEST(DashStyleEdits, DamagedCountsStayInsideTheRecord) {
  for (int16_t count : {int16_t{43}, int16_t{200}, int16_t{-5}, int16_t{32767}}) {
    DashStyleRecord r{};
    for (int i = 0; i < kDashStyleMaxSegments; ++i) r.segments[i] = Pt(0.1);
    r.count = count;
    r.patternLength = Pt(4);
    r.endcapStyle = kRoundCap;
    EXPECT_FALSE(IsDashStyleValid(r));
    for (uint8_t proportional : {uint8_t{0}, uint8_t{1}}) {
      DashStyleRecord copy = r;
      copy.proportional = proportional;
      FitDashStyleToPixels(&copy, Pt(3), Pt(1));
      EXPECT_LE(copy.count, kDashStyleMaxSegments);
      copy = r;
      copy.proportional = proportional;
      CloseNarrowDashGaps(&copy, Pt(3), Pt(1));
      StretchDashStyle(&copy, Pt(2), Pt(1));
      int32_t drawn = 0;
      FitDashStyleToLength(&copy, Pt(50), Pt(1), 1, &drawn);
      EXPECT_LE(copy.count, kDashStyleMaxSegments);
      RemoveZeroSegments(&copy);
      IsDotPattern(&r, Pt(2));
    }
  }
}

}  // namespace
