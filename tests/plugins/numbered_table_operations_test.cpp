// The table grid's cell, size and rectangle operations, called through the
// addresses their numbers resolve to and through the callback record's
// slots of the same names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host_function_lookup.h"
#include "../model/model_fixture.h"

#include "model/item_outline.h"
#include "model/table_grid.h"
#include "plugins/host_callback_record.h"
#include "plugins/host_table_functions.h"
#include "plugins/item_entries.h"
#include "plugins/numbered_table_operations.h"
#include "model/document_slots.h"
#include "plugins/numbered_document_operations.h"
#include "plugins/program_host_functions.h"
#include "vennar_host_record.h"

namespace {

class NumberedTableOperations : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        const Fixed top = page.top + Pt(100), left = page.left + Pt(100);
        plain = AddBox(spread, kItemPlain, {top + Pt(200), left, top + Pt(250), left + Pt(50)});
        ItemRecord* box = AddBox(spread, kItemPlain, {top, left, top + Pt(100), left + Pt(300)});
        box->geometry.box = {top - Pt(1), left - Pt(1), top + Pt(101), left + Pt(301)};
        const GridLineLook line{Pt(1), 0, 1, 0};
        table = As<std::remove_pointer_t<MakeTableGridFunction>>(kHostMakeTableGrid)(box, nullptr, 3, 2, &line, &line,
                                                                                      nullptr);
        ASSERT_NE(table, nullptr);
    }
    SpreadRecord* spread = nullptr;
    ItemRecord* table = nullptr;
    ItemRecord* plain = nullptr;
    // Bytes that are no item.
    std::uint8_t notAnItem[600] = {};
    ItemRecord* Stray() { return reinterpret_cast<ItemRecord*>(notAnItem); }
};

TEST_F(NumberedTableOperations, CellsByNumberAndWhatIsNoCell) {
    ItemRecord* first = GetTableCell(table, 0, 0);
    ItemRecord* last = GetTableCell(table, 2, 1);
    auto firstCell = As<decltype(GetTableFirstCellEntry)>(829);
    EXPECT_EQ(firstCell(table), first);
    EXPECT_EQ(firstCell(last), first) << "any member names its table";

    auto position = As<decltype(GetTableCellPositionEntry)>(841);
    std::int16_t column = 0, row = 0;
    position(last, &column, &row);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 1);
    position(last, nullptr, &row);  // a null result is not written
    EXPECT_EQ(row, 1);

    auto record = As<decltype(GetTableCellRecordEntry)>(842);
    TableCellData data{};
    ASSERT_EQ(record(last, &data), 1u);
    EXPECT_EQ(+data.column, 2);
    EXPECT_EQ(+data.row, 1);

    auto flag = As<decltype(GetTableCellFlagEntry)>(843);
    auto setFlag = As<decltype(SetTableCellValueEntry)>(844);
    EXPECT_EQ(setFlag(last, 3), 0) << "bit 0 sets the mark";
    EXPECT_EQ(flag(last), 1u);
    EXPECT_EQ(setFlag(last, 2), 0);
    EXPECT_EQ(flag(last), 0u);

    auto shared = As<decltype(IsTableCellSharedEntry)>(956);
    EXPECT_EQ(shared(first), 0u);
    auto merge = As<std::remove_pointer_t<MergeTableCellsFunction>>(kHostMergeTableCells);
    ASSERT_EQ(merge(table, first, 2, 1), 0);
    EXPECT_EQ(shared(first), 1u) << "the owner of a merge";
    EXPECT_EQ(shared(GetTableCell(table, 1, 0)), 1u) << "a covered cell";
    EXPECT_EQ(shared(GetTableCell(table, 2, 0)), 0u);

    struct Case {
        const char* what;
        ItemRecord* item;
    };
    const Case bad[] = {{"a box that is no cell", plain}, {"bytes that are no item", Stray()}};
    for (const Case& c : bad) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(firstCell(c.item), nullptr);
        column = row = 7;
        position(c.item, &column, &row);
        EXPECT_EQ(column, -1);
        EXPECT_EQ(row, -1);
        EXPECT_EQ(record(c.item, &data), 0u);
        EXPECT_EQ(flag(c.item), 0u);
        EXPECT_EQ(setFlag(c.item, 1), -50);
        EXPECT_EQ(shared(c.item), 0u);
    }
    EXPECT_EQ(record(last, nullptr), 0u);
    EXPECT_EQ(firstCell(nullptr), nullptr);
    ExpectConsistent();
}

// Widths and heights: read into a module's array of the size it gives,
// replaced only whole, one for every column or row.
TEST_F(NumberedTableOperations, ColumnWidthsAndRowHeights) {
    auto widths = As<decltype(GetTableColumnWidthsEntry)>(835);
    auto setWidths = As<decltype(SetTableColumnWidthsEntry)>(836);
    auto heights = As<decltype(GetTableRowHeightsEntry)>(837);
    auto setHeights = As<decltype(SetTableRowHeightsEntry)>(838);
    Fixed w[4] = {-7, -7, -7, -7};
    ASSERT_EQ(widths(table, w, 2), 3) << "the count the table has";
    EXPECT_GT(w[0], 0);
    EXPECT_EQ(w[2], -7) << "no more than the count asked for";
    ASSERT_EQ(widths(table, w, 4), 3);
    EXPECT_EQ(w[3], -7);

    const Fixed wider[3] = {Pt(50), Pt(80), Pt(120)};
    ASSERT_EQ(setWidths(table, wider, 3), 0);
    Fixed back[3] = {};
    ASSERT_EQ(widths(table, back, 3), 3);
    EXPECT_EQ(std::vector<Fixed>(back, back + 3), std::vector<Fixed>(wider, wider + 3));
    const Fixed rows[2] = {Pt(30), Pt(45)};
    ASSERT_EQ(setHeights(table, rows, 2), 0);
    Fixed h[2] = {};
    ASSERT_EQ(heights(table, h, 2), 2);
    EXPECT_EQ(h[1], Pt(45));

    struct Case {
        const char* what;
        ItemRecord* item;
        const Fixed* sizes;
        std::int32_t count;
    };
    const Fixed negative[3] = {Pt(10), -Pt(1), Pt(10)};
    const Case bad[] = {
        {"too few", table, wider, 2},
        {"too many", table, wider, 4},
        {"a negative size", table, negative, 3},
        {"no array", table, nullptr, 3},
        {"no table", plain, wider, 3},
        {"no item", Stray(), wider, 3},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(setWidths(c.item, c.sizes, c.count), -50);
        ASSERT_EQ(widths(table, back, 3), 3);
        EXPECT_EQ(std::vector<Fixed>(back, back + 3), std::vector<Fixed>(wider, wider + 3)) << "unchanged";
    }
    EXPECT_EQ(widths(table, nullptr, 3), -50);
    EXPECT_EQ(widths(table, back, -1), -50);

    // A table of a document that is not the current one is laid out and
    // marked changed by nobody: refused, both documents unchanged.
    const std::int16_t home = CurrentDocumentSlot;
    const std::int16_t other = NewDocument(false);
    ASSERT_GE(other, 0);
    ASSERT_NE(other, home);
    GetDocumentRecord(home)->changeFlags = 0;
    CurrentDocument->changeFlags = 0;
    const Fixed narrow[3] = {Pt(20), Pt(20), Pt(20)};
    EXPECT_EQ(setWidths(table, narrow, 3), -50);
    EXPECT_EQ(widths(table, back, 3), -50);
    auto remove = As<decltype(RemoveTableCellsEntry)>(832);
    const std::int16_t firstRow[4] = {0, 0, 2, 0};
    EXPECT_EQ(remove(table, firstRow), -50);
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
    EXPECT_EQ(GetDocumentRecord(home)->changeFlags, 0);
    SetCurrentDocument(home);
    ASSERT_EQ(widths(table, back, 3), 3);
    EXPECT_EQ(std::vector<Fixed>(back, back + 3), std::vector<Fixed>(wider, wider + 3)) << "unchanged";
    EXPECT_EQ(heights(plain, h, 2), -50);
    EXPECT_EQ(setHeights(table, rows, 3), -50);
    ExpectConsistent();
}

TEST_F(NumberedTableOperations, TheGridRectangleMovesAndSizesTheTable) {
    auto grid = As<decltype(GetTableGridRectEntry)>(839);
    auto setGrid = As<decltype(SetTableGridRectEntry)>(840);
    FixedRect r{};
    ASSERT_EQ(grid(table, &r), 0);
    FixedRect larger{r.top + Pt(20), r.left + Pt(10), r.bottom + Pt(60), r.right + Pt(40)};
    ASSERT_EQ(setGrid(table, &larger), 0);
    ASSERT_EQ(grid(table, &r), 0);
    EXPECT_EQ(std::memcmp(&r, &larger, sizeof r), 0);
    // The cells fill it: the last cell ends at the grid's bottom right.
    FixedRect cell{};
    GetItemShapeRect(GetTableCell(table, 2, 1), &cell, false);
    EXPECT_LE(cell.right, larger.right);
    EXPECT_GT(cell.right, larger.right - Pt(3));

    const FixedRect empty{r.top, r.left, r.top, r.right};
    const FixedRect tiny{r.top, r.left, r.top + Pt(1), r.left + Pt(1)};
    EXPECT_EQ(setGrid(table, &empty), -50);
    EXPECT_EQ(setGrid(table, &tiny), -50) << "smaller than the cells can be";
    EXPECT_EQ(setGrid(table, nullptr), -50);
    EXPECT_EQ(setGrid(plain, &larger), -50);
    EXPECT_EQ(setGrid(Stray(), &larger), -50);
    EXPECT_EQ(grid(table, nullptr), -50);
    EXPECT_EQ(grid(Stray(), &r), -50);
    ASSERT_EQ(grid(table, &r), 0);
    EXPECT_EQ(std::memcmp(&r, &larger, sizeof r), 0) << "refused rectangles change nothing";
    ExpectConsistent();
}

// The grid's building and editing entries never follow a pointer that is no
// live item: each refuses it and the table stays as it was.
TEST_F(NumberedTableOperations, TheEditingEntriesRefuseStrayPointers) {
    // A byte copy of the table's group: followed, it would reach the real
    // table's members and data.
    GroupRecord* group = GetTableGroup(table);
    ASSERT_NE(group, nullptr);
    static_assert(sizeof(GroupRecord) <= sizeof notAnItem);
    std::memcpy(notAnItem, group, sizeof(GroupRecord));
    ItemRecord* stray = Stray();
    const GridLineLook line{Pt(1), 0, 1, 0};
    std::int16_t columns = 0, rows = 0;
    auto dims = [&] {
        GetTableDims(table, &columns, &rows);
        return std::to_string(columns) + "x" + std::to_string(rows);
    };
    const std::string before = dims();
    auto make = As<std::remove_pointer_t<MakeTableGridFunction>>(kHostMakeTableGrid);
    EXPECT_EQ(make(stray, nullptr, 2, 2, &line, &line, nullptr), nullptr);
    EXPECT_EQ(make(plain, stray, 2, 2, &line, &line, nullptr), nullptr) << "a stray template";
    auto insertRows = As<std::remove_pointer_t<InsertTableLinesFunction>>(kHostInsertTableRows);
    EXPECT_EQ(insertRows(stray, nullptr, &line, 0, Pt(20), 1), kTableErrorNotTable);
    EXPECT_EQ(insertRows(table, stray, &line, 0, Pt(20), 1), kTableErrorBadArgument);
    auto deleteColumns = As<std::remove_pointer_t<DeleteTableLinesFunction>>(kHostDeleteTableColumns);
    EXPECT_EQ(deleteColumns(stray, 0, 1), kTableErrorNotTable);
    auto moveRows = As<std::remove_pointer_t<MoveTableLinesFunction>>(kHostInsertTableRowAt);
    EXPECT_EQ(moveRows(stray, 0, 1, 1), 0u);
    auto merge = As<std::remove_pointer_t<MergeTableCellsFunction>>(kHostMergeTableCells);
    EXPECT_EQ(merge(stray, GetTableCell(table, 0, 0), 2, 1), kTableErrorNotTable);
    EXPECT_EQ(merge(table, stray, 2, 1), kTableErrorBadArgument);
    EXPECT_EQ(As<std::remove_pointer_t<RelayoutTableFunction>>(kHostRelayoutTable)(stray), kTableErrorNotTable);
    EXPECT_EQ(As<std::remove_pointer_t<RepairTableGroupFunction>>(kHostRepairTableGroup)(stray), 0u);
    std::int16_t c = 0, r = 0;
    EXPECT_EQ(As<std::remove_pointer_t<SelectTableCellsFunction>>(kHostSelectTableCells)(stray, &c, &r, 1, 0), nullptr);
    As<std::remove_pointer_t<TableCellFunction>>(kHostInvertTableCellFrame)(stray);
    As<std::remove_pointer_t<TableCellFunction>>(kHostInvertTableCellIfFlagged)(stray);
    EXPECT_EQ(dims(), before);
    EXPECT_FALSE(IsValidItem(stray));
    ExpectConsistent();
}

// The callback record's slots of these names call the same operations.
TEST_F(NumberedTableOperations, TheRecordsSlotsReachTheSameOperations) {
    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    auto slot = [&](std::size_t offset) {
        std::uintptr_t routine = 0;
        std::memcpy(&routine, reinterpret_cast<const std::uint8_t*>(record) + offset, sizeof routine);
        return routine;
    };
    EXPECT_EQ(slot(offsetof(HostCallbackRecord, GetTableFirstCell)), reinterpret_cast<std::uintptr_t>(As<decltype(GetTableFirstCellEntry)>(829)));
    EXPECT_EQ(slot(offsetof(HostCallbackRecord, GetTableRowRange)), reinterpret_cast<std::uintptr_t>(As<decltype(GetTableRowHeightsEntry)>(837)));
    using One = std::uintptr_t (*)(std::uintptr_t);
    EXPECT_EQ(reinterpret_cast<One>(slot(offsetof(HostCallbackRecord, GetTableFirstCell)))(reinterpret_cast<std::uintptr_t>(table)),
              reinterpret_cast<std::uintptr_t>(GetTableCell(table, 0, 0)));
    const std::vector<std::string> missing = ListSlotsNotBuilt();
    for (const char* name : {"GetTableFirstCell", "GetTableColumnWidths", "SetTableColumnWidths", "GetTableRowRange",
                             "SetTableRowHeights", "GetTableGridRect", "SetTableGridRect", "GetTableCellPosition",
                             "GetTableCellRecord", "GetTableCellFlag", "SetTableCellValue", "IsTableCellShared"})
        EXPECT_EQ(std::count(missing.begin(), missing.end(), name), 0) << name;
    DisposeHostCallbackRecord();
}

}  // namespace

// The marked cells read and set as a range, and every cell's rectangle; a
// range outside the grid, a null array or what is no table is refused and
// leaves the marks as they were.
TEST_F(NumberedTableOperations, SelectionRangesAndCellRectangles) {
    auto get = As<decltype(GetTableSelectionEntry)>(833);
    auto set = As<decltype(SetTableSelectionEntry)>(834);
    std::int16_t range[4] = {7, 7, 7, 7};
    EXPECT_EQ(get(table, range), 0);
    for (std::int16_t v : range) EXPECT_EQ(v, -1);

    const std::int16_t twoByTwo[4] = {1, 0, 2, 1};
    ASSERT_EQ(set(table, twoByTwo), 0);
    EXPECT_EQ(get(table, range), 4);
    EXPECT_EQ(std::vector<std::int16_t>(range, range + 4), std::vector<std::int16_t>(twoByTwo, twoByTwo + 4));
    EXPECT_FALSE(IsCellSelected(GetTableCell(table, 0, 1)));
    EXPECT_TRUE(IsCellSelected(GetTableCell(table, 2, 1)));

    const std::int16_t bad[][4] = {{0, 0, 3, 1}, {0, 0, 2, 2}, {2, 0, 1, 1}, {-1, 0, 1, 1}, {0, 1, 0, 0}};
    for (const auto& b : bad) {
        EXPECT_EQ(set(table, b), -50) << b[0] << b[1] << b[2] << b[3];
        EXPECT_EQ(get(table, range), 4) << "nothing changed";
    }
    EXPECT_EQ(set(plain, twoByTwo), -50);
    EXPECT_EQ(set(Stray(), twoByTwo), -50);
    EXPECT_EQ(set(table, nullptr), -50);
    EXPECT_EQ(get(Stray(), range), -50);
    EXPECT_EQ(get(table, nullptr), -50);
    const std::int16_t none[4] = {-1, -1, -1, -1};
    ASSERT_EQ(set(table, none), 0);
    EXPECT_EQ(get(table, range), 0);

    auto rects = As<decltype(GetTableCellRectsEntry)>(846);
    FixedRect out[7];
    std::memset(out, 0x5A, sizeof out);
    ASSERT_EQ(rects(table, out, 6), 6);
    FixedRect expected{};
    GetItemShapeRect(GetTableCell(table, 2, 1), &expected, false);
    EXPECT_EQ(std::memcmp(&out[5], &expected, sizeof expected), 0) << "row by row, left to right";
    EXPECT_LT(out[0].left, out[1].left);
    EXPECT_LT(out[0].top, out[3].top);
    std::uint8_t untouched[sizeof(FixedRect)];
    std::memset(untouched, 0x5A, sizeof untouched);
    EXPECT_EQ(std::memcmp(&out[6], untouched, sizeof untouched), 0) << "nothing past the count";
    EXPECT_EQ(rects(table, out, 2), 6) << "the count a short array needs";
    EXPECT_EQ(rects(table, out, -1), -50);
    EXPECT_EQ(rects(table, nullptr, 6), -50);
    EXPECT_EQ(rects(plain, out, 6), -50);
}
