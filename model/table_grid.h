// Table grids: a constrained group whose member 0 is the table box, then
// the cell boxes row by row, then the grid line items. The table's shape
// lives in tagged data: "ZZZZ" (dimensions, module values, insets) and
// "ZZZY" (the look of each grid line) on the box, "ZZZX"
// (position, selection, spans) on every cell and line. Plug-in modules
// build and edit tables through the host functions; selection, deletion
// and stacking treat a table as a whole.
#pragma once

#include <cstdint>
#include <vector>

#include "model/item.h"
#include "model/tagged_data.h"
#include "platform/fixed.h"

constexpr std::uint32_t kTagTableHeader = MakeTag("ZZZZ");
constexpr std::uint32_t kTagTableCell = MakeTag("ZZZX");
constexpr std::uint32_t kTagTableLines = MakeTag("ZZZY");
constexpr std::uint16_t kCellCoveredFlag = 0x0010;
constexpr std::uint16_t kTableTemplateBoxFlag = 0x0020;

// The handler of callback 328 (a table cell's size changed by tracking or
// the Measurements palette) that the host subscribes for its table grids.
std::uint32_t TableGridCallback(void* record);

#pragma pack(push, 2)
struct TableHeaderData {
    std::uint16_t version;  // 1
    std::uint16_t zero;
    std::uint16_t columns;
    std::uint16_t rows;
    std::int32_t moduleValue1;
    std::int32_t moduleValue2;
    Fixed insets[4];  // top, left, bottom, right
};
struct TableCellData {
    std::int16_t column;
    std::int16_t row;
    std::uint8_t selected;
    std::uint8_t spare;
    std::int16_t columnSpan;  // owner: columns covered (0 for 1); covered: owner column - column - 1
    std::int16_t rowSpan;
};
struct GridLineLook {
    Fixed width;  // 0: no line
    std::uint16_t style;
    std::uint16_t color;
    std::uint32_t shade;
};
#pragma pack(pop)
static_assert(sizeof(TableHeaderData) == 32);
static_assert(sizeof(TableCellData) == 10);
static_assert(sizeof(GridLineLook) == 12);

// The grid geometry the operations pass around.
struct TableGeometry {
    std::vector<Fixed> widths;              // one per column
    std::vector<Fixed> heights;             // one per row
    std::vector<GridLineLook> vertical;     // columns + 1
    std::vector<GridLineLook> horizontal;   // rows + 1
};

// Errors of the table operations.
constexpr std::int16_t kTableErrorNotTable = -50;
constexpr std::int16_t kTableErrorBadArgument = -51;
constexpr std::int16_t kTableErrorMemory = -108;

// The table group of an item (the item itself when it is a table group;
// its parent when it carries the table flag; nullptr for the current item's
// absence). A group whose data disagrees with its members is no table.
GroupRecord* GetTableGroup(ItemRecord* item);
ItemRecord* GetTableBox(ItemRecord* item);
// Columns and rows (-1 each without "ZZZZ"); the data size.
std::int32_t GetTableDims(ItemRecord* item, std::int16_t* columns, std::int16_t* rows);
ItemRecord* GetTableCell(ItemRecord* item, std::int16_t column, std::int16_t row);
// -1 each without "ZZZX".
void GetCellPosition(ItemRecord* cell, std::int16_t* column, std::int16_t* row);
bool ReadCellData(ItemRecord* cell, TableCellData* out);
bool IsCellSelected(ItemRecord* cell);
void SetCellSelected(ItemRecord* cell, bool selected);
// Inverts the highlight of a selected cell that is not covered (item
// drawing calls it after drawing the cell).
void RedrawCellSelection(ItemRecord* cell);
// Inverts the highlight of a cell that is not covered, selected or not.
void InvertCellHighlight(ItemRecord* cell);
bool IsTableCell(ItemRecord* item);
// The size of the text box tool's default box less 2 points each way: the
// size a new cell is given.
void GetDefaultCellSize(FixedPoint* out);

// Makes the box a table of columns x rows cells copied from the template
// (the box itself when none); insets may be null. The table group, or
// nullptr with *error set and nothing changed.
GroupRecord* CreateTable(ItemRecord* box, ItemRecord* cellTemplate, std::int16_t columns, std::int16_t rows,
                         const GridLineLook& vertical, const GridLineLook& horizontal, const Fixed* insets,
                         std::int16_t* error);
// Positions every cell and the box from the geometry and rebuilds the grid
// lines. 0 or an error (nothing changed).
std::int16_t LayoutTableCells(ItemRecord* item, const TableGeometry& geometry, bool redraw);
// Widths measured on cells one column wide, heights on cells one row high.
bool GetTableGeometry(ItemRecord* item, TableGeometry* out);
std::int16_t BuildGridLines(ItemRecord* item, const TableGeometry& geometry, bool redraw);

bool GetColumnLineSpec(ItemRecord* item, std::int16_t index, GridLineLook* out);
std::int16_t SetColumnLineSpec(ItemRecord* item, std::int16_t index, const GridLineLook& look);
bool GetRowLineSpec(ItemRecord* item, std::int16_t index, GridLineLook* out);
std::int16_t SetRowLineSpec(ItemRecord* item, std::int16_t index, const GridLineLook& look);
bool GetTableInsets(ItemRecord* item, Fixed out[4]);
std::int16_t SetTableInsets(ItemRecord* item, const Fixed insets[4]);
// -1, -1 without "ZZZZ".
// The text angle of a text cell, the picture angle of a picture cell (0 for
// other cells); none: the current item. Setting it redraws the cell and
// sets its text again.
Fixed GetCellContentAngle(ItemRecord* cell);
void SetCellContentAngle(ItemRecord* cell, Fixed angle);

void GetTableModuleValues(ItemRecord* item, std::int32_t* first, std::int32_t* second);
std::int16_t SetTableModuleValues(ItemRecord* item, std::int32_t first, std::int32_t second);

// --- Shared with table editing -----------------------------------------------

// A table read whole: dimensions, cells row by row with their data, the
// grid line items and their looks.
struct TableState {
    GroupRecord* group = nullptr;
    ItemRecord* box = nullptr;
    TableHeaderData header{};
    std::int16_t columns = 0, rows = 0;
    std::vector<ItemRecord*> cells;
    std::vector<TableCellData> data;
    std::vector<ItemRecord*> lines;
    std::vector<GridLineLook> vertical, horizontal;
};
bool ReadTableState(ItemRecord* item, TableState* out);
// Stores a new arrangement: the cells (each with the data it is to carry)
// in front of the box in arrangement order, the member table rebuilt, the
// dimensions and line looks stored; the grid is then laid out with the
// geometry. Every cell must already be a member or be linked on the box's
// spread. 0 or the memory error.
std::int16_t StoreTableArrangement(TableState& state, const TableGeometry& geometry, bool redraw);
// A new cell copied from the template with the box rectangle given (the
// grid rectangle outset by 1 point), linked on the spread; nullptr when
// memory is out.
ItemRecord* NewTableCell(ItemRecord* cellTemplate, SpreadRecord* spread, const FixedRect& gridRect);
// Widths and heights of the grid as the cells show them (g's line
// line looks are used; its sizes are replaced). A column (row) is
// measured on a cell one column wide (one row high); one that only merged
// cells cross takes what their width leaves after the columns known.
void MeasureTableGrid(const std::vector<ItemRecord*>& cells, const std::vector<TableCellData>& data, int columns,
                      int rows, TableGeometry* g);
// Prepares a copy of the template (or the box) for cells of this box.
ItemRecord* PrepareTableTemplate(ItemRecord* box, ItemRecord* cellTemplate);
void DisposeTableTemplate(ItemRecord* cellTemplate);
