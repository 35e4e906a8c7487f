#include "model/group.h"
#include "model/item_list.h"
#include "model_fixture.h"

namespace {

class ItemListTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
    }
    FixedRect OnPage(double left) {
        const Fixed pageLeft = GetPageEntry(spread, 0)->rect.left;
        return {Pt(100), pageLeft + Pt(left), Pt(200), pageLeft + Pt(left + 50)};
    }
    SpreadRecord* spread = nullptr;
};

TEST_F(ItemListTest, AnEmptySpreadHasNoFirstOrLastItem) {
    EXPECT_EQ(GetSpreadFirstItem(1, true), nullptr);
    EXPECT_EQ(GetSpreadFirstItem(1, false), nullptr);
    EXPECT_EQ(GetSpreadLastItem(nullptr, 1), nullptr);
}

TEST_F(ItemListTest, StackingOrderRunsFromTheFrontAndTheFirstItemHasNoPrevious) {
    ItemRecord* back = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* front = AddBox(spread, kItemPlain, OnPage(10));  // linked at the front
    EXPECT_EQ(GetSpreadFirstItem(1, false), front);
    EXPECT_EQ(GetNextItem(front, false), back);
    EXPECT_EQ(GetSpreadLastItem(spread, 0), back);
    EXPECT_EQ(GetPreviousItem(front, true), nullptr);
    EXPECT_EQ(GetPreviousItem(back, true), front);
    ExpectConsistent();
}

TEST_F(ItemListTest, AnchoredItemsAreSkippedAsARunBeforeTheirBox) {
    ItemRecord* behind = AddBox(spread, kItemPlain, OnPage(200));
    auto* box = AsTextBox(AddBox(spread, kItemTextBox, OnPage(0)));
    ItemRecord* first = AddBox(spread, kItemPlain, OnPage(100));
    ItemRecord* a1 = AddAnchored(box, OnPage(5));
    ItemRecord* a2 = AddAnchored(box, OnPage(6));
    // List: first, a1, a2, box, behind.
    ASSERT_EQ(GetNextItem(first, false), a1);
    EXPECT_EQ(GetNextItem(first, true), box);
    EXPECT_EQ(GetNextItem(a1, true), a2);
    EXPECT_EQ(GetNextItem(a2, true), nullptr);
    EXPECT_EQ(GetNextItem(box, true), behind);
    EXPECT_EQ(GetPreviousItem(box, true), first);
    EXPECT_EQ(GetPreviousItem(box, false), a2);
    EXPECT_EQ(FindAnchorOwnerBox(a1), box);
    EXPECT_EQ(GetSpreadFirstItem(1, true), first);
    ExpectConsistent();
}

TEST_F(ItemListTest, RelinkingATextBoxCarriesItsAnchoredItems) {
    ItemRecord* back = AddBox(spread, kItemPlain, OnPage(200));
    auto* box = AsTextBox(AddBox(spread, kItemTextBox, OnPage(0)));
    ItemRecord* a1 = AddAnchored(box, OnPage(5));
    ItemRecord* front = AddBox(spread, kItemPlain, OnPage(100));
    RelinkItemAfter(box, back);  // to the back
    EXPECT_EQ(GetNextItem(front, false), back);
    EXPECT_EQ(GetNextItem(back, false), a1);
    EXPECT_EQ(GetNextItem(a1, false), box);
    EXPECT_EQ(GetNextItem(box, false), nullptr);
    EXPECT_EQ(box->anchoredCount, 1);
    // And to the front again, onto another spread.
    SpreadRecord* master = GetSpreadListEntry(2);
    RelinkItemAfter(box, master);
    EXPECT_EQ(ItemAt(master->next), a1);
    EXPECT_EQ(a1->spread, RefOf(master));
    EXPECT_EQ(box->spread, RefOf(master));
    EXPECT_EQ(GetNextItem(back, false), nullptr);
    ExpectConsistent();
}

TEST_F(ItemListTest, RelinkingAnAnchoredItemMovesItsCount) {
    auto* from = AsTextBox(AddBox(spread, kItemTextBox, OnPage(0)));
    auto* to = AsTextBox(AddBox(spread, kItemTextBox, OnPage(200)));
    ItemRecord* anchored = AddAnchored(from, OnPage(5));
    RelinkItemAfter(anchored, spread);  // before `to`, which is first
    EXPECT_EQ(from->anchoredCount, 0);
    EXPECT_EQ(to->anchoredCount, 1);
    EXPECT_EQ(FindAnchorOwnerBox(anchored), to);
    ExpectConsistent();
}

TEST_F(ItemListTest, GroupsWalkAndMoveWithTheirMembers) {
    ItemRecord* a = AddBox(spread, kItemPlain, OnPage(0));
    ItemRecord* b = AddBox(spread, kItemPlain, OnPage(100));
    ItemRecord* loose = AddBox(spread, kItemPlain, OnPage(300));
    GroupRecord* group = NewGroupItem(spread);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(AddItemToGroup(a, false));
    ASSERT_TRUE(AddItemToGroup(b, true));
    EXPECT_EQ(group->memberCount, 2);
    EXPECT_EQ(GetOutermostGroup(a), group);
    EXPECT_EQ(GetOutermostGroup(loose), loose);
    EXPECT_EQ(GetSpreadFirstObject(1), group);
    EXPECT_EQ(group->geometry.box.left, a->geometry.box.left);
    EXPECT_EQ(group->geometry.box.right, b->geometry.box.right);
    SpreadRecord* master = GetSpreadListEntry(2);
    RelinkItemAfter(group, master);
    EXPECT_EQ(master->firstGroup, RefOf(group));
    EXPECT_EQ(spread->firstGroup, kNoItem);
    EXPECT_EQ(a->spread, RefOf(master));
    EXPECT_EQ(b->spread, RefOf(master));
    EXPECT_EQ(loose->spread, RefOf(spread));
    // Members keep their order on the new spread.
    EXPECT_EQ(ItemAt(master->next), b);
    EXPECT_EQ(GetNextItem(b, false), a);
    ExpectConsistent();
    MoveItemWithGroup(group, Pt(10), Pt(5), true);
    EXPECT_EQ(a->geometry.box.top, Pt(105));
    EXPECT_EQ(group->geometry.box.left, a->geometry.box.left);
}

TEST_F(ItemListTest, ConstrainingMakesAGroupWhoseFirstMemberIsTheBox) {
    ItemRecord* box = AddBox(spread, kItemPictureBox, OnPage(0));
    ItemRecord* inner = AddBox(spread, kItemPlain, OnPage(10));
    ConstrainItemInBox(inner, box);
    GroupRecord* group = GroupAt(box->group);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->groupFlags & (kGroupTemporary | kGroupConstrained), kGroupConstrained);
    EXPECT_EQ(GetGroupMember(group, 0), box);
    EXPECT_EQ(GetGroupMember(group, 1), inner);
    ItemRecord* more = AddBox(spread, kItemPlain, OnPage(20));
    ConstrainItemInBox(more, box);
    EXPECT_EQ(group->memberCount, 3);
    ExpectConsistent();
}

TEST_F(ItemListTest, ChainLinksBecomeNumbersAndBackAgain) {
    auto* first = AsTextBox(AddBox(spread, kItemTextBox, OnPage(0)));
    auto* second = AsTextBox(AddBox(spread, kItemTextBox, OnPage(100)));
    auto* third = AsTextBox(AddBox(spread, kItemTextBox, OnPage(200)));
    first->content = AllocateHandleClear(216);
    first->nextBox = RefOf(second);
    second->previousBox = RefOf(first);
    second->nextBox = RefOf(third);
    third->previousBox = RefOf(second);
    second->content = third->content = first->content;
    ExpectConsistent();
    EXPECT_EQ(FindChainStartForStory(first->content), first);
    EXPECT_EQ(NumberChainBoxes(spread, nullptr, 1), 3);
    ChainLinksToNumbers(spread, nullptr);
    EXPECT_EQ(first->nextBox, static_cast<ItemRef>(second->contentReference));
    EXPECT_EQ(FindNextChainBoxByNumber(first), second);
    second->content = third->content = kNoHandle;
    RelinkTextChains(spread, nullptr, 65535);
    EXPECT_EQ(first->nextBox, RefOf(second));
    EXPECT_EQ(third->previousBox, RefOf(second));
    EXPECT_EQ(third->content, first->content);
    EXPECT_EQ(second->contentReference, 0);
    ExpectConsistent();
}

TEST_F(ItemListTest, ANumberFoundNowhereLeavesTheRestOfTheChainUnlinked) {
    auto* first = AsTextBox(AddBox(spread, kItemTextBox, OnPage(0)));
    first->content = AllocateHandleClear(216);
    first->nextBox = 42;  // a numbered link to a box that does not exist
    RelinkTextChains(spread, nullptr, 65535);
    EXPECT_EQ(first->nextBox, kNoItem);
    ExpectConsistent();
}

}  // namespace

#include "model/master_links.h"

namespace {

TEST_F(ItemListTest, MasterLinksAndTheLeftEdgeFlag) {
    const Fixed pageLeft = GetPageEntry(spread, 0)->rect.left;
    auto* box = AsTextBox(AddBox(spread, kItemTextBox, {Pt(100), pageLeft - Pt(20), Pt(200), pageLeft + Pt(80)}));
    ItemRecord* anchored = AddAnchored(box, OnPage(5));
    box->masterItemNumber = 4;
    anchored->masterItemNumber = 5;
    UpdateMasterItemEdgeFlag(box, 1);
    EXPECT_TRUE(box->flags & kItemFlagMasterLeftEdge);
    UpdateMasterItemEdgeFlag(box, kOnNoPage);
    EXPECT_FALSE(box->flags & kItemFlagMasterLeftEdge);
    UpdateMasterItemEdgeFlag(box, 1);
    ClearMasterItemLink(box);
    EXPECT_EQ(box->masterItemNumber, 0);
    EXPECT_EQ(anchored->masterItemNumber, 0);
    EXPECT_FALSE(box->flags & kItemFlagMasterLeftEdge);
    // A local item is left alone outside master view.
    UpdateMasterItemEdgeFlag(box, 1);
    EXPECT_FALSE(box->flags & kItemFlagMasterLeftEdge);
}

}  // namespace
