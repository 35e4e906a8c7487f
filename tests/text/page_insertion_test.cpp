// Automatic page insertion: pages are added after the last box of a chain
// while its text goes on, up to page 2000; without it the box overflows.
#include "composition_fixture.h"

#include "geometry/paths/path_record.h"
#include "model/item_caches.h"
#include "model/item_regions.h"
#include "model/page_numbering.h"
#include "model/page_operations.h"
#include "model/spread_layout.h"
#include "model/runaround.h"

namespace {

class PageInsertionTest : public CompositionTest {
protected:
    // A new document with an automatic text box, made current; its box.
    TextBoxRecord* AutomaticDocument() {
        const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
        const std::int16_t slot = ApplyDocumentSetup(true, nullptr, Pt(792), Pt(612), margins, false, 1, Pt(12), true, 1);
        EXPECT_GE(slot, 0);
        return AutomaticBoxOfPage(1);
    }
    static TextBoxRecord* AutomaticBoxOfPage(std::int16_t page) {
        PageLocation location{};
        for (std::int16_t s = 1; s <= CountViewSpreads(); ++s) {
            SpreadRecord* spread = GetSpreadByIndex(s);
            for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false)) {
                TextBoxRecord* box = AsTextBox(item);
                if (box && (box->boxFlags & kBoxAutomatic) && LocateItemPage(&location, box, true) &&
                    location.pageNumber == page)
                    return box;
            }
        }
        return nullptr;
    }
    static TextBoxRecord* LastOfChain(TextBoxRecord* box) {
        while (box && box->nextBox != kNoItem) box = TextBoxAt(box->nextBox);
        return box;
    }
};

TEST_F(PageInsertionTest, PagesAreAddedUntilTheLastBoxEndsTheStory) {
    TextBoxRecord* box = AutomaticDocument();
    ASSERT_NE(box, nullptr);
    CurrentDocument->settings.autoPageInsertion = 1;  // End of Story
    // 15 words a line, 60 lines a page: a little over three pages.
    const std::string text = Words(15 * 60 * 3 + 30);
    ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
    ReflowChangedText(0);
    EXPECT_EQ(GetLastPageNumber(), 4);
    TextBoxRecord* last = LastOfChain(box);
    ASSERT_NE(last, box);
    EXPECT_EQ(Lines(last).back().kind, kLineStoryEnd);
    EXPECT_EQ(Lines(last).back().start + last->firstCharOffset, static_cast<std::int32_t>(text.size()));
    for (TextBoxRecord* b = box; b != last; b = TextBoxAt(b->nextBox)) EXPECT_EQ(Lines(b).back().kind, kLineBoxEnd);
}

// The pages a flow adds are numbered as they go and laid out once it ends:
// the document then stands exactly as renumbering and laying out the
// pasteboard afresh leave it, single-sided and facing, with a section of
// its own from page 1.
TEST_F(PageInsertionTest, AFlowThatAddsManyPagesLeavesThemNumberedAndLaidOut) {
    struct PageState {
        FixedRect rect;
        std::uint16_t section;
        std::int8_t format;
        std::string prefix;
        bool operator==(const PageState&) const = default;
    };
    struct SpreadState {
        std::int16_t number;
        std::uint16_t firstPage;
        FixedRect box;
        std::vector<PageState> pages;
        bool operator==(const SpreadState&) const = default;
    };
    auto snapshot = [] {
        std::vector<SpreadState> spreads;
        for (std::int32_t k = 0; k < CountSpreadListEntries(); k++) {
            SpreadRecord* spread = GetSpreadListEntry(k);
            SpreadState state{spread->spreadNumber, spread->firstPageNumber, spread->geometry.box, {}};
            for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
                const PageEntry* page = GetPageEntry(spread, i);
                state.pages.push_back({page->rect, page->sectionNumber, page->numberFormat,
                                       std::string(page->sectionPrefix, strnlen(page->sectionPrefix, 4))});
            }
            spreads.push_back(state);
        }
        return spreads;
    };
    for (const bool facing : {false, true}) {
        SCOPED_TRACE(facing ? "facing" : "single-sided");
        const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
        ASSERT_GE(ApplyDocumentSetup(true, nullptr, Pt(792), Pt(612), margins, facing, 1, Pt(12), true, 1), 0);
        TextBoxRecord* box = AutomaticBoxOfPage(1);
        ASSERT_NE(box, nullptr);
        CurrentDocument->settings.autoPageInsertion = 1;
        PageEntry* first = FindPageEntry(1, false);
        first->numberFormat = 1;
        first->sectionNumber = 7;
        std::memcpy(first->sectionPrefix, "A-", 3);
        RenumberPages();
        // About 60 lines a page: eleven pages.
        const std::string text = Words(15 * 60 * 10 + 30);
        ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
        ReflowChangedText(0);
        ASSERT_EQ(GetLastPageNumber(), 11);
        EXPECT_EQ(Lines(LastOfChain(box)).back().kind, kLineStoryEnd);
        const std::vector<SpreadState> flowed = snapshot();
        RenumberPages();
        RelayoutPasteboard(0, 0, 0);
        EXPECT_TRUE(snapshot() == flowed) << "numbers and places as a full renumbering and layout give";
        EXPECT_EQ(GetPageNumberText(11), "A-17");
        for (std::int16_t page = 1; page <= 11; page++) EXPECT_NE(AutomaticBoxOfPage(page), nullptr) << "page " << page;
    }
}

// Which page the box after the first stands on, and how many pages the
// document ends with, for each setting: pages 1-4, page 3 starts a section.
// Drawing composes a box's chain itself, outside any reflow: the pages it
// adds on the way must leave the boxes it has composed with their lines,
// the lines composing from the top gives.
TEST_F(PageInsertionTest, ComposingAChainThatAddsPagesLeavesEveryBoxItComposedWithItsLines) {
    TextBoxRecord* box = AutomaticDocument();
    ASSERT_NE(box, nullptr);
    CurrentDocument->settings.autoPageInsertion = 1;  // End of Story
    const std::string text = Words(15 * 60 * 3 + 30);
    ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
    Compose(box);
    ASSERT_EQ(GetLastPageNumber(), 4);
    std::vector<std::vector<LineRecord>> composed;
    for (TextBoxRecord* b = box; b; b = TextBoxAt(b->nextBox)) {
        SCOPED_TRACE(composed.size());
        EXPECT_EQ(+b->recomposeState, +kStateComposed);
        EXPECT_TRUE(b->compositionFlags & kLinesValid);
        ASSERT_GT(b->lineCount, 1);
        EXPECT_EQ(Lines(b).back().kind, b->nextBox == kNoItem ? kLineStoryEnd : kLineBoxEnd);
        composed.push_back(Lines(b));
    }
    ASSERT_EQ(composed.size(), 4u);
    EXPECT_EQ(composed[0][0].start, 0);
    // From the top, with the pages there, the same lines.
    for (TextBoxRecord* b = box; b; b = TextBoxAt(b->nextBox)) MarkTextForRecompose(b, 0);
    Compose(box);
    std::size_t i = 0;
    for (TextBoxRecord* b = box; b && i < composed.size(); b = TextBoxAt(b->nextBox), ++i) {
        const std::vector<LineRecord> again = Lines(b);
        ASSERT_EQ(again.size(), composed[i].size()) << "box " << i;
        EXPECT_EQ(std::memcmp(again.data(), composed[i].data(), again.size() * sizeof(LineRecord)), 0) << "box " << i;
    }
    EXPECT_EQ(GetLastPageNumber(), 4);
}

TEST_F(PageInsertionTest, EachSettingAddsPagesWhereItSays) {
    struct Case {
        std::uint8_t setting;
        std::int16_t secondBoxPage;  // the page the text goes on to
        std::int16_t sectionStart;   // where the section start stands afterwards
    };
    const Case cases[] = {
        {1, 2, 5},  // End of Story: right after the box's page
        {2, 3, 5},  // End of Section: after page 2, before the section start
        {3, 5, 3},  // End of Document: after the last page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.setting));
        TextBoxRecord* box = AutomaticDocument();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(InsertPages(1, 3, kInsertApplyMaster, nullptr));
        PageEntry* start = FindPageEntry(3, false);
        ASSERT_NE(start, nullptr);
        start->numberFormat = 1;
        CurrentDocument->settings.autoPageInsertion = c.setting;
        // A little over two pages of text.
        const std::string text = Words(15 * 60 * 2 + 30);
        ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
        ReflowChangedText(0);
        EXPECT_EQ(GetLastPageNumber(), 6);
        TextBoxRecord* second = TextBoxAt(box->nextBox);
        ASSERT_NE(second, nullptr);
        PageLocation location{};
        ASSERT_NE(LocateItemPage(&location, second, true), nullptr);
        EXPECT_EQ(location.pageNumber, c.secondBoxPage);
        const PageEntry* moved = FindPageEntry(c.sectionStart, false);
        ASSERT_NE(moved, nullptr);
        EXPECT_GT(moved->numberFormat, 0);
        EXPECT_EQ(Lines(LastOfChain(box)).back().kind, kLineStoryEnd);
    }
}

TEST_F(PageInsertionTest, WithoutPageInsertionTheLastBoxOverflows) {
    TextBoxRecord* box = AutomaticDocument();
    ASSERT_NE(box, nullptr);
    CurrentDocument->settings.autoPageInsertion = 0;  // Off
    const std::string text = Words(15 * 60 + 30);
    ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
    ReflowChangedText(0);
    EXPECT_EQ(GetLastPageNumber(), 1);
    EXPECT_EQ(Lines(box).back().kind, kLineOverflow);
}

TEST_F(PageInsertionTest, WhenNoPageCanBeAddedTheOverflowMarkKeepsClearOfItemsInFront) {
    // A document of 2000 pages, the most it may hold: the text of the
    // automatic box on page 1 goes on, but the page the composer asks for
    // cannot be added. An item in front covers the right end of the box's
    // last line.
    TextBoxRecord* box = AutomaticDocument();
    ASSERT_NE(box, nullptr);
    CurrentDocument->settings.autoPageInsertion = 1;
    ASSERT_TRUE(InsertPages(1, 1999, 0, nullptr));
    ASSERT_EQ(GetLastPageNumber(), 2000);
    TextColumns columns{};
    SetupTextColumns(box, &columns);
    const FixedRect& frame = columns.frame;
    const Fixed depth = frame.bottom - frame.top, width = frame.right - frame.left;
    ItemRecord* item = AllocItemRecord(kItemPlain, true);
    item->kind = kItemPlain;
    item->shape = kShapeRectangle;
    item->geometry.box = {frame.top + depth - Pt(30), frame.left + width - Pt(100), frame.bottom + Pt(10), frame.right + Pt(10)};
    item->runaroundType = kRunaroundItem;
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, GetSpreadByIndex(1));
    box->wrapAreaFlags[kWrapAreaComputed] = 0;
    ShapeRegion area = GetTextBoxWrapRegion(box);
    ASSERT_EQ(ShapeRegionKind(area), kShapeRegionPath);
    FixedRect covered{};
    GetPathBounds(area.handle, &covered);
    DisposeShapeRegion(&area);
    covered = {covered.top - frame.top, covered.left - frame.left, covered.bottom - frame.top, covered.right - frame.left};
    const std::string text = Words(15 * 60 + 30);
    ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
    ReflowChangedText(0);
    EXPECT_EQ(GetLastPageNumber(), 2000);
    const std::vector<LineRecord> lines = Lines(box);
    const LineRecord& overflow = lines.back();
    ASSERT_EQ(overflow.kind, kLineOverflow);
    ASSERT_NE(overflow.left, kOverflowMarkNoRoom);
    ASSERT_GE(overflow.indent, 0);
    EXPECT_GT(lines[overflow.indent].bottom, covered.top) << "beside the last line";
    const bool clear = overflow.left + Pt(8) <= covered.left || overflow.baseline >= covered.bottom ||
                       overflow.baseline + Pt(8) <= covered.top;
    EXPECT_TRUE(clear) << "the mark at " << overflow.left / 65536.0 << ", " << overflow.baseline / 65536.0
                       << " covers the item from " << covered.left / 65536.0 << ", " << covered.top / 65536.0;
    UnlinkItem(item);
    FreeItemRecord(item);
}

TEST_F(PageInsertionTest, NoPageIsAddedAfterPage2000) {
    TextBoxRecord* first = AutomaticDocument();
    ASSERT_NE(first, nullptr);
    CurrentDocument->settings.autoPageInsertion = 1;
    ASSERT_TRUE(InsertPages(1, 1999, 0, nullptr));
    ASSERT_EQ(GetLastPageNumber(), 2000);
    // The automatic box moves to the last page.
    SpreadRecord* last = GetSpreadByIndex(CountViewSpreads());
    const FixedRect page = GetPageEntry(last, 0)->rect;
    first->spread = RefOf(last);
    UnlinkItem(first);
    RelinkItemAfter(first, last);
    first->geometry.box = {page.top + Pt(36), page.left + Pt(36), page.bottom - Pt(36), page.right - Pt(36)};
    const std::string text = Words(15 * 60 + 30);
    ASSERT_EQ(InsertStoryBytes(first->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
    ReflowChangedText(0);
    EXPECT_EQ(GetLastPageNumber(), 2000);
    EXPECT_EQ(Lines(first).back().kind, kLineOverflow);
}

TEST_F(PageInsertionTest, AParagraphKeptTogetherThatIsTallerThanAColumnStaysWhereItStarts) {
    TextBoxRecord* box = AutomaticDocument();
    ASSERT_NE(box, nullptr);
    CurrentDocument->settings.autoPageInsertion = 1;
    // One paragraph of 80 lines, all kept together.
    const std::string text = Words(15 * 80);
    ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
    ParaFormatRecord format{};
    ASSERT_TRUE(GetParaFormatRecord(CurrentDocumentSlot, GetParaRuns(box->content)[0].format, &format));
    format.attributes.flags |= 0x0008 | 0x0010;  // keep lines together, all lines
    format.useCount = 0;
    const std::int32_t index = FindOrAddParaFormatIn(CurrentDocumentSlot, format, nullptr);
    ASSERT_GE(index, 0);
    ASSERT_EQ(SetParaRunFormat(box->content, 0, 1, index), 0);
    ReflowChangedText(0);
    EXPECT_EQ(GetLastPageNumber(), 2) << "the paragraph fills the first page and goes on on the second";
    EXPECT_EQ(Starts(box)[0], 0);
    EXPECT_EQ(Lines(LastOfChain(box)).back().kind, kLineStoryEnd);
}

}  // namespace

// Pages are added only under a user master whose automatic text box link is
// set for the side of the page they go after: page 1 of a facing document
// is a right-hand page.
TEST_F(PageInsertionTest, OnlyAUserMasterLinkedForThePagesSideTakesTheText) {
    struct Case {
        const char* what;
        bool blankMaster;    // page 1 under the blank facing master, linked as well
        bool leftOnly;       // master A keeps only its left page's link
        bool added;
    };
    const Case cases[] = {
        {"master A linked on both sides", false, false, true},
        {"master A linked on its left page only", false, true, false},
        {"a blank master, even with a link", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
        ASSERT_GE(ApplyDocumentSetup(true, nullptr, Pt(792), Pt(612), margins, true, 1, Pt(12), true, 1), 0);
        TextBoxRecord* box = AutomaticBoxOfPage(1);
        ASSERT_NE(box, nullptr);
        CurrentDocument->settings.autoPageInsertion = 1;
        PageEntry* entry = FindPageEntry(1, false);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->master, 3);
        ItemRef* links = DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes);
        SpreadRecord* masterA = GetSpreadListEntry(2);
        ASSERT_EQ(CountSpreadPages(masterA), 2);
        const std::int32_t left = masterA->firstPageNumber - 1;
        ASSERT_NE(links[left], kNoItem);
        ASSERT_NE(links[left + 1], kNoItem);
        if (c.leftOnly) links[left + 1] = kNoItem;
        if (c.blankMaster) {
            entry->master = 2;
            SpreadRecord* blank = GetSpreadListEntry(1);
            links[blank->firstPageNumber - 1] = links[blank->firstPageNumber] = links[left];
        }
        const std::string text = Words(15 * 60 + 30);
        ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
        ReflowChangedText(0);
        EXPECT_EQ(GetLastPageNumber(), c.added ? 2 : 1);
        EXPECT_EQ(Lines(box).back().kind, c.added ? kLineBoxEnd : kLineOverflow);
    }
}
