// Lists with columns: header buttons laid out over their columns, the cell
// procedures that give a cell's text, and rows painted by the list's window.
#include <cstring>
#include <string>
#include <vector>

#include "system/display/surface.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/ui/lists/framework_fixture.h"
#include "ui/list_control.h"

namespace {

constexpr std::int32_t kList = 50, kNameHeader = 51, kSizeHeader = 52, kCombo = 53;

class ColumnsTest : public ListsFrameworkTest {
protected:
    void SetUp() override {
        ListsFrameworkTest::SetUp();
        Lists().templateId = 9104;
        id_ = Open();
        ASSERT_EQ(PushCurrentWindow(id_), 0u);
        ASSERT_EQ(CreateListControl(kList, 0), 0u);
        for (const char* text : {"alpha", "beta", "gamma"})
            ASSERT_EQ(InsertListRowWithText(kList, kPositionLast, -1, text), 0u);
    }
    void TearDown() override {
        PopCurrentWindow();
        ListsFrameworkTest::TearDown();
    }
    sys::Rect Column(std::int32_t column) {
        sys::Rect r{};
        EXPECT_EQ(GetListColumnRect(kList, column, &r), 0u);
        return r;
    }
    sys::Rect Item(std::int32_t item) {
        sys::Rect r{};
        EXPECT_EQ(GetItemRectInWindow(item, &r), 0u);
        return r;
    }
    std::string CellText(std::int32_t row, std::int32_t column, std::uint32_t* error = nullptr) {
        char text[kListCellTextSize] = "untouched";
        const std::uint32_t e = GetListCellText(kList, row, column, text);
        if (error) *error = e;
        return text;
    }
    std::uint32_t id_ = 0;
};

// A column with a header button is as wide as it and has it on top; the
// column without one takes the rest; hiding a column gives its room away.
TEST_F(ColumnsTest, HeaderButtonsLieOverTheirColumns) {
    const sys::Rect list = Item(kList);
    const std::int32_t nameWidth = Item(kNameHeader).Width(), sizeWidth = Item(kSizeHeader).Width();
    std::int32_t column = 0;
    ASSERT_EQ(AddListColumn(kList, 0, kNameHeader, 0, nullptr, &column), 0u);
    EXPECT_EQ(column, 1);
    ASSERT_EQ(AddListColumn(kList, 0, kSizeHeader, 0, nullptr, &column), 0u);
    ASSERT_EQ(LayoutListColumns(kList), 0u);
    EXPECT_EQ(Column(0).left, 0);
    EXPECT_EQ(Column(0).Width(), list.Width() - nameWidth - sizeWidth);
    EXPECT_EQ(Column(1).Width(), nameWidth);
    EXPECT_EQ(Column(2).right, list.Width());
    const sys::Rect name = Item(kNameHeader);
    EXPECT_EQ(name.bottom, list.top);
    EXPECT_EQ(name.left, list.left + Column(1).left);
    EXPECT_EQ(name.Width(), nameWidth);
    EXPECT_EQ(Item(kSizeHeader).left, list.left + Column(2).left);

    ASSERT_EQ(SetListColumnState(kList, 1, kControlHidden), 0u);
    std::int16_t state = 0;
    ASSERT_EQ(GetControlState(kNameHeader, &state), 0u);
    EXPECT_EQ(state, kControlHidden);
    EXPECT_TRUE(Column(1).IsEmpty());
    EXPECT_EQ(Column(0).Width(), list.Width() - sizeWidth);
    EXPECT_EQ(Item(kSizeHeader).left, list.left + Column(0).right);

    EXPECT_EQ(SetListColumnState(kList, 3, kControlEnabled), kFrameworkIndexOutOfRange);
    EXPECT_EQ(SetListColumnState(kList, 1, 9), kFrameworkOutOfRange);
    // The value of a column with a header button is its check value.
    ASSERT_EQ(CreateCheckBox(kSizeHeader, 0), 0u);
    ASSERT_EQ(SetCheckBoxValue(kSizeHeader, 1), 0u);
    std::int32_t value = -1;
    ASSERT_EQ(GetListColumnValue(kList, 2, &value), 0u);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(GetListColumnValue(kList, 0, &value), 0u);
    EXPECT_EQ(value, 0);
}

// A cell procedure that answers with where the cell is, by replacing the
// text entry; one that writes nothing.
ListCellRequest gSeen{};
void WhereProc(ListCellRequest* request) {
    gSeen = *request;
    void* address = nullptr;
    ASSERT_EQ(GetContainerEntryPtr(request->container, request->cellEntry, &address), 0u);
    const auto* cell = static_cast<const ListCellRecord*>(address);
    const std::string text = "r" + std::to_string(cell->row) + "c" + std::to_string(cell->column);
    std::uint32_t entry = 0;
    void* to = nullptr;
    ASSERT_EQ(AllocContainerEntry(request->container, static_cast<std::int32_t>(text.size()) + 1, &entry, &to), 0u);
    std::memcpy(to, text.c_str(), text.size() + 1);
    FreeContainerEntry(request->container, request->textEntry);
    request->textEntry = entry;
}
void SilentProc(ListCellRequest*) {}

TEST_F(ColumnsTest, CellProceduresGiveTheTextOfACell) {
    ASSERT_EQ(AddListColumn(kList, 0, 0, 0, nullptr, nullptr), 0u);
    ASSERT_EQ(AddListColumn(kList, 0, 0, 0, nullptr, nullptr), 0u);
    ASSERT_EQ(SetListColumnCellProc(kList, 1, WhereProc), 0u);
    ASSERT_EQ(SetListColumnCellProc(kList, 2, SilentProc), 0u);
    EXPECT_EQ(CellText(1, 0), "beta");  // the framework's own: what the list draws
    EXPECT_EQ(CellText(2, 1), "r2c1");
    EXPECT_EQ(CellText(0, 2), "");
    // The request as the procedure saw it.
    EXPECT_EQ(gSeen.item, kList);
    EXPECT_EQ(gSeen.request, kCellRequestText);
    EXPECT_EQ(gSeen.field16 | gSeen.field80 | gSeen.field84, 0u);
    DataContainer container = kNoHandle;
    ASSERT_EQ(GetCurrentWindowContainer(&container), 0u);
    EXPECT_EQ(gSeen.container, container);
    // The table the procedure was found in lies in the list's control data.
    std::uint32_t handler = 0, rowEntry = 0;
    ASSERT_EQ(GetListRowLong(kList, 2, &handler, 0, &rowEntry), 0u);
    std::int32_t owner = -1;
    ASSERT_EQ(GetControlHandlerOwner(handler, &owner), 0u);
    void* data = nullptr;
    ASSERT_EQ(GetControlHandlerData(static_cast<std::uint32_t>(owner), nullptr, &data), 0u);
    std::uint32_t index = 0;
    std::memcpy(&index, static_cast<std::uint8_t*>(data) + 44 + 20 * 1, sizeof index);
    EXPECT_EQ(FindListCellProc(index), WhereProc);
    EXPECT_EQ(static_cast<ListControlHeader*>(data)->columnCount, 3);

    // A row that moves up keeps its cell record, which says where it is now.
    ASSERT_EQ(DeleteListRow(kList, 0), 0u);
    EXPECT_EQ(CellText(1, 1), "r1c1");

    struct Failure {
        std::int32_t row, column;
        std::uint32_t error;
    };
    const Failure failures[] = {{5, 0, kFrameworkRowOutOfRange}, {0, 3, kFrameworkIndexOutOfRange},
                                {0, -1, kFrameworkIndexOutOfRange}};
    for (const Failure& f : failures) {
        std::uint32_t e = 0;
        EXPECT_EQ(CellText(f.row, f.column, &e), "untouched") << f.row << "," << f.column;
        EXPECT_EQ(e, f.error);
    }
    char text[kListCellTextSize] = "untouched";
    EXPECT_EQ(GetListCellText(-1, 0, 0, text), kFrameworkBadArgument);
    EXPECT_EQ(GetListCellText(kNameHeader, 0, 0, text), kFrameworkBadArgument);  // not a list
    EXPECT_STREQ(text, "untouched");
    // An editable pop-up's rows are the system control's.
    ASSERT_EQ(CreateComboField(0, 0, 0, kUnitText, 0, 0, 0, kCombo, 0, 0, nullptr), 0u);
    ASSERT_EQ(AddComboFieldRow(kCombo, "one", 1), 0u);
    EXPECT_EQ(GetListRowLong(kCombo, 0, &handler, 0, &rowEntry), kFrameworkSystemList);
}

TEST_F(ColumnsTest, CellEntriesAreMadeOnceAndGoWithTheirRow) {
    std::uint32_t rowEntry = 0;
    ASSERT_EQ(GetListRowLong(kList, 1, nullptr, 0, &rowEntry), 0u);
    std::uint32_t again = 0;
    ASSERT_EQ(GetListRowLong(kList, 1, nullptr, 0, &again), 0u);
    EXPECT_EQ(again, rowEntry);
    DataContainer container = kNoHandle, out = kNoHandle;
    ASSERT_EQ(GetCurrentWindowContainer(&container), 0u);
    std::uint32_t cell = 0, cellAgain = 0;
    ASSERT_EQ(GetListCellEntry(container, rowEntry, 0, &out, &cell), 0u);
    EXPECT_EQ(out, container);
    ASSERT_EQ(GetListCellEntry(container, rowEntry, 0, &out, &cellAgain), 0u);
    EXPECT_EQ(cellAgain, cell);
    void* address = nullptr;
    ASSERT_EQ(GetContainerEntryPtr(container, cell, &address), 0u);
    CellList shown = kNoHandle;
    ASSERT_EQ(GetListRowCellList(kList, 1, &shown), 0u);
    EXPECT_EQ(static_cast<ListCellRecord*>(address)->cells, shown);
    EXPECT_EQ(GetListCellEntry(container, rowEntry, 1, &out, &cell), kFrameworkIndexOutOfRange);
    EXPECT_EQ(GetListCellEntry(container, rowEntry, -1, &out, &cell), kFrameworkIndexOutOfRange);
    // Deleting the row frees its records.
    ASSERT_EQ(DeleteListRow(kList, 1), 0u);
    std::int32_t size = 0;
    EXPECT_EQ(GetContainerEntrySize(container, rowEntry, &size), kFrameworkFreeEntry);
    EXPECT_EQ(GetContainerEntrySize(container, cellAgain, &size), kFrameworkFreeEntry);
}

// The list's own window paints its rows and takes clicks: a click selects
// (and reports the change), a double click reports the row.
TEST_F(ColumnsTest, TheListWindowPaintsItsRowsAndTakesClicks) {
    sys::WindowHandle window = 0;
    ASSERT_EQ(GetControlWindow(kList, &window), 0u);
    ASSERT_EQ(SelectListRow(kList, 1), 0u);
    Lists().events.clear();
    PopCurrentWindow();
    sys::RedrawWindowNow(window);
    auto pixel = [&](int x, int y) {
        sys::WindowSurface surface;
        sys::Point origin{};
        EXPECT_TRUE(sys::GetWindowSurface(window, &surface, &origin));
        const std::uint8_t* p = surface.pixels + (origin.y + y) * surface.stride + (origin.x + x) * 4;
        return sys::ColorRef(p[2] | p[1] << 8 | p[0] << 16);
    };
    const sys::Rect client = sys::GetClientRect(window);
    EXPECT_EQ(pixel(client.right - 1, kListRowHeight + 2), sys::GetSystemColor(sys::kColorHighlight));
    EXPECT_EQ(pixel(client.right - 1, 2), sys::GetSystemColor(sys::kColorWindow));
    EXPECT_EQ(pixel(client.right - 1, client.bottom - 1), sys::GetSystemColor(sys::kColorWindow));

    const sys::LParam third = sys::MakeLong(4, 2 * kListRowHeight + 3);
    sys::SendWindowMessage(window, sys::kMessageLeftButtonDown, 0, third);
    sys::SendWindowMessage(window, sys::kMessageLeftButtonDown, 0, third);  // no change, no notice
    sys::SendWindowMessage(window, sys::kMessageLeftButtonDoubleClick, 0, third);
    sys::SendWindowMessage(window, sys::kMessageLeftButtonDown, 0, sys::MakeLong(4, client.bottom - 1));  // no row
    ASSERT_EQ(PushCurrentWindow(id_), 0u);
    std::int32_t row = -1;
    ASSERT_EQ(GetListSelection(kList, &row), 0u);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(Hits(kList), (std::vector<std::intptr_t>{kHitSelectionChanged, kHitDoubleClick}));
}

// A click on a row in a column with a pop-up reports the cell (after the
// row is selected), so that the window can open the pop-up for it; clicks
// elsewhere report only the selection.
TEST_F(ColumnsTest, AClickInAPopUpColumnReportsItsCell) {
    std::int32_t popup = 0, column = 0;
    ASSERT_EQ(CreatePopupMenuControl(&popup, 0, nullptr), 0u);
    ASSERT_EQ(AddListColumn(kList, 0, kSizeHeader, popup, nullptr, &column), 0u);
    ASSERT_EQ(LayoutListColumns(kList), 0u);
    const sys::Rect popupColumn = Column(column);
    sys::WindowHandle window = 0;
    ASSERT_EQ(GetControlWindow(kList, &window), 0u);
    std::vector<ListCellClick> cells;
    Lists().answer = [&](DialogEventRecord* e) {
        if (e->event == kEventItemHit && e->data1 == kHitCellClick)
            cells.push_back(*reinterpret_cast<const ListCellClick*>(e->data2));
        return -1;
    };
    Lists().events.clear();
    PopCurrentWindow();
    const std::int32_t y = kListRowHeight + 3;  // the second row
    sys::SendWindowMessage(window, sys::kMessageLeftButtonDown, 0, sys::MakeLong(4, y));
    sys::SendWindowMessage(window, sys::kMessageLeftButtonDown, 0, sys::MakeLong(popupColumn.left + 2, y));
    sys::SendWindowMessage(window, sys::kMessageLeftButtonDown, 0, sys::MakeLong(popupColumn.left + 2, 3));
    ASSERT_EQ(PushCurrentWindow(id_), 0u);
    EXPECT_EQ(Hits(kList), (std::vector<std::intptr_t>{kHitSelectionChanged, kHitCellClick, kHitSelectionChanged,
                                                       kHitCellClick}));
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].row, 1);
    EXPECT_EQ(cells[0].column, column);
    EXPECT_EQ(cells[1].row, 0);
}

}  // namespace
