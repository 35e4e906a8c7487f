// Zooming and scrolling a document's view on the headless display: the
// scale limits, the Zoom tool's steps, where each zoom mode puts its
// anchor, fit in window and thumbnails, the scroll bar shift of tall
// documents, the accelerating arrow steps, long scrolls that repaint the
// whole view, and the scroll at the view's edge during a drag.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "../../model/model_fixture.h"
#include "editing/track_record.h"
#include "colour/blends.h"
#include "model/group.h"
#include "model/item_invalidation.h"
#include "model/item_painting.h"
#include "model/tagged_data.h"
#include "model/item_bounds.h"
#include "model/layout_drop.h"
#include "model/layout_thumbnails.h"
#include "model/spread.h"
#include "model/new_document.h"
#include "model/page_operations.h"
#include "model/preference_records.h"
#include "model/view_state.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "shell/document_paint.h"
#include "shell/scroll_bars.h"
#include "shell/view_scrolling.h"
#include "shell/view_zoom.h"
#include "system/display/display.h"
#include "system/display/surface.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/document_window_fixture.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"

namespace {

constexpr int kWidth = 760, kHeight = 560;

// The rectangles of each paint's update area.
std::vector<std::vector<sys::Rect>> gPainted;

// The pen of the current port when each paint began.
std::vector<PenState> gPaintPens;

sys::LResult ZoomTestProcedure(sys::WindowHandle window, std::uint32_t message, sys::WParam w, sys::LParam l) {
    if (message == sys::kMessagePaint) {
        gPainted.push_back(sys::GetUpdateRects(window));
        if (CurrentPort()) {
            PenState pen;
            GetPenState(&pen);
            gPaintPens.push_back(pen);
        }
        return PaintDocumentWindow(window);
    }
    if (message == sys::kMessageEraseBackground) return 1;
    return sys::DefaultWindowProcedure(window, message, w, l);
}

Fixed Percent(int p) { return FixedDivide(IntToFixed(p), IntToFixed(100)); }
int PercentOf(Fixed scale) { return static_cast<int>((static_cast<std::int64_t>(scale) * 100 + 0x8000) >> 16); }

class ZoomScrollTest : public PaintedDocumentTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartDocumentWindows("VennarZoomTest", ZoomTestProcedure));
        ASSERT_NO_FATAL_FAILURE(NewWindowDocument(288, 360, true, 2));
        ASSERT_TRUE(InsertPages(1, 4, kInsertApplyMaster, nullptr));
        ASSERT_NO_FATAL_FAILURE(OpenDocumentWindow(kWidth, kHeight, kFixedOne));
        CurrentDocument->scrollH = 0;
        CurrentDocument->scrollV = 0;
        ResetScrollSteps();
        GetCurrentEvent().modifiers = 0;
        gPainted.clear();
    }
    void TearDown() override { CloseDocumentWindows(); }

    void Paint() {
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
    }
    ShortRect View() {
        UseCurrentDocumentPort();
        ResetViewOrigin();
        ShortRect view;
        GetDocViewRect(&view);
        return view;
    }
    // The point of the column (pixels at scale 1 from the first spread's
    // top-left, rows included) under a port point.
    struct ColumnPoint {
        double h, v;
    };
    ColumnPoint UnderPortPoint(ShortPoint p) {
        const double s = static_cast<double>(CurrentDocument->settings.viewScale) / 65536.0;
        const ShortRect view = View();
        return {(p.h - view.left + CurrentDocument->scrollH) / s, (p.v - view.top + CurrentDocument->scrollV) / s};
    }
    ItemRecord* AddBox(Fixed top, Fixed left, Fixed size) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        ItemRecord* item = AllocItemRecord(kItemPlain, true);
        item->kind = kItemPlain;
        item->shape = kShapeRectangle;
        item->geometry.box = {top, left, top + size, left + size};
        RelinkItemAfter(item, spread);
        return item;
    }
};

TEST_F(ZoomScrollTest, LargestScaleFollowsTheScreenRatioAsAWholePercentage) {
    struct Case {
        Fixed ratio;
        int percent;
    } cases[] = {{kFixedOne, 800}, {Percent(125), 738}, {FixedDivide(IntToFixed(96), IntToFixed(72)), 692}, {kFixedHalf, 800}};
    for (const Case& c : cases)
        EXPECT_EQ(PercentOf(LargestDisplayScaleFor(c.ratio)), c.percent) << c.ratio;
    EXPECT_EQ(WholePercentage(FixedDivide(IntToFixed(175), IntToFixed(1404))), (12 << 16) / 100) << "612 x 792 thumbnails";
}

TEST_F(ZoomScrollTest, ZoomToolStepsByAQuarterBetweenTenAndEightHundredPercent) {
    int steps = 0;
    while (ZoomStep({100, 100}, false)) ASSERT_LT(++steps, 100);
    EXPECT_EQ(steps, 28);
    EXPECT_EQ(GetDisplayScale(CurrentDocument), 8 * kFixedOne);
    EXPECT_EQ(CurrentDocument->settings.viewScale, 8 * kFixedOne);
    EXPECT_FALSE(ZoomStep({100, 100}, false)) << "nothing beyond the largest scale";
    steps = 0;
    while (ZoomStep({100, 100}, true)) ASSERT_LT(++steps, 100);
    EXPECT_EQ(steps, 32) << "31 quarters down to 25 %, then 10 %";
    EXPECT_EQ(GetDisplayScale(CurrentDocument), kSmallestDisplayScale);
}

// Each mode's promise, at scales and points picked at random: 1 keeps the
// top-left, 2 brings the point to the view's centre, 3 keeps it where it is,
// 4 centres the current item.
TEST_F(ZoomScrollTest, EachModePutsItsAnchorWhereItPromises) {
    std::mt19937 random(7);
    const ShortRect view = View();
    ItemRecord* box = AddBox(Pt(100), Pt(120), Pt(40));
    const int scales[] = {50, 75, 100, 150, 200, 300, 400};
    for (int round = 0; round < 40; round++) {
        SetCurrentItem(nullptr);
        SetDocViewScale(Percent(scales[random() % 7]));
        CurrentDocument->scrollH = static_cast<std::int16_t>(random() % 60);
        CurrentDocument->scrollV = static_cast<std::int32_t>(random() % 60);
        const Fixed to = Percent(scales[random() % 7]);
        const ShortPoint p{static_cast<std::int16_t>(view.left + 20 + random() % 300),
                           static_cast<std::int16_t>(view.top + 20 + random() % 300)};
        const std::int16_t mode = static_cast<std::int16_t>(1 + round % 4);
        const ShortPoint centre{static_cast<std::int16_t>((view.left + view.right) / 2),
                                static_cast<std::int16_t>((view.top + view.bottom) / 2)};
        if (mode == 4) SetCurrentItem(box);
        const ColumnPoint topLeft = UnderPortPoint({view.left, view.top});
        const ColumnPoint atPoint = UnderPortPoint(p);
        ZoomPoint = p;
        ZoomDocumentView(to, mode, nullptr);
        ASSERT_EQ(CurrentDocument->settings.viewScale, to);
        const double tolerance = 2.0 * 65536.0 / to + 1;  // a pixel or two at either scale
        auto near = [&](ColumnPoint a, ColumnPoint b, const char* what) {
            EXPECT_NEAR(a.h, b.h, tolerance) << what << " round " << round;
            EXPECT_NEAR(a.v, b.v, tolerance) << what << " round " << round;
        };
        switch (mode) {
            case 1: near(UnderPortPoint({view.left, view.top}), topLeft, "top-left kept"); break;
            case 2:
                if (CurrentDocument->scrollH > 0 && CurrentDocument->scrollV > 0)
                    near(UnderPortPoint(centre), atPoint, "point at the centre");
                break;
            case 3:
                if (CurrentDocument->scrollH > 0 && CurrentDocument->scrollV > 0)
                    near(UnderPortPoint(p), atPoint, "point kept");
                break;
            default: {
                // The box centre is 140 points right of and 120 below the spread's origin.
                SetSpreadOrigin(1);
                const double s = static_cast<double>(to) / 65536.0;
                const double h = 140 * s - SpreadOriginPair.h, v = 120 * s - SpreadOriginPair.v;
                ResetViewOrigin();
                if (CurrentDocument->scrollH > 0 && CurrentDocument->scrollV > 0) {
                    EXPECT_NEAR(h, centre.h, 2) << "item centred, round " << round;
                    EXPECT_NEAR(v, centre.v, 2) << "item centred, round " << round;
                }
                break;
            }
        }
    }
}

// A zoom marquee, dragged from any corner, is fitted into the view with
// its middle at the view's centre.
TEST_F(ZoomScrollTest, AMarqueeZoomCentresTheMarquee) {
    const ShortRect view = View();
    const ShortPoint centre{static_cast<std::int16_t>((view.left + view.right) / 2),
                            static_cast<std::int16_t>((view.top + view.bottom) / 2)};
    const int size = 60;
    for (int corner = 0; corner < 4; corner++) {
        SetDocViewScale(kFixedOne);
        CurrentDocument->scrollH = 100;
        CurrentDocument->scrollV = 200;
        const ShortRect marquee{static_cast<std::int16_t>(view.left + 80), static_cast<std::int16_t>(view.top + 90),
                                static_cast<std::int16_t>(view.left + 80 + size),
                                static_cast<std::int16_t>(view.top + 90 + size)};
        const ColumnPoint middle = UnderPortPoint({static_cast<std::int16_t>((marquee.left + marquee.right) / 2),
                                                   static_cast<std::int16_t>((marquee.top + marquee.bottom) / 2)});
        // The zoom point is where the drag began.
        ZoomPoint = {corner & 1 ? marquee.right : marquee.left, corner & 2 ? marquee.bottom : marquee.top};
        ZoomDocumentView(kZoomFitInWindow, kZoomCentre, &marquee);
        ASSERT_GT(CurrentDocument->settings.viewScale, 2 * kFixedOne) << corner;
        // Within the 4 pixels the zoom point moves in from the corner.
        const double tolerance = 4 + 2.0 * 65536.0 / CurrentDocument->settings.viewScale + 1;
        const ColumnPoint shown = UnderPortPoint(centre);
        EXPECT_NEAR(shown.h, middle.h, tolerance) << "corner " << corner;
        EXPECT_NEAR(shown.v, middle.v, tolerance) << "corner " << corner;
    }
}

TEST_F(ZoomScrollTest, FitInWindowFitsThePageAndASecondFitChangesNothing) {
    CurrentDocument->scrollV = 40;
    ZoomDocumentView(kZoomFitInWindow, kZoomCentreCurrent, nullptr);
    EXPECT_TRUE(CurrentDocument->settings.displayFlags & kViewFitInWindow);
    const Fixed scale = CurrentDocument->settings.viewScale;
    const ShortRect view = View();
    // The 360 x 288 page with its shadow and a margin of 10 fits the view.
    EXPECT_LE(FixedMultiply(scale, IntToFixed(360 + 3 + 20)) >> 16, view.right - view.left);
    EXPECT_LE(FixedMultiply(scale, IntToFixed(288 + 3 + 20)) >> 16, view.bottom - view.top);
    // and stands in its middle.
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    SetSpreadOrigin(1);
    const double s = static_cast<double>(scale) / 65536.0;
    const double centreH = (FixedToDouble(page.left) + FixedToDouble(page.right) + 3) / 2 * s - SpreadOriginPair.h;
    const double centreV = (FixedToDouble(page.top) + FixedToDouble(page.bottom) + 3) / 2 * s - SpreadOriginPair.v;
    ResetViewOrigin();
    EXPECT_NEAR(centreH, (view.left + view.right) / 2.0, 3);
    EXPECT_NEAR(centreV, (view.top + view.bottom) / 2.0, 3);
    Paint();
    const std::int16_t h = CurrentDocument->scrollH;
    const std::int32_t v = CurrentDocument->scrollV;
    ZoomDocumentView(kZoomFitInWindow, kZoomCentreCurrent, nullptr);
    EXPECT_EQ(CurrentDocument->settings.viewScale, scale);
    EXPECT_EQ(CurrentDocument->scrollH, h);
    EXPECT_EQ(CurrentDocument->scrollV, v);
    sys::Rect pending{};
    EXPECT_FALSE(sys::GetUpdateRect(window, &pending, false)) << "the second fit asks for no repaint";

    // A fixed scale with mode 4 starts from the view saved before the fit.
    ZoomDocumentView(kFixedOne, kZoomCentreCurrent, nullptr);
    EXPECT_FALSE(CurrentDocument->settings.displayFlags & kViewFitInWindow);
    EXPECT_EQ(CurrentDocument->settings.viewScale, kFixedOne);
}

TEST_F(ZoomScrollTest, ThumbnailsUseTheirOwnScaleAndGiveTheSelectionBack) {
    CurrentDocument->settings.pageSize[0] = Pt(612);
    CurrentDocument->settings.pageSize[1] = Pt(792);
    ItemRecord* box = AddBox(Pt(50), Pt(50), Pt(40));
    SetCurrentItem(box);
    ZoomDocumentView(kZoomThumbnails, kZoomKeepTopLeft, nullptr);
    EXPECT_TRUE(CurrentDocument->settings.displayFlags & kViewThumbnails);
    EXPECT_EQ(CurrentDocument->settings.viewScale, (12 << 16) / 100);
    EXPECT_EQ(PercentOf(CurrentDocument->settings.viewScale), 12);
    EXPECT_EQ(CurrentItem, nullptr) << "thumbnails show no selection";
    ZoomDocumentView(kFixedOne, kZoomCentreCurrent, nullptr);
    EXPECT_FALSE(CurrentDocument->settings.displayFlags & kViewThumbnails);
    EXPECT_EQ(CurrentItem, box) << "the item current before thumbnails comes back";
    EXPECT_EQ(CurrentDocument->settings.viewScale, kFixedOne);
}

TEST_F(ZoomScrollTest, APreviewShowsThePercentageAndChangesNothing) {
    static Fixed shown = 0;
    SetViewPercentShow([](Fixed scale) { shown = scale; });
    const ShortRect marquee{100, 100, 300, 200};
    ZoomPoint = {100, 100};
    ZoomDocumentView(kZoomFitInWindow, kZoomPreview, &marquee);
    SetViewPercentShow(nullptr);
    EXPECT_EQ(CurrentDocument->settings.viewScale, kFixedOne);
    EXPECT_FALSE(CurrentDocument->settings.displayFlags & kViewFitInWindow);
    EXPECT_EQ(ZoomPoint.h, 100) << "the zoom point is given back";
    EXPECT_GT(shown, 2 * kFixedOne) << "a 200 x 100 marquee would more than double the scale";
}

TEST_F(ZoomScrollTest, TallDocumentsShiftOntoTheBarsRange) {
    struct Case {
        std::int32_t maximum;
        int shift;
    } cases[] = {{0, 0}, {32766, 0}, {32767, 1}, {40000, 1}, {65533, 1}, {65534, 2}, {1 << 20, 6}};
    for (const Case& c : cases) EXPECT_EQ(VerticalScrollShiftFor(c.maximum), c.shift) << c.maximum;
}

TEST_F(ZoomScrollTest, AHeldArrowDoublesItsStepEveryFiveRepeatsUpTo144) {
    SetDocViewScale(8 * kFixedOne);  // five spreads at 800 %: room for every step
    UpdateDocScrollBars();
    ASSERT_GT(CurrentDocument->scrollVMax, 2000);
    std::vector<std::int32_t> steps;
    for (int i = 0; i < 22; i++) {
        const std::int32_t before = CurrentDocument->scrollV;
        ScrollByArrow(true, 1);
        steps.push_back(CurrentDocument->scrollV - before);
    }
    const std::vector<std::int32_t> expected = {18, 18, 18, 18, 18, 36, 36, 36, 36, 36, 72,
                                                72, 72, 72, 72, 144, 144, 144, 144, 144, 144, 144};
    EXPECT_EQ(steps, expected);
    // Up never goes before the start, down never past the maximum.
    CurrentDocument->scrollV = 10;
    ResetScrollSteps();
    ScrollByArrow(true, 0);
    EXPECT_EQ(CurrentDocument->scrollV, 0);
    CurrentDocument->scrollVMax = CurrentDocument->scrollV + 5;
    ScrollByArrow(true, 3);
    EXPECT_EQ(CurrentDocument->scrollV, 5);
    ScrollByArrow(true, 9);  // no such part
    EXPECT_EQ(CurrentDocument->scrollV, 5);
}

// The pixels of the view that the paints after a scroll drew again.
TEST_F(ZoomScrollTest, ShortScrollsRepaintTheStripALongOneTheWholeView) {
    Paint();
    const ShortRect view = View();
    auto repaintedInView = [&] {
        long area = 0;
        for (const auto& paint : gPainted)
            for (const sys::Rect& r : paint) {
                const int w = std::min<int>(r.right, view.right) - std::max<int>(r.left, view.left);
                const int h = std::min<int>(r.bottom, view.bottom) - std::max<int>(r.top, view.top);
                if (w > 0 && h > 0) area += static_cast<long>(w) * h;
            }
        return area;
    };
    const long whole = static_cast<long>(view.right - view.left) * (view.bottom - view.top);
    gPainted.clear();
    ScrollDocView(0, -30);
    EXPECT_EQ(repaintedInView(), 30L * (view.right - view.left)) << "only the uncovered strip";
    gPainted.clear();
    ScrollDocView(0, -20000);
    EXPECT_EQ(CurrentDocument->scrollV, 20030);
    EXPECT_EQ(repaintedInView(), whole) << "everything was moved out: all of it is repainted";
}

TEST_F(ZoomScrollTest, DraggingPastTheEdgeScrollsWhileTheViewCanMove) {
    ShortRect view = View();
    CurrentDocument->scrollVMax = 1000;
    CurrentDocument->scrollHMax = 0;
    // A drag in the first spread's coordinates keeps them, moved with the view.
    SetSpreadOrigin(1);
    GetDocViewRect(&view);
    const ShortPoint below{static_cast<std::int16_t>(view.left + 10), static_cast<std::int16_t>(view.bottom + 5)};
    ASSERT_TRUE(AutoScrollDuringDrag(4, below, 0, 0, 0));
    const ShortPoint after = SpreadOriginPair;
    SetSpreadOrigin(1);
    EXPECT_EQ(after.v, SpreadOriginPair.v);
    EXPECT_EQ(CurrentDocument->scrollV, 18);
    CurrentDocument->scrollV = 0;
    ResetScrollSteps();
    view = View();
    const sys::DrawObject region = sys::NewRectRegion(10, 10, 20, 20);
    EXPECT_TRUE(AutoScrollDuringDrag(4, {static_cast<std::int16_t>(view.left + 10), static_cast<std::int16_t>(view.bottom + 5)},
                                     region, region, 0));
    EXPECT_EQ(CurrentDocument->scrollV, 18);
    sys::DrawRect box{};
    sys::GetRegionBounds(region, &box);
    EXPECT_EQ(box.top, 28) << "the region stays on its pixels while the port's origin follows the content";
    ResetViewOrigin();
    EXPECT_FALSE(AutoScrollDuringDrag(4, {static_cast<std::int16_t>(view.left - 5), static_cast<std::int16_t>(view.top + 5)},
                                      0, 0, 0))
        << "nothing to the left: the view cannot move there";
    EXPECT_FALSE(AutoScrollDuringDrag(6, {static_cast<std::int16_t>(view.left + 5), static_cast<std::int16_t>(view.top + 5)},
                                      0, 0, 0));
    EXPECT_EQ(CurrentDocument->scrollV, 18);
    sys::DeleteDrawingObject(region);

    // Kind 2 follows the dragged item: above the view, its top must be too.
    ItemRecord* dragged = AddBox(Pt(60), Pt(60), Pt(40));
    MakeBoxHandleHit(&CurrentTrackRecord(), dragged, 0);
    CurrentDocument->scrollV = 40;
    SetSpreadOrigin(1);
    GetDocViewRect(&view);
    const ShortPoint above{static_cast<std::int16_t>(view.left + 10), static_cast<std::int16_t>(view.top - 5)};
    EXPECT_FALSE(AutoScrollDuringDrag(2, above, 0, 0, 0)) << "the box's top is still in view";
    EXPECT_TRUE(AutoScrollDuringDrag(4, above, 0, 0, 0)) << "the mouse alone scrolls other drags";
    CurrentDocument->scrollV = 200;
    SetSpreadOrigin(1);
    GetDocViewRect(&view);
    EXPECT_TRUE(AutoScrollDuringDrag(2, {static_cast<std::int16_t>(view.left + 10), static_cast<std::int16_t>(view.top - 5)},
                                     0, 0, 0))
        << "the box's top has left the view";
    InitTrackRecord(&CurrentTrackRecord());
    ResetViewOrigin();
}

// A drag's step of auto-scrolling works in the dragged item's spread, with
// the normal pen while the view is moved and repainted; the caller's pen
// comes back after.
TEST_F(ZoomScrollTest, AutoScrollWorksInTheDraggedItemsSpreadWithTheNormalPen) {
    CurrentDocument->scrollVMax = 2000;
    ItemRecord* dragged = AllocItemRecord(kItemPlain, true);
    dragged->kind = kItemPlain;
    dragged->shape = kShapeRectangle;
    dragged->geometry.box = {Pt(60), Pt(60), Pt(100), Pt(100)};
    RelinkItemAfter(dragged, GetSpreadByIndex(2));
    ASSERT_EQ(GetItemSpreadIndex(dragged), 2);
    MakeBoxHandleHit(&CurrentTrackRecord(), dragged, 0);
    const ShortRect view = View();  // the origin of no spread
    PenState xor_{};
    GetPenState(&xor_);
    xor_.mode = 10;
    xor_.size = {3, 3};
    SetPenState(&xor_);
    gPaintPens.clear();
    ASSERT_TRUE(AutoScrollDuringDrag(4, {static_cast<std::int16_t>(view.left + 10), static_cast<std::int16_t>(view.bottom + 5)},
                                     0, 0, 0));
    EXPECT_EQ(CurrentDocument->scrollV, 18);
    const ShortPoint after = SpreadOriginPair;
    SetSpreadOrigin(2);
    EXPECT_EQ(after.h, SpreadOriginPair.h) << "the origin is the dragged item's spread's";
    EXPECT_EQ(after.v, SpreadOriginPair.v);
    ASSERT_FALSE(gPaintPens.empty()) << "the uncovered strip was painted";
    EXPECT_EQ(gPaintPens.front().mode, 8) << "the view is repainted with the normal pen";
    EXPECT_EQ(gPaintPens.front().size.h, 1);
    PenState now{};
    GetPenState(&now);
    EXPECT_EQ(now.mode, 10) << "the caller's pen comes back";
    EXPECT_EQ(now.size.h, 3);
    ResetPen();
    InitTrackRecord(&CurrentTrackRecord());
    ResetViewOrigin();
}

// The areas the items asked to have repainted, in their spread's pixels.
std::vector<ShortRect> gInvalidated;

// When a live thumb drag ends, an item whose blend draws is drawn again
// properly; a blend that matches the plain background (inactive) is not.
TEST_F(ZoomScrollTest, EndingALiveScrollRedrawsActiveBlendsOnly) {
    InitBlendStyles();
    auto blended = [&](Fixed top, std::uint16_t second) {
        ItemRecord* box = AddBox(top, Pt(60), Pt(40));
        box->backgroundColor = kColorWhite;
        box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        BlendAttachment blend{0, 1, 0, 0, second, kFixedOne, 0, 0};
        Handle data = kNoHandle;
        EXPECT_EQ(CopyBytesToNewHandle(&blend, &data, sizeof blend), 0);
        EXPECT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, kBlendTag, data), kTaggedDone);
        return box;
    };
    ItemRecord* active = blended(Pt(60), kColorGreen);
    ItemRecord* inactive = blended(Pt(260), kColorWhite);
    ASSERT_TRUE(GetItemBlend(active, nullptr));
    ASSERT_FALSE(GetItemBlend(inactive, nullptr));
    ScreenInvalidationHooks hooks;
    hooks.isSpreadInView = [](std::int16_t) { return true; };
    hooks.invalidateArea = [](std::int16_t, const ShortRect& area) { gInvalidated.push_back(area); };
    SetScreenInvalidationHooks(hooks);
    gInvalidated.clear();
    UseCurrentDocumentPort();
    SpeedScrollState = 3;
    SpeedScrollRegion = sys::NewRectRegion(0, 0, kWidth, kHeight);
    EndLiveScroll();
    SetScreenInvalidationHooks(ScreenInvalidationHooks{});
    ASSERT_EQ(gInvalidated.size(), 1u) << "one item is drawn again";
    const Fixed scale = CurrentDocument->settings.viewScale;
    const int middle = (gInvalidated[0].top + gInvalidated[0].bottom) / 2;
    EXPECT_LT(middle, FixedRoundToInt(FixedMultiply(Pt(160), scale))) << "the box with the active blend";
    EXPECT_EQ(SpeedScrollRegion, 0u);
}

// After a zoom the items are drawn at the new scale, not from what was
// kept for the old one: a filled box and a thick line, painted at 100 %,
// then at 200 % where their pixels must be.
TEST_F(ZoomScrollTest, ItemsAreDrawnAgainAtTheNewScale) {
    ItemRecord* box = AddBox(Pt(60), Pt(60), Pt(30));
    box->backgroundColor = 3;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    box->runaroundType = 1;
    ItemRecord* line = AddBox(0, 0, 0);
    line->shape = kShapeLine;
    line->geometry.ends[0] = {Pt(120), Pt(60)};
    line->geometry.ends[1] = {Pt(120), Pt(160)};
    line->frameWidth = Pt(4);
    line->frameColor = 3;
    line->frameShade = static_cast<std::uint32_t>(kFixedOne);
    auto pixelAt = [&](double h, double v) {
        SetSpreadOrigin(1);
        const double s = static_cast<double>(CurrentDocument->settings.viewScale) / 65536.0;
        const int x = static_cast<int>(h * s) - SpreadOriginPair.h, y = static_cast<int>(v * s) - SpreadOriginPair.v;
        ResetViewOrigin();
        return sys::GetSurfacePixel(window, x, y);
    };
    Paint();
    const std::uint32_t green = pixelAt(75, 75);
    ASSERT_NE(green, 0xFFFFFFu) << "the box is filled";
    ASSERT_EQ(pixelAt(150, 120), green) << "the line is drawn in the same colour";
    ZoomDocumentView(2 * kFixedOne, kZoomKeepTopLeft, nullptr);
    Paint();
    EXPECT_EQ(pixelAt(88, 88), green) << "the box's far corner at 200 %";
    EXPECT_EQ(pixelAt(155, 120), green) << "the line's far end at 200 %";
    EXPECT_EQ(pixelAt(150, 123), 0xFFFFFFu) << "the line is as thick as 4 points, no more";
}

// A zoom about the current item centres it only while its page is in view;
// with its page scrolled away the view's own centre stays where it is.
TEST_F(ZoomScrollTest, AZoomCentresTheCurrentItemOnlyWhileItsPageIsInView) {
    // Near the first page's foot, out of the view's reach at 200 %.
    ItemRecord* box = AddBox(Pt(300), Pt(240), Pt(40));
    SetCurrentItem(box);
    ZoomDocumentView(2 * kFixedOne, kZoomKeepTopLeft, nullptr);
    ASSERT_TRUE(ScrollToPage(4));
    ASSERT_EQ(GetCurrentPageIndex(), 4);
    ZoomDocumentView(4 * kFixedOne, kZoomCentreCurrent, nullptr);
    EXPECT_EQ(GetCurrentPageIndex(), 4) << "the page in view stays; the item's page 1 is not brought back";

    ZoomDocumentView(2 * kFixedOne, kZoomKeepTopLeft, nullptr);
    ASSERT_TRUE(ScrollToPage(1));
    ZoomDocumentView(4 * kFixedOne, kZoomCentreCurrent, nullptr);
    const ShortRect view = View();
    SetSpreadOrigin(1);
    const double centreH = 260 * 4 - SpreadOriginPair.h, centreV = 320 * 4 - SpreadOriginPair.v;
    ResetViewOrigin();
    EXPECT_NEAR(centreH, (view.left + view.right) / 2.0, 2) << "the item on the page in view is centred";
    EXPECT_NEAR(centreV, (view.top + view.bottom) / 2.0, 2);
}

// A zoom to the scale already shown still repaints the view; entering
// thumbnails takes the page marks away.
TEST_F(ZoomScrollTest, AZoomToTheSameScaleRepaintsAndThumbnailsClearTheMarks) {
    Paint();
    ZoomDocumentView(CurrentDocument->settings.viewScale, kZoomCentreCurrent, nullptr);
    sys::Rect pending{};
    EXPECT_TRUE(sys::GetUpdateRect(window, &pending, false)) << "Actual Size at 100 % repaints";

    FindPageEntry(2, true)->pageFlags |= kPageThumbnailMark;
    ASSERT_TRUE(IsPageMarked(2));
    ZoomDocumentView(kZoomThumbnails, kZoomKeepTopLeft, nullptr);
    EXPECT_FALSE(IsPageMarked(2)) << "thumbnails begin with no page marked";
}

// An item brought into view stands 2 pixels inside the view's top-left,
// at 100 % and at 400 %.
TEST_F(ZoomScrollTest, AnItemBroughtIntoViewStandsAtItsTopLeft) {
    ItemRecord* box = AddBox(Pt(200), Pt(150), Pt(30));
    for (Fixed scale : {kFixedOne, 4 * kFixedOne}) {
        SetDocViewScale(scale);
        UpdateDocScrollBars();
        CurrentDocument->scrollH = 0;
        CurrentDocument->scrollV = 0;
        EXPECT_TRUE(ScrollItemIntoView(box));
        const ShortRect view = View();
        SetSpreadOrigin(1);
        const double s = static_cast<double>(scale) / 65536.0;
        FixedRect bounds;
        GetItemBounds(box, &bounds, false, 0);
        EXPECT_NEAR(FixedToDouble(bounds.left) * s - SpreadOriginPair.h, view.left + 2, 1) << scale;
        EXPECT_NEAR(FixedToDouble(bounds.top) * s - SpreadOriginPair.v, view.top + 2, 1) << scale;
        ResetViewOrigin();
    }
}

// A rectangle out of view comes to the view's middle; one in view stays;
// a palette over the view's lower part leaves the rectangle above it.
TEST_F(ZoomScrollTest, ARectangleIsBroughtIntoViewClearOfAPalette) {
    ItemRecord* box = AddBox(Pt(40), Pt(40), Pt(20));
    UpdateDocScrollBars();
    ShortRect view = View();
    auto portRectOf = [&](const ShortRect& points) {
        SetSpreadOrigin(1);
        const ShortPoint pair = SpreadOriginPair;
        ResetViewOrigin();
        const double s = static_cast<double>(CurrentDocument->settings.viewScale) / 65536.0;
        return ShortRect{static_cast<std::int16_t>(points.left * s - pair.h), static_cast<std::int16_t>(points.top * s - pair.v),
                         static_cast<std::int16_t>(points.right * s - pair.h),
                         static_cast<std::int16_t>(points.bottom * s - pair.v)};
    };
    SetDocViewScale(4 * kFixedOne);
    UpdateDocScrollBars();
    const ShortRect far{300, 250, 320, 262};  // points of spread 1, out of a 400 % view at its top-left
    ScrollRectIntoView(far, box);
    ShortRect shown = portRectOf(far);
    EXPECT_NEAR((shown.top + shown.bottom) / 2, (view.top + view.bottom) / 2, 3);
    EXPECT_NEAR((shown.left + shown.right) / 2, (view.left + view.right) / 2, 3);
    const std::int16_t h = CurrentDocument->scrollH;
    const std::int32_t v = CurrentDocument->scrollV;
    ScrollRectIntoView({302, 252, 310, 258}, box);
    EXPECT_EQ(CurrentDocument->scrollH, h) << "already in view";
    EXPECT_EQ(CurrentDocument->scrollV, v);
    // One that runs past the view's foot and right edge is in view by its
    // visible part.
    SetSpreadOrigin(1);
    const ShortPoint pair = SpreadOriginPair;
    ResetViewOrigin();
    const std::int16_t footPt = static_cast<std::int16_t>((view.bottom + pair.v) / 4);
    const std::int16_t rightPt = static_cast<std::int16_t>((view.right + pair.h) / 4);
    ScrollRectIntoView({static_cast<std::int16_t>(rightPt - 6), static_cast<std::int16_t>(footPt - 4),
                        static_cast<std::int16_t>(rightPt + 30), static_cast<std::int16_t>(footPt + 30)},
                       box);
    EXPECT_EQ(CurrentDocument->scrollH, h) << "shown in part";
    EXPECT_EQ(CurrentDocument->scrollV, v);

    // A palette over the lower two thirds of the view.
    sys::WindowClass wc;
    wc.name = "VennarZoomPalette";
    wc.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(wc);
    const int paletteTop = view.top + (view.bottom - view.top) / 3;
    const sys::WindowHandle palette = sys::CreateWindowWithClass(0, "VennarZoomPalette", "", sys::kStyleVisible, 0,
                                                                 paletteTop, kWidth, kHeight, 0, 0, 0, nullptr);
    sys::SetActiveWindow(palette);
    ScrollRectIntoView(far, box);
    shown = portRectOf(far);
    EXPECT_LE(shown.bottom, paletteTop) << "above the palette";
    EXPECT_GE(shown.top, view.top);
    sys::DestroyWindow(palette);
}

// Centring a rectangle erases the view and moves it: only what the move
// uncovers is invalidated, the rest of the repaint is the caller's.
TEST_F(ZoomScrollTest, CentringARectangleMovesThePixelsOfAnErasedView) {
    ItemRecord* box = AddBox(Pt(60), Pt(60), Pt(60));
    box->backgroundColor = 3;
    box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    Paint();
    const ShortRect view = View();
    SetSpreadOrigin(1);
    const ShortPoint boxAt{static_cast<std::int16_t>(90 - SpreadOriginPair.h), static_cast<std::int16_t>(90 - SpreadOriginPair.v)};
    ResetViewOrigin();
    ASSERT_NE(sys::GetSurfacePixel(window, boxAt.h, boxAt.v), 0xFFFFFFu) << "the box is drawn";
    // Its middle 30 pixels below the view's: the view moves down by 30.
    const std::int16_t middle = static_cast<std::int16_t>((view.bottom - view.top) / 2 + 30);
    CenterRectInView(1, {IntToFixed(middle - 5), IntToFixed(10), IntToFixed(middle + 5), IntToFixed(20)});
    EXPECT_EQ(CurrentDocument->scrollH, 0);
    EXPECT_EQ(CurrentDocument->scrollV, 30);
    EXPECT_EQ(sys::GetSurfacePixel(window, boxAt.h, boxAt.v), 0xFFFFFFu) << "the view was erased before the move";
    long area = 0;
    for (const sys::Rect& r : sys::GetUpdateRects(window)) {
        const int w = std::min<int>(r.right, view.right) - std::max<int>(r.left, view.left);
        const int h = std::min<int>(r.bottom, view.bottom) - std::max<int>(r.top, view.top);
        if (w > 0 && h > 0) area += static_cast<long>(w) * h;
    }
    EXPECT_EQ(area, 30L * (view.right - view.left)) << "only the uncovered strip waits for a repaint";
}

// A new display factor keeps each view's percentage: the view scale and
// the scale saved for after Fit in Window follow the factor.
TEST_F(ZoomScrollTest, ANewDisplayFactorKeepsThePercentage) {
    ZoomDocumentView(FixedMultiply(kFixedHalf, GetScreenRatio()), kZoomKeepTopLeft, nullptr);
    CurrentDocument->savedView[0] = static_cast<std::uint32_t>(kFixedOne);
    for (std::int16_t mode : {kZoomScaleOnly, kZoomKeepTopLeft}) {
        SetDocViewScale(kFixedHalf);
        CurrentDocument->pixelScale = static_cast<std::uint32_t>(kFixedHalf);
        RescaleDocumentView(2 * kFixedOne, 2 * kFixedOne, mode);
        EXPECT_EQ(CurrentDocument->settings.viewScale, kFixedOne) << mode;
        EXPECT_EQ(GetDisplayScale(CurrentDocument), kFixedHalf) << mode;
    }
    EXPECT_EQ(static_cast<Fixed>(CurrentDocument->savedView[0]), 4 * kFixedOne) << "doubled twice";
    // Thumbnails are left as they are.
    ZoomDocumentView(kZoomThumbnails, kZoomKeepTopLeft, nullptr);
    const Fixed thumbnails = CurrentDocument->settings.viewScale;
    RescaleDocumentView(2 * kFixedOne, 2 * kFixedOne, kZoomKeepTopLeft);
    EXPECT_EQ(CurrentDocument->settings.viewScale, thumbnails);
}

}  // namespace
