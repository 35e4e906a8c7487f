#include <string>
#include <vector>

#include "model/document_slots.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/model_strings.h"
#include "model/page_operations.h"
#include "model/scratch_file.h"
#include "model/spread_layout.h"
#include "model_fixture.h"
#include "tests/callback_subscriber.h"
#include "text/story.h"
#include "text/text_chain.h"

namespace {

class PageOperationsTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        test_callbacks::StopHost();
    }
    void TearDown() override {
        test_callbacks::StopHost();
        ModelTest::TearDown();
    }
    static std::int32_t Pages() { return GetLastPageNumber(); }
    // A box on the page, tagged by its item number for finding it again.
    static ItemRecord* BoxOnPage(std::int16_t pageNumber, std::uint8_t kind = kItemPlain) {
        PageLocation location;
        LocatePage(&location, pageNumber, true);
        SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
        const FixedRect& page = GetPageEntry(spread, location.pageIndex)->rect;
        ItemRecord* last = GetSpreadLastItem(spread, 0);
        return AddBox(spread, kind, {page.top + Pt(50), page.left + Pt(50), page.top + Pt(100), page.left + Pt(100)},
                      last);
    }
    static std::int32_t PageOf(ItemRecord* item) {
        PageLocation location;
        LocateItemPage(&location, item, true);
        return location.pageNumber;
    }
};

TEST_F(PageOperationsTest, InsertingBeforeAfterAndAtTheEndOfASingleSidedDocument) {
    ASSERT_EQ(NewDocument(false), 0);
    ItemRecord* onFirst = BoxOnPage(1);
    ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));  // after page 1, at the end
    ExpectConsistent();
    EXPECT_EQ(Pages(), 3);
    ASSERT_TRUE(InsertPages(0, 1, kInsertBefore, nullptr));  // before page 1
    ExpectConsistent();
    EXPECT_EQ(Pages(), 4);
    EXPECT_EQ(PageOf(onFirst), 2);
    ASSERT_TRUE(InsertPages(2, 1, 0, nullptr));  // between pages 2 and 3
    ExpectConsistent();
    EXPECT_EQ(Pages(), 5);
    EXPECT_EQ(PageOf(onFirst), 2);
    EXPECT_EQ(CountViewSpreads(), 5);
}

TEST_F(PageOperationsTest, InsertedPagesJoinTheAnchorSpreadWhenAsked) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 2, kInsertIntoAnchorSpread, nullptr));
    ExpectConsistent();
    EXPECT_EQ(CountViewSpreads(), 1);
    EXPECT_EQ(CountSpreadPages(GetSpreadByIndex(1)), 3);
}

TEST_F(PageOperationsTest, FacingPagesArePairedAfterAnInsertion) {
    ASSERT_EQ(NewDocument(true), 0);
    ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));
    ExpectConsistent();
    EXPECT_EQ(Pages(), 5);
    // 1 | 2-3 | 4-5
    EXPECT_EQ(CountViewSpreads(), 3);
    EXPECT_EQ(CountSpreadPages(GetSpreadByIndex(2)), 2);
}

TEST_F(PageOperationsTest, TwoThousandPagesAreAcceptedAndTheNextOneIsRefusedWithNothingChanged) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 1998, 0, nullptr));
    ASSERT_EQ(Pages(), 1999);
    ItemRecord* last = BoxOnPage(1999);
    // Two more would make 2001: refused before anything changes.
    const std::int16_t spreads = CountViewSpreads();
    const std::int32_t handles = CountLiveHandles();
    const std::int32_t items = CountLiveItems();
    const FixedRect where = last->geometry.box;
    struct Refused {
        std::int16_t position, count;
        std::uint16_t flags;
    };
    for (const Refused& refused : {Refused{1999, 2, 0}, Refused{0, 2, kInsertBefore}, Refused{1000, -2, 0},
                                   Refused{1, 2, kInsertIntoAnchorSpread}, Refused{1, 2, kInsertNewSpreads}}) {
        LastModelMessage = 0;
        EXPECT_FALSE(InsertPages(refused.position, refused.count, refused.flags, nullptr)) << refused.position;
        EXPECT_EQ(LastModelMessage, kMessageTooManyPages);
        EXPECT_EQ(Pages(), 1999);
        EXPECT_EQ(CountViewSpreads(), spreads);
        EXPECT_EQ(CountLiveHandles(), handles);
        EXPECT_EQ(CountLiveItems(), items);
        EXPECT_EQ(std::memcmp(&last->geometry.box, &where, sizeof where), 0);
    }
    EXPECT_STREQ(GetModelMessage(kMessageList, kMessageTooManyPages), "A document cannot be longer than 2,000 pages.");
    // The 2000th page is accepted.
    ASSERT_TRUE(InsertPages(1999, 1, 0, nullptr));
    EXPECT_EQ(Pages(), 2000);
    EXPECT_EQ(PageOf(last), 1999);
    EXPECT_FALSE(InsertPages(2000, 1, 0, nullptr));
    EXPECT_EQ(Pages(), 2000);
    ExpectConsistent();
}

// How many pages each spread holds, as "3,1,2".
std::string SpreadShape() {
    std::string shape;
    for (std::int16_t s = 1; s <= CountViewSpreads(); s++) {
        if (!shape.empty()) shape += ',';
        shape += std::to_string(CountSpreadPages(GetSpreadByIndex(s)));
    }
    return shape;
}

TEST_F(PageOperationsTest, NewPagesFillTheRoomOfTheAnchorSpreadAndCarryItsFollowingPagesOn) {
    // Pages of 300 pt: a spread of three pages fits the widest pasteboard.
    ASSERT_EQ(NewDocument(false, false, nullptr, Pt(300), Pt(400)), 0);
    ASSERT_TRUE(InsertPages(1, 2, kInsertIntoAnchorSpread, nullptr));
    ASSERT_EQ(GetSpreadColumnCount(), 3);
    ItemRecord* second = BoxOnPage(2);
    ItemRecord* third = BoxOnPage(3);
    const Fixed w = CurrentDocument->settings.pageSize[0];
    const Fixed secondLeft = second->geometry.box.left, thirdLeft = third->geometry.box.left;
    // The spread is full: a new page after page 1 carries pages 2 and 3 on by
    // one place, page 3 into a new spread of its own.
    ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
    ExpectConsistent();
    EXPECT_EQ(SpreadShape(), "3,1");
    EXPECT_EQ(PageOf(second), 3);
    EXPECT_EQ(second->geometry.box.left, secondLeft + w);
    EXPECT_EQ(PageOf(third), 4);
    EXPECT_EQ(third->spread, RefOf(GetSpreadByIndex(2)));
    EXPECT_EQ(third->geometry.box.left, thirdLeft - 2 * w);
    // A one-page spread has two free columns: one page joins it.
    ASSERT_TRUE(InsertPages(4, 1, 0, nullptr));
    ExpectConsistent();
    EXPECT_EQ(SpreadShape(), "3,2");
    // Three more: one fills the last free column, two make a new spread.
    ASSERT_TRUE(InsertPages(5, 3, 0, nullptr));
    ExpectConsistent();
    EXPECT_EQ(SpreadShape(), "3,3,2");
    EXPECT_EQ(PageOf(third), 4);
    EXPECT_EQ(Pages(), 8);
}

// The spread that carries its following pages on is found by its place in
// the list, whatever number it holds: none, another spread's, one past the end.
TEST_F(PageOperationsTest, ACarryingInsertionFindsItsSpreadWhateverNumberItHolds) {
    ASSERT_EQ(NewDocument(false, false, nullptr, Pt(300), Pt(400)), 0);
    ASSERT_TRUE(InsertPages(1, 2, kInsertIntoAnchorSpread, nullptr));
    ItemRecord* second = BoxOnPage(2);
    const std::int16_t numbers[] = {0, 2, 99};
    for (std::int32_t k = 0; k < 3; k++) {
        SCOPED_TRACE(numbers[k]);
        SpreadRecord* anchor = GetSpreadByIndex(1);
        anchor->spreadNumber = numbers[k];
        ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
        ExpectConsistent();
        EXPECT_EQ(Pages(), 4 + k);
        EXPECT_EQ(CountSpreadPages(anchor), 3);
        EXPECT_EQ(PageOf(second), 3 + k) << "the box goes on with its page";
    }
    EXPECT_EQ(SpreadShape(), "3,1,1,1") << "each carried page in a new spread after the anchor";
}

TEST_F(PageOperationsTest, PagesAfterALeftHandPageAloneFillItsRightHandPlaceFirst) {
    ASSERT_EQ(NewDocument(true), 0);
    ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));  // 1 | 2-3 | 4-5
    ItemRecord* fourth = BoxOnPage(4);
    ItemRecord* fifth = BoxOnPage(5);
    ASSERT_TRUE(DeletePages(3, 3, kInsertNoRepair));  // 1 | 2 | 3-4, page 2 a left-hand page alone
    ASSERT_EQ(SpreadShape(), "1,1,2");
    const std::int32_t spine = CurrentDocument->settings.facing;
    ASSERT_EQ(PageColumn(GetPageEntry(GetSpreadByIndex(2), 0)->rect.left), spine - 1);
    ASSERT_TRUE(InsertPages(2, 3, kInsertNoRepair, nullptr));
    ExpectConsistent();
    EXPECT_EQ(SpreadShape(), "1,2,2,2");
    EXPECT_EQ(PageColumn(GetPageEntry(GetSpreadByIndex(2), 1)->rect.left), spine);
    EXPECT_EQ(PageOf(fourth), 6);
    EXPECT_EQ(PageOf(fifth), 7);
    EXPECT_EQ(fourth->spread, RefOf(GetSpreadByIndex(4)));
}

TEST_F(PageOperationsTest, DeletingARangeRehomesThePasteboardItemsOfWholeSpreads) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 3, 0, nullptr));
    SpreadRecord* third = GetSpreadByIndex(3);
    const FixedRect page = GetPageEntry(third, 0)->rect;
    ItemRecord* aside = AddBox(third, kItemPlain, {Pt(50), page.left - Pt(60), Pt(90), page.left - Pt(20)});
    ItemRecord* near = AddBox(third, kItemPlain, {Pt(100), page.left - Pt(30), Pt(140), page.left - Pt(5)});
    ItemRecord* onPage = BoxOnPage(3);
    const std::int32_t live = CountLiveItems();
    ASSERT_TRUE(DeletePages(2, 3, 0));
    ExpectConsistent();
    EXPECT_EQ(Pages(), 2);
    EXPECT_EQ(CountLiveItems(), live - 1 - 2);  // the page's item and two spreads
    EXPECT_TRUE(IsItemRecordInUse(aside));
    EXPECT_EQ(aside->spread, RefOf(GetSpreadByIndex(2)));
    // At least 10 pt beside the neighbour's pages: the far one stays, the near one moves out.
    const Fixed neighbourLeft = GetPageEntry(GetSpreadByIndex(2), 0)->rect.left;
    EXPECT_EQ(aside->geometry.box.right, page.left - Pt(20));
    EXPECT_EQ(near->geometry.box.right, neighbourLeft - Pt(10));
    (void)onPage;
}

// A spread filled to the widest the pasteboard allows is still a sound one.
TEST_F(PageOperationsTest, ASpreadMayGrowToTheWidthLimit) {
    ASSERT_EQ(NewDocument(false, false, nullptr, Pt(300), Pt(400)), 0);
    ASSERT_TRUE(InsertPages(1, 9, kInsertIntoAnchorSpread, nullptr));
    EXPECT_EQ(CountSpreadPages(GetSpreadByIndex(1)), 10);
    EXPECT_LE(CurrentDocument->settings.spreadWidth - Pt(2.5), kMaxSpreadWidth);
    ExpectConsistent();
}

TEST_F(PageOperationsTest, DeletingEveryPageIsRefusedWhoeverAsks) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
    EXPECT_FALSE(DeletePages(1, 3, 0));
    EXPECT_EQ(LastModelMessage, kMessageDeleteAllPages);
    EXPECT_EQ(Pages(), 3);
    EXPECT_FALSE(DeletePages(2, 9, 0));
    EXPECT_EQ(Pages(), 3);
    ExpectConsistent();
}

TEST_F(PageOperationsTest, AModuleMayVetoADeletion) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
    test_callbacks::Listen({kCallbackDeletePages}, [](std::int16_t callback, void* record) {
        if (callback == kCallbackDeletePages) static_cast<PageCallbackRecord*>(record)->cancel = 1;
    });
    EXPECT_FALSE(DeletePages(2, 2, 0));
    EXPECT_EQ(Pages(), 3);
}

TEST_F(PageOperationsTest, PageOnesSectionStartSurvivesInsertMoveAndDelete) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 3, 0, nullptr));
    StartSection(1, "A", 2, 4);  // A-iv
    ASSERT_EQ(GetPageNumberText(1), "AIV");
    ASSERT_TRUE(InsertPages(0, 1, kInsertBefore, nullptr));
    ExpectConsistent();
    EXPECT_EQ(GetPageNumberText(1), "AIV");
    ASSERT_TRUE(MovePages(1, 1, 3, 0));
    ExpectConsistent();
    EXPECT_EQ(GetPageNumberText(1), "AIV");
    ASSERT_TRUE(DeletePages(1, 1, 0));
    ExpectConsistent();
    EXPECT_EQ(GetPageNumberText(1), "AIV");
    EXPECT_EQ(GetPageNumberText(2), "AV");
}

// Page 1's section start goes back to the new first page only when that
// page is no section start of its own.
TEST_F(PageOperationsTest, ANewFirstPageThatStartsASectionKeepsItsOwnSection) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));
    StartSection(1, "A", 2, 4);
    StartSection(3, "C", 1, 7);
    ASSERT_EQ(GetPageNumberText(3), "C7");
    ASSERT_TRUE(MovePages(3, 3, 0, kInsertBefore));
    ExpectConsistent();
    EXPECT_EQ(GetPageNumberText(1), "C7");
    EXPECT_EQ(GetPageNumberText(2), "C8");

    StartSection(1, "A", 2, 4);
    StartSection(3, "D", 1, 20);
    ASSERT_TRUE(DeletePages(1, 2, 0));
    ExpectConsistent();
    EXPECT_EQ(GetPageNumberText(1), "D20");
    EXPECT_EQ(GetPageNumberText(2), "D21");
}

TEST_F(PageOperationsTest, MovingPagesCarriesTheirItems) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));
    ItemRecord* second = BoxOnPage(2);
    ItemRecord* fifth = BoxOnPage(5);
    ASSERT_TRUE(MovePages(2, 2, 4, 0));  // 1 3 4 2 5
    ExpectConsistent();
    EXPECT_EQ(PageOf(second), 4);
    EXPECT_EQ(PageOf(fifth), 5);
    ASSERT_TRUE(MovePages(5, 5, 0, kInsertBefore));  // to the front
    ExpectConsistent();
    EXPECT_EQ(PageOf(fifth), 1);
    EXPECT_EQ(Pages(), 5);
}

// After page 0 and before page 1 are the same place, in either kind of
// document: no master spread is taken for the target's spread.
TEST_F(PageOperationsTest, MovingPagesAfterPageZeroPutsThemFirst) {
    for (const bool facing : {false, true}) {
        for (const std::uint16_t flags : {std::uint16_t{0}, kInsertBefore}) {
            ShutDownDocumentTable();
            InitDocumentTable();
            ASSERT_EQ(NewDocument(facing), 0);
            ASSERT_TRUE(InsertPages(1, 3, 0, nullptr));
            ItemRecord* first = BoxOnPage(1);
            ItemRecord* fourth = BoxOnPage(4);
            ASSERT_TRUE(MovePages(4, 4, 0, flags));
            ExpectConsistent();
            EXPECT_EQ(Pages(), 4) << facing << " " << flags;
            EXPECT_EQ(PageOf(fourth), 1) << facing << " " << flags;
            EXPECT_EQ(PageOf(first), 2) << facing << " " << flags;
        }
    }
}

TEST_F(PageOperationsTest, CopyingPagesOfALinkedChainGivesTheCopiesAChainWithTheWholeStory) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));
    // A chain through pages 2 to 5.
    std::vector<TextBoxRecord*> boxes;
    for (std::int16_t p = 2; p <= 5; p++) boxes.push_back(AsTextBox(BoxOnPage(p, kItemTextBox)));
    ASSERT_EQ(CreateBoxStory(boxes[0], 0), 0);
    const std::string text = "The whole story runs through four boxes.";
    ASSERT_EQ(InsertStoryBytes(boxes[0]->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
    for (std::size_t i = 1; i < boxes.size(); i++) LinkTextBoxes(boxes[i - 1], boxes[i]);
    ExpectConsistent();
    const std::int16_t source = CurrentDocumentSlot;
    const std::int16_t target = NewDocument(false);
    ASSERT_EQ(target, 1);
    ASSERT_TRUE(CopyPagesToDocument(source, target, {3, 4}, 1, 0));
    SetCurrentDocument(target);
    ExpectConsistent();
    EXPECT_EQ(Pages(), 3);
    TextBoxRecord* first = nullptr;
    for (ItemRecord* item = GetSpreadFirstItem(2, true); item; item = GetNextItem(item, true)) {
        if (AsTextBox(item)) first = AsTextBox(item);
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->previousBox, kNoItem);
    TextBoxRecord* second = TextBoxAt(first->nextBox);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->content, first->content);
    EXPECT_EQ(second->nextBox, kNoItem);
    std::string copied(static_cast<std::size_t>(GetStoryLength(first->content)), '\0');
    ReadStoryText(first->content, 0, static_cast<std::int32_t>(copied.size()), copied.data());
    EXPECT_EQ(copied, text);
    // The source chain is unchanged.
    SetCurrentDocument(source);
    ExpectConsistent();
    EXPECT_EQ(TextBoxAt(boxes[1]->nextBox), boxes[2]);
    EXPECT_EQ(boxes[1]->content, boxes[0]->content);
}

TEST_F(PageOperationsTest, ACopyThatCannotBeMadeLeavesNoPlaceholderPages) {
    ASSERT_EQ(NewDocument(false), 0);
    BoxOnPage(1);
    const std::int16_t source = CurrentDocumentSlot;
    const std::int16_t target = NewDocument(false);
    SetCurrentDocument(target);
    const std::int32_t pages = Pages();
    bool failedOnce = false;
    for (int successes = 0; successes < 40; successes++) {
        FailAllocationsAfter(successes, -1);
        const bool copied = CopyPagesToDocument(source, target, {1}, 1, 0);
        FailAllocationsAfter(0, 0);
        SetCurrentDocument(target);
        ExpectConsistent();
        if (copied) break;
        failedOnce = true;
        EXPECT_EQ(Pages(), pages) << successes;
    }
    EXPECT_TRUE(failedOnce);
}


TEST_F(PageOperationsTest, NewPagesWithTheMasterChainTheirAutomaticBoxesBehindTheGivenBox) {
    ASSERT_EQ(NewDocument(false, true), 0);
    // The automatic text box of page 1 heads the chain.
    TextBoxRecord* first = nullptr;
    for (ItemRecord* item = GetSpreadFirstItem(1, true); item; item = GetNextItem(item, true)) {
        if (AsTextBox(item)) first = AsTextBox(item);
    }
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, first));
    ExpectConsistent();
    TextBoxRecord* second = TextBoxAt(first->nextBox);
    ASSERT_NE(second, nullptr);
    TextBoxRecord* third = TextBoxAt(second->nextBox);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->nextBox, kNoItem);
    EXPECT_EQ(second->content, first->content);
    EXPECT_EQ(third->content, first->content);
    EXPECT_EQ(PageOf(second), 2);
    EXPECT_EQ(PageOf(third), 3);
    EXPECT_EQ(DocumentPage(2)->master, 3);
}

// A master whose automatic text box runs on into a second box of its page:
// each new page's chain continues from the last box of the page before.
TEST_F(PageOperationsTest, NewPagesChainOnFromTheLastBoxOfTheMastersAutomaticChain) {
    ASSERT_EQ(NewDocument(false, true), 0);
    SpreadRecord* master = GetSpreadListEntry(2);
    TextBoxRecord* automatic = nullptr;
    for (ItemRecord* item = GetNextItem(master, true); item; item = GetNextItem(item, true)) {
        if (AsTextBox(item)) automatic = AsTextBox(item);
    }
    ASSERT_NE(automatic, nullptr);
    const FixedRect page = GetPageEntry(master, 0)->rect;
    TextBoxRecord* more = AddStoryBox(master, {page.top + Pt(700), page.left + Pt(40), page.top + Pt(740), page.left + Pt(90)},
                                      GetSpreadLastItem(master, 0));
    LinkTextBoxes(automatic, more);
    TextBoxRecord* first = nullptr;
    for (ItemRecord* item = GetSpreadFirstItem(1, true); item; item = GetNextItem(item, true)) {
        if (AsTextBox(item) && AsTextBox(item)->previousBox == kNoItem) first = AsTextBox(item);
    }
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, first));
    ExpectConsistent();
    // first, then two boxes on each new page, every link agreeing both ways.
    std::vector<std::int32_t> pages;
    for (TextBoxRecord* box = first; box; box = TextBoxAt(box->nextBox)) {
        if (TextBoxRecord* next = TextBoxAt(box->nextBox)) {
            EXPECT_EQ(TextBoxAt(next->previousBox), box);
        }
        pages.push_back(PageOf(box));
        if (pages.size() > 8) break;
    }
    EXPECT_EQ(pages, (std::vector<std::int32_t>{1, 2, 2, 3, 3}));
}

}  // namespace

#include "model/master_apply.h"
#include "model/master_compare.h"

namespace {

TEST_F(PageOperationsTest, AUserMasterComesAlongOnceAndAnIdenticalOneIsReused) {
    ASSERT_EQ(NewDocument(false), 0);
    SpreadRecord* master = GetSpreadListEntry(2);
    const FixedRect page = GetPageEntry(master, 0)->rect;
    ASSERT_TRUE(EnterMasterView(3));
    ItemRecord* box = AddBox(master, kItemPlain, {Pt(60), page.left + Pt(40), Pt(90), page.left + Pt(90)});
    ASSERT_EQ(LeaveMasterView(), 0);
    ASSERT_NE(FindItemByMasterNumber(GetSpreadByIndex(1), box->masterItemNumber, 0, 0), nullptr);
    const std::int16_t target = NewDocument(false);
    ASSERT_TRUE(CopyPagesToDocument(0, target, {1}, 1, 0));
    SetCurrentDocument(target);
    ExpectConsistent();
    ASSERT_EQ(CurrentDocument->settings.masterSpreadCount, 4);
    EXPECT_EQ(DocumentPage(2)->master, 4);
    EXPECT_NE(FindItemByMasterNumber(GetSpreadListEntry(3), box->masterItemNumber, 0, 0), nullptr);
    EXPECT_NE(FindItemByMasterNumber(GetSpreadByIndex(2), box->masterItemNumber, 0, 0), nullptr);
    ASSERT_TRUE(CopyPagesToDocument(0, target, {1}, 2, 0));
    SetCurrentDocument(target);
    ExpectConsistent();
    EXPECT_EQ(CurrentDocument->settings.masterSpreadCount, 4);
    EXPECT_EQ(DocumentPage(3)->master, 4);
}

// The scratch estimate counts the data of a user master the copy brings.
TEST_F(PageOperationsTest, AMastersDataCountsTowardsTheScratchSpaceACopyNeeds) {
    ASSERT_EQ(NewDocument(false), 0);
    SpreadRecord* master = GetSpreadListEntry(2);
    const FixedRect page = GetPageEntry(master, 0)->rect;
    auto* picture = AsPictureBox(AddBox(master, kItemPictureBox, {Pt(60), page.left + Pt(40), Pt(90), page.left + Pt(90)}));
    std::vector<std::uint8_t> data(3 << 20, 1);
    ASSERT_EQ(CopyBytesToNewHandle(data.data(), &picture->content, static_cast<std::int32_t>(data.size())), 0);
    const std::int16_t target = NewDocument(false);
    SetScratchFreeSpaceSource([](std::int64_t* freeBytes) {
        *freeBytes = 2 << 20;
        return true;
    });
    const bool copied = CopyPagesToDocument(0, target, {1}, 1, 0);
    SetScratchFreeSpaceSource(nullptr);
    TakeTextStorageError();
    EXPECT_FALSE(copied);
    SetCurrentDocument(target);
    EXPECT_EQ(CurrentDocument->settings.masterSpreadCount, 3) << "nothing was brought";
    ASSERT_TRUE(CopyPagesToDocument(0, target, {1}, 1, 0));

    // The estimate is the same for a copy within the document (whose new
    // pages take no master of their own).
    SetCurrentDocument(0);
    CurrentDocument->settings.newPageMaster = 1;
    const std::int32_t pages = GetLastPageNumber();
    SetScratchFreeSpaceSource([](std::int64_t* freeBytes) {
        *freeBytes = 2 << 20;
        return true;
    });
    const bool copiedHere = CopyPagesToDocument(0, 0, {1}, 1, 0);
    SetScratchFreeSpaceSource(nullptr);
    TakeTextStorageError();
    EXPECT_FALSE(copiedHere);
    SetCurrentDocument(0);
    EXPECT_EQ(GetLastPageNumber(), pages) << "no page was added";
    ExpectConsistent();
}


TEST_F(PageOperationsTest, PagesGrowingLeftwardsMoveTheSpineWhenTheyRunOutOfColumns) {
    ASSERT_EQ(NewDocument(true, false, nullptr, Pt(300), Pt(400)), 0);
    ItemRecord* onFirst = BoxOnPage(1);
    const std::int32_t spine = CurrentDocument->settings.facing;
    const FixedRect before = onFirst->geometry.box;
    const std::uint16_t flags = kInsertIntoAnchorSpread | kInsertBefore | kInsertLeftwards | kInsertNoRepair;
    // One page left of the right-hand page 1: it fills the left-hand column.
    ASSERT_TRUE(InsertPages(0, 1, flags, nullptr));
    ExpectConsistent();
    SpreadRecord* spread = GetSpreadByIndex(1);
    ASSERT_EQ(CountSpreadPages(spread), 2);
    EXPECT_EQ(PageColumn(GetPageEntry(spread, 0)->rect.left), spine - 1);
    EXPECT_EQ(PageColumn(GetPageEntry(spread, 1)->rect.left), spine);
    EXPECT_EQ(onFirst->geometry.box.left, before.left);
    EXPECT_EQ(PageOf(onFirst), 2);
    // Two more at the left: no column is left of the first page, so the spine moves right.
    ItemRecord* onNewFirst = BoxOnPage(1);
    ASSERT_TRUE(InsertPages(0, 2, flags, nullptr));
    ExpectConsistent();
    ASSERT_EQ(CountSpreadPages(spread), 4);
    const std::int32_t moved = CurrentDocument->settings.facing;
    EXPECT_GT(moved, spine);
    for (std::int16_t i = 0; i < 4; i++) {
        EXPECT_EQ(PageColumn(GetPageEntry(spread, i)->rect.left), moved - 3 + i) << i;
    }
    EXPECT_EQ(PageOf(onNewFirst), 3);
    EXPECT_EQ(PageOf(onFirst), 4);
}

// New pages that need a spread of their own after a wide facing spread
// reach the spine like every other spread, and stay on the pasteboard's
// columns when it is re-laid.
TEST_F(PageOperationsTest, NewSpreadsAfterAWideFacingSpreadReachTheSpine) {
    ASSERT_EQ(NewDocument(true, false, nullptr, Pt(300), Pt(400)), 0);
    ASSERT_TRUE(InsertPages(1, 4, kInsertIntoAnchorSpread | kInsertLeftwards, nullptr));
    ASSERT_EQ(CurrentDocument->settings.facing, 4);  // four left-hand pages, page 5 on the right
    ASSERT_TRUE(InsertPages(5, 3, kInsertNoRepair, nullptr));
    ExpectConsistent();
    auto expectAtTheSpine = [](const char* when) {
        const std::int32_t facing = CurrentDocument->settings.facing;
        for (std::int16_t s = 1; s <= CountViewSpreads(); s++) {
            SpreadRecord* spread = GetSpreadByIndex(s);
            const std::int32_t first = PageColumn(GetPageEntry(spread, 0)->rect.left);
            const std::int32_t last = PageColumn(GetPageEntry(spread, CountSpreadPages(spread) - 1)->rect.left);
            EXPECT_GE(first, 0) << when << " spread " << s;
            EXPECT_LE(first, facing) << when << " spread " << s;
            EXPECT_GE(last, facing - 1) << when << " spread " << s;
        }
    };
    expectAtTheSpine("inserted");
    ASSERT_TRUE(RelayoutPasteboard(0, 0, 0));
    expectAtTheSpine("re-laid");
    ExpectConsistent();
}

// Within a facing spread a page that stays on its side of the spine is only
// reordered: a left-hand page moved left, a right-hand one moved right while
// pages grow leftwards.
TEST_F(PageOperationsTest, APageReorderedOnItsSideOfTheSpineTakesNoOtherPagesColumn) {
    ASSERT_EQ(NewDocument(true, false, nullptr, Pt(300), Pt(400)), 0);
    ASSERT_TRUE(InsertPages(1, 3, kInsertIntoAnchorSpread | kInsertLeftwards, nullptr));
    ASSERT_EQ(CurrentDocument->settings.facing, 3);  // pages 1 to 3 left of the spine, 4 right
    ItemRecord* box[5] = {};
    for (std::int16_t p = 1; p <= 4; p++) box[p] = BoxOnPage(p);
    ASSERT_TRUE(MovePages(3, 3, 0, kInsertNoRepair));
    ExpectConsistent();
    EXPECT_EQ(PageOf(box[3]), 1);
    EXPECT_EQ(PageOf(box[1]), 2);
    EXPECT_EQ(PageOf(box[2]), 3);
    EXPECT_EQ(PageOf(box[4]), 4);
    EXPECT_EQ(CurrentDocument->settings.facing, 3);

    ASSERT_EQ(NewDocument(true, false, nullptr, Pt(300), Pt(400)), 1);
    ASSERT_TRUE(InsertPages(1, 2, kInsertIntoAnchorSpread, nullptr));  // three right-hand pages
    SpreadRecord* spread = GetSpreadByIndex(1);
    PageLocation from, to;
    LocatePage(&from, 2, true);
    LocatePage(&to, 3, true);
    MovePagesWithinSpread(spread, from, to, kInsertLeftwards);
    ExpectConsistent();
}

// New spreads of their own after a page inside a wide facing spread: the
// pages after it leave for a spread that still fits the pasteboard.
TEST_F(PageOperationsTest, TheRestOfAWideSpreadSplitForNewSpreadsStaysOnThePasteboard) {
    ASSERT_EQ(NewDocument(true, false, nullptr, Pt(300), Pt(400)), 0);
    // [1-7 | 8] keeps the spine at column 7; then [9-15 | 16 17].
    ASSERT_TRUE(InsertPages(1, 7, kInsertIntoAnchorSpread | kInsertLeftwards, nullptr));
    ASSERT_TRUE(InsertPages(8, 1, kInsertNewSpreads | kInsertNoRepair, nullptr));
    ASSERT_TRUE(InsertPages(9, 1, kInsertIntoAnchorSpread | kInsertNoRepair, nullptr));
    ASSERT_TRUE(InsertPages(8, 7, kInsertIntoAnchorSpread | kInsertLeftwards | kInsertBefore | kInsertNoRepair, nullptr));
    auto layout = [] {
        std::string text;
        for (std::int16_t s = 1; s <= CountViewSpreads(); s++) {
            SpreadRecord* spread = GetSpreadByIndex(s);
            if (s > 1) text += "|";
            for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
                text += (i ? "," : "") + std::to_string(PageColumn(GetPageEntry(spread, i)->rect.left));
            }
        }
        return text + " spine " + std::to_string(CurrentDocument->settings.facing);
    };
    ASSERT_EQ(layout(), "0,1,2,3,4,5,6,7|0,1,2,3,4,5,6,7,8 spine 7");
    ItemRecord* last = BoxOnPage(17);
    ASSERT_TRUE(InsertPages(10, 2, kInsertNewSpreads | kInsertNoRepair, nullptr));
    ExpectConsistent();
    EXPECT_EQ(PageOf(last), 19);
    const std::int32_t columns = GetSpreadColumnCount();
    for (std::int16_t s = 1; s <= CountViewSpreads(); s++) {
        SpreadRecord* spread = GetSpreadByIndex(s);
        EXPECT_LT(PageColumn(GetPageEntry(spread, CountSpreadPages(spread) - 1)->rect.left), columns) << layout();
    }
}

TEST_F(PageOperationsTest, MovingPagesWithinTheirSpreadReordersThemWithoutPlaceholders) {
    ASSERT_EQ(NewDocument(false, false, nullptr, Pt(300), Pt(400)), 0);
    ASSERT_TRUE(InsertPages(1, 3, kInsertIntoAnchorSpread, nullptr));  // one spread of pages 1 to 4
    ItemRecord* boxes[4];
    for (std::int16_t p = 1; p <= 4; p++) boxes[p - 1] = BoxOnPage(p);
    const Fixed firstLeft = GetPageEntry(GetSpreadByIndex(1), 0)->rect.left;
    ItemRecord* pasteboard =
        AddBox(GetSpreadByIndex(1), kItemPlain, {Pt(50), firstLeft - Pt(60), Pt(100), firstLeft - Pt(20)});
    const FixedRect loose = pasteboard->geometry.box;
    const Fixed w = CurrentDocument->settings.pageSize[0];
    const Fixed left0 = boxes[0]->geometry.box.left;
    const std::int32_t live = CountLiveItems();
    // Page 1 after page 3: pages 2 and 3 give way by one page width.
    ASSERT_TRUE(MovePages(1, 1, 3, 0));
    ExpectConsistent();
    EXPECT_EQ(CountViewSpreads(), 1);
    EXPECT_EQ(CountLiveItems(), live);
    EXPECT_EQ(PageOf(boxes[0]), 3);
    EXPECT_EQ(PageOf(boxes[1]), 1);
    EXPECT_EQ(PageOf(boxes[2]), 2);
    EXPECT_EQ(PageOf(boxes[3]), 4);
    EXPECT_EQ(boxes[0]->geometry.box.left, left0 + 2 * w);
    EXPECT_EQ(boxes[1]->geometry.box.left, left0);
    EXPECT_EQ(pasteboard->geometry.box.left, loose.left);
    // Pages 3 and 4 (old 1 and 4) back to the front, in their order.
    ASSERT_TRUE(MovePages(3, 4, 0, 0));
    ExpectConsistent();
    EXPECT_EQ(PageOf(boxes[0]), 1);
    EXPECT_EQ(PageOf(boxes[3]), 2);
    EXPECT_EQ(PageOf(boxes[1]), 3);
    EXPECT_EQ(PageOf(boxes[2]), 4);
    EXPECT_EQ(boxes[3]->geometry.box.left, left0 + w);
    EXPECT_EQ(CountViewSpreads(), 1);
}

}  // namespace

namespace {

TEST_F(PageOperationsTest, GroupsMoveWithTheirPageWhenPagesJoinItsSpreadBeforeIt) {
    ASSERT_EQ(NewDocument(false, false, nullptr, Pt(300), Pt(400)), 0);
    ItemRecord* a = BoxOnPage(1);
    ItemRecord* b = BoxOnPage(1);
    GroupRecord* group = MakePermanentGroup(GetSpreadByIndex(1), {a, b});
    ItemRecord* loose = BoxOnPage(1);
    ASSERT_TRUE(InsertPages(0, 1, kInsertIntoAnchorSpread | kInsertBefore, nullptr));
    ExpectConsistent();
    EXPECT_EQ(PageOf(loose), 2);
    EXPECT_EQ(PageOf(a), 2);
    EXPECT_EQ(PageOf(b), 2);
    EXPECT_EQ(PageOf(group), 2);
}

}  // namespace

namespace {

TEST_F(PageOperationsTest, PagesOfTheRangeInTheTargetSpreadAreReorderedThereAndTheRestFollow) {
    ASSERT_EQ(NewDocument(false, false, nullptr, Pt(300), Pt(400)), 0);
    ASSERT_TRUE(InsertPages(1, 2, kInsertIntoAnchorSpread, nullptr));
    ASSERT_TRUE(InsertPages(3, 3, 0, nullptr));  // [1 2 3] [4 5 6]
    ASSERT_EQ(SpreadShape(), "3,3");
    ItemRecord* box[7] = {};
    for (std::int16_t p = 1; p <= 6; p++) box[p] = BoxOnPage(p);
    const std::int32_t live = CountLiveItems();
    auto order = [&] {
        std::string text;
        for (std::int16_t p = 1; p <= 6; p++) text += std::to_string(PageOf(box[p]));
        return text;
    };
    // Pages 3 and 4 after page 1: 3 stays in its spread, 4 follows it.
    ASSERT_TRUE(MovePages(3, 4, 1, 0));
    ExpectConsistent();
    EXPECT_EQ(order(), "142356");  // page of box 1, box 2, ...
    EXPECT_EQ(Pages(), 6);
    EXPECT_EQ(CountLiveItems() - CountViewSpreads(), live - 2);
    // Now 1 3 4 2 5 6: pages 4 and 5 (boxes 2 and 5) after page 6 (box 6),
    // the range ending in the target's spread.
    ASSERT_TRUE(MovePages(4, 5, 6, 0));
    ExpectConsistent();
    EXPECT_EQ(order(), "152364");
    EXPECT_EQ(Pages(), 6);
}

}  // namespace

namespace {

// Whatever allocation fails, an insertion or a move that reports failure
// leaves no placeholder pages and no page out of its order.
TEST_F(PageOperationsTest, InsertionsAndMovesThatRunOutOfMemoryLeaveNoPagesBehind) {
    struct Step {
        const char* name;
        bool (*run)();
    };
    const Step steps[] = {
        {"insert carrying pages on", [] { return InsertPages(1, 2, 0, nullptr); }},
        {"insert into new spreads", [] { return InsertPages(1, 3, kInsertNewSpreads, nullptr); }},
        {"move to another spread", [] { return MovePages(4, 4, 1, 0); }},
        {"move partly within the target spread", [] { return MovePages(3, 4, 1, 0); }},
    };
    for (const Step& step : steps) {
        // [1 2 3] [4], a box on each page.
        ASSERT_GE(NewDocument(false, false, nullptr, Pt(300), Pt(400)), 0);
        ASSERT_TRUE(InsertPages(1, 2, kInsertIntoAnchorSpread, nullptr));
        ASSERT_TRUE(InsertPages(3, 1, 0, nullptr));
        ItemRecord* box[5] = {};
        for (std::int16_t p = 1; p <= 4; p++) box[p] = BoxOnPage(p);
        auto order = [&] {
            std::string text;
            for (std::int16_t p = 1; p <= 4; p++) text += std::to_string(PageOf(box[p]));
            return text + "/" + SpreadShape();
        };
        const std::string before = order();
        ASSERT_EQ(before, "1234/3,1");
        bool failedOnce = false;
        for (int successes = 0; successes < 300; successes++) {
            FailAllocationsAfter(successes, -1);
            const bool done = step.run();
            FailAllocationsAfter(0, 0);
            ExpectConsistent();
            if (done) break;
            failedOnce = true;
            ASSERT_EQ(order(), before) << step.name << " after " << successes << " allocations";
        }
        EXPECT_TRUE(failedOnce) << step.name;
    }
}

}  // namespace

namespace {

// The top-level items standing on a page.
std::int32_t CountItemsOnPage(std::int16_t pageNumber) {
    std::int32_t count = 0;
    for (std::int16_t s = 1; s <= CountViewSpreads(); s++) {
        for (ItemRecord* item = GetNextItem(GetSpreadByIndex(s), true); item; item = GetNextItem(item, true)) {
            PageLocation location;
            LocateItemPage(&location, item, true);
            if (item->group == kNoItem && location.pageNumber == pageNumber) count++;
        }
    }
    return count;
}

// Moved and copied pages bring their own items: the empty pages made for
// them take no master items, whatever insertion flags the caller passes.
TEST_F(PageOperationsTest, PagesMovedOrCopiedWithTheMasterFlagGetNoSecondSetOfMasterItems) {
    ASSERT_EQ(NewDocument(false, true), 0);
    ASSERT_TRUE(InsertPages(1, 3, kInsertApplyMaster, nullptr));
    BoxOnPage(4);
    const std::int32_t onFourth = CountItemsOnPage(4);
    ASSERT_GE(onFourth, 2);  // the master's automatic text box and the box
    ASSERT_TRUE(MovePages(4, 4, 1, kInsertIntoAnchorSpread | kInsertApplyMaster));  // page by page
    ExpectConsistent();
    EXPECT_EQ(CountItemsOnPage(2), onFourth);
    const std::int16_t source = CurrentDocumentSlot;
    const std::int16_t target = NewDocument(false, true);
    ASSERT_TRUE(CopyPagesToDocument(source, target, {2}, 1, kInsertApplyMaster));
    SetCurrentDocument(target);
    ExpectConsistent();
    EXPECT_EQ(CountItemsOnPage(2), onFourth);
}

}  // namespace

namespace {

// Whether a copied page was a right-hand one is judged in its own
// document, whatever page width the destination has: a right-hand page
// that lands on the left takes its master's left page.
TEST_F(PageOperationsTest, ARightHandPageCopiedToTheLeftOfWiderPagesTakesTheLeftMasterPage) {
    const std::int16_t source = NewDocument(true, false, nullptr, Pt(300), Pt(400));
    ASSERT_GE(source, 0);
    SpreadRecord* master = GetSpreadListEntry(2);
    ASSERT_EQ(CountSpreadPages(master), 2);
    ASSERT_TRUE(EnterMasterView(3));
    const FixedRect left = GetPageEntry(master, 0)->rect, right = GetPageEntry(master, 1)->rect;
    ItemRecord* onLeft = AddBox(master, kItemPlain, {Pt(60), left.left + Pt(40), Pt(90), left.left + Pt(90)});
    ItemRecord* onRight = AddBox(master, kItemPlain, {Pt(60), right.left + Pt(40), Pt(90), right.left + Pt(90)});
    ASSERT_EQ(LeaveMasterView(), 0);
    ASSERT_EQ(DocumentPage(1)->pageFlags & kPageSideMask, 1) << "page 1 is a right-hand page";
    ASSERT_NE(FindItemByMasterNumber(GetSpreadByIndex(1), onRight->masterItemNumber, -1, 0), nullptr);
    const std::int16_t target = NewDocument(true, false, nullptr, Pt(600), Pt(400));
    ASSERT_GE(target, 0);
    // After page 1 of a facing document: the copy is a left-hand page.
    ASSERT_TRUE(CopyPagesToDocument(source, target, {1}, 1, 0));
    SetCurrentDocument(target);
    ExpectConsistent();
    EXPECT_EQ(DocumentPage(2)->pageFlags & kPageSideMask, 0);
    SpreadRecord* spread = GetSpreadByIndex(2);
    ASSERT_NE(spread, nullptr);
    EXPECT_NE(FindItemByMasterNumber(spread, onLeft->masterItemNumber, -1, 0), nullptr);
}

}  // namespace
