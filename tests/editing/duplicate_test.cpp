// Item > Duplicate and Step and Repeat: where the copies go, which one is
// selected, what Undo takes away, and the refusals that change nothing.
#include "editing/duplicate.h"

#include "edit_fixture.h"
#include "editing/undo_state.h"
#include "model/model_strings.h"
#include "model/page_operations.h"
#include "model/undo_recording.h"
#include "shell/command_dispatch.h"
#include "text/text_chain.h"
#include "text/undo_record.h"
#include "ui/pending_error.h"

namespace {

class DuplicateTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        InstallDuplicateCommands();
        DuplicateOffsets = {Pt(18), Pt(18)};
    }
    void TearDown() override {
        DuplicateOffsets = {Pt(18), Pt(18)};
        EditTest::TearDown();
    }
};

TEST_F(DuplicateTest, DuplicateOffsetsACopyByEighteenPointsInFrontAndSelectsIt) {
    ItemRecord* box = Box(100, 100);
    SetCurrentItem(box);
    const FixedRect before = Bounds(box);
    DispatchMenuCommand(kCommandDuplicate);
    const std::vector<ItemRecord*> items = ItemsOf(spread_);
    ASSERT_EQ(items.size(), 2u);
    ItemRecord* copy = items.front();
    EXPECT_EQ(CurrentItem, copy);
    EXPECT_EQ(items.back(), box);
    EXPECT_EQ(Bounds(copy).left - before.left, Pt(18));
    EXPECT_EQ(Bounds(copy).top - before.top, Pt(18));
    EXPECT_EQ(Bounds(box).left, before.left) << "the original stays";
    EXPECT_EQ(UndoState.recorded, kUndoDuplication);
    ExpectConsistent();
}

TEST_F(DuplicateTest, RepeatedCopiesGoEachFromTheOneBeforeAndUndoRemovesThem) {
    ItemRecord* behind = Box(300, 300);
    ItemRecord* box = Box(100, 100);
    ItemRecord* front = Box(400, 400);
    (void)behind;
    SetCurrentItem(box);
    DuplicateOffsets = {0, Pt(10)};
    DuplicateSelectedItems(box, 3);
    const std::vector<ItemRecord*> items = ItemsOf(spread_);
    ASSERT_EQ(items.size(), 6u);
    // The copies stand directly in front of the box, the last one frontmost.
    EXPECT_EQ(items[0], front);
    const Fixed left = Bounds(box).left;
    EXPECT_EQ(Bounds(items[1]).left - left, Pt(30));
    EXPECT_EQ(Bounds(items[2]).left - left, Pt(20));
    EXPECT_EQ(Bounds(items[3]).left - left, Pt(10));
    EXPECT_EQ(items[4], box);
    EXPECT_EQ(CurrentItem, items[1]);
    EXPECT_EQ(Bounds(items[1]).top, Bounds(box).top);

    UndoLastOperation();
    EXPECT_EQ(ItemsOf(spread_), (std::vector<ItemRecord*>{front, box, behind}));
    ExpectConsistent();
}

TEST_F(DuplicateTest, RefusalsLeaveTheDocumentAndItsUndoAsTheyWere) {
    struct Case {
        const char* name;
        FixedPoint offsets;
        bool noScratchRoom;
        std::int16_t message;
    };
    const Case cases[] = {
        {"off the pasteboard", {Pt(0), Pt(3400)}, false, kMessageDuplicateOffsets},
        {"no scratch room", {Pt(18), Pt(18)}, true, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemRecord* box = Box(100, 100);
        SetCurrentItem(box);
        UndoState.recorded = kUndoPaste;
        UndoState.documentSlot = CurrentDocumentSlot;
        const std::size_t before = ItemsOf(spread_).size();
        DuplicateOffsets = c.offsets;
        if (c.noScratchRoom) SetScratchFreeSpaceSource(NoScratchRoom);
        Alerts().clear();
        DispatchMenuCommand(kCommandDuplicate);
        SetScratchFreeSpaceSource(nullptr);
        EXPECT_EQ(ItemsOf(spread_).size(), before);
        ASSERT_FALSE(Alerts().empty());
        EXPECT_EQ(Alerts().front(), c.message);
        EXPECT_EQ(UndoState.recorded, kUndoPaste);
        EXPECT_EQ(CurrentItem, box);
    }
}

TEST_F(DuplicateTest, AGroupIsDuplicatedWholeWithoutUndo) {
    ItemRecord* a = Box(100, 100);
    ItemRecord* b = Box(200, 100);
    GroupRecord* group = MakePermanentGroup(spread_, {a, b});
    SetCurrentItem(group);
    DuplicateSelectedItems(group, 0);
    EXPECT_EQ(ItemsOf(spread_).size(), 4u);
    auto* copy = AsGroup(CurrentItem);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, group);
    EXPECT_EQ(copy->memberCount, 2);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
    ExpectConsistent();
}

// A group that lies in a constrained group gives a copy constrained to the
// same box.
TEST_F(DuplicateTest, ACopyInsideAConstrainedGroupIsConstrainedToTheSameBox) {
    ItemRecord* frame = Box(50, 50, 400, 400);
    ItemRecord* a = Box(100, 100);
    ItemRecord* b = Box(150, 100);
    GroupRecord* inner = MakePermanentGroup(spread_, {a, b});
    GroupRecord* outer = MakePermanentGroup(spread_, {frame, inner});
    outer->groupFlags |= kGroupConstrained;
    ASSERT_EQ(GetGroupMember(outer, 0), frame);
    SetCurrentItem(inner);
    DuplicateSelectedItems(inner, 0);
    ItemRecord* copy = CurrentItem;
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, inner);
    EXPECT_EQ(copy->group, RefOf(outer));
    EXPECT_EQ(outer->memberCount, 3);
    ExpectConsistent();
}

// A box in a constrained group is duplicated alone, its copy constrained to
// the same box; a member bound to its group (a table cell) stands for the group.
TEST_F(DuplicateTest, AMemberIsDuplicatedAloneUnlessItIsBoundToItsGroup) {
    for (const bool bound : {false, true}) {
        ItemRecord* frame = Box(50, 50, 400, 400);
        ItemRecord* a = Box(100, 100);
        GroupRecord* outer = MakePermanentGroup(spread_, {frame, a});
        outer->groupFlags |= kGroupConstrained;
        if (bound) a->itemFlags |= kItemTableFlag;
        SetCurrentItem(a);
        const std::size_t before = ItemsOf(spread_).size();
        DuplicateSelectedItems(a, 0);
        ItemRecord* copy = ItemsOf(spread_).front();
        ASSERT_NE(copy, nullptr);
        if (bound) {
            EXPECT_EQ(ItemsOf(spread_).size(), before + 2) << "the cell's whole group is duplicated";
            EXPECT_EQ(outer->memberCount, 2);
        } else {
            EXPECT_EQ(ItemsOf(spread_).size(), before + 1);
            EXPECT_EQ(copy->kind, a->kind);
            EXPECT_EQ(CurrentItem, copy);
            EXPECT_EQ(copy->group, RefOf(outer)) << "constrained to the same box";
            EXPECT_EQ(outer->memberCount, 3);
            EXPECT_EQ(UndoState.recorded, kUndoDuplication);
        }
        ExpectConsistent();
        PrepareUndo(kUndoNothing);
    }
}

TEST_F(DuplicateTest, AGroupWhoseChainLeadsOutIsRefusedOnceAndNothingIsCopied) {
    // In the program the document model's refusals are shown as alerts.
    SetModelMessageReporter([](std::int16_t message) { AlertErrorCode(message); });
    auto* inside = AsTextBox(AddBox(spread_, kItemTextBox, OnPage(100, 100, 60, 40)));
    auto* outside = AsTextBox(AddBox(spread_, kItemTextBox, OnPage(300, 100, 60, 40)));
    ASSERT_EQ(CreateBoxStory(inside, 0), 0);
    ASSERT_TRUE(LinkTextBoxes(inside, outside));
    ItemRecord* plain = Box(100, 200);
    GroupRecord* group = MakePermanentGroup(spread_, {inside, plain});
    for (const std::uint16_t command : {kCommandDuplicate, kCommandStepAndRepeat}) {
        SCOPED_TRACE(command);
        SetCurrentItem(group);
        const std::size_t before = ItemsOf(spread_).size();
        Alerts().clear();
        DispatchMenuCommand(command);
        EXPECT_EQ(Alerts(), std::vector<std::int16_t>{kMessageLinksCannotBeDuplicated}) << "one alert";
        EXPECT_EQ(ItemsOf(spread_).size(), before);
    }
    SetModelMessageReporter(nullptr);
}

// A chain is checked through nested groups too, and refused once; the quiet
// check of the group operations refuses without a word; a chain whose
// boxes all lie in the selection may be duplicated.
TEST_F(DuplicateTest, TheLinkCheckLooksIntoNestedGroupsAndTheQuietCheckSaysNothing) {
    SetModelMessageReporter([](std::int16_t message) { AlertErrorCode(message); });
    auto* inside = AsTextBox(AddBox(spread_, kItemTextBox, OnPage(100, 100, 60, 40)));
    auto* outside = AsTextBox(AddBox(spread_, kItemTextBox, OnPage(300, 100, 60, 40)));
    ASSERT_EQ(CreateBoxStory(inside, 0), 0);
    ASSERT_TRUE(LinkTextBoxes(inside, outside));
    GroupRecord* inner = MakePermanentGroup(spread_, {inside, Box(100, 200)});
    GroupRecord* outer = MakePermanentGroup(spread_, {inner, Box(200, 200)});
    Alerts().clear();
    EXPECT_FALSE(CheckGroupLinksCopyable(outer, outer));
    EXPECT_EQ(Alerts(), std::vector<std::int16_t>{kMessageLinksCannotBeDuplicated}) << "one alert";
    Alerts().clear();
    QuietLinkCheck = true;
    EXPECT_FALSE(CheckGroupLinksCopyable(outer, outer));
    QuietLinkCheck = false;
    EXPECT_TRUE(Alerts().empty());
    GroupRecord* whole = MakePermanentGroup(spread_, {outer, outside});
    EXPECT_TRUE(CheckGroupLinksCopyable(whole, whole));
    EXPECT_TRUE(Alerts().empty());
    SetModelMessageReporter(nullptr);
}

}  // namespace
