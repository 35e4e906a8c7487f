#include "model/item_invalidation.h"

#include <vector>

#include "geometry/paths/path_record.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_regions.h"
#include "model/item_services.h"
#include "model_fixture.h"
#include "system/window/window.h"

namespace {

struct Repaint {
    std::int16_t spread;
    ShortRect area;
    bool operator==(const Repaint&) const = default;
};

std::vector<Repaint> Repaints;
std::int16_t SpreadShown = 0;     // the one spread in view, 0 for none

// Whole pixels at 100 %.
std::int16_t Px(Fixed c) { return static_cast<std::int16_t>((static_cast<std::int64_t>(c) + 0x8000) >> 16); }

class ItemInvalidationTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(NewDocument(false), 0);
        AppendDocumentSpread();
        spread = GetSpreadByIndex(1);
        left = GetPageEntry(spread, 0)->rect.left;
        Repaints.clear();
        SpreadShown = 1;
        ScreenInvalidationHooks hooks;
        hooks.isSpreadInView = [](std::int16_t index) { return index == SpreadShown; };
        hooks.invalidateArea = [](std::int16_t index, const ShortRect& area) { Repaints.push_back({index, area}); };
        SetScreenInvalidationHooks(hooks);
    }
    void TearDown() override {
        SetScreenInvalidationHooks({});
        ModelTest::TearDown();
    }
    ItemRecord* Box(SpreadRecord* on, double x, double y, double w, double h) {
        return AddBox(on, kItemPlain, {Pt(y), left + Pt(x), Pt(y + h), left + Pt(x + w)});
    }
    // The box's rectangle in pixels.
    ShortRect Area(double x, double y, double w, double h) const {
        return {Px(left + Pt(x)), Px(Pt(y)), Px(left + Pt(x + w)), Px(Pt(y + h))};
    }
    // A repaint of the spread that covers the rectangle with at most the
    // update margin of a pixel or two to spare.
    static ::testing::AssertionResult Covers(const Repaint& r, std::int16_t spreadIndex, const ShortRect& want) {
        const ShortRect& a = r.area;
        const bool covers = a.left <= want.left && a.top <= want.top && a.right >= want.right && a.bottom >= want.bottom;
        const bool close = want.left - a.left <= 2 && want.top - a.top <= 2 && a.right - want.right <= 2 &&
                           a.bottom - want.bottom <= 2;
        if (r.spread == spreadIndex && covers && close) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "spread " << r.spread << " area " << a.left << "," << a.top << ","
                                             << a.right << "," << a.bottom << " for " << want.left << "," << want.top
                                             << "," << want.right << "," << want.bottom;
    }
    SpreadRecord* spread = nullptr;
    Fixed left = 0;
    ScopedItemViewScale scale{kFixedOne};
};

TEST_F(ItemInvalidationTest, AnItemInViewHandsItsAreaToTheWindowAndOneOutOfViewOnlyReflows) {
    auto* text = AsTextBox(AddStoryBox(spread, {Pt(100), left + Pt(50), Pt(200), left + Pt(150)}));
    text->recomposeState = 0;
    InvalidateItem(text, 16, true);
    ASSERT_EQ(Repaints.size(), 1u);
    EXPECT_TRUE(Covers(Repaints[0], 1, Area(50, 100, 100, 100)));
    EXPECT_EQ(text->recomposeState, kRecomposeWhole);

    // Scrolled out of view: nothing repainted, the text still recomposed.
    Repaints.clear();
    SpreadShown = 2;
    text->recomposeState = 0;
    InvalidateItem(text, 16, true);
    EXPECT_TRUE(Repaints.empty());
    EXPECT_EQ(text->recomposeState, kRecomposeWhole);

    // An item of the second spread reaches the window with that spread's index.
    ItemRecord* other = Box(GetSpreadByIndex(2), 10, 20, 30, 40);
    InvalidateItem(other, 16, false);
    ASSERT_EQ(Repaints.size(), 1u);
    EXPECT_TRUE(Covers(Repaints[0], 2, Area(10, 20, 30, 40)));
    ExpectConsistent();
}

TEST_F(ItemInvalidationTest, ABoxMarkedForRecompositionMakesItsTextShapeAgain) {
    auto* text = AsTextBox(AddStoryBox(spread, {Pt(100), left + Pt(50), Pt(200), left + Pt(150)}));
    ItemRecord* obstacle = Box(spread, 60, 110, 30, 30);
    obstacle->runaroundType = 1;
    ShapeRegion wrap = GetTextBoxWrapRegion(text);
    DisposeShapeRegion(&wrap);
    ASSERT_TRUE(text->wrapAreaFlags[kWrapAreaComputed]);
    ASSERT_NE(text->wrapAreaPath, kNoHandle);
    MarkTextBoxForRecompose(text);
    EXPECT_FALSE(text->wrapAreaFlags[kWrapAreaComputed]);
    EXPECT_EQ(text->wrapAreaPath, kNoHandle);
    EXPECT_EQ(text->recomposeState, kRecomposeWhole);
    ExpectConsistent();
}

TEST_F(ItemInvalidationTest, RecomposingAllTextRepaintsTheBoxesInViewOnlyWhenToldToDoItNow) {
    auto* text = AsTextBox(AddStoryBox(spread, {Pt(100), left + Pt(50), Pt(200), left + Pt(150)}));
    auto* away = AsTextBox(AddStoryBox(GetSpreadByIndex(2), {Pt(100), left + Pt(50), Pt(200), left + Pt(150)}));
    for (const bool now : {false, true}) {
        Repaints.clear();
        text->recomposeState = away->recomposeState = 0;
        RecomposeAllText(now);
        // Marked as a whole, then composed by the reflow.
        for (TextBoxRecord* box : {text, away})
            EXPECT_TRUE(box->recomposeState == kRecomposeWhole || (box->recomposeState == 0 && (box->compositionFlags & 1)));
        if (!now) {
            EXPECT_TRUE(Repaints.empty());
        } else {
            ASSERT_EQ(Repaints.size(), 1u);
            EXPECT_TRUE(Covers(Repaints[0], 1, Area(50, 100, 100, 100)));
        }
    }
    ExpectConsistent();
}

TEST_F(ItemInvalidationTest, AGroupRepaintsEachMemberLastFirst) {
    ItemRecord* a = Box(spread, 10, 10, 20, 20);
    ItemRecord* b = Box(spread, 100, 100, 30, 30);
    GroupRecord* group = MakePermanentGroup(spread, {a, b});
    Repaints.clear();
    InvalidateItem(group, 16, false);
    ASSERT_EQ(Repaints.size(), 2u);
    EXPECT_TRUE(Covers(Repaints[0], 1, Area(100, 100, 30, 30)));
    EXPECT_TRUE(Covers(Repaints[1], 1, Area(10, 10, 20, 20)));
    ExpectConsistent();
}

TEST_F(ItemInvalidationTest, OverlapsBehindAreTheIntersectionsWithItemsBehindOnly) {
    // New boxes go to the front: the first made stands furthest back.
    Box(spread, 0, 0, 40, 40);                                 // behind, overlapping
    Box(spread, 300, 300, 10, 10);                             // behind, apart
    ItemRecord* front = Box(spread, 20, 20, 40, 40);
    Box(spread, 30, 30, 10, 10);                               // in front: not repainted
    InvalidateOverlapsBehind(front);
    ASSERT_EQ(Repaints.size(), 1u);
    EXPECT_TRUE(Covers(Repaints[0], 1, Area(20, 20, 20, 20)));
}

TEST_F(ItemInvalidationTest, AFrameRepaintsOnlyItsBand) {
    ItemRecord* framed = Box(spread, 100, 100, 100, 100);
    framed->frameWidth = Pt(4);
    InvalidateItemFrame(framed);
    ASSERT_EQ(Repaints.size(), 4u);
    ShortRect outer = Area(100, 100, 100, 100);
    outer = {static_cast<std::int16_t>(outer.left - 2), static_cast<std::int16_t>(outer.top - 2),
             static_cast<std::int16_t>(outer.right + 2), static_cast<std::int16_t>(outer.bottom + 2)};
    // The bands cover the outline but not the middle of the box.
    int covered = 0;
    for (const Repaint& r : Repaints) {
        EXPECT_GE(r.area.left, outer.left);
        EXPECT_LE(r.area.right, outer.right);
        EXPECT_GE(r.area.top, outer.top);
        EXPECT_LE(r.area.bottom, outer.bottom);
        const bool middle = r.area.left <= Px(left + Pt(150)) && Px(left + Pt(150)) < r.area.right &&
                            r.area.top <= Px(Pt(150)) && Px(Pt(150)) < r.area.bottom;
        EXPECT_FALSE(middle);
        covered += (r.area.right - r.area.left) * (r.area.bottom - r.area.top);
    }
    EXPECT_LT(covered, (outer.right - outer.left) * (outer.bottom - outer.top) / 2);

    Repaints.clear();
    InvalidateItemFrame(Box(spread, 10, 10, 10, 10));  // no frame
    EXPECT_TRUE(Repaints.empty());
}

TEST_F(ItemInvalidationTest, ASpreadInViewIsRepaintedWithAMarginAndTheRulerBand) {
    EXPECT_FALSE(InvalidateSpread(2));
    EXPECT_TRUE(Repaints.empty());

    FixedRect bounds;
    GetItemBounds(spread, &bounds, false, 0);
    const ShortRect whole{static_cast<std::int16_t>(Px(bounds.left) - 2), static_cast<std::int16_t>(Px(bounds.top) - 2),
                          static_cast<std::int16_t>(Px(bounds.right) + 2),
                          static_cast<std::int16_t>(Px(bounds.bottom) + 2)};
    CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~0x0004);
    EXPECT_TRUE(InvalidateSpread(1));
    CurrentDocument->settings.displayFlags |= 0x0004;  // rulers shown
    EXPECT_TRUE(InvalidateSpread(1));
    ShortRect ruled = whole;
    ruled.left = static_cast<std::int16_t>(ruled.left - sys::GetSystemMetric(sys::kMetricMenuHeight));
    EXPECT_EQ(Repaints, (std::vector<Repaint>{{1, whole}, {1, ruled}}));
}

TEST_F(ItemInvalidationTest, PathHandlesOfTheCurrentItemOnlyWhileShown) {
    ItemRecord* item = Box(spread, 50, 50, 50, 50);
    item->runaroundType = 3;
    for (Fixed& outset : item->runaroundOutsets) outset = Pt(10);
    item->runaroundPath = NewRectPath({Pt(40), left + Pt(40), Pt(110), left + Pt(110)});
    InvalidateItemPathHandles(item);  // not the current item
    EXPECT_TRUE(Repaints.empty());
    CurrentItem = item;
    InvalidateItemPathHandles(item);  // runaround handles hidden
    EXPECT_TRUE(Repaints.empty());
    CurrentDocument->settings.editFlags |= 0x0040;  // runaround handles shown
    InvalidateItemPathHandles(item);
    ASSERT_EQ(Repaints.size(), 1u);
    // The handles stand on the runaround path, beyond the item.
    const ShortRect inner = Area(50, 50, 50, 50);
    EXPECT_LT(Repaints[0].area.left, inner.left);
    EXPECT_GT(Repaints[0].area.bottom, inner.bottom);
    CurrentItem = nullptr;
}

}  // namespace
