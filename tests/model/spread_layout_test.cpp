#include <cstring>
#include <vector>
#include "model/document_slots.h"
#include "model/page_moves.h"
#include "model/page_numbering.h"
#include "model/spread_layout.h"
#include "model_fixture.h"

namespace {

class SpreadLayoutTest : public ModelTest {
protected:
    // A facing document whose pages 2.. each stand alone, left of the spine.
    void MakeFacingPages(int pages) {
        ASSERT_EQ(NewDocument(true), 0);
        for (int i = 1; i < pages; i++) ASSERT_NE(AppendDocumentSpread(), nullptr);
    }
    static std::int32_t ColumnOf(std::int16_t page) {
        PageLocation location;
        return LocatePage(&location, page, true)->column;
    }
    static std::int32_t SpreadOf(std::int16_t page) {
        PageLocation location;
        return LocatePage(&location, page, true)->spreadIndex;
    }
};

TEST_F(SpreadLayoutTest, FacingPagesPairAcrossTheSpine) {
    MakeFacingPages(4);
    SpreadRecord* third = GetSpreadByIndex(3);
    const FixedRect page3 = GetPageEntry(third, 0)->rect;
    ItemRecord* onPage3 = AddBox(third, kItemPlain, {Pt(100), page3.left + Pt(20), Pt(200), page3.left + Pt(80)});
    ReflowPagesIntoSpreads();
    EXPECT_EQ(CurrentDocument->settings.documentSpreadCount, 3);
    EXPECT_EQ(SpreadOf(1), 1);
    EXPECT_EQ(ColumnOf(1), 1);
    EXPECT_EQ(SpreadOf(2), 2);
    EXPECT_EQ(SpreadOf(3), 2);
    EXPECT_EQ(ColumnOf(2), 0);
    EXPECT_EQ(ColumnOf(3), 1);
    EXPECT_EQ(SpreadOf(4), 3);
    EXPECT_EQ(ColumnOf(4), 0);
    // The item went with its page, to the same place on it.
    PageLocation location;
    LocateItemPage(&location, onPage3, true);
    EXPECT_EQ(location.pageNumber, 3);
    EXPECT_EQ(onPage3->geometry.box.left - DocumentPage(3)->rect.left, Pt(20));
    // Right-hand pages take the right-hand page of their facing master.
    EXPECT_EQ(DocumentPage(3)->pageFlags & kPageSideMask, kPageRightMaster);
    EXPECT_EQ(DocumentPage(2)->pageFlags & kPageSideMask, 0);
    ExpectConsistent();
}

TEST_F(SpreadLayoutTest, ASectionStartingOnAnEvenNumberStaysOnTheLeft) {
    MakeFacingPages(1);
    PageEntry* first = DocumentPage(1);
    first->numberFormat = 1;
    first->sectionNumber = 2;
    RenumberPages();
    // Page 1 was moved right for section page 1 when the document was made;
    // with an even number it goes back to the left.
    ASSERT_EQ(ColumnOf(1), 1);
    ReflowPagesIntoSpreads();
    EXPECT_EQ(ColumnOf(1), 0);
    ExpectConsistent();
}

TEST_F(SpreadLayoutTest, ReflowDoesNothingInASingleSidedDocument) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_NE(AppendDocumentSpread(), nullptr);
    ReflowPagesIntoSpreads();
    NumberSpreadGroups();
    EXPECT_EQ(CurrentDocument->settings.documentSpreadCount, 2);
    EXPECT_EQ(CurrentDocument->settings.facing, 0);
    EXPECT_EQ(DocumentPage(2)->spreadGroup, 0);
    ExpectConsistent();
}

TEST_F(SpreadLayoutTest, SplittingAndRehomingKeepEveryItemOnOneSpread) {
    MakeFacingPages(3);
    ReflowPagesIntoSpreads();
    ASSERT_EQ(SpreadOf(3), 2);
    SpreadRecord* pair = GetSpreadByIndex(2);
    ItemRecord* pasteboard = AddBox(pair, kItemPlain, {Pt(100), Pt(5), Pt(150), Pt(40)});
    PageLocation location;
    LocatePage(&location, 2, true);
    ASSERT_TRUE(SplitSpread(location, pair, true));
    EXPECT_EQ(CurrentDocument->settings.documentSpreadCount, 3);
    EXPECT_EQ(SpreadOf(3), 3);
    ExpectConsistent();
    const std::int32_t live = CountLiveItems();
    RehomePasteboardItems(2, 2, true);
    EXPECT_EQ(CurrentDocument->settings.documentSpreadCount, 2);
    EXPECT_EQ(pasteboard->spread, RefOf(GetSpreadByIndex(2)));
    EXPECT_EQ(CountLiveItems(), live - 1) << "only the spread goes";
    ExpectConsistent();
    // Without keep, the pasteboard items go with their spread.
    ItemRecord* doomed = AddBox(GetSpreadByIndex(2), kItemPlain, {Pt(100), Pt(5), Pt(150), Pt(40)});
    ASSERT_NE(doomed, nullptr);
    const std::int32_t before = CountLiveItems();
    RehomePasteboardItems(2, 2, false);
    EXPECT_EQ(CurrentDocument->settings.documentSpreadCount, 1);
    EXPECT_EQ(CountLiveItems(), before - 3) << "the spread, the box rehomed onto it before and the new box";
    ExpectConsistent();
}

// A page moved past a spread's end leaves new pages between, not blanks.
TEST_F(SpreadLayoutTest, EntriesAddedBeforeAMovedPageAreNewPages) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_NE(AppendDocumentSpread(), nullptr);
    ASSERT_TRUE(MovePageToSpread(GetSpreadByIndex(2), GetSpreadByIndex(1), 0, 2));
    const PageEntry* between = GetPageEntry(GetSpreadByIndex(1), 1);
    ASSERT_NE(between, nullptr);
    const DocumentSettings& settings = CurrentDocument->settings;
    EXPECT_NE(between->guides, kNoHandle);
    EXPECT_EQ(between->topMargin, settings.margins[0]);
    EXPECT_EQ(between->outsideMargin, settings.margins[3]);
    EXPECT_EQ(between->columns, settings.columns);
    EXPECT_EQ(between->gutter, settings.gutter);
    EXPECT_EQ(between->rect.left, GetPageEntry(GetSpreadByIndex(1), 0)->rect.left + settings.pageSize[0]);
}

TEST_F(SpreadLayoutTest, TurningFacingPagesOnAndOffRelaysTheSpreads) {
    ASSERT_EQ(NewDocument(false), 0);
    for (int i = 0; i < 2; i++) ASSERT_NE(AppendDocumentSpread(), nullptr);
    const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
    const Fixed width = CurrentDocument->settings.pageSize[0];
    const Fixed height = CurrentDocument->settings.pageSize[1];
    ApplyDocumentSetup(false, nullptr, height, width, margins, true, 1, Pt(12), false, 1);
    EXPECT_EQ(CurrentDocument->settings.layoutFlags & kLayoutFacingPages, kLayoutFacingPages);
    EXPECT_EQ(ColumnOf(1), 1);
    EXPECT_EQ(SpreadOf(2), SpreadOf(3));
    ExpectConsistent();
    ApplyDocumentSetup(false, nullptr, height, width, margins, false, 1, Pt(12), false, 1);
    EXPECT_EQ(CurrentDocument->settings.facing, 0);
    EXPECT_EQ(ColumnOf(1), 0);
    ExpectConsistent();
}

TEST_F(SpreadLayoutTest, AnItemFarOnThePasteboardIsPulledBackWhenItNarrows) {
    ASSERT_EQ(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const Fixed edge = CurrentDocument->settings.spreadWidth - Pt(2.5);
    ItemRecord* far = AddBox(spread, kItemPlain, {Pt(100), edge + Pt(500), Pt(150), edge + Pt(560)});
    // Narrower pages give a narrower pasteboard.
    const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
    ApplyDocumentSetup(false, nullptr, Pt(792), Pt(400), margins, false, 1, Pt(12), false, 1);
    ASSERT_TRUE(RelayoutPasteboard(0, 0, 0));
    const Fixed newEdge = CurrentDocument->settings.spreadWidth - Pt(2.5);
    EXPECT_EQ(far->geometry.box.left, newEdge - Pt(10));
    ExpectConsistent();
}

// An item left of a spread's first page stands in a column below 0: pages
// making room to the right leave it where it is, pages closing a gap
// towards the spine from the left take it along.
TEST_F(SpreadLayoutTest, ItemsLeftOfTheFirstPageFollowOnlyTheLeftmostPages) {
    ASSERT_EQ(NewDocument(true), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    ItemRecord* left = AddBox(spread, kItemPlain, {Pt(100), page.left - Pt(700), Pt(150), page.left - Pt(640)});
    const Fixed before = left->geometry.box.left;
    PageLocation first;
    LocatePage(&first, 1, true);
    ShiftPagesInSpread(spread, first, 0, Pt(50), 1, 0);  // items in columns from page 1's on
    EXPECT_EQ(left->geometry.box.left, before);
    ShiftPagesInSpread(spread, first, 0, Pt(50), 0, 1);  // facing: items on the far side of page 1
    EXPECT_EQ(left->geometry.box.left, before);
    first.column = 0;  // a left-hand page: what lies further left goes with it
    ShiftPagesInSpread(spread, first, 0, Pt(50), 0, 1);
    EXPECT_EQ(left->geometry.box.left, before + Pt(50));
}

}  // namespace

#include "model/item_invalidation.h"
#include "model/page_refresh.h"

namespace {

// Text that runs around an item is recomposed when the item moves sideways
// with its page, where it stood and where it goes.
TEST_F(SpreadLayoutTest, MovingARunaroundItemSidewaysRewrapsTheTextBehindIt) {
    ASSERT_EQ(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    ItemRecord* item = AddBox(spread, kItemPlain, {Pt(100), page.left + Pt(50), Pt(150), page.left + Pt(100)});
    item->runaroundType = 1;
    TextBoxRecord* behind = AddStoryBox(spread, {Pt(80), page.left + Pt(20), Pt(300), page.left + Pt(300)}, item);
    behind->recomposeState = 0;
    MoveItemHorizontally(item, Pt(30));
    EXPECT_EQ(item->geometry.box.left, page.left + Pt(80));
    EXPECT_EQ(behind->recomposeState, kRecomposeWhole);
    ExpectConsistent();
}

// Pages placed as a block carry the group word 0xFFFF: the first of them
// never joins the spread before it.
TEST_F(SpreadLayoutTest, PagesPlacedAsABlockAreNotPairedWithTheSpreadBefore) {
    MakeFacingPages(3);
    DocumentPage(2)->spreadGroup = 0xFFFF;
    DocumentPage(3)->spreadGroup = 0xFFFF;
    ReflowPagesIntoSpreads();
    EXPECT_EQ(CurrentDocument->settings.documentSpreadCount, 3);
    EXPECT_NE(SpreadOf(2), SpreadOf(3));
    ExpectConsistent();
}

bool EveryDocumentIsALibrary(std::int16_t) { return true; }

TEST_F(SpreadLayoutTest, ALibraryIsNeverRepaired) {
    MakeFacingPages(3);
    const SpreadLayoutHooks saved = GetSpreadLayoutHooks();
    SpreadLayoutHooks hooks = saved;
    hooks.isLibrarySlot = EveryDocumentIsALibrary;
    SetSpreadLayoutHooks(hooks);
    ReflowPagesIntoSpreads();
    SetSpreadLayoutHooks(saved);
    EXPECT_EQ(CurrentDocument->settings.documentSpreadCount, 3);
    EXPECT_EQ(SpreadOf(3), 3);
    ReflowPagesIntoSpreads();
    EXPECT_EQ(SpreadOf(3), SpreadOf(2));
}

// The same through the slot's print record, which the table starts zeroed
// and a newly claimed slot clears.
TEST_F(SpreadLayoutTest, ASlotWhosePrintRecordHoldsALibraryIsNeverRepaired) {
    for (std::int16_t slot = 0; slot < kDocumentSlotCount; slot++) {
        const PrintSlotRecord* record = GetPrintSlotRecord(slot);
        ASSERT_NE(record, nullptr);
        const std::vector<std::uint8_t> zero(sizeof *record, 0);
        EXPECT_EQ(std::memcmp(record, zero.data(), sizeof *record), 0) << slot;
    }
    EXPECT_EQ(GetPrintSlotRecord(kDocumentSlotCount), nullptr);
    MakeFacingPages(3);
    MarkLibrarySlot(CurrentDocumentSlot, 0x1234);
    ReflowPagesIntoSpreads();
    EXPECT_EQ(SpreadOf(3), 3);
    MarkLibrarySlot(CurrentDocumentSlot, 0);
    ReflowPagesIntoSpreads();
    EXPECT_EQ(SpreadOf(3), SpreadOf(2));
    // A slot claimed again starts with a cleared record.
    const std::int16_t slot = CurrentDocumentSlot;
    MarkLibrarySlot(slot, 0x1234);
    DisposeDocument(CurrentDocument);
    ASSERT_EQ(CreateHiddenDocumentWindow(slot, "again"), 0);
    EXPECT_FALSE(IsLibrarySlot(slot));
}

// Pages of 612 pt fit five columns: moving page 1 five columns further right
// is refused and leaves the page and its items where they were.
TEST_F(SpreadLayoutTest, AShiftThePasteboardCannotTakeMovesNothing) {
    ASSERT_EQ(NewDocument(true), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    ItemRecord* item = AddBox(spread, kItemPlain, {Pt(100), page.left + Pt(20), Pt(150), page.left + Pt(80)});
    const Fixed width = CurrentDocument->settings.spreadWidth;
    PageLocation location;
    LocatePage(&location, 1, true);
    const bool moved = ShiftSpreadItems(spread, location, 5 * Pt(612), 1, 1);
    EXPECT_EQ(GetPageEntry(spread, 0)->rect.left, page.left);
    EXPECT_EQ(item->geometry.box.left, page.left + Pt(20));
    EXPECT_EQ(CurrentDocument->settings.spreadWidth, width);
    EXPECT_FALSE(moved);
    ExpectConsistent();
}

Fixed gZeroPointSet[2] = {-1, -1};
void NoteZeroPoint(Fixed point[2]) {
    gZeroPointSet[0] = point[0];
    gZeroPointSet[1] = point[1];
}
int gViewRedraws = 0;

// A narrower horizontal offset moves every spread's contents left: a
// zero point that stood at the old offset follows it through the rulers'
// setter, and the view scrolls with the spread it shows and is redrawn.
TEST_F(SpreadLayoutTest, ANewOffsetCarriesTheZeroPointAndTheViewAlong) {
    ASSERT_EQ(NewDocument(false), 0);
    DocumentSettings& settings = CurrentDocument->settings;
    const Fixed h = settings.pageOffset[0];
    settings.pageOffset[0] = h + Pt(50);  // the offset the pages were laid out for
    settings.displayFlags |= kDisplaySpreadRulers;
    settings.zeroPoint[0] = Pt(7);
    settings.zeroPoint[1] = h + Pt(50);
    settings.viewScale = kFixedOne;
    CurrentDocument->scrollH = 200;
    const Fixed pageLeft = GetPageEntry(GetSpreadByIndex(1), 0)->rect.left;
    const SpreadLayoutHooks saved = GetSpreadLayoutHooks();
    SpreadLayoutHooks hooks = saved;
    hooks.setRulerZeroPoint = NoteZeroPoint;
    SetSpreadLayoutHooks(hooks);
    const PageRefreshHooks savedRefresh = GetPageRefreshHooks();
    PageRefreshHooks refresh = savedRefresh;
    refresh.invalidateView = [] { gViewRedraws++; };
    SetPageRefreshHooks(refresh);
    gViewRedraws = 0;
    const bool laid = RelayoutPasteboard(0, 0, 0);
    SetSpreadLayoutHooks(saved);
    SetPageRefreshHooks(savedRefresh);
    ASSERT_TRUE(laid);
    EXPECT_EQ(settings.pageOffset[0], h);
    EXPECT_EQ(GetPageEntry(GetSpreadByIndex(1), 0)->rect.left, pageLeft - Pt(50));
    EXPECT_EQ(gZeroPointSet[0], Pt(7));
    EXPECT_EQ(gZeroPointSet[1], h);
    EXPECT_EQ(CurrentDocument->scrollH, 150);
    EXPECT_EQ(gViewRedraws, 1);
}

}  // namespace

namespace {

// A copied page entry owns its guide list; when no copy can be had it goes
// without rather than share the source's (which both would free).
TEST_F(SpreadLayoutTest, ACopiedPageEntryNeverSharesTheSourcesGuides) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_NE(AppendDocumentSpread(), nullptr);
    PageEntry* source = DocumentPage(1);
    ASSERT_NE(source->guides, kNoHandle);
    FailAllocationsAfter(0);
    CopyPageEntry(GetSpreadByIndex(1), GetSpreadByIndex(2), 0, 0, 0);
    StopFailingAllocations();
    EXPECT_NE(DocumentPage(2)->guides, source->guides);
    CopyPageEntry(GetSpreadByIndex(1), GetSpreadByIndex(2), 0, 0, 0);
    EXPECT_NE(DocumentPage(2)->guides, kNoHandle);
    EXPECT_NE(DocumentPage(2)->guides, source->guides);
}

std::vector<ShortRect> gAreas;

// Pages that make room repaint from the located page to the spread's last
// page, where they will stand, with their edges and shadows.
TEST_F(SpreadLayoutTest, PagesThatMakeRoomRepaintWhereTheyGo) {
    ASSERT_EQ(NewDocument(false), 0);
    CurrentDocument->settings.viewScale = kFixedOne;
    ScreenInvalidationHooks hooks;
    hooks.isSpreadInView = [](std::int16_t) { return true; };
    hooks.invalidateArea = [](std::int16_t, const ShortRect& area) { gAreas.push_back(area); };
    SetScreenInvalidationHooks(hooks);
    gAreas.clear();
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    PageLocation first;
    LocatePage(&first, 1, true);
    ShiftPagesInSpread(spread, first, 0, Pt(50), 1, 0);
    SetScreenInvalidationHooks({});
    ASSERT_EQ(gAreas.size(), 1u);
    const ShortRect r = gAreas[0];
    EXPECT_EQ(r.left, ((page.left + Pt(50)) >> 16) + 1);
    EXPECT_EQ(r.top, ((page.top) >> 16) + 1);
    EXPECT_EQ(r.right, ((page.right + Pt(50)) >> 16) + 1 + 1 + 3);
    EXPECT_EQ(r.bottom, ((page.bottom) >> 16) + 1 + 1 + 3);
}

}  // namespace
