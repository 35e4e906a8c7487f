// The Item menu's applicability mask for single items, groups, bound
// members, paths being drawn and anchored items, and the point and segment
// counts of selected path points.
#include <gtest/gtest.h>

#include "../model/model_fixture.h"
#include "geometry/paths/path_record.h"
#include "model/group.h"
#include "shell/item_menu_mask.h"
#include "system/menu/menu.h"
#include "ui/menu_utilities.h"

namespace {

constexpr std::uint32_t Bits(std::initializer_list<int> positions) {
    std::uint32_t bits = 0;
    for (int p : positions) bits |= ItemMenuBit(p);
    return bits;
}

class ItemMenuMaskTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        spread_ = GetSpreadByIndex(1);
    }
    void TearDown() override {
        SetCurrentItem(nullptr);
        ModelTest::TearDown();
    }
    static FixedRect At(double left) { return {Pt(100), Pt(left), Pt(150), Pt(left + 50)}; }
    SpreadRecord* spread_ = nullptr;
};

TEST_F(ItemMenuMaskTest, NoCurrentItemGivesEveryBit) {
    SetCurrentItem(nullptr);
    EXPECT_EQ(ComputeItemMenuState(), 0xFFFFFFFFu);
    EXPECT_EQ(ItemMenuMask, 0xFFFFFFFFu);
}

TEST_F(ItemMenuMaskTest, ALoneTextBoxKeepsFrameAndShapeOnly) {
    ItemRecord* box = AddBox(spread_, kItemTextBox, At(100));
    SetCurrentItem(box);
    const std::uint32_t cleared =
        Bits({kItemMenuGroup, kItemMenuUngroup, kItemMenuConstrain, kItemMenuMerge, kItemMenuSplit,
              kItemMenuSendBackward, kItemMenuSendToBack, kItemMenuBringForward, kItemMenuBringToFront,
              kItemMenuSpaceAlign, kItemMenuEdit, kItemMenuPointSegmentType});
    EXPECT_EQ(ComputeItemMenuState(), 0xFFFFFFFFu & ~cleared);
    // Behind another item it may come forward, not go back.
    AddBox(spread_, kItemPlain, At(300));
    SetCurrentItem(box);
    const std::uint32_t mask = ComputeItemMenuState();
    EXPECT_TRUE(mask & ItemMenuBit(kItemMenuBringForward));
    EXPECT_FALSE(mask & ItemMenuBit(kItemMenuSendBackward));
}

TEST_F(ItemMenuMaskTest, TheSubjectRulesClearTheirBits) {
    // A bound member acts on its group: Group, Ungroup, Constrain go.
    ItemRecord* a = AddBox(spread_, kItemPlain, At(100));
    ItemRecord* b = AddBox(spread_, kItemPlain, At(200));
    MakePermanentGroup(spread_, {a, b});
    a->itemFlags |= kItemBoundMember;
    SetCurrentItem(a);
    EXPECT_EQ(ComputeItemMenuState() & ~0xFFFFE3FFu, 0u);

    // A path still being drawn: no Duplicate, Step and Repeat, Lock, Modify, Frame, Shape.
    ItemRecord* path = AddPathBox(spread_, At(300));
    path->itemFlags |= kItemUnderConstruction;
    SetCurrentItem(path);
    std::uint32_t mask = ComputeItemMenuState();
    EXPECT_EQ(mask & ~0xFFFFDF3Fu, 0u);
    EXPECT_EQ(mask & Bits({kItemMenuModify, kItemMenuFrame, kItemMenuShape, kItemMenuRunaround, kItemMenuEdit}), 0u);

    // Anchored in text: none of the placing and stacking entries.
    TextBoxRecord* story = AddStoryBox(spread_, At(400));
    ItemRecord* anchored = AddAnchored(story, At(410), kItemPictureBox);
    SetCurrentItem(anchored);
    mask = ComputeItemMenuState();
    EXPECT_EQ(mask & ~0xFDC162F7u, 0u);
    EXPECT_TRUE(mask & ItemMenuBit(kItemMenuModify));
}

// A module's item can be modified only while a loaded module owns it: the
// owner is its module index, not the item type beside it.
TEST_F(ItemMenuMaskTest, AModuleItemWithoutItsModuleCannotBeModified) {
    ModuleItemRecord* item = AsModuleItem(AddBox(spread_, kItemModule, At(100)));
    ASSERT_NE(item, nullptr);
    item->moduleItemType = 0xFFFF;
    item->moduleIndex = 2;
    SetCurrentItem(item);
    EXPECT_TRUE(ComputeItemMenuState() & ItemMenuBit(kItemMenuModify));
    item->moduleItemType = MakeFourCharCode("Abcd");
    item->moduleIndex = -1;
    EXPECT_FALSE(ComputeItemMenuState() & ItemMenuBit(kItemMenuModify));
}

TEST_F(ItemMenuMaskTest, ASelectionOfTwoBoxesCanBeGroupedAndAligned) {
    ItemRecord* a = AddBox(spread_, kItemPlain, At(100));
    ItemRecord* b = AddBox(spread_, kItemPlain, At(200));
    SetCurrentItem(nullptr);
    NewGroupItem(spread_);
    AddItemToGroup(a, false);
    AddItemToGroup(b, false);
    const std::uint32_t mask = ComputeItemMenuState();
    EXPECT_EQ(mask & Bits({kItemMenuUngroup, kItemMenuConstrain, kItemMenuRunaround, kItemMenuShape, kItemMenuEdit,
                           kItemMenuPointSegmentType}),
              0u);
    EXPECT_EQ(mask & Bits({kItemMenuGroup, kItemMenuModify, kItemMenuFrame, kItemMenuSpaceAlign}),
              Bits({kItemMenuGroup, kItemMenuModify, kItemMenuFrame, kItemMenuSpaceAlign}));
}

// A path of one Bezier sub-path through the points, with their flag bytes.
Handle BezierPath(std::initializer_list<std::uint8_t> flags, bool closed) {
    Handle path = NewEmptyPath();
    const std::int16_t sub = PathAddSubPath(path, kSubPathBezier | kSubPathHasFlags);
    Fixed x = Pt(10);
    for (std::size_t i = 0; i < flags.size(); i++) {
        PathInsertPoint(path, sub, -1, 0, Pt(10), x - Pt(3), Pt(10), x, Pt(20), x + Pt(3));
        x += Pt(10);
    }
    // The path is of the closed kind, as a Bezier item's is; its sub-path is
    // closed by a last point that repeats the first.
    PathData(path)->flags |= kPathClosed;
    if (closed) PathInsertPoint(path, sub, -1, 0, Pt(10), Pt(7), Pt(10), Pt(10), Pt(20), Pt(13));
    std::uint8_t* bytes = SubPathFlagBytes(PathSubPath(path, sub));
    int i = 0;
    for (std::uint8_t f : flags) bytes[i++] = f;
    if (closed) bytes[i] = *flags.begin();
    PathData(path)->flags |= kPathHasCurves;
    return path;
}

TEST_F(ItemMenuMaskTest, SelectedPointsAndTheSegmentsBetweenThemAreCounted) {
    constexpr std::uint8_t S = kSelectedPointFlag, L = kStraightSegmentFlag, M = kSmoothPointFlag;
    // Two smooth points and a corner: every kind is counted.
    Handle mixed = BezierPath({S | M, S | M | L, S}, false);
    PointSegmentCounts c = CountSelectedPointTypes(mixed);
    EXPECT_EQ(c.smooth, 2);
    EXPECT_EQ(c.corner, 1);
    EXPECT_EQ(c.curved, 1);
    EXPECT_EQ(c.straight, 1);
    // The last point of an open Bezier sub-path leads nowhere, not back to the start.
    Handle open = BezierPath({S | L, S | L, S | L}, false);
    c = CountSelectedPointTypes(open);
    EXPECT_EQ(c.straight, 2);
    EXPECT_EQ(c.corner, 3);
    // A closed one runs from its last point to its first; the repeated first point is not counted again.
    Handle closed = BezierPath({S | L, S | L, S | L}, true);
    c = CountSelectedPointTypes(closed);
    EXPECT_EQ(c.corner, 3);
    EXPECT_EQ(c.straight, 3);
    // Unselected points count nothing.
    Handle none = BezierPath({L, L}, false);
    EXPECT_FALSE(CountSelectedPointTypes(none).Any());
    for (Handle h : {mixed, open, closed, none}) FreeHandle(h);
}

TEST_F(ItemMenuMaskTest, ThePointEntriesShowTheSelectedPoints) {
    const sys::MenuHandle bar = sys::NewMenuBar();
    const sys::MenuHandle types = sys::NewPopupMenu();
    for (std::uint32_t id : {1501u, 1502u, 1503u, 0u, 1505u, 1506u}) {
        if (id) sys::AppendMenuItem(types, sys::kMenuString, id, "type");
        else sys::AppendMenuItem(types, sys::kMenuSeparator, 0, "");
    }
    const sys::MenuHandle edit = sys::NewPopupMenu();
    for (std::uint32_t id : {1401u, 1402u, 1403u}) sys::AppendMenuItem(edit, sys::kMenuString, id, "edit");
    sys::AppendMenuItem(bar, sys::kMenuPopup, types, "types");
    sys::AppendMenuItem(bar, sys::kMenuPopup, edit, "edit");
    SetMainMenuBar(bar);
    const auto checked = [&](std::uint32_t id) {
        return (sys::GetMenuState(bar, id, sys::kMenuByCommand) & sys::kMenuChecked) != 0;
    };
    const auto greyed = [&](std::uint32_t id) {
        return (sys::GetMenuState(bar, id, sys::kMenuByCommand) & sys::kMenuGrayed) != 0;
    };
    constexpr std::uint8_t S = kSelectedPointFlag, L = kStraightSegmentFlag, M = kSmoothPointFlag;

    ItemRecord* box = AddBox(spread_, kItemPlain, At(100));
    box->shape = kShapePathBox;
    box->geometry.path = BezierPath({S | L, S | L, M}, false);
    CurrentDocument->settings.editFlags = kEditModeShape;
    SetCurrentItem(box);
    std::uint32_t mask = ComputeItemMenuState();
    EXPECT_TRUE(mask & ItemMenuBit(kItemMenuEdit));
    EXPECT_TRUE(mask & ItemMenuBit(kItemMenuPointSegmentType));
    EXPECT_TRUE(checked(1401));
    EXPECT_TRUE(checked(1501));  // both selected points are corners
    EXPECT_FALSE(checked(1502));
    EXPECT_TRUE(checked(1505));  // one straight segment between them
    EXPECT_FALSE(greyed(1505));

    // A smooth point joins the selection: no point type is common to all.
    FreeHandle(box->geometry.path);
    box->geometry.path = BezierPath({S | L, S | M, S | M}, false);
    ComputeItemMenuState();
    EXPECT_FALSE(checked(1501));
    EXPECT_FALSE(checked(1502));
    EXPECT_FALSE(checked(1505));  // one straight, one curved
    EXPECT_FALSE(checked(1506));
    EXPECT_FALSE(greyed(1506));

    // Without the Shape mode no path is examined.
    CurrentDocument->settings.editFlags = 0;
    mask = ComputeItemMenuState();
    EXPECT_FALSE(mask & ItemMenuBit(kItemMenuPointSegmentType));
    SetMainMenuBar(0);
    sys::DestroyMenu(bar);
}

}  // namespace
