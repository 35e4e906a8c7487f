// Table grids and their editing: the grid a box is divided into, merges
// and the grid lines they remove, rows and columns moved, inserted and
// deleted, refusals that leave the table untouched, and sizes distributed
// over a box.
#include <cstring>
#include <string>
#include <vector>

#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_region_services.h"
#include "model/page_operations.h"
#include "model/selection.h"
#include "model/table_editing.h"
#include "model/table_grid.h"
#include "model/undo_recording.h"
#include "pictures/picture_box.h"
#include "platform/transform.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_selection.h"
#include <cstdlib>
#include "../platform/port_fixture.h"
#include "model_fixture.h"
#include "system/display/display.h"
#include <memory>
#include "geometry/tool_state.h"
#include "model/document_slots.h"
#include "platform/byte_order.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

constexpr Fixed kThird = 0x5D5555;  // 93.33 points, truncated

GridLineLook Line(double width, std::uint16_t color = 1) { return {Pt(width), 0, color, 0}; }

class TableGridTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
    }
    // A table of plain boxes in a box 300 by 100 points at (100, 100).
    GroupRecord* Table(std::int16_t columns, std::int16_t rows, double line = 10, double width = 300,
                       double height = 100) {
        // On the first page, 100 points in from its corner.
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        const Fixed top = page.top + Pt(100), left = page.left + Pt(100);
        ItemRecord* box = AddBox(spread, kItemPlain, {top, left, top + Pt(height), left + Pt(width)});
        box->geometry.box = {top - Pt(1), left - Pt(1), top + Pt(height + 1), left + Pt(width + 1)};
        std::int16_t error = 0;
        GroupRecord* group = CreateTable(box, nullptr, columns, rows, Line(line), Line(line), nullptr, &error);
        EXPECT_EQ(error, 0);
        return group;
    }
    static TableCellData Data(ItemRecord* cell) {
        TableCellData d{};
        EXPECT_TRUE(ReadCellData(cell, &d));
        return d;
    }
    // Everything a refused operation must leave as it was.
    static std::vector<std::uint8_t> Snapshot(GroupRecord* group) {
        std::vector<std::uint8_t> bytes;
        auto add = [&](const void* p, std::size_t n) {
            const auto* b = static_cast<const std::uint8_t*>(p);
            bytes.insert(bytes.end(), b, b + n);
        };
        add(&group->memberCount, sizeof group->memberCount);
        for (std::int16_t m = 0; m < group->memberCount; m++) {
            ItemRecord* member = GetGroupMember(group, m);
            const ItemRef ref = RefOf(member);
            add(&ref, sizeof ref);
            add(&member->geometry, sizeof member->geometry);
            add(&member->itemFlags, sizeof member->itemFlags);
            if (member->taggedData) add(DerefHandle(member->taggedData), static_cast<std::size_t>(GetHandleSize(member->taggedData)));
        }
        for (ItemRecord* item = GetNextItem(SpreadAt(group->spread), false); item; item = GetNextItem(item, false)) {
            const ItemRef ref = RefOf(item);
            add(&ref, sizeof ref);
        }
        return bytes;
    }
    SpreadRecord* spread = nullptr;
};

TEST_F(TableGridTest, ABoxIsDividedIntoCellsThatMeasureBackTheirSizes) {
    GroupRecord* table = Table(3, 2);
    ASSERT_NE(table, nullptr);
    std::int16_t columns = 0, rows = 0;
    EXPECT_EQ(GetTableDims(table, &columns, &rows), 32);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(rows, 2);
    TableGeometry g;
    ASSERT_TRUE(GetTableGeometry(table, &g));
    EXPECT_EQ(g.widths, (std::vector<Fixed>{kThird, kThird, Pt(280) - 2 * kThird}));
    EXPECT_EQ(g.heights, (std::vector<Fixed>{Pt(45), Pt(45)}));
    EXPECT_EQ(g.vertical[0].width, 0);
    EXPECT_EQ(g.vertical[1].width, Pt(10));
    EXPECT_EQ(g.horizontal[2].width, 0);
    // Member order: box, cells row by row (each in front of the one before), lines.
    ItemRecord* box = GetGroupMember(table, 0);
    EXPECT_EQ(GetTableBox(table), box);
    ItemRecord* last = GetTableCell(table, 2, 1);
    EXPECT_EQ(last->geometry.box.right, box->geometry.box.right) << "the last column ends at the box's edge";
    for (std::int16_t i = 0; i < 6; i++) {
        ItemRecord* cell = GetGroupMember(table, static_cast<std::int16_t>(i + 1));
        EXPECT_EQ(cell, GetTableCell(table, static_cast<std::int16_t>(i % 3), static_cast<std::int16_t>(i / 3)));
        EXPECT_TRUE(cell->itemFlags & kItemTableFlag);
        EXPECT_TRUE(IsTableCell(cell));
        EXPECT_EQ(GetTableGroup(cell), table);
        EXPECT_EQ(GetNextItem(cell, false), i == 0 ? box : GetGroupMember(table, i));
    }
    EXPECT_FALSE(IsTableCell(box));
    EXPECT_TRUE(table->itemFlags & kItemTableFlag);
    // Two vertical lines over both rows and one horizontal over all columns.
    EXPECT_EQ(table->memberCount, 1 + 6 + 3);
    for (std::int16_t m = 7; m < table->memberCount; m++) {
        ItemRecord* line = GetGroupMember(table, m);
        EXPECT_EQ(line->shape, kShapeLine);
        EXPECT_EQ(GetNextItem(line, false), m == 7 ? GetGroupMember(table, 6) : GetGroupMember(table, static_cast<std::int16_t>(m - 1)))
            << "each line in front of the member before it";
    }
    ExpectConsistent();
    // Laying the measured geometry out again changes nothing.
    const auto before = Snapshot(table);
    EXPECT_EQ(LayoutTableCells(table, g, false), 0);
    EXPECT_EQ(Snapshot(table), before);
}

TEST_F(TableGridTest, ANewTableIsSelectedByToolAndItsCellsTurnTheirContent) {
    GroupRecord* table = Table(2, 1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(CurrentItem, table) << "the Item tool selects the table";
    std::int32_t first = 7, second = 7;
    GetTableModuleValues(table, &first, &second);
    EXPECT_EQ(first, 0) << "a new table holds no module values yet";
    EXPECT_EQ(second, 0);
    ItemRecord* plain = AddBox(spread, kItemPlain, {Pt(500), Pt(100), Pt(520), Pt(200)});
    GetTableModuleValues(plain, &first, &second);
    EXPECT_EQ(first, -1) << "no table data reads as -1";
    EXPECT_EQ(second, -1);

    // Picture and text cells, made with the Content tool: the first cell is selected.
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    struct Case {
        const char* what;
        std::uint8_t kind;
    };
    for (const Case& c : {Case{"picture cells", kItemPictureBox}, Case{"text cells", kItemTextBox}}) {
        const Fixed top = page.top + Pt(c.kind == kItemTextBox ? 400 : 250);
        ItemRecord* cellTemplate = c.kind == kItemTextBox
                                       ? static_cast<ItemRecord*>(AddStoryBox(spread, {top, page.left, top + Pt(20), page.left + Pt(20)}))
                                       : AddBox(spread, c.kind, {top, page.left, top + Pt(20), page.left + Pt(20)});
        ItemRecord* box = AddBox(spread, kItemPlain, {top, page.left + Pt(100), top + Pt(100), page.left + Pt(300)});
        CurrentTool = kToolContent;
        std::int16_t error = 0;
        GroupRecord* cells = CreateTable(box, cellTemplate, 2, 2, Line(1), Line(1), nullptr, &error);
        CurrentTool = kToolItem;
        ASSERT_NE(cells, nullptr) << c.what;
        EXPECT_EQ(CurrentItem, GetTableCell(cells, 0, 0)) << c.what;
        ItemRecord* cell = GetTableCell(cells, 1, 0);
        ASSERT_EQ(cell->kind, c.kind) << c.what;
        EXPECT_EQ(GetCellContentAngle(cell), 0) << c.what;
        SetCellContentAngle(cell, Pt(30));
        EXPECT_EQ(GetCellContentAngle(cell), Pt(30)) << c.what;
        if (PictureBoxRecord* picture = AsPictureBox(cell)) {
            EXPECT_EQ(GetPictureField(picture, picture_fields::kAngle), Pt(30)); }
        if (TextBoxRecord* text = AsTextBox(cell)) { EXPECT_EQ(text->textAngle, Pt(30)); }
        EXPECT_EQ(GetCellContentAngle(GetTableCell(cells, 0, 1)), 0) << c.what << ": only that cell turns";
    }
    // A plain cell has no content to turn.
    SetCellContentAngle(GetTableCell(table, 0, 0), Pt(30));
    EXPECT_EQ(GetCellContentAngle(GetTableCell(table, 0, 0)), 0);
    ExpectConsistent();
}

TEST_F(TableGridTest, ATurnedTableTurnsItsCellsAndLinesAsOneGrid) {
    GroupRecord* table = Table(3, 2);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(SetCellSpan(table, GetTableCell(table, 0, 0), 2, 1), 0);
    TableGeometry g;
    ASSERT_TRUE(GetTableGeometry(table, &g));
    // The grid as it lies unturned: each cell's corner and each line's ends.
    std::vector<FixedPoint> corners, ends;
    for (std::int16_t m = 1; m < table->memberCount; m++) {
        ItemRecord* member = GetGroupMember(table, m);
        if (member->shape == kShapeLine) {
            ends.push_back(member->geometry.ends[0]);
            ends.push_back(member->geometry.ends[1]);
        } else {
            corners.push_back({member->geometry.box.top, member->geometry.box.left});
        }
    }
    // Turned as the rotation command turns a group: every member takes the angle.
    for (std::int16_t m = 0; m < table->memberCount; m++) {
        ItemRecord* member = GetGroupMember(table, m);
        if (member->shape != kShapeLine) member->angle = IntToFixed(30);
        InvalidateItemCaches(member, kCacheGroupGeometry);
    }
    ItemRecord* box = GetGroupMember(table, 0);
    ASSERT_EQ(LayoutTableCells(table, g, false), 0);
    std::size_t corner = 0, end = 0;
    auto near = [](FixedPoint a, FixedPoint b) { return std::abs(a.v - b.v) <= 4 && std::abs(a.h - b.h) <= 4; };
    for (std::int16_t m = 1; m < table->memberCount; m++) {
        ItemRecord* member = GetGroupMember(table, m);
        const TransformRecord* boxTurn = GetItemTransform(box);
        if (member->shape == kShapeLine) {
            for (int e = 0; e < 2; e++, end++) {
                const FixedPoint want = TransformPoint(ends[end].v, ends[end].h, boxTurn);
                EXPECT_TRUE(near(member->geometry.ends[e], want)) << "line member " << m << " end " << e;
            }
        } else {
            const FixedPoint want = TransformPoint(corners[corner].v, corners[corner].h, boxTurn);
            const FixedPoint got =
                TransformPoint(member->geometry.box.top, member->geometry.box.left, GetItemTransform(member));
            EXPECT_TRUE(near(got, want)) << "cell member " << m << " turns with the grid";
            corner++;
        }
    }
    // Measured back, the turned grid keeps its sizes.
    TableGeometry back;
    ASSERT_TRUE(GetTableGeometry(table, &back));
    EXPECT_EQ(back.widths, g.widths);
    EXPECT_EQ(back.heights, g.heights);
    // Growing a column grows the box; its turned top-left corner stays put.
    const FixedRect shape = box->geometry.box;
    const FixedPoint cornerBefore = TransformPoint(shape.top, shape.left, GetItemTransform(box));
    g.widths[2] += Pt(40);
    ASSERT_EQ(LayoutTableCells(table, g, false), 0);
    EXPECT_EQ(box->geometry.box.right - box->geometry.box.left, shape.right - shape.left + Pt(40));
    const FixedRect grown = box->geometry.box;
    EXPECT_TRUE(near(TransformPoint(grown.top, grown.left, GetItemTransform(box)), cornerBefore));
}

TEST_F(TableGridTest, AMergeCoversItsCellsAndRemovesTheLinesBetweenThem) {
    GroupRecord* table = Table(3, 2);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(SetCellSpan(table, GetTableCell(table, 0, 0), 2, 2), 0);
    struct Case {
        std::int16_t c, r, columnSpan, rowSpan;
        bool covered;
    };
    for (const Case& k : {Case{0, 0, 2, 2, false}, Case{1, 0, -2, -1, true}, Case{0, 1, -1, -2, true},
                          Case{1, 1, -2, -2, true}, Case{2, 0, 0, 0, false}}) {
        ItemRecord* cell = GetTableCell(table, k.c, k.r);
        EXPECT_EQ(Data(cell).columnSpan, k.columnSpan) << k.c << "," << k.r;
        EXPECT_EQ(Data(cell).rowSpan, k.rowSpan) << k.c << "," << k.r;
        EXPECT_EQ((cell->itemFlags & kCellCoveredFlag) != 0, k.covered) << k.c << "," << k.r;
    }
    // The owner spans the two columns and rows with the line between them.
    const FixedRect& owner = GetTableCell(table, 0, 0)->geometry.box;
    EXPECT_EQ(owner.right - owner.left, 2 * kThird + Pt(10) + Pt(2));
    EXPECT_EQ(owner.bottom - owner.top, Pt(100) + Pt(2));
    // Left: the vertical line right of the merge, and the horizontal line under column 2 only.
    EXPECT_EQ(table->memberCount, 1 + 6 + 2);
    TableGeometry g;
    ASSERT_TRUE(GetTableGeometry(table, &g));
    EXPECT_EQ(g.widths[0], kThird) << "measured on a cell one column wide";
    // Splitting gives the cells back.
    ASSERT_EQ(SetCellSpan(table, GetTableCell(table, 0, 0), 1, 1), 0);
    for (std::int16_t i = 1; i <= 6; i++) EXPECT_EQ(Data(GetGroupMember(table, i)).columnSpan, 0);
    EXPECT_EQ(table->memberCount, 1 + 6 + 3);
}

TEST_F(TableGridTest, RefusedOperationsLeaveTheTableAsItWas) {
    GroupRecord* table = Table(3, 3, 10, 300, 300);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(SetCellSpan(table, GetTableCell(table, 1, 1), 2, 2), 0);
    const auto before = Snapshot(table);
    ItemRecord* covered = GetTableCell(table, 2, 2);
    std::vector<ItemRecord*> order;
    for (std::int16_t i = 1; i <= 9; i++) order.push_back(GetGroupMember(table, i));
    std::vector<ItemRecord*> duplicated = order;
    duplicated[0] = duplicated[1];
    std::vector<ItemRecord*> cutting = order;
    std::swap(cutting[4], cutting[0]);  // moves the merge's owner away from its area
    struct Case {
        const char* what;
        bool refused;
    };
    const Case cases[] = {
        {"a span past the edge", SetCellSpan(table, GetTableCell(table, 2, 0), 2, 1) != 0},
        {"a span cutting a merge", SetCellSpan(table, GetTableCell(table, 0, 1), 2, 1) != 0},
        {"a covered cell", SetCellSpan(table, covered, 1, 1) != 0},
        {"deleting all rows", DeleteTableRows(table, 0, 3) != 0},
        {"deleting past the end", DeleteTableColumns(table, 2, 2) != 0},
        {"moving rows through a merge", !MoveTableRows(table, 2, 0, 1)},
        {"moving columns out of range", !MoveTableColumns(table, 1, 5, 2)},
        {"a reorder that is no permutation", ReorderTableCells(table, duplicated) != 0},
        {"a reorder that splits a merge", ReorderTableCells(table, cutting) != 0},
        {"a reorder of the wrong size", ReorderTableCells(table, {order.begin(), order.end() - 1}) != 0},
        {"inserting outside", InsertTableRows(table, nullptr, Line(1), 4, Pt(20), 1) != 0},
        {"inserting no rows", InsertTableColumns(table, nullptr, Line(1), 1, Pt(20), 0) != 0},
        {"a negative line width", SetRowLineSpec(table, 1, Line(-1)) != 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.refused) << c.what;
        EXPECT_EQ(Snapshot(table), before) << c.what;
    }
    // Tables that cannot be made: nothing changes.
    ItemRecord* box = AddBox(spread, kItemPlain, {Pt(400), Pt(100), Pt(450), Pt(200)});
    std::int16_t error = 0;
    EXPECT_EQ(CreateTable(box, nullptr, 3, 0, Line(1), Line(1), nullptr, &error), nullptr);
    EXPECT_EQ(CreateTable(box, nullptr, 3, 2, Line(60), Line(1), nullptr, &error), nullptr) << "lines wider than the box";
    EXPECT_EQ(error, kTableErrorBadArgument);
    EXPECT_EQ(box->group, kNoItem);
    EXPECT_EQ(box->taggedData, kNoHandle);
}

TEST_F(TableGridTest, DataThatDisagreesWithTheMembersIsNoTable) {
    GroupRecord* table = Table(2, 2);
    ASSERT_NE(table, nullptr);
    ItemRecord* box = GetGroupMember(table, 0);
    ItemRecord* cell = GetTableCell(table, 1, 0);
    TableHeaderData header{};
    ASSERT_EQ(ReadTaggedData(TaggedItem(box), kTaggedItem, kTagTableHeader, &header, 32), 32);
    TableCellData d = Data(cell);
    auto setHeader = [&](std::uint16_t columns, std::uint16_t rows) {
        TableHeaderData h = header;
        h.columns = columns;
        h.rows = rows;
        Handle data = kNoHandle;
        CopyBytesToNewHandle(&h, &data, 32);
        SetTaggedData(TaggedItem(box), kTaggedItem, kTagTableHeader, data);
        FreeHandle(data);
    };
    auto setCell = [&](TableCellData v) {
        Handle data = kNoHandle;
        CopyBytesToNewHandle(&v, &data, 10);
        SetTaggedData(TaggedItem(cell), kTaggedItem, kTagTableCell, data);
        FreeHandle(data);
    };
    setHeader(4, 4);  // more cells than members
    EXPECT_EQ(GetTableGroup(cell), nullptr);
    EXPECT_EQ(LayoutTableCells(table, {}, false), kTableErrorNotTable);
    setHeader(2, 2);
    EXPECT_EQ(GetTableGroup(cell), table);
    for (TableCellData bad : {TableCellData{1, 0, 0, 0, 5, 1}, TableCellData{1, 0, 0, 0, -9, -1},
                              TableCellData{0, 0, 0, 0, 0, 0}, TableCellData{1, 0, 0, 0, -1, -1}}) {
        setCell(bad);
        EXPECT_EQ(GetTableGroup(cell), nullptr) << bad.columnSpan << "," << bad.rowSpan;
    }
    setCell(d);
    EXPECT_EQ(GetTableGroup(cell), table);
}

TEST_F(TableGridTest, RowsAndColumnsMoveInsertAndDeleteWithTheirMerges) {
    GroupRecord* table = Table(1, 6, 2, 100, 300);
    ASSERT_NE(table, nullptr);
    std::vector<ItemRecord*> rows;
    for (std::int16_t r = 0; r < 6; r++) rows.push_back(GetTableCell(table, 0, r));
    ASSERT_TRUE(MoveTableRows(table, 1, 5, 2));
    const int expected[] = {0, 3, 4, 1, 2, 5};
    for (std::int16_t r = 0; r < 6; r++) {
        EXPECT_EQ(GetTableCell(table, 0, r), rows[static_cast<std::size_t>(expected[r])]) << r;
        EXPECT_EQ(Data(GetTableCell(table, 0, r)).row, r);
    }

    GroupRecord* grid = Table(2, 2, 4, 200, 100);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(SetCellSpan(grid, GetTableCell(grid, 0, 0), 2, 1), 0);
    // A column inserted inside the merge widens it.
    ASSERT_EQ(InsertTableColumns(grid, nullptr, Line(4), 1, Pt(30), 1), 0);
    std::int16_t c = 0, r = 0;
    GetTableDims(grid, &c, &r);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(Data(GetTableCell(grid, 0, 0)).columnSpan, 3);
    EXPECT_EQ(Data(GetTableCell(grid, 1, 0)).columnSpan, -2);
    EXPECT_EQ(Data(GetTableCell(grid, 1, 1)).columnSpan, 0) << "the new cell of the other row is ordinary";
    TableGeometry g;
    ASSERT_TRUE(GetTableGeometry(grid, &g));
    EXPECT_EQ(g.widths[1], Pt(30));
    // Deleting the owner's column leaves the cells it covered ordinary.
    ASSERT_EQ(DeleteTableColumns(grid, 0, 1), 0);
    GetTableDims(grid, &c, &r);
    EXPECT_EQ(c, 2);
    for (std::int16_t i = 1; i <= 4; i++) {
        const TableCellData d = Data(GetGroupMember(grid, i));
        EXPECT_GE(d.columnSpan, 0) << i;
        EXPECT_EQ(d.column, (i - 1) % 2);
    }
    // A row inserted at the end, then deleted again.
    const int members = grid->memberCount;
    ASSERT_EQ(InsertTableRows(grid, nullptr, Line(4), 2, Pt(20), 1), 0);
    GetTableDims(grid, &c, &r);
    EXPECT_EQ(r, 3);
    ASSERT_EQ(DeleteTableRows(grid, 2, 1), 0);
    EXPECT_EQ(grid->memberCount, members);
    ExpectConsistent();
}

TEST_F(TableGridTest, RowsTakeTheLineBeforeThemAlongAndADeletedCurrentCellHandsOver) {
    // Four rows; the line before row r has colour 10 + r (the top edge 1).
    auto make = [&](double top) {
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* box = AddBox(spread, kItemPlain,
                                 {page.top + Pt(top), page.left + Pt(20), page.top + Pt(top + 100), page.left + Pt(120)});
        std::int16_t error = 0;
        GroupRecord* table = CreateTable(box, nullptr, 1, 4, Line(2), Line(2), nullptr, &error);
        for (std::int16_t r = 1; r < 4; r++) EXPECT_EQ(SetRowLineSpec(table, r, Line(2, static_cast<std::uint16_t>(10 + r))), 0);
        return table;
    };
    auto colours = [](GroupRecord* table) {
        std::vector<int> out;
        TableGeometry g;
        EXPECT_TRUE(GetTableGeometry(table, &g));
        for (const GridLineLook& look : g.horizontal) out.push_back(look.color);
        return out;
    };
    struct Case {
        const char* what;
        std::int16_t (*edit)(GroupRecord*);
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"row 0 moved below row 1", [](GroupRecord* t) -> std::int16_t { return MoveTableRows(t, 0, 2, 1) ? 0 : 1; },
         {11, 1, 12, 13, 1}},
        {"row 3 moved to the top", [](GroupRecord* t) -> std::int16_t { return MoveTableRows(t, 3, 0, 1) ? 0 : 1; },
         {13, 1, 11, 12, 1}},
        {"a row inserted before row 1",
         [](GroupRecord* t) { return InsertTableRows(t, nullptr, Line(2, 50), 1, Pt(10), 1); }, {1, 50, 11, 12, 13, 1}},
        {"a row inserted at the top", [](GroupRecord* t) { return InsertTableRows(t, nullptr, Line(2, 50), 0, Pt(10), 1); },
         {50, 1, 11, 12, 13, 1}},
        {"a row inserted at the end", [](GroupRecord* t) { return InsertTableRows(t, nullptr, Line(2, 50), 4, Pt(10), 1); },
         {1, 11, 12, 13, 50, 1}},
        {"row 1 deleted", [](GroupRecord* t) { return DeleteTableRows(t, 1, 1); }, {1, 12, 13, 1}},
        {"row 0 deleted", [](GroupRecord* t) { return DeleteTableRows(t, 0, 1); }, {11, 12, 13, 1}},
    };
    double top = 150;
    for (const Case& c : cases) {
        GroupRecord* table = make(top);
        top += 110;
        ASSERT_NE(table, nullptr) << c.what;
        ASSERT_EQ(c.edit(table), 0) << c.what;
        EXPECT_EQ(colours(table), c.expected) << c.what;
    }

    // The current cell in a deleted band: the cell beyond the band takes
    // over, or the one before it at the table's end.
    GroupRecord* table = make(20);
    ASSERT_NE(table, nullptr);
    ItemRecord* row2 = GetTableCell(table, 0, 2);
    SetCurrentItem(GetTableCell(table, 0, 1));
    ASSERT_EQ(DeleteTableRows(table, 1, 1), 0);
    EXPECT_EQ(CurrentItem, row2);
    ItemRecord* row0 = GetTableCell(table, 0, 0);
    SetCurrentItem(GetTableCell(table, 0, 2));
    ASSERT_EQ(DeleteTableRows(table, 1, 2), 0);
    EXPECT_EQ(CurrentItem, row0);
    ExpectConsistent();
}

TEST_F(TableGridTest, EditsAskedToRedrawRepaintTheTable) {
    GroupRecord* table = Table(3, 2);
    ASSERT_NE(table, nullptr);
    static int repaints;
    repaints = 0;
    ScreenInvalidationHooks hooks;
    hooks.isSpreadInView = [](std::int16_t) { return true; };
    hooks.invalidateArea = [](std::int16_t, const ShortRect&) { repaints++; };
    SetScreenInvalidationHooks(hooks);
    TableGeometry g;
    ASSERT_TRUE(GetTableGeometry(table, &g));
    g.widths[0] += Pt(10);
    struct Case {
        const char* what;
        std::int16_t (*edit)(GroupRecord*, TableGeometry*);
        bool repaints;
    };
    const Case cases[] = {
        {"a layout without redraw", [](GroupRecord* t, TableGeometry* geo) { return LayoutTableCells(t, *geo, false); }, false},
        {"a layout with redraw",
         [](GroupRecord* t, TableGeometry* geo) {
             geo->widths[0] += Pt(10);
             return LayoutTableCells(t, *geo, true);
         },
         true},
        {"a merge", [](GroupRecord* t, TableGeometry*) { return SetCellSpan(t, GetTableCell(t, 0, 0), 2, 1); }, true},
        {"a line colour", [](GroupRecord* t, TableGeometry*) { return SetColumnLineSpec(t, 2, Line(10, 5)); }, true},
        {"a line width", [](GroupRecord* t, TableGeometry*) { return SetRowLineSpec(t, 1, Line(4)); }, true},
        {"grid lines built without redraw",
         [](GroupRecord* t, TableGeometry* geo) {
             GetTableGeometry(t, geo);
             geo->horizontal[1] = Line(0);  // the line along the row boundary goes
             return BuildGridLines(t, *geo, false);
         },
         false},
        {"grid lines built with redraw",
         [](GroupRecord* t, TableGeometry* geo) {
             geo->horizontal[1] = Line(2);
             return BuildGridLines(t, *geo, true);
         },
         true},
        {"insets", [](GroupRecord* t, TableGeometry*) {
             const Fixed insets[4] = {Pt(2), Pt(3), Pt(4), Pt(5)};
             return SetTableInsets(t, insets);
         },
         true},
    };
    for (const Case& c : cases) {
        repaints = 0;
        EXPECT_EQ(c.edit(table, &g), 0) << c.what;
        EXPECT_EQ(repaints > 0, c.repaints) << c.what;
    }
    SetScreenInvalidationHooks({});
}

// A layout ends the tool state first: the undo state names geometry the
// layout is about to change.
TEST_F(TableGridTest, ALayoutEndsTheToolState) {
    GroupRecord* table = Table(3, 2);
    ASSERT_NE(table, nullptr);
    static std::vector<std::int16_t> prepared;
    prepared.clear();
    const UndoRecordingHooks saved = GetUndoRecordingHooks();
    UndoRecordingHooks hooks = saved;
    hooks.prepareUndo = [](std::int16_t kind) { prepared.push_back(kind); };
    SetUndoRecordingHooks(hooks);
    TableGeometry g;
    ASSERT_TRUE(GetTableGeometry(table, &g));
    g.heights[1] += Pt(4);
    EXPECT_EQ(LayoutTableCells(table, g, false), 0);
    SetUndoRecordingHooks(saved);
    ASSERT_FALSE(prepared.empty());
    EXPECT_EQ(prepared.front(), 0);
}

// A layout asked to redraw takes the selection marks down, has the window
// painted without them and draws them again; one without redraw leaves
// them alone.
TEST_F(TableGridTest, ARedrawnLayoutTakesTheSelectionMarksDownAndBackAroundThePaint) {
    GroupRecord* table = Table(3, 2);
    ASSERT_NE(table, nullptr);
    static std::string steps;
    ItemRegionServices& services = GetItemRegionServices();
    const ItemRegionServices saved = services;
    services.drawSelectionMarks = [](std::int16_t, bool show) { steps += show ? "show " : "hide "; };
    services.updateWindowWithoutMarks = [] { steps += "paint "; };
    TableGeometry g;
    ASSERT_TRUE(GetTableGeometry(table, &g));
    for (bool redraw : {false, true}) {
        steps.clear();
        g.widths[1] += Pt(3);
        EXPECT_EQ(LayoutTableCells(table, g, redraw), 0);
        EXPECT_EQ(steps, redraw ? "hide paint show " : "") << redraw;
    }
    services = saved;
}

TEST_F(TableGridTest, AResizedTableWrapsTheTextBehindItAgainOnlyWhenRedrawn) {
    // A text box behind the table, reaching right of it, where the table grows.
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    TextBoxRecord* behind = AddStoryBox(spread, {page.top + Pt(80), page.left + Pt(80), page.top + Pt(220), page.left + Pt(500)});
    ASSERT_NE(behind, nullptr);
    GroupRecord* table = Table(3, 2);
    ASSERT_NE(table, nullptr);
    GetGroupMember(table, 0)->runaroundType = 1;
    for (const bool redraw : {false, true}) {
        behind->wrapAreaFlags[kWrapAreaComputed] = 1;
        TableGeometry g;
        ASSERT_TRUE(GetTableGeometry(table, &g));
        g.widths[2] += Pt(60);
        ASSERT_EQ(LayoutTableCells(table, g, redraw), 0);
        EXPECT_EQ(behind->wrapAreaFlags[kWrapAreaComputed], redraw ? 0 : 1) << (redraw ? "redrawn" : "not redrawn");
    }
}

TEST_F(TableGridTest, SelectingACellInvertsItsInsideAndDeselectingRestoresIt) {
    GroupRecord* table = Table(3, 2);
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
    ItemRecord* cell = GetTableCell(table, 1, 0);
    SetCellSelected(cell, true);
    EXPECT_TRUE(IsCellSelected(cell));
    const int shown = marked();
    EXPECT_GT(shown, 80 * 40) << "about the cell's inside, 93 by 45 points";
    SetCellSelected(cell, true);
    EXPECT_EQ(marked(), shown) << "selecting it again changes nothing";
    SetCellSelected(cell, false);
    EXPECT_EQ(marked(), 0);
    // A covered cell shows no highlight of its own.
    ASSERT_EQ(SetCellSpan(table, GetTableCell(table, 0, 0), 2, 1), 0);
    SetCellSelected(GetTableCell(table, 1, 0), true);
    EXPECT_EQ(marked(), 0);
    SetCurrentPort(&port);
    SetPortPixelMap(nullptr);
    CloseGraphicsPort(&port);
}

TEST_F(TableGridTest, SteppingWrapsAndVisitsAMergeOnceAtItsOwner) {
    GroupRecord* table = Table(3, 2);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(SetCellSpan(table, GetTableCell(table, 0, 0), 2, 1), 0);
    std::int16_t c = 2, r = 1;
    EXPECT_EQ(MoveToAdjacentCell(table, &c, &r, 1, false), GetTableCell(table, 0, 0));
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(MoveToAdjacentCell(table, &c, &r, 1, true), GetTableCell(table, 2, 0)) << "the covered cell is passed";
    EXPECT_EQ(CurrentItem, GetTableCell(table, 2, 0));
    c = 0, r = 0;
    EXPECT_EQ(MoveToAdjacentCell(table, &c, &r, 2, false), GetTableCell(table, 0, 1));

    // Stepping into a text cell with select brings its text selection into view.
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    TextBoxRecord* cellTemplate = AddStoryBox(spread, {page.top + Pt(300), page.left, page.top + Pt(320), page.left + Pt(20)});
    ItemRecord* box = AddBox(spread, kItemPlain, {page.top + Pt(300), page.left + Pt(50), page.top + Pt(400), page.left + Pt(250)});
    std::int16_t error = 0;
    GroupRecord* texts = CreateTable(box, cellTemplate, 2, 1, Line(1), Line(1), nullptr, &error);
    ASSERT_NE(texts, nullptr);
    static Handle scrolled;
    scrolled = kNoHandle;
    TextSelectionDisplay& display = GetTextSelectionDisplay();
    const TextSelectionDisplay saved = display;
    display.scrollIntoView = [](Handle story, std::int32_t, std::int32_t) { scrolled = story; };
    c = 0, r = 0;
    ItemRecord* next = MoveToAdjacentCell(texts, &c, &r, 1, true);
    display = saved;
    ASSERT_EQ(next, GetTableCell(texts, 1, 0));
    EXPECT_NE(scrolled, kNoHandle);
    EXPECT_EQ(scrolled, GetBoxStory(next));

    for (std::int16_t i = 0; i < 2; i++)
        EXPECT_TRUE(AsTextBox(GetTableCell(texts, i, 0))->compositionFlags & 1) << "a new text cell is composed " << i;
    // Resized text cells have their text set again by the layout itself.
    TableGeometry g;
    ASSERT_TRUE(GetTableGeometry(texts, &g));
    ReflowChangedText(0);
    g.widths[0] += Pt(20);
    ASSERT_EQ(LayoutTableCells(texts, g, false), 0);
    EXPECT_EQ(CountPendingReflows(), 0);
}

TEST_F(TableGridTest, SizesAreDistributedByShareAboveTheirMinimums) {
    const GridLineLook lines[4] = {Line(20), Line(20), Line(20), Line(20)};
    const Fixed sizes[3] = {Pt(100), Pt(100), Pt(100)};
    struct Case {
        const char* what;
        Fixed minimums[3];
        Fixed expected[3];
    };
    const Case cases[] = {
        {"equal shares", {0, 0, 0}, {0x495555, 0x495555, 0x495556}},
        {"a minimum above its share", {Pt(100), 0, 0}, {Pt(100), Pt(60), Pt(60)}},
        {"every minimum above its share", {Pt(100), Pt(100), Pt(100)}, {Pt(100), Pt(100), Pt(100)}},
    };
    for (const Case& c : cases) {
        Fixed out[3] = {};
        DistributeSizes(3, Pt(300), c.minimums, sizes, lines, out);
        for (int i = 0; i < 3; i++) EXPECT_EQ(out[i], c.expected[i]) << c.what << " " << i;
    }
    // Nothing left to share: zero minimums end the passes too.
    Fixed out[3] = {};
    const Fixed zero[3] = {0, 0, 0};
    DistributeSizes(3, Pt(80), zero, sizes, lines, out);
    EXPECT_EQ(out[0] + out[1] + out[2], 0);

    GroupRecord* table = Table(3, 2);
    ASSERT_NE(table, nullptr);
    ItemRecord* box = GetGroupMember(table, 0);
    box->geometry.box.right += Pt(30);
    ASSERT_EQ(FitTableToBox(table), 0);
    TableGeometry g;
    ASSERT_TRUE(GetTableGeometry(table, &g));
    EXPECT_EQ(g.widths[0] + g.widths[1] + g.widths[2], Pt(310));
}

// A cell keeps the smallest box its content needs (twice its frame plus a
// point, as the editing code measures a box) when its table is squeezed.
TEST_F(TableGridTest, ASqueezedTableKeepsEachCellAtItsContentMinimum) {
    GroupRecord* table = Table(3, 2);
    ASSERT_NE(table, nullptr);
    GetTableCell(table, 0, 0)->frameWidth = Pt(20);
    std::vector<Fixed> widths, heights;
    ASSERT_TRUE(GetMinimumCellSizes(table, &widths, &heights));
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(widths[0], Pt(41));
    EXPECT_EQ(widths[1], Pt(1));
    EXPECT_EQ(heights[0], Pt(41));
    EXPECT_EQ(heights[1], Pt(1));

    // Squeezed until an even share is below 41 points both ways: the framed
    // cell's column and row keep 41 and the others share what is left.
    ItemRecord* box = GetGroupMember(table, 0);
    TableGeometry before;
    ASSERT_TRUE(GetTableGeometry(table, &before));
    box->geometry.box.right -= Pt(180);
    box->geometry.box.bottom -= Pt(30);
    ASSERT_EQ(FitTableToBox(table), 0);
    TableGeometry g;
    ASSERT_TRUE(GetTableGeometry(table, &g));
    const Fixed across = before.widths[0] + before.widths[1] + before.widths[2] - Pt(180);
    const Fixed down = before.heights[0] + before.heights[1] - Pt(30);
    ASSERT_LT(across / 3, Pt(41));
    ASSERT_LT(down / 2, Pt(41));
    EXPECT_EQ(g.widths[0], Pt(41));
    EXPECT_NEAR(g.widths[1] + g.widths[2], across - Pt(41), 2);
    EXPECT_NEAR(g.widths[1], g.widths[2], 2);
    EXPECT_EQ(g.heights[0], Pt(41));
    EXPECT_NEAR(g.heights[1], down - Pt(41), 2);
}

TEST_F(TableGridTest, ALineColourChangeMovesNoCell) {
    GroupRecord* table = Table(3, 2);
    ASSERT_NE(table, nullptr);
    const FixedRect cell = GetTableCell(table, 1, 1)->geometry.box;
    ASSERT_EQ(SetColumnLineSpec(table, 1, Line(10, 7)), 0);
    EXPECT_EQ(std::memcmp(&GetTableCell(table, 1, 1)->geometry.box, &cell, sizeof cell), 0);
    int coloured = 0;
    for (std::int16_t m = 7; m < table->memberCount; m++) coloured += GetGroupMember(table, m)->frameColor == 7;
    EXPECT_EQ(coloured, 1);
    // A width of 0 removes that boundary's line; a new width moves the cells.
    ASSERT_EQ(SetColumnLineSpec(table, 1, Line(0)), 0);
    EXPECT_EQ(table->memberCount, 1 + 6 + 2);
    EXPECT_NE(GetTableCell(table, 1, 1)->geometry.box.left, cell.left);
}

TEST_F(TableGridTest, TableDataSwapsByteExactInBothByteOrders) {
    ASSERT_TRUE(test_resources::ReopenProgramResources());
    GroupRecord* table = Table(3, 2);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(SetTableModuleValues(table, 0x01020304, -2), 0);
    const Fixed insets[4] = {Pt(1), Pt(2), Pt(3), Pt(4)};
    ASSERT_EQ(SetTableInsets(table, insets), 0);
    ASSERT_EQ(SetCellSpan(table, GetTableCell(table, 0, 0), 2, 1), 0);
    // The data of one entry of a list, found by its tag (sizes in either order).
    auto entry = [](const std::vector<std::uint8_t>& list, std::uint32_t tag, bool big) -> std::vector<std::uint8_t> {
        for (std::size_t at = 0; at + 12 <= list.size();) {
            std::uint32_t size = 0, t = 0;
            std::memcpy(&size, &list[at], 4);
            std::memcpy(&t, &list[at + 4], 4);
            if (big) size = __builtin_bswap32(size);
            if (t == tag) return {list.begin() + static_cast<std::ptrdiff_t>(at + 12),
                                  list.begin() + static_cast<std::ptrdiff_t>(at + 12 + size)};
            at += 12 + ((size + 1) & ~1u);
        }
        return {};
    };
    struct Case {
        ItemRecord* item;
        std::uint32_t tag;
        std::vector<std::uint8_t> fileForm;  // the first bytes in the other byte order
    };
    const Case cases[] = {
        {GetGroupMember(table, 0), kTagTableHeader,
         {0, 1, 0, 0, 0, 3, 0, 2, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFE, 0, 1, 0, 0, 0, 2, 0, 0}},
        {GetTableCell(table, 1, 0), kTagTableCell, {0, 1, 0, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0xFF}},
        {GetTableCell(table, 0, 0), kTagTableCell, {0, 0, 0, 0, 0, 0, 0, 2, 0, 1}},
        {GetGroupMember(table, 0), kTagTableLines, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> native(DerefHandleAs<std::uint8_t>(c.item->taggedData),
                                               DerefHandleAs<std::uint8_t>(c.item->taggedData) +
                                                   GetHandleSize(c.item->taggedData));
        Handle list = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(native.data(), &list, static_cast<std::int32_t>(native.size())), 0);
        ASSERT_EQ(SwapTaggedDataList(64, list, kToFileForm), 1);
        const std::vector<std::uint8_t> file(DerefHandleAs<std::uint8_t>(list),
                                             DerefHandleAs<std::uint8_t>(list) + GetHandleSize(list));
        const std::vector<std::uint8_t> data = entry(file, c.tag, true);
        ASSERT_GE(data.size(), c.fileForm.size());
        EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(c.fileForm.size())),
                  c.fileForm);
        ASSERT_EQ(SwapTaggedDataList(64, list, kFromFileForm), 1);
        EXPECT_EQ(std::vector<std::uint8_t>(DerefHandleAs<std::uint8_t>(list),
                                            DerefHandleAs<std::uint8_t>(list) + GetHandleSize(list)),
                  native);
        FreeHandle(list);
    }
    CloseAllResourceFiles();
}

TEST_F(TableGridTest, ATableCopiedToAnotherDocumentKeepsItsMemberOrder) {
    GroupRecord* table = Table(3, 2);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(SetCellSpan(table, GetTableCell(table, 1, 0), 2, 2), 0);
    const std::int16_t source = CurrentDocumentSlot;
    std::vector<TableCellData> before;
    for (std::int16_t m = 1; m <= 6; m++) before.push_back(Data(GetGroupMember(table, m)));
    TableGeometry geometry;
    ASSERT_TRUE(GetTableGeometry(table, &geometry));
    const std::int16_t target = NewDocument(false);
    ASSERT_TRUE(CopyPagesToDocument(source, target, {1}, 1, 0));
    SetCurrentDocument(target);
    GroupRecord* copy = nullptr;
    for (ItemRecord* g = ItemAt(GetSpreadByIndex(2)->firstGroup); g && !copy; g = ItemAt(g->next))
        copy = GetTableGroup(g);
    ASSERT_NE(copy, nullptr) << "the copy is a table";
    ASSERT_EQ(copy->memberCount, table->memberCount);
    for (std::int16_t m = 1; m <= 6; m++) {
        const TableCellData d = Data(GetGroupMember(copy, m));
        EXPECT_EQ(std::memcmp(&d, &before[static_cast<std::size_t>(m - 1)], sizeof d), 0) << m;
    }
    TableGeometry copied;
    ASSERT_TRUE(GetTableGeometry(copy, &copied));
    EXPECT_EQ(copied.widths, geometry.widths);
    EXPECT_EQ(copied.heights, geometry.heights);
    ExpectConsistent();
}

}  // namespace
