#include <gtest/gtest.h>

#include <string>

#include "model/layout_drop.h"
#include "model/layout_masters.h"
#include "model/layout_palette.h"
#include "model/layout_palette_state.h"
#include "model/layout_thumbnails.h"
#include "model/master_apply.h"
#include "model/master_pages.h"
#include "model/page_dialogs.h"
#include "model/page_operations.h"
#include "model_fixture.h"
#include "tests/callback_subscriber.h"

namespace {

constexpr std::uint16_t kRepairNone = kInsertNoRepair;

class LayoutDropTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        test_callbacks::StopHost();
        LayoutPalette = LayoutPaletteState{};
        ThumbnailDrag = ThumbnailDragState{};
        LayoutPalette.pageArea = {2, 2, 300, 420};
    }
    void TearDown() override {
        FreeLayoutSelections();
        ModelTest::TearDown();
    }

    // A new document table, for a case of a table of cases.
    void Restart() {
        TearDown();
        SetUp();
    }

    // Letter pages, 612 pt: the largest spread takes 5.
    void MakeDocument(bool facing, std::int16_t pages) {
        ASSERT_EQ(NewDocument(facing), 0);
        if (pages > 1) { ASSERT_TRUE(InsertPages(1, static_cast<std::int16_t>(pages - 1), 0, nullptr)); }
        ASSERT_EQ(GetLastPageNumber(), pages);
        ResetPageSelection();
    }

    // The pages of every spread with their columns, as "1:1|2:0,3:1".
    static std::string Layout() {
        std::string text;
        for (std::int32_t s = 1;; s++) {
            std::int32_t first = 0, last = 0;
            if (!DocumentSpreadPages(s, &first, &last)) break;
            if (s > 1) text += '|';
            for (std::int32_t p = first; p <= last; p++) {
                std::int32_t column = 0;
                LocateDocumentPage(p, nullptr, &column);
                if (p > first) text += ',';
                text += std::to_string(p) + ":" + std::to_string(column);
            }
        }
        return text;
    }

};

// A page drag of page source with the pages given selected.
PageIconInfo DragPage(std::int32_t source, std::initializer_list<std::int32_t> selected) {
        for (std::int32_t p : selected) SetPageSelected(p, true);
        LayoutPalette.anchorPage = static_cast<std::int16_t>(source);
        LayoutPalette.anchorKind = kAnchorKindPage;
        PageIconInfo info;
        DescribePageIcon(source, &info);
        return info;
}


// Where a point relative to a page's icon lies.
enum class At { RightEdge, LeftEdge, Top, Bottom, Middle, RightOf, LeftOf, Below, GapBelow };

sys::Point PointAt(std::int32_t page, At at, std::int32_t distance = 0) {
    const sys::Rect r = GetPageIconRect(page);
    const std::int32_t midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
    switch (at) {
        case At::RightEdge: return {r.right - 3, midY};
        case At::LeftEdge: return {r.left + 2, midY};
        case At::Top: return {midX, r.top + 3};
        case At::Bottom: return {midX, r.bottom - 3};
        case At::Middle: return {midX, midY};
        case At::RightOf: return {r.right + distance, midY};
        case At::LeftOf: return {r.left - distance, midY};
        case At::Below: return {r.left + distance, r.bottom + 30};
        case At::GapBelow: return {midX, r.bottom + 12};
    }
    return {};
}

struct DropCase {
    const char* what;
    std::int32_t source;                        // the dragged page
    std::initializer_list<std::int32_t> selected;
    std::int32_t page;                          // the icon the point is taken from
    At at;
    std::int32_t distance;
    bool droppable;
    std::int32_t target;
    DropFeedbackKind feedback;
    std::uint16_t flags;
    std::int32_t shift;
};

void ExpectDrop(const DropCase& c) {
    SCOPED_TRACE(c.what);
    SizePageSelection(GetLastPageNumber());
    const PageIconInfo source = DragPage(c.source, c.selected);
    DropResult result;
    const sys::Rect outline = GetPageIconRect(c.source);
    const bool droppable = ResolvePaletteDropTarget(PointAt(c.page, c.at, c.distance), source, c.source - 1, outline,
                                                    false, &result);
    EXPECT_EQ(droppable, c.droppable);
    if (!droppable || !c.droppable) return;
    EXPECT_EQ(result.targetPage, c.target);
    EXPECT_EQ(result.feedback, c.feedback);
    EXPECT_EQ(result.flags, c.flags);
    EXPECT_EQ(result.shift, c.shift);
}

TEST_F(LayoutDropTest, FacingDocumentDropsFollowThePointer) {
    MakeDocument(true, 12);
    ASSERT_EQ(Layout(), "1:1|2:0,3:1|4:0,5:1|6:0,7:1|8:0,9:1|10:0,11:1|12:0");
    const DropCase cases[] = {
        {"the right edge of a left page", 12, {12}, 2, At::RightEdge, 0, true, 2, kDropPushLeft, 0x68, 0},
        {"the left edge of a right page", 12, {12}, 3, At::LeftEdge, 0, true, 2, kDropPushRight, 0x08, 0},
        {"the top of an icon in the spine zone", 12, {12}, 3, At::Top, 0, true, 1, kDropNewSpread, 0x0C, 0},
        {"the bottom of an icon", 12, {12}, 3, At::Bottom, 0, true, 3, kDropNewSpread, 0x0C, 0},
        {"the middle of an icon takes no page", 12, {12}, 3, At::Middle, 0, false, 0, kDropNone, 0, 0},
        {"between spread rows", 12, {12}, 3, At::GapBelow, 0, true, 3, kDropNewSpread, 0x0C, 0},
        {"beside a spread, within 52 pixels", 12, {12}, 3, At::RightOf, 20, true, 3, kDropRightPage, 0x09, 0},
        {"beside a spread, beyond 52 pixels", 12, {12}, 3, At::RightOf, 60, false, 0, kDropNone, 0, 0},
        {"left of a spread", 12, {12}, 2, At::LeftOf, 20, true, 1, kDropLeftPage, 0x6B, 0},
        {"nothing before page 1 left of the spine", 12, {12}, 1, At::LeftOf, 10, false, 0, kDropNone, 0, 0},
        {"below the last row, left of the spine", 5, {5}, 12, At::Below, 5, true, 12, kDropLeftPage, 0x6C, 0},
        {"below the last row, right of the spine", 5, {5}, 12, At::Below, 40, true, 12, kDropRightPage, 0x0C, 0},
        {"the last page as a new last spread again", 12, {12}, 12, At::Below, 5, false, 0, kDropNone, 0, 0},
        {"a page on itself", 12, {12}, 12, At::Middle, 0, true, -1, kDropNone, 0x48, 0},
        {"between two of the moving pages", 6, {6, 7, 8}, 7, At::LeftEdge, 0, false, 0, kDropNone, 0, 0},
        {"a spread's right end shifted across the spine", 2, {2, 3}, 3, At::RightOf, 10, true, 3, kDropRightPage,
         0x08, 1},
    };
    for (const DropCase& c : cases) ExpectDrop(c);
}

TEST_F(LayoutDropTest, DropsBelowTheLastRowReachNinetyPixels) {
    MakeDocument(true, 12);
    SizePageSelection(12);
    const PageIconInfo source = DragPage(5, {5});
    const sys::Rect last = GetPageIconRect(12);
    DropResult result;
    EXPECT_TRUE(ResolvePaletteDropTarget({last.left + 5, last.bottom + 90}, source, 4, last, false, &result));
    EXPECT_FALSE(ResolvePaletteDropTarget({last.left + 5, last.bottom + 91}, source, 4, last, false, &result));
    // Outside the spine zone nothing goes below the last row.
    EXPECT_FALSE(ResolvePaletteDropTarget({last.left + 90, last.bottom + 30}, source, 4, last, false, &result));
}

TEST_F(LayoutDropTest, SingleSidedSpreadsTakeFivePagesOfLetterWidth) {
    ASSERT_EQ(NewDocument(false), 0);
    // Pages 1 to 4 in one spread, 5 and 6 alone.
    ASSERT_TRUE(InsertPages(1, 3, kInsertIntoAnchorSpread | kRepairNone, nullptr));
    ASSERT_TRUE(InsertPages(4, 2, kInsertNewSpreads, nullptr));
    ResetPageSelection();
    ASSERT_EQ(Layout(), "1:0,2:1,3:2,4:3|5:0|6:0");
    DropCase fifth = {"a fifth page joins", 6, {6}, 4, At::RightOf, 20, true, 4, kDropRightPage, 0x09, 0};
    ExpectDrop(fifth);
    ASSERT_TRUE(InsertPages(4, 1, kInsertIntoAnchorSpread | kRepairNone, nullptr));
    ResetPageSelection();
    ASSERT_EQ(Layout(), "1:0,2:1,3:2,4:3,5:4|6:0|7:0");
    DropCase sixth = {"a sixth is refused", 7, {7}, 5, At::RightOf, 20, false, 0, kDropNone, 0, 0};
    ExpectDrop(sixth);
    DropCase left = {"no drop left of a single-sided spread", 7, {7}, 1, At::LeftOf, 8, false, 0, kDropNone, 0, 0};
    ExpectDrop(left);
    DropCase own = {"a page of the full spread moves within it", 2, {2}, 5, At::RightOf, 20, true, 5, kDropRightPage,
                    0x09, 0};
    ExpectDrop(own);
    EXPECT_FALSE(CanAddPagesToSpread(1, -1, 5, 1, 0, 0));
    EXPECT_TRUE(CanAddPagesToSpread(1, -1, 4, 1, 0, 0));
}

TEST_F(LayoutDropTest, MastersDropOntoPagesOnlyWithTheSetting) {
    MakeDocument(true, 6);
    PageIconInfo master;
    master.kind = kAnchorKindMaster;
    master.image = kIconSingleMaster;
    master.master = 3;
    const sys::Point middle = PointAt(3, At::Middle);
    DropResult result;
    EXPECT_FALSE(ResolvePaletteDropTarget(middle, master, -1, {}, false, &result));
    ASSERT_TRUE(ResolvePaletteDropTarget(middle, master, -1, {}, true, &result));
    EXPECT_EQ(result.feedback, kDropNone);
    EXPECT_EQ(result.targetPage, 3);
    // Beside a spread a master inserts a page.
    ASSERT_TRUE(ResolvePaletteDropTarget(PointAt(3, At::RightOf, 10), master, -1, {}, true, &result));
    EXPECT_EQ(result.feedback, kDropRightPage);
    EXPECT_EQ(result.targetPage, 3);
    // Above 2,000 pages nothing drops.
    EXPECT_FALSE(ResolvePaletteDropTarget({-5, -5}, master, -1, {}, true, &result));
}

// What a dragged master shows beside a facing spread: a one-page master
// shows one page, and with Alt every master shows the cursors of several
// pages; pages dragged without a master keep theirs.
TEST_F(LayoutDropTest, AMasterBesideASpreadShowsSeveralPagesWithAlt) {
    MakeDocument(true, 6);
    struct Case {
        const char* what;
        std::uint16_t image;
        At at;  // beside page 2 (a left page) or page 3 (a right page)
        bool alt;
        DropFeedbackKind resolved, shown;
    };
    const Case cases[] = {
        {"a facing master left of a spread", kIconFacingMaster, At::LeftOf, false, kDropLeftPage, kDropLeftPage},
        {"a facing master right of a spread", kIconFacingMaster, At::RightOf, false, kDropRightPage, kDropRightPage},
        {"a facing master left of a spread, Alt", kIconFacingMaster, At::LeftOf, true, kDropLeftPage,
         kDropFacingPages},
        {"a facing master right of a spread, Alt", kIconFacingMaster, At::RightOf, true, kDropRightPage,
         kDropFacingPages},
        {"a one-page master left of a spread", kIconSingleMaster, At::LeftOf, false, kDropLeftPage, kDropSinglePage},
        {"a one-page master right of a spread", kIconSingleMaster, At::RightOf, false, kDropRightPage,
         kDropSinglePage},
        {"a one-page master left of a spread, Alt", kIconSingleMaster, At::LeftOf, true, kDropLeftPage,
         kDropSinglePages},
        {"a one-page master right of a spread, Alt", kIconSingleMaster, At::RightOf, true, kDropRightPage,
         kDropSinglePages},
        {"a one-page master between rows, Alt", kIconSingleMaster, At::GapBelow, true, kDropNewSpread,
         kDropNewSpread},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageIconInfo master;
        master.kind = kAnchorKindMaster;
        master.image = c.image;
        master.master = 3;
        const sys::Point at = c.at == At::LeftOf ? PointAt(2, At::LeftOf, 20)
                              : c.at == At::RightOf ? PointAt(3, At::RightOf, 20)
                                                    : PointAt(3, At::GapBelow);
        DropResult result;
        ASSERT_TRUE(ResolvePaletteDropTarget(at, master, -1, {}, false, &result));
        EXPECT_EQ(result.feedback, c.resolved);
        EXPECT_EQ(ShownDropFeedback(result.feedback, c.image, c.alt), c.shown);
    }
    // A page of a one-page master beside a facing page shows one page.
    EXPECT_EQ(ShownDropFeedback(kDropRightPage, kIconPlainPage, false), kDropSinglePage);
    EXPECT_EQ(ShownDropFeedback(kDropLeftPage, kIconLeftPage, false), kDropLeftPage);
}

TEST_F(LayoutDropTest, NoOpMovesAndSpreadEdges) {
    MakeDocument(true, 12);
    SizePageSelection(12);
    struct Case {
        std::initializer_list<std::int32_t> selected;
        std::int32_t source, target;
        std::uint16_t mode;
        bool noOp;
    } cases[] = {
        {{4, 5}, 4, 4, 0x10, true},   // between two moving pages
        {{4, 5}, 4, 5, 8, true},
        {{4, 5}, 4, 6, 0x10, false},
        {{4, 5}, 4, 3, 1, true},      // after spread 3, whose pages move
        {{4, 5}, 4, 3, 2, true},      // before spread 3, which the run starts
        {{12}, 12, 0, 4, true},       // the last spread as a new last spread
        {{11, 12}, 11, 0, 4, false},  // the run starts inside spread 6
        {{7}, 7, 6, 0x10, false},
    };
    for (const Case& c : cases) {
        SizePageSelection(12);
        for (std::int32_t p : c.selected) SetPageSelected(p, true);
        EXPECT_EQ(IsNullPageMove(c.source, c.target, c.mode, MovingSet::Palette), c.noOp)
            << c.source << " " << c.target << " " << c.mode;
    }
    SizePageSelection(12);
    for (std::int32_t p : {2, 3}) SetPageSelected(p, true);
    std::int32_t columns = 0;
    EXPECT_TRUE(GetSpreadEdgeShift(2, &columns, 1, MovingSet::Palette));
    EXPECT_EQ(columns, 1);
    EXPECT_TRUE(GetSpreadEdgeShift(2, &columns, 2, MovingSet::Palette));
    EXPECT_EQ(columns, 1);
    // Two runs are no edge.
    SetPageSelected(5, true);
    EXPECT_FALSE(GetSpreadEdgeShift(2, &columns, 1, MovingSet::Palette));
    EXPECT_EQ(columns, 0);
}

TEST_F(LayoutDropTest, MarkedPagesCountAsRoomOnlyWithinTheirDocument) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 4, kInsertIntoAnchorSpread | kRepairNone, nullptr));
    ASSERT_EQ(Layout(), "1:0,2:1,3:2,4:3,5:4");
    FindPageEntry(5, true)->pageFlags |= kPageThumbnailMark;
    ThumbnailDrag.markedPageCount = 1;
    ThumbnailDrag.sourceSlot = ThumbnailDrag.targetSlot = 0;
    EXPECT_TRUE(CanAddMarkedPagesToSpread(1, 5, 5, 1, 0, 0));
    ThumbnailDrag.sourceSlot = 1;
    EXPECT_FALSE(CanAddMarkedPagesToSpread(1, 5, 5, 1, 0, 0));
}

// Thumbnails of 60 x 80 pixels, spreads 100 pixels apart.
sys::Rect ThumbnailRect(std::int32_t page) {
    std::int32_t spread = 0, column = 0;
    if (!LocateDocumentPage(page, &spread, &column)) return {};
    const std::int32_t left = 100 + 60 * column, top = 20 + 100 * (spread - 1);
    return {left + 1, top + 1, left + 59, top + 79};
}

// The drag outline is the page at the view scale, not the page's inset
// thumbnail rectangle, and keeps the grab offset from the pointer.
TEST_F(LayoutDropTest, TheThumbnailDragOutlineIsThePageSizeAtTheViewScale) {
    MakeDocument(false, 2);
    struct Case {
        Fixed scale;
        std::int32_t width, height;
    };
    const Case cases[] = {{0x1999, 61, 79}, {0x2000, 77, 99}, {0x10000, 612, 792}};
    for (const Case& c : cases) {
        CurrentDocument->settings.viewScale = c.scale;
        const sys::Rect outline = ThumbnailDragOutline({100, 200}, {10, 20});
        EXPECT_EQ(outline.left, 90) << c.scale;
        EXPECT_EQ(outline.top, 180) << c.scale;
        EXPECT_EQ(outline.Width(), c.width) << c.scale;
        EXPECT_EQ(outline.Height(), c.height) << c.scale;
    }
}

TEST_F(LayoutDropTest, ThumbnailDropsUseSixthsOfAPage) {
    MakeDocument(true, 8);
    ThumbnailGeometry geometry;
    geometry.pageRect = ThumbnailRect;
    geometry.view = {0, 0, 600, 900};
    geometry.firstPage = 1;
    geometry.lastPage = 8;
    geometry.columnPitch = 60;
    geometry.pageHeight = 80;
    geometry.spineX = 160;
    for (std::int32_t p : {5, 6}) FindPageEntry(static_cast<std::int16_t>(p), true)->pageFlags |= kPageThumbnailMark;
    ThumbnailDrag.markedPageCount = 2;
    const sys::Rect page2 = ThumbnailRect(2), page4 = ThumbnailRect(5), page6 = ThumbnailRect(6);
    DropResult result;
    // The right sixth of a left page (10 pixels) pushes the pages left.
    ASSERT_TRUE(ResolveThumbnailDropTarget({page2.right - 8, page2.top + 40}, 5, page4, geometry, false, &result));
    EXPECT_EQ(result.targetPage, 2);
    EXPECT_EQ(result.feedback, kDropPushLeft);
    // 12 pixels in is the middle, where no page drops.
    EXPECT_FALSE(ResolveThumbnailDropTarget({page2.right - 14, page2.top + 40}, 5, page4, geometry, false, &result));
    // Between the marked pages: refused in their document, taken from another.
    const sys::Point between{page6.left + 4, page6.top + 40};
    EXPECT_FALSE(ResolveThumbnailDropTarget(between, 5, page4, geometry, false, &result));
    EXPECT_TRUE(ResolveThumbnailDropTarget(between, 5, page4, geometry, true, &result));
    EXPECT_EQ(result.targetPage, 5);
    // The top sixth of a page in the spine column starts a new spread.
    const sys::Rect page3 = ThumbnailRect(3);
    ASSERT_TRUE(ResolveThumbnailDropTarget({page3.left + 20, page3.top + 5}, 5, page4, geometry, false, &result));
    EXPECT_EQ(result.feedback, kDropNewSpread);
    EXPECT_EQ(result.targetPage, 1);
}

// Icon rows past 728 stay in order: 16-bit coordinates would wrap there.
TEST_F(LayoutDropTest, IconRowsOfLongDocumentsDoNotWrap) {
    ASSERT_EQ(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 999, 0, nullptr));
    ResetPageSelection();
    EXPECT_GT(GetPageIconRect(800).top, GetPageIconRect(728).top);
    EXPECT_EQ(GetPageIconRect(800).top, 2 + 2 + 45 * 799);
    // Scrolled to page 900, the point on its icon finds it.
    SetPageAreaOffsets(0, -45 * 899);
    std::int32_t index = -1;
    const sys::Rect icon = GetPageIconRect(900);
    EXPECT_EQ(icon.top, 4);
    EXPECT_EQ(HitTestPageIcon({icon.left + 5, icon.top + 5}, &index), 1);
    EXPECT_EQ(index, 899);
}

// The selection bytes can be shorter than the document after a change made
// elsewhere; what lies past them is not selected.
TEST_F(LayoutDropTest, SelectionBytesPastTheirEndReadAsUnselected) {
    MakeDocument(false, 4);
    SizePageSelection(10);
    for (std::int32_t p = 1; p <= 10; p++) SetPageSelected(p, true);
    ASSERT_TRUE(ResizeHandle(LayoutPalette.pageSelection, 4));  // the old bytes stay in the block
    LayoutPalette.selectedPageCount = 4;
    EXPECT_FALSE(IsPageSelected(8));
    SetPageSelected(8, true);
    EXPECT_EQ(LayoutPalette.selectedPageCount, 4);
    std::int32_t first = 0, last = 0;
    ASSERT_TRUE(NextSelectedPageRun(&first, &last, false));
    EXPECT_EQ(last, 4);
    // Pages added by the menu: the palette starts its selection again.
    ASSERT_TRUE(InsertPages(4, 6, 0, nullptr));
    SyncLayoutSelections();
    EXPECT_EQ(PageSelectionSize(), 10);
    EXPECT_EQ(LayoutPalette.selectedPageCount, 0);
}

// Rows 1-2 and 5 of eight selected: runs found from a start row in both
// directions, the first and last rows, and none found past the ends.
TEST_F(LayoutDropTest, SelectedMasterRunsAreFoundForwardAndBackward) {
    MakeDocument(false, 1);
    SizeMasterSelection(8);
    EXPECT_EQ(FirstSelectedMaster(), 65535);
    EXPECT_EQ(LastSelectedMaster(), 65535);
    for (std::int32_t r : {1, 2, 5}) SetMasterRowSelected(r, true);
    EXPECT_EQ(CountSelectedMasters(), 3);
    EXPECT_EQ(FirstSelectedMaster(), 1);
    EXPECT_EQ(LastSelectedMaster(), 5);
    struct Case {
        std::int32_t start;
        bool forward, found;
        std::int32_t first, last;
    };
    for (const Case& c : {Case{0, true, true, 1, 2}, Case{2, true, true, 2, 2}, Case{3, true, true, 5, 5},
                          Case{6, true, false, 0, 0}, Case{7, false, true, 5, 5}, Case{4, false, true, 1, 2},
                          Case{1, false, true, 1, 1}, Case{0, false, false, 0, 0}}) {
        std::int32_t first = -1, last = -1;
        SCOPED_TRACE(testing::Message() << "from " << c.start << (c.forward ? " forward" : " backward"));
        ASSERT_EQ(NextSelectedMasterRun(c.start, &first, &last, c.forward), c.found);
        if (!c.found) continue;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

TEST_F(LayoutDropTest, SelectedRunsMoveInOrderAndStaySelected) {
    MakeDocument(false, 10);
    // Give every page a marker: its original number.
    for (std::int16_t p = 1; p <= 10; p++) FindPageEntry(p, true)->reserved2 = static_cast<std::uint32_t>(100 + p);
    SizePageSelection(10);
    for (std::int32_t p : {2, 5, 6, 9}) SetPageSelected(p, true);
    ASSERT_TRUE(MoveSelectedPageRuns(7, kInsertNewSpreads));
    std::string order;
    for (std::int16_t p = 1; p <= 10; p++) order += std::to_string(FindPageEntry(p, true)->reserved2 - 100) + " ";
    EXPECT_EQ(order, "1 3 4 7 2 5 6 9 8 10 ");
    std::string selected;
    for (std::int32_t p = 1; p <= 10; p++) selected += IsPageSelected(p) ? '1' : '0';
    EXPECT_EQ(selected, "0000111100");
}

// Each page's original number, kept in a spare field so that moves show.
void NumberPages() {
    for (std::int16_t p = 1; p <= GetLastPageNumber(); p++)
        FindPageEntry(p, true)->reserved2 = static_cast<std::uint32_t>(100 + p);
}
std::string Order(std::int16_t upTo) {
    std::string order;
    for (std::int16_t p = 1; p <= upTo; p++) order += std::to_string(FindPageEntry(p, true)->reserved2 - 100) + " ";
    return order;
}
std::string Marks(std::int16_t upTo) {
    std::string marks;
    for (std::int32_t p = 1; p <= upTo; p++) marks += IsPageMarked(p) ? '1' : '0';
    return marks;
}
void Mark(std::initializer_list<std::int32_t> pages) {
    for (std::int32_t p : pages) FindPageEntry(static_cast<std::int16_t>(p), true)->pageFlags |= kPageThumbnailMark;
    ThumbnailDrag.markedPageCount = static_cast<std::int16_t>(pages.size());
}

// A mark is a flag of its page and travels with it: the runs left after a
// move are found where they now stand.
TEST_F(LayoutDropTest, MarkedRunsMoveInOrderAndStayMarked) {
    const struct {
        std::initializer_list<std::int32_t> marked;
        std::int32_t target;
        std::uint16_t flags;
        const char* order;
        const char* marks;
    } cases[] = {
        {{3, 5}, 0, kInsertNewSpreads | kInsertBefore, "3 5 1 2 4 6 7 8 9 10 ", "1100000000"},
        {{2, 5, 6, 9}, 7, kInsertNewSpreads, "1 3 4 7 2 5 6 9 8 10 ", "0000111100"},
        {{8, 9}, 2, kInsertNewSpreads, "1 2 8 9 3 4 5 6 7 10 ", "0011000000"},
        {{2, 3, 6}, 3, kInsertNewSpreads, "1 2 3 6 4 5 7 8 9 10 ", "0111000000"},  // the target inside a run
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        if (!first) Restart();
        first = false;
        MakeDocument(false, 10);
        NumberPages();
        Mark(c.marked);
        ASSERT_TRUE(MoveMarkedPageRuns(c.target, c.flags));
        EXPECT_EQ(Order(10), c.order);
        EXPECT_EQ(Marks(10), c.marks);
        ExpectConsistent();
    }
}

// Shift-click in Thumbnails: from the first marked page to the page, or
// from the page to the last marked one.
TEST_F(LayoutDropTest, ShiftClickExtendsTheMarks) {
    MakeDocument(false, 8);
    const struct {
        std::initializer_list<std::int32_t> marked;
        std::int32_t page;
        const char* marks;
    } cases[] = {
        {{}, 4, "00010000"},
        {{2}, 5, "01111000"},         // after the first: from it
        {{4, 6}, 2, "01111100"},      // before the first: down to it
        {{3, 4, 5}, 5, "00111000"},   // the last marked page itself
        {{3, 7}, 5, "00111000"},      // pages past the range lose their marks
        {{5}, 5, "00001000"},         // the only marked page changes nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marks);
        for (std::int16_t p = 1; p <= 8; p++) FindPageEntry(p, true)->pageFlags &= ~kPageThumbnailMark;
        Mark(c.marked);
        ExtendPageMarks(c.page);
        EXPECT_EQ(Marks(8), c.marks);
        std::int32_t count = 0;
        for (char m : std::string(c.marks)) count += m == '1';
        EXPECT_EQ(ThumbnailDrag.markedPageCount, count);
    }
}

// A refused run stays where it is, and the runs after it still go to the
// place the drop named. 1,998 pages: a move of three pages that needs
// placeholders would pass 2,000 pages; one page can move.
TEST_F(LayoutDropTest, ARefusedRunLeavesTheTargetOfTheOthers) {
    for (const bool marks : {false, true}) {
        SCOPED_TRACE(marks ? "marks" : "palette");
        if (marks) Restart();
        MakeDocument(true, 1998);
        NumberPages();
        if (marks) {
            Mark({5, 9, 10, 11});
            EXPECT_TRUE(MoveMarkedPageRuns(1, kInsertNewSpreads));
        } else {
            for (std::int32_t p : {5, 9, 10, 11}) SetPageSelected(p, true);
            EXPECT_TRUE(MoveSelectedPageRuns(1, kInsertNewSpreads));
        }
        EXPECT_EQ(Order(12), "1 5 2 3 4 6 7 8 9 10 11 12 ");
        if (marks) EXPECT_EQ(Marks(6), "010000");
        else EXPECT_EQ(LayoutPalette.selectedPageCount, 1);
        if (!marks) { EXPECT_TRUE(IsPageSelected(2)); }
        ExpectConsistent();
    }
}

// Pages dragged in from another document's window are not the pages of
// their numbers here: a drop on the page numbered as the dragged one goes
// beside it, and no page of this document makes room as if it moved.
TEST_F(LayoutDropTest, PagesFromAnotherDocumentDropOnThePageOfTheirNumber) {
    MakeDocument(true, 8);
    ThumbnailGeometry geometry;
    geometry.pageRect = ThumbnailRect;
    geometry.view = {0, 0, 600, 900};
    geometry.firstPage = 1;
    geometry.lastPage = 8;
    geometry.columnPitch = 60;
    geometry.pageHeight = 80;
    geometry.spineX = 160;
    ThumbnailDrag.markedPageCount = 1;
    const sys::Rect page3 = ThumbnailRect(3);
    DropResult result;
    ASSERT_TRUE(ResolveThumbnailDropTarget({page3.left + 4, page3.top + 40}, 3, page3, geometry, true, &result));
    EXPECT_EQ(result.targetPage, 2);
    EXPECT_EQ(result.feedback, kDropPushRight);
    // In its own document the page dropped on itself is a click.
    ASSERT_TRUE(ResolveThumbnailDropTarget({page3.left + 4, page3.top + 40}, 3, page3, geometry, false, &result));
    EXPECT_EQ(result.targetPage, -1);
}

TEST_F(LayoutDropTest, RenamedMastersKeepThreeLettersBeforeTheSeparator) {
    const struct {
        const char* typed;
        const char* name;
    } cases[] = {
        {"Chapter", "B-Chapter"},
        {"A B C D-Body", "ABC-Body"},
        {"-Body", "-Body"},
        {"\tX\x01Y-Z", "XY-Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(ComposeMasterRename(c.typed, "B"), c.name) << c.typed;
    EXPECT_EQ(ComposeMasterRename(std::string(100, 'n'), "A").size(), 63u);
}

TEST_F(LayoutDropTest, DuplicatedMasterTakesItsPositionAndAFailedCopyChangesNothing) {
    MakeDocument(false, 2);
    ASSERT_EQ(CurrentDocument->settings.masterSpreadCount, 3);
    ASSERT_TRUE(DuplicateMaster(3, 1));
    ASSERT_EQ(CurrentDocument->settings.masterSpreadCount, 4);
    EXPECT_EQ(MasterSpreadForRow(0), 3);  // the copy, listed first
    EXPECT_EQ(MasterSpreadForRow(1), 2);
    // A master that cannot be copied: the list stays as it was.
    EXPECT_FALSE(DuplicateMaster(99, 1));
    EXPECT_EQ(CurrentDocument->settings.masterSpreadCount, 4);
    EXPECT_EQ(MasterSpreadForRow(0), 3);
    EXPECT_EQ(MasterSpreadForRow(1), 2);
    // At 129 master spreads no copy is made, and no master is renumbered.
    while (CurrentDocument->settings.masterSpreadCount < kMaxMasterSpreads) ASSERT_TRUE(DuplicateMaster(1, 1));
    const std::uint16_t lastRow = MasterSpreadForRow(kMaxMasterSpreads - 3);
    EXPECT_FALSE(DuplicateMaster(3, 1));
    EXPECT_EQ(MasterSpreadForRow(kMaxMasterSpreads - 3), lastRow);
    EXPECT_EQ(MasterSpreadForRow(kMaxMasterSpreads - 2), 65535);
}

TEST_F(LayoutDropTest, ReplacingAMasterKeepsItsPlaceNameAndPages) {
    MakeDocument(false, 3);
    ASSERT_TRUE(DuplicateMaster(1, 2));  // master 4, listed second
    ASSERT_TRUE(SetMasterSpreadName(3, "A-Body"));
    const std::uint8_t prefix = GetPageArrayHeader(GetSpreadListEntry(2))->prefixNumber;
    ASSERT_TRUE(ApplyMasterToPages(3, 1, 3, 1));
    for (std::int16_t p = 1; p <= 3; p++) ASSERT_EQ(FindPageEntry(p, true)->master, 3);
    ASSERT_TRUE(ReplaceMasterWithCopy(3, 2));
    ASSERT_EQ(CurrentDocument->settings.masterSpreadCount, 4);
    const std::uint16_t row0 = MasterSpreadForRow(0);
    ASSERT_NE(row0, 65535);
    EXPECT_EQ(GetMasterSpreadName(static_cast<std::uint16_t>(row0 + 1)), "A-Body");
    EXPECT_EQ(GetPageArrayHeader(GetSpreadListEntry(row0))->prefixNumber, prefix);
    for (std::int16_t p = 1; p <= 3; p++) EXPECT_EQ(FindPageEntry(p, true)->master, row0 + 1);
    ExpectConsistent();
    // With no room for the copy the target and its pages stay as they are.
    while (CurrentDocument->settings.masterSpreadCount < kMaxMasterSpreads) ASSERT_TRUE(DuplicateMaster(1, 3));
    const std::uint16_t target = MasterSpreadForRow(0);
    EXPECT_FALSE(ReplaceMasterWithCopy(MasterSpreadForRow(1), target));
    EXPECT_EQ(MasterSpreadForRow(0), target);
    EXPECT_EQ(GetMasterSpreadName(static_cast<std::uint16_t>(target + 1)), "A-Body");
    for (std::int16_t p = 1; p <= 3; p++) EXPECT_EQ(FindPageEntry(p, true)->master, target + 1);
}

}  // namespace
