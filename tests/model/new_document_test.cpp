#include <string>

#include "model/document_slots.h"
#include "model/item_list.h"
#include "model/master_pages.h"
#include "model/page_numbering.h"
#include "model_fixture.h"

namespace {

using NewDocumentTest = ModelTest;

std::int32_t PagesOfMaster(int master) { return CountSpreadPages(GetSpreadListEntry(master - 1)); }
std::int32_t DocumentPageColumns() { return GetPageEntry(GetSpreadByIndex(1), 0)->columns; }

TEST_F(NewDocumentTest, SingleSidedDocumentHasMastersOfOneTwoOnePages) {
    ASSERT_EQ(NewDocument(false), 0);
    const DocumentSettings& s = CurrentDocument->settings;
    EXPECT_EQ(s.masterSpreadCount, 3);
    EXPECT_EQ(s.masterPageCount, 4);
    EXPECT_EQ(s.documentSpreadCount, 1);
    EXPECT_EQ(s.facing, 0);
    EXPECT_EQ(PagesOfMaster(1), 1);
    EXPECT_EQ(PagesOfMaster(2), 2);
    EXPECT_EQ(PagesOfMaster(3), 1);
    EXPECT_EQ(GetLastPageNumber(), 1);
    EXPECT_EQ(s.documentVersion, 10);
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
    EXPECT_EQ(OpenDocumentWindowCount, 2);
    // Margins entered as 36 pt are stored as 36.5 pt.
    EXPECT_EQ(s.margins[0], Pt(36.5));
    EXPECT_EQ(GetPageEntry(GetSpreadByIndex(1), 0)->insideMargin, Pt(36.5));
    EXPECT_EQ(GetPageEntry(GetSpreadByIndex(1), 0)->master, 3);
    ExpectConsistent();
}

TEST_F(NewDocumentTest, FacingDocumentHasMastersOfOneTwoTwoPagesAndPageOneOnTheRight) {
    ASSERT_EQ(NewDocument(true), 0);
    const DocumentSettings& s = CurrentDocument->settings;
    EXPECT_EQ(s.masterPageCount, 5);
    EXPECT_EQ(s.facing, 1);
    EXPECT_EQ(PagesOfMaster(1), 1);
    EXPECT_EQ(PagesOfMaster(2), 2);
    EXPECT_EQ(PagesOfMaster(3), 2);
    PageLocation location;
    LocatePage(&location, 1, false);
    EXPECT_EQ(location.column, 1);  // right of the spine: section page 1 is odd
    EXPECT_EQ(GetPageEntry(GetSpreadByIndex(1), 0)->pageFlags & kPageSideMask, kPageRightMaster);
    ExpectConsistent();
}

TEST_F(NewDocumentTest, DefaultNamesCountUpAndAGivenNameDoesNotAdvanceTheCounter) {
    ASSERT_EQ(NewDocument(false), 0);
    EXPECT_STREQ(GetDocumentWindowName(0), "Document1");
    ASSERT_EQ(NewDocument(false, false, "Brochure"), 1);
    EXPECT_STREQ(GetDocumentWindowName(1), "Brochure");
    ASSERT_EQ(NewDocument(false), 2);
    EXPECT_STREQ(GetDocumentWindowName(2), "Document2");
    EXPECT_EQ(OpenDocumentWindowCount, 4);
    EXPECT_EQ(GetDocumentWindowWord(2), 2 | 0x100);
}

TEST_F(NewDocumentTest, AutomaticTextBoxesSitInsideTheMarginsOfMasterAAndPageOne) {
    ASSERT_EQ(NewDocument(false, true), 0);
    // The blank masters have none; master A and page 1 have one each.
    EXPECT_EQ(ItemAt(GetSpreadListEntry(0)->next), nullptr);
    EXPECT_EQ(ItemAt(GetSpreadListEntry(1)->next), nullptr);
    auto* masterBox = AsTextBox(ItemAt(GetSpreadListEntry(2)->next));
    ASSERT_NE(masterBox, nullptr);
    auto* boxes = DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes);
    EXPECT_EQ(boxes[3], RefOf(masterBox));  // master page 4: the page of master A
    auto* pageBox = AsTextBox(GetSpreadFirstItem(1, true));
    ASSERT_NE(pageBox, nullptr);
    const PageEntry* page = GetPageEntry(GetSpreadByIndex(1), 0);
    const FixedRect& r = pageBox->geometry.box;
    EXPECT_EQ(r.top, page->rect.top + Pt(36) + Pt(1));
    EXPECT_EQ(r.left, page->rect.left + Pt(36) + Pt(1));
    EXPECT_EQ(r.right, page->rect.right - Pt(36) + Pt(1));
    EXPECT_EQ(pageBox->runaroundType, 1);
    EXPECT_NE(pageBox->content, kNoHandle);  // its story
    EXPECT_EQ(pageBox->masterItemNumber, 1);
    ExpectConsistent();
}

TEST_F(NewDocumentTest, SpreadsArePlacedByTheComputedPasteboard) {
    ASSERT_EQ(NewDocument(false), 0);
    const DocumentSettings& s = CurrentDocument->settings;
    // A pasteboard of one page width beside the page, 36 pt above and below.
    EXPECT_EQ(s.pageOffset[0], Pt(612));
    EXPECT_EQ(s.pageOffset[1], Pt(36));
    EXPECT_EQ(s.spreadWidth, Pt(612 * 3 + 2.5));
    EXPECT_EQ(s.spreadHeight, Pt(792 + 72 + 2.5));
    EXPECT_EQ(s.zeroPoint[0], s.pageOffset[1]);
    EXPECT_EQ(s.zeroPoint[1], s.pageOffset[0]);
    const PageEntry* page = GetPageEntry(GetSpreadByIndex(1), 0);
    EXPECT_EQ(page->rect, (FixedRect{Pt(36), Pt(612), Pt(36 + 792), Pt(1224)}));
}

TEST_F(NewDocumentTest, ClosingADocumentFreesItsSlotAndItsItems) {
    const std::int32_t before = CountLiveItems();
    ASSERT_EQ(NewDocument(true, true), 0);
    EXPECT_GT(CountLiveItems(), before);
    DisposeDocument(GetDocumentRecord(0));
    EXPECT_EQ(CountLiveItems(), before);
    EXPECT_FALSE(IsDocumentSlotInUse(0));
    EXPECT_EQ(OpenDocumentWindowCount, 1);
    ASSERT_EQ(NewDocument(false), 0);  // the lowest free slot again
}

TEST_F(NewDocumentTest, TheTwentySixthDocumentIsRefused) {
    for (int i = 0; i < 25; i++) ASSERT_EQ(NewDocument(false), i);
    EXPECT_EQ(NewDocument(false), -1);
    EXPECT_EQ(OpenDocumentWindowCount, 26);
}

TEST_F(NewDocumentTest, ChangeFlags) {
    ASSERT_EQ(NewDocument(false), 0);
    MarkDocumentModified();
    MarkDocumentChangedNoPrompt();
    EXPECT_EQ(CurrentDocument->changeFlags, 3);
    CurrentDocument->changeFlags = 0;
    MarkDocumentChangedNoPrompt();
    EXPECT_EQ(CurrentDocument->changeFlags, 1);
    MarkDocumentModified();
    EXPECT_EQ(CurrentDocument->changeFlags, 3);
}

}  // namespace

namespace {

TEST_F(NewDocumentTest, RunningOutOfMemoryAnywhereLeavesNoDocumentAndNoLeaks) {
    const AnsweredAlerts alerts;
    const std::int32_t items = CountLiveItems();
    const std::int32_t handles = CountLiveHandles();
    bool made = false;
    for (std::int64_t successes = 0; successes < 400 && !made; successes++) {
        FailAllocationsAfter(successes);
        const std::int16_t slot = NewDocument(true, true);
        StopFailingAllocations();
        if (slot >= 0) {
            made = true;
            ExpectConsistent();
            DisposeDocument(GetDocumentRecord(slot));
        }
        ASSERT_EQ(OpenDocumentWindowCount, 1) << successes;
        ASSERT_FALSE(IsDocumentSlotInUse(0)) << successes;
        ASSERT_EQ(CountLiveItems(), items) << successes;
        ASSERT_EQ(CountLiveHandles(), handles) << successes;
    }
    EXPECT_TRUE(made);
}

}  // namespace

namespace {

TEST_F(NewDocumentTest, ANewDocumentTakesTheLowestFreeSlot) {
    for (int i = 0; i < 6; i++) ASSERT_EQ(NewDocument(false), i);
    DisposeDocument(GetDocumentRecord(3));
    HiddenDocumentMode = true;
    EXPECT_EQ(NewDocument(false), 3);
    HiddenDocumentMode = false;
    EXPECT_EQ(CurrentDocumentSlot, 3);
    EXPECT_EQ(CurrentDocument, GetDocumentRecord(3));
    EXPECT_EQ(GetDocumentSlot(ClipboardDocument), kClipboardDocumentSlot);
}

TEST_F(NewDocumentTest, MasterGuidesChangeTheColumnsAndMarginsOfTheShownMaster) {
    ASSERT_EQ(NewDocument(true), 0);
    CurrentDocument->masterView = 1;
    CurrentDocument->currentSpread = 3;
    const Fixed margins[4] = {Pt(50), Pt(50), Pt(30), Pt(40)};
    MasterGuidesMode = true;
    const DocumentSettings& s = CurrentDocument->settings;
    ApplyDocumentSetup(false, nullptr, s.pageSize[1], s.pageSize[0], margins, true, 3, Pt(10), false, 1);
    MasterGuidesMode = false;
    for (int i = 0; i < 2; i++) {
        const PageEntry* page = GetPageEntry(GetSpreadByIndex(3), i);
        EXPECT_EQ(page->columns, 3);
        EXPECT_EQ(page->gutter, Pt(10));
        EXPECT_EQ(page->topMargin, Pt(50.5));
        EXPECT_EQ(page->outsideMargin, Pt(40.5));
    }
    // The pages of the document keep their own guides.
    CurrentDocument->masterView = 0;
    EXPECT_EQ(DocumentPageColumns(), 1);
    EXPECT_EQ(CurrentDocument->changeFlags, 3);
}

}  // namespace
