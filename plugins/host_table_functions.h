// The table grid operations that modules reach by number through the
// host-function table. Each entry takes the operation's own arguments as
// full words (16-bit values widened, items and records as addresses) and
// answers its own result: 0 or a negative table error (sign-extended), a
// flag, or an item. A value outside the operation's 16-bit range is
// refused as a bad argument before anything is changed.
#pragma once

#include <cstdint>

#include "callbacks/host_api_table.h"
#include "model/table_grid.h"

constexpr std::uint32_t kHostMakeTableGrid = 1893;
constexpr std::uint32_t kHostLayoutTableCells = 1894;
constexpr std::uint32_t kHostInsertTableRows = 1895;
constexpr std::uint32_t kHostInsertTableColumns = 1896;
constexpr std::uint32_t kHostDeleteTableRows = 1898;
constexpr std::uint32_t kHostDeleteTableColumns = 1899;
constexpr std::uint32_t kHostInsertTableRowAt = 1901;
constexpr std::uint32_t kHostInsertTableColumnAt = 1902;
constexpr std::uint32_t kHostInvertTableCellFrame = 1904;
constexpr std::uint32_t kHostInvertTableCellIfFlagged = 1905;
constexpr std::uint32_t kHostMergeTableCells = 1906;
constexpr std::uint32_t kHostRelayoutTable = 1907;
constexpr std::uint32_t kHostGetDefaultCellRect = 1909;
constexpr std::uint32_t kHostRepairTableGroup = 1910;
constexpr std::uint32_t kHostSelectTableCells = 1911;

// The entries' types, as a module declares them.
using MakeTableGridFunction = ItemRecord* (*)(ItemRecord* box, ItemRecord* cellTemplate, std::int32_t columns,
                                              std::int32_t rows, const GridLineLook* vertical,
                                              const GridLineLook* horizontal, const Fixed* insets);
using LayoutTableCellsFunction = std::int32_t (*)(ItemRecord* item, const Fixed* widths, const Fixed* heights,
                                                  const GridLineLook* vertical, const GridLineLook* horizontal,
                                                  std::uint32_t redraw);
using InsertTableLinesFunction = std::int32_t (*)(ItemRecord* item, ItemRecord* cellTemplate, const GridLineLook* look,
                                                  std::int32_t at, Fixed size, std::int32_t count);
using DeleteTableLinesFunction = std::int32_t (*)(ItemRecord* item, std::int32_t at, std::int32_t count);
using MoveTableLinesFunction = std::uint32_t (*)(ItemRecord* item, std::int32_t from, std::int32_t to,
                                                 std::int32_t count);
using TableCellFunction = void (*)(ItemRecord* cell);
using MergeTableCellsFunction = std::int32_t (*)(ItemRecord* item, ItemRecord* cell, std::int32_t columns,
                                                 std::int32_t rows);
// Fits the table of the item (the table or one of its members) to its box:
// what the table-grid callback's record names is passed on alone.
using RelayoutTableFunction = std::int32_t (*)(ItemRecord* item);
using GetDefaultCellRectFunction = void (*)(FixedPoint* out);
using RepairTableGroupFunction = std::uint32_t (*)(ItemRecord* item);
using SelectTableCellsFunction = ItemRecord* (*)(ItemRecord* item, std::int16_t* column, std::int16_t* row,
                                                 std::int32_t direction, std::uint32_t select);

// Enters every table entry in the numbered table (the registry keeps them
// for each table that is filled).
void RegisterTableHostFunctions();

// The entry that serves the host callback record's table slot of that name,
// or 0: the slots whose arguments are the operation's own (grid line records
// have one layout inside and outside) call the same entries as the numbers.
HostFunctionAddress TableSlotAddress(const char* slotName);
