// Table grid editing: rows and columns inserted, deleted and moved, cells
// merged and split, the cell arrangement replaced, the cell selection
// stepped, and the grid fitted to its box. Every operation checks its
// arguments first and either completes or leaves the table as it was; all
// end by laying the table out. Called by plug-in modules through the host
// functions.
#pragma once

#include <cstdint>
#include <vector>

#include "model/table_grid.h"

// Inserts count rows before `at` (0 .. rows), each `height` high, the new
// boundary lines taking `look`. 0 or an error.
std::int16_t InsertTableRows(ItemRecord* item, ItemRecord* cellTemplate, const GridLineLook& look, std::int16_t at,
                             Fixed height, std::int16_t count);
std::int16_t InsertTableColumns(ItemRecord* item, ItemRecord* cellTemplate, const GridLineLook& look,
                                std::int16_t at, Fixed width, std::int16_t count);
// Deletes rows at .. at + count - 1; at least one row stays.
std::int16_t DeleteTableRows(ItemRecord* item, std::int16_t at, std::int16_t count);
std::int16_t DeleteTableColumns(ItemRecord* item, std::int16_t at, std::int16_t count);
// Moves the block of count rows starting at `from` to before row `to`
// (0 .. rows). False, and nothing changed, when a merge crosses the block's
// edge or the arguments are out of range.
bool MoveTableRows(ItemRecord* item, std::int16_t from, std::int16_t to, std::int16_t count);
bool MoveTableColumns(ItemRecord* item, std::int16_t from, std::int16_t to, std::int16_t count);
// Applies a new arrangement of the table's own cells, row by row; refused
// unless it is a permutation that keeps every merged area whole.
std::int16_t ReorderTableCells(ItemRecord* item, const std::vector<ItemRecord*>& order);
// Merges the cell with its neighbours (columns x rows from it), or reduces
// or removes its span (values below 1 mean 1 by 1). Refused for a covered
// cell and for a span past the grid's edge or cutting another merge.
std::int16_t SetCellSpan(ItemRecord* item, ItemRecord* cell, std::int16_t columns, std::int16_t rows);
// Steps from (column, row) in the direction (0 left, 1 right, 2 up,
// 3 down), wrapping, over covered cells; the position is updated. With
// select the cell becomes the current item. The cell, or nullptr.
ItemRecord* MoveToAdjacentCell(ItemRecord* item, std::int16_t* column, std::int16_t* row, std::int16_t direction,
                               bool select);

// Refills the member table of the item's table group (the item itself, or
// the group of a member carrying the table flag) from the stacking order,
// so that a table whose members were reordered reads as one again. True
// when the group is then a table.
bool EnsureTableMemberOrder(ItemRecord* item);

// The content minimum of a cell: the editing code's minimum box size unless
// a test installs another (null puts the editing code's back).
using CellMinimumSize = void (*)(ItemRecord* cell, Fixed* width, Fixed* height);
void SetCellMinimumSizeSource(CellMinimumSize source);
bool GetMinimumCellSizes(ItemRecord* item, std::vector<Fixed>* widths, std::vector<Fixed>* heights);
bool GetTableMinimumSize(ItemRecord* item, FixedPoint* out);
// Sizes proportional to the current ones that fill `available` less the
// count + 1 line widths, none below its minimum.
void DistributeSizes(std::int16_t count, Fixed available, const Fixed* minimums, const Fixed* sizes,
                     const GridLineLook* lines, Fixed* out);
std::int16_t FitTableToBox(ItemRecord* item);
