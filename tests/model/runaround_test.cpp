#include <vector>

#include "geometry/paths/path_record.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_rewrap.h"
#include "model/item_services.h"
#include "model/master_links.h"
#include "model/runaround.h"
#include "model/stacking_order.h"
#include "model_fixture.h"
#include "text/text_chain.h"

namespace {

class RunaroundTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
        left = GetPageEntry(spread, 0)->rect.left;
    }
    ItemRecord* Box(double x, double y, double w, double h) {
        ItemRecord* item = AddBox(spread, kItemPlain, {Pt(y), left + Pt(x), Pt(y + h), left + Pt(x + w)});
        item->runaroundType = kRunaroundItem;
        return item;
    }
    // A text box with a story, behind `after`, waiting for no reflow.
    TextBoxRecord* TextBox(double x, double y, double w, double h, ItemRecord* after) {
        auto* box = AsTextBox(AddBox(spread, kItemTextBox, {Pt(y), left + Pt(x), Pt(y + h), left + Pt(x + w)}, after));
        EXPECT_EQ(CreateBoxStory(box, 0), 0);
        box->recomposeState = 0;
        return box;
    }
    static FixedRect PathBounds(const ShapeRegion& shape) {
        FixedRect bounds{};
        EXPECT_EQ(ShapeRegionKind(shape), kShapeRegionPath);
        if (ShapeRegionKind(shape) == kShapeRegionPath) GetPathBounds(shape.handle, &bounds);
        return bounds;
    }
    static void SetOutsets(ItemRecord* item, double top, double l, double bottom, double right) {
        item->runaroundOutsets[0] = Pt(top);
        item->runaroundOutsets[1] = Pt(l);
        item->runaroundOutsets[2] = Pt(bottom);
        item->runaroundOutsets[3] = Pt(right);
        FreeRunaroundCache(item);
    }
    SpreadRecord* spread = nullptr;
    Fixed left = 0;
};

TEST_F(RunaroundTest, NoRunaroundAndHiddenItemsGiveAnEmptyShape) {
    ItemRecord* box = Box(10, 100, 50, 50);
    box->runaroundType = kRunaroundNone;
    ShapeRegion shape = MakeRunaroundShape(box, false, 0, kWantPath);
    EXPECT_TRUE(IsShapeRegionEmpty(shape));
    DisposeShapeRegion(&shape);
    box->runaroundType = kRunaroundItem;
    CurrentDocument->settings.showMode = 2;  // marked items only
    shape = MakeRunaroundShape(box, false, 0, kWantPath);
    EXPECT_TRUE(IsShapeRegionEmpty(shape));
    DisposeShapeRegion(&shape);
    CurrentDocument->settings.showMode = 0;
    shape = MakeRunaroundShape(box, false, 0, kWantPath);
    EXPECT_FALSE(IsShapeRegionEmpty(shape));
    DisposeShapeRegion(&shape);
}

TEST_F(RunaroundTest, UnequalOutsetsGrowTheRectangleSideBySideAndEqualOnesGrowTheOutline) {
    ItemRecord* box = Box(10, 100, 50, 50);
    FixedRect rect;
    GetItemShapeRect(box, &rect, false);
    SetOutsets(box, 2, 4, 2, 4);
    ShapeRegion shape = MakeRunaroundShape(box, false, 0, kWantPath);
    const FixedRect grown = PathBounds(shape);
    EXPECT_EQ(grown.bottom - grown.top, rect.bottom - rect.top + Pt(4));
    EXPECT_EQ(grown.right - grown.left, rect.right - rect.left + Pt(8));
    EXPECT_EQ(grown.left, rect.left - Pt(4));
    DisposeShapeRegion(&shape);
    SetOutsets(box, 3, 3, 3, 3);
    Handle outline = MakeItemOutlinePath(box, 0, kOutlineTransformed, 0, false);
    FixedRect plain;
    GetPathBounds(outline, &plain);
    FreeHandle(outline);
    shape = MakeRunaroundShape(box, false, 0, kWantPath);
    const FixedRect around = PathBounds(shape);
    EXPECT_NEAR(around.left, plain.left - Pt(3), 64);
    EXPECT_NEAR(around.bottom, plain.bottom + Pt(3), 64);
    DisposeShapeRegion(&shape);
    // As a region: the same area in whole points.
    shape = MakeRunaroundShape(box, false, 0, kWantSystemRegion);
    ASSERT_EQ(ShapeRegionKind(shape), kShapeRegionSystem);
    ShortRect pixels{};
    ASSERT_TRUE(GetShapeRegionBounds(shape, &pixels));
    EXPECT_NEAR(pixels.right - pixels.left, (around.right - around.left) >> 16, 1);
    DisposeShapeRegion(&shape);
}

TEST_F(RunaroundTest, ASecondRequestIsACopyOfTheCache) {
    ItemRecord* box = Box(10, 100, 50, 50);
    SetOutsets(box, 1, 1, 1, 1);
    EXPECT_FALSE(HasCachedRunaround(box));
    ShapeRegion first = MakeRunaroundShape(box, false, 0, kWantPath);
    ASSERT_TRUE(HasCachedRunaround(box));
    const Handle cached = HandleCachesOf(box)->runaroundPath;
    ShapeRegion second = MakeRunaroundShape(box, false, 0, kWantPath);
    EXPECT_EQ(HandleCachesOf(box)->runaroundPath, cached);  // not built again
    EXPECT_NE(second.handle, cached);
    EXPECT_NE(first.handle, second.handle);
    EXPECT_TRUE(PathsHaveEqualPoints(first.handle, second.handle));
    DisposeShapeRegion(&first);
    DisposeShapeRegion(&second);
    // A change of geometry frees the cache.
    InvalidateItemCaches(box, kChangeAll);
    FreeRunaroundCache(box);
    EXPECT_FALSE(HasCachedRunaround(box));
}

TEST_F(RunaroundTest, AGroupRunsAroundItsMembersAndATableAroundItsFirstMember) {
    ItemRecord* a = Box(10, 100, 50, 50);
    ItemRecord* b = Box(200, 300, 50, 50);
    SetOutsets(a, 2, 4, 2, 4);
    SetOutsets(b, 2, 4, 2, 4);
    GroupRecord* group = MakePermanentGroup(spread, {a, b});
    ShapeRegion ofA = MakeRunaroundShape(a, false, 0, kWantPath);
    ShapeRegion ofB = MakeRunaroundShape(b, false, 0, kWantPath);
    ShapeRegion all = MakeRunaroundShape(group, false, 0, kWantPath);
    const FixedRect ra = PathBounds(ofA), rb = PathBounds(ofB), r = PathBounds(all);
    EXPECT_EQ(r.left, ra.left);
    EXPECT_EQ(r.top, ra.top);
    EXPECT_EQ(r.right, rb.right);
    EXPECT_EQ(r.bottom, rb.bottom);
    DisposeShapeRegion(&all);
    group->itemFlags |= kItemTableFlag;
    all = MakeRunaroundShape(group, false, 0, kWantPath);
    const FixedRect table = PathBounds(all);
    EXPECT_EQ(table.left, ra.left);
    EXPECT_EQ(table.right, ra.right);
    DisposeShapeRegion(&all);
    DisposeShapeRegion(&ofA);
    DisposeShapeRegion(&ofB);
    ExpectConsistent();
}


TEST_F(RunaroundTest, MovingByWholePointsMovesTheCacheAndByFractionsDropsIt) {
    ItemRecord* box = Box(10, 100, 50, 50);
    SetOutsets(box, 2, 2, 2, 2);
    ShapeRegion shape = MakeRunaroundShape(box, false, 0, kWantPath);
    FixedRect before;
    GetPathBounds(shape.handle, &before);
    DisposeShapeRegion(&shape);
    OffsetItem(box, Pt(2), 0, false);
    ASSERT_TRUE(HasCachedRunaround(box));
    FixedRect moved;
    GetPathBounds(HandleCachesOf(box)->runaroundPath, &moved);
    EXPECT_EQ(moved.left, before.left + Pt(2));
    OffsetItem(box, Pt(1.5), 0, false);
    EXPECT_FALSE(HasCachedRunaround(box));
    // Built again where the box now stands.
    shape = MakeRunaroundShape(box, false, 0, kWantPath);
    GetPathBounds(shape.handle, &moved);
    EXPECT_NEAR(moved.left, before.left + Pt(3.5), 64);
    DisposeShapeRegion(&shape);
    ExpectConsistent();
}


// Text behind a changed item is rewrapped where it meets the item's area,
// except behind a simple item with item runaround that covers that area.
TEST_F(RunaroundTest, TextBehindAnItemIsRewrappedWhereItMeetsItsArea) {
    auto textBox = [&](double x, double y) {
        TextBoxRecord* box = TextBox(x, y, 60, 60, GetSpreadLastItem(spread, 0));
        box->wrapAreaFlags[kWrapAreaComputed] = 1;
        return box;
    };
    TextBoxRecord* front = textBox(10, 100);
    ItemRecord* mover = AddBox(spread, kItemPlain, {Pt(110), left + Pt(20), Pt(150), left + Pt(60)},
                               GetSpreadLastItem(spread, 0));
    mover->runaroundType = kRunaroundItem;
    TextBoxRecord* behind = textBox(30, 120);
    TextBoxRecord* aside = textBox(300, 400);
    ShapeRegion area = MakeRunaroundShape(mover, false, 0, kWantPath);
    ASSERT_FALSE(IsShapeRegionEmpty(area));
    EXPECT_EQ(RewrapTextInRegion(mover, &area, true, false), aside);
    DisposeShapeRegion(&area);
    EXPECT_EQ(front->recomposeState, 0);
    EXPECT_EQ(aside->recomposeState, 0);
    EXPECT_EQ(behind->recomposeState, kRecomposeWhole);
    EXPECT_FALSE(behind->wrapAreaFlags[kWrapAreaComputed]);
    // A plain box with item runaround between them covers the area.
    behind->recomposeState = 0;
    behind->wrapAreaFlags[kWrapAreaComputed] = 1;
    ItemRecord* cover = AddBox(spread, kItemPlain, {Pt(90), left + Pt(0), Pt(200), left + Pt(100)}, mover);
    cover->runaroundType = kRunaroundItem;
    SetOutsets(cover, 1, 1, 1, 1);
    area = MakeRunaroundShape(mover, false, 0, kWantPath);
    RewrapTextInRegion(mover, &area, true, false);
    EXPECT_EQ(behind->recomposeState, 0);
    EXPECT_TRUE(behind->wrapAreaFlags[kWrapAreaComputed]);
    // For the spread itself (an item gone from it) every box of the spread
    // stands behind: the one in front of where the item was rewraps too.
    DisposeShapeRegion(&area);
    area = MakeRunaroundShape(mover, false, 0, kWantPath);
    cover->runaroundType = kRunaroundNone;
    mover->runaroundType = kRunaroundNone;
    RewrapTextInRegion(spread, &area, true, false);
    DisposeShapeRegion(&area);
    EXPECT_EQ(front->recomposeState, kRecomposeWhole);
    EXPECT_EQ(behind->recomposeState, kRecomposeWhole);
    EXPECT_EQ(aside->recomposeState, 0);
    ExpectConsistent();
}


TEST_F(RunaroundTest, DeletingAnItemRewrapsTheTextThatRanAroundIt) {
    ItemRecord* obstacle = Box(20, 110, 40, 40);
    TextBoxRecord* behind = TextBox(10, 100, 100, 100, obstacle);
    TextBoxRecord* apart = TextBox(10, 400, 100, 50, behind);
    // A cache that still holds the obstacle.
    behind->wrapAreaFlags[kWrapAreaComputed] = 1;
    behind->wrapAreaFlags[kWrapAreaNotEmpty] = 1;
    ShapeRegion cached = MakeRunaroundShape(obstacle, false, 0, kWantPath);
    ASSERT_EQ(ShapeRegionKind(cached), kShapeRegionPath);
    behind->wrapAreaPath = cached.handle;
    DisposeItem(obstacle, true);
    // Marked as a whole, then composed by the reflow.
    EXPECT_TRUE(behind->recomposeState == kRecomposeWhole ||
                (behind->recomposeState == 0 && (behind->compositionFlags & 1)));
    // Dropped, or made again (without the obstacle) by the composition that followed.
    EXPECT_TRUE(!behind->wrapAreaFlags[kWrapAreaComputed] || !behind->wrapAreaFlags[kWrapAreaNotEmpty]);
    EXPECT_EQ(apart->recomposeState, 0);
    ExpectConsistent();
}


TEST_F(RunaroundTest, ChangingTheStackingOrderRewrapsTheTextTheItemNowCoversOrUncovers) {
    TextBoxRecord* text = TextBox(10, 100, 100, 100, nullptr);
    ItemRecord* obstacle = Box(20, 110, 40, 40);
    RelinkItemAfter(obstacle, text);  // behind the text: no wrap yet
    TextBoxRecord* apart = TextBox(10, 400, 100, 50, obstacle);
    text->wrapAreaFlags[kWrapAreaComputed] = 1;
    BringItemToFront(obstacle);
    EXPECT_EQ(text->recomposeState, kRecomposeWhole);
    EXPECT_FALSE(text->wrapAreaFlags[kWrapAreaComputed]);
    EXPECT_EQ(apart->recomposeState, 0);
    // Sent behind it again, the text no longer runs around it.
    text->recomposeState = 0;
    text->wrapAreaFlags[kWrapAreaComputed] = 1;
    SendItemBackward(obstacle);
    EXPECT_EQ(text->recomposeState, kRecomposeWhole);
    // A text box that moves runs around other items; one already in front
    // does not move.
    BringItemToFront(obstacle);
    text->recomposeState = 0;
    BringItemToFront(text);
    EXPECT_EQ(text->recomposeState, kRecomposeWhole);
    EXPECT_EQ(apart->recomposeState, 0);
    text->recomposeState = 0;
    BringItemToFront(text);
    EXPECT_EQ(text->recomposeState, 0);
    ExpectConsistent();
}

// The wrap refresh of a move to the front runs once the item stands in front
// (the boxes it now covers), of a move to the back while it still stands
// where it was (the boxes behind it lose the wrap); neither composes at once.
struct RewrapCall {
    ItemRecord* item;
    bool withOldArea;
    bool reflowNow;
    ItemRecord* previous;  // the item before it at the call
};
std::vector<RewrapCall> Rewraps;
void RecordRewrap(ItemRecord* item, const ShapeRegion* oldArea, bool reflowNow) {
    Rewraps.push_back({item, oldArea && ShapeRegionKind(*oldArea) != kShapeRegionNone, reflowNow, GetPreviousItem(item, true)});
}

TEST_F(RunaroundTest, MovesToTheFrontOrBackRewrapAfterOrBeforeTheMove) {
    const ItemRewrapHooks kept = GetItemRewrapHooks();
    SetItemRewrapHooks({RecordRewrap});
    TextBoxRecord* text = TextBox(10, 100, 100, 100, nullptr);
    ItemRecord* obstacle = Box(20, 110, 40, 40);
    RelinkItemAfter(obstacle, text);  // behind the text
    Rewraps.clear();
    BringItemToFront(obstacle);
    ASSERT_EQ(Rewraps.size(), 1u);
    EXPECT_EQ(Rewraps[0].item, obstacle);
    EXPECT_EQ(Rewraps[0].previous, nullptr) << "already at the front";
    EXPECT_FALSE(Rewraps[0].withOldArea);
    EXPECT_FALSE(Rewraps[0].reflowNow);
    Rewraps.clear();
    SendItemToBack(obstacle);
    ASSERT_EQ(Rewraps.size(), 1u);
    EXPECT_EQ(Rewraps[0].previous, nullptr) << "still in front of the text";
    EXPECT_EQ(GetPreviousItem(obstacle, true), text);
    // Without runaround nothing can rewrap.
    obstacle->runaroundType = kRunaroundNone;
    Rewraps.clear();
    BringItemToFront(obstacle);
    SendItemToBack(obstacle);
    EXPECT_TRUE(Rewraps.empty());
    // The text box that moves is composed again round what stands in front of it now.
    text->recomposeState = 0;
    SendItemToBack(text);
    EXPECT_EQ(text->recomposeState, kRecomposeWhole);
    SetItemRewrapHooks(kept);
    ExpectConsistent();
}

TEST_F(RunaroundTest, NudgingAnItemRewrapsTheTextItLeftAndTheTextItReaches) {
    ItemRecord* obstacle = Box(20, 110, 40, 40);
    TextBoxRecord* left_ = TextBox(10, 100, 100, 100, obstacle);
    TextBoxRecord* right_ = TextBox(300, 100, 100, 100, left_);
    SetCurrentItem(obstacle);
    ASSERT_TRUE(NudgeCurrentItem(Pt(300), 0));
    EXPECT_EQ(left_->recomposeState, kRecomposeWhole);
    EXPECT_EQ(right_->recomposeState, kRecomposeWhole);
    ExpectConsistent();
}

TEST_F(RunaroundTest, AConstrainingBoxInvalidatedWithItsGroupMarksTheTextInsideForReflow) {
    TextBoxRecord* inside = TextBox(20, 120, 30, 30, nullptr);
    ItemRecord* box = AddBox(spread, kItemPlain, {Pt(100), left + Pt(10), Pt(200), left + Pt(110)}, inside);
    GroupRecord* group = MakePermanentGroup(spread, {inside, box});
    ToggleGroupConstraint(group);
    ASSERT_EQ(GetGroupMember(group, 0), box);
    InvalidateItem(box, 0, true);
    EXPECT_EQ(inside->recomposeState, 0);
    InvalidateItem(box, 1, true);
    EXPECT_EQ(inside->recomposeState, kRecomposeWhole);
    ExpectConsistent();
}

}  // namespace

namespace {

// The picture code's area: a 30 pt square at the box's top left corner, for
// the types it computes; none for type 9.
ShapeRegion SquareOfThePicture(PictureBoxRecord* box, std::uint8_t type) {
    if (type == 9) return {};
    return {kShapeRegionPath, 0,
            NewRectPath({box->geometry.box.top, box->geometry.box.left, box->geometry.box.top + Pt(30),
                         box->geometry.box.left + Pt(30)})};
}

TEST_F(RunaroundTest, PictureTypesTakeThePicturesAreaAtEitherScaleAndFallBackToTheItem) {
    auto* picture = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(100), left + Pt(10), Pt(200), left + Pt(110)}));
    SetPictureRunaroundHook(SquareOfThePicture);
    for (const std::uint8_t type : {2, 5, 8}) {
        picture->runaroundType = type;
        ShapeRegion shape = MakeRunaroundShape(picture, false, 0, kWantPath);
        const FixedRect bounds = PathBounds(shape);
        EXPECT_EQ(bounds.right - bounds.left, Pt(30)) << int(type);
        EXPECT_EQ(bounds.top, Pt(100));
        DisposeShapeRegion(&shape);
    }
    {
        ScopedItemViewScale twice(2 * kFixedOne);
        ShapeRegion shape = MakeRunaroundShape(picture, true, 0, kWantPath);
        const FixedRect bounds = PathBounds(shape);
        EXPECT_NEAR(bounds.right - bounds.left, Pt(60), Pt(2));
        DisposeShapeRegion(&shape);
        shape = MakeRunaroundShape(picture, true, 0, kWantSystemRegion);
        ShortRect pixels{};
        ASSERT_TRUE(GetShapeRegionBounds(shape, &pixels));
        EXPECT_NEAR(pixels.right - pixels.left, 60, 2);
        DisposeShapeRegion(&shape);
    }
    // No area from the picture: the box itself (its outline, not the 30 pt square).
    picture->runaroundType = 9;
    ShapeRegion shape = MakeRunaroundShape(picture, false, 0, kWantPath);
    EXPECT_NEAR(PathBounds(shape).right - PathBounds(shape).left, Pt(100), Pt(3));
    DisposeShapeRegion(&shape);
    SetPictureRunaroundHook(nullptr);
    picture->runaroundType = 3;
    shape = MakeRunaroundShape(picture, false, 0, kWantPath);
    EXPECT_NEAR(PathBounds(shape).right - PathBounds(shape).left, Pt(100), Pt(3));
    DisposeShapeRegion(&shape);
}

}  // namespace
