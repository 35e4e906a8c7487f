// Item > Split: the pieces of a box's path become items standing behind the
// split item; a module may refuse, and Undo leaves the item whole again.
#include "item_command_fixture.h"

#include "../callback_subscriber.h"
#include "geometry/geometry_work.h"
#include "shell/item_split.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "ui/progress.h"

namespace {

class SplitTest : public ItemCommandTest {
protected:
    void TearDown() override {
        SetGeometryProgressHooks(nullptr, nullptr);
        test_callbacks::StopHost();
        ItemCommandTest::TearDown();
    }
    // An outer rectangle with a rectangular hole.
    ItemRecord* Ring() { return PathBox({{100, 100, 200, 200}, {150, 150, 100, 100}}); }
    // One sub-path crossing itself: two triangles meeting at a point.
    ItemRecord* FigureEight() {
        ItemRecord* box = PathLine({{100, 100}, {200, 200}, {200, 100}, {100, 200}, {100, 100}});
        box->shape = kShapePathBox;
        PathData(box->geometry.path)->flags |= kPathClosed;
        InvalidateItemCaches(box, kChangeAll);
        return box;
    }
    static std::vector<ItemRecord*> Produced(ItemRecord* item, int count) {
        std::vector<ItemRecord*> items{item};
        for (ItemRecord* next = GetNextItem(item, false); next && static_cast<int>(items.size()) < count;
             next = GetNextItem(next, false))
            items.push_back(next);
        return items;
    }
};

TEST_F(SplitTest, RingStaysWholeForOutsidePathsAndSplitsForAllPaths) {
    ItemRecord* ring = Ring();
    ring->backgroundColor = 4;
    ring->frameWidth = Pt(2);
    ItemRecord* behind = GetNextItem(ring, false);
    SetCurrentItem(ring);
    const double area = AreaOf(ring->geometry.path);
    DoSplitCommand(kCommandSplitOutsidePaths);
    EXPECT_EQ(GetNextItem(ring, false), behind);
    EXPECT_EQ(PathData(ring->geometry.path)->subPathCount, 2);
    EXPECT_NE(UndoState.recorded, kUndoSplitBox);

    DoSplitCommand(kCommandSplitAllPaths);
    ItemRecord* piece = GetNextItem(ring, false);
    ASSERT_NE(piece, behind);
    EXPECT_EQ(GetNextItem(piece, false), behind);
    EXPECT_EQ(CurrentItem, ring);
    EXPECT_EQ(piece->shape, kShapePathBox);
    EXPECT_EQ(piece->backgroundColor, 4);
    EXPECT_EQ(piece->frameWidth, Pt(2));
    EXPECT_EQ(PathData(ring->geometry.path)->subPathCount, 1);
    EXPECT_EQ(PathData(piece->geometry.path)->subPathCount, 1);
    // Each piece is an area of its own, the former hole included.
    for (ItemRecord* it : {ring, piece}) {
        Handle inset = MakeItemOutlinePath(it, Pt(2), kOutlineUntransformed, GetOutlineParameter(), false);
        const double full = AreaOf(it->geometry.path), inner = AreaOf(inset);
        EXPECT_GT(inner, 0.5 * full);
        EXPECT_LT(inner, full);
        DisposeHandleAndClear(&inset);
    }
    // The outer outline and the hole, each filled.
    const double outer = AreaOf(OnPageRectPaths(100, 100, 200, 200));
    const double hole = AreaOf(OnPageRectPaths(150, 150, 100, 100));
    const double a = AreaOf(ring->geometry.path), b = AreaOf(piece->geometry.path);
    EXPECT_NEAR(std::max(a, b), outer, 1.0);
    EXPECT_NEAR(std::min(a, b), hole, 1.0);
    EXPECT_EQ(UndoState.recorded, kUndoSplitBox);
    EXPECT_EQ(GetUndoMenuText(), "&Undo Split Box");

    UndoLastOperation();
    EXPECT_FALSE(Alive(piece));
    EXPECT_EQ(GetNextItem(ring, false), behind);
    EXPECT_EQ(PathData(ring->geometry.path)->subPathCount, 2);
    EXPECT_NEAR(AreaOf(ring->geometry.path), area, 1.0);
    RedoLastOperation();
    EXPECT_NE(GetNextItem(ring, false), behind);
    EXPECT_EQ(PathData(ring->geometry.path)->subPathCount, 1);
    ExpectConsistent();
}

TEST_F(SplitTest, FigureEightBecomesTwoItemsWithEitherCommand) {
    for (std::int16_t command : {kCommandSplitOutsidePaths, kCommandSplitAllPaths}) {
        for (std::uint16_t modifiers : {std::uint16_t{0}, kModifierAlt}) {
            SCOPED_TRACE(testing::Message() << command << " modifiers " << modifiers);
            ItemRecord* box = FigureEight();
            ItemRecord* behind = GetNextItem(box, false);
            SetCurrentItem(box);
            EventModifiers = modifiers;
            DoSplitCommand(command);
            EventModifiers = 0;
            ItemRecord* piece = GetNextItem(box, false);
            ASSERT_NE(piece, behind);
            EXPECT_EQ(GetNextItem(piece, false), behind);
            EXPECT_NEAR(AreaOf(box->geometry.path), 2500, 1.0);
            EXPECT_NEAR(AreaOf(piece->geometry.path), 2500, 1.0);
            DisposeItem(piece, false);
            DisposeItem(box, false);
            PrepareUndo(kUndoNothing);
        }
    }
}

TEST_F(SplitTest, RotatedPairStaysWhereItWasOnThePage) {
    ItemRecord* pair = PathBox({{100, 100, 60, 40}, {220, 160, 40, 80}});
    pair->angle = IntToFixed(30);
    InvalidateItemCaches(pair, kChangeAll);
    const ClipperLib::Paths before = PageOutline(pair);
    SetCurrentItem(pair);
    DoSplitCommand(kCommandSplitAllPaths);
    ItemRecord* piece = GetNextItem(pair, false);
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(piece->shape, kShapePathBox);
    EXPECT_EQ(GetItemEffectiveAngle(pair), IntToFixed(30));
    EXPECT_EQ(GetItemEffectiveAngle(piece), IntToFixed(30));
    const ClipperLib::Paths after = Combined(ClipperLib::ctUnion, PageOutline(pair), PageOutline(piece));
    EXPECT_NEAR(AreaOf(after), AreaOf(before), 2.0);
    EXPECT_LT(AreaOf(Combined(ClipperLib::ctXor, before, after)), 2.0);
}

TEST_F(SplitTest, RefusingModuleLeavesNoUndoRecord) {
    test_callbacks::Listen({kCallbackSplitItem}, [](std::int16_t, void* record) {
        auto* ask = static_cast<SplitItemCallbackRecord*>(record);
        EXPECT_EQ(ask->pieceCount, 2);
        ask->refusal = 1;
    });
    ItemRecord* ring = Ring();
    ItemRecord* behind = GetNextItem(ring, false);
    SetCurrentItem(ring);
    PrepareUndo(kUndoNothing);
    DoSplitCommand(kCommandSplitAllPaths);
    EXPECT_EQ(GetNextItem(ring, false), behind);
    EXPECT_EQ(PathData(ring->geometry.path)->subPathCount, 2);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
    EXPECT_FALSE(CanUndoOrRedo());
}

TEST_F(SplitTest, TextBoxesOfAChainSplitIntoSoundItems) {
    for (bool continuing : {false, true}) {
        SCOPED_TRACE(continuing ? "second box of the chain" : "first box of the chain");
        TextBoxRecord* first = AddStoryBox(spread_, OnPage(100, 400, 100, 60));
        InsertStoryBytes(first->content, 0, "words of the chain", 18);
        TextBoxRecord* second = AddStoryBox(spread_, OnPage(100, 500, 100, 60));
        ASSERT_TRUE(LinkTextBoxes(first, second));
        TextBoxRecord* split = continuing ? second : first;
        const FixedRect r = split->geometry.box;
        Handle path = NewEmptyPath();
        for (const FixedRect& part : {FixedRect{r.top, r.left, r.bottom, r.left + Pt(40)},
                                      FixedRect{r.top, r.left + Pt(60), r.bottom, r.right}}) {
            Handle one = NewRectPath(part);
            PathAppendSubPathCopy(path, one, 0);
            DisposeHandleAndClear(&one);
        }
        UpdatePathBounds(path);
        split->shape = kShapePathBox;
        split->geometry.path = path;
        InvalidateItemCaches(split, kChangeAll);
        SetCurrentItem(split);
        DoSplitCommand(kCommandSplitAllPaths);
        auto* piece = AsTextBox(GetNextItem(split, false));
        ASSERT_NE(piece, nullptr);
        ASSERT_NE(piece, first);
        ASSERT_NE(piece, second);
        EXPECT_EQ(piece->previousBox, kNoItem);
        EXPECT_EQ(piece->nextBox, kNoItem);
        EXPECT_NE(piece->content, split->content);
        EXPECT_EQ(first->nextBox, RefOf(second));
        ExpectConsistent();
        UndoLastOperation();
        ExpectConsistent();
        PrepareUndo(kUndoNothing);
    }
}

TEST_F(SplitTest, CancelledNormalisationChangesNothing) {
    // The first progress check is answered with a cancel; later ones not, so
    // that the split would go on with the path the cancel left.
    static int checks;
    checks = 0;
    SetGeometryProgressHooks([] { return true; }, [](std::int32_t, std::int32_t) -> std::int16_t {
        return ++checks == 1 ? static_cast<std::int16_t>(-27) : static_cast<std::int16_t>(0);
    });
    ItemRecord* box = FigureEight();
    ItemRecord* behind = GetNextItem(box, false);
    SetCurrentItem(box);
    DoSplitCommand(kCommandSplitOutsidePaths);
    EXPECT_GE(checks, 1);
    EXPECT_EQ(GetNextItem(box, false), behind);
    EXPECT_EQ(PathData(box->geometry.path)->subPathCount, 1);
    EXPECT_NE(UndoState.recorded, kUndoSplitBox);
}

}  // namespace
