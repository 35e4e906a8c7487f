// Table grid operations that modules reach by number and through the host
// callback record's slots of the same names: the first cell, a cell's
// position, record and selection mark, whether a cell is part of a merged
// area, the column widths and row heights, and the grid's rectangle. Every
// item argument is checked to be a live item (a published item copy stands
// for its item); a table operation given anything else answers 0 or -50
// and changes nothing.
#pragma once

#include <cstdint>

#include "callbacks/host_api_table.h"
#include "model/table_grid.h"

// The table's cell at column 0, row 0; null when the item is no table or
// one of its members.
ItemRecord* GetTableFirstCellEntry(ItemRecord* item);
// The cell's column and row (-1 each for an item that is no cell); a null
// result pointer is not written.
void GetTableCellPositionEntry(ItemRecord* cell, std::int16_t* column, std::int16_t* row);
// Copies the cell's record (position, mark, spans); false for no cell or
// a null result.
std::uint32_t GetTableCellRecordEntry(ItemRecord* cell, TableCellData* out);
// The cell's selection mark, and setting it from bit 0 of the value (the
// highlight drawn or taken down with it).
std::uint32_t GetTableCellFlagEntry(ItemRecord* cell);
std::int32_t SetTableCellValueEntry(ItemRecord* cell, std::uint32_t value);
// True for a cell that spans others or is covered by one.
std::uint32_t IsTableCellSharedEntry(ItemRecord* cell);
// Writes at most count sizes (columns left to right, rows top to bottom)
// and answers how many the table has; -50 for no table, a null array or a
// negative count.
std::int32_t GetTableColumnWidthsEntry(ItemRecord* item, Fixed* out, std::int32_t count);
std::int32_t GetTableRowHeightsEntry(ItemRecord* item, Fixed* out, std::int32_t count);
// Lays the table out with new sizes, one for every column (row): a count
// that is not the table's, or a size below 0, is refused with -50.
std::int32_t SetTableColumnWidthsEntry(ItemRecord* item, const Fixed* widths, std::int32_t count);
std::int32_t SetTableRowHeightsEntry(ItemRecord* item, const Fixed* heights, std::int32_t count);
// The rectangle inside the table box's frame that the grid fills; setting
// it places the box round it and fits the grid to it (an empty rectangle,
// or one the cells cannot fit, is refused and the table stays as it was).
std::int32_t GetTableGridRectEntry(ItemRecord* item, FixedRect* out);
std::int32_t SetTableGridRectEntry(ItemRecord* item, const FixedRect* rect);
// The marked cells as a range of four 16-bit values (first column, first
// row, last column, last row; all -1 when none is marked), answering how
// many cells are marked. Setting marks exactly the cells of the range (all
// -1 clears every mark); a range outside the table is refused with -50.
std::int32_t GetTableSelectionEntry(ItemRecord* item, std::int16_t* range);
std::int32_t SetTableSelectionEntry(ItemRecord* item, const std::int16_t* range);
// Writes at most count cell rectangles (row by row, left to right) and
// answers how many cells the grid has; -50 as for the sizes.
std::int32_t GetTableCellRectsEntry(ItemRecord* item, FixedRect* out, std::int32_t count);

void RegisterNumberedTableOperations();

// The entry that serves the callback record's slot of that name, or 0.
HostFunctionAddress NumberedTableSlotAddress(const char* slotName);
