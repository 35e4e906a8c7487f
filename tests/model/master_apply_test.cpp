#include "geometry/paths/path_record.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/master_apply.h"
#include "model/master_compare.h"
#include "model/master_pages.h"
#include "model/model_strings.h"
#include "model/page_operations.h"
#include "model/scratch_file.h"
#include "model/tagged_data.h"
#include "model/text_records.h"
#include "model_fixture.h"
#include "system/menu/menu.h"
#include "tests/callback_subscriber.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_chain.h"

namespace {

class MasterApplyTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(NewDocument(false), 0);
        ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, nullptr));
        master = GetSpreadListEntry(2);
        for (std::int16_t p = 1; p <= 3; p++) ASSERT_EQ(DocumentPage(p)->master, 3);
    }
    // Master A gets a box; leaving master view gives every page a copy.
    ItemRecord* AddMasterBox() {
        EXPECT_TRUE(EnterMasterView(3));
        const FixedRect page = GetPageEntry(master, 0)->rect;
        ItemRecord* box = AddBox(master, kItemPlain, {page.top + Pt(40), page.left + Pt(40), page.top + Pt(90),
                                                      page.left + Pt(140)});
        EXPECT_EQ(LeaveMasterView(), 0);
        ExpectConsistent();
        return box;
    }
    static ItemRecord* CopyOnPage(std::int16_t number, std::uint16_t masterNumber) {
        PageLocation location;
        LocatePage(&location, number, true);
        return FindItemByMasterNumber(GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex)), masterNumber,
                                      static_cast<std::int16_t>(location.pageIndex), 2);
    }
    SpreadRecord* master = nullptr;
};

TEST_F(MasterApplyTest, LeavingMasterViewCarriesNewChangedAndDeletedItemsAndSparesChangedCopies) {
    ItemRecord* box = AddMasterBox();
    ASSERT_NE(box->masterItemNumber, 0);
    const std::uint16_t number = box->masterItemNumber;
    for (std::int16_t p = 1; p <= 3; p++) {
        ItemRecord* copy = CopyOnPage(p, number);
        ASSERT_NE(copy, nullptr) << p;
        EXPECT_EQ(copy->geometry.box.top, box->geometry.box.top);
        EXPECT_EQ(copy->geometry.box.left - DocumentPage(p)->rect.left,
                  box->geometry.box.left - GetPageEntry(master, 0)->rect.left);
    }
    // The user recolours the copy on page 2; the master's box is then recoloured.
    CopyOnPage(2, number)->backgroundColor = 7;
    ASSERT_TRUE(EnterMasterView(3));
    box->backgroundColor = 5;
    EXPECT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    EXPECT_EQ(CopyOnPage(1, number)->backgroundColor, 5);
    EXPECT_EQ(CopyOnPage(2, number)->backgroundColor, 7);
    EXPECT_EQ(CopyOnPage(3, number)->backgroundColor, 5);
    // The master's box goes: unchanged copies go with it, the changed one stays local.
    ItemRecord* changed = CopyOnPage(2, number);
    ASSERT_TRUE(EnterMasterView(3));
    DisposeItem(box, true);
    EXPECT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    EXPECT_EQ(CopyOnPage(1, number), nullptr);
    EXPECT_EQ(CopyOnPage(3, number), nullptr);
    ASSERT_TRUE(IsItemRecordInUse(changed));
    EXPECT_EQ(changed->masterItemNumber, 0);
}

TEST_F(MasterApplyTest, KeepChangesKeepsEditedCopiesAsLocalItemsAndDeleteChangesRemovesThem) {
    for (const bool deleteChanges : {false, true}) {
        ItemRecord* box = AddMasterBox();
        const std::uint16_t number = box->masterItemNumber;
        ItemRecord* edited = CopyOnPage(2, number);
        edited->backgroundColor = 9;
        ItemRecord* plain = CopyOnPage(1, number);
        DocumentSettings& settings = CurrentDocument->settings;
        settings.preferenceFlags = static_cast<std::uint16_t>(deleteChanges ? settings.preferenceFlags | kPreferenceDeleteChanges
                                                                            : settings.preferenceFlags & ~kPreferenceDeleteChanges);
        const std::int32_t live = CountLiveItems();
        ASSERT_TRUE(ApplyMasterToPages(1, 1, 3, 3));
        ExpectConsistent();
        EXPECT_EQ(DocumentPage(2)->master, 1);
        EXPECT_FALSE(IsItemRecordInUse(plain) && plain->masterItemNumber == number);
        if (deleteChanges) {
            EXPECT_EQ(CountLiveItems(), live - 3);
        } else {
            EXPECT_EQ(CountLiveItems(), live - 2);
            EXPECT_TRUE(IsItemRecordInUse(edited));
            EXPECT_EQ(edited->masterItemNumber, 0);
            DisposeItem(edited, false);
        }
        // Back to master A for the next round.
        ASSERT_TRUE(ApplyMasterToPages(3, 1, 3, 3));
        ExpectConsistent();
        ASSERT_NE(CopyOnPage(1, number), nullptr);
        for (std::int16_t p = 1; p <= 3; p++) DisposeItem(CopyOnPage(p, number), false);
        ASSERT_TRUE(EnterMasterView(3));
        DisposeItem(box, false);
        LeaveMasterView();
    }
}

TEST_F(MasterApplyTest, ApplyingAMasterWithoutScratchRoomReportsFailureAndKeepsTheOldMaster) {
    ItemRecord* box = AddMasterBox();
    (void)box;
    ASSERT_TRUE(ApplyMasterToPages(1, 1, 3, 3));
    SetScratchFreeSpaceSource([](std::int64_t* bytes) {
        *bytes = 0;
        return true;
    });
    EXPECT_FALSE(ApplyMasterToPages(3, 1, 1, 1));
    SetScratchFreeSpaceSource(nullptr);
    EXPECT_EQ(DocumentPage(1)->master, 1);
    ExpectConsistent();
}

TEST_F(MasterApplyTest, DeletingAMasterRenumbersThePagesOfTheMastersAfterIt) {
    CurrentDocument->settings.newPageMaster = static_cast<std::uint16_t>(-1);
    for (int i = 0; i < 3; i++) ASSERT_TRUE(AddMasterPage(false));  // masters 4, 5, 6
    ExpectConsistent();
    ASSERT_EQ(CurrentDocument->settings.masterSpreadCount, 6);
    DocumentPage(1)->master = 5;
    DocumentPage(2)->master = 6;
    DocumentPage(3)->master = 4;
    ASSERT_TRUE(DeleteMasterPage(4));
    ExpectConsistent();
    EXPECT_EQ(CurrentDocument->settings.masterSpreadCount, 5);
    EXPECT_EQ(DocumentPage(1)->master, 4);
    EXPECT_EQ(DocumentPage(2)->master, 5);
    EXPECT_EQ(DocumentPage(3)->master, kMasterBlankSingle);
    EXPECT_EQ(GetMasterPageName(5), "D-Master D");
}

TEST_F(MasterApplyTest, AddingAMasterInMasterViewKeepsTheCurrentSpreadOnTheCurrentItem) {
    ASSERT_TRUE(EnterMasterView(3));
    const FixedRect page = GetPageEntry(master, 0)->rect;
    ItemRecord* box = AddBox(master, kItemPlain, {page.top + Pt(40), page.left + Pt(40), page.top + Pt(90), page.left + Pt(140)});
    SetCurrentItem(box);
    CurrentDocument->currentSpread = GetItemSpreadIndex(box);
    ASSERT_EQ(GetSpreadByIndex(CurrentDocument->currentSpread), master);
    CurrentDocument->settings.newPageMaster = static_cast<std::uint16_t>(-1);
    ASSERT_TRUE(AddMasterPage(false));
    EXPECT_EQ(GetSpreadByIndex(CurrentDocument->currentSpread), master);
    EXPECT_EQ(CurrentDocument->currentSpread, GetItemSpreadIndex(box));
    SetCurrentItem(nullptr);
    EXPECT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
}

TEST_F(MasterApplyTest, AtMost129MastersAndTheBlankMastersAreNeverDeleted) {
    CurrentDocument->settings.newPageMaster = static_cast<std::uint16_t>(-2);
    while (AddMasterPage(true)) {
        ASSERT_LE(CurrentDocument->settings.masterSpreadCount, kMaxMasterSpreads);
    }
    EXPECT_EQ(CurrentDocument->settings.masterSpreadCount, kMaxMasterSpreads);
    ExpectConsistent();
    EXPECT_FALSE(DeleteMasterPage(1));
    EXPECT_FALSE(DeleteMasterPage(2));
    EXPECT_FALSE(DeleteMasterPage(-2));
    EXPECT_FALSE(DeleteMasterPage(kMaxMasterSpreads + 1));
    // A new blank facing master with automatic boxes has mirrored margins.
    SpreadRecord* last = GetSpreadListEntry(kMaxMasterSpreads - 1);
    ASSERT_EQ(CountSpreadPages(last), 2);
    ItemRecord* left = FindItemByMasterNumber(last, 1, 0, 0);
    ItemRecord* right = FindItemByMasterNumber(last, 2, 1, 0);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->geometry.box.left - GetPageEntry(last, 0)->rect.left,
              GetPageEntry(last, 1)->rect.right - right->geometry.box.right + 2 * kFixedOne);
}

TEST_F(MasterApplyTest, TheDisplayMenuListsTheUserMastersInOrderWithAmpersandsDoubled) {
    const sys::MenuHandle menu = sys::NewPopupMenu();
    ASSERT_TRUE(sys::AppendMenuItem(menu, sys::kMenuString, kCommandDisplayDocument, "Document"));
    SetMasterPageDisplayMenu(menu);
    CurrentDocument->settings.newPageMaster = static_cast<std::uint16_t>(-1);
    ASSERT_TRUE(AddMasterPage(false));
    ASSERT_TRUE(SetMasterSpreadName(4, "Body & Text"));
    FillMasterPageMenu(CurrentDocumentSlot);
    ASSERT_EQ(sys::GetMenuItemCount(menu), 3);
    EXPECT_EQ(sys::GetMenuString(menu, 1, sys::kMenuByPosition), "A-Master A");
    EXPECT_EQ(sys::GetMenuString(menu, 2, sys::kMenuByPosition), "B-Body && Text");
    EXPECT_EQ(sys::GetMenuItemId(menu, 2), static_cast<std::int32_t>(kCommandDisplayFirstMaster + 1));
    FillMasterPageMenu(-1);
    EXPECT_EQ(sys::GetMenuItemCount(menu), 1);
    SetMasterPageDisplayMenu(0);
    sys::DestroyMenu(menu);
}


class FacingMasterTest : public ModelTest {};

TEST_F(FacingMasterTest, APageThatChangesSidesTakesTheOtherMasterPagesItems) {
    ASSERT_EQ(NewDocument(true), 0);
    ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, nullptr));  // 1 | 2-3
    ExpectConsistent();
    SpreadRecord* master = GetSpreadListEntry(2);
    ASSERT_EQ(CountSpreadPages(master), 2);
    ASSERT_TRUE(EnterMasterView(3));
    const FixedRect left = GetPageEntry(master, 0)->rect;
    const FixedRect right = GetPageEntry(master, 1)->rect;
    ItemRecord* leftItem = AddBox(master, kItemPlain, {Pt(60), left.left + Pt(40), Pt(90), left.left + Pt(90)});
    ItemRecord* rightItem = AddBox(master, kItemPlain, {Pt(60), right.left + Pt(40), Pt(90), right.left + Pt(90)});
    ASSERT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    auto copyOn = [](std::int16_t page, ItemRecord* of) {
        PageLocation location;
        LocatePage(&location, page, true);
        return FindItemByMasterNumber(GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex)),
                                      of->masterItemNumber, static_cast<std::int16_t>(location.pageIndex), 2);
    };
    ASSERT_NE(copyOn(2, leftItem), nullptr);   // page 2 is a left-hand page
    ASSERT_NE(copyOn(3, rightItem), nullptr);  // page 3 a right-hand one
    // One page more before page 2: old page 2 becomes page 3, a right-hand page.
    ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
    ExpectConsistent();
    EXPECT_NE(copyOn(3, rightItem), nullptr);
    EXPECT_EQ(copyOn(3, leftItem), nullptr);
    EXPECT_NE(copyOn(4, leftItem), nullptr);
    EXPECT_EQ(copyOn(4, rightItem), nullptr);
}

TEST_F(FacingMasterTest, BothPagesOfASpreadTakeTheMastersNewOrderAsOne) {
    ASSERT_EQ(NewDocument(true), 0);
    ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, nullptr));  // 1 | 2-3
    SpreadRecord* master = GetSpreadListEntry(2);
    ASSERT_TRUE(EnterMasterView(3));
    const FixedRect left = GetPageEntry(master, 0)->rect;
    const FixedRect right = GetPageEntry(master, 1)->rect;
    auto box = [&](const FixedRect& page, double top) {
        return AddBox(master, kItemPlain, {Pt(top), page.left + Pt(40), Pt(top + 30), page.left + Pt(90)});
    };
    ItemRecord* l2 = box(left, 200);
    ItemRecord* r2 = box(right, 200);
    ItemRecord* l1 = box(left, 60);
    ItemRecord* r1 = box(right, 60);  // front to back: r1, l1, r2, l2
    ASSERT_EQ(LeaveMasterView(), 0);
    // The master's order turns round: l2, r2, l1, r1.
    ASSERT_TRUE(EnterMasterView(3));
    RelinkItemAfter(l2, master);
    RelinkItemAfter(r2, l2);
    RelinkItemAfter(l1, r2);
    RelinkItemAfter(r1, l1);
    ASSERT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    PageLocation location;
    LocatePage(&location, 2, true);
    SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
    std::vector<std::uint16_t> order;
    for (ItemRecord* item = GetNextItem(spread, true); item; item = GetNextItem(item, true)) {
        if (item->masterItemNumber != 0) order.push_back(item->masterItemNumber);
    }
    const std::vector<std::uint16_t> wanted = {l2->masterItemNumber, r2->masterItemNumber, l1->masterItemNumber,
                                               r1->masterItemNumber};
    EXPECT_EQ(order, wanted);
}


class MasterContentTest : public ModelTest {};

TEST_F(MasterContentTest, WithoutScratchRoomACopysTextIsKeptNotDeletedFirst) {
    ASSERT_EQ(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    auto* master = AsTextBox(AddBox(spread, kItemTextBox, {Pt(10), Pt(10), Pt(50), Pt(50)}));
    auto* copy = AsTextBox(AddBox(spread, kItemTextBox, {Pt(10), Pt(60), Pt(50), Pt(100)}));
    ASSERT_EQ(CreateBoxStory(master, 0), 0);
    ASSERT_EQ(CreateBoxStory(copy, 0), 0);
    InsertStoryBytes(master->content, 0, "master text", 11);
    InsertStoryBytes(copy->content, 0, "mine", 4);
    SetScratchFreeSpaceSource([](std::int64_t* bytes) {
        *bytes = 0;
        return true;
    });
    CopyMasterContent(copy, master);
    SetScratchFreeSpaceSource(nullptr);
    EXPECT_EQ(GetStoryLength(copy->content), 4);
    EXPECT_FALSE(MasterContentEqual(master, copy, false));
    CopyMasterContent(copy, master);
    EXPECT_TRUE(MasterContentEqual(master, copy, false));
    ExpectConsistent();
}

TEST_F(MasterContentTest, APictureCopyDiffersByItsClippingAndTakesTheMastersClippingAndRecord) {
    ASSERT_EQ(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    auto* master = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(10), Pt(10), Pt(50), Pt(50)}));
    auto* copy = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(10), Pt(60), Pt(50), Pt(100)}));
    const char record[] = "picture record";
    ASSERT_EQ(CopyBytesToNewHandle(record, &master->pictureRecord, sizeof record), 0);
    master->clippingType = 3;
    master->clippingPath = NewRectPath({Pt(12), Pt(12), Pt(48), Pt(48)});
    EXPECT_FALSE(MasterContentEqual(master, copy, false));  // no record, no clipping

    CopyMasterContent(copy, master);
    EXPECT_TRUE(MasterContentEqual(master, copy, false));
    ASSERT_NE(copy->clippingPath, kNoHandle);
    EXPECT_NE(copy->clippingPath, master->clippingPath);  // a copy of its own
    ASSERT_NE(copy->pictureRecord, kNoHandle);
    EXPECT_NE(copy->pictureRecord, master->pictureRecord);
    EXPECT_STREQ(DerefHandleAs<char>(copy->pictureRecord), record);

    // A clipping path reshaped on the page makes the copy a changed one.
    FreeHandle(copy->clippingPath);
    copy->clippingPath = NewRectPath({Pt(14), Pt(12), Pt(48), Pt(48)});
    EXPECT_FALSE(MasterContentEqual(master, copy, false));
    // Below type 2 the path plays no part.
    master->clippingType = copy->clippingType = 1;
    EXPECT_TRUE(MasterContentEqual(master, copy, false));
    ExpectConsistent();
}

// Two pages on master A, which gets two boxes side by side (master view left open).
class MasterGroupTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(NewDocument(false), 0);
        ASSERT_TRUE(InsertPages(1, 1, kInsertApplyMaster, nullptr));
        master = GetSpreadListEntry(2);
        const FixedRect page = GetPageEntry(master, 0)->rect;
        ASSERT_TRUE(EnterMasterView(3));
        a = AddBox(master, kItemPlain, {Pt(60), page.left + Pt(40), Pt(90), page.left + Pt(90)});
        b = AddBox(master, kItemPlain, {Pt(60), page.left + Pt(140), Pt(90), page.left + Pt(190)});
    }
    SpreadRecord* master = nullptr;
    ItemRecord* a = nullptr;
    ItemRecord* b = nullptr;
};

TEST_F(MasterGroupTest, ANewMasterGroupGroupsTheCopiesOfItsMembersOnEachPage) {
    ASSERT_EQ(LeaveMasterView(), 0);
    ASSERT_TRUE(EnterMasterView(3));
    GroupRecord* group = NewGroupItem(master);
    AddItemToGroup(a, false);
    AddItemToGroup(b, false);
    group->groupFlags &= static_cast<std::uint16_t>(~kGroupTemporary);
    UpdateGroupGeometry(group);
    SetCurrentItem(nullptr);
    ASSERT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    for (std::int16_t p = 1; p <= 2; p++) {
        PageLocation location;
        LocatePage(&location, p, true);
        SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
        ItemRecord* copyA = FindItemByMasterNumber(spread, a->masterItemNumber, 0, 0);
        ASSERT_NE(copyA, nullptr) << p;
        GroupRecord* copyGroup = GroupAt(copyA->group);
        ASSERT_NE(copyGroup, nullptr) << p;
        EXPECT_EQ(copyGroup->masterItemNumber, group->masterItemNumber);
        EXPECT_EQ(copyGroup->memberCount, 2);
    }
}

TEST_F(MasterGroupTest, APagesCopyOfAMasterGroupLeavesItsSpreadsGroupListWhenDissolved) {
    ASSERT_EQ(LeaveMasterView(), 0);
    ASSERT_TRUE(EnterMasterView(3));
    GroupRecord* group = MakePermanentGroup(master, {a, b});
    ASSERT_EQ(LeaveMasterView(), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    ItemRecord* copyA = FindItemByMasterNumber(spread, a->masterItemNumber, 0, 0);
    ASSERT_NE(copyA, nullptr);
    GroupRecord* copyGroup = GroupAt(copyA->group);
    ASSERT_NE(copyGroup, nullptr);
    ASSERT_EQ(copyGroup->masterItemNumber, group->masterItemNumber);
    EXPECT_EQ(copyGroup->flags & kItemFlagUnlinked, 0);
    const ItemRef gone = RefOf(copyGroup);
    DissolveGroup(copyGroup);
    for (ItemRef g = spread->firstGroup; g != kNoItem; g = ItemAt(g) ? ItemAt(g)->next : kNoItem) EXPECT_NE(g, gone);
    EXPECT_EQ(copyA->group, kNoItem);
    ExpectConsistent();
}

TEST_F(MasterGroupTest, ASelectionOfSeveralMasterItemsIsNoMasterGroup) {
    ASSERT_EQ(LeaveMasterView(), 0);
    ASSERT_TRUE(EnterMasterView(3));
    NewGroupItem(master);  // the selection of both boxes, left as it is
    AddItemToGroup(a, false);
    AddItemToGroup(b, false);
    ASSERT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    EXPECT_EQ(master->firstGroup, kNoItem);
    EXPECT_EQ(a->group, kNoItem);
    for (std::int16_t p = 1; p <= 2; p++) {
        PageLocation location;
        LocatePage(&location, p, true);
        SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
        ItemRecord* copyA = FindItemByMasterNumber(spread, a->masterItemNumber, 0, 0);
        ASSERT_NE(copyA, nullptr) << p;
        EXPECT_EQ(copyA->group, kNoItem) << p;
        EXPECT_EQ(spread->firstGroup, kNoItem) << p;
    }
}

TEST_F(MasterGroupTest, ANewMasterGroupTakesNoMemberOfAGroupMadeOnThePage) {
    const FixedRect page = GetPageEntry(master, 0)->rect;
    ItemRecord* c = AddBox(master, kItemPlain, {Pt(200), page.left + Pt(40), Pt(230), page.left + Pt(90)});
    ASSERT_EQ(LeaveMasterView(), 0);
    // On page 1 the copy of c is grouped with a box of the page's own.
    PageLocation location;
    LocatePage(&location, 1, true);
    SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
    ItemRecord* copyC = FindItemByMasterNumber(spread, c->masterItemNumber, 0, 0);
    ASSERT_NE(copyC, nullptr);
    const FixedRect pageRect = DocumentPage(1)->rect;
    ItemRecord* local = AddBox(spread, kItemPlain, {Pt(300), pageRect.left + Pt(40), Pt(330), pageRect.left + Pt(90)});
    GroupRecord* userGroup = MakePermanentGroup(spread, {copyC, local});
    ASSERT_TRUE(EnterMasterView(3));
    GroupRecord* group = MakePermanentGroup(master, {a, b, c});
    ASSERT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    EXPECT_EQ(copyC->group, RefOf(userGroup));
    EXPECT_EQ(userGroup->memberCount, 2);
    GroupRecord* copyGroup = GroupAt(FindItemByMasterNumber(spread, a->masterItemNumber, 0, 0)->group);
    ASSERT_NE(copyGroup, nullptr);
    EXPECT_EQ(copyGroup->masterItemNumber, group->masterItemNumber);
    EXPECT_EQ(copyGroup->memberCount, 2);
}


class MasterOrderTest : public ModelTest {
protected:
    // Two pages on master A, shown for editing.
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(NewDocument(false), 0);
        ASSERT_TRUE(InsertPages(1, 1, kInsertApplyMaster, nullptr));
        master = GetSpreadListEntry(2);
        page = GetPageEntry(master, 0)->rect;
        ASSERT_TRUE(EnterMasterView(3));
    }
    SpreadRecord* master = nullptr;
    FixedRect page{};
};

TEST_F(MasterOrderTest, UnchangedPagesTakeTheMastersNewStackingOrderAndReorderedPagesKeepTheirs) {
    ItemRecord* back = AddBox(master, kItemPlain, {Pt(60), page.left + Pt(40), Pt(90), page.left + Pt(90)});
    ItemRecord* front = AddBox(master, kItemPlain, {Pt(60), page.left + Pt(140), Pt(90), page.left + Pt(190)});
    ASSERT_EQ(LeaveMasterView(), 0);
    auto copies = [&](std::int16_t p) {
        PageLocation location;
        LocatePage(&location, p, true);
        SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
        return std::make_pair(FindItemByMasterNumber(spread, front->masterItemNumber, 0, 0),
                              FindItemByMasterNumber(spread, back->masterItemNumber, 0, 0));
    };
    // Page 2's user puts the back copy in front; the master does the same later.
    auto [front2, back2] = copies(2);
    ASSERT_EQ(GetNextItem(front2, true), back2);
    RelinkItemAfter(back2, SpreadAt(back2->spread));
    ASSERT_TRUE(EnterMasterView(3));
    RelinkItemAfter(front, GetSpreadLastItem(master, 0));  // master order: back, front
    ASSERT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    auto [front1, back1] = copies(1);
    EXPECT_EQ(GetNextItem(back1, true), front1);  // page 1 follows the master
    EXPECT_EQ(GetNextItem(back2, true), front2);  // page 2 already stood so
}

TEST_F(MasterOrderTest, APageCopyTakingTheMastersOrderRewrapsTheTextItNowCovers) {
    ItemRecord* obstacle = AddBox(master, kItemPlain, {Pt(60), page.left + Pt(40), Pt(90), page.left + Pt(90)});
    obstacle->runaroundType = 1;
    TextBoxRecord* text = AddStoryBox(master, {Pt(50), page.left + Pt(30), Pt(200), page.left + Pt(200)});
    ASSERT_EQ(LeaveMasterView(), 0);
    PageLocation location;
    LocatePage(&location, 1, true);
    SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
    auto* textCopy = AsTextBox(FindItemByMasterNumber(spread, text->masterItemNumber, 0, 0));
    ASSERT_NE(textCopy, nullptr);
    ASSERT_EQ(GetNextItem(textCopy, true), FindItemByMasterNumber(spread, obstacle->masterItemNumber, 0, 0));
    // On the master the obstacle comes in front of the text.
    ASSERT_TRUE(EnterMasterView(3));
    RelinkItemAfter(obstacle, master);
    // A stale cache that says nothing stands in front.
    textCopy->wrapAreaFlags[kWrapAreaComputed] = 1;
    textCopy->wrapAreaFlags[kWrapAreaNotEmpty] = 0;
    ASSERT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    EXPECT_EQ(GetNextItem(FindItemByMasterNumber(spread, obstacle->masterItemNumber, 0, 0), true), textCopy);
    // Dropped, or made again (with the obstacle) by the composition that followed.
    EXPECT_TRUE(!textCopy->wrapAreaFlags[kWrapAreaComputed] || textCopy->wrapAreaFlags[kWrapAreaNotEmpty]);
}


class MasterChainTest : public ModelTest {};

TEST_F(MasterChainTest, NewlyLinkedMasterBoxesAreLinkedTheSameWayOnEveryPage) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 1, kInsertApplyMaster, nullptr));
    SpreadRecord* master = GetSpreadListEntry(2);
    const FixedRect page = GetPageEntry(master, 0)->rect;
    ASSERT_TRUE(EnterMasterView(3));
    TextBoxRecord* a = AddStoryBox(master, {Pt(60), page.left + Pt(40), Pt(90), page.left + Pt(90)});
    TextBoxRecord* b = AddStoryBox(master, {Pt(60), page.left + Pt(140), Pt(90), page.left + Pt(190)}, a);
    LinkTextBoxes(a, b);
    ASSERT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    for (std::int16_t p = 1; p <= 2; p++) {
        PageLocation location;
        LocatePage(&location, p, true);
        SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
        auto* copyA = AsTextBox(FindItemByMasterNumber(spread, a->masterItemNumber, 0, 0));
        auto* copyB = AsTextBox(FindItemByMasterNumber(spread, b->masterItemNumber, 0, 0));
        ASSERT_NE(copyA, nullptr);
        ASSERT_NE(copyB, nullptr);
        EXPECT_EQ(TextBoxAt(copyA->nextBox), copyB) << p;
        EXPECT_EQ(copyB->content, copyA->content) << p;
        EXPECT_NE(copyA->content, a->content);
    }
}


// New pages take the master's chains as chains of their own copies: on each
// page the copy of the automatic box heads a chain running on to the copy of
// the box linked after it, the master keeps its chain, and the copies carry
// the document's show-mode mark. On a facing master whose chain runs from the
// left to the right page, the right-hand page's copy of the continuing box
// starts a chain of its own with an empty story.
TEST_F(MasterChainTest, NewPagesTakeTheMastersChainsAsChainsOfTheirOwnCopies) {
    struct Case {
        bool facing;
        const char* what;
    };
    for (const Case& c : {Case{false, "single master, automatic chain"}, Case{true, "facing master, chain across"}}) {
        ShutDownDocumentTable();
        InitDocumentTable();
        ASSERT_EQ(NewDocument(c.facing, true), 0) << c.what;
        CurrentDocument->settings.showMode = 1;
        SpreadRecord* master = GetSpreadListEntry(2);
        TextBoxRecord* head = nullptr;
        for (ItemRecord* item = GetNextItem(master, true); item; item = GetNextItem(item, true))
            if (TextBoxRecord* box = AsTextBox(item); box && (box->autoTextFlags & 0x0003) == 0x0002) head = box;
        ASSERT_NE(head, nullptr) << c.what;
        const FixedRect other = GetPageEntry(master, c.facing ? 1 : 0)->rect;
        TextBoxRecord* next =
            AddStoryBox(master, {other.top + Pt(600), other.left + Pt(100), other.top + Pt(700), other.left + Pt(300)},
                        GetSpreadLastItem(master, 0));
        ASSERT_EQ(head->nextBox, kNoItem) << c.what;
        LinkTextBoxes(head, next);
        ASSERT_EQ(InsertStoryBytes(head->content, 0, "Master text", 11), 0);
        ASSERT_EQ(TextBoxAt(head->nextBox), next);

        ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, nullptr)) << c.what;
        ExpectConsistent();
        EXPECT_EQ(TextBoxAt(head->nextBox), next) << c.what << ": the master keeps its chain";
        EXPECT_EQ(TextBoxAt(next->previousBox), head) << c.what;
        EXPECT_EQ(next->content, head->content) << c.what;
        for (std::int16_t p = 2; p <= 3; p++) {
            PageLocation location;
            LocatePage(&location, p, true);
            SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
            std::vector<TextBoxRecord*> boxes;
            for (ItemRecord* item = GetNextItem(spread, true); item; item = GetNextItem(item, true)) {
                PageLocation at;
                LocateItemPage(&at, item, true);
                if (at.pageNumber == p && AsTextBox(item)) boxes.push_back(AsTextBox(item));
                if (at.pageNumber == p) {
                    EXPECT_TRUE(item->flags & kItemFlagShowMode) << c.what << " page " << p;
                }
            }
            ASSERT_FALSE(boxes.empty()) << c.what << " page " << p;
            for (TextBoxRecord* box : boxes) {
                EXPECT_NE(box, head);
                EXPECT_NE(box->content, head->content) << c.what << " page " << p << ": no story of the master's";
                for (ItemRef link : {box->previousBox, box->nextBox}) {
                    if (link == kNoItem) continue;
                    PageLocation at;
                    LocateItemPage(&at, TextBoxAt(link), true);
                    EXPECT_EQ(at.pageNumber, p) << c.what << ": linked to a box of its own page";
                }
            }
            if (!c.facing) {
                ASSERT_EQ(boxes.size(), 2u) << c.what;
                TextBoxRecord* first = boxes[0]->previousBox == kNoItem ? boxes[0] : boxes[1];
                TextBoxRecord* second = first == boxes[0] ? boxes[1] : boxes[0];
                EXPECT_EQ(TextBoxAt(first->nextBox), second) << c.what << " page " << p;
                EXPECT_EQ(TextBoxAt(second->previousBox), first) << c.what << " page " << p;
                EXPECT_EQ(second->content, first->content) << c.what;
                std::string text(11, '\0');
                ReadStoryText(first->content, 0, 11, text.data());
                EXPECT_EQ(text, "Master text") << c.what << " page " << p;
            } else {
                // Page 2 is a left-hand page, page 3 a right-hand one.
                for (TextBoxRecord* box : boxes) {
                    EXPECT_EQ(box->previousBox, kNoItem) << c.what << " page " << p;
                    EXPECT_EQ(box->nextBox, kNoItem) << c.what << " page " << p;
                    EXPECT_NE(box->content, kNoHandle) << c.what << " page " << p;
                }
                if (p == 3) {
                    bool empty = false;
                    for (TextBoxRecord* box : boxes) empty = empty || GetStoryLength(box->content) == 0;
                    EXPECT_TRUE(empty) << c.what << ": the continuing box's copy starts an empty story";
                }
            }
        }
    }
}

// Giving the right-hand page of a new spread its master items leaves the
// chain already copied onto the left-hand page linked.
TEST_F(MasterChainTest, TheSecondPageOfASpreadLeavesTheFirstPagesChainLinked) {
    ASSERT_EQ(NewDocument(true), 0);
    SpreadRecord* master = GetSpreadListEntry(2);
    const FixedRect left = GetPageEntry(master, 0)->rect;
    TextBoxRecord* a = AddStoryBox(master, {Pt(60), left.left + Pt(40), Pt(90), left.left + Pt(90)});
    TextBoxRecord* b = AddStoryBox(master, {Pt(160), left.left + Pt(40), Pt(190), left.left + Pt(90)}, a);
    LinkTextBoxes(a, b);
    ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, nullptr));
    ExpectConsistent();
    PageLocation second, third;
    LocatePage(&second, 2, true);
    LocatePage(&third, 3, true);
    ASSERT_EQ(second.spreadIndex, third.spreadIndex) << "pages 2 and 3 share a spread";
    SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(second.spreadIndex));
    std::vector<TextBoxRecord*> boxes;
    for (ItemRecord* item = GetNextItem(spread, true); item; item = GetNextItem(item, true))
        if (AsTextBox(item)) boxes.push_back(AsTextBox(item));
    ASSERT_EQ(boxes.size(), 2u);
    TextBoxRecord* first = boxes[0]->previousBox == kNoItem ? boxes[0] : boxes[1];
    TextBoxRecord* next = first == boxes[0] ? boxes[1] : boxes[0];
    EXPECT_EQ(TextBoxAt(first->nextBox), next);
    EXPECT_EQ(TextBoxAt(next->previousBox), first);
    EXPECT_EQ(next->content, first->content);
    EXPECT_EQ(TextBoxAt(a->nextBox), b);
}

TEST_F(MasterChainTest, LinkingExistingMasterBoxesLinksTheirUnchangedCopies) {
    ASSERT_EQ(NewDocument(false), 0);
    SpreadRecord* master = GetSpreadListEntry(2);
    const FixedRect page = GetPageEntry(master, 0)->rect;
    ASSERT_TRUE(EnterMasterView(3));
    auto* a = AsTextBox(AddBox(master, kItemTextBox, {Pt(60), page.left + Pt(40), Pt(90), page.left + Pt(90)}));
    auto* b = AsTextBox(AddBox(master, kItemTextBox, {Pt(60), page.left + Pt(140), Pt(90), page.left + Pt(190)}, a));
    ASSERT_EQ(CreateBoxStory(a, 0), 0);
    ASSERT_EQ(CreateBoxStory(b, 0), 0);
    ASSERT_EQ(LeaveMasterView(), 0);
    ASSERT_TRUE(EnterMasterView(3));
    LinkTextBoxes(a, b);
    ASSERT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    SpreadRecord* spread = GetSpreadByIndex(1);
    auto* copyA = AsTextBox(FindItemByMasterNumber(spread, a->masterItemNumber, 0, 0));
    auto* copyB = AsTextBox(FindItemByMasterNumber(spread, b->masterItemNumber, 0, 0));
    ASSERT_NE(copyA, nullptr);
    ASSERT_NE(copyB, nullptr);
    EXPECT_EQ(TextBoxAt(copyA->nextBox), copyB);
}


class MasterValidationTest : public ModelTest {};

// Chains and groups of a master that straddle its pages keep master view
// open, with the offending item current and the message remembered.
TEST_F(MasterValidationTest, ChainsAndGroupsAcrossMasterPagesKeepMasterViewOpen) {
    ASSERT_EQ(NewDocument(true), 0);
    SpreadRecord* master = GetSpreadListEntry(2);
    ASSERT_EQ(CountSpreadPages(master), 2);
    const FixedRect left = GetPageEntry(master, 0)->rect;
    const FixedRect right = GetPageEntry(master, 1)->rect;
    ASSERT_TRUE(EnterMasterView(3));
    TextBoxRecord* a = AddStoryBox(master, {Pt(60), left.left + Pt(40), Pt(90), left.left + Pt(90)});
    TextBoxRecord* b = AddStoryBox(master, {Pt(60), right.left + Pt(40), Pt(90), right.left + Pt(90)}, a);
    LinkTextBoxes(a, b);
    LastModelMessage = 0;
    EXPECT_EQ(LeaveMasterView(), kMessageLinkAcrossMasterPages);
    EXPECT_EQ(LastModelMessage, kMessageLinkAcrossMasterPages);
    EXPECT_EQ(CurrentDocument->masterView, 1);
    EXPECT_EQ(CurrentItem, b);
    UnlinkTextBox(a, 2, true);
    // Two boxes, one on each page, grouped inside an outer group.
    ItemRecord* c = AddBox(master, kItemPlain, {Pt(100), left.left + Pt(40), Pt(130), left.left + Pt(90)});
    ItemRecord* d = AddBox(master, kItemPlain, {Pt(100), right.left + Pt(40), Pt(130), right.left + Pt(90)});
    ItemRecord* e = AddBox(master, kItemPlain, {Pt(140), right.left + Pt(40), Pt(170), right.left + Pt(90)});
    GroupRecord* inner = MakePermanentGroup(master, {c, d});
    GroupRecord* outer = MakePermanentGroup(master, {inner, e});
    EXPECT_EQ(LeaveMasterView(), kMessageGroupAcrossMasterPages);
    EXPECT_EQ(CurrentDocument->masterView, 1);
    EXPECT_EQ(CurrentItem, outer);
    // Once every group stands on one page the master is left.
    SetCurrentItem(nullptr);
    OffsetItem(d, left.left - right.left, 0, false);
    OffsetItem(e, left.left - right.left, 0, false);
    EXPECT_EQ(LeaveMasterView(), 0);
    EXPECT_EQ(CurrentDocument->masterView, 0);
    ExpectConsistent();
}

// A module that says no to equality makes every copy count as changed.
TEST_F(MasterApplyTest, AModuleDenyingEqualityLeavesEveryCopyAlone) {
    ItemRecord* box = AddMasterBox();
    const std::uint16_t number = box->masterItemNumber;
    static int asked[2];
    asked[0] = asked[1] = 0;
    test_callbacks::Listen({kCallbackMasterAttributesEqual, kCallbackMasterContentEqual}, [](std::int16_t callback, void* record) {
        if (callback != kCallbackMasterAttributesEqual && callback != kCallbackMasterContentEqual) return;
        asked[callback - kCallbackMasterContentEqual]++;
        auto* equality = static_cast<MasterEqualityCallbackRecord*>(record);
        EXPECT_EQ(equality->result, 1);
        EXPECT_NE(equality->master, nullptr);
        equality->result = 0;
    });
    ASSERT_TRUE(EnterMasterView(3));
    box->backgroundColor = 5;
    EXPECT_EQ(LeaveMasterView(), 0);
    test_callbacks::StopHost();
    EXPECT_GT(asked[1], 0);
    for (std::int16_t p = 1; p <= 3; p++) EXPECT_EQ(CopyOnPage(p, number)->backgroundColor, 0) << p;
    ExpectConsistent();
}

TEST_F(MasterApplyTest, MasterPageDataFillsMissingTagsAndReplacesOnlyFlaggedOnes) {
    const std::uint32_t plain = MakeTag("Vabc"), flagged = MakeTag("Vxyz") | kTagFlagBit;
    PageEntry* masterPage = GetPageEntry(master, 0);
    auto store = [](std::int32_t page, std::uint32_t tag, std::uint32_t value) {
        Handle data = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(&value, &data, 4), 0);
        ASSERT_EQ(SetTaggedData(TaggedPage(page), kTaggedPage, tag, data), kTaggedDone);
        FreeHandle(data);
    };
    // Page 1 holds its own values of both tags; the master holds others.
    store(1, plain, 1);
    store(1, flagged, 2);
    store(1, MakeTag("Vown"), 3);
    Handle masterData = kNoHandle;
    {
        PageEntry* one = DocumentPage(1);
        std::swap(one->taggedData, masterData);
        store(1, plain, 10);
        store(1, flagged, 20);
        std::swap(one->taggedData, masterData);
        masterPage->taggedData = masterData;
    }
    CopyMasterPageData(DocumentPage(1), masterPage);
    auto read = [](std::uint32_t tag) {
        std::uint32_t value = 0;
        ReadTaggedData(TaggedPage(1), kTaggedPage, tag, &value, 4);
        return value;
    };
    EXPECT_EQ(read(plain), 1u);
    EXPECT_EQ(read(flagged), 20u);
    EXPECT_EQ(read(MakeTag("Vown")), 3u);
    std::uint8_t bytes[256];
    const std::int32_t size = GetHandleSize(DocumentPage(1)->taggedData);
    std::memcpy(bytes, DerefHandle(DocumentPage(1)->taggedData), static_cast<std::size_t>(size));
    EXPECT_TRUE(IsTaggedDataListWellFormed(bytes, size));
    // A page without the tags takes them all.
    CopyMasterPageData(DocumentPage(2), masterPage);
    std::uint32_t value = 0;
    ReadTaggedData(TaggedPage(2), kTaggedPage, plain, &value, 4);
    EXPECT_EQ(value, 10u);
    ExpectConsistent();
}


class MasterRebuildTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(NewDocument(false), 0);
        ASSERT_TRUE(InsertPages(1, 1, kInsertApplyMaster, nullptr));
        master = GetSpreadListEntry(2);
        page = GetPageEntry(master, 0)->rect;
    }
    ItemRecord* MasterBox(std::uint8_t kind, double left, double top = 60, double width = 40, double height = 30) {
        ItemRecord* after = GetSpreadLastItem(master, 0);
        return AddBox(master, kind, {Pt(top), page.left + Pt(left), Pt(top + height), page.left + Pt(left + width)}, after);
    }
    static ItemRecord* CopyOn(std::int16_t number, const ItemRecord* of) {
        PageLocation location;
        LocatePage(&location, number, true);
        return FindItemByMasterNumber(GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex)),
                                      of->masterItemNumber, static_cast<std::int16_t>(location.pageIndex), 2);
    }
    // A master text box with a story of the text.
    TextBoxRecord* MasterText(double left, const char* text) {
        auto* box = AsTextBox(MasterBox(kItemTextBox, left, 60, 200, 60));
        EXPECT_EQ(CreateBoxStory(box, 0), 0);
        InsertStoryBytes(box->content, 0, text, static_cast<std::int32_t>(std::strlen(text)));
        return box;
    }
    SpreadRecord* master = nullptr;
    FixedRect page{};
};

// A constrained master group whose box widens by 10 pt: the unedited copies
// follow the master, a member edited on its page keeps its colour and moves
// with the box's right edge.
TEST_F(MasterRebuildTest, AConstrainedGroupFollowsItsWidenedBoxAndSparesEditedMembers) {
    ASSERT_TRUE(EnterMasterView(3));
    ItemRecord* first = MasterBox(kItemPlain, 110, 110, 20, 20);
    ItemRecord* second = MasterBox(kItemPlain, 150, 110, 20, 20);
    ItemRecord* box = MasterBox(kItemPlain, 100, 100, 100, 60);  // the rearmost: the constraining box
    GroupRecord* group = MakePermanentGroup(master, {first, second, box});
    ASSERT_TRUE(CanConstrainGroup(group));
    ToggleGroupConstraint(group);
    ASSERT_EQ(GetGroupMember(group, 0), box);
    ASSERT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    for (std::int16_t p = 1; p <= 2; p++) {
        ASSERT_NE(CopyOn(p, box), nullptr) << p;
        ASSERT_NE(CopyOn(p, group), nullptr) << p;
        EXPECT_TRUE(AsGroup(CopyOn(p, group))->groupFlags & kGroupConstrained) << p;
    }
    ItemRecord* edited = CopyOn(2, second);
    edited->backgroundColor = 9;
    const FixedRect editedBefore = edited->geometry.box;
    ASSERT_TRUE(EnterMasterView(3));
    box->geometry.box.right += Pt(10);
    first->backgroundColor = 4;
    second->backgroundColor = 4;
    ASSERT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    for (std::int16_t p = 1; p <= 2; p++) {
        ItemRecord* copy = CopyOn(p, box);
        EXPECT_EQ(copy->geometry.box.right - copy->geometry.box.left, Pt(110)) << p;
        EXPECT_EQ(CopyOn(p, first)->backgroundColor, 4) << p;
    }
    EXPECT_EQ(CopyOn(1, second)->backgroundColor, 4);
    EXPECT_EQ(edited->backgroundColor, 9);
    EXPECT_EQ(edited->geometry.box.left, editedBefore.left + Pt(10));
    EXPECT_EQ(edited->geometry.box.top, editedBefore.top);
}

// The master chain A-B-C relinked as A-C-B: an unchanged page chain is cut
// and rebuilt like it; a page chain the user extended with a box of its own
// keeps its links.
TEST_F(MasterRebuildTest, PageChainsRunningAsTheOldMasterFollowItsNewLinks) {
    ASSERT_TRUE(EnterMasterView(3));
    TextBoxRecord* boxes[3];
    for (int i = 0; i < 3; i++) {
        boxes[i] = AsTextBox(MasterBox(kItemTextBox, 40 + 60 * i));
        ASSERT_EQ(CreateBoxStory(boxes[i], 0), 0);
    }
    InsertStoryBytes(boxes[0]->content, 0, "master text", 11);
    LinkTextBoxes(boxes[0], boxes[1]);
    LinkTextBoxes(boxes[1], boxes[2]);
    ASSERT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    auto copy = [&](std::int16_t p, int i) { return AsTextBox(CopyOn(p, boxes[i])); };
    for (std::int16_t p = 1; p <= 2; p++) {
        ASSERT_NE(copy(p, 0), nullptr);
        ASSERT_EQ(TextBoxAt(copy(p, 0)->nextBox), copy(p, 1)) << p;
        ASSERT_EQ(TextBoxAt(copy(p, 1)->nextBox), copy(p, 2)) << p;
    }
    // Page 2's chain gets a box of the user's own at its end.
    PageLocation two;
    LocatePage(&two, 2, true);
    SpreadRecord* spread2 = GetSpreadByIndex(static_cast<std::int16_t>(two.spreadIndex));
    const FixedRect page2 = GetPageEntry(spread2, two.pageIndex)->rect;
    auto* local = AsTextBox(AddBox(spread2, kItemTextBox, {Pt(300), page2.left + Pt(40), Pt(340), page2.left + Pt(90)}));
    ASSERT_EQ(CreateBoxStory(local, 0), 0);
    LinkTextBoxes(copy(2, 2), local);
    ASSERT_TRUE(EnterMasterView(3));
    UnlinkTextBox(boxes[1], 2, true);
    UnlinkTextBox(boxes[0], 2, true);
    LinkTextBoxes(boxes[0], boxes[2]);
    LinkTextBoxes(boxes[2], boxes[1]);
    ASSERT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    EXPECT_EQ(TextBoxAt(copy(1, 0)->nextBox), copy(1, 2));
    EXPECT_EQ(TextBoxAt(copy(1, 2)->nextBox), copy(1, 1));
    EXPECT_EQ(copy(1, 1)->nextBox, kNoItem);
    EXPECT_EQ(GetStoryLength(copy(1, 0)->content), 11);
    EXPECT_EQ(copy(1, 1)->content, copy(1, 0)->content);
    // The extended chain stays as the user made it.
    EXPECT_EQ(TextBoxAt(copy(2, 0)->nextBox), copy(2, 1));
    EXPECT_EQ(TextBoxAt(copy(2, 1)->nextBox), copy(2, 2));
    EXPECT_EQ(TextBoxAt(copy(2, 2)->nextBox), local);
}


// Applying the master again replaces each unchanged copy by a fresh one,
// made in the record the old copy leaves behind.
TEST_F(MasterApplyTest, ReapplyingAMasterRemakesUnchangedCopiesInTheirOwnRecords) {
    ItemRecord* box = AddMasterBox();
    ASSERT_TRUE(EnterMasterView(3));
    const FixedRect page = GetPageEntry(master, 0)->rect;
    auto* text = AsTextBox(AddBox(master, kItemTextBox, {page.top + Pt(200), page.left + Pt(40), page.top + Pt(260),
                                                         page.left + Pt(140)}));
    ASSERT_EQ(CreateBoxStory(text, 0), 0);
    InsertStoryBytes(text->content, 0, "from the master", 15);
    ASSERT_EQ(LeaveMasterView(), 0);
    ItemRecord* copy = CopyOnPage(1, box->masterItemNumber);
    auto* textCopy = AsTextBox(CopyOnPage(1, text->masterItemNumber));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(textCopy, nullptr);
    const std::uint32_t number = copy->itemNumber;
    const FixedRect where = copy->geometry.box;
    const std::int32_t live = CountLiveItems();
    ASSERT_TRUE(ApplyMasterToPages(3, 1, 1, 1));
    ExpectConsistent();
    EXPECT_EQ(CountLiveItems(), live);
    ItemRecord* again = CopyOnPage(1, box->masterItemNumber);
    auto* textAgain = AsTextBox(CopyOnPage(1, text->masterItemNumber));
    ASSERT_NE(again, nullptr);
    ASSERT_NE(textAgain, nullptr);
    EXPECT_NE(again->itemNumber, number);
    EXPECT_EQ(again->geometry.box.left, where.left);
    EXPECT_EQ(again->geometry.box.top, where.top);
    EXPECT_EQ(GetStoryLength(textAgain->content), 15);
    EXPECT_NE(textAgain->content, text->content);
    // Both records were taken again, each by a master item of its kind.
    EXPECT_EQ(again, copy);
    EXPECT_EQ(textAgain, textCopy);
}


// The undo of a change to a copy never reaches the record once it was taken
// from the page, neither the copy remade in it nor a freed one.
TEST_F(MasterApplyTest, ACopyTakenFromItsPageTakesTheUndoOfItsLastChangeWithIt) {
    ItemRecord* box = AddMasterBox();
    ItemRecord* copy = CopyOnPage(1, box->masterItemNumber);
    ASSERT_NE(copy, nullptr);
    SaveItemGeometry(copy, true);
    KeepGeometrySnapshotForUndo(true);
    FreeItemGeometrySnapshot();
    ASSERT_NE(UndoGeometrySnapshot, kNoHandle);
    ASSERT_TRUE(ApplyMasterToPages(3, 1, 1, 1));
    EXPECT_EQ(UndoGeometrySnapshot, kNoHandle);
    KeepGeometrySnapshotForUndo(false);
    ExpectConsistent();
}

TEST_F(MasterApplyTest, ACopyTakenFromItsPageAndNotTakenAgainLeavesNoRunaroundPathBehind) {
    ItemRecord* box = AddMasterBox();
    CurrentDocument->settings.newPageMaster = static_cast<std::uint16_t>(-1);
    ASSERT_TRUE(AddMasterPage(false));  // master 4: nothing on it
    CurrentDocument->settings.preferenceFlags |= kPreferenceDeleteChanges;
    // The same master change on two pages, one copy with a runaround path of its own.
    ItemRecord* withPath = CopyOnPage(1, box->masterItemNumber);
    ASSERT_NE(withPath, nullptr);
    withPath->runaroundType = 6;
    withPath->runaroundPath = NewRectPath(withPath->geometry.box);
    std::int32_t before = CountLiveHandles();
    ASSERT_TRUE(ApplyMasterToPages(4, 2, 2, 1));
    const std::int32_t plain = before - CountLiveHandles();
    before = CountLiveHandles();
    ASSERT_TRUE(ApplyMasterToPages(4, 1, 1, 1));
    EXPECT_EQ(before - CountLiveHandles(), plain + 1);
    ExpectConsistent();
}

// A copy whose text was only reformatted on its page still counts as
// changed: the master's new text does not replace it.
TEST_F(MasterRebuildTest, ACopyWhoseTextWasReformattedKeepsItsText) {
    ASSERT_TRUE(EnterMasterView(3));
    TextBoxRecord* text = MasterText(40, "master text");
    ASSERT_EQ(LeaveMasterView(), 0);
    auto* formatted = AsTextBox(CopyOn(2, text));
    ASSERT_NE(formatted, nullptr);
    StoryRecord* story = DerefStory(formatted->content);
    ASSERT_NE(story, nullptr);
    story->insertionChar.size = story->insertionChar.size + kFixedOne;  // a bigger size for the first word
    const std::int32_t bigger = AddInsertionCharFormat(formatted->content);
    ASSERT_GE(bigger, 0);
    ASSERT_EQ(SetCharRunFormat(formatted->content, 0, 6, bigger), 0);
    ASSERT_TRUE(EnterMasterView(3));
    InsertStoryBytes(text->content, 0, "new ", 4);
    ASSERT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    EXPECT_EQ(GetStoryLength(AsTextBox(CopyOn(1, text))->content), 15);
    EXPECT_EQ(GetStoryLength(formatted->content), 11);
}


// A master text box's anchored item reaches every page with its text and
// keeps the master anchored item's number there.
TEST_F(MasterRebuildTest, AnchoredItemsTravelWithTheirTextBoxesText) {
    ASSERT_TRUE(EnterMasterView(3));
    TextBoxRecord* text = MasterText(40, "ab");
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(text->content, 1, &id), 0);
    ItemRecord* anchored = AddAnchored(text, {Pt(70), page.left + Pt(50), Pt(80), page.left + Pt(60)});
    anchored->anchorId = id;
    ASSERT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    ASSERT_NE(anchored->masterItemNumber, 0);
    for (std::int16_t p = 1; p <= 2; p++) {
        auto* copy = AsTextBox(CopyOn(p, text));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->anchoredCount, 1) << p;
        ItemRecord* twin = FindAnchoredItemAt(copy->content, 1, copy);
        ASSERT_NE(twin, nullptr) << p;
        EXPECT_NE(twin, anchored);
        EXPECT_EQ(twin->masterItemNumber, anchored->masterItemNumber);
    }
    // New master text before the anchor: the unchanged copies take it with
    // their anchored copies in place.
    ASSERT_TRUE(EnterMasterView(3));
    InsertStoryBytes(text->content, 0, "new ", 4);
    ASSERT_EQ(LeaveMasterView(), 0);
    ExpectConsistent();
    auto* copy = AsTextBox(CopyOn(1, text));
    EXPECT_EQ(GetStoryLength(copy->content), GetStoryLength(text->content));
    EXPECT_EQ(copy->anchoredCount, 1);
    ItemRecord* twin = FindAnchoredItemAt(copy->content, 5, copy);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->masterItemNumber, anchored->masterItemNumber);
}

}  // namespace

namespace {

// Guide lists of vertical guides at the positions; a negative position is
// a guide of the page's own, the others master guides.
Handle VerticalGuides(std::initializer_list<double> positions) {
    Handle guides = AllocateHandleClear(static_cast<std::int32_t>(sizeof(GuideListHeader) + 14 * positions.size()));
    auto* bytes = DerefHandleAs<std::uint8_t>(guides);
    GuideListHeader header{static_cast<std::int16_t>(positions.size()), 0};
    std::memcpy(bytes, &header, sizeof header);
    std::size_t i = 0;
    for (double position : positions) {
        GuideEntry entry{};
        entry.position = Pt(position < 0 ? -position : position);
        entry.flags = position < 0 ? 0 : 0x0004;
        std::memcpy(bytes + sizeof header + 14 * i++, &entry, 14);
    }
    return guides;
}

std::vector<std::pair<double, bool>> ReadVertical(Handle guides) {
    std::vector<std::pair<double, bool>> out;
    const auto* bytes = DerefHandleAs<std::uint8_t>(guides);
    GuideListHeader header;
    std::memcpy(&header, bytes, sizeof header);
    for (std::int16_t i = 0; i < header.verticalCount; i++) {
        GuideEntry entry;
        std::memcpy(&entry, bytes + sizeof header + 14 * i, 14);
        out.push_back({entry.position / 65536.0, (entry.flags & 0x0004) != 0});
    }
    return out;
}

TEST_F(MasterApplyTest, MasterGuidesAreReplacedInPlaceAndThePagesOwnGuidesKeepTheirs) {
    PageEntry* page = DocumentPage(1);
    PageEntry masterPage = *GetPageEntry(master, 0);
    DisposeHandleAndClear(&page->guides);
    page->guides = VerticalGuides({100, -150, 200});
    masterPage.guides = VerticalGuides({110, 210, 300});
    CopyMasterGuides(page, &masterPage, 0);
    using G = std::vector<std::pair<double, bool>>;
    EXPECT_EQ(ReadVertical(page->guides), (G{{110, true}, {150, false}, {210, true}, {300, true}}));
    FreeHandle(masterPage.guides);
    masterPage.guides = VerticalGuides({120});
    CopyMasterGuides(page, &masterPage, Pt(10));
    EXPECT_EQ(ReadVertical(page->guides), (G{{130, true}, {150, false}}));
    FreeHandle(masterPage.guides);
    ExpectConsistent();
}

}  // namespace

namespace {

// A copy one column to the right of its master item is equal when its path
// stands one page width further right, point for point.
TEST_F(FacingMasterTest, PathsOfCopiesOnOtherColumnsAreComparedPointForPoint) {
    ASSERT_EQ(NewDocument(true), 0);
    SpreadRecord* master = GetSpreadListEntry(2);
    const FixedRect left = GetPageEntry(master, 0)->rect;
    PageLocation one;
    LocatePage(&one, 1, true);  // page 1 stands right of the spine
    SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(one.spreadIndex));
    const FixedRect right = GetPageEntry(spread, one.pageIndex)->rect;
    const Fixed width = CurrentDocument->settings.pageSize[0];
    ASSERT_EQ(PageColumn(right.left) - PageColumn(left.left), 1);
    const FixedRect at = {Pt(100), left.left + Pt(50), Pt(150), left.left + Pt(90)};
    ItemRecord* onMaster = AddPathBox(master, at);
    ItemRecord* onPage = AddPathBox(spread, {at.top, at.left + width, at.bottom, at.right + width});
    EXPECT_TRUE(MasterAttributesEqual(onMaster, onPage));
    const FixedPoint first = PathGetPoint(onPage->geometry.path, 0, 0);
    PathSetPoint(onPage->geometry.path, 0, 0, first.v + Pt(5), first.h);
    EXPECT_FALSE(MasterAttributesEqual(onMaster, onPage));
    // The master's path is left where it was.
    FixedRect bounds;
    GetPathBounds(onMaster->geometry.path, &bounds);
    EXPECT_EQ(bounds.left, at.left);
    ExpectConsistent();
}

}  // namespace

namespace {

TEST_F(MasterGroupTest, UnderDeleteChangesALocalMemberOfAMasterGroupIsPushedAgainstItsPageEdge) {
    MakePermanentGroup(master, {a, b});
    ASSERT_EQ(LeaveMasterView(), 0);
    CurrentDocument->settings.preferenceFlags |= kPreferenceDeleteChanges;

    // Page 1's copy of the group gets a member of its own in mid-page; page 2's
    // one right at the page's left edge.
    struct Case {
        std::int16_t page;
        double x;
        bool toRightEdge;
    };
    for (const Case c : {Case{1, 200, true}, Case{2, 0.5, false}}) {
        PageLocation location;
        LocatePage(&location, c.page, true);
        SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
        const FixedRect page = GetPageEntry(spread, location.pageIndex)->rect;
        ItemRecord* copyA = FindItemByMasterNumber(spread, a->masterItemNumber, location.pageIndex, 0);
        ASSERT_NE(copyA, nullptr);
        GroupRecord* copyGroup = GroupAt(copyA->group);
        ASSERT_NE(copyGroup, nullptr);
        ItemRecord* local = AddBox(spread, kItemPlain, {Pt(300), page.left + Pt(c.x), Pt(320), page.left + Pt(c.x + 20)});
        SetCurrentItem(copyGroup);
        ASSERT_TRUE(AddItemToGroup(local, true));
        SetCurrentItem(nullptr);
        ASSERT_EQ(copyGroup->memberCount, 3);

        ASSERT_TRUE(ApplyMasterToPages(1, c.page, c.page, 1));
        ExpectConsistent();
        ASSERT_TRUE(IsItemRecordInUse(local));
        EXPECT_EQ(local->group, kNoItem);  // the group went with the master's members
        FixedRect bounds;
        GetItemGeometryBounds(local, &bounds);
        EXPECT_EQ(bounds.left, c.toRightEdge ? page.right - kFixedOne - 1 : page.left + 1) << c.page;
        EXPECT_EQ(bounds.right - bounds.left, Pt(20));
        EXPECT_EQ(bounds.top, Pt(300));
    }
}

}  // namespace
