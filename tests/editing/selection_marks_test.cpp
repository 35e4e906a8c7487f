// The current tool and the tool to return to, the selection marks of items,
// groups and selections of several items drawn on an offscreen port, the
// hit test of those marks, Item > Lock and anchored items that lose their
// place.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../model/model_fixture.h"
#include "../platform/port_fixture.h"
#include "editing/current_tool.h"
#include "editing/selection_marks.h"
#include "geometry/tool_state.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_region_services.h"
#include "model/item_regions.h"
#include "model/selection.h"
#include "model/text_records.h"
#include "platform/graphics_device.h"
#include "shell/command_dispatch.h"
#include "shell/spread_painting.h"
#include "text/story.h"
#include "ui/event_polling.h"

namespace {

constexpr int kWidth = 240, kHeight = 120;
constexpr std::uint32_t kWhite = 0xFFFFFF;

class SelectionMarksTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        OpenGraphicsPort(&port);
        surface = std::make_unique<TestMap>(kWidth, kHeight, 32);
        surface->Fill(kWhite);
        SetPortPixelMap(&surface->map);
        ASSERT_EQ(NewDocument(false), 0);
        CurrentDocument->settings.viewScale = kFixedOne;
        CurrentDocument->settings.hitBytes[0] = 3;  // handles 10 pixels square
        spread = GetSpreadByIndex(1);
        pageLeft = GetPageEntry(spread, 0)->rect.left;
        SetPortOrigin(std::int16_t(FixedRoundToInt(pageLeft)), 0);
        CurrentTool = kToolItem;
        ReturnTool = kToolItem;
        EventModifiers = 0;
        savedRegions = GetItemRegionServices();
        savedTools = GetToolDisplayServices();
    }
    void TearDown() override {
        GetItemRegionServices() = savedRegions;
        GetToolDisplayServices() = savedTools;
        CurrentTool = kToolItem;
        ReturnTool = kToolItem;
        EventModifiers = 0;
        SetCurrentPort(&port);
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port);
        surface.reset();
        ModelTest::TearDown();
    }
    FixedRect OnPage(double left, double top, double width, double height) const {
        return {Pt(top), pageLeft + Pt(left), Pt(top + height), pageLeft + Pt(left + width)};
    }
    ItemRecord* Box(double left, double top, double width = 40, double height = 30) {
        return AddBox(spread, kItemPlain, OnPage(left, top, width, height));
    }
    std::vector<std::uint8_t> Canvas() const { return {surface->bits, surface->bits + surface->stride * kHeight}; }
    // Pixels changed inside the rectangle of the canvas.
    int MarkedIn(int left, int top, int right, int bottom) const {
        int n = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, kHeight); ++y)
            for (int x = std::max(left, 0); x < std::min(right, kWidth); ++x) n += surface->Pixel(x, y) != kWhite;
        return n;
    }
    int Marked() const { return MarkedIn(0, 0, kWidth, kHeight); }
    // A selection of several items, made as Shift-clicks make it.
    GroupRecord* SelectSeveral(std::initializer_list<ItemRecord*> items) {
        for (ItemRecord* item : items) AddToSelection(item);
        return AsGroup(CurrentItem);
    }
    // The press of the hit tests at a canvas pixel, in the view's coordinates
    // (the port's origin is the page's corner).
    void PressAt(int h, int v) const {
        static std::uint32_t packed;
        packed = PackShortPoint(std::int16_t(h + FixedRoundToInt(pageLeft)), std::int16_t(v));
        GetItemRegionServices().currentEventPoint = [] { return packed; };
    }

    GraphicsPort port{};
    std::unique_ptr<TestMap> surface;
    SpreadRecord* spread = nullptr;
    Fixed pageLeft = 0;
    ItemRegionServices savedRegions{};
    ToolDisplayServices savedTools{};
};

// --- The current tool ---------------------------------------------------------

TEST_F(SelectionMarksTest, TheToolToReturnToFollowsTheChoiceOfTool) {
    const struct {
        std::int16_t returnTool, tool;
        bool alt;
        std::int16_t expected;
    } cases[] = {
        {kToolZoom, 15, false, kToolContent},       // a box tool comes back to the Content tool
        {kToolZoom, 9, false, kToolZoom},           // a user box tool leaves it
        {kToolItem, kToolZoom, true, kToolZoom},    // Alt makes any tool the one to return to
        {kToolItem, kToolZoom, false, kToolZoom},
        {kToolItem, 15, false, kToolItem},          // Item and Content are kept
        {kToolZoom, kToolRotation, false, kToolContent},
        {kToolZoom, kToolLinking, false, kToolContent},
        {kToolContent, 27, true, 27},
    };
    for (const auto& c : cases) {
        CurrentTool = kToolItem;
        ReturnTool = c.returnTool;
        EventModifiers = c.alt ? kModifierAlt : 0;
        SetCurrentTool(c.tool, 0);
        EXPECT_EQ(CurrentTool, c.tool);
        EXPECT_EQ(ReturnTool, c.expected) << "tool " << c.tool << " from " << c.returnTool;
    }
}

TEST_F(SelectionMarksTest, TheSameToolAgainOnlyFinishesAPathBeingDrawn) {
    ItemRecord* path = Box(10, 10);
    path->itemFlags |= kItemAsDrawn;
    SelectItem(path);
    const std::vector<std::uint8_t> before = Canvas();
    static int finished;
    finished = 0;
    GetToolDisplayServices().finishPathDrawing = [](ItemRecord* item) {
        finished++;
        item->itemFlags &= static_cast<std::uint16_t>(~kItemAsDrawn);
    };
    SetCurrentTool(kToolItem, 0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(CurrentItem, path);
    EXPECT_TRUE(Canvas() == before);  // the marks were left alone
}

TEST_F(SelectionMarksTest, ToolsSelectGroupsAsTheyMayHoldThem) {
    ItemRecord* a = Box(10, 10);
    ItemRecord* b = Box(60, 10);
    GroupRecord* group = MakePermanentGroup(spread, {a, b});
    // The Content tool holds a member; the Item tool takes its group.
    CurrentTool = kToolContent;
    SelectItem(a);
    ASSERT_EQ(CurrentItem, a);
    SetCurrentTool(kToolItem, 0);
    EXPECT_EQ(CurrentItem, group);
    // A creation tool holds no selection of several items.
    ItemRecord* c = Box(120, 10);
    SelectItem(nullptr);
    SelectSeveral({c, group});
    ASSERT_NE(AsGroup(CurrentItem), nullptr);
    SetCurrentTool(15, 0);
    EXPECT_EQ(CurrentItem, nullptr);
    EXPECT_EQ(c->group, kNoItem);
}

TEST_F(SelectionMarksTest, ContentToolShowsTheTextSelectionOfTheBoxAndTakesItDownAgain) {
    TextBoxRecord* box = AddStoryBox(spread, OnPage(10, 10, 60, 40));
    StoryRecord* story = DerefStory(GetBoxStory(box));
    ASSERT_NE(story, nullptr);
    SelectItem(box);
    SetCurrentTool(kToolContent, 0);
    EXPECT_EQ(story->selectionDisplayCount, 1);
    SetCurrentTool(kToolContent, 0);
    EXPECT_EQ(story->selectionDisplayCount, 1);
    SetCurrentTool(kToolItem, 0);
    EXPECT_EQ(story->selectionDisplayCount, 0);
    SetCurrentTool(kToolContent, 0);
    SelectItem(nullptr);
    EXPECT_EQ(story->selectionDisplayCount, 0);
}

// --- Marks ------------------------------------------------------------------------

TEST_F(SelectionMarksTest, AGroupIsOutlinedWithDashesThatShowAlongItsAxes) {
    const struct {
        double degrees;
        std::int16_t pattern;
    } cases[] = {{30, 105}, {0, 104}, {22, 104}, {69, 104}, {90, 104}, {-30, 105}, {45, 105}, {22.6, 105}, {-0.4, 104}};
    for (const auto& c : cases) {
        EXPECT_EQ(GroupOutlinePatternForAngle(Pt(c.degrees)), c.pattern) << c.degrees;
    }
}

TEST_F(SelectionMarksTest, AGroupOutlineIsHiddenWhereAnItemInFrontCoversIt) {
    ItemRecord* a = Box(20, 20);
    ItemRecord* b = Box(80, 40);
    SetCurrentItem(MakePermanentGroup(spread, {a, b}));
    // The outline runs along the group's top edge, between the handles.
    DrawSelectionMarks(nullptr, 1);
    EXPECT_GT(MarkedIn(92, 0, 112, kHeight), 0);
    DrawSelectionMarks(nullptr, 0);
    EXPECT_EQ(Marked(), 0);
    // An opaque box in front covers the group's right part.
    ItemRecord* front = Box(90, 0, 100, 110);
    front->backgroundColor = 1;
    DrawSelectionMarks(nullptr, 1);
    EXPECT_GT(MarkedIn(0, 0, 89, kHeight), 0);
    EXPECT_EQ(MarkedIn(92, 0, 112, kHeight), 0);
    DrawSelectionMarks(nullptr, 0);
    EXPECT_EQ(Marked(), 0);
}

TEST_F(SelectionMarksTest, ASelectionOfSeveralMarksEveryMemberOrOnlyTheMemberHitLast) {
    ItemRecord* items[] = {Box(10, 10), Box(90, 10), Box(170, 10)};
    GroupRecord* selection = SelectSeveral({items[0], items[1], items[2]});
    ASSERT_NE(selection, nullptr);
    ASSERT_EQ(selection->memberCount, 3);
    // Each member's handles show, around each box (handles reach 7 pixels out).
    auto around = [&](int i) { return MarkedIn(2 + 80 * i, 2, 58 + 80 * i, 48); };
    for (int i = 0; i < 3; i++) EXPECT_GT(around(i), 0) << i;
    // The press on the middle box's bottom-right handle makes it the active member.
    HandleHitRecord hit{};
    PressAt(131, 41);
    ASSERT_TRUE(HitTestSelectionHandles(selection, &hit));
    EXPECT_EQ(ItemAt(hit.item), items[1]);
    EXPECT_EQ(GetActiveMember(selection), items[1]);
    // Redrawn with the hit record only that member's marks change.
    const std::vector<std::uint8_t> before = Canvas();
    DrawSelectionMarks(&hit, 0);
    int changedOutside = 0, changedInside = 0;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            const bool changed = std::memcmp(&before[y * surface->stride + 4 * x], &surface->bits[y * surface->stride + 4 * x], 4) != 0;
            (x >= 82 && x < 138 ? changedInside : changedOutside) += changed;
        }
    EXPECT_GT(changedInside, 0);
    EXPECT_EQ(changedOutside, 0);
    DrawSelectionMarks(&hit, 1);
    EXPECT_TRUE(Canvas() == before);
}

TEST_F(SelectionMarksTest, ThePressOfTheRotationToolGrabsAHandleOnlyWithControl) {
    ItemRecord* box = Box(10, 10);
    SelectItem(box);
    const struct {
        std::int16_t tool;
        std::uint16_t modifiers;
        bool hit;
    } cases[] = {{kToolItem, 0, true},
                 {kToolContent, 0, true},
                 {kToolRotation, 0, false},
                 {kToolRotation, kModifierShift, false},
                 {kToolRotation, kModifierControl, true}};
    PressAt(51, 41);  // handle 8, a point beyond the bottom-right corner
    for (const auto& c : cases) {
        CurrentTool = c.tool;
        EventModifiers = c.modifiers;
        HandleHitRecord hit{};
        EXPECT_EQ(HitTestSelectionHandles(box, &hit), c.hit) << c.tool << " " << c.modifiers;
        if (c.hit) {
            EXPECT_EQ(hit.kind, 1);
            EXPECT_EQ(hit.pointIndex, 8);
        } else {
            EXPECT_EQ(hit.item, kNoItem);  // a reset record
            EXPECT_EQ(hit.pointIndex, -1);
        }
    }
    CurrentTool = kToolItem;
    EventModifiers = 0;
    PressAt(30, 25);  // inside the box, on no handle
    HandleHitRecord miss{};
    EXPECT_FALSE(HitTestSelectionHandles(box, &miss));
    EXPECT_FALSE(HitTestSelectionHandles(nullptr, &miss));
}

// --- Lock ---------------------------------------------------------------------------

TEST_F(SelectionMarksTest, LockingReachesMembersAndUnderTheContentToolTheGroups) {
    ItemRecord* a = Box(10, 10);
    ItemRecord* b = Box(60, 10);
    GroupRecord* inner = MakePermanentGroup(spread, {a, b});
    ItemRecord* c = Box(120, 10);
    GroupRecord* outer = MakePermanentGroup(spread, {inner, c});
    auto locked = [](const ItemRecord* item) { return (item->flags & kItemFlagLocked) != 0; };

    SetItemLocked(outer, 1);
    for (const ItemRecord* item : {static_cast<ItemRecord*>(outer), static_cast<ItemRecord*>(inner), a, b, c})
        EXPECT_TRUE(locked(item));
    SetItemLocked(outer, 0);

    CurrentTool = kToolContent;
    SetItemLocked(a, 1);  // every group above a locked member is locked
    EXPECT_TRUE(locked(inner));
    EXPECT_TRUE(locked(outer));
    SetItemLocked(a, 0);  // the only locked member is unlocked: its groups follow
    EXPECT_FALSE(locked(inner));
    EXPECT_FALSE(locked(outer));

    CurrentTool = kToolItem;
    SetItemLocked(inner, 1);
    SetItemLocked(a, 0);  // the Item tool leaves the groups' flags as they are
    EXPECT_TRUE(locked(inner));
}

TEST_F(SelectionMarksTest, TheLockCommandLocksATableGridForItsCellAndDeselectsPoints) {
    ItemRecord* cell = Box(10, 10);
    ItemRecord* other = Box(50, 10);
    GroupRecord* grid = MakePermanentGroup(spread, {cell, other});
    grid->itemFlags |= kItemTableFlag;
    cell->itemFlags |= kItemTableFlag;
    other->itemFlags |= kItemTableFlag;
    ToggleItemLock(cell, 1);
    EXPECT_TRUE(grid->flags & kItemFlagLocked);
    EXPECT_TRUE(other->flags & kItemFlagLocked);

    ItemRecord* shape = AddPathBox(spread, OnPage(120, 10, 40, 30));
    PathSetPointFlags(shape->geometry.path, 0, 1, kSelectedPointFlag, kPointFlagsSet);
    ToggleItemLock(shape, 1);
    EXPECT_TRUE(shape->flags & kItemFlagLocked);
    EXPECT_EQ(PathGetPointFlags(shape->geometry.path, 0, 1) & kSelectedPointFlag, 0);
    ToggleItemLock(shape, 0);
    EXPECT_FALSE(shape->flags & kItemFlagLocked);
    // The menu command locks the current item, and unlocks it the next time.
    SetCurrentItem(shape);
    DispatchMenuCommand(kCommandLock);
    EXPECT_TRUE(shape->flags & kItemFlagLocked);
    DispatchMenuCommand(kCommandLock);
    EXPECT_FALSE(shape->flags & kItemFlagLocked);
}

// --- Anchored items -----------------------------------------------------------------

TEST_F(SelectionMarksTest, AnAnchoredItemWhoseAnchorIsOversetIsDeselected) {
    TextBoxRecord* box = AddStoryBox(spread, OnPage(10, 10, 100, 60));
    ItemRecord* anchored = AddAnchored(box, OnPage(20, 20, 10, 10));
    SetCurrentItem(anchored);
    FollowAnchoredItem(0);
    EXPECT_EQ(CurrentItem, anchored);
    EXPECT_EQ(CurrentDocument->currentSpread, 1);
    anchored->itemFlags |= kItemAwaitingPlacement;
    FollowAnchoredItem(1);
    EXPECT_EQ(CurrentItem, nullptr);
    EXPECT_EQ(CurrentDocument->currentItem, kNoItem);
}

}  // namespace
