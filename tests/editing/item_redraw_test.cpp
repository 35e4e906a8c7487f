// The text round a changed item is recomposed only where the item's wrap
// area moved, and its update area is its runaround grown by one unit.
#include <gtest/gtest.h>

#include "../model/item_document_test.h"
#include "../model/view_window_fixture.h"
#include "editing/item_drag.h"
#include "editing/item_redraw.h"
#include "geometry/regions/shape_region.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_rewrap.h"
#include "model/item_shapes.h"
#include "model/runaround.h"

namespace {

class ItemRedrawTest : public ItemDocumentTest {
protected:
    void SetUp() override {
        ItemDocumentTest::SetUp();
        obstacle = AddBox(spread, kItemPlain, {Pt(100), Pt(100), Pt(200), Pt(200)});
        obstacle->runaroundType = kRunaroundItem;
        // Behind the obstacle: one box it covers before and after, one in
        // the 10 pt it grows by, one far off.
        inside = AddStoryBox(spread, {Pt(120), Pt(120), Pt(180), Pt(180)}, obstacle);
        strip = AddStoryBox(spread, {Pt(120), Pt(203), Pt(180), Pt(208)}, inside);
        far = AddStoryBox(spread, {Pt(120), Pt(400), Pt(180), Pt(450)}, strip);
    }
    void ClearMarks() {
        for (TextBoxRecord* box : {inside, strip, far}) box->recomposeState = 0;
    }
    ItemRecord* obstacle = nullptr;
    TextBoxRecord* inside = nullptr;
    TextBoxRecord* strip = nullptr;
    TextBoxRecord* far = nullptr;
};

TEST_F(ItemRedrawTest, TheUpdateRegionIsTheRunaroundGrownByOneUnit) {
    ShapeRegion runaround = MakeRunaroundShape(obstacle, false, 0, kWantSystemRegion);
    ShapeRegion area;
    GetItemUpdateRegion(obstacle, &area);
    ASSERT_EQ(ShapeRegionKind(area), kShapeRegionSystem);
    ShortRect plain, grown;
    ASSERT_TRUE(GetShapeRegionBounds(runaround, &plain));
    ASSERT_TRUE(GetShapeRegionBounds(area, &grown));
    EXPECT_EQ(grown.left, plain.left - 1);
    EXPECT_EQ(grown.top, plain.top - 1);
    EXPECT_EQ(grown.right, plain.right + 1);
    EXPECT_EQ(grown.bottom, plain.bottom + 1);
    DisposeShapeRegion(&area);
    DisposeShapeRegion(&runaround);
}

TEST_F(ItemRedrawTest, AGrowthRewrapsOnlyTheStripBetweenTheOldAndTheNewOutline) {
    struct Case {
        const char* what;
        bool withOldArea;
        bool inside, strip, far;
    };
    const Case cases[] = {
        {"old area given: only the strip", true, false, true, false},
        {"no old area: the whole new area", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obstacle->geometry.box.right = Pt(200);
        FreeRunaroundCache(obstacle);
        ShapeRegion old;
        if (c.withOldArea) GetItemUpdateRegion(obstacle, &old);
        obstacle->geometry.box.right = Pt(210);
        FreeRunaroundCache(obstacle);
        ClearMarks();
        InvalidateItemAndWrap(obstacle, c.withOldArea ? &old : nullptr, false);
        EXPECT_EQ(inside->recomposeState != 0, c.inside);
        EXPECT_EQ(strip->recomposeState != 0, c.strip);
        EXPECT_EQ(far->recomposeState != 0, c.far);
        // The old area stays the caller's, untouched.
        if (c.withOldArea) {
            EXPECT_EQ(ShapeRegionKind(old), kShapeRegionSystem);
        }
        DisposeShapeRegion(&old);
    }
}

TEST_F(ItemRedrawTest, AContentOnlyRedrawRewrapsNothingWithoutAnOldArea) {
    // A rewrapped box loses its text shape, here a stale one that says
    // nothing stands in front; the redraw may compose it at once and make it
    // again with the obstacle, so either shows which boxes were rewrapped.
    const auto rewrapped = [&](bool flagsContentOnly) {
        inside->wrapAreaFlags[kWrapAreaComputed] = 1;
        inside->wrapAreaFlags[kWrapAreaNotEmpty] = 0;
        RedrawChangedItem(obstacle, flagsContentOnly ? 16 : 0, nullptr, false);
        return inside->wrapAreaFlags[kWrapAreaComputed] == 0 || inside->wrapAreaFlags[kWrapAreaNotEmpty] != 0;
    };
    EXPECT_FALSE(rewrapped(true));
    EXPECT_TRUE(rewrapped(false)) << "an outline change rewraps the text it covers";
}

TEST_F(ItemRedrawTest, AnItemWithoutRunaroundAndNoOldAreaRewrapsNothing) {
    obstacle->runaroundType = 0;
    ClearMarks();
    InvalidateItemAndWrap(obstacle, nullptr, false);
    EXPECT_EQ(inside->recomposeState, 0);
    EXPECT_EQ(strip->recomposeState, 0);
}

}  // namespace

namespace {

// The area an item shows in a real view: its shape less what opaque items in
// front of it hide, nothing while it is dragged or hidden, hair lines a
// pixel wider, and only the inside of the frame when asked for.
class ItemVisibleShapeTest : public ViewWindowTest {
protected:
    void SetUp() override {
        OpenView("ItemVisibleShapeWindow", 600, 600);
        if (HasFatalFailure()) return;
        SetSpreadOrigin(1);
        item = AddBox(spread, kItemPlain, {Pt(100), pageLeft + Pt(100), Pt(200), pageLeft + Pt(300)});
    }
    void TearDown() override { CloseView(); }
    // The bounds of an area in view pixels; empty when it shows nothing.
    static ShortRect Bounds(ShapeRegion shape) {
        ShortRect r{};
        if (IsShapeRegionEmpty(shape) || !GetShapeRegionBounds(shape, &r)) r = ShortRect{};
        DisposeShapeRegion(&shape);
        return r;
    }
    static ShortRect Visible(ItemRecord* of, std::uint32_t flags = 0) {
        return Bounds(GetItemVisibleShape(of, flags, kWantSystemRegion));
    }
    static ShortRect Outline(ItemRecord* of) { return Bounds(MakeItemViewShape(of, true, kWantSystemRegion | 0x80)); }
    ItemRecord* item = nullptr;
};

TEST_F(ItemVisibleShapeTest, AnItemShowsItsShapeLessWhatOpaqueItemsInFrontHide) {
    const ShortRect whole = Outline(item);
    ASSERT_GT(whole.right, whole.left);
    EXPECT_EQ(Visible(item), whole) << "nothing in front";
    // An opaque box in front over the right half.
    ItemRecord* front = AddBox(spread, kItemPlain, {Pt(50), pageLeft + Pt(200), Pt(250), pageLeft + Pt(350)});
    front->backgroundColor = 3;
    front->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
    const ShortRect covered = Outline(front);
    const ShortRect left = Visible(item);
    EXPECT_EQ(left.left, whole.left);
    EXPECT_EQ(left.top, whole.top);
    EXPECT_EQ(left.bottom, whole.bottom);
    // The front box's outline is outset by a point; it hides from its edge.
    EXPECT_LE(left.right, covered.left + 2) << "what the box in front hides is not the item's";
    EXPECT_LT(left.right, whole.right - 50);
    EXPECT_GT(left.right, whole.left + 50);
    // Wholly hidden: nothing shows.
    front->geometry.box = {Pt(50), pageLeft + Pt(50), Pt(250), pageLeft + Pt(350)};
    InvalidateItemCaches(front, kChangeAll);
    EXPECT_EQ(Visible(item), ShortRect{});
}

TEST_F(ItemVisibleShapeTest, ADraggedOrHiddenItemShowsNothing) {
    ASSERT_NE(Visible(item), ShortRect{});
    SetItemDragMark(item, 1);
    EXPECT_EQ(Visible(item), ShortRect{}) << "carrying the drag mark";
    SetItemDragMark(item, 0);
    EXPECT_NE(Visible(item), ShortRect{});
    // Marked to show only in the other show mode.
    item->flags |= kItemFlagShowMode;
    CurrentDocument->settings.showMode = 0;
    EXPECT_EQ(Visible(item), ShortRect{}) << "not shown in this view";
    CurrentDocument->settings.showMode = 1;
    EXPECT_NE(Visible(item), ShortRect{});
}

TEST_F(ItemVisibleShapeTest, AHairLineIsAPixelWiderAndTheInsideOfTheFrameCanBeAskedFor) {
    struct Case {
        double width;
        int grown;
    };
    int row = 0;
    for (const Case c : {Case{0.5, 1}, Case{1.5, 1}, Case{2, 0}, Case{4, 0}}) {
        const Fixed v = Pt(300 + 60 * row++);
        ItemRecord* line = AllocItemRecord(kItemPlain, true);
        line->kind = kItemPlain;
        line->shape = kShapeLine;
        line->frameWidth = Pt(c.width);
        line->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(line, spread);
        SetItemBoundPoints(line, {v, pageLeft + Pt(100)}, {v + Pt(40), pageLeft + Pt(260)}, true);
        const ShortRect shape = Outline(line), shown = Visible(line);
        EXPECT_EQ(shown.left, shape.left - c.grown) << c.width;
        EXPECT_EQ(shown.top, shape.top - c.grown) << c.width;
        EXPECT_EQ(shown.right, shape.right + c.grown) << c.width;
        EXPECT_EQ(shown.bottom, shape.bottom + c.grown) << c.width;
    }
    // A framed box: flag 16 asks for the inside of its frame alone.
    item->frameWidth = Pt(6);
    InvalidateItemCaches(item, kChangeAll);
    const ShortRect whole = Visible(item), inside = Visible(item, 16);
    EXPECT_GE(inside.left, whole.left + 5);
    EXPECT_GE(inside.top, whole.top + 5);
    EXPECT_LE(inside.right, whole.right - 5);
    EXPECT_LE(inside.bottom, whole.bottom - 5);
}

}  // namespace
