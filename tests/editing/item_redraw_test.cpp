// The text round a changed item is recomposed only where the item's wrap
// area moved, and its update area is its runaround grown by one unit.
#include <gtest/gtest.h>

#include "../geometry/items/item_document_test.h"
#include "editing/item_redraw.h"
#include "geometry/items/item_caches.h"
#include "model/item_invalidation.h"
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
