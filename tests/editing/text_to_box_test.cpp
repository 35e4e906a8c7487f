// Glyph outlines into Bezier contours, and the assembly of a selected line
// into one path with its alerts. FreeType reads the font files itself as the
// referee of the outlines' areas.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../model/item_document_test.h"
#include "editing/text_to_box.h"
#include "geometry/curves/bezier.h"
#include "geometry/paths/path_record.h"
#include "model/item_operations.h"
#include "platform/font_table.h"
#include "platform/memory.h"
#include "system/font/font.h"
#include "ui/alert_answers.h"
#include "ui/pending_error.h"

namespace {

using namespace sys;

constexpr Fixed Pt(double p) { return static_cast<Fixed>(p * 65536); }

struct FontContext {
  DeviceContext dc = NewMemoryContext(0);
  DrawObject font = 0;
  FontContext(const char* face, int32_t height) {
    LogicalFont lf;
    lf.height = height;
    lf.weight = 400;
    std::strncpy(lf.faceName, face, sizeof lf.faceName - 1);
    font = NewFontFromRecord(lf);
    SelectDrawingObject(dc, font);
  }
  ~FontContext() {
    DeleteContext(dc);
    DeleteDrawingObject(font);
  }
};

// Outlines grow upwards; the page's v grows downwards.
const GlyphMatrix kFlip = {kFixedOne, 0, 0, -kFixedOne, 0, 0};

// Area in square points of every closed Bezier sub-path, finely flattened.
double PathArea(Handle path) {
  double area = 0;
  for (int16_t s = 0; s < PathData(path)->subPathCount; ++s) {
    SubPathRecord* sp = PathSubPath(path, s);
    const FixedPoint* p = SubPathPoints(sp);
    for (int32_t k = 1; k + 3 < sp->pointCount; k += 3) {
      BezierCurve c = {p[k], p[k + 1], p[k + 2], p[k + 3]};
      for (int i = 0; i < 64; ++i) {
        FixedPoint a = GetCurvePointAt(c, i * 1024), b = GetCurvePointAt(c, (i + 1) * 1024);
        area += (a.h / 65536.0 * (b.v / 65536.0) - b.h / 65536.0 * (a.v / 65536.0)) / 2;
      }
    }
  }
  return std::fabs(area);
}

// FreeType's own outline of the character at the pixel size, flattened.
struct Flattener {
  double area = 0, x = 0, y = 0;
  void LineTo(double nx, double ny) {
    area += (x * ny - nx * y) / 2;
    x = nx;
    y = ny;
  }
};
double FreeTypeArea(const std::string& path, uint8_t ch, int pixels) {
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) return -1;
  FT_Set_Pixel_Sizes(face, 0, pixels);
  FT_Load_Char(face, ch, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  Flattener f;
  FT_Outline_Funcs funcs = {};
  funcs.move_to = [](const FT_Vector* to, void* u) {
    auto* fl = static_cast<Flattener*>(u);
    fl->x = to->x / 64.0;
    fl->y = to->y / 64.0;
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* u) {
    static_cast<Flattener*>(u)->LineTo(to->x / 64.0, to->y / 64.0);
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
    auto* fl = static_cast<Flattener*>(u);
    double x0 = fl->x, y0 = fl->y, cx = c->x / 64.0, cy = c->y / 64.0, x1 = to->x / 64.0, y1 = to->y / 64.0;
    for (int i = 1; i <= 64; ++i) {
      double t = i / 64.0, m = 1 - t;
      fl->LineTo(m * m * x0 + 2 * m * t * cx + t * t * x1, m * m * y0 + 2 * m * t * cy + t * t * y1);
    }
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    auto* fl = static_cast<Flattener*>(u);
    double x0 = fl->x, y0 = fl->y;
    for (int i = 1; i <= 64; ++i) {
      double t = i / 64.0, m = 1 - t;
      fl->LineTo(m * m * m * x0 + 3 * m * m * t * c1->x / 64.0 + 3 * m * t * t * c2->x / 64.0 + t * t * t * to->x / 64.0,
                 m * m * m * y0 + 3 * m * m * t * c1->y / 64.0 + 3 * m * t * t * c2->y / 64.0 + t * t * t * to->y / 64.0);
    }
    return 0;
  };
  FT_Outline_Decompose(&face->glyph->outline, &funcs, &f);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return std::fabs(f.area);
}

TEST(TextToBox, QuadraticsBecomeCubicsWithTruncatedThirds) {
  GlyphPoint out[4];
  QuadraticToCubic({0, 0}, {10, 20}, {31, 2}, out);
  EXPECT_EQ(out[1].h, 0 / 3 + 20 / 3);
  EXPECT_EQ(out[1].v, 0 + 40 / 3);
  EXPECT_EQ(out[2].h, 31 / 3 + 20 / 3);
  EXPECT_EQ(out[2].v, 2 / 3 + 40 / 3);
  GlyphPoint placed = TransformGlyphPoint(Pt(2), Pt(3), {Pt(2), 0, 0, -kFixedOne, Pt(100), Pt(50)}, Pt(1), 0);
  EXPECT_EQ(placed.h, Pt(105));
  EXPECT_EQ(placed.v, Pt(47));
}

// A native record: a contour from (0, 0) with one spline of three control
// points in a row and its end, then back.
std::vector<uint8_t> ThreeControlsRecord() {
  std::vector<uint8_t> data;
  auto put = [&](const void* p, size_t n) { data.insert(data.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
  GlyphPolygonHeader h;
  h.start = {FixedToFixed16(0), FixedToFixed16(0)};
  GlyphCurveHeader c;
  c.type = kGlyphPrimQSpline;
  c.count = 4;
  PointFx pts[4] = {{FixedToFixed16(Pt(10)), FixedToFixed16(Pt(20))},
                    {FixedToFixed16(Pt(30)), FixedToFixed16(Pt(20))},
                    {FixedToFixed16(Pt(50)), FixedToFixed16(Pt(20))},
                    {FixedToFixed16(Pt(60)), FixedToFixed16(0)}};
  h.cb = uint32_t(sizeof h + sizeof c + sizeof pts);
  put(&h, sizeof h);
  put(&c, sizeof c);
  put(pts, sizeof pts);
  return data;
}

struct Recorded {
  std::vector<std::vector<GlyphPoint>> curves;
  int begins = 0, closes = 0;
};

TEST(TextToBox, ThreeControlsInARowGiveThreeCubicsJoinedAtMidpoints) {
  Recorded r;
  GlyphOutlineCallbacks cb = {
      [](GlyphPoint, void* u) { return ++static_cast<Recorded*>(u)->begins > 0; },
      [](GlyphPoint, void*) { return true; },
      [](GlyphPoint c1, GlyphPoint c2, GlyphPoint p, void* u) {
        static_cast<Recorded*>(u)->curves.push_back({c1, c2, p});
        return true;
      },
      [](void* u) { return ++static_cast<Recorded*>(u)->closes > 0; }};
  const GlyphMatrix identity = {kFixedOne, 0, 0, kFixedOne, 0, 0};
  ASSERT_EQ(WalkNativeGlyphOutline(ThreeControlsRecord(), identity, &r, cb), 0);
  ASSERT_EQ(r.curves.size(), 3u);
  EXPECT_EQ(r.curves[0][2].h, Pt(20));  // between the first and second control
  EXPECT_EQ(r.curves[1][2].h, Pt(40));
  EXPECT_EQ(r.curves[2][2].h, Pt(60));  // the spline's last point
  EXPECT_EQ(r.begins, 1);
  EXPECT_EQ(r.closes, 1);
}

TEST(TextToBox, GlyphPathsAreClosedBezierContours) {
  FontContext fc("DejaVu Sans", -100);
  Handle path = kNoHandle;
  ASSERT_EQ(GlyphToPath(fc.dc, 'O', kFlip, &path), 0);
  ASSERT_EQ(PathData(path)->subPathCount, 2);  // the ring and its counter
  for (int16_t s = 0; s < 2; ++s) {
    SubPathRecord* sp = PathSubPath(path, s);
    EXPECT_EQ(sp->flags, kSubPathBezier);
    EXPECT_EQ(sp->pointCount % 3, 0);
    const FixedPoint* p = SubPathPoints(sp);
    EXPECT_EQ(p[1], p[sp->pointCount - 2]);  // the last triple repeats anchor 0
  }
  EXPECT_EQ(ValidatePathRecord(path), 0);
  FreeHandle(path);
}

TEST(TextToBox, GlyphAreasAgreeWithFreeType) {
  struct Case {
    const char* family;
    const char* what;
  } cases[] = {{"DejaVu Sans", "TrueType"}, {"Nimbus Sans", "Type 1"}};
  for (const Case& c : cases) {
    FontFaceInfo info;
    ASSERT_TRUE(FindFontFace(c.family, false, false, &info)) << c.family;
    FontContext fc(c.family, -200);
    for (uint8_t ch : {'B', 'g', 'O', '&'}) {
      SCOPED_TRACE(std::string(c.what) + " " + char(ch));
      Handle path = kNoHandle;
      ASSERT_EQ(GlyphToPath(fc.dc, ch, kFlip, &path), 0);
      double reference = FreeTypeArea(info.path, ch, 200);
      ASSERT_GT(reference, 0);
      EXPECT_NEAR(PathArea(path), reference, reference * 0.005);
      FreeHandle(path);
    }
  }
}

// The Type 1 rasteriser's outlines come from an em of one unit: the matrix
// carries the size, and its translation moves the finished path.
TEST(TextToBox, Type1OutlinesAreScaledFromTheEmAndMovedToTheOrigin) {
  FontFaceInfo info;
  ASSERT_TRUE(FindFontFace("Nimbus Sans", false, false, &info));
  ASSERT_EQ(info.technology, sys::kFontTechnologyType1);
  FontContext fc("Nimbus Sans", -12);  // the selected size does not matter
  const GlyphMatrix m = {Pt(200), 0, 0, -Pt(200), Pt(30), Pt(400)};
  for (uint8_t ch : {'B', 'g', 'O', '&'}) {
    SCOPED_TRACE(std::string(1, char(ch)));
    Handle path = kNoHandle, flat = kNoHandle;
    ASSERT_EQ(Type1GlyphToPath(fc.dc, ch, m, &path), 0);
    EXPECT_EQ(ValidatePathRecord(path), 0);
    const double reference = FreeTypeArea(info.path, ch, 200);
    EXPECT_NEAR(PathArea(path), reference, reference * 0.005);
    // The same outline as the native records give at the size, moved.
    FontContext sized("Nimbus Sans", -200);
    ASSERT_EQ(GlyphToPath(sized.dc, ch, {kFixedOne, 0, 0, -kFixedOne, Pt(30), Pt(400)}, &flat), 0);
    FixedRect a, b;
    GetPathBounds(path, &a);
    GetPathBounds(flat, &b);
    EXPECT_NEAR(a.top, b.top, Pt(0.02));
    EXPECT_NEAR(a.left, b.left, Pt(0.02));
    EXPECT_NEAR(a.bottom, b.bottom, Pt(0.02));
    EXPECT_NEAR(a.right, b.right, Pt(0.02));
    FreeHandle(path);
    FreeHandle(flat);
  }
  // A space has no contours; a TrueType face is not the rasteriser's.
  Handle path = kNoHandle;
  ASSERT_EQ(Type1GlyphToPath(fc.dc, ' ', m, &path), 0);
  EXPECT_TRUE(IsPathEmpty(&path));
  FreeHandle(path);
  FontContext trueType("DejaVu Sans", -12);
  EXPECT_EQ(Type1GlyphToPath(trueType.dc, 'B', m, &path), -6);
  EXPECT_EQ(path, kNoHandle);
}

TEST(TextToBox, AGlyphWithoutOutlineIsEmpty) {
  FontContext fc("DejaVu Sans", -100);
  for (uint8_t ch : {uint8_t(' '), uint8_t(0xA0)}) {
    Handle path = kNoHandle;
    EXPECT_EQ(GlyphToPath(fc.dc, ch, kFlip, &path), 0) << int(ch);
    ASSERT_NE(path, kNoHandle);
    EXPECT_TRUE(IsPathEmpty(&path));
    FreeHandle(path);
  }
}

TEST(TextToBox, RunningOutOfMemoryFreesThePathOnceAndFails) {
  FontContext fc("DejaVu Sans", -100);
  int32_t live = CountLiveHandles();
  int failures = 0;
  for (int64_t step = 0; step < 200; ++step) {
    Handle path = kNoHandle;
    FailAllocationsAfter(step, 1);
    int16_t r = GlyphToPath(fc.dc, 'B', kFlip, &path);
    StopFailingAllocations();
    if (r == 0) {
      ASSERT_NE(path, kNoHandle);
      FreeHandle(path);
      break;
    }
    EXPECT_EQ(r, -108);
    EXPECT_EQ(path, kNoHandle);
    EXPECT_EQ(CountLiveHandles(), live);
    ++failures;
  }
  EXPECT_GT(failures, 0);
}

// --- a selected line -------------------------------------------------------

struct Scripted {
  TextToBoxSelection selection;
  std::vector<int16_t> alerts;  // codes of error alerts, alert ids of the others
  int16_t answer = kAlertButtonOk;
};
Scripted& Script() {
  static Scripted s;
  return s;
}

class TextToBoxLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    FindFontNumberByName("DejaVu Sans", &font_);
    Script() = Scripted{};
    SetTextToBoxSelectionReader([](TextToBoxSelection* out) {
      *out = Script().selection;
      return true;
    });
    previous_ = SetAlertAnswerHook([](const AlertQuestion& q) -> int16_t {
      Script().alerts.push_back(q.code ? q.code : q.alertId);
      return Script().answer;
    });
  }
  void TearDown() override {
    SetTextToBoxSelectionReader(nullptr);
    SetAlertAnswerHook(previous_);
  }
  TextToBoxCharacter Char(uint8_t ch, double h, uint16_t style = 0) const {
    return {ch, font_, style, 24, kFixedOne, false, 0, {Pt(100), Pt(h)}, false, nullptr, 0, 0, 0, 0, nullptr, nullptr};
  }
  void Line(std::vector<TextToBoxCharacter> chars) {
    Script().selection = {1, 1, 0, 0, true, std::move(chars), {0, 0, Pt(800), Pt(600)}, false, nullptr, kNoHandle};
  }
  double AreaOf(std::vector<TextToBoxCharacter> chars) {
    Line(std::move(chars));
    Handle path = kNoHandle;
    EXPECT_EQ(TextToBoxPath(dc_, &path), 0);
    double a = path ? PathArea(path) : 0;
    if (path) FreeHandle(path);
    return a;
  }
  DeviceContext dc_ = NewScreenInformationContext();
  int16_t font_ = 0;
  AlertAnswerHook previous_ = nullptr;
};

TEST_F(TextToBoxLineTest, RefusedSelectionsAlertAndMakeNoPath) {
  struct Case {
    const char* name;
    int32_t endBox, endLine;
    bool endFound;
    bool onlySpaces;
    int16_t alert;
  } cases[] = {
      {"two boxes", 2, 0, true, false, 155},
      {"two lines", 1, 1, true, false, 154},
      {"end not in a line", 1, 0, false, false, 158},
      {"only spaces", 1, 0, true, true, 159},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script().alerts.clear();
    Line(c.onlySpaces ? std::vector<TextToBoxCharacter>{Char(' ', 10), Char(' ', 20)}
                      : std::vector<TextToBoxCharacter>{Char('A', 10)});
    Script().selection.endBox = c.endBox;
    Script().selection.endLine = c.endLine;
    Script().selection.endFound = c.endFound;
    Handle path = kNoHandle;
    EXPECT_EQ(TextToBoxPath(dc_, &path), c.alert);
    EXPECT_EQ(path, kNoHandle);
    EXPECT_EQ(Script().alerts, std::vector<int16_t>{c.alert});
  }
}

TEST_F(TextToBoxLineTest, StylesOutlinesCannotShowAskFirst) {
  // Underline: the caution; cancelling it makes nothing, OK goes on.
  Line({Char('A', 10, 0x4), Char('B', 30, 0x4)});
  Script().answer = kAlertButtonCancel;
  Handle path = kNoHandle;
  EXPECT_EQ(TextToBoxPath(dc_, &path), -27);
  EXPECT_EQ(path, kNoHandle);
  EXPECT_EQ(Script().alerts, std::vector<int16_t>{513});
  Script().alerts.clear();
  Script().answer = kAlertButtonOk;
  EXPECT_EQ(TextToBoxPath(dc_, &path), 0);
  ASSERT_NE(path, kNoHandle);
  EXPECT_EQ(Script().alerts, std::vector<int16_t>{513});  // once, for the first such character
  EXPECT_EQ(PathData(path)->subPathCount, 2 + 3);          // A with its counter, B with two
  FreeHandle(path);
}

TEST_F(TextToBoxLineTest, SpacesAtTheEndsAreLeftOutAndPageNumbersShowTheirDigits) {
  double a = AreaOf({Char('A', 10)});
  EXPECT_GT(a, 0);
  EXPECT_NEAR(AreaOf({Char(' ', 0), Char('A', 10), Char(' ', 30)}), a, 1e-6);
  double one = AreaOf({Char('1', 10)}), two = AreaOf({Char('2', 10)});
  TextToBoxCharacter number = Char(4, 10);
  number.pageNumber = true;
  number.numberText = "12";
  number.advance = Pt(20);
  EXPECT_NEAR(AreaOf({number}), one + two, (one + two) * 1e-3);
  // Each digit steps by its own advance, not by the first one's.
  const Fixed steps[] = {Pt(10), Pt(50), Pt(5)};
  number.numberText = "111";
  number.numberAdvances = steps;
  Line({number});
  Handle digits = kNoHandle, lastAlone = kNoHandle;
  ASSERT_EQ(TextToBoxPath(dc_, &digits), 0);
  Line({Char('1', 10 + 10 + 50)});
  ASSERT_EQ(TextToBoxPath(dc_, &lastAlone), 0);
  FixedRect b, last;
  GetPathBounds(digits, &b);
  GetPathBounds(lastAlone, &last);
  EXPECT_EQ(b.right, last.right);
  FreeHandle(digits);
  FreeHandle(lastAlone);
  number.numberAdvances = nullptr;
  // A page number with nothing to show ends the conversion before the end.
  number.numberText = "";
  Line({number});
  Handle path = kNoHandle;
  Script().alerts.clear();
  EXPECT_EQ(TextToBoxPath(dc_, &path), 158);
}

TEST_F(TextToBoxLineTest, ThePathIsKeptInsideTheSpread) {
  Line({Char('W', -15)});  // its left side before the spread's left edge
  Handle path = kNoHandle;
  ASSERT_EQ(TextToBoxPath(dc_, &path), 0);
  FixedRect b;
  GetPathBounds(path, &b);
  EXPECT_EQ(b.left, 0);
  EXPECT_GE(b.top, 0);
  FreeHandle(path);
  // Larger than the spread: refused.
  Line({Char('W', 10)});
  Script().selection.spreadRect = {0, 0, Pt(5), Pt(5)};
  Script().alerts.clear();
  EXPECT_EQ(TextToBoxPath(dc_, &path), 158);
}

class TextToBoxDocumentTest : public ItemDocumentTest {
 protected:
  void SetUp() override {
    ItemDocumentTest::SetUp();
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    FindFontNumberByName("DejaVu Sans", &font_);
    text_ = AddBox(spread, kItemTextBox, {Pt(50), Pt(50), Pt(150), Pt(300)});
    Script() = Scripted{};
    TextToBoxCharacter a = {'A', font_, 0x4, 24, kFixedOne, false, 0, {Pt(100), Pt(60)}, false, nullptr, 0, 0, 0, 0, nullptr, nullptr};
    TextToBoxCharacter b = a;
    b.character = 'B';
    b.position.h = Pt(80);
    Script().selection = {1, 1, 0, 0, true, {a, b}, {0, 0, Pt(800), Pt(600)}, false, text_, kNoHandle};
    SetTextToBoxSelectionReader([](TextToBoxSelection* out) {
      *out = Script().selection;
      return true;
    });
    previous_ = SetAlertAnswerHook([](const AlertQuestion& q) -> int16_t {
      Script().alerts.push_back(q.code ? q.code : q.alertId);
      return Script().answer;
    });
  }
  void TearDown() override {
    SetTextToBoxSelectionReader(nullptr);
    SetAlertAnswerHook(previous_);
    ItemDocumentTest::TearDown();
  }
  DeviceContext dc_ = NewScreenInformationContext();
  int16_t font_ = 0;
  ItemRecord* text_ = nullptr;
  AlertAnswerHook previous_ = nullptr;
};

TEST_F(TextToBoxDocumentTest, ABoxThatCannotBeMadeIsReported) {
  // Without its text box the selection has nowhere to put the box.
  Script().selection.textBox = nullptr;
  ItemRecord* made = text_;
  EXPECT_EQ(TextToBox(dc_, false, &made), -108);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(Script().alerts, (std::vector<int16_t>{513, -108}));  // after the caution for the underline
  EXPECT_EQ(ItemAt(spread->next), text_);
}

TEST_F(TextToBoxDocumentTest, TheLineBecomesAPictureBoxUnlessTheCautionIsCancelled) {
  Script().answer = kAlertButtonCancel;
  EXPECT_EQ(TextToBox(dc_, false), -27);
  EXPECT_EQ(ItemAt(spread->next), text_) << "cancelling makes no box";
  Script().answer = kAlertButtonOk;
  ASSERT_EQ(TextToBox(dc_, false), 0);
  // In front of the text box, which would hide it.
  ItemRecord* box = ItemAt(spread->next);
  ASSERT_NE(box, text_);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ItemAt(box->next), text_);
  EXPECT_EQ(box, CurrentItem);
  EXPECT_EQ(box->kind, kItemPictureBox);
  EXPECT_EQ(box->shape, kShapePathBox);
  EXPECT_EQ(box->runaroundType, 0);
  EXPECT_GT(PathArea(box->geometry.path), 0);
  // Anchored, the box is made for the text layer to anchor: not placed, not current.
  ItemRecord* anchored = nullptr;
  ASSERT_EQ(TextToBox(dc_, true, &anchored), 0);
  ASSERT_NE(anchored, nullptr);
  EXPECT_EQ(ItemAt(spread->next), box);
  EXPECT_EQ(ItemAt(text_->next), nullptr);
  EXPECT_EQ(CurrentItem, box);
  DisposeItem(anchored, false);
}

}  // namespace
