#include <string>
#include <vector>

#include "model/item_list.h"
#include "model/page_operations.h"
#include "model_fixture.h"
#include "platform/memory.h"
#include "tests/callback_subscriber.h"

namespace {

constexpr std::uint16_t kJoin = kInsertIntoAnchorSpread | kInsertNoRepair;

class FacingSpreadInsertionTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        test_callbacks::StopHost();
    }

    // Pages of 300 pt, so that a spread of three pages fits: pages 1 to 3
    // in one spread at columns 0, 1 and 2, page 4 alone in the next, left
    // of the spine. The spine stands at column 1 or, with the first two
    // pages left of it, at column 2.
    void MakeThreePageSpread(std::int32_t spine) {
        ASSERT_EQ(NewDocument(true, false, nullptr, Pt(300), Pt(400)), 0);
        ASSERT_TRUE(InsertPages(0, 1, kJoin | kInsertBefore | kInsertLeftwards, nullptr));
        if (spine == 1) {
            ASSERT_TRUE(InsertPages(2, 1, kJoin, nullptr));
        } else {
            ASSERT_TRUE(InsertPages(0, 1, kJoin | kInsertBefore | kInsertLeftwards, nullptr));
        }
        ASSERT_TRUE(InsertPages(3, 1, kInsertNoRepair, nullptr));
        ASSERT_EQ(CurrentDocument->settings.facing, spine);
        ASSERT_EQ(Layout(), spine == 1 ? "0,1,2|0" : "0,1,2|1");
        ExpectConsistent();
    }

    // The columns of every spread's pages, as "0,1,2|1".
    static std::string Layout() {
        std::string text;
        for (std::int16_t s = 1; s <= CountViewSpreads(); s++) {
            if (s > 1) text += '|';
            SpreadRecord* spread = GetSpreadByIndex(s);
            for (std::int16_t i = 0; i < CountSpreadPages(spread); i++) {
                if (i > 0) text += ',';
                text += std::to_string(PageColumn(GetPageEntry(spread, i)->rect.left));
            }
        }
        return text;
    }

    // A box on each page, 40 pt into it.
    static std::vector<ItemRecord*> BoxOnEveryPage() {
        std::vector<ItemRecord*> boxes;
        for (std::int16_t p = 1; p <= GetLastPageNumber(); p++) {
            PageLocation location;
            LocatePage(&location, p, true);
            SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
            const FixedRect& page = GetPageEntry(spread, location.pageIndex)->rect;
            boxes.push_back(AddBox(spread, kItemPlain,
                                   {page.top + Pt(40), page.left + Pt(40), page.top + Pt(90), page.left + Pt(90)}));
        }
        return boxes;
    }

    static std::int32_t PageOf(ItemRecord* item) {
        PageLocation location;
        LocateItemPage(&location, item, true);
        return location.pageNumber;
    }
};

TEST_F(FacingSpreadInsertionTest, PagesInsertedIntoSpreadsOfThreePagesKeepTheirOrderAndTouchTheSpine) {
    struct Case {
        std::int32_t spine;
        std::int16_t position, count;
        std::uint16_t flags;
        const char* layout;
    } const cases[] = {
        // After a left-hand page, after a right-hand page, before the first page.
        {1, 1, 1, 0, "0,1,2|0|0"},
        {1, 2, 1, 0, "0,1,2|0|0"},
        {1, 0, 1, kInsertBefore, "0,1,2|0|0"},
        {2, 1, 1, 0, "0,1,2|1|1"},
        {2, 2, 1, 0, "0,1,2|1|1"},
        {2, 3, 1, 0, "0,1,2|1|1"},
        // The carried page would stand left of the spine's left column: its spread moves right.
        {2, 0, 1, kInsertBefore, "0,1,2|1|1"},
        // Counts that overflow into several new spreads.
        {1, 1, 4, 0, "0,1,2|0,1,2|0|0"},
        {2, 1, 4, 0, "0,1,2|0,1,2|1|1"},
        {2, 0, 5, kInsertBefore, "0,1,2|0,1,2|0,1|1"},
        // A left-hand page alone has room for one more; the rest pair beside the spine.
        {1, 4, 1, 0, "0,1,2|0,1"},
        {1, 4, 3, 0, "0,1,2|0,1|0,1"},
        {2, 4, 2, 0, "0,1,2|1,2|1"},
        // New spreads of their own split the spread after the anchor, the first a right-hand page.
        {1, 1, 2, kInsertNewSpreads, "0|1|0|0,1|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.spine) + ": " + std::to_string(c.count) + " at " + std::to_string(c.position));
        MakeThreePageSpread(c.spine);
        if (HasFatalFailure()) return;
        const std::vector<ItemRecord*> boxes = BoxOnEveryPage();
        std::vector<Fixed> intoPage;
        for (ItemRecord* box : boxes) intoPage.push_back(box->geometry.box.left - DocumentPage(PageOf(box))->rect.left);
        ASSERT_TRUE(InsertPages(c.position, c.count, c.flags | kInsertNoRepair, nullptr));
        ExpectConsistent();
        EXPECT_EQ(Layout(), c.layout);
        // Every old page follows the new ones with its box, at its place on the page.
        for (std::size_t q = 0; q < boxes.size(); q++) {
            const auto old = static_cast<std::int32_t>(q + 1);
            const std::int32_t now = old > c.position ? old + c.count : old;
            EXPECT_EQ(PageOf(boxes[q]), now) << "page " << old;
            EXPECT_EQ(boxes[q]->geometry.box.left - DocumentPage(static_cast<std::int16_t>(now))->rect.left, intoPage[q]);
        }
        // The new pages are the empty ones, of a block only when placed as one.
        const std::uint16_t group = (c.flags & kInsertNewSpreads) ? kSpreadGroupBlock : 0;
        for (std::int16_t p = static_cast<std::int16_t>(c.position + 1); p <= c.position + c.count; p++) {
            EXPECT_EQ(DocumentPage(p)->spreadGroup, group) << p;
            for (ItemRecord* box : boxes) EXPECT_NE(PageOf(box), p);
        }
        const std::int32_t spine = CurrentDocument->settings.facing;
        for (std::int16_t s = 1; s <= CountViewSpreads(); s++) {
            SpreadRecord* spread = GetSpreadByIndex(s);
            EXPECT_LE(PageColumn(GetPageEntry(spread, 0)->rect.left), spine) << "spread " << s;
            EXPECT_GE(PageColumn(GetPageEntry(spread, CountSpreadPages(spread) - 1)->rect.left), spine - 1) << "spread " << s;
        }
        ShutDownDocumentTable();
        InitDocumentTable();
    }
}

TEST_F(FacingSpreadInsertionTest, PasteboardItemsBesideTheMovingPagesMoveWithThem) {
    MakeThreePageSpread(1);
    if (HasFatalFailure()) return;
    SpreadRecord* spread = GetSpreadByIndex(2);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    // Left of page 4 and right of it, on the pasteboard.
    ItemRecord* left = AddBox(spread, kItemPlain, {Pt(50), page.left - Pt(60), Pt(90), page.left - Pt(20)});
    ItemRecord* right = AddBox(spread, kItemPlain, {Pt(50), page.right + Pt(20), Pt(90), page.right + Pt(60)});
    const Fixed width = CurrentDocument->settings.pageSize[0];
    const Fixed leftBefore = left->geometry.box.left, rightBefore = right->geometry.box.left;
    // A page before page 4 pushes it right; the item right of it goes along, the one left of it stays.
    ASSERT_TRUE(InsertPages(3, 1, kJoin | kInsertBefore, nullptr));
    ExpectConsistent();
    EXPECT_EQ(Layout(), "0,1,2|0,1");
    EXPECT_EQ(left->geometry.box.left, leftBefore);
    EXPECT_EQ(right->geometry.box.left, rightBefore + width);
    EXPECT_EQ(PageOf(right), kRightOfLastPage);
    // Growing leftwards from page 5 moves page 4, new page 4 and the left item left.
    ASSERT_TRUE(InsertPages(4, 1, kJoin | kInsertLeftwards, nullptr));
    ExpectConsistent();
    EXPECT_EQ(GetSpreadByIndex(2), spread);
    EXPECT_EQ(CountSpreadPages(spread), 3);
    EXPECT_EQ(left->geometry.box.right, GetPageEntry(spread, 0)->rect.left - Pt(20));
    EXPECT_EQ(PageOf(right), kRightOfLastPage);
    EXPECT_EQ(DocumentPage(5)->spreadGroup, kSpreadGroupBlock);
}

TEST_F(FacingSpreadInsertionTest, MovedAndCopiedPagesFillPlaceholdersInsideAThreePageSpread) {
    MakeThreePageSpread(1);
    if (HasFatalFailure()) return;
    std::vector<ItemRecord*> boxes = BoxOnEveryPage();
    // Page 4 after page 1: a placeholder joins the spread, pages 2 and 3 move on.
    ASSERT_TRUE(MovePages(4, 4, 1, kInsertNoRepair));
    ExpectConsistent();
    EXPECT_EQ(Layout(), "0,1,2|0");
    EXPECT_EQ(PageOf(boxes[3]), 2);
    EXPECT_EQ(PageOf(boxes[1]), 3);
    EXPECT_EQ(PageOf(boxes[2]), 4);
    EXPECT_EQ(boxes[3]->geometry.box.left - DocumentPage(2)->rect.left, Pt(40));
    // A copy of page 4 after page 1: its copy stands on page 2, the page itself on page 5.
    const std::int32_t items = CountLiveItems();
    ASSERT_TRUE(CopyPagesToDocument(CurrentDocumentSlot, CurrentDocumentSlot, {4}, 1, kInsertNoRepair));
    ExpectConsistent();
    EXPECT_EQ(GetLastPageNumber(), 5);
    EXPECT_EQ(PageOf(boxes[2]), 5);
    EXPECT_EQ(CountLiveItems(), items + 1 + (CountViewSpreads() - 2));
}

// Whatever allocation fails, an insertion that carries pages on and moves
// their spread to the spine either completes or leaves every page in place.
TEST_F(FacingSpreadInsertionTest, CarryingPagesOnWithoutMemoryLeavesTheSpreadsAsTheyWere) {
    bool failedOnce = false;
    for (int successes = 0; successes < 200; successes++) {
        MakeThreePageSpread(2);
        if (HasFatalFailure()) return;
        const std::vector<ItemRecord*> boxes = BoxOnEveryPage();
        FailAllocationsAfter(successes, -1);
        const bool done = InsertPages(0, 1, kInsertBefore | kInsertNoRepair, nullptr);
        FailAllocationsAfter(0, 0);
        ExpectConsistent();
        if (done) {
            EXPECT_EQ(Layout(), "0,1,2|1|1");
            break;
        }
        failedOnce = true;
        ASSERT_EQ(Layout(), "0,1,2|1") << successes;
        for (std::size_t q = 0; q < boxes.size(); q++) ASSERT_EQ(PageOf(boxes[q]), static_cast<std::int32_t>(q + 1));
        ShutDownDocumentTable();
        InitDocumentTable();
    }
    EXPECT_TRUE(failedOnce);
}

TEST_F(FacingSpreadInsertionTest, FreeColumnsOfAWideDocumentAreFilledBeforeTheTailMovesOn) {
    MakeThreePageSpread(2);
    if (HasFatalFailure()) return;
    // Page 4's spread grows to four pages: the pasteboard has five columns.
    ASSERT_TRUE(InsertPages(4, 3, kJoin, nullptr));
    ASSERT_EQ(Layout(), "0,1,2|1,2,3,4");
    ASSERT_EQ(GetSpreadColumnCount(), 5);
    const std::vector<ItemRecord*> boxes = BoxOnEveryPage();
    // Three pages after page 1: two free columns, so page 2 stays in its
    // spread and page 3 moves on into a new spread beside the spine.
    ASSERT_TRUE(InsertPages(1, 3, kInsertNoRepair, nullptr));
    ExpectConsistent();
    EXPECT_EQ(Layout(), "0,1,2,3,4|1|1,2,3,4");
    EXPECT_EQ(PageOf(boxes[1]), 5);
    EXPECT_EQ(PageOf(boxes[2]), 6);
    EXPECT_EQ(boxes[2]->spread, RefOf(GetSpreadByIndex(2)));
    EXPECT_EQ(boxes[2]->geometry.box.left - DocumentPage(6)->rect.left, Pt(40));
}

}  // namespace
