#include <cstring>
#include <string>
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/master_pages.h"
#include "model/page_numbering.h"
#include "model/spread_layout.h"
#include "model_fixture.h"
#include "text/special_text.h"

namespace {

class PagesTest : public ModelTest {
protected:
    void MakePages(bool facing, int pages) {
        ASSERT_EQ(NewDocument(facing), 0);
        for (int i = 1; i < pages; i++) ASSERT_NE(AppendDocumentSpread(), nullptr);
        ASSERT_EQ(GetLastPageNumber(), pages);
    }
};

TEST_F(PagesTest, LocatePageAtTheEdges) {
    MakePages(false, 6);
    PageLocation location;
    LocatePage(&location, -5, false);
    EXPECT_EQ(location.pageNumber, 5);
    EXPECT_EQ(location.spreadIndex, 5);
    EXPECT_EQ(location.pageIndex, 0);
    LocatePage(&location, 0, false);
    EXPECT_EQ(location.spreadIndex | location.column | location.pageIndex | location.pageNumber |
                  location.sectionNumber,
              0);
    LocatePage(&location, 7, false);
    EXPECT_EQ(location.spreadIndex, kOnNoPage);
    EXPECT_EQ(location.pageNumber, kOnNoPage);
    EXPECT_EQ(location.sectionNumber, kOnNoPage);
    for (std::int16_t p = 1; p <= 6; p++) EXPECT_EQ(LocatePage(&location, p, false)->pageNumber, p);
    // The last page leaves out a temporary last spread.
    CurrentDocument->masterViewState = 1;
    EXPECT_EQ(GetLastPageNumber(), 5);
    EXPECT_EQ(GetViewLastPageNumber(), 6);
    CurrentDocument->masterViewState = 0;
    ExpectConsistent();
}

TEST_F(PagesTest, MasterViewIndexesTheMasterSpreads) {
    MakePages(false, 2);
    CurrentDocument->masterView = 1;
    EXPECT_EQ(CountViewSpreads(), 3);
    EXPECT_EQ(GetSpreadByIndex(1), GetSpreadListEntry(0));
    EXPECT_EQ(GetViewLastPageNumber(), 4);  // master pages 1 to 4
    PageLocation location;
    EXPECT_EQ(LocatePage(&location, 2, true)->spreadIndex, 2);  // still the document pages
    EXPECT_EQ(LocatePage(&location, 4, false)->spreadIndex, 3);  // master page 4: master A
    CurrentDocument->masterView = 0;
    EXPECT_EQ(GetSpreadByIndex(1), GetSpreadListEntry(3));
    EXPECT_EQ(GetItemSpreadIndex(GetSpreadListEntry(3)), 1);
}

TEST_F(PagesTest, LabelsFollowSectionsPrefixesAndFormats) {
    MakePages(false, 9);
    EXPECT_EQ(GetPageNumberText(3), "3");
    StartSection(5, "A-", 3, 4);
    EXPECT_EQ(GetPageNumberText(4), "4");
    EXPECT_EQ(GetPageNumberText(5), "A-iv");
    EXPECT_EQ(GetPageNumberText(6), "A-v");
    EXPECT_EQ(GetPageNumberText(7), "A-vi");
    StartSection(8, "", 1, 1);
    EXPECT_EQ(GetPageNumberText(8), "1");
    EXPECT_EQ(GetPageNumberText(9), "2");
    EXPECT_EQ(GetPageNumberText(7), "A-vi");
    // Masters count 0, 1, 2 ... whatever the sections.
    EXPECT_EQ(GetPageEntry(GetSpreadListEntry(0), 0)->sectionNumber, 0);
    EXPECT_EQ(GetPageEntry(GetSpreadListEntry(1), 1)->sectionNumber, 2);
    // A page that no longer starts a section continues the one before.
    DocumentPage(8)->numberFormat = 0;
    RenumberPages();
    EXPECT_EQ(GetPageNumberText(8), "A-vii");
    ExpectConsistent();
}

// Under the document's page-number display flag a page is named by its
// absolute number, which the page fields read back with the same "+".
TEST_F(PagesTest, TheDisplayFlagNamesPagesByAbsoluteNumber) {
    MakePages(false, 6);
    StartSection(3, "A-", 3, 4);
    SetPageNumberDisplayFlag(true);
    EXPECT_TRUE(GetPageNumberDisplayFlag());
    EXPECT_EQ(GetPageNumberText(2), "+2");
    EXPECT_EQ(GetPageNumberText(4), "+4") << "not its section's A-v";
    EXPECT_EQ(GetPageNumberText(7), "") << "no such page";
    SetPageNumberDisplayFlag(false);
    EXPECT_EQ(GetPageNumberText(4), "A-v");
}

// Renumbering from a spread carries on from the one before it: whichever
// spread it starts at, every spread and page ends as a full pass leaves it,
// across section starts and the pages that continue them.
TEST_F(PagesTest, RenumberingFromASpreadMatchesAFullPass) {
    for (const bool facing : {false, true}) {
        SCOPED_TRACE(facing ? "facing" : "single-sided");
        ASSERT_GE(NewDocument(facing), 0);
        for (int i = 1; i < 9; i++) ASSERT_NE(AppendDocumentSpread(), nullptr);
        StartSection(3, "A-", 3, 4);
        StartSection(6, "", 1, 1);
        RenumberPages();
        auto labels = [] {
            std::string all;
            for (std::int32_t k = 0; k < CountSpreadListEntries(); k++) {
                SpreadRecord* spread = GetSpreadListEntry(k);
                all += std::to_string(spread->spreadNumber) + "@" + std::to_string(spread->firstPageNumber) + ":";
                for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
                    const PageEntry* page = GetPageEntry(spread, i);
                    all += std::string(page->sectionPrefix, strnlen(page->sectionPrefix, 4)) + "/" +
                           std::to_string(page->sectionNumber) + "/" + std::to_string(page->numberFormat) + " ";
                }
            }
            return all;
        };
        const std::string full = labels();
        for (std::int32_t from = 0; from < CountSpreadListEntries(); from++) {
            // What a change leaves stale from that spread on.
            for (std::int32_t k = from; k < CountSpreadListEntries(); k++) {
                SpreadRecord* spread = GetSpreadListEntry(k);
                spread->spreadNumber = 99;
                spread->firstPageNumber = 99;
                for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
                    PageEntry* page = GetPageEntry(spread, i);
                    if (page->numberFormat > 0) continue;
                    page->sectionNumber = 99;
                    page->numberFormat = 0;
                    std::memcpy(page->sectionPrefix, "ZZ", 3);
                }
            }
            RenumberPagesFrom(from);
            EXPECT_EQ(labels(), full) << "from list entry " << from;
        }
        ExpectConsistent();
    }
}

TEST_F(PagesTest, FiveNumberFormats) {
    struct Case {
        std::int8_t format;
        std::uint16_t number;
        const char* prefix;
        const char* label;
    } const cases[] = {
        {1, 12, "", "12"},       {2, 1994, "", "MCMXCIV"}, {3, 4, "A-", "A-iv"}, {4, 1, "", "A"},
        {4, 26, "", "Z"},        {4, 27, "", "AA"},        {4, 52, "", "AZ"},    {4, 53, "", "BA"},
        {5, 702, "", "zz"},      {5, 703, "", "aaa"},      {-3, 9, "", "ix"},    {6, 5, "P", "P"},
        {1, 7, "ABCD", "ABCD7"},
    };
    for (const Case& c : cases) {
        PageEntry page{};
        std::memcpy(page.sectionPrefix, c.prefix, std::min<std::size_t>(4, std::strlen(c.prefix)));
        page.numberFormat = c.format;
        page.sectionNumber = c.number;
        EXPECT_STREQ(FormatPageNumber(page.sectionPrefix, page.sectionNumber, page.numberFormat), c.label) << int{c.format} << " " << c.number;
    }
}

TEST_F(PagesTest, MasterNamesAndPrefixes) {
    EXPECT_EQ(MasterPrefixLetters(1), "A");
    EXPECT_EQ(MasterPrefixLetters(26), "Z");
    EXPECT_EQ(MasterPrefixLetters(27), "AA");
    EXPECT_EQ(MasterPrefixLetters(52), "AZ");
    EXPECT_EQ(MasterPrefixLetters(53), "BA");
    ASSERT_EQ(NewDocument(false), 0);
    EXPECT_EQ(GetMasterPageName(1), "Blank Single");
    EXPECT_EQ(GetMasterPageName(2), "Blank Facing Page");
    EXPECT_EQ(GetMasterPageName(3), "A-Master A");
    EXPECT_EQ(GetMasterPageShortName(3), "Master A");
    ASSERT_TRUE(SetMasterSpreadName(3, "B-Body"));
    EXPECT_EQ(GetMasterPageName(3), "B-Body");
    EXPECT_EQ(GetMasterPageShortName(3), "Body");
    GetPageArrayHeader(GetSpreadListEntry(2))->prefixNumber = 2;
    ASSERT_TRUE(SetMasterSpreadName(3, "Body"));
    EXPECT_EQ(GetMasterPageName(3), "B-Body");
    EXPECT_EQ(FindMasterByOrdinal(1), 3);
    EXPECT_EQ(FindMasterByOrdinal(9), 0);
    EXPECT_EQ(NextFreeMasterPrefixNumber(), 1);
}

TEST_F(PagesTest, LeftPagesOfFacingMastersMirrorTheMargins) {
    const Fixed margins[4] = {Pt(36), Pt(48), Pt(20), Pt(60)};  // top, bottom, inside, outside
    MasterGuidesMode = true;
    ASSERT_EQ(ApplyDocumentSetup(true, nullptr, Pt(792), Pt(612), margins, true, 1, Pt(12), false, 1), 0);
    MasterGuidesMode = false;
    // Master A of a facing document: its left page mirrors, its right does not.
    CurrentDocument->masterView = 1;
    SpreadRecord* master = GetSpreadByIndex(3);
    PageLocation left{3, 0, 0, 4, 0}, right{3, 1, 1, 5, 0};
    FixedRect rect;
    GetPageMarginRect(master, &rect, left);
    const FixedRect& leftPage = GetPageEntry(master, 0)->rect;
    EXPECT_EQ(rect.top, leftPage.top + Pt(36));
    EXPECT_EQ(rect.bottom, leftPage.bottom - Pt(48));
    EXPECT_EQ(rect.left, leftPage.left + Pt(60));
    EXPECT_EQ(rect.right, leftPage.right - Pt(20));
    GetPageMarginRect(master, &rect, right);
    const FixedRect& rightPage = GetPageEntry(master, 1)->rect;
    EXPECT_EQ(rect.left, rightPage.left + Pt(20));
    EXPECT_EQ(rect.right, rightPage.right - Pt(60));
    CurrentDocument->masterView = 0;
    // In document view page 1 stands right of the spine and is not mirrored.
    PageLocation location;
    LocatePage(&location, 1, false);
    GetPageMarginRect(nullptr, &rect, location);
    EXPECT_EQ(rect.left, DocumentPage(1)->rect.left + Pt(20));
    // Moved left of the spine, a page of a facing master mirrors.
    location.column = 0;
    GetPageMarginRect(nullptr, &rect, location);
    EXPECT_EQ(rect.left, DocumentPage(1)->rect.left + Pt(60));
}

TEST_F(PagesTest, ItemsOnThePasteboardAndRotatedItemsAreOnNoPage) {
    MakePages(false, 1);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    PageLocation location;
    ItemRecord* left = AddBox(spread, kItemPlain, {Pt(100), Pt(10), Pt(200), Pt(100)});
    EXPECT_EQ(LocateItemPage(&location, left, true)->pageNumber, kOnNoPage);
    ItemRecord* right = AddBox(spread, kItemPlain, {Pt(100), page.right + Pt(50), Pt(200), page.right + Pt(90)});
    EXPECT_EQ(LocateItemPage(&location, right, true)->pageNumber, kRightOfLastPage);
    ItemRecord* on = AddBox(spread, kItemPlain, {Pt(100), page.left + Pt(10), Pt(200), page.left + Pt(90)});
    EXPECT_EQ(LocateItemPage(&location, on, true)->pageNumber, 1);
    EXPECT_EQ(LocateItemPage(&location, spread, true)->pageNumber, 1);
    // A long thin box across the page's top-left corner, 30 pt outside it:
    // once rotated its bounds meet the page, but its shape does not.
    ItemRecord* rotated = AddBox(spread, kItemPlain,
                                 {page.top - Pt(32), page.left - Pt(130), page.top - Pt(28), page.left + Pt(70)});
    EXPECT_EQ(LocateItemPage(&location, rotated, true)->pageNumber, kOnNoPage);
    rotated->angle = IntToFixed(45);
    InvalidateItemCaches(rotated, 0x100);
    FixedRect bounds;
    GetItemGeometryBounds(rotated, &bounds);
    ASSERT_GT(bounds.right, page.left + Pt(2));
    ASSERT_GT(bounds.bottom, page.top + Pt(2));
    EXPECT_EQ(LocateItemPage(&location, rotated, true)->pageNumber, kOnNoPage);
}

// A master item across the spine that is flagged as reaching left of its
// page belongs to the right-hand page; unflagged, or no master item, to the left.
TEST_F(PagesTest, AFlaggedMasterItemAcrossTheSpineBelongsToTheRightHandPage) {
    ASSERT_EQ(NewDocument(true), 0);
    SpreadRecord* master = GetSpreadListEntry(2);
    ASSERT_EQ(CountSpreadPages(master), 2);
    const FixedRect right = GetPageEntry(master, 1)->rect;
    ItemRecord* across = AddBox(master, kItemPlain, {Pt(100), right.left - Pt(50), Pt(200), right.left + Pt(100)});
    const struct {
        std::uint16_t masterNumber;
        std::uint16_t flags;
        std::uint16_t page;
    } cases[] = {{1, kItemFlagMasterLeftEdge, 1}, {1, 0, 0}, {0, kItemFlagMasterLeftEdge, 0}};
    for (const auto& c : cases) {
        across->masterItemNumber = c.masterNumber;
        across->flags = c.flags;
        PageLocation location;
        LocateItemPage(&location, across, true);
        EXPECT_EQ(location.pageIndex, c.page) << c.masterNumber << " " << c.flags;
        EXPECT_EQ(location.pageNumber, master->firstPageNumber + c.page);
    }
}

// A straight line along one axis has bounds without area: it still lies on
// the first page its stroke crosses, across the spine the left-hand one.
TEST_F(PagesTest, AFlatLineLiesOnThePageItCrosses) {
    ASSERT_EQ(NewDocument(true), 0);
    SpreadRecord* master = GetSpreadListEntry(2);
    ASSERT_EQ(CountSpreadPages(master), 2);
    const FixedRect left = GetPageEntry(master, 0)->rect, right = GetPageEntry(master, 1)->rect;
    const struct {
        FixedPoint from, to;
        std::uint16_t page;
    } cases[] = {
        {{Pt(200), right.left + Pt(100)}, {Pt(200), left.right - Pt(100)}, 0},  // across the spine, drawn leftward
        {{Pt(200), right.left + Pt(20)}, {Pt(200), right.left + Pt(90)}, 1},    // on the right-hand page alone
        {{Pt(100), left.left + Pt(50)}, {Pt(300), left.left + Pt(50)}, 0},      // upright
        {{left.top - Pt(30), left.left + Pt(50)}, {left.top - Pt(30), left.left + Pt(90)}, kOnNoPage},  // above it
    };
    // Drawn with either line tool: the orthogonal line is decided by its
    // bounds alone.
    for (const std::uint8_t shape : {kShapeLine, kShapeOrthogonalLine})
        for (const auto& c : cases) {
            ItemRecord* line = AllocItemRecord(kItemPlain, true);
            line->kind = kItemPlain;
            line->shape = shape;
            line->frameWidth = Pt(1);
            RelinkItemAfter(line, master);
            SetItemBoundPoints(line, c.from, c.to, true);
            PageLocation location;
            LocateItemPage(&location, line, true);
            SCOPED_TRACE(testing::Message() << "shape " << int(shape) << " from " << c.from.h << " to " << c.to.h);
            if (c.page == kOnNoPage) EXPECT_EQ(location.pageNumber, kOnNoPage);
            else EXPECT_EQ(location.pageNumber, master->firstPageNumber + c.page);
        }
}

TEST_F(PagesTest, PasteboardOfVeryWidePages) {
    Fixed width = Pt(2000), height = Pt(100), h = 0, v = 0;
    ComputePasteboardSize(&width, &height, &h, &v, true);
    EXPECT_LE(width, kMaxSpreadWidth);
    EXPECT_EQ(width, Pt(2000) + 2 * h);  // a single-page spread: 2 x 2000 exceeds 3456
    // Two columns of 1800 pt cannot fit.
    ASSERT_EQ(NewDocument(false, false, nullptr, Pt(1800), Pt(800)), 0);
    const Fixed widthBefore = CurrentDocument->settings.spreadWidth;
    EXPECT_FALSE(RelayoutPasteboard(2, 0, 0));
    EXPECT_EQ(CurrentDocument->settings.spreadWidth, widthBefore);
    EXPECT_TRUE(RelayoutPasteboard(1, 0, 0));
    EXPECT_LE(CurrentDocument->settings.spreadWidth - Pt(2.5), kMaxSpreadWidth);
}

TEST_F(PagesTest, WiderPagesMoveItemsWithTheirPages) {
    const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
    ASSERT_EQ(NewDocument(false), 0);
    // Master B-style two-page spread: the blank facing master.
    SpreadRecord* facing = GetSpreadListEntry(1);
    const FixedRect first = GetPageEntry(facing, 0)->rect;
    const FixedRect second = GetPageEntry(facing, 1)->rect;
    ItemRecord* onFirst = AddBox(facing, kItemPlain, {Pt(100), first.left + Pt(10), Pt(150), first.left + Pt(60)});
    ItemRecord* onSecond =
        AddBox(facing, kItemPlain, {Pt(100), second.left + Pt(10), Pt(150), second.left + Pt(60)});
    const Fixed oldOffset = CurrentDocument->settings.pageOffset[0];
    ApplyDocumentSetup(false, nullptr, Pt(792), Pt(612 + 72), margins, false, 1, Pt(12), false, 1);
    const Fixed offsetChange = CurrentDocument->settings.pageOffset[0] - oldOffset;
    EXPECT_EQ(CurrentDocument->settings.pageSize[0], Pt(684));
    EXPECT_EQ(onSecond->geometry.box.left, second.left + Pt(10) + Pt(72) + offsetChange);
    EXPECT_EQ(onFirst->geometry.box.left - GetPageEntry(facing, 0)->rect.left, Pt(10));
    EXPECT_EQ(GetPageEntry(facing, 1)->rect.left - GetPageEntry(facing, 0)->rect.left, Pt(684));
    EXPECT_EQ(CurrentDocument->changeFlags, 3);
    ExpectConsistent();
}

TEST_F(PagesTest, GuidesBeyondANewEdgeArePulledInsideTwoPointsApart) {
    Handle guides = AllocateHandleClear(4 + 3 * 14);
    auto* header = DerefHandleAs<GuideListHeader>(guides);
    header->verticalCount = 3;
    auto* entries = reinterpret_cast<GuideEntry*>(reinterpret_cast<std::uint8_t*>(header) + 4);
    entries[1].position = Pt(500);
    entries[2].position = Pt(800);
    entries[0].position = Pt(650);
    ClampGuides(guides, {0, 0, Pt(792), Pt(600)});
    // Guide entries are 14 bytes: read their positions by value.
    auto position = [&](int i) -> Fixed { return entries[i].position; };
    EXPECT_EQ(position(0), Pt(598));
    EXPECT_EQ(position(1), Pt(500));
    EXPECT_EQ(position(2), Pt(596));
    FreeHandle(guides);
}

}  // namespace

namespace {

TEST_F(PagesTest, TheShownMasterBoxAndPageViewRectangles) {
    ASSERT_EQ(NewDocument(true, true), 0);
    auto* boxes = DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes);
    ItemRecord* leftBox = ItemAt(boxes[3]);   // master A's left page (master page 4)
    ItemRecord* rightBox = ItemAt(boxes[4]);  // and its right page
    ASSERT_NE(leftBox, nullptr);
    ASSERT_NE(rightBox, nullptr);
    EXPECT_FALSE(IsMasterSpreadShown(leftBox, nullptr));  // document view
    CurrentDocument->masterView = 1;
    CurrentDocument->shownMasterPage = 3;
    PageLocation location;
    EXPECT_TRUE(IsMasterSpreadShown(rightBox, &location));
    EXPECT_EQ(location.pageIndex, 1);
    EXPECT_EQ(location.pageNumber, 5);
    EXPECT_EQ(location.spreadIndex, 3);
    EXPECT_TRUE(IsMasterSpreadShown(leftBox, nullptr));
    EXPECT_FALSE(IsMasterSpreadShown(GetSpreadByIndex(3), nullptr));
    // Moved onto the pasteboard, the box still answers for its page; any
    // other item gets the page it lies on.
    const FixedRect kept = rightBox->geometry.box;
    OffsetFixedRect(rightBox->geometry.box, CurrentDocument->settings.pageSize[0] * 3, 0);
    EXPECT_TRUE(IsMasterSpreadShown(rightBox, &location));
    EXPECT_EQ(location.pageIndex, 1);
    EXPECT_EQ(location.pageNumber, 5);
    rightBox->geometry.box = kept;
    EXPECT_FALSE(IsMasterSpreadShown(GetSpreadByIndex(1), &location));
    EXPECT_EQ(location.pageNumber, GetSpreadByIndex(1)->firstPageNumber) << "filled by the page locator";
    CurrentDocument->masterView = 0;
    // The view rectangle of page 1 at scale 1.0.
    ShortRect rect;
    GetPageViewRect(1, &rect);
    const FixedRect& page = DocumentPage(1)->rect;
    EXPECT_EQ(rect.left, FixedRoundToInt(page.left) + 1);
    EXPECT_EQ(rect.right, FixedRoundToInt(page.right) + 2);
}

}  // namespace
