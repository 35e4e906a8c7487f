// What lies under the mouse in a document window on the headless display:
// the spread and page under a press on single-sided and facing spreads, the
// shape tests of one item, and the item a press finds (front to back,
// behind the current item, through see-through pictures, the Content
// tool's preference for the current text box, groups and constrained lines),
// and a Shift press with the Content tool within one story.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../../model/model_fixture.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_builder.h"
#include "geometry/tool_state.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_region_services.h"
#include "model/page_operations.h"
#include "model/preference_records.h"
#include "model/ruler_marks.h"
#include "model/selection.h"
#include "model/view_state.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "shell/content_click.h"
#include "shell/cursor_choice.h"
#include "shell/mouse_location.h"
#include "shell/rulers.h"
#include "shell/snapping.h"
#include "system/display/display.h"
#include "system/window/window.h"
#include "tests/callback_subscriber.h"
#include "text/story.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/framework_errors.h"

namespace {

constexpr std::uint16_t kAllThree = kModifierShift | kModifierControl | kModifierAlt;

class MouseLocationTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        sys::WindowClass c;
        c.name = "MouseLocationWindow";
        c.procedure = sys::DefaultWindowProcedure;
        ASSERT_NE(sys::RegisterWindowClass(c), 0);
        window = sys::CreateWindowWithClass(0, "MouseLocationWindow", "view", sys::kStylePopup | sys::kStyleVisible, 0,
                                            0, 800, 600, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
    }
    void TearDown() override {
        GetCurrentEvent() = QueueEventRecord{};
        CurrentTool = kToolItem;
        test_callbacks::StopHost();
        if (slot >= 0) CloseDocumentPort(slot);
        sys::DestroyWindow(window);
        sys::ResetWindowSystem();
        ModelTest::TearDown();
    }

    // Small pages (360 by 288 points) on spreads 1, 2 (single-sided) or
    // 1 | 2-3 (facing), seen at 100 % without rulers from the top left.
    void Open(bool facing) {
        slot = NewDocument(facing, false, nullptr, Pt(360), Pt(288));
        ASSERT_EQ(slot, 0);
        ASSERT_TRUE(InsertPages(1, facing ? 2 : 1, kInsertApplyMaster, nullptr));
        ASSERT_NE(OpenDocumentPort(slot, window), nullptr);
        ASSERT_TRUE(UseCurrentDocumentPort());
        CurrentDocument->settings.displayFlags &= ~kViewRulersShown;
        SetDocViewScale(kFixedOne);
        CurrentDocument->scrollH = 0;
        CurrentDocument->scrollV = 0;
        ResetViewOrigin();
        spread = GetSpreadByIndex(1);
        page = GetPageEntry(spread, 0)->rect;
    }

    // The screen pixel of a point of a spread.
    ShortPoint ScreenAt(std::int16_t spreadIndex, FixedPoint p) const {
        ShortPoint origin;
        GetSpreadOrigin(spreadIndex, &origin);
        return {std::int16_t(origin.h + FixedRoundToInt(p.h)), std::int16_t(origin.v + FixedRoundToInt(p.v))};
    }
    static void PressAt(ShortPoint screen, std::uint16_t modifiers = 0) {
        QueueEventRecord& event = GetCurrentEvent();
        event = QueueEventRecord{};
        event.message = 513;
        event.h = screen.h;
        event.v = screen.v;
        event.modifiers = modifiers;
    }
    // A press at a point of spread 1, as a document window hands it on.
    ItemRecord* FindAt(FixedPoint p, std::uint16_t modifiers = 0, bool select = true) {
        PressAt(ScreenAt(1, p), modifiers);
        EXPECT_TRUE(LocateSpreadUnderMouse(false));
        SetSpreadOrigin(static_cast<std::int16_t>(MousePageLocation.spreadIndex));
        ItemRecord* found = FindItemAtPoint(nullptr, select);
        ResetViewOrigin();
        return found;
    }
    FixedPoint OnPage(double h, double v) const { return {page.top + Pt(v), page.left + Pt(h)}; }
    FixedRect PageRect(double left, double top, double width, double height) const {
        return {page.top + Pt(top), page.left + Pt(left), page.top + Pt(top + height), page.left + Pt(left + width)};
    }
    ItemRecord* Box(FixedRect r, std::uint8_t kind = kItemPlain, std::uint8_t shape = kShapeRectangle) {
        ItemRecord* item = AddBox(spread, kind, r);
        item->shape = shape;
        item->runaroundType = 1;
        SetItemBoxRect(item, r, false);
        return item;
    }
    ItemRecord* Line(FixedPoint a, FixedPoint b, Fixed width, std::uint8_t shape = kShapeLine) {
        ItemRecord* item = AddBox(spread, kItemPlain, {0, 0, 0, 0});
        item->shape = shape;
        item->frameWidth = width;
        item->geometry.ends[0] = a;
        item->geometry.ends[1] = b;
        InvalidateItemCaches(item, kChangeAll);
        return item;
    }

    std::int16_t slot = -1;
    sys::WindowHandle window = 0;
    SpreadRecord* spread = nullptr;
    FixedRect page{};
};

// --- Pages under the mouse ------------------------------------------------------

TEST_F(MouseLocationTest, PagesUnderTheMouseOnSingleSidedAndFacingSpreads) {
    for (const bool facing : {false, true}) {
        SCOPED_TRACE(facing ? "facing" : "single-sided");
        Open(facing);
        SpreadRecord* second = GetSpreadByIndex(2);
        const FixedRect p1 = GetPageEntry(spread, 0)->rect;
        const FixedRect last = GetPageEntry(second, CountSpreadPages(second) - 1)->rect;
        auto middle = [](const FixedRect& r) { return FixedPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2}; };
        struct Case {
            const char* what;
            std::int16_t spread;
            FixedPoint point;
            std::uint16_t pageNumber, pageIndex;
        } cases[] = {
            {"first page", 1, middle(p1), 1, 0},
            {"last page", 2, middle(last), std::uint16_t(facing ? 3 : 2), std::uint16_t(facing ? 1 : 0)},
            {"a point left of the page", 1, {middle(p1).v, p1.left - kFixedOne}, 1, 0},
            {"pasteboard above the page", 1, {p1.top - Pt(4), middle(p1).h}, kOnNoPage, kOnNoPage},
            {"pasteboard beside the page", 1, {middle(p1).v, p1.left - Pt(20)}, kOnNoPage, kOnNoPage},
        };
        for (const Case& c : cases) {
            PressAt(ScreenAt(c.spread, c.point));
            for (const bool inSpread : {false, true}) {
                PageLocation at;
                if (inSpread) LocatePageInSpreadAtMouse(&at);
                else LocatePageAtMouse(&at);
                EXPECT_EQ(at.spreadIndex, c.spread) << c.what;
                EXPECT_EQ(at.pageNumber, c.pageNumber) << c.what;
                EXPECT_EQ(at.pageIndex, c.pageIndex) << c.what;
                if (c.pageNumber == kOnNoPage) {
                    EXPECT_EQ(at.column, kOnNoPage) << c.what;
                    continue;
                }
                const PageEntry* entry = GetPageEntry(GetSpreadByIndex(c.spread), c.pageIndex);
                if (IsPointInFixedRect(c.point.v, c.point.h, entry->rect)) {
                    EXPECT_EQ(at.column, PageColumn(entry->rect.left + kFixedOne)) << c.what;
                }
                EXPECT_EQ(at.sectionNumber, entry->master) << c.what;  // the applied master
            }
        }
        // The page of a facing spread's right page stands in the second column.
        if (facing) {
            PressAt(ScreenAt(2, middle(last)));
            PageLocation at;
            LocatePageAtMouse(&at);
            EXPECT_EQ(at.column, PageColumn(GetPageEntry(second, 0)->rect.left + kFixedOne) + 1);
        }
        // Locating leaves the port's origin where it was.
        EXPECT_EQ(CurrentPort()->portRect.left, 0);
        EXPECT_EQ(CurrentPort()->portRect.top, 0);
        CloseDocumentPort(slot);
        ShutDownDocumentTable();
        InitDocumentTable();
        slot = -1;
    }
}

TEST_F(MouseLocationTest, BelowTheLastSpreadAndBesideItsPasteboard) {
    Open(true);
    const std::int16_t count = CountViewSpreads();
    ShortRect first;
    GetFirstSpreadScreenRect(&first);
    ShortPoint lastOrigin;
    GetSpreadOrigin(count, &lastOrigin);
    const std::int16_t row = GetDocumentViewState(CurrentDocument).spreadRowHeight;
    struct Case {
        const char* what;
        ShortPoint screen;
        std::uint16_t wholeRow, inSpread;
    } cases[] = {
        {"far below the last row", {std::int16_t(lastOrigin.h + 50), std::int16_t(lastOrigin.v + 3 * row)},
         std::uint16_t(count), std::uint16_t(count + 1)},
        {"right of the first spread's pasteboard", {std::int16_t(first.right + 10), std::int16_t(first.top + 20)}, 1,
         std::uint16_t(count + 1)},
    };
    for (const Case& c : cases) {
        PressAt(c.screen);
        PageLocation whole, within;
        LocatePageAtMouse(&whole);
        LocatePageInSpreadAtMouse(&within);
        EXPECT_EQ(whole.spreadIndex, c.wholeRow) << c.what;
        EXPECT_EQ(within.spreadIndex, c.inSpread) << c.what;
        EXPECT_EQ(within.pageNumber, kOnNoPage) << c.what;
    }

    // In master view the row is the master spread shown.
    CurrentDocument->masterView = 1;
    CurrentDocument->shownMasterPage = 2;
    PressAt({50, std::int16_t(3 * row)});
    PageLocation master;
    LocatePageAtMouse(&master);
    EXPECT_EQ(master.spreadIndex, 2);
    CurrentDocument->masterView = 0;

    // The spread under the mouse is remembered only while nothing is current.
    LastClickedSpread = 0;
    PressAt({std::int16_t(first.right + 10), std::int16_t(first.top + 20)});
    EXPECT_FALSE(LocateSpreadUnderMouse(false));
    EXPECT_EQ(MousePageLocation.spreadIndex, count + 1);
    EXPECT_EQ(LastClickedSpread, 0);
    PressAt(ScreenAt(2, {page.top + Pt(10), page.left + Pt(10)}));
    ItemRecord* box = Box(PageRect(10, 10, 50, 50));
    SetCurrentItem(box);
    EXPECT_TRUE(LocateSpreadUnderMouse(true));
    EXPECT_EQ(MousePageLocation.spreadIndex, 2);
    EXPECT_EQ(LastClickedSpread, 0);
    SetCurrentItem(nullptr);
    EXPECT_TRUE(LocateSpreadUnderMouse(true));
    EXPECT_EQ(LastClickedSpread, 2);
}

// --- Shape tests ----------------------------------------------------------------

TEST_F(MouseLocationTest, ShapeTestsOfOneItem) {
    Open(false);
    const Fixed x = page.left, y = page.top;
    auto at = [&](double h, double v) { return FixedPoint{y + Pt(v), x + Pt(h)}; };
    auto box = [&](std::uint8_t shape, double radius = 0) {
        ItemRecord* item = Box({y + Pt(100), x + Pt(100), y + Pt(200), x + Pt(200)}, kItemPlain, shape);
        item->cornerRadius = Pt(radius);
        return item;
    };
    auto diagonal = [&](std::uint8_t arrows, std::uint16_t style) {
        ItemRecord* item = Line(at(100, 100), at(200, 200), Pt(2));
        item->lineFlags = static_cast<std::uint8_t>(arrows << 2);
        item->frameStyle = style;
        return item;
    };
    auto triangle = [&] {
        ItemRecord* item = Box({y + Pt(100), x + Pt(100), y + Pt(200), x + Pt(200)}, kItemPlain, kShapePathBox);
        const FixedPoint points[] = {at(100, 200), at(150, 100), at(200, 200), at(100, 200)};
        Handle path = NewEmptyPath();
        PathAddSubPathWithPoints(path, points, 4, 4, 0, 0);
        PathData(path)->flags |= kPathClosed;
        item->geometry.path = path;
        InvalidateItemCaches(item, kChangeAll);
        return item;
    };
    auto rotated = [&] {
        // 100 by 20 turned a quarter about its centre (150, 110): it stands upright.
        ItemRecord* item = Box({y + Pt(100), x + Pt(100), y + Pt(120), x + Pt(200)});
        item->angle = IntToFixed(90);
        InvalidateItemCaches(item, kChangeAll);
        return item;
    };
    constexpr std::int16_t kAny = -1;
    struct Case {
        const char* what;
        std::function<ItemRecord*()> make;
        FixedPoint point;
        Fixed tolerance;
        std::int16_t quick;
        bool hit;
    } cases[] = {
        {"on a diagonal line", [&] { return diagonal(0, 0); }, at(150, 150), 0, kQuickHit, true},
        {"beside a diagonal line", [&] { return diagonal(0, 0); }, at(150, 153), 0, kQuickMiss, false},
        {"beside it within the tolerance", [&] { return diagonal(0, 0); }, at(150, 153), Pt(2), kQuickHit, true},
        {"past its end", [&] { return diagonal(0, 0); }, at(203, 203), 0, kQuickMiss, false},
        {"a line with arrowheads", [&] { return diagonal(1, 0); }, at(150, 150), 0, kQuickUndecided, true},
        {"beside a line with arrowheads", [&] { return diagonal(1, 0); }, at(150, 160), 0, kQuickUndecided, false},
        {"a dashed line", [&] { return diagonal(0, 3); }, at(150, 150), 0, kQuickUndecided, true},
        {"on an orthogonal line", [&] { return Line(at(100, 50), at(300, 50), Pt(4), kShapeOrthogonalLine); },
         at(250, 51.5), 0, kQuickHit, true},
        {"off an orthogonal line", [&] { return Line(at(100, 50), at(300, 50), Pt(4), kShapeOrthogonalLine); },
         at(250, 53), 0, kQuickMiss, false},
        {"in a rectangle", [&] { return box(kShapeRectangle); }, at(101, 199), 0, kQuickHit, true},
        {"outside a rectangle", [&] { return box(kShapeRectangle); }, at(99, 150), 0, kQuickMiss, false},
        {"near a rectangle", [&] { return box(kShapeRectangle); }, at(99, 150), Pt(2), kQuickHit, true},
        {"a rounded corner's tip", [&] { return box(kShapeRoundedRect, 40); }, at(198, 102), 0, kQuickMiss, false},
        {"along a rounded top edge", [&] { return box(kShapeRoundedRect, 40); }, at(180, 101), 0, kQuickHit, true},
        {"a reflected rounded corner", [&] { return box(kShapeRoundedRect, 40); }, at(102, 198), 0, kQuickMiss, false},
        {"a concave corner's tip", [&] { return box(kShapeConcaveRect, 40); }, at(198, 102), 0, kQuickMiss, false},
        {"beyond a concave corner", [&] { return box(kShapeConcaveRect, 40); }, at(175, 125), 0, kQuickHit, true},
        {"a bevelled corner's tip", [&] { return box(kShapeBevelledRect, 40); }, at(196, 104), 0, kQuickMiss, false},
        {"inside a bevel", [&] { return box(kShapeBevelledRect, 40); }, at(188, 112), 0, kQuickHit, true},
        {"an oval's middle", [&] { return box(kShapeOval); }, at(150, 150), 0, kQuickHit, true},
        {"an oval's corner", [&] { return box(kShapeOval); }, at(104, 104), 0, kQuickMiss, false},
        {"inside a triangle", triangle, at(150, 180), 0, kQuickUndecided, true},
        {"beside a triangle's slope", triangle, at(110, 120), 0, kQuickUndecided, false},
        {"near a triangle's slope", triangle, at(123, 150), Pt(3), kQuickUndecided, true},
        {"the upright part of a turned box", rotated, at(150, 150), 0, kAny, true},
        {"where it lay before it turned", rotated, at(190, 110), 0, kAny, false},
    };
    for (const Case& c : cases) {
        ItemRecord* item = c.make();
        if (c.quick != kAny) {
            EXPECT_EQ(HitTestShapeQuick(item, c.point, c.tolerance), c.quick) << c.what;
        }
        EXPECT_EQ(HitTestItemShape(item, c.point, c.tolerance), c.hit) << c.what;
    }
    FixedRect band;
    MakeLineBandRect(at(0, 10), at(0, 40), Pt(2), Pt(1), &band);
    EXPECT_EQ(band, (FixedRect{y + Pt(9), x - Pt(2), y + Pt(41), x + Pt(2)}));
}

// --- The item under the mouse --------------------------------------------------------

TEST_F(MouseLocationTest, APressFindsTheFrontmostItemUnderIt) {
    Open(false);
    ItemRecord* back = Box(PageRect(10, 10, 60, 60));
    ItemRecord* middle = Box(PageRect(20, 20, 60, 60));
    ItemRecord* front = Box(PageRect(30, 30, 60, 60));
    CurrentDocument->settings.displayFlags &= ~kViewGuidesShown;
    struct Case {
        FixedPoint point;
        ItemRecord* expected;
    } cases[] = {
        {OnPage(40, 40), front}, {OnPage(25, 25), middle}, {OnPage(15, 15), back}, {OnPage(150, 150), nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(FindAt(c.point), c.expected);
    // An item hidden in the show mode is passed by.
    front->flags |= kItemFlagShowMode;
    CurrentDocument->settings.showMode = 0;
    EXPECT_EQ(FindAt(OnPage(40, 40)), middle);
    CurrentDocument->settings.showMode = 1;
    // Shown box outlines take a press a point outside the frame.
    EXPECT_EQ(FindAt(OnPage(90.5, 60)), nullptr);
    CurrentDocument->settings.displayFlags |= kViewGuidesShown;
    EXPECT_EQ(FindAt(OnPage(90.5, 60)), front);
}

TEST_F(MouseLocationTest, ShiftControlAltFindsTheNextOverlappingItemBehindTheCurrentOne) {
    Open(false);
    ItemRecord* back = Box(PageRect(10, 10, 60, 60));
    Box(PageRect(200, 200, 60, 60));  // behind the middle one, apart from it
    ItemRecord* middle = Box(PageRect(20, 20, 60, 60));
    ItemRecord* front = Box(PageRect(30, 30, 60, 60));
    SetCurrentItem(front);
    EXPECT_EQ(FindAt(OnPage(40, 40), kAllThree), middle);
    SetCurrentItem(middle);
    EXPECT_EQ(FindAt(OnPage(40, 40), kAllThree), back);
    // Nothing behind the back one: the search starts again at the front.
    SetCurrentItem(back);
    EXPECT_EQ(FindAt(OnPage(40, 40), kAllThree), front);
    // Without the three keys the frontmost item is found whatever is current.
    SetCurrentItem(front);
    EXPECT_EQ(FindAt(OnPage(40, 40), kModifierShift | kModifierControl), front);
    // The Rotation tool with Shift and Control takes the item behind with
    // its outermost group, as any press of it with those keys does.
    GroupRecord* group = MakePermanentGroup(spread, {back});
    CurrentTool = kToolRotation;
    SetCurrentItem(middle);
    EXPECT_EQ(FindAt(OnPage(40, 40), kAllThree), group);
    CurrentTool = kToolContent;
    SetCurrentItem(middle);
    EXPECT_EQ(FindAt(OnPage(40, 40), kAllThree), back) << "the Content tool takes the member";
}

ShapeRegion gPictureArea;
ShapeRegion PictureAreaForTest(ItemRecord*, std::uint16_t kindFlags) {
    return kindFlags & kWantSystemRegion ? gPictureArea : ShapeRegion{};
}

TEST_F(MouseLocationTest, ASeeThroughPictureLetsThePressReachTheItemBehind) {
    Open(false);
    ItemRecord* behind = Box(PageRect(10, 10, 200, 100));
    ItemRecord* picture = Box(PageRect(0, 0, 120, 120), kItemPictureBox);
    picture->runaroundType = 0;
    auto* record = static_cast<PictureBoxRecord*>(picture);
    record->pictureRecord = AllocateHandleClear(16);
    // The picture shows in the left half of its box only (view pixels).
    ShortPoint topLeft = ScreenAt(1, OnPage(0, 0));
    gPictureArea = NewRectShapeRegion({topLeft.h, topLeft.v, std::int16_t(topLeft.h + 60), std::int16_t(topLeft.v + 120)},
                                      kWantSystemRegion);
    auto& services = GetItemRegionServices();
    const auto saved = services.getPictureClipArea;
    services.getPictureClipArea = PictureAreaForTest;
    EXPECT_EQ(FindAt(OnPage(30, 50)), picture);
    EXPECT_EQ(FindAt(OnPage(90, 50)), behind);
    EXPECT_EQ(FindAt(OnPage(90, 115)), nullptr);  // nothing behind there
    // With an item runaround it hides what is behind it.
    picture->runaroundType = 1;
    EXPECT_EQ(FindAt(OnPage(90, 50)), picture);
    services.getPictureClipArea = saved;
    DisposeShapeRegion(&gPictureArea);
}

TEST_F(MouseLocationTest, TheContentToolKeepsTheCurrentTextBoxUnderAnItemWithoutRunaround) {
    Open(false);
    TextBoxRecord* text = AddStoryBox(spread, PageRect(10, 10, 200, 100));
    ItemRecord* over = Box(PageRect(50, 50, 60, 30));
    over->runaroundType = 0;
    SetCurrentItem(text);
    CurrentTool = kToolContent;
    EXPECT_EQ(FindAt(OnPage(60, 60)), text);
    // All three keys reach the item itself; so do the Item tool and an item runaround.
    EXPECT_EQ(FindAt(OnPage(60, 60), kAllThree), over);
    over->runaroundType = 1;
    EXPECT_EQ(FindAt(OnPage(60, 60)), over);
    // A runaround of its own that the press lies in keeps the item too.
    over->runaroundType = 2;
    EXPECT_EQ(FindAt(OnPage(60, 60)), over);
    over->runaroundType = 0;
    CurrentTool = kToolItem;
    EXPECT_EQ(FindAt(OnPage(60, 60)), over);
    // The look behind goes past the item hit only: a second item without
    // runaround in front of the text keeps the press.
    CurrentTool = kToolContent;
    ItemRecord* front = Box(PageRect(55, 55, 40, 20));
    front->runaroundType = 0;
    EXPECT_EQ(FindAt(OnPage(60, 60)), front);
    EXPECT_EQ(FindAt(OnPage(100, 60)), text) << "beside the front item one item lies over the text";
    // Without a current text box there is nothing to keep.
    SetCurrentItem(nullptr);
    EXPECT_EQ(FindAt(OnPage(60, 60)), front);
}

TEST_F(MouseLocationTest, TheItemToolFindsTheOutermostGroup) {
    Open(false);
    ItemRecord* a = Box(PageRect(10, 10, 40, 40));
    ItemRecord* b = Box(PageRect(100, 10, 40, 40));
    ItemRecord* c = Box(PageRect(200, 10, 40, 40));
    GroupRecord* inner = MakePermanentGroup(spread, {a, b});
    GroupRecord* outer = MakePermanentGroup(spread, {inner, c});
    struct Case {
        std::int16_t tool;
        std::uint16_t modifiers;
        ItemRecord* expected;
    } cases[] = {
        {kToolItem, 0, outer},
        {kToolItem, kModifierControl, a},  // Control alone reaches into the group
        {kToolItem, kModifierShift | kModifierControl, a},  // Shift may be held with it
        {kToolItem, kModifierControl | kModifierAlt, outer},  // Alt makes it no longer Control alone
        {kToolContent, 0, a},
        {kToolRotation, 0, a},
        {kToolRotation, kModifierShift | kModifierControl, outer},
    };
    for (const Case& k : cases) {
        CurrentTool = k.tool;
        EXPECT_EQ(FindAt(OnPage(20, 20), k.modifiers), k.expected) << k.tool << " " << k.modifiers;
    }
}

std::vector<ItemRecord*> gTold;
bool RecordConstrainedLine(std::int16_t callback, void* record) {
    EXPECT_EQ(test_callbacks::RunningTarget(), kTargetFirstEligible);
    if (callback == kCallbackConstrainedLineHit) gTold.push_back(static_cast<ConstrainedLineCallbackRecord*>(record)->item);
    return true;
}

TEST_F(MouseLocationTest, ALineInAConstrainedGroupIsNeverFoundAlone) {
    Open(false);
    ItemRecord* frame = Box(PageRect(10, 10, 200, 200));
    ItemRecord* line = Line(OnPage(20, 100), OnPage(180, 100), Pt(2), kShapeOrthogonalLine);
    GroupRecord* group = MakePermanentGroup(spread, {frame, line});
    group->groupFlags |= kGroupConstrained;
    gTold.clear();
    CurrentTool = kToolContent;
    EXPECT_EQ(FindAt(OnPage(100, 100)), nullptr);
    EXPECT_TRUE(gTold.empty());  // no module is subscribed
    test_callbacks::Listen({kCallbackConstrainedLineHit}, RecordConstrainedLine);
    EXPECT_EQ(FindAt(OnPage(100, 100)), nullptr);
    EXPECT_EQ(gTold, std::vector<ItemRecord*>{line});
    // The box itself, and the group with the Item tool, are found.
    EXPECT_EQ(FindAt(OnPage(100, 60)), frame);
    CurrentTool = kToolItem;
    EXPECT_EQ(FindAt(OnPage(100, 100)), group);
}

TEST_F(MouseLocationTest, WhileLinkingOnlyAnotherBoxOfTheStoryIsFound) {
    Open(false);
    TextBoxRecord* first = AddStoryBox(spread, PageRect(10, 10, 100, 100));
    TextBoxRecord* other = AddStoryBox(spread, PageRect(200, 10, 100, 100));
    Box(PageRect(200, 150, 100, 100));
    EXPECT_EQ(FindAt(OnPage(250, 50), 0, false), nullptr);  // nothing current
    SetCurrentItem(first);
    EXPECT_EQ(FindAt(OnPage(250, 200), 0, false), nullptr);
    EXPECT_EQ(FindAt(OnPage(50, 50), 0, false), nullptr);  // the current box itself
    EXPECT_EQ(FindAt(OnPage(250, 50), 0, false), nullptr);  // a box of another story
    const Handle own = other->content;
    other->content = first->content;
    EXPECT_EQ(FindAt(OnPage(250, 50), 0, false), other);
    other->content = own;
}

TEST_F(MouseLocationTest, ShiftWithTheContentToolStaysWithinTheStory) {
    Open(false);
    TextBoxRecord* first = AddStoryBox(spread, PageRect(10, 10, 100, 100));
    TextBoxRecord* second = AddStoryBox(spread, PageRect(200, 10, 100, 100));
    TextBoxRecord* apart = AddStoryBox(spread, PageRect(10, 150, 100, 100));
    const Handle own = second->content;
    second->content = first->content;
    CurrentTool = kToolContent;
    // A box of the same story takes the press alone: the selection is not extended.
    SetCurrentItem(first);
    ModifierWord() = kModifierShift;  // the keys the press copies into the event
    PressAt(ScreenAt(1, OnPage(250, 50)), kModifierShift);
    ASSERT_TRUE(LocateSpreadUnderMouse(false));
    SetSpreadOrigin(static_cast<std::int16_t>(MousePageLocation.spreadIndex));
    HandleContentClick(kToolContent);
    ResetViewOrigin();
    EXPECT_EQ(CurrentItem, second);
    // Nor does a press inside the current box deselect it.
    PressAt(ScreenAt(1, OnPage(250, 50)), kModifierShift);
    ASSERT_TRUE(LocateSpreadUnderMouse(false));
    SetSpreadOrigin(static_cast<std::int16_t>(MousePageLocation.spreadIndex));
    HandleContentClick(kToolContent);
    ResetViewOrigin();
    EXPECT_EQ(CurrentItem, second);
    // A box of another story is added to the selection.
    PressAt(ScreenAt(1, OnPage(50, 200)), kModifierShift);
    ASSERT_TRUE(LocateSpreadUnderMouse(false));
    SetSpreadOrigin(static_cast<std::int16_t>(MousePageLocation.spreadIndex));
    HandleContentClick(kToolContent);
    ResetViewOrigin();
    ASSERT_NE(CurrentItem, nullptr);
    EXPECT_EQ(CurrentItem->kind, kItemGroup);
    EXPECT_TRUE(IsItemInGroup(apart, CurrentItem));
    ModifierWord() = 0;
    SetCurrentItem(nullptr);
    second->content = own;
}

TEST_F(MouseLocationTest, ATextPathOfTheCurrentStoryIsFoundOnItsText) {
    Open(false);
    TextBoxRecord* path = AddStoryBox(spread, PageRect(0, 0, 0, 0));
    path->shape = kShapeLine;
    path->frameWidth = Pt(1);
    path->geometry.ends[0] = OnPage(50, 100);
    path->geometry.ends[1] = OnPage(250, 100);
    ASSERT_EQ(InsertStoryBytes(path->content, 0, "Along the line", 14), 0);
    InvalidateItemCaches(path, kChangeAll);
    // Above the line, beyond the tolerance, where its text stands.
    EXPECT_EQ(FindAt(OnPage(150, 94)), nullptr);
    SetCurrentItem(path);
    EXPECT_EQ(FindAt(OnPage(150, 94)), path);
    EXPECT_EQ(FindAt(OnPage(150, 70)), nullptr);  // above the text
    // The text's area is made once and kept until the path changes.
    const Handle area = HandleCachesOf(path)->innerOutlinePath;
    EXPECT_NE(area, kNoHandle);
    EXPECT_EQ(FindAt(OnPage(150, 94)), path);
    EXPECT_EQ(HandleCachesOf(path)->innerOutlinePath, area);
    path->geometry.ends[0].v = path->geometry.ends[1].v = OnPage(0, 60).v;
    InvalidateItemCaches(path, kChangeAll);
    EXPECT_EQ(HandleCachesOf(path)->innerOutlinePath, kNoHandle);
    EXPECT_EQ(FindAt(OnPage(150, 94)), nullptr);
    EXPECT_EQ(FindAt(OnPage(150, 54)), path);
}

TEST_F(MouseLocationTest, AnItemInPointEditingIsFoundWhereverThePressIs) {
    Open(false);
    ItemRecord* shape = AddPathBox(spread, PageRect(10, 10, 40, 40));
    Box(PageRect(200, 200, 40, 40));
    SetCurrentItem(shape);
    shape->itemFlags |= kItemBusy;
    EXPECT_EQ(FindAt(OnPage(220, 220)), shape);
    shape->itemFlags &= ~kItemBusy;
    EXPECT_NE(FindAt(OnPage(220, 220)), shape);
}

// --- Snapping -------------------------------------------------------------------

// With the rulers shown, a corner whose pixel is a tick's pixel lands on the
// tick exactly, on each axis; a far edge on a tick moves the corner by as
// much; off a tick's pixel, with the rulers hidden or tick snapping off in
// the preferences, the corner stays where the mouse put it.
TEST_F(MouseLocationTest, SnappedCornersLandOnTheRulerTicksTheirPixelsFallOn) {
    Open(false);
    DocumentSettings& s = CurrentDocument->settings;
    s.displayFlags = static_cast<std::uint16_t>((s.displayFlags | kViewRulersShown) & ~(kViewSnapToGuides | kViewSpreadRulers));
    s.measures[0] = s.measures[1] = kUnitInches;  // 16 ticks of 4.5 pixels an inch at 100 %
    ResetViewOrigin();
    ASSERT_EQ(page.left, s.pageOffset[0]) << "the first page's ruler starts at its left edge";
    ASSERT_EQ(page.top, s.pageOffset[1]);
    auto snap = [&](Fixed dh, Fixed dv, Fixed width = 0, Fixed height = 0) {
        FixedPoint out{};
        SnapToGuides(ScreenAt(1, OnPage(9, 9)), true, true, dv, dh, height, width, &out, nullptr);
        return FixedPoint{out.v - page.top, out.h - page.left};
    };
    constexpr double kStays = 1000;
    struct Case {
        double offset, expected;
    } cases[] = {{0.3, 9}, {-4.3, 4.5}, {-2.8, kStays}, {4.7, 13.5}, {4.3, kStays}, {-9.2, 0}};
    for (const Case& c : cases) {
        const Fixed expected = c.expected == kStays ? Pt(9) + Pt(c.offset) : Pt(c.expected);
        EXPECT_EQ(snap(Pt(c.offset), 0).h, expected) << "a corner at " << 9 + c.offset;
        EXPECT_EQ(snap(0, Pt(c.offset)).v, expected) << "a corner at " << 9 + c.offset << " down";
    }
    // The far edge of an extent at 9.3 lands on the tick at 9.
    EXPECT_EQ(snap(-Pt(2.8), 0, Pt(3.1)).h, Pt(9) - Pt(3.1));
    // A page's own zero point moves its ticks.
    s.pageZeroPoint[1] = Pt(1);
    EXPECT_EQ(snap(Pt(1.3), 0).h, Pt(10));
    EXPECT_EQ(snap(Pt(0.3), 0).h, Pt(9.3));
    s.pageZeroPoint[1] = 0;
    // Rulers across the spread count from their own zero point.
    s.displayFlags |= kViewSpreadRulers;
    s.zeroPoint[1] = page.left + Pt(2);
    EXPECT_EQ(snap(Pt(2.3), 0).h, Pt(11));
    s.zeroPoint[1] = 0;
    s.displayFlags &= static_cast<std::uint16_t>(~kViewSpreadRulers);
    if (ApplicationPreferences* preferences = GetApplicationPreferences()) {
        preferences->flags30 |= kPreferenceNoRulerTickSnap;
        EXPECT_EQ(snap(Pt(0.3), 0).h, Pt(9.3)) << "tick snapping switched off";
        preferences->flags30 &= static_cast<std::uint16_t>(~kPreferenceNoRulerTickSnap);
    }
    s.displayFlags &= static_cast<std::uint16_t>(~kViewRulersShown);
    ResetViewOrigin();
    EXPECT_EQ(snap(Pt(0.3), 0).h, Pt(9.3)) << "no ticks without rulers";
}

// The baseline grid is a guide of the pages: beside them, on the
// pasteboard, a position next to a grid line does not snap to it.
TEST_F(MouseLocationTest, TheBaselineGridSnapsOnThePagesOnly) {
    Open(false);
    DocumentSettings& s = CurrentDocument->settings;
    s.displayFlags |= kViewSnapToGuides | kViewBaselineGrid;
    s.snapDistance = 6;
    s.baselineGridIncrement = Pt(12);
    ResetViewOrigin();
    ASSERT_GT(page.left, Pt(40));
    auto snapV = [&](double h, double v) {
        FixedPoint out{};
        const std::uint16_t bits = SnapToGuides(ScreenAt(1, OnPage(h, v)), false, true, 0, 0, 0, 0, &out, nullptr);
        return std::pair<std::uint16_t, Fixed>{bits, out.v - page.top};
    };
    // Somewhere in the middle of the page a grid line is within reach.
    const auto onPage = snapV(150, 140);
    ASSERT_EQ(onPage.first, kSnappedVertically);
    const double line = onPage.second / 65536.0;
    EXPECT_NEAR(line, 140, 6);
    EXPECT_EQ(snapV(150, line + 2).second, onPage.second);
    EXPECT_EQ(snapV(-30, line + 2).first, 0) << "beside the page";
    s.displayFlags &= static_cast<std::uint16_t>(~kViewBaselineGrid);
    EXPECT_EQ(snapV(150, line + 2).first, 0) << "a hidden grid does not snap";
}

// A mouse move with a creation tool shows the snapped mouse in the rulers;
// the Item tool shows nothing, and leaving the view removes the marks.
TEST_F(MouseLocationTest, MouseMovesOfTheCreationToolsShowInTheRulers) {
    Open(false);
    CurrentDocument->settings.displayFlags |= kViewRulersShown;
    ResetViewOrigin();
    ForgetRulerMousePosition();
    auto moveTo = [&](ShortPoint screen) {
        PressAt(screen);
        GetCurrentEvent().message = 512;
        ASSERT_TRUE(sys::SetCursorPosition({screen.h, screen.v}));
        TrackMouseFeedback();
    };
    CurrentTool = kToolItem;
    moveTo(ScreenAt(1, OnPage(100, 100)));
    EXPECT_EQ(GetRulerMousePosition().h, -1) << "no marks for the Item tool";
    CurrentTool = 15;  // the Rectangle Box tool
    moveTo(ScreenAt(1, OnPage(100, 100)));
    EXPECT_NE(GetRulerMousePosition().h, -1);
    EXPECT_NEAR(LastSnappedCreationPoint.h, OnPage(100, 100).h, kFixedOne);
    EXPECT_NEAR(LastSnappedCreationPoint.v, OnPage(100, 100).v, kFixedOne);
    moveTo({2, 2});  // over the rulers' corner
    EXPECT_EQ(GetRulerMousePosition().h, -1) << "outside the view the marks go";
    CurrentTool = kToolItem;
}

}  // namespace
