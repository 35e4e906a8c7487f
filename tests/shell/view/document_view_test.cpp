// The view of a document in a window on the headless display: long
// scrolls, the painting of the first spreads (page edges and shadows, margin and column
// guides, the pasteboard, opaque boxes hiding what lies behind them), an
// interrupted paint, a paint while printing, and the XOR ruler marks. The
// painted windows are saved as PNG for people to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../../model/model_fixture.h"
#include "colour/builtin_models.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "editing/chain_link_arrows.h"
#include "editing/drag_feedback.h"
#include "editing/ruler_guides.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document_slots.h"
#include "model/drag_state.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_region_services.h"
#include "model/item_services.h"
#include "model/marching_outline.h"
#include "model/new_document.h"
#include "model/page_operations.h"
#include "model/path_point_marks.h"
#include "model/preference_records.h"
#include "model/ruler_marks.h"
#include "model/view_state.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/message_parameters.h"
#include "platform/resource_manager.h"
#include "shell/document_paint.h"
#include "shell/frame_window.h"
#include "shell/ruler_cache.h"
#include "shell/rulers.h"
#include "shell/spread_painting.h"
#include "shell/view_scrolling.h"
#include "system/display/display.h"
#include "system/display/surface.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/document_window_fixture.h"
#include "ui/busy_cursor.h"

namespace {

constexpr int kWidth = 760, kHeight = 560;
constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kGrey = 0x808080, kBlue = 0x0000FF, kRed = 0xFF0000;

class DocumentViewTest : public PaintedDocumentTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartDocumentWindows("VennarViewTest"));
        // A facing document of small pages in two columns: spreads 1 | 2-3.
        ASSERT_NO_FATAL_FAILURE(NewWindowDocument(288, 360, true, 2));
        ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, nullptr));
        CurrentDocument->settings.displayFlags |= kViewGuidesShown;
        ASSERT_NO_FATAL_FAILURE(OpenDocumentWindow(kWidth, kHeight, kFixedHalf));
    }
    void TearDown() override {
        SetOutputMode(kOutputScreen);
        CloseDocumentWindows();
    }

    std::uint32_t Pixel(int x, int y) const { return sys::GetSurfacePixel(window, x, y); }

    void Paint() {
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
    }

    void Save(const std::string& name) const {
        const std::string dir = std::string(VENNAR_TEST_OUTPUT_DIR) + "/document_view";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(sys::SaveWindowAsPng(window, dir + "/" + name + ".png"));
    }

    // A page's frame in window pixels (its right and bottom edges included).
    ShortRect PageInWindow(std::int16_t spread, std::int16_t pageNumber) {
        ShortRect r;
        GetPageViewRect(pageNumber, &r);
        ShortPoint origin;
        GetSpreadOrigin(spread, &origin);
        OffsetShortRect(&r, origin.h, origin.v);
        return r;
    }

    int CountAlongRow(int y, int from, int to, std::uint32_t colour) const {
        int n = 0;
        for (int x = from; x < to; x++) n += Pixel(x, y) == colour;
        return n;
    }
    int CountAlongColumn(int x, int from, int to, std::uint32_t colour) const {
        int n = 0;
        for (int y = from; y < to; y++) n += Pixel(x, y) == colour;
        return n;
    }
};

// --- Geometry ------------------------------------------------------------------

// A long scroll moves the position by all of its distance, and a page far
// from the view is reached in one step.
TEST_F(DocumentViewTest, LongScrollsMoveByTheirWholeDistance) {
    CurrentDocument->scrollH = 0;
    CurrentDocument->scrollV = 0;
    ScrollDocView(0, -20000);
    EXPECT_EQ(CurrentDocument->scrollV, 20000);
    ScrollDocView(-15000, 0);
    EXPECT_EQ(CurrentDocument->scrollH, 15000);
    ScrollViewTo(0, 0);
    EXPECT_EQ(CurrentDocument->scrollH, 0);
    EXPECT_EQ(CurrentDocument->scrollV, 0);
    ScrollDocView(40, 40);  // never before the start
    EXPECT_EQ(CurrentDocument->scrollH, 0);
    EXPECT_EQ(CurrentDocument->scrollV, 0);

    // Page 2 begins the second spread: its top-left corner comes to the view's.
    ShortRect page;
    GetPageViewRect(2, &page);
    const std::int32_t row = GetDocumentViewState(CurrentDocument).spreadRowHeight;
    ScrollViewTo(25000, 60000);
    ASSERT_TRUE(ScrollToPage(2));
    EXPECT_EQ(CurrentDocument->scrollH, page.left);
    EXPECT_EQ(CurrentDocument->scrollV, row + page.top);
    EXPECT_FALSE(ScrollToPage(9)) << "a page the document does not have";
}

// --- Painting ------------------------------------------------------------------------

TEST_F(DocumentViewTest, FirstSpreadsDrawnWithShadowsGuidesAndPasteboard) {
    // An opaque red box over page 2's top-left margin corner.
    SpreadRecord* second = GetSpreadByIndex(2);
    const FixedRect pageRect = GetPageEntry(second, 0)->rect;
    ItemRecord* box = AddBox(second, kItemPlain, {pageRect.top + Pt(20), pageRect.left + Pt(20), pageRect.top + Pt(90),
                                                  pageRect.left + Pt(110)});
    box->runaroundType = 1;
    for (Fixed& outset : box->runaroundOutsets) outset = 0;
    box->backgroundColor = 2;  // red
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    EXPECT_FALSE(IsItemSeeThrough(box));
    Paint();
    Save("first_spreads");
    EXPECT_FALSE(IsBusyTimerPending()) << "a paint done in time leaves no wait cursor armed";

    // Page 1 stands alone on spread 1; pages 2 and 3 share spread 2.
    const ShortRect p1 = PageInWindow(1, 1), p2 = PageInWindow(2, 2), p3 = PageInWindow(2, 3);
    for (const ShortRect& p : {p1, p2, p3}) {
        const int midY = (p.top + p.bottom) / 2;
        EXPECT_EQ(Pixel(p.left, midY), kBlack) << "page edge";
        EXPECT_EQ(Pixel((p.left + p.right) / 2, p.bottom + 1), kGrey) << "every page has a bottom shadow";
        // Margins and the two lines of the gutter between the columns.
        EXPECT_EQ(CountAlongRow(p.bottom - 30, p.left, p.right, kBlue), 4);
    }
    EXPECT_EQ(Pixel(p1.right + 1, (p1.top + p1.bottom) / 2), kGrey) << "the right-most page's right shadow";
    EXPECT_EQ(Pixel(p3.right + 1, (p3.top + p3.bottom) / 2), kGrey);
    EXPECT_NE(Pixel(p2.right + 1, (p2.top + p2.bottom) / 2), kGrey) << "no right shadow inside a spread";
    EXPECT_EQ(CountAlongColumn(p3.right + 1, p3.top, p3.top + 3, kGrey), 0) << "the right shadow starts 3 pixels down";

    // The pasteboard around the spreads is framed in the shadow colour.
    ShortRect board;
    GetItemScreenRect(GetSpreadByIndex(1), &board, true, 0);
    ShortPoint origin;
    GetSpreadOrigin(1, &origin);
    EXPECT_GT(CountAlongRow(origin.v + board.bottom, 0, kWidth, kGrey), 100);

    // New documents keep the guides in front: they cross the box.
    ShortRect r;
    GetItemScreenRect(box, &r, false, 0);
    GetSpreadOrigin(2, &origin);
    OffsetShortRect(&r, origin.h, origin.v);
    const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
    ASSERT_NE(CurrentDocument->settings.preferenceFlags & kPreferenceGuidesInFront, 0);
    EXPECT_EQ(Pixel(midX, midY), kRed);
    EXPECT_EQ(CountAlongRow(midY, r.left + 2, r.right - 2, kBlue), 1);
    EXPECT_EQ(CountAlongColumn(midX, r.top + 2, r.bottom - 2, kBlue), 1);

    // Guides behind: the opaque box hides them.
    CurrentDocument->settings.preferenceFlags &= static_cast<std::uint16_t>(~kPreferenceGuidesInFront);
    Paint();
    Save("first_spreads_guides_behind");
    EXPECT_EQ(Pixel(midX, midY), kRed);
    EXPECT_EQ(CountAlongRow(midY, r.left + 2, r.right - 2, kBlue), 0);
    EXPECT_EQ(CountAlongColumn(midX, r.top + 2, r.bottom - 2, kBlue), 0);
    EXPECT_EQ(CountAlongRow(p2.bottom - 30, p2.left, p2.right, kBlue), 4) << "and shows them elsewhere";
}

// Boxes in stacking order along one row of page 1: an opaque green box at
// the back, a see-through yellow one, an opaque red one in front.
TEST_F(DocumentViewTest, OpaqueBoxesHideWhatLiesBehindAndSeeThroughOnesComeLast) {
    CurrentDocument->settings.preferenceFlags &= static_cast<std::uint16_t>(~kPreferenceGuidesInFront);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    auto box = [&](double left, double right, std::uint16_t colour, bool opaque) {
        ItemRecord* item = AddBox(spread, kItemPlain, {page.top + Pt(100), page.left + Pt(left), page.top + Pt(160),
                                                      page.left + Pt(right)});
        item->runaroundType = opaque ? 1 : 0;
        for (Fixed& outset : item->runaroundOutsets) outset = 0;
        item->backgroundColor = colour;
        item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        item->itemFlags |= 0x0020;  // no outline: only the backgrounds show
        return item;
    };
    ItemRecord* back = box(40, 160, 3, true);
    ItemRecord* middle = box(100, 220, 7, false);
    box(130, 250, 2, true);
    EXPECT_FALSE(IsItemSeeThrough(back));
    EXPECT_TRUE(IsItemSeeThrough(middle));
    Paint();
    Save("stacking");

    ShortPoint origin;
    GetSpreadOrigin(1, &origin);
    const Fixed scale = CurrentDocument->settings.viewScale;
    auto x = [&](double points) { return origin.h + FixedRoundToInt(FixedMultiply(page.left + Pt(points), scale)); };
    const int y = origin.v + FixedRoundToInt(FixedMultiply(page.top + Pt(130), scale));
    constexpr std::uint32_t kGreen = 0x00FF00, kYellow = 0xFFFF00;
    struct Case {
        double at;
        std::uint32_t colour;
        const char* what;
    } cases[] = {
        {60, kGreen, "the back box alone"},
        {115, kYellow, "the see-through box over the back one"},
        {145, kRed, "the front box over both"},
        {235, kRed, "the front box over the see-through one"},
        {245, kRed, "the front box alone"},
    };
    for (const Case& c : cases) EXPECT_EQ(Pixel(x(c.at), y), c.colour) << c.what;
}

// Each paint finds an item's colour in its colour list afresh: a colour
// edited between paints shows in its new value, and a second colour of the
// same paint keeps its own.
TEST_F(DocumentViewTest, AColourEditedBetweenPaintsShowsItsNewValue) {
    CurrentDocument->settings.preferenceFlags &= static_cast<std::uint16_t>(~kPreferenceGuidesInFront);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    auto box = [&](double left, std::uint16_t colour) {
        ItemRecord* item = AddBox(spread, kItemPlain, {page.top + Pt(100), page.left + Pt(left), page.top + Pt(160),
                                                      page.left + Pt(left + 60)});
        item->runaroundType = 1;
        for (Fixed& outset : item->runaroundOutsets) outset = 0;
        item->backgroundColor = colour;
        item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        item->itemFlags |= 0x0020;
        ShortRect r;
        GetItemScreenRect(item, &r, false, 0);
        ShortPoint origin;
        GetSpreadOrigin(1, &origin);
        return std::pair<int, int>{origin.h + (r.left + r.right) / 2, origin.v + (r.top + r.bottom) / 2};
    };
    const auto red = box(40, 2), alsoRed = box(200, 2), green = box(120, 3);
    Paint();
    EXPECT_EQ(Pixel(red.first, red.second), kRed);
    EXPECT_EQ(Pixel(green.first, green.second), 0x00FF00u);

    // Red becomes a dark blue, as the colour dialog changes a colour.
    const Handle list = GetCurrentColorList();
    ASSERT_NE(list, kNoHandle);
    const std::uint16_t darkBlue[3] = {0, 0, 0x8080};
    char value[256] = {};
    EncodeModelValueString(kModelRgb, darkBlue, value);
    ASSERT_EQ(SetColorValue(list, 2, 1, kModelRgb, value), 1);
    ColorChanged(list, 2, kColorChangedValue);
    Paint();
    EXPECT_EQ(Pixel(red.first, red.second), 0x000080u) << "the edited colour";
    EXPECT_EQ(Pixel(alsoRed.first, alsoRed.second), 0x000080u) << "every item in it";
    EXPECT_EQ(Pixel(green.first, green.second), 0x00FF00u) << "the other colour as it was";
}

// The selected item's handles are drawn over its spread.
TEST_F(DocumentViewTest, TheSelectedItemShowsItsHandles) {
    ItemRecord* box = AddBox(GetSpreadByIndex(1), kItemPlain, {Pt(100), Pt(400), Pt(200), Pt(520)});
    ShortRect r;
    GetItemScreenRect(box, &r, false, 0);
    ShortPoint origin;
    GetSpreadOrigin(1, &origin);
    OffsetShortRect(&r, origin.h, origin.v);
    auto aroundCorner = [&] {
        std::vector<std::uint32_t> pixels;
        for (int y = r.top - 5; y <= r.top + 5; y++)
            for (int x = r.left - 5; x <= r.left + 5; x++) pixels.push_back(Pixel(x, y));
        return pixels;
    };
    Paint();
    const std::vector<std::uint32_t> plain = aroundCorner();
    SetCurrentItem(box);
    CurrentDocument->currentSpread = 1;
    Paint();
    Save("selected_item");
    EXPECT_NE(aroundCorner(), plain) << "a handle at the corner";
}

// The copy of the view that path points are dragged over shows the page
// with the selected anchors as plain squares, not with their marks, so that
// the marks left behind do not stay where the points stood.
TEST_F(DocumentViewTest, TheEditBufferHoldsSelectedAnchorsAsPlainSquares) {
    CurrentDocument->settings.editFlags |= 0x0020;  // editing shapes
    ItemRecord* box = AddPathBox(GetSpreadByIndex(1), {Pt(100), Pt(400), Pt(200), Pt(520)});
    ShortRect r;
    GetItemScreenRect(box, &r, false, 0);
    ShortPoint origin;
    GetSpreadOrigin(1, &origin);
    OffsetShortRect(&r, origin.h, origin.v);
    HandleHitRecord hit{};
    hit.item = RefOf(box);
    ASSERT_EQ(ConvertPathToBezier(box->geometry.path, true), 0);
    hit.path = box->geometry.path;
    hit.kind = 2;
    hit.parameter = kNoHitParameter;
    for (std::int16_t k = 0; k < CountDistinctAnchors(hit.path, 0); ++k) {
        const FixedPoint a = PathGetPoint(hit.path, 0, k);
        if (a.v == Pt(100) && a.h == Pt(400)) hit.pointIndex = k;
    }
    PathSetPointFlags(hit.path, 0, hit.pointIndex, kSelectedPointFlag, kPointFlagsSet);
    SetCurrentItem(box);
    CurrentDocument->currentSpread = 1;
    Paint();
    ASSERT_EQ(Pixel(r.left, r.top), 0xFFFFFFu) << "a selected corner shows as an outline";
    ASSERT_NE(CaptureEditOffscreen(&hit, false), kNoHandle);
    // The page from the copy where the marks stand.
    GatherPathPointMarks(&hit);
    RestorePathEditArea();
    Save("edit_buffer");
    EXPECT_NE(Pixel(r.left, r.top), 0xFFFFFFu) << "a painted square";
    EXPECT_TRUE(PathMarksOn());
    ReleaseEditOffscreen();
}

// With guides hidden an outline is not drawn: its ring is painted again.
TEST_F(DocumentViewTest, HiddenGuidesTurnAnOutlineIntoARepaint) {
    ItemRecord* box = AddBox(GetSpreadByIndex(1), kItemPlain, {Pt(40), Pt(60), Pt(140), Pt(200)});
    Paint();
    sys::Rect update;
    ASSERT_FALSE(sys::GetUpdateRect(window, &update, false));
    CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewGuidesShown);
    SetSpreadOrigin(1);
    DrawItemOutline(false, box);
    EXPECT_TRUE(sys::GetUpdateRect(window, &update, false));
    ResetViewOrigin();
}

TEST_F(DocumentViewTest, InterruptedPaintIsDiscardedAndDoneAgain) {
    ApplicationPreferences* preferences = GetApplicationPreferences();
    preferences->flags26 |= kAppFlagsOffscreenDrawing;
    AddBox(GetSpreadByIndex(1), kItemPlain, {Pt(50), Pt(50), Pt(80), Pt(80)});
    const ShortRect p1 = PageInWindow(1, 1);
    sys::FillWindowRects(window, {sys::GetClientRect(window)}, 0x00FFFFFF);
    ASSERT_EQ(Pixel(p1.left, (p1.top + p1.bottom) / 2), kWhite);

    // Escape waits in the queue: the paint stops and shows nothing of itself.
    sys::PostWindowMessage(window, sys::kMessageKeyDown, sys::kKeyEscape, 0);
    sys::InvalidateWindowRect(window, nullptr, false);
    EXPECT_NE(sys::SendWindowMessage(window, sys::kMessagePaint, 0, 0), 0) << "parts remain to be painted";
    EXPECT_TRUE(DrawingInterrupted);
    EXPECT_EQ(Pixel(p1.left, (p1.top + p1.bottom) / 2), kWhite) << "nothing half drawn reaches the window";
    sys::Rect left;
    EXPECT_TRUE(sys::GetUpdateRect(window, &left, false));
    sys::QueuedMessage key;
    EXPECT_FALSE(sys::PeekWindowMessage(&key, 0, sys::kMessageKeyDown, sys::kMessageKeyDown, sys::kPeekNoRemove))
        << "the Escape press is taken";

    // The repaint that follows draws it all.
    EXPECT_EQ(sys::SendWindowMessage(window, sys::kMessagePaint, 0, 0), 0);
    EXPECT_FALSE(DrawingInterrupted);
    EXPECT_EQ(Pixel(p1.left, (p1.top + p1.bottom) / 2), kBlack);
    EXPECT_FALSE(sys::GetUpdateRect(window, &left, false));
    Save("after_interrupted_paint");
}

// An Escape pressed while the items are being drawn stops the paint within a
// few items, though the queue is not asked before every one.
TEST_F(DocumentViewTest, AnEscapePressedDuringAPaintStopsItWithinAFewItems) {
    GetApplicationPreferences()->flags26 &= ~kAppFlagsOffscreenDrawing;
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    constexpr int kBoxes = 30;
    std::vector<ItemRecord*> boxes;
    for (int i = 0; i < kBoxes; i++) {
        // See-through boxes side by side, each drawn by itself in turn.
        ItemRecord* item = AddBox(spread, kItemPlain, {page.top + Pt(100), page.left + Pt(20 + 8 * i), page.top + Pt(140),
                                                      page.left + Pt(26 + 8 * i)});
        item->runaroundType = 0;
        item->backgroundColor = 2;
        item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        item->itemFlags |= 0x0020;
        boxes.push_back(item);
    }
    static int seen;
    static sys::WindowHandle target;
    seen = 0;
    target = window;
    ItemDrawingFilter = [](ItemRecord*) -> std::uint8_t {
        if (++seen == 3) sys::PostWindowMessage(target, sys::kMessageKeyDown, sys::kKeyEscape, 0);
        return 1;
    };
    Paint();
    ItemDrawingFilter = nullptr;
    EXPECT_TRUE(DrawingInterrupted);
    ShortPoint origin;
    GetSpreadOrigin(1, &origin);
    const Fixed scale = CurrentDocument->settings.viewScale;
    const int y = origin.v + FixedRoundToInt(FixedMultiply(page.top + Pt(120), scale));
    int drawn = 0;
    for (int i = 0; i < kBoxes; i++)
        drawn += Pixel(origin.h + FixedRoundToInt(FixedMultiply(page.left + Pt(23 + 8 * i), scale)), y) == kRed;
    EXPECT_GE(drawn, 2) << "the boxes before the press are drawn";
    EXPECT_LE(drawn, 12) << "the press is noticed within a few items";
    sys::QueuedMessage key;
    while (sys::PeekWindowMessage(&key, 0, sys::kMessageKeyDown, sys::kMessageKeyDown, sys::kPeekRemove)) {
    }
}

TEST_F(DocumentViewTest, PaintWhilePrintingIsOnlyValidated) {
    const ShortRect p1 = PageInWindow(1, 1);
    sys::FillWindowRects(window, {sys::GetClientRect(window)}, 0x00FFFFFF);
    for (std::int16_t mode : {kOutputSystemPrinting, kOutputPostScript}) {
        SetOutputMode(mode);
        sys::InvalidateWindowRect(window, nullptr, false);
        EXPECT_EQ(sys::SendWindowMessage(window, sys::kMessagePaint, 0, 0), 0) << mode;
        sys::Rect left;
        EXPECT_FALSE(sys::GetUpdateRect(window, &left, false)) << mode;
        EXPECT_EQ(Pixel(p1.left, (p1.top + p1.bottom) / 2), kWhite) << mode;
    }
    SetOutputMode(kOutputScreen);
    Paint();
    EXPECT_EQ(Pixel(p1.left, (p1.top + p1.bottom) / 2), kBlack);
}

// --- Ruler marks ----------------------------------------------------------------------

// The pixels of the ruler strips in the window's top-left quarter.
std::vector<std::uint32_t> Rulers(sys::WindowHandle window) {
    std::vector<std::uint32_t> pixels;
    const int ruler = GetRulerWidth();
    for (int y = 0; y < kHeight / 2; y++)
        for (int x = 0; x < kWidth / 2; x++)
            if (x < ruler || y < ruler) pixels.push_back(sys::GetSurfacePixel(window, x, y));
    return pixels;
}

TEST_F(DocumentViewTest, XorRulerMarksDrawnTwiceLeaveTheRulers) {
    CurrentDocument->settings.displayFlags |= kViewRulersShown;
    Paint();
    const std::vector<std::uint32_t> before = Rulers(window);

    SetSpreadOrigin(1);
    DrawRulerMouseMarks(kRulerMarksMove, FixedPoint{Pt(100), Pt(120)});
    const ShortPoint at = GetRulerMousePosition();
    EXPECT_NE(at.h, -1);
    EXPECT_NE(Rulers(window), before) << "the marks show";
    Save("ruler_mouse_marks");
    DrawRulerMouseMarks(kRulerMarksDraw, {});
    EXPECT_EQ(Rulers(window), before) << "drawn twice, they are gone";
    DrawRulerMouseMarks(kRulerMarksDraw, {});
    // Moving by less than a pixel draws nothing again.
    const std::vector<std::uint32_t> shown = Rulers(window);
    DrawRulerMouseMarks(kRulerMarksMove, FixedPoint{Pt(100) + 0x1000, Pt(120) + 0x1000});
    EXPECT_EQ(Rulers(window), shown);
    DrawRulerMouseMarks(kRulerMarksRemove, {});
    EXPECT_EQ(Rulers(window), before);
    EXPECT_EQ(GetRulerMousePosition().h, -1);

    // The scratch item's extent marks toggle the same way.
    ItemRecord* scratch = AddBox(GetSpreadByIndex(1), kItemPlain, {Pt(40), Pt(60), Pt(140), Pt(200)});
    ToolScratchItem = scratch;
    DrawRulerItemMarks();
    EXPECT_NE(Rulers(window), before);
    DrawRulerItemMarks();
    EXPECT_EQ(Rulers(window), before);
    ToolScratchItem = nullptr;

    // Without rulers no marks are drawn at all.
    CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewRulersShown);
    Paint();
    const std::vector<std::uint32_t> plain = Rulers(window);
    DrawRulerMouseMarks(kRulerMarksMove, FixedPoint{Pt(100), Pt(120)});
    EXPECT_EQ(Rulers(window), plain);
    ResetViewOrigin();
}

TEST_F(DocumentViewTest, SpreadsAreAlwaysShownAndTheRulerRegion) {
    SpreadRecord* spread = GetSpreadByIndex(1);
    CurrentDocument->settings.showMode = 2;  // only the marked items
    EXPECT_TRUE(IsItemShown(spread));
    CurrentDocument->settings.showMode = 1;

    // The ruler region is both strips less the corner square.
    sys::DrawObject region = GetRulerRegion();
    const std::int16_t w = GetRulerWidth();
    EXPECT_FALSE(sys::PointInRegion(region, 1, 1));
    EXPECT_TRUE(sys::PointInRegion(region, w + 5, 1));
    EXPECT_TRUE(sys::PointInRegion(region, 1, w + 5));
    sys::DeleteDrawingObject(region);
}

// --- Rulers --------------------------------------------------------------------------

TEST_F(DocumentViewTest, RulerDivisionsTicksAndLabelsFollowUnitAndScale) {
    struct Case {
        std::uint8_t unit;
        std::int16_t ruler;
        Fixed scale;
        Fixed division;
        Fixed labelStep;
        std::int16_t ticks;
        const char* what;
    } cases[] = {
        {kUnitInches, kHorizontalRuler, kFixedOne, IntToFixed(72), kFixedOne, 16, "inches at 72 pixels an inch"},
        {kUnitInches, kHorizontalRuler, kFixedOne / 4, IntToFixed(36), IntToFixed(2), 8, "too narrow: doubled"},
        {kUnitInches, kVerticalRuler, 4 * kFixedOne, IntToFixed(144), kFixedHalf, 16, "zoomed: halves"},
        {kUnitInchesDecimal, kHorizontalRuler, 2 * kFixedOne, IntToFixed(72), kFixedHalf, 10, "decimal inches zoomed"},
        {kUnitPoints, kHorizontalRuler, kFixedOne, IntToFixed(72), IntToFixed(72), 12, "points"},
        {2, kHorizontalRuler, kFixedOne, IntToFixed(72), IntToFixed(6), 12, "code 2 across is picas"},
        {2, kVerticalRuler, kFixedOne, IntToFixed(72), kFixedOne, 16, "code 2 down is inches"},
        {kUnitAgates, kHorizontalRuler, 2 * kFixedOne, IntToFixed(144), IntToFixed(14), 28, "agates zoom later"},
    };
    for (const Case& c : cases) {
        CurrentDocument->settings.measures[c.ruler] = c.unit;
        RulerScale scale{};
        ComputeRulerScale(c.ruler, c.scale, &scale);
        EXPECT_EQ(scale.division, c.division) << c.what;
        EXPECT_EQ(scale.labelStep, c.labelStep) << c.what;
        EXPECT_EQ(scale.tickCount, c.ticks) << c.what;
        EXPECT_EQ(scale.tickSpacing, c.division / c.ticks) << c.what;
        EXPECT_EQ(scale.tickPattern[0], 0) << "the division tick runs the full height: " << c.what;
    }
    // Millimetres are labelled by centimetres, widened until four digits fit.
    const int room = (9 * GetRulerWidth() / 15) * 4 + 8;
    CurrentDocument->settings.measures[0] = kUnitMillimetres;
    RulerScale mm{};
    ComputeRulerScale(kHorizontalRuler, kFixedOne, &mm);
    EXPECT_GE(mm.division >> 16, room);
    EXPECT_LT((mm.division / 2) >> 16, room);
    EXPECT_EQ(mm.labelStep, IntToFixed(10) * (mm.division / 1857713));
    // The tab ruler's own unit.
    ProgramRulerUnit = kUnitPoints;
    ComputeRulerScale(kProgramUnitRuler, kFixedOne, &mm);
    EXPECT_EQ(mm.labelStep, IntToFixed(72));
    ProgramRulerUnit = kUnitInches;
}

// Pixels of the rulers at two scales, in inches: division ticks run the full
// height of a ruler, at each page's left edge (rulers restart per page) or
// counted from the pasteboard's edge (rulers across the spread); the short
// ticks stay near the inner edge; the labels stand left of their division.
TEST_F(DocumentViewTest, RulersDrawnInTheViewUnitAndScale) {
    DocumentSettings& s = CurrentDocument->settings;
    s.displayFlags |= kViewRulersShown;
    s.measures[0] = s.measures[1] = kUnitInches;
    const int m = GetRulerWidth();
    auto fullTick = [&](int x) { return Pixel(x, 1) == kBlack && Pixel(x, m - 3) == kBlack; };
    auto fullRowTick = [&](int y) { return Pixel(1, y) == kBlack && Pixel(m - 3, y) == kBlack; };
    auto inkIn = [&](int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++) n += Pixel(x, y) != kWhite;
        return n;
    };
    for (const Fixed scale : {kFixedHalf, 2 * kFixedOne}) {
        SetDocViewScale(scale);
        s.displayFlags &= static_cast<std::uint16_t>(~kViewSpreadRulers);
        // Scrolled so that page 2's left edge and the next division are in view.
        CurrentDocument->scrollH = 0;
        CurrentDocument->scrollH = static_cast<std::int16_t>(std::max(0, PageInWindow(2, 2).left - 2 * m));
        Paint();
        Save(scale == kFixedHalf ? "rulers_50" : "rulers_200");
        RulerScale hs{};
        ComputeRulerScale(kHorizontalRuler, scale, &hs);
        const int division = FixedRoundToInt(hs.division), spacing = FixedRoundToInt(hs.tickSpacing);
        // Spread 2 holds pages 2 and 3 side by side; the columns line up on every spread.
        const ShortRect p1 = PageInWindow(1, 1), p2 = PageInWindow(2, 2), p3 = PageInWindow(2, 3);
        ASSERT_LT(p2.left + division, kWidth - 20);
        for (const int left : {int(p2.left), int(p3.left)}) {
            if (left + division >= kWidth - 20) continue;
            EXPECT_TRUE(fullTick(left)) << "a ruler starts at " << left << " scale " << scale;
            const int next = left + division;
            EXPECT_TRUE(fullTick(next)) << "the next division at " << next;
            EXPECT_FALSE(fullTick(left + spacing));
            EXPECT_EQ(Pixel(left + spacing, m - 3), kBlack) << "a short tick at the inner edge";
            EXPECT_GT(inkIn(next - division / 2, 1, next, m / 2), 0) << "the label 1";
            EXPECT_EQ(inkIn(next + 1, 1, next + spacing, m / 2), 0) << "nothing right of it";
        }
        EXPECT_EQ(Pixel(m + 3, m - 1), kBlack) << "the horizontal ruler's inner edge";
        EXPECT_EQ(Pixel(m - 1, m + 3), kBlack) << "the vertical ruler's inner edge";
        // The vertical ruler restarts at the top of each spread's pages.
        RulerScale vs{};
        ComputeRulerScale(kVerticalRuler, scale, &vs);
        EXPECT_TRUE(fullRowTick(p1.top));
        EXPECT_TRUE(fullRowTick(p1.top + FixedRoundToInt(vs.division)));
        EXPECT_FALSE(fullRowTick(p1.top + FixedRoundToInt(vs.tickSpacing)));
        if (p2.top < kHeight - 20) {
            EXPECT_TRUE(fullRowTick(p2.top));
        }

        // Across the spread the divisions count from the pasteboard's left edge.
        s.displayFlags |= kViewSpreadRulers;
        Paint();
        Save(scale == kFixedHalf ? "rulers_50_spread" : "rulers_200_spread");
        const int x0 = m - CurrentDocument->scrollH + 1;
        const int firstTick = x0 + division * ((m - x0) / division + 1);
        EXPECT_TRUE(fullTick(firstTick)) << "divisions counted from the pasteboard";
        if ((p3.left - x0) % division > 2) {
            EXPECT_FALSE(fullTick(p3.left));
        }
    }
    // A dragged zero point moves the divisions: half an inch at 50 % is 18 pixels.
    SetDocViewScale(kFixedHalf);
    CurrentDocument->scrollH = 0;
    s.displayFlags |= kViewSpreadRulers;
    s.zeroPoint[1] = Pt(36);
    Paint();
    Save("rulers_50_zero_moved");
    const int x0 = m + 1;
    EXPECT_TRUE(fullTick(x0 + 18 + 36));
    EXPECT_FALSE(fullTick(x0 + 36));
    s.zeroPoint[1] = 0;
    // Per page, the page offset moves each page's zero the same way.
    s.displayFlags &= static_cast<std::uint16_t>(~kViewSpreadRulers);
    s.pageZeroPoint[1] = Pt(36);
    Paint();
    const int left = PageInWindow(2, 2).left;
    EXPECT_TRUE(fullTick(left + 18));
    EXPECT_FALSE(fullTick(left));
    s.pageZeroPoint[1] = 0;

    // A moved zero point repaints one ruler, not the view.
    for (const bool horizontal : {true, false}) {
        sys::ValidateWindowRect(window, nullptr);
        InvalidateRuler(horizontal);
        sys::Rect update;
        ASSERT_TRUE(sys::GetUpdateRect(window, &update, false));
        EXPECT_EQ(horizontal ? update.bottom : update.right, m - 1);
        EXPECT_EQ(horizontal ? update.left : update.top, m);
        EXPECT_GT(horizontal ? update.right : update.bottom, 300);
    }
    sys::ValidateWindowRect(window, nullptr);
    s.displayFlags &= static_cast<std::uint16_t>(~(kViewSpreadRulers | kViewRulersShown));
    CurrentDocument->scrollH = 0;
}

// Scrolled down, the vertical ruler still restarts at the top of each
// spread's pages, also once the first row is out of view.
TEST_F(DocumentViewTest, VerticalRulerFollowsTheRowsWhenScrolled) {
    DocumentSettings& s = CurrentDocument->settings;
    s.displayFlags |= kViewRulersShown;
    s.measures[1] = kUnitInches;
    const int m = GetRulerWidth();
    auto fullRowTick = [&](int y) { return Pixel(1, y) == kBlack && Pixel(m - 3, y) == kBlack; };
    RulerScale vs{};
    ComputeRulerScale(kVerticalRuler, kFixedHalf, &vs);
    const int division = FixedRoundToInt(vs.division);
    const int row = GetDocumentViewState(CurrentDocument).spreadRowHeight;
    for (const int scroll : {40, row + 2}) {
        CurrentDocument->scrollV = static_cast<std::int16_t>(scroll);
        Paint();
        const ShortRect p2 = PageInWindow(2, 2);
        ASSERT_GT(p2.top, m) << scroll;
        ASSERT_LT(p2.top + division, kHeight - 20) << scroll;
        EXPECT_TRUE(fullRowTick(p2.top)) << "spread 2's pages start a ruler, scrolled " << scroll;
        EXPECT_TRUE(fullRowTick(p2.top + division)) << scroll;
        EXPECT_FALSE(fullRowTick(p2.top + FixedRoundToInt(vs.tickSpacing))) << scroll;
    }
    CurrentDocument->scrollV = 0;
    s.displayFlags &= static_cast<std::uint16_t>(~kViewRulersShown);
}

// --- Linking and drag feedback ----------------------------------------------------

// The pixels of a rectangle of the window.
std::vector<std::uint32_t> Area(sys::WindowHandle window, const ShortRect& r) {
    std::vector<std::uint32_t> pixels;
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++) pixels.push_back(sys::GetSurfacePixel(window, x, y));
    return pixels;
}

// The outline marches by two pixels a step, at most every 2 ticks, through
// the phases 1, 3, 5 and 7 and their patterns.
TEST_F(DocumentViewTest, MarchingOutlineStepsThroughItsPhases) {
    ItemRecord* box = AddBox(GetSpreadByIndex(1), kItemPlain, {Pt(40), Pt(60), Pt(140), Pt(200)});
    box->itemFlags |= 0x0020;  // no guide outline of its own
    Paint();
    ShortRect r;
    GetItemScreenRect(box, &r, false, 0);
    ShortPoint origin;
    GetSpreadOrigin(1, &origin);
    OffsetShortRect(&r, origin.h, origin.v);
    const ShortRect topEdge{static_cast<std::int16_t>(r.left + 8), static_cast<std::int16_t>(r.top - 2),
                            static_cast<std::int16_t>(r.left + 40), static_cast<std::int16_t>(r.top + 3)};
    auto inkAlongTop = [&] {
        int n = 0;
        for (int x = topEdge.left; x < topEdge.right; x++)
            for (int y = topEdge.top; y < topEdge.bottom; y++) n += Pixel(x, y) == kBlack;
        return n;
    };

    DrawMarchingOutline(true, false, box);
    EXPECT_EQ(GetMarchingPhase(), 1);
    EXPECT_NE(CurrentDocument->documentFlags & kWindowFlagMarchingOutline, 0);
    // Dashes four pixels on, four off: half the edge is inked.
    const int ink = inkAlongTop();
    EXPECT_GE(ink, 12);
    EXPECT_LE(ink, 20);
    const std::vector<std::uint32_t> phase1 = Area(window, topEdge);
    Save("marching_outline");

    std::vector<std::int16_t> phases;
    for (int step = 0; step < 4; step++) {
        const std::uint32_t before = GetTickCount60();
        DrawMarchingOutline(true, true, box);
        phases.push_back(GetMarchingPhase());
        DrawMarchingOutline(true, true, box);
        // Only when the clock did not reach two ticks in between can the step be refused.
        if (GetTickCount60() - before < 2) {
            EXPECT_EQ(GetMarchingPhase(), phases.back()) << "too soon";
        }
        const std::uint32_t start = GetTickCount60();
        while (GetTickCount60() - start < 3) {
        }
        if (step == 0) {
            EXPECT_NE(Area(window, topEdge), phase1) << "the dashes moved " << inkAlongTop();
        }
    }
    EXPECT_EQ(phases, (std::vector<std::int16_t>{3, 5, 7, 1}));

    // Removing it gives the box back its normal look (no outline at all here).
    DrawMarchingOutline(false, false, box);
    EXPECT_EQ(CurrentDocument->documentFlags & kWindowFlagMarchingOutline, 0);
    Paint();
    EXPECT_EQ(inkAlongTop(), 0);
}

// A drag's XOR outline survives a repaint of its spread, and its marks a
// repaint of the rulers: the paint draws them again, so that the next XOR
// (the drag's own erase) removes them cleanly.
TEST_F(DocumentViewTest, DragFeedbackIsDrawnAgainOverAPaintedSpread) {
    CurrentDocument->settings.displayFlags |= kViewRulersShown;
    ItemRecord* scratch = AddBox(GetSpreadByIndex(1), kItemPlain, {Pt(60), Pt(80), Pt(150), Pt(220)});
    UnlinkItem(scratch);
    ToolScratchItem = scratch;
    Paint();
    const ShortRect whole{0, 0, kWidth / 2, kHeight / 2};
    const std::vector<std::uint32_t> plain = Area(window, whole);

    DragFeedbackState = 1;
    DragFeedbackSpread = 1;
    Paint();
    Save("drag_feedback");
    EXPECT_NE(Area(window, whole), plain) << "the outline and its ruler marks show";
    // The drag erases its feedback by drawing it once more.
    SetSpreadOrigin(1);
    sys::DrawObject area = sys::NewRectRegion(0, 0, kWidth, kHeight);
    sys::DrawObject rulers = GetRulerRegion();
    DrawDragFeedback(area, rulers, kNoHandle);
    sys::DeleteDrawingObject(area);
    sys::DeleteDrawingObject(rulers);
    ResetViewOrigin();
    EXPECT_EQ(Area(window, whole), plain);

    // Feedback on another spread is left to that spread's paint.
    DragFeedbackSpread = 2;
    Paint();
    const std::int16_t m = GetRulerWidth();
    const ShortRect firstSpread{m, m, kWidth / 2, static_cast<std::int16_t>(PageInWindow(1, 1).bottom)};
    Paint();
    DragFeedbackState = 0;
    const std::vector<std::uint32_t> without = Area(window, firstSpread);
    DragFeedbackState = 1;
    Paint();
    EXPECT_EQ(Area(window, firstSpread), without);
    DragFeedbackState = 0;
    ToolScratchItem = nullptr;
    FreeItemRecord(scratch);
}

// With a linking tool, the selected box's chain shows its arrows, drawn in
// XOR: a second drawing removes them; a drag suppresses them until the next paint.
TEST_F(DocumentViewTest, LinkingToolsShowTheArrowsOfTheChain) {
    SpreadRecord* spread = GetSpreadByIndex(2);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    auto* a = AsTextBox(AddBox(spread, kItemTextBox, {page.top + Pt(40), page.left + Pt(40), page.top + Pt(120),
                                                       page.left + Pt(120)}));
    auto* b = AsTextBox(AddBox(spread, kItemTextBox, {page.top + Pt(200), page.left + Pt(200), page.top + Pt(280),
                                                       page.left + Pt(300)}));
    a->nextBox = RefOf(b);
    b->previousBox = RefOf(a);
    CurrentDocument->scrollV = GetDocumentViewState(CurrentDocument).spreadRowHeight;  // spread 2 in view
    CurrentDocument->currentSpread = 2;
    Paint();
    // Between the two boxes, where only the arrow can be.
    ShortPoint origin;
    GetSpreadOrigin(2, &origin);
    const Fixed scale = CurrentDocument->settings.viewScale;
    auto at = [&](Fixed c, int o) { return o + FixedRoundToInt(FixedMultiply(c, scale)); };
    const ShortRect between{static_cast<std::int16_t>(at(page.left + Pt(125), origin.h)),
                            static_cast<std::int16_t>(at(page.top + Pt(125), origin.v)),
                            static_cast<std::int16_t>(at(page.left + Pt(195), origin.h)),
                            static_cast<std::int16_t>(at(page.top + Pt(195), origin.v))};
    const std::vector<std::uint32_t> plain = Area(window, between);

    const std::int16_t tool = CurrentTool;
    CurrentTool = kToolLinking;
    CurrentDocument->currentItem = RefOf(a);
    Paint();
    Save("chain_arrows");
    const std::vector<std::uint32_t> arrows = Area(window, between);
    EXPECT_NE(arrows, plain) << "an arrow from the first box to the second";
    DrawTextChainLinks(a);
    EXPECT_EQ(Area(window, between), plain) << "drawn twice, it is gone";
    DrawTextChainLinks(b);  // the chain is the same from any of its boxes
    EXPECT_EQ(Area(window, between), arrows);
    DrawTextChainLinks(b);

    ChainLinksSuppressed = true;
    DrawTextChainLinks(a);
    EXPECT_EQ(Area(window, between), plain);
    Paint();
    EXPECT_FALSE(ChainLinksSuppressed) << "a paint clears the suppression";
    EXPECT_EQ(Area(window, between), arrows);

    // Other tools show no arrows.
    CurrentTool = tool;
    Paint();
    EXPECT_EQ(Area(window, between), plain);
    CurrentDocument->currentItem = {};
}

// A straight line's extent marks sit at its ends; turned, at the ends its
// transform takes them to.
TEST_F(DocumentViewTest, RulerMarksOfALineFollowItsTurn) {
    CurrentDocument->settings.displayFlags |= kViewRulersShown;
    Paint();
    const int m = GetRulerWidth();
    ItemRecord* line = AddBox(GetSpreadByIndex(1), kItemPlain, {});
    UnlinkItem(line);
    line->shape = kShapeLine;
    line->geometry.ends[0] = {Pt(100), Pt(100)};
    line->geometry.ends[1] = {Pt(100), Pt(200)};
    ToolScratchItem = line;
    // Rows of the vertical ruler and columns of the horizontal one that a mark crosses.
    auto marked = [&] {
        SetSpreadOrigin(1);
        const std::vector<std::uint32_t> before = Area(window, {0, 0, kWidth, kHeight});
        DrawRulerItemMarks();
        const std::vector<std::uint32_t> after = Area(window, {0, 0, kWidth, kHeight});
        DrawRulerItemMarks();
        ResetViewOrigin();
        int rows = 0, columns = 0;
        for (int y = m; y < kHeight; y++) {
            bool changed = false;
            for (int x = 0; x < m - 2; x++) changed |= before[y * kWidth + x] != after[y * kWidth + x];
            rows += changed;
        }
        for (int x = m; x < kWidth; x++) {
            bool changed = false;
            for (int y = 0; y < m - 2; y++) changed |= before[y * kWidth + x] != after[y * kWidth + x];
            columns += changed;
        }
        return std::pair<int, int>{columns, rows};
    };
    EXPECT_EQ(marked(), (std::pair<int, int>{2, 1})) << "level: both ends across, one height";
    line->angle = IntToFixed(90);
    InvalidateItemCaches(line, 0xFFFF);
    ASSERT_TRUE(IsItemTransformed(line));
    EXPECT_EQ(marked(), (std::pair<int, int>{1, 2})) << "upright: one place across, two heights";
    ToolScratchItem = nullptr;
    FreeItemRecord(line);
}

// In master page view the automatic text link shows as an arrow from the
// icon at the master page's corner to the head of the page's chain.
TEST_F(DocumentViewTest, MasterPagesLinkTheirIconToTheAutomaticTextBox) {
    SpreadRecord* master = GetSpreadListEntry(0);
    ASSERT_NE(master, nullptr);
    ASSERT_GE(MakeAutomaticTextBox(master, master->firstPageNumber, 0, 0, true, 1, Pt(12)), 0);
    auto* box = AsTextBox(ItemAt(DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[master->firstPageNumber - 1]));
    ASSERT_NE(box, nullptr);
    const FixedRect page = GetPageEntry(master, 0)->rect;
    box->geometry.box = {page.top + Pt(150), page.left + Pt(150), page.top + Pt(250), page.left + Pt(250)};
    InvalidateItemCaches(box, 0xFFFF);
    CurrentDocument->masterView = 1;
    CurrentDocument->shownMasterPage = 1;
    CurrentDocument->scrollV = 0;
    Paint();
    ShortPoint origin;
    GetSpreadOrigin(1, &origin);
    const Fixed scale = CurrentDocument->settings.viewScale;
    auto at = [&](Fixed c, int o) { return static_cast<std::int16_t>(o + FixedRoundToInt(FixedMultiply(c, scale))); };
    const ShortRect between{at(page.left + Pt(60), origin.h), at(page.top + Pt(60), origin.v), at(page.left + Pt(140), origin.h),
                            at(page.top + Pt(140), origin.v)};
    const std::vector<std::uint32_t> plain = Area(window, between);
    DrawTextChainLinks(nullptr);
    Save("master_link_arrow");
    EXPECT_NE(Area(window, between), plain) << "the arrow from the icon to the box";
    // The vertical ruler has the master spread's one row.
    const int m = GetRulerWidth();
    const int rowEnd = PageInWindow(1, 1).bottom + 20;
    int marks = 0;
    for (int y = rowEnd; y < kHeight - 20; y++) marks += Pixel(m - 3, y) == kBlack;
    EXPECT_EQ(marks, 0) << "no ruler below the one spread";
    DrawTextChainLinks(box);
    EXPECT_EQ(Area(window, between), plain) << "the same chain from its box: drawn twice, gone";
    CurrentDocument->masterView = 0;
    DrawTextChainLinks(nullptr);
    EXPECT_EQ(Area(window, between), plain) << "without a box nothing outside master view";
    CurrentDocument->shownMasterPage = 0;
}

// Of a facing master, the page scrolled to is the current one: its own
// automatic text box's chain is shown, from the icon of its own corner.
TEST_F(DocumentViewTest, TheMasterPageScrolledToShowsItsOwnAutomaticLink) {
    std::uint16_t shown = 1;
    while (shown <= CurrentDocument->settings.masterSpreadCount && !IsFacingMasterSpread(shown)) shown++;
    SpreadRecord* master = GetSpreadListEntry(shown - 1);
    ASSERT_NE(master, nullptr);
    ASSERT_EQ(CountSpreadPages(master), 2);
    TextBoxRecord* boxes[2] = {};
    for (std::int16_t side = 0; side < 2; side++) {
        ASSERT_GE(MakeAutomaticTextBox(master, master->firstPageNumber, 0, side, true, 1, Pt(12)), 0);
        boxes[side] = AsTextBox(ItemAt(DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[master->firstPageNumber - 1 + side]));
        ASSERT_NE(boxes[side], nullptr);
        const FixedRect page = GetPageEntry(master, side)->rect;
        boxes[side]->geometry.box = {page.top + Pt(150), page.left + Pt(150), page.top + Pt(250), page.left + Pt(250)};
        InvalidateItemCaches(boxes[side], 0xFFFF);
    }
    CurrentDocument->masterView = 1;
    CurrentDocument->shownMasterPage = shown;
    CurrentDocument->scrollV = 0;
    const Fixed scale = CurrentDocument->settings.viewScale;
    // Scrolled just past the left page's right edge.
    CurrentDocument->scrollH = static_cast<std::int16_t>(FixedRoundToInt(FixedMultiply(GetPageEntry(master, 0)->rect.right, scale)) + 1);
    Paint();
    ShortPoint origin;
    GetSpreadOrigin(1, &origin);
    auto at = [&](Fixed c, int o) { return static_cast<std::int16_t>(o + FixedRoundToInt(FixedMultiply(c, scale))); };
    const FixedRect right = GetPageEntry(master, 1)->rect;
    const ShortRect between{at(right.left + Pt(60), origin.h), at(right.top + Pt(60), origin.v), at(right.left + Pt(140), origin.h),
                            at(right.top + Pt(140), origin.v)};
    const std::vector<std::uint32_t> plain = Area(window, between);
    DrawTextChainLinks(nullptr);
    EXPECT_NE(Area(window, between), plain) << "the arrow from the right page's icon to its box";
    DrawTextChainLinks(boxes[1]);
    EXPECT_EQ(Area(window, between), plain) << "the same chain: drawn twice, gone";
    CurrentDocument->masterView = 0;
    CurrentDocument->shownMasterPage = 0;
    CurrentDocument->scrollH = 0;
}

// A picture clipped to its own path and reaching past its box is drawn with
// the see-through items, yet what lies behind it is not drawn where the
// picture covers: the item behind is drawn clipped around the picture.
sys::DrawObject gPictureArea = 0;
ItemRecord* gBehind = nullptr;
std::vector<ShortPoint> gProbes;
std::vector<bool> gProbesInClip;
ShapeRegion PictureAreaForTest(ItemRecord*, std::uint16_t) {
    ShapeRegion area;
    area.kind = kShapeRegionSystem;
    area.handle = gPictureArea;
    return area;
}
void RecordClipOfBehind(ItemRecord* item, bool, std::int16_t) {
    if (item != gBehind) return;
    sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(clip);
    gProbesInClip.clear();
    for (const ShortPoint& p : gProbes) gProbesInClip.push_back(sys::PointInRegion(clip, p.h, p.v));
    sys::DeleteDrawingObject(clip);
}

TEST_F(DocumentViewTest, AClippedPictureHidesWhatItCoversBehindIt) {
    CurrentDocument->settings.preferenceFlags &= static_cast<std::uint16_t>(~kPreferenceGuidesInFront);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    const FixedRect area{page.top + Pt(100), page.left + Pt(40), page.top + Pt(160), page.left + Pt(200)};
    gBehind = AddBox(spread, kItemPlain, area);
    gBehind->runaroundType = 1;
    for (Fixed& outset : gBehind->runaroundOutsets) outset = 0;
    auto* picture = static_cast<PictureBoxRecord*>(AddBox(spread, kItemPictureBox, area));
    picture->runaroundType = 1;
    for (Fixed& outset : picture->runaroundOutsets) outset = 0;
    picture->itemFlags |= 0x0020;
    picture->clippingType = 2;
    picture->clipOptions = 0x04;
    picture->clippingPath = AllocateHandle(8);
    ASSERT_TRUE(IsItemSeeThrough(picture));

    // The picture's visible area: the left half of the box, in spread pixels.
    const Fixed scale = CurrentDocument->settings.viewScale;
    auto px = [&](Fixed c) { return static_cast<std::int16_t>(FixedRoundToInt(FixedMultiply(c, scale))); };
    gPictureArea = sys::NewRectRegion(px(area.left), px(area.top), px(area.left + Pt(80)), px(area.bottom));
    gProbes = {{px(area.left + Pt(40)), px(area.top + Pt(30))}, {px(area.left + Pt(120)), px(area.top + Pt(30))}};
    auto& services = GetItemRegionServices();
    const auto saved = services.getPictureClipArea;
    services.getPictureClipArea = PictureAreaForTest;
    SetDrawItemProc(RecordClipOfBehind);
    Paint();
    SetDrawItemProc(nullptr);
    EXPECT_EQ(gProbesInClip, (std::vector<bool>{false, true})) << "drawn beside the picture only";

    // A picture kept within its box covers nothing of its own: the box behind is drawn whole.
    picture->clipOptions = 0;
    picture->flags |= 0x0001;  // and transparent, so that it does not hide the box either
    SetDrawItemProc(RecordClipOfBehind);
    Paint();
    SetDrawItemProc(nullptr);
    EXPECT_EQ(gProbesInClip, (std::vector<bool>{true, true}));
    services.getPictureClipArea = saved;
    sys::DeleteDrawingObject(gPictureArea);
    FreeHandle(picture->clippingPath);
    picture->clippingPath = kNoHandle;
    gBehind = nullptr;
}

}  // namespace

namespace {

// A box switched to not shown in this view covers nothing any more: the
// background erase takes its area with the rest.
TEST_F(DocumentViewTest, ABoxThisViewDoesNotShowIsErasedWithTheBackground) {
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    ItemRecord* box = AddBox(spread, kItemPlain, {page.top + Pt(100), page.left + Pt(40), page.top + Pt(160),
                                                 page.left + Pt(160)});
    box->runaroundType = 1;
    box->backgroundColor = 2;  // red
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    Paint();
    ShortPoint origin;
    GetSpreadOrigin(1, &origin);
    const Fixed scale = CurrentDocument->settings.viewScale;
    const int x = origin.h + FixedRoundToInt(FixedMultiply(page.left + Pt(100), scale));
    const int y = origin.v + FixedRoundToInt(FixedMultiply(page.top + Pt(130), scale));
    ASSERT_EQ(Pixel(x, y), kRed);
    CurrentDocument->settings.showMode = 0;  // items marked for the other view are not shown
    box->flags |= kItemFlagShowMode;
    EraseViewBackground();
    EXPECT_EQ(Pixel(x, y), kWhite);
}

struct DrawnItem {
    ItemRecord* item;
    bool selected;
    std::int16_t flag;
};
std::vector<DrawnItem> gDrawn;
void RecordDrawnItem(ItemRecord* item, bool selected, std::int16_t flag) { gDrawn.push_back({item, selected, flag}); }
const DrawnItem* DrawnOf(const ItemRecord* item) {
    for (const DrawnItem& d : gDrawn)
        if (d.item == item) return &d;
    return nullptr;
}

// The members of a constrained group look selected together; a see-through
// item that is filled is drawn without the see-through flag.
TEST_F(DocumentViewTest, ConstrainedMembersLookSelectedTogetherAndFilledItemsTakeNoSeeThroughFlag) {
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    auto add = [&](double left, double right) {
        ItemRecord* item = AddBox(spread, kItemPlain, {page.top + Pt(40), page.left + Pt(left), page.top + Pt(200),
                                                      page.left + Pt(right)});
        item->runaroundType = 0;  // see-through
        return item;
    };
    ItemRecord* constraining = add(20, 200);
    ItemRecord* member = add(40, 100);
    ItemRecord* other = add(210, 250);
    ConstrainItemInBox(member, constraining);
    constraining->backgroundColor = 3;
    constraining->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    member->backgroundColor = 0;
    SetCurrentItem(member);
    gDrawn.clear();
    SetDrawItemProc(RecordDrawnItem);
    Paint();
    SetDrawItemProc(nullptr);
    SetCurrentItem(nullptr);
    ASSERT_NE(DrawnOf(constraining), nullptr);
    ASSERT_NE(DrawnOf(member), nullptr);
    ASSERT_NE(DrawnOf(other), nullptr);
    EXPECT_TRUE(DrawnOf(member)->selected);
    EXPECT_TRUE(DrawnOf(constraining)->selected);
    EXPECT_FALSE(DrawnOf(other)->selected);
    EXPECT_EQ(DrawnOf(member)->flag, 1);
    EXPECT_EQ(DrawnOf(constraining)->flag, 0) << "filled in both header fields";
}

// An anchored box whose outline its text keeps (flag bit 1) is neither
// outlined nor repainted; a line whose style is unknown is not redrawn.
TEST_F(DocumentViewTest, OutlinesLeaveAnchoredBoxesTheirTextKeepsAndLinesOfUnknownStyles) {
    SpreadRecord* spread = GetSpreadByIndex(1);
    TextBoxRecord* text = AddStoryBox(spread, {Pt(40), Pt(60), Pt(240), Pt(300)});
    ItemRecord* anchored = AddAnchored(text, {Pt(60), Pt(80), Pt(100), Pt(140)});
    ASSERT_NE(anchored, nullptr);
    anchored->flags |= 0x0002;
    Paint();
    sys::Rect update;
    ASSERT_FALSE(sys::GetUpdateRect(window, &update, false));
    CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewGuidesShown);
    SetSpreadOrigin(1);
    DrawItemOutline(false, anchored);
    EXPECT_FALSE(sys::GetUpdateRect(window, &update, false));

    ItemRecord* line = AddBox(spread, kItemPlain, {});
    line->shape = kShapeLine;
    line->geometry.ends[0] = {Pt(300), Pt(60)};
    line->geometry.ends[1] = {Pt(300), Pt(200)};
    line->frameWidth = Pt(2);
    LineRedrawPending = false;
    line->frameStyle = 4711;
    DrawItemOutline(false, line);
    EXPECT_FALSE(LineRedrawPending);
    line->frameStyle = 3;
    DrawItemOutline(false, line);
    EXPECT_TRUE(LineRedrawPending);
    LineRedrawPending = false;
    ResetViewOrigin();
}

}  // namespace

namespace {

// A constrained group shows its constraining box's outline only: a member
// in front hides what lies behind it without the outline's extra pixel.
TEST_F(DocumentViewTest, OnlyTheConstrainingBoxOfAConstrainedGroupShowsAnOutline) {
    CurrentDocument->settings.preferenceFlags &= static_cast<std::uint16_t>(~kPreferenceGuidesInFront);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    ItemRecord* constraining = AddBox(spread, kItemPlain, {page.top + Pt(40), page.left + Pt(20), page.top + Pt(200),
                                                          page.left + Pt(200)});
    constraining->runaroundType = 0;  // see-through: it hides nothing
    ItemRecord* member = AddBox(spread, kItemPlain, {page.top + Pt(60), page.left + Pt(40), page.top + Pt(120),
                                                    page.left + Pt(100)});
    member->runaroundType = 1;
    for (Fixed& outset : member->runaroundOutsets) outset = 0;
    ConstrainItemInBox(member, constraining);
    ASSERT_FALSE(IsItemSeeThrough(member));
    SetSpreadOrigin(1);
    ShortRect plain, outlined;
    GetItemScreenRect(member, &plain, false, 0);
    GetItemScreenRect(member, &outlined, true, 0);
    sys::DrawObject region = sys::NewRectRegion(-2000, -2000, 2000, 2000);
    NoteCurrentTextItem();
    DrawItemTree(spread, region);
    const int y = (plain.top + plain.bottom) / 2;
    ASSERT_LT(outlined.right, 2000);
    EXPECT_FALSE(sys::PointInRegion(region, plain.right - 1, y)) << "the member hides what is behind it";
    EXPECT_TRUE(sys::PointInRegion(region, plain.right, y)) << "but not with an outline's pixel";
    sys::DeleteDrawingObject(region);
    ResetViewOrigin();
}

}  // namespace

// The rulers come from their kept image when nothing they show has changed,
// and are drawn again when something has: either way the window shows what
// drawing them afresh shows.
TEST_F(DocumentViewTest, KeptRulerImagesShowWhatDrawingAfreshShows) {
    CurrentDocument->settings.displayFlags |= kViewRulersShown;
    const std::int16_t m = GetRulerWidth();
    ASSERT_GT(m, 0);
    auto rulers = [&] {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++)
                if (y < m || x < m) pixels.push_back(Pixel(x, y));
        return pixels;
    };
    auto afresh = [&] {
        ForgetRulerImages();
        Paint();
        return rulers();
    };
    struct Change {
        const char* what;
        void (*apply)();
    };
    const Change changes[] = {
        {"nothing", [] {}},
        {"a scroll across", [] { CurrentDocument->scrollH += 37; }},
        {"a scroll down", [] { CurrentDocument->scrollV += 53; }},
        {"the zero point", [] { CurrentDocument->settings.zeroPoint[1] += Pt(9); }},
        {"the vertical unit", [] { CurrentDocument->settings.measures[1] = CurrentDocument->settings.measures[1] == 0 ? 1 : 0; }},
        {"the scale", [] { SetDocViewScale(2 * kFixedOne); }},
    };
    Paint();
    for (const Change& change : changes) {
        change.apply();
        Paint();
        const std::vector<std::uint32_t> kept = rulers();
        EXPECT_EQ(kept, afresh()) << "after " << change.what;
        Paint();
        EXPECT_EQ(rulers(), kept) << "painted again from the image after " << change.what;
    }
    std::size_t inked = 0;
    for (std::uint32_t p : rulers()) inked += p == kBlack;
    EXPECT_GT(inked, 100u) << "the rulers were drawn at all";
}

// A ruler guide added in front of the items is drawn at once, on the
// pixel column where the paint draws it and where the guide tools find it.
TEST_F(DocumentViewTest, AGuideAddedInFrontIsDrawnAtOnceWhereThePaintDrawsIt) {
    ASSERT_NE(CurrentDocument->settings.preferenceFlags & kPreferenceGuidesInFront, 0);
    Paint();
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    const ShortRect p1 = PageInWindow(1, 1);
    ShortPoint origin;
    GetSpreadOrigin(1, &origin);
    GuideRecord guide{};
    guide.position = page.left + Pt(50) + kFixedHalf / 2;
    const int column = origin.h + GuidePixel(guide.position, CurrentDocument->settings.viewScale);
    const ShortRect line{static_cast<std::int16_t>(column - 1), static_cast<std::int16_t>(p1.top + 4),
                         static_cast<std::int16_t>(column + 2), static_cast<std::int16_t>(p1.bottom - 4)};
    const std::vector<std::uint32_t> before = Area(window, line);
    AddRulerGuide(kGuideVertical, spread, 0, guide);
    const std::vector<std::uint32_t> now = Area(window, line);
    EXPECT_NE(now, before) << "drawn without waiting for a paint";
    Paint();
    EXPECT_EQ(Area(window, line), now) << "the paint draws it on the same column";
    EXPECT_NE(CountAlongColumn(column, p1.top + 4, p1.bottom - 4, Pixel(column, p1.top + 10)), 0);
    EXPECT_EQ(FindGuideHit(GetGuideList(spread, 0), static_cast<std::int16_t>(column - origin.h), 0,
                           CurrentDocument->settings.viewScale).orientation,
              kGuideVertical);
}
