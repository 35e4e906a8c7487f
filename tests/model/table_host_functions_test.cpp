// The table operations as a module reaches them: each number resolved
// through the host-function lookup and called through the address it
// gives, with the module's full-width words.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "../platform/port_fixture.h"
#include "files/host_function_tables.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/item_placement.h"
#include "model/selection.h"
#include "model/table_editing.h"
#include "model/table_grid.h"
#include "model_fixture.h"
#include "plugins/host_callback_record.h"
#include "plugins/host_table_functions.h"
#include "system/display/display.h"

namespace {

GridLineLook Line(double width) { return {Pt(width), 0, 1, 0}; }
ItemRef* MemberTable(GroupRecord* group) { return DerefHandleAs<ItemRef>(group->content); }

class TableHostFunctionsTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        RegisterTableHostFunctions();
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
    }
    void TearDown() override {
        ResetModuleFunctionTables();
        ModelTest::TearDown();
    }
    // A plain box 300 by 100 points, 100 points in from the first page's corner.
    ItemRecord* Box(double width = 300, double height = 100) {
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        const Fixed top = page.top + Pt(100), left = page.left + Pt(100);
        ItemRecord* box = AddBox(spread, kItemPlain, {top, left, top + Pt(height), left + Pt(width)});
        box->geometry.box = {top - Pt(1), left - Pt(1), top + Pt(height + 1), left + Pt(width + 1)};
        return box;
    }
    // What a module holds after asking for one number.
    template <typename F>
    static F Entry(std::uint32_t number) {
        HostFunctionAddress word = number;
        EXPECT_EQ(ResolveHostFunctionNumbers(1, &word, 1), 0) << number;
        return reinterpret_cast<F>(word);
    }
    ItemRecord* Table(std::int32_t columns = 3, std::int32_t rows = 2) {
        const GridLineLook line = Line(10);
        return Entry<MakeTableGridFunction>(kHostMakeTableGrid)(Box(), nullptr, columns, rows, &line, &line, nullptr);
    }
    static std::vector<std::int16_t> SourceRows(ItemRecord* table, const std::vector<ItemRecord*>& firstCells) {
        std::vector<std::int16_t> order;
        std::int16_t columns = 0, rows = 0;
        GetTableDims(table, &columns, &rows);
        for (std::int16_t r = 0; r < rows; r++)
            for (std::size_t i = 0; i < firstCells.size(); i++)
                if (GetTableCell(table, 0, r) == firstCells[i]) order.push_back(static_cast<std::int16_t>(i));
        return order;
    }
    SpreadRecord* spread = nullptr;
};

TEST_F(TableHostFunctionsTest, AModuleGetsEveryTableNumberInOneList) {
    const std::uint32_t numbers[] = {0,    1893, 1894, 1895, 1896, 1898, 1899, 1901,
                                     1902, 1904, 1905, 1906, 1907, 1909, 1910, 1911};
    Handle list = kNoHandle;
    EXPECT_EQ(GetHostFunctions(7, &list, numbers, 16), 0) << "every table number leads to an operation";
    ASSERT_NE(list, kNoHandle);
    const auto* words = static_cast<const HostFunctionAddress*>(DerefHandle(list));
    for (int i = 1; i < 16; i++) {
        EXPECT_NE(words[i], reinterpret_cast<HostFunctionAddress>(&NotImplementedHostFunction)) << numbers[i];
        for (int j = 1; j < i; j++) EXPECT_NE(words[i], words[j]) << numbers[i] << " and " << numbers[j];
    }
}

TEST_F(TableHostFunctionsTest, MakeTableGridBuildsTheGridOrRefusesAndLeavesTheBox) {
    const GridLineLook line = Line(10);
    auto make = Entry<MakeTableGridFunction>(kHostMakeTableGrid);
    ItemRecord* table = make(Box(), nullptr, 3, 2, &line, &line, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(GetTableGroup(table), AsGroup(table));
    TableGeometry g;
    ASSERT_TRUE(GetTableGeometry(table, &g));
    EXPECT_EQ(g.widths[0], 0x5D5555) << "93.33 points";
    EXPECT_EQ(g.heights, (std::vector<Fixed>{Pt(45), Pt(45)}));

    struct Case {
        std::int32_t columns, rows;
        bool lines;
        const char* what;
    };
    const Case refused[] = {{65539, 2, true, "a column count past 16 bits is not read as 3"},
                            {3, -65534, true, "nor a row count"},
                            {0, 2, true, "no columns"},
                            {3, 2, false, "no grid line look"}};
    for (const Case& c : refused) {
        ItemRecord* box = Box();
        EXPECT_EQ(make(box, nullptr, c.columns, c.rows, c.lines ? &line : nullptr, &line, nullptr), nullptr) << c.what;
        EXPECT_EQ(box->group, kNoItem) << c.what;
        EXPECT_FALSE(box->itemFlags & kItemTableFlag) << c.what;
    }
}

TEST_F(TableHostFunctionsTest, LayoutAndFittingTakeTheModulesArrays) {
    ItemRecord* table = Table();
    ASSERT_NE(table, nullptr);
    auto layout = Entry<LayoutTableCellsFunction>(kHostLayoutTableCells);
    const Fixed widths[] = {Pt(100), Pt(50), Pt(50)};
    const Fixed heights[] = {Pt(20), Pt(30)};
    const GridLineLook vertical[] = {Line(0), Line(5), Line(5), Line(0)};
    const GridLineLook horizontal[] = {Line(0), Line(4), Line(0)};
    EXPECT_EQ(layout(table, widths, heights, vertical, horizontal, 0), 0);
    TableGeometry g;
    ASSERT_TRUE(GetTableGeometry(table, &g));
    EXPECT_EQ(g.widths, (std::vector<Fixed>{Pt(100), Pt(50), Pt(50)}));
    EXPECT_EQ(g.heights, (std::vector<Fixed>{Pt(20), Pt(30)}));
    EXPECT_EQ(g.vertical[1].width, Pt(5));

    EXPECT_EQ(layout(table, nullptr, heights, vertical, horizontal, 0), kTableErrorBadArgument);
    EXPECT_EQ(layout(Box(), widths, heights, vertical, horizontal, 0), kTableErrorNotTable);

    // Fitting the grid to a widened box, named by one of its cells.
    ItemRecord* box = GetGroupMember(AsGroup(table), 0);
    box->geometry.box.right += Pt(40);
    auto relayout = Entry<RelayoutTableFunction>(kHostRelayoutTable);
    EXPECT_EQ(relayout(GetTableCell(table, 1, 1)), 0);
    ASSERT_TRUE(GetTableGeometry(table, &g));
    EXPECT_EQ(g.widths[0] + g.widths[1] + g.widths[2], Pt(240));
    EXPECT_EQ(relayout(Box()), kTableErrorNotTable);
}

TEST_F(TableHostFunctionsTest, RowsAndColumnsAreInsertedDeletedAndMovedByNumber) {
    ItemRecord* table = Table(2, 6);
    ASSERT_NE(table, nullptr);
    std::vector<ItemRecord*> firstCells;
    for (std::int16_t r = 0; r < 6; r++) firstCells.push_back(GetTableCell(table, 0, r));
    auto moveRows = Entry<MoveTableLinesFunction>(kHostInsertTableRowAt);
    EXPECT_EQ(moveRows(table, 1, 5, 2), 1u);
    EXPECT_EQ(SourceRows(table, firstCells), (std::vector<std::int16_t>{0, 3, 4, 1, 2, 5}));
    EXPECT_EQ(moveRows(table, 1, 65541, 2), 0u) << "a position past 16 bits is refused, not wrapped to 5";
    EXPECT_EQ(SourceRows(table, firstCells), (std::vector<std::int16_t>{0, 3, 4, 1, 2, 5}));

    const GridLineLook line = Line(2);
    auto insertRows = Entry<InsertTableLinesFunction>(kHostInsertTableRows);
    auto insertColumns = Entry<InsertTableLinesFunction>(kHostInsertTableColumns);
    auto deleteRows = Entry<DeleteTableLinesFunction>(kHostDeleteTableRows);
    auto deleteColumns = Entry<DeleteTableLinesFunction>(kHostDeleteTableColumns);
    auto moveColumns = Entry<MoveTableLinesFunction>(kHostInsertTableColumnAt);
    struct Step {
        std::function<std::int32_t()> call;
        std::int32_t expected;
        std::int16_t columns, rows;
        const char* what;
    };
    const std::int32_t wide = 65537;
    const Step steps[] = {
        {[&] { return insertRows(table, nullptr, &line, 6, Pt(12), 2); }, 0, 2, 8, "two rows at the end"},
        {[&] { return insertColumns(table, nullptr, &line, 0, Pt(30), 1); }, 0, 3, 8, "a column in front"},
        {[&] { return insertRows(table, nullptr, nullptr, 0, Pt(12), 1); }, kTableErrorBadArgument, 3, 8,
         "no grid line look"},
        {[&] { return insertRows(table, nullptr, &line, 0, Pt(12), wide); }, kTableErrorBadArgument, 3, 8,
         "a wide count"},
        {[&] { return deleteRows(table, 2, 3); }, 0, 3, 5, "three rows"},
        {[&] { return deleteColumns(table, 0, 3); }, kTableErrorBadArgument, 3, 5, "every column"},
        {[&] { return deleteColumns(table, wide, 1); }, kTableErrorBadArgument, 3, 5, "a wide position"},
        {[&] { return deleteColumns(table, 1, 1); }, 0, 2, 5, "one column"},
        {[&] { return static_cast<std::int32_t>(moveColumns(table, 0, 2, 1)); }, 1, 2, 5, "a column moved"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.call(), s.expected) << s.what;
        std::int16_t columns = 0, rows = 0;
        GetTableDims(table, &columns, &rows);
        EXPECT_EQ(columns, s.columns) << s.what;
        EXPECT_EQ(rows, s.rows) << s.what;
    }
    EXPECT_EQ(insertRows(Box(), nullptr, &line, 0, Pt(12), 1), kTableErrorNotTable);
}

TEST_F(TableHostFunctionsTest, CellsAreMergedAndSteppedThroughByNumber) {
    ItemRecord* table = Table();
    ASSERT_NE(table, nullptr);
    auto merge = Entry<MergeTableCellsFunction>(kHostMergeTableCells);
    ItemRecord* owner = GetTableCell(table, 0, 0);
    EXPECT_EQ(merge(table, owner, 2, 2), 0);
    TableCellData d{};
    ASSERT_TRUE(ReadCellData(GetTableCell(table, 1, 1), &d));
    EXPECT_EQ(d.columnSpan, -2);
    EXPECT_EQ(d.rowSpan, -2);
    EXPECT_EQ(merge(table, owner, 65538, 1), kTableErrorBadArgument) << "not read as a span of 2";
    EXPECT_EQ(merge(table, owner, 4, 1), kTableErrorBadArgument) << "past the edge";
    ASSERT_TRUE(ReadCellData(owner, &d));
    EXPECT_EQ(d.columnSpan, 2);

    auto select = Entry<SelectTableCellsFunction>(kHostSelectTableCells);
    std::int16_t c = 2, r = 1;
    EXPECT_EQ(select(table, &c, &r, 1, 0), owner) << "from the last cell to the first";
    EXPECT_EQ(select(table, &c, &r, 1, 1), GetTableCell(table, 2, 0)) << "the covered cell is passed";
    EXPECT_EQ(CurrentItem, GetTableCell(table, 2, 0));
    EXPECT_EQ(select(table, &c, &r, 4, 0), nullptr) << "no fifth direction";
    EXPECT_EQ(select(table, &c, &r, 65537, 0), nullptr) << "nor one that wraps to right";
}

TEST_F(TableHostFunctionsTest, RepairTableGroupPutsTheMembersBackInStackingOrder) {
    ItemRecord* table = Table();
    ASSERT_NE(table, nullptr);
    GroupRecord* group = AsGroup(table);
    const std::vector<ItemRef> members(MemberTable(group), MemberTable(group) + group->memberCount);
    std::swap(MemberTable(group)[1], MemberTable(group)[4]);
    EXPECT_EQ(GetTableGroup(table), nullptr) << "cells out of place make no table";

    auto repair = Entry<RepairTableGroupFunction>(kHostRepairTableGroup);
    EXPECT_EQ(repair(GetGroupMember(group, 2)), 1u);
    EXPECT_EQ(std::vector<ItemRef>(MemberTable(group), MemberTable(group) + group->memberCount), members);
    EXPECT_EQ(GetTableGroup(table), group);
    EXPECT_EQ(repair(Box()), 0u) << "a box outside any table";
    // Inserting and deleting put the members back before they read the table.
    const GridLineLook line = Line(2);
    std::swap(MemberTable(group)[2], MemberTable(group)[3]);
    EXPECT_EQ(Entry<InsertTableLinesFunction>(kHostInsertTableRows)(table, nullptr, &line, 2, Pt(10), 1), 0);
    std::swap(MemberTable(group)[2], MemberTable(group)[3]);
    EXPECT_EQ(Entry<DeleteTableLinesFunction>(kHostDeleteTableColumns)(table, 0, 1), 0);
    std::int16_t columns = 0, rows = 0;
    GetTableDims(table, &columns, &rows);
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(rows, 3);
    GroupRecord* plain = MakePermanentGroup(spread, {Box(), Box()});
    const ItemRef first = MemberTable(plain)[0];
    std::swap(MemberTable(plain)[0], MemberTable(plain)[1]);
    EXPECT_EQ(repair(plain), 0u);
    EXPECT_EQ(MemberTable(plain)[1], first) << "an ordinary group keeps the order it was given";
}

TEST_F(TableHostFunctionsTest, DefaultCellSizeAndHighlightsByNumber) {
    FixedPoint size{};
    Entry<GetDefaultCellRectFunction>(kHostGetDefaultCellRect)(&size);
    FixedPoint expected{};
    GetDefaultCellSize(&expected);
    EXPECT_EQ(size.v, expected.v);
    EXPECT_EQ(size.h, expected.h);
    EXPECT_GT(size.h, 0);

    ItemRecord* table = Table();
    ASSERT_NE(table, nullptr);
    SetSimulatedScreenFormat(32, false);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    GraphicsPort port{};
    OpenGraphicsPort(&port);
    auto surface = std::make_unique<TestMap>(1600, 1600, 32);
    surface->Fill(0xFFFFFF);
    SetPortPixelMap(&surface->map);
    auto marked = [&] {
        int n = 0;
        for (int y = 0; y < 1600; ++y)
            for (int x = 0; x < 1600; ++x) n += surface->Pixel(x, y) != 0xFFFFFF;
        return n;
    };
    auto invert = Entry<TableCellFunction>(kHostInvertTableCellFrame);
    auto invertIfSelected = Entry<TableCellFunction>(kHostInvertTableCellIfFlagged);
    ItemRecord* cell = GetTableCell(table, 1, 0);
    invertIfSelected(cell);
    EXPECT_EQ(marked(), 0) << "an unselected cell shows nothing";
    invert(cell);
    const int shown = marked();
    EXPECT_GT(shown, 80 * 40) << "about the cell's inside, 93 by 45 points";
    invert(cell);
    EXPECT_EQ(marked(), 0);
    SetCellSelected(cell, true);
    EXPECT_EQ(marked(), shown);
    invertIfSelected(cell);
    EXPECT_EQ(marked(), 0) << "a selected cell's highlight inverted back";
    SetCurrentPort(&port);
    SetPortPixelMap(nullptr);
    CloseGraphicsPort(&port);
}

// A box's smallest size: frame twice and a point, and for a text box its
// insets (four on a rectangle, the first on every side of other shapes),
// gutters and a unit per column.
TEST_F(TableHostFunctionsTest, ABoxMinimumCountsTheInsetsItsShapeUses) {
    TextBoxRecord* text = AddStoryBox(spread, {Pt(100), Pt(100), Pt(200), Pt(300)});
    text->frameWidth = Pt(2);
    text->textInsets[0] = Pt(3);
    text->textInsets[1] = Pt(4);
    text->textInsets[2] = Pt(5);
    text->textInsets[3] = Pt(6);
    text->gutter = Pt(10);
    text->columnCount = 2;
    struct Case {
        std::uint8_t shape;
        std::int32_t columns;
        Fixed width, height;
        const char* what;
    };
    const Case cases[] = {
        {kShapeRectangle, 0, Pt(4 + 5 + 10 + 4 + 1) + 2, Pt(3 + 6 + 4 + 1), "rectangle, its own two columns"},
        {kShapeRectangle, 1, Pt(4 + 5 + 4 + 1) + 1, Pt(3 + 6 + 4 + 1), "rectangle, one column"},
        {kShapeOval, 1, Pt(6 + 4 + 1) + 1, Pt(6 + 4 + 1), "oval: the first inset on each side"},
    };
    for (const Case& c : cases) {
        text->shape = c.shape;
        Fixed width = 0, height = 0;
        GetMinimumBoxSize(text, c.columns, &width, &height);
        EXPECT_EQ(width, c.width) << c.what;
        EXPECT_EQ(height, c.height) << c.what;
    }
    ItemRecord* plain = Box();
    plain->frameWidth = Pt(3);
    const FixedPoint minimum = GetBoxMinimumContentSize(plain);
    EXPECT_EQ(minimum.h, Pt(7));
    EXPECT_EQ(minimum.v, Pt(7));
}

// The host callback record's table slots call the same operations as the
// numbers, with the module's full-width words.
TEST_F(TableHostFunctionsTest, TheCallbackRecordsTableSlotsEditTheTableAsTheNumbersDo) {
    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    const GridLineLook line = Line(10);
    auto* make = reinterpret_cast<MakeTableGridFunction>(record->MakeTableGrid);
    ItemRecord* table = make(Box(), nullptr, 3, 2, &line, &line, nullptr);
    ASSERT_NE(table, nullptr);
    std::int16_t columns = 0, rows = 0;
    GetTableDims(table, &columns, &rows);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(rows, 2);
    auto* insertRows = reinterpret_cast<InsertTableLinesFunction>(record->InsertTableRows);
    EXPECT_EQ(insertRows(table, nullptr, &line, 2, Pt(20), 2), 0);
    auto* deleteColumns = reinterpret_cast<DeleteTableLinesFunction>(record->DeleteTableColumns);
    EXPECT_EQ(deleteColumns(table, 0, 1), 0);
    GetTableDims(table, &columns, &rows);
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(rows, 4);
    // A count that does not fit the operation's 16 bits is refused, as through the number.
    EXPECT_EQ(deleteColumns(table, 0, 65537), kTableErrorBadArgument);
    auto* merge = reinterpret_cast<MergeTableCellsFunction>(record->MergeTableCells);
    EXPECT_EQ(merge(table, GetTableCell(table, 0, 0), 2, 2), 0);
    EXPECT_EQ(reinterpret_cast<RelayoutTableFunction>(record->RelayoutTable)(table), 0);
    // The others lead where their numbers lead.
    const std::pair<HostSlotRoutine, std::uint32_t> same[] = {
        {record->LayoutPublishedTableCells, kHostLayoutTableCells}, {record->InsertTableColumns, kHostInsertTableColumns},
        {record->DeleteTableRows, kHostDeleteTableRows},           {record->InsertTableRowAt, kHostInsertTableRowAt},
        {record->InsertTableColumnAt, kHostInsertTableColumnAt},   {record->InvertTableCellFrame, kHostInvertTableCellFrame},
        {record->InvertTableCellIfFlagged, kHostInvertTableCellIfFlagged},
        {record->RepairTableGroup, kHostRepairTableGroup},         {record->SelectTableCells, kHostSelectTableCells},
    };
    for (const auto& [slot, number] : same)
        EXPECT_EQ(reinterpret_cast<HostFunctionAddress>(slot), Entry<HostFunctionAddress>(number)) << number;
    DisposeHostCallbackRecord();
}

// The record's slots of host operations that take words cut each full
// register to its parameter's width, and widen what they answer.
TEST_F(TableHostFunctionsTest, TheRecordsWordSlotsCutEachRegisterToItsParameter) {
    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    ItemRecord* table = Table(3, 2);
    ASSERT_NE(table, nullptr);
    using W = std::uintptr_t;
    auto call = [](HostSlotRoutine slot, auto... words) {
        return reinterpret_cast<std::uintptr_t (*)(decltype(W(words))...)>(slot)(W(words)...);
    };
    auto address = [](const void* p) { return reinterpret_cast<W>(p); };
    std::int16_t columns = 0, rows = 0;
    call(record->GetTableDims, address(table), address(&columns), address(&rows));
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(rows, 2);
    // Column 2 and row 1 with junk above their 16 bits.
    EXPECT_EQ(call(record->GetTableCell, address(table), W(0xABCD0002), W(0x12340001)), address(GetTableCell(table, 2, 1)));
    EXPECT_NE(call(record->GetTableGroup, address(table)), 0u);
    EXPECT_EQ(call(record->GetItemSpreadIndex, address(table)), W(1));
    // Any non-zero word is a set flag.
    EXPECT_EQ(call(record->GetSpreadFirstItem, W(0x70001), W(0x100)), address(GetSpreadFirstItem(1, true)));
    // Item arguments are the items themselves.
    ItemRecord* first = GetSpreadFirstItem(1, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(call(record->GetNextItem, address(first), W(0)), address(GetNextItem(first, false)));
    FixedRect bounds{}, expected{};
    call(record->GetItemBounds, address(table), address(&bounds), W(0), W(0x50000));
    GetItemBounds(table, &expected, false, 0);
    EXPECT_TRUE(EqualFixedRects(bounds, expected));
    CurrentDocument->changeFlags = 0;
    call(record->MarkDocumentModified);
    EXPECT_NE(CurrentDocument->changeFlags, 0);
    const std::vector<std::string> missing = ListSlotsNotBuilt();
    for (const char* name : {"GetTableDims", "MarkDocumentModified", "DeletePages", "RunAlert"})
        EXPECT_EQ(std::count(missing.begin(), missing.end(), name), 0) << name;
    DisposeHostCallbackRecord();
}

}  // namespace
