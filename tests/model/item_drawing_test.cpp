// Items drawn on the headless display at two view scales: boxes of every
// shape with frames, lines with arrowheads and dashes, a selected item's
// outline and handles. The images are saved as PNG for people to look at
// and compared exactly with the golden images kept beside this test as runs
// of equal pixels, one "count rrggbb" line each (set VENNAR_UPDATE_GOLDENS=1
// to write them anew after a deliberate change).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_record.h"
#include "item_document_test.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_regions.h"
#include "model/item_services.h"
#include "model/item_shapes.h"
#include "model/line_drawing.h"
#include "model/path_point_marks.h"
#include "model/view_state.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "tests/program_resources.h"
#include "system/display/display.h"
#include "system/display/surface.h"
#include "system/window/window.h"

namespace {

constexpr int kWidth = 640, kHeight = 400;

class ItemDrawingTest : public ItemDocumentTest {
 protected:
  void SetUp() override {
    ItemDocumentTest::SetUp();
    // Lines and frames are drawn with the document's dashes and stripes.
    if (CurrentDocument->dashStyles == kNoHandle) CurrentDocument->dashStyles = test_resources::DefaultDashStyles();
    ASSERT_NE(CurrentDocument->dashStyles, kNoHandle);
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::ResetWindowSystem();
    SetSimulatedScreenFormat(32, false);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    sys::WindowClass wc;
    wc.name = "VennarItems";
    wc.procedure = sys::DefaultWindowProcedure;
    wc.background = sys::ClassBackground::Color(0x00FFFFFF);
    sys::RegisterWindowClass(wc);
    window = sys::CreateWindowWithClass(0, "VennarItems", "", sys::kStyleVisible, 0, 0, kWidth, kHeight, 0, 0, 0,
                                        nullptr);
    ASSERT_NE(window, 0u);
    sys::UpdateWindow(window);
    OpenWindowPort(&port, window);
    EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
  }
  void TearDown() override {
    SetCurrentPort(&port);
    CloseGraphicsPort(&port);
    sys::DestroyWindow(window);
    sys::ResetWindowSystem();
    ItemDocumentTest::TearDown();
  }

  ItemRecord* Box(std::uint8_t shape, double top, double left, double bottom, double right) {
    ItemRecord* item = AddBox(spread, kItemPlain, {Pt(top - 1), Pt(left - 1), Pt(bottom + 1), Pt(right + 1)});
    item->shape = shape;
    item->frameWidth = Pt(2);
    item->frameColor = 1;
    item->frameShade = static_cast<std::uint32_t>(kFixedOne);
    item->cornerRadius = Pt(14);
    return item;
  }
  ItemRecord* Line(double v1, double h1, double v2, double h2, double width, int arrows, std::uint16_t style) {
    ItemRecord* item = AddBox(spread, kItemPlain, {});
    item->shape = kShapeLine;
    item->geometry.ends[0] = {Pt(v1), Pt(h1)};
    item->geometry.ends[1] = {Pt(v2), Pt(h2)};
    item->frameWidth = Pt(width);
    item->frameColor = 1;
    item->frameShade = static_cast<std::uint32_t>(kFixedOne);
    item->lineFlags = static_cast<std::uint8_t>(arrows << 2);
    item->frameStyle = style;
    return item;
  }

  // The page: boxes of every shape in a row, lines below, one selected.
  void DrawPage() {
    std::vector<ItemRecord*> boxes;
    const std::uint8_t shapes[] = {kShapeRectangle, kShapeRoundedRect, kShapeConcaveRect, kShapeBevelledRect,
                                   kShapeOval};
    double left = 10;
    for (std::uint8_t shape : shapes) {
      boxes.push_back(Box(shape, 10, left, 50, left + 40));
      left += 50;
    }
    ItemRecord* path = Box(kShapePathBox, 0, 0, 0, 0);
    Handle own = NewEmptyPath();
    const FixedPoint triangle[] = {{Pt(50), Pt(260)}, {Pt(10), Pt(280)}, {Pt(50), Pt(300)}, {Pt(50), Pt(260)}};
    PathAddSubPathWithPoints(own, triangle, 4, 4, 0, 0);
    PathData(own)->flags |= kPathClosed;
    UpdatePathBounds(own);
    SetItemPath(path, own);
    boxes.push_back(path);
    ItemRecord* rotated = Box(kShapeRectangle, 70, 20, 100, 80);
    SetItemAngle(rotated, IntToFixed(20));
    ItemRecord* striped = Box(kShapeRectangle, 70, 110, 100, 170);
    striped->frameWidth = Pt(6);
    striped->frameStyle = 5;  // Double
    boxes.push_back(rotated);
    boxes.push_back(striped);
    for (ItemRecord* box : boxes) DrawItemFrame(box);

    std::vector<ItemRecord*> lines = {
        Line(120, 10, 120, 150, 2, 1, 0),   // arrowhead at the end
        Line(135, 10, 135, 150, 0, 0, 0),   // hairline
        Line(150, 10, 150, 150, 3, 5, 0),   // arrowheads at both ends
        Line(165, 10, 185, 150, 2, 0, 3),   // Dash Dot
        Line(180, 10, 180, 150, 1, 0, 1),   // Dotted, thin
    };
    for (ItemRecord* line : lines) DrawLineItem(line);

    // The selected item with its handles.
    ItemRecord* selected = Box(kShapeOval, 120, 190, 180, 290);
    DrawItemFrame(selected);
    CurrentDocument->currentItem = RefOf(selected);
    CurrentDocument->settings.hitBytes[0] = 6;  // handle size in pixels
    DrawItemHandles(nullptr, true);
  }

  std::vector<std::uint32_t> Pixels() {
    std::vector<std::uint32_t> out;
    out.reserve(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) out.push_back(sys::GetSurfacePixel(window, x, y) & 0xFFFFFF);
    return out;
  }

  // Saves the image for people and compares it with the golden one.
  void CheckGolden(const std::string& name) {
    const std::filesystem::path out = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "geometry_items";
    std::filesystem::create_directories(out);
    ASSERT_TRUE(sys::SaveWindowAsPng(window, (out / (name + ".png")).string()));
    const std::vector<std::uint32_t> pixels = Pixels();
    const std::filesystem::path golden = std::filesystem::path(VENNAR_TEST_FIXTURES_DIR) / (name + ".runs");
    std::vector<std::pair<int, std::uint32_t>> runs;
    for (std::uint32_t p : pixels) {
      if (!runs.empty() && runs.back().second == p) runs.back().first++;
      else runs.push_back({1, p});
    }
    if (std::getenv("VENNAR_UPDATE_GOLDENS")) {
      std::ofstream file(golden);
      char line[32];
      for (const auto& [count, p] : runs) {
        std::snprintf(line, sizeof line, "%d %06x\n", count, p);
        file << line;
      }
      return;
    }
    std::ifstream file(golden);
    ASSERT_TRUE(file) << "no golden image " << golden;
    std::vector<std::uint32_t> expected;
    int count = 0;
    std::string colour;
    while (file >> count >> colour) expected.insert(expected.end(), count, std::stoul(colour, nullptr, 16));
    ASSERT_EQ(expected.size(), pixels.size());
    int differing = 0, first = -1;
    for (std::size_t i = 0; i < pixels.size(); ++i)
      if (pixels[i] != expected[i]) {
        if (first < 0) first = static_cast<int>(i);
        ++differing;
      }
    EXPECT_EQ(differing, 0) << name << ": first difference at x " << first % kWidth << ", y " << first / kWidth;
  }

  sys::WindowHandle window = 0;
  GraphicsPort port{};
};

TEST_F(ItemDrawingTest, ShapesFramesLinesAndHandlesAtFullScale) {
  ScopedItemViewScale scale(kFixedOne);
  DrawPage();
  // Spot checks that hold whatever the golden: a frame is drawn in black
  // on the box's edge, the inside stays white.
  EXPECT_EQ(sys::GetSurfacePixel(window, 30, 10), 0x000000u);
  EXPECT_EQ(sys::GetSurfacePixel(window, 30, 30), 0xFFFFFFu);
  EXPECT_EQ(sys::GetSurfacePixel(window, 80, 120), 0x000000u);  // the arrowed line's shaft
  CheckGolden("items_scale_100");
}

TEST_F(ItemDrawingTest, TheSamePageAtTwiceTheScaleCoversTwiceTheSize) {
  ScopedItemViewScale scale(2 * kFixedOne);
  DrawPage();
  // The rectangle's top edge at 10 pt lies at pixel 2 * (10 - 1) + 1 = 19.
  EXPECT_EQ(sys::GetSurfacePixel(window, 50, 19), 0x000000u);
  EXPECT_EQ(sys::GetSurfacePixel(window, 50, 40), 0xFFFFFFu);
  CheckGolden("items_scale_200");
}

// Counts the pixels of a colour in a rectangle of the window.
int CountPixels(sys::WindowHandle window, int left, int top, int right, int bottom, std::uint32_t colour) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += (sys::GetSurfacePixel(window, x, y) & 0xFFFFFF) == colour;
  return n;
}

bool IsGrey(std::uint32_t pixel) {
  pixel &= 0xFFFFFF;
  return pixel != 0xFFFFFF && pixel != 0 && (pixel & 0xFF) == ((pixel >> 8) & 0xFF);
}

TEST_F(ItemDrawingTest, AnInvisibleLineShowsInGreyWhileSelectedOrWhileTheGuidesAreShown) {
  ItemRecord* line = Line(20, 10, 20, 100, 0, 0, 0);
  line->lineFlags |= kLineColorNone;
  struct Case {
    bool selected, guides, keptOutside, shown;
  };
  const Case cases[] = {
      {false, false, false, false}, {true, false, false, true}, {false, true, false, true},
      {false, true, true, false},   {true, true, true, true},
  };
  for (const Case& c : cases) {
    EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
    CurrentDocument->currentItem = c.selected ? RefOf(line) : 0;
    CurrentDocument->settings.displayFlags = c.guides ? kViewGuidesShown : 0;
    line->flags = c.keptOutside ? kItemFlagUnlinked : 0;
    DrawLineItem(line);
    const std::string name = std::string(c.selected ? "selected" : "unselected") + (c.guides ? ", guides" : "") +
                             (c.keptOutside ? ", kept outside" : "");
    if (c.shown) EXPECT_TRUE(IsGrey(sys::GetSurfacePixel(window, 50, 20))) << name;
    else EXPECT_EQ(CountPixels(window, 0, 10, 120, 30, 0xFFFFFF), 120 * 20) << name;
  }
  // Wide: with the guides it is outlined, while selected it is filled.
  ItemRecord* wide = Line(60, 10, 60, 100, 8, 0, 0);
  wide->lineFlags |= kLineColorNone;
  CurrentDocument->currentItem = 0;
  CurrentDocument->settings.displayFlags = kViewGuidesShown;
  EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
  DrawLineItem(wide);
  EXPECT_EQ(sys::GetSurfacePixel(window, 50, 60) & 0xFFFFFF, 0xFFFFFFu);
  int greyInColumn = 0;
  for (int y = 50; y < 70; ++y) greyInColumn += IsGrey(sys::GetSurfacePixel(window, 50, y));
  EXPECT_GE(greyInColumn, 2);
  EXPECT_LE(greyInColumn, 4);
  CurrentDocument->currentItem = RefOf(wide);
  DrawLineItem(wide);
  EXPECT_TRUE(IsGrey(sys::GetSurfacePixel(window, 50, 60)));
}

TEST_F(ItemDrawingTest, ADashedLineWithoutLineColourPaintsOnlyItsGaps) {
  ItemRecord* line = Line(40, 10, 40, 200, 4, 0, 3);  // Dash Dot, 4 pt
  line->lineFlags |= kLineColorNone;
  SetLineGapColor(line, 2, kFixedOne);  // red
  DrawLineItem(line);
  EXPECT_GT(CountPixels(window, 0, 30, 220, 50, 0xFF0000), 100);
  EXPECT_EQ(CountPixels(window, 0, 30, 220, 50, 0x000000), 0);
  // Along the line's middle both the gaps (red) and the dashes (unpainted) occur.
  EXPECT_GT(CountPixels(window, 10, 40, 200, 41, 0xFFFFFF), 20);
  // Thin, it is traced with the pen along the gaps alone.
  ItemRecord* thin = Line(80, 10, 80, 200, 1, 0, 3);
  thin->lineFlags |= kLineColorNone;
  SetLineGapColor(thin, 2, kFixedOne);
  DrawLineItem(thin);
  EXPECT_GT(CountPixels(window, 10, 80, 200, 81, 0xFF0000), 20);
  EXPECT_GT(CountPixels(window, 10, 80, 200, 81, 0xFFFFFF), 20);
  EXPECT_EQ(CountPixels(window, 0, 70, 220, 90, 0x000000), 0);
}

// Stripes too thin to fill on the screen are traced as hairlines: a 4 pt
// "Double" line shows both of its bands.
TEST_F(ItemDrawingTest, AStripedLineTracesItsHairlineBands) {
  ItemRecord* line = Line(40, 10, 40, 200, 4, 0, 5);  // Double
  DrawLineItem(line);
  int inked = 0;
  for (int y = 36; y < 45; ++y) inked += (sys::GetSurfacePixel(window, 100, y) & 0xFFFFFF) == 0;
  EXPECT_GE(inked, 2) << "both bands";
  EXPECT_EQ(sys::GetSurfacePixel(window, 100, 40) & 0xFFFFFF, 0xFFFFFFu) << "the middle stripe is a gap";
  // Drawn again from the item's cache, the same.
  EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
  DrawLineItem(line);
  int again = 0;
  for (int y = 36; y < 45; ++y) again += (sys::GetSurfacePixel(window, 100, y) & 0xFFFFFF) == 0;
  EXPECT_EQ(again, inked);
}

// A wide line's region is made for each drawing: after a change of the view
// scale the line is painted where the new scale puts it.
TEST_F(ItemDrawingTest, AWideLineFollowsTheViewScale) {
  ItemRecord* line = Line(40, 10, 40, 100, 6, 0, 0);
  {
    ScopedItemViewScale scale(kFixedOne);
    DrawLineItem(line);
    EXPECT_EQ(sys::GetSurfacePixel(window, 50, 40) & 0xFFFFFF, 0u);
  }
  EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
  {
    ScopedItemViewScale scale(2 * kFixedOne);
    DrawLineItem(line);
  }
  EXPECT_EQ(sys::GetSurfacePixel(window, 150, 79) & 0xFFFFFF, 0u) << "at twice the scale";
  EXPECT_EQ(CountPixels(window, 0, 30, 120, 50, 0), 0) << "nothing where the first scale put it";
}

// A thin line whose style lays its dashes from corner to corner ends in a
// dash at both ends, however long it is.
TEST_F(ItemDrawingTest, AThinCornerDashedLineEndsInDashes) {
  for (int length : {180, 181, 182, 183, 184}) {
    EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
    ItemRecord* line = Line(40, 10, 40, 10 + length, 1, 0, 1);  // Dotted, corner to corner
    DrawLineItem(line);
    auto inked = [&](int x) { return (sys::GetSurfacePixel(window, x, 40) & 0xFFFFFF) == 0; };
    EXPECT_TRUE(inked(10) && inked(11)) << length;
    EXPECT_TRUE(inked(9 + length) && inked(10 + length)) << length;
  }
}

TEST_F(ItemDrawingTest, ABitmapFrameIsDrawnByTheFrameEditorOrAsItsRing) {
  ItemRecord* box = Box(kShapeRectangle, 20, 20, 80, 120);
  box->frameKind = 1;
  box->frameWidth = Pt(4);
  box->frameColor = 2;  // red
  DrawItemFrame(box);
  EXPECT_EQ(sys::GetSurfacePixel(window, 70, 21) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(sys::GetSurfacePixel(window, 21, 50) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(sys::GetSurfacePixel(window, 70, 50) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(CountPixels(window, 0, 0, 140, 100, 0xFF0000), 100 * 60 - 92 * 52);
  // The frame editor's drawing takes its place once installed.
  static ItemRecord* drawn = nullptr;
  const ItemGeometryHooks saved = GetItemGeometryHooks();
  GetItemGeometryHooks().drawBitmapFrame = [](ItemRecord* item) { drawn = item; };
  EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
  DrawItemFrame(box);
  GetItemGeometryHooks() = saved;
  EXPECT_EQ(drawn, box);
  EXPECT_EQ(CountPixels(window, 0, 0, 140, 100, 0xFF0000), 0);
}

// A frame of no colour paints nothing, plain, dashed or bitmap, whatever
// colour it kept.
TEST_F(ItemDrawingTest, AFrameOfNoColourPaintsNothing) {
  for (std::uint8_t kind : {0, 1}) {
    for (std::uint16_t style : {0, 3}) {
      EraseShortRect(ShortRect{0, 0, kWidth, kHeight});
      ItemRecord* box = Box(kShapeRectangle, 20, 20, 80, 120);
      box->frameKind = kind;
      box->frameStyle = style;
      box->frameWidth = Pt(4);
      box->frameColor = 2;  // red
      box->lineFlags |= kLineColorNone;
      DrawItemFrame(box);
      EXPECT_EQ(CountPixels(window, 0, 0, 140, 100, 0xFF0000), 0) << int(kind) << " " << style;
      box->lineFlags &= static_cast<std::uint8_t>(~kLineColorNone);
      DrawItemFrame(box);
      EXPECT_GT(CountPixels(window, 0, 0, 140, 100, 0xFF0000), 0) << int(kind) << " " << style;
    }
  }
}

TEST_F(ItemDrawingTest, AOnePixelPenFramesARotatedBoxWithARingInsideItsOutline) {
  ItemRecord* box = Box(kShapeRectangle, 50, 50, 150, 150);
  box->frameWidth = 0;
  SetItemAngle(box, IntToFixed(45));
  DrawItemShape(kFrameVerb, box, 0);
  // Along the row through the centre: two runs of black, each one or two
  // pixels wide, with white between.
  int runs = 0, longest = 0, length = 0;
  for (int x = 0; x < 220; ++x) {
    const bool black = (sys::GetSurfacePixel(window, x, 100) & 0xFFFFFF) == 0;
    if (black) ++length;
    if (!black && length) ++runs, longest = std::max(longest, length), length = 0;
  }
  EXPECT_EQ(runs, 2);
  EXPECT_LE(longest, 2);
  EXPECT_EQ(sys::GetSurfacePixel(window, 100, 100) & 0xFFFFFF, 0xFFFFFFu);
}

// A path being edited: a symmetrical, a smooth and a corner anchor
// selected between unselected ones, drawn with the segments beside them,
// their control points and lines, in the marks colour on white.
TEST_F(ItemDrawingTest, PathPointMarksOfEveryPointType) {
  ScopedItemViewScale scale(kFixedOne);
  ItemRecord* line = AddBox(spread, kItemPlain, {});
  line->shape = kShapePathLine;
  Handle path = NewEmptyPath();
  PathData(path)->flags &= static_cast<std::uint16_t>(~kPathClosed);
  const std::int16_t sp = PathAddSubPath(path, kSubPathBezier | kSubPathHasFlags);
  const std::uint8_t flags[] = {0, kSelectedPointFlag | kSymmetricalPointFlag, kSelectedPointFlag | kSmoothPointFlag,
                                kSelectedPointFlag, 0};
  for (int k = 0; k < 5; ++k) {
    const double h = 40 + 100 * k, v = k % 2 ? 220 : 300, lean = k % 2 ? 25 : -25;
    PathInsertPoint(path, sp, -1, flags[k], Pt(v - lean), Pt(h - 30), Pt(v), Pt(h), Pt(v + lean), Pt(h + 30));
  }
  UpdatePathBounds(path);
  SetItemPath(line, path);
  const bool direct = PathMarksDirectMode();
  PathMarksDirectMode() = false;
  HandleHitRecord hit{};
  hit.item = RefOf(line);
  hit.path = path;
  hit.kind = 2;
  hit.parameter = kNoHitParameter;
  DrawPathPointMarks(&hit, true, true);
  PathMarksDirectMode() = direct;
  // The symmetrical anchor's square is an outline on white.
  EXPECT_EQ(sys::GetSurfacePixel(window, 138, 218), 0x000000u);
  EXPECT_EQ(sys::GetSurfacePixel(window, 139, 219), 0xFFFFFFu);
  CheckGolden("path_point_marks");
}

}  // namespace
