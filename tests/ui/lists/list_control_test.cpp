#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "system/controls/control_messages.h"
#include "system/draw/draw.h"
#include "system/menu/menu.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/ui/lists/framework_fixture.h"
#include "ui/control_handlers.h"
#include "ui/cell_list.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/list_control.h"

namespace {

constexpr std::int32_t kList = 30;

class ListControlTest : public ListsFrameworkTest {
protected:
    void SetUp() override {
        ListsFrameworkTest::SetUp();
        id_ = Open();
        ASSERT_EQ(PushCurrentWindow(id_), 0u);
    }
    void TearDown() override {
        PopCurrentWindow();
        ListsFrameworkTest::TearDown();
    }
    void Fill(std::uint32_t flags, int rows) {
        ASSERT_EQ(CreateListBoxControl(kList, flags, nullptr), 0u);
        for (int i = 0; i < rows; ++i)
            ASSERT_EQ(InsertListRowWithText(kList, kPositionLast, -1, ("Row " + std::to_string(i)).c_str()), 0u);
    }
    std::string Text(int row) {
        char buffer[32];
        std::int32_t length = 0;
        if (GetListRowText(kList, row, sizeof buffer, buffer, &length) != 0) return "<error>";
        return buffer;
    }
    std::uint32_t id_ = 0;
};

TEST_F(ListControlTest, RowsInsertDeleteAndKeepTheirData) {
    Fill(0, 3);
    std::int32_t row = 0, count = 0;
    ASSERT_EQ(InsertListRow(kList, kPositionFirst, &row), 0u);
    EXPECT_EQ(row, 0);
    SetListRowText(kList, 0, 3, "Topmost");  // length limits the text
    ASSERT_EQ(InsertListRowWithText(kList, 2, -1, "Middle"), 0u);
    GetListRowCount(kList, &count);
    EXPECT_EQ(count, 5);
    const char* expected[] = {"Top", "Row 0", "Middle", "Row 1", "Row 2"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Text(i), expected[i]) << i;

    const std::uint8_t data[] = {1, 2, 3, 4, 5};
    ASSERT_EQ(SetListRowData(kList, 2, sizeof data, data), 0u);
    std::int32_t size = 0, length = 0;
    GetListRowDataSize(kList, 2, &size);
    EXPECT_EQ(size, 5);
    std::uint8_t out[3] = {};
    ASSERT_EQ(GetListRowData(kList, 2, sizeof out, out, &length), 0u);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(out[2], 3);
    ASSERT_EQ(DeleteListRow(kList, 1), 0u);
    GetListRowDataSize(kList, 1, &size);
    EXPECT_EQ(size, 5) << "the data moves with its row";

    EXPECT_EQ(DeleteListRow(kList, 4), kFrameworkRowOutOfRange);
    EXPECT_EQ(InsertListRow(kList, 9, &row), kFrameworkRowOutOfRange);
    EXPECT_EQ(GetListRowData(-1, 0, 0, nullptr, nullptr), kFrameworkBadArgument);
    EXPECT_EQ(GetListRowCount(31, &count), kFrameworkNoControl);
    EXPECT_EQ(SetListColumnText(kList, 0, 1, -1, "x"), kFrameworkIndexOutOfRange);
    std::int32_t column = 0;
    ASSERT_EQ(AddListColumn(kList, 0, 0, 0, nullptr, &column), 0u);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(SetListColumnText(kList, 0, 1, -1, "Second column"), 0u);
    CellList cells = kNoHandle;
    ASSERT_EQ(GetListColumnCellList(kList, 0, 1, &cells), 0u);
    char buffer[32];
    GetCellListText(cells, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Second column");
}

// The keyboard moves the selection of a list as a click does; rows that
// cannot be chosen are stepped over, and the arrows stay in the list.
TEST_F(ListControlTest, ArrowsHomeAndEndMoveTheSelection) {
    for (std::uint32_t flags : {std::uint32_t{0}, kListMultipleSelection}) {
        Fill(flags, 4);
        EnableListRow(kList, 2, false);
        const sys::WindowHandle w = sys::GetDialogItem(GetFrameworkSystemWindow(id_), kList);
        EXPECT_TRUE(sys::SendWindowMessage(w, sys::kMessageGetDialogCode) & sys::kDialogCodeWantArrows);
        Lists().events.clear();
        const std::pair<std::uint8_t, std::int32_t> steps[] = {
            {sys::kKeyDown, 0}, {sys::kKeyDown, 1}, {sys::kKeyDown, 3}, {sys::kKeyDown, 3},
            {sys::kKeyUp, 1},   {sys::kKeyHome, 0}, {sys::kKeyEnd, 3},  {sys::kKeyUp, 1}};
        for (auto [key, want] : steps) {
            sys::SendWindowMessage(w, sys::kMessageKeyDown, key);
            std::int32_t row = -1;
            GetListSelection(kList, &row);
            EXPECT_EQ(row, want) << "key " << int(key) << " flags " << flags;
        }
        EXPECT_EQ(Hits(kList).size(), 7u) << "each change of row is reported, the stay at the end is not";
        DisposeListControl(kList);
    }
}

TEST_F(ListControlTest, SelectionNotifiesOnlyOnAChange) {
    Fill(0, 4);
    SelectListRow(kList, 2);
    SelectListRow(kList, 2);
    SelectListRow(kList, -1);
    SelectListRow(kList, -1);
    SelectListRow(kList, 1);
    EXPECT_EQ(Hits(kList).size(), 3u);
    for (std::intptr_t code : Hits(kList)) EXPECT_EQ(code, kHitSelectionChanged);
    std::int32_t row = 0;
    GetListSelection(kList, &row);
    EXPECT_EQ(row, 1);

    DeleteListRow(kList, 3);  // not selected: no notice
    EXPECT_EQ(Hits(kList).size(), 3u);
    DeleteListRow(kList, 1);
    EXPECT_EQ(Hits(kList).size(), 4u);
    GetListSelection(kList, &row);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(SelectListRow(kList, 7), kFrameworkRowOutOfRange);
}

TEST_F(ListControlTest, MultipleSelectionWalk) {
    Fill(kListMultipleSelection, 6);
    ASSERT_EQ(SelectListRowRange(kList, 1, 2, true), 0u);
    ASSERT_EQ(SelectListRowRange(kList, 4, 1, true), 0u);
    std::vector<std::int32_t> walked;
    for (std::int32_t row = -1;;) {
        GetNextSelectedRow(kList, row, &row);
        if (row < 0) break;
        walked.push_back(row);
    }
    EXPECT_EQ(walked, (std::vector<std::int32_t>{1, 2, 4}));
    SelectListRowRange(kList, 2, 1, false);
    std::int32_t first = 0;
    GetListSelection(kList, &first);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(Hits(kList).size(), 3u);
}

TEST_F(ListControlTest, SuspendedRedrawRepaintsOnlyChangedRows) {
    Fill(0, 5);
    SelectListRow(kList, 1);
    const sys::WindowHandle w = sys::GetDialogItem(GetFrameworkSystemWindow(id_), kList);
    ASSERT_NE(w, 0u);
    Pump();
    sys::ValidateWindowRect(w, nullptr);
    ASSERT_EQ(SetListRedraw(kList, false), 0u);
    SetListRowText(kList, 3, -1, "Changed");
    SelectListRow(kList, 4);  // rows 1 and 4 change
    EXPECT_TRUE(sys::GetUpdateRects(w).empty()) << "nothing repaints while suspended";
    ASSERT_EQ(SetListRedraw(kList, true), 0u);
    sys::Rect expected;
    for (int row : {1, 3, 4}) {
        sys::Rect r;
        GetListRowRect(kList, row, &r);
        expected = sys::UnionRects(expected, r);
    }
    sys::Rect updated;
    for (const sys::Rect& r : sys::GetUpdateRects(w)) updated = sys::UnionRects(updated, r);
    EXPECT_EQ(updated, expected);
    sys::Rect row0, row2;
    GetListRowRect(kList, 0, &row0);
    GetListRowRect(kList, 2, &row2);
    for (const sys::Rect& r : sys::GetUpdateRects(w)) {
        EXPECT_TRUE(sys::IntersectRects(r, row0).IsEmpty());
        EXPECT_TRUE(sys::IntersectRects(r, row2).IsEmpty());
    }
}

TEST_F(ListControlTest, ScrollingBringsTheSelectionIntoView) {
    Fill(0, 40);
    SelectListRow(kList, 30);
    ASSERT_EQ(ScrollListToSelection(kList), 0u);
    std::int32_t top = 0;
    GetListTopRow(kList, &top);
    sys::Rect r;
    GetListRowRect(kList, 30, &r);
    EXPECT_GT(top, 0);
    EXPECT_FALSE(r.IsEmpty());
    SelectListRow(kList, 0);
    ScrollListToSelection(kList);
    GetListTopRow(kList, &top);
    EXPECT_EQ(top, 0);
}

}  // namespace

namespace {

TEST_F(ListControlTest, PopupRowsFromAMenu) {
    ASSERT_EQ(CreatePopupControl(kList, 0, kListMultipleSelection, nullptr), 0u);
    const sys::MenuHandle menu = sys::NewPopupMenu();
    sys::AppendMenuItem(menu, 0, 501, "&Yes");
    sys::AppendMenuItem(menu, sys::kMenuSeparator, 0, "");
    sys::AppendMenuItem(menu, 0, 502, "Black && &White\tCtrl+B");
    ASSERT_EQ(FillPopupFromMenu(kList, menu, 0), 0u);
    std::int32_t count = 0, value = 0;
    GetListRowCount(kList, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(Text(0), "Yes");
    EXPECT_EQ(Text(1), "Black & White");
    GetListRowValue(kList, 1, &value);
    EXPECT_EQ(value, 502);
    EXPECT_EQ(SelectListRowRange(kList, 0, 2, true), kFrameworkBadArgument) << "a pop-up shows one row";
    sys::DestroyMenu(menu);
}

}  // namespace

namespace {

// Rows painted into a pixel surface: selected rows in the highlight colour,
// text in the row's cells, blank space below the last row.
TEST_F(ListControlTest, RowsPaintTheirBackgroundAndCells) {
    Fill(0, 2);
    ASSERT_EQ(SelectListRow(kList, 1), 0u);
    constexpr int kW = 120, kH = 48;
    std::vector<std::uint32_t> pixels(kW * kH, 0);
    sys::DeviceContext dc =
        sys::NewSurfaceContext(sys::PixelSurface{reinterpret_cast<std::uint8_t*>(pixels.data()), kW, kH, kW * 4});
    ASSERT_EQ(DrawListRows(kList, dc, sys::Rect{0, 0, kW, kH}), 0u);
    const sys::ColorRef window = sys::GetSystemColor(sys::kColorWindow);
    const sys::ColorRef highlight = sys::GetSystemColor(sys::kColorHighlight);
    auto marked = [&](int top, int bottom, sys::ColorRef background) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < kW; ++x)
                if (sys::GetPixelColor(dc, x, y) != background) ++n;
        return n;
    };
    EXPECT_EQ(sys::GetPixelColor(dc, kW - 1, 0), window);
    EXPECT_EQ(sys::GetPixelColor(dc, kW - 1, kListRowHeight), highlight);
    EXPECT_GT(marked(0, kListRowHeight, window), 0);  // "Row 0"
    EXPECT_GT(marked(kListRowHeight, 2 * kListRowHeight, highlight), 0);
    EXPECT_EQ(marked(2 * kListRowHeight, kH, window), 0);
    // An empty row shows its background alone.
    ASSERT_EQ(SetListRowText(kList, 0, -1, ""), 0u);
    ASSERT_EQ(DrawListRows(kList, dc, sys::Rect{0, 0, kW, kH}), 0u);
    EXPECT_EQ(marked(0, kListRowHeight, window), 0);
    EXPECT_NE(DrawListRows(kList, 0, sys::Rect{0, 0, kW, kH}), 0u);
    EXPECT_NE(DrawListRows(kList + 1, dc, sys::Rect{0, 0, kW, kH}), 0u);
    sys::DeleteContext(dc);
}

// A free-standing pop-up menu gets an item of its own; a choice from its
// menu becomes the selection and is reported as hit 7.
TEST_F(ListControlTest, PopupMenusShowTheirRowsAndReportTheChoice) {
    std::int32_t item = 0;
    ASSERT_EQ(CreatePopupMenuControl(&item, 0, nullptr), 0u);
    EXPECT_GE(item, 1000);
    std::int32_t again = item;
    ASSERT_EQ(CreatePopupMenuControl(&again, 0, nullptr), 0u);
    EXPECT_NE(again, item);  // a taken id gives a new one
    for (const char* text : {"Small", "Large"}) ASSERT_EQ(InsertListRowWithText(item, kPositionLast, -1, text), 0u);
    Lists().events.clear();
    sys::InjectKeyStroke(sys::kKeyDown);
    sys::InjectKeyStroke(sys::kKeyDown);
    sys::InjectKeyStroke(sys::kKeyReturn);
    std::int32_t row = -5;
    ASSERT_EQ(ShowPopupMenuControl(item, {60, 60}, &row), 0u);
    EXPECT_EQ(row, 1);
    std::int32_t selected = -1;
    ASSERT_EQ(GetListSelection(item, &selected), 0u);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(Hits(item), (std::vector<std::intptr_t>{kHitSelectionChanged, kHitPopupMenuChoice}));
    sys::InjectKeyStroke(sys::kKeyEscape);
    ASSERT_EQ(ShowPopupMenuControl(item, {60, 60}, &row), 0u);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(ShowPopupMenuControl(item + 100, {60, 60}, &row), kFrameworkNoControl);
}

// The menu a pop-up menu control puts up, as its owner hears of it.
sys::WindowProcedure gOwnerProcedure = nullptr;
std::vector<std::uint32_t> gMenuTypes;
sys::LResult WatchMenus(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    if (m == sys::kMessageInitMenuPopup) {
        gMenuTypes.clear();
        const auto menu = static_cast<sys::MenuHandle>(wp);
        for (int at = 0; at < sys::GetMenuItemCount(menu); at++)
            gMenuTypes.push_back(static_cast<std::uint32_t>(sys::GetMenuState(menu, static_cast<std::uint32_t>(at), sys::kMenuByPosition)));
    }
    return sys::CallWindowProcedure(gOwnerProcedure, w, m, wp, lp);
}

// A row "-" of a pop-up menu is a separator line, not an entry reading "-".
TEST_F(ListControlTest, ARowOfAHyphenIsASeparator) {
    std::int32_t item = 0;
    ASSERT_EQ(CreatePopupMenuControl(&item, 0, nullptr), 0u);
    for (const char* text : {"Edit", "-", "New..."}) ASSERT_EQ(InsertListRowWithText(item, kPositionLast, -1, text), 0u);
    sys::WindowHandle window = 0;
    ASSERT_EQ(GetCurrentWindowHandle(&window), 0u);
    gOwnerProcedure = sys::SetWindowProcedure(window, WatchMenus);
    sys::InjectKeyStroke(sys::kKeyDown);
    sys::InjectKeyStroke(sys::kKeyDown);
    sys::InjectKeyStroke(sys::kKeyReturn);
    std::int32_t row = -5;
    ASSERT_EQ(ShowPopupMenuControl(item, {60, 60}, &row), 0u);
    sys::SetWindowProcedure(window, gOwnerProcedure);
    ASSERT_EQ(gMenuTypes.size(), 3u);
    EXPECT_NE(gMenuTypes[1] & sys::kMenuSeparator, 0u);
    EXPECT_EQ(gMenuTypes[0] & sys::kMenuSeparator, 0u);
    EXPECT_EQ(row, 2) << "the keys pass over the separator";
}

// A row of several cells: the menu draws it cell by cell, a greyed cell in
// the grey text colour and the others in the menu's; a row of one text cell
// stays a plain entry.
std::vector<std::uint32_t> gDrawnRow;
constexpr int kRowW = 240;
sys::LResult DrawFirstEntry(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    if (m == sys::kMessageInitMenuPopup) {
        gMenuTypes.clear();
        const auto menu = static_cast<sys::MenuHandle>(wp);
        for (int at = 0; at < sys::GetMenuItemCount(menu); at++)
            gMenuTypes.push_back(static_cast<std::uint32_t>(sys::GetMenuState(menu, static_cast<std::uint32_t>(at), sys::kMenuByPosition)));
        gDrawnRow.assign(kRowW * kListRowHeight, 0);
        sys::DeviceContext dc = sys::NewSurfaceContext(
            sys::PixelSurface{reinterpret_cast<std::uint8_t*>(gDrawnRow.data()), kRowW, kListRowHeight, kRowW * 4});
        sys::MeasureItemRecord measure{};
        measure.controlType = sys::kOwnerDrawMenu;
        measure.itemData = 1;
        EXPECT_TRUE(MeasurePopupMenuRow(&measure));
        EXPECT_GT(measure.itemWidth, 60u) << "room for both cells";
        sys::DrawItemRecord draw{};
        draw.controlType = sys::kOwnerDrawMenu;
        draw.dc = dc;
        draw.rect = sys::Rect{0, 0, kRowW, kListRowHeight};
        draw.itemData = 1;
        EXPECT_TRUE(DrawPopupMenuRow(&draw));
        // Keep the pixels as colours.
        for (int y = 0; y < kListRowHeight; y++)
            for (int x = 0; x < kRowW; x++) gDrawnRow[y * kRowW + x] = sys::GetPixelColor(dc, x, y);
        sys::DeleteContext(dc);
    }
    return sys::CallWindowProcedure(gOwnerProcedure, w, m, wp, lp);
}

TEST_F(ListControlTest, ARowOfCellsIsDrawnCellByCellWithItsGreyedCell) {
    std::int32_t item = 0;
    ASSERT_EQ(CreatePopupMenuControl(&item, 0, nullptr), 0u);
    CellList cells = kNoHandle;
    ASSERT_EQ(NewControlList(&cells), 0u);
    ASSERT_EQ(AddTextCell(cells, kPositionLast, 0, 0, 0, "Edit "), 0u);
    ASSERT_EQ(AddTextCell(cells, kPositionLast, kCellGreyed, 0, 0, "None..."), 0u);
    std::int32_t made = 0;
    ASSERT_EQ(InsertListRow(item, kPositionLast, &made), 0u);
    ASSERT_EQ(SetListRowCellList(item, made, cells), 0u);
    ASSERT_EQ(InsertListRowWithText(item, kPositionLast, -1, "New..."), 0u);
    sys::WindowHandle window = 0;
    ASSERT_EQ(GetCurrentWindowHandle(&window), 0u);
    gOwnerProcedure = sys::SetWindowProcedure(window, DrawFirstEntry);
    sys::InjectKeyStroke(sys::kKeyEscape);
    std::int32_t row = -5;
    ASSERT_EQ(ShowPopupMenuControl(item, {60, 60}, &row), 0u);
    sys::SetWindowProcedure(window, gOwnerProcedure);
    ASSERT_EQ(gMenuTypes.size(), 2u);
    EXPECT_NE(gMenuTypes[0] & sys::kMenuOwnerDraw, 0u);
    EXPECT_EQ(gMenuTypes[1] & sys::kMenuOwnerDraw, 0u);
    const sys::ColorRef text = sys::GetSystemColor(sys::kColorMenuText);
    const sys::ColorRef grey = sys::GetSystemColor(sys::kColorGrayText);
    ASSERT_NE(text, grey);
    int lastText = -1, firstGrey = kRowW, greys = 0;
    for (int y = 0; y < kListRowHeight; y++)
        for (int x = 0; x < kRowW; x++) {
            const std::uint32_t c = gDrawnRow[y * kRowW + x];
            if (c == text) lastText = std::max(lastText, x);
            if (c == grey) firstGrey = std::min(firstGrey, x), greys++;
        }
    EXPECT_GE(lastText, 0) << "the word in the menu's text colour";
    EXPECT_GT(greys, 0) << "the name greyed";
    EXPECT_LT(lastText, firstGrey) << "the word first, the greyed name after it";
}

// Rows drawn by a procedure of their own: the letters still go by the rows' texts.
void DrawNothing(std::int32_t, std::int32_t, std::uintptr_t, const sys::Rect*) {}

// A typed letter goes to the next row starting with it, in any case, both
// in the dropped rows (plain or drawn by a procedure) and in a closed pop-up.
TEST_F(ListControlTest, TypedLettersGoToTheNextRowStartingWithThem) {
    struct Case {
        const char* name;
        ListDrawProc draw;
    };
    for (const Case& c : {Case{"plain rows", nullptr}, Case{"drawn rows", DrawNothing}}) {
        SCOPED_TRACE(c.name);
        std::int32_t item = 0;
        ASSERT_EQ(CreatePopupMenuControl(&item, 0, c.draw), 0u);
        for (const char* text : {"Apple", "Banana", "&blue", "Cherry", "Beige"})
            ASSERT_EQ(InsertListRowWithText(item, kPositionLast, -1, text), 0u);
        ASSERT_EQ(EnableListRow(item, 4, false), 0u);
        std::int32_t row = -5;
        // B, b again: the second row starting with it; the greyed "Beige" is passed over.
        for (int key : {'B', 'B', 'B'}) sys::InjectKeyStroke(key);
        sys::InjectKeyStroke(sys::kKeyReturn);
        ASSERT_EQ(ShowPopupMenuControl(item, {60, 60}, &row), 0u);
        EXPECT_EQ(row, 1) << "Banana, blue, then round to Banana";
        sys::InjectKeyStroke('B');
        sys::InjectKeyStroke(sys::kKeyReturn);
        ASSERT_EQ(ShowPopupMenuControl(item, {60, 60}, &row), 0u);
        EXPECT_EQ(row, 2) << "after the chosen row";
        sys::InjectKeyStroke('Z');
        sys::InjectKeyStroke(sys::kKeyEscape);
        ASSERT_EQ(ShowPopupMenuControl(item, {60, 60}, &row), 0u);
        EXPECT_EQ(row, -1);
        ASSERT_EQ(DisposeListControl(item), 0u);
    }
    // Closed: the field takes the letter and its row is chosen at once.
    ASSERT_EQ(CreatePopupControl(kList, 0, 0, DrawNothing), 0u);
    for (const char* text : {"Solid", "Dotted", "Dash"}) ASSERT_EQ(InsertListRowWithText(kList, kPositionLast, -1, text), 0u);
    sys::WindowHandle w = 0;
    ASSERT_EQ(GetControlWindow(kList, &w), 0u);
    EXPECT_NE(sys::SendWindowMessage(w, sys::kMessageGetDialogCode, 0, 0) & sys::kDialogCodeWantChars, 0)
        << "letters are not taken for other controls' mnemonics";
    Lists().events.clear();
    sys::SendWindowMessage(w, sys::kMessageChar, 'd', 0);
    sys::SendWindowMessage(w, sys::kMessageChar, 'd', 0);
    std::int32_t selected = -1;
    ASSERT_EQ(GetListSelection(kList, &selected), 0u);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(Hits(kList), (std::vector<std::intptr_t>{kHitSelectionChanged, kHitSelectionChanged}));
}

// The current event's point is on a row as the list shows it, or not.
TEST_F(ListControlTest, RowHitsFollowTheCurrentEventsPoint) {
    Fill(0, 3);
    sys::Rect r{};
    ASSERT_EQ(GetListRowRect(kList, 1, &r), 0u);
    sys::WindowHandle w = 0;
    ASSERT_EQ(GetControlWindow(kList, &w), 0u);
    const sys::Point p = sys::ClientToScreen(w, {r.left + 3, r.top + 3});
    GetCurrentEvent().h = static_cast<std::int16_t>(p.x);
    GetCurrentEvent().v = static_cast<std::int16_t>(p.y);
    bool hit = false;
    ASSERT_EQ(IsListRowHit(kList, 1, &hit), 0u);
    EXPECT_TRUE(hit);
    ASSERT_EQ(IsListRowHit(kList, 0, &hit), 0u);
    EXPECT_FALSE(hit);
    EXPECT_EQ(IsListRowHit(kList, 7, &hit), kFrameworkRowOutOfRange);
}

// Two rows selected with Alt held ask for a comparison; other selections do not.
TEST_F(ListControlTest, ComparingNeedsAltAndExactlyTwoRows) {
    Fill(kListMultipleSelection, 3);
    char shown[kListCellTextSize];
    ASSERT_EQ(GetListRowDisplayText(kList, 1, shown), 0u);
    EXPECT_STREQ(shown, "Row 1");
    ASSERT_EQ(SelectListRowRange(kList, 0, 1, true), 0u);
    ASSERT_EQ(SelectListRowRange(kList, 2, 1, true), 0u);
    const std::uint16_t saved = ModifierWord();
    std::int32_t first = -1, second = -1;
    ModifierWord() = 0;
    EXPECT_FALSE(GetCompareSelection(kList, &first, &second));
    ModifierWord() = kModifierAlt;
    EXPECT_TRUE(GetCompareSelection(kList, &first, &second));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);
    ASSERT_EQ(SelectListRowRange(kList, 1, 1, true), 0u);
    EXPECT_FALSE(GetCompareSelection(kList, &first, &second));
    ModifierWord() = saved;
}

}  // namespace
