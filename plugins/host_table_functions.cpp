#include "plugins/host_table_functions.h"
#include "callbacks/host_function_address.h"

#include <cstring>
#include <limits>
#include <vector>

#include "model/table_editing.h"
#include "plugins/item_entries.h"
#include "plugins/numbered_table_operations.h"

namespace {

// A module's word narrowed to the 16-bit value the table code takes, or
// false when it does not fit (a wrapped count would name another row).
bool Short(std::int32_t value, std::int16_t* out) {
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        return false;
    *out = static_cast<std::int16_t>(value);
    return true;
}

// An item argument that is neither null (the current item, for the table
// code) nor a live item: a module's stray pointer is never followed.
bool Stray(const ItemRecord* item) { return item && !IsValidItem(const_cast<ItemRecord*>(item)); }

ItemRecord* MakeTableGridEntry(ItemRecord* box, ItemRecord* cellTemplate, std::int32_t columns, std::int32_t rows,
                               const GridLineLook* vertical, const GridLineLook* horizontal, const Fixed* insets) {
    std::int16_t c = 0, r = 0;
    if (Stray(box) || Stray(cellTemplate)) return nullptr;
    if (!vertical || !horizontal || !Short(columns, &c) || !Short(rows, &r)) return nullptr;
    return CreateTable(box, cellTemplate, c, r, *vertical, *horizontal, insets, nullptr);
}

std::int32_t LayoutTableCellsEntry(ItemRecord* item, const Fixed* widths, const Fixed* heights,
                                   const GridLineLook* vertical, const GridLineLook* horizontal, std::uint32_t redraw) {
    std::int16_t columns = 0, rows = 0;
    if (Stray(item) || !GetTableGroup(item)) return kTableErrorNotTable;
    GetTableDims(item, &columns, &rows);
    if (!widths || !heights || !vertical || !horizontal) return kTableErrorBadArgument;
    // The arrays are as long as the table's dimensions say.
    TableGeometry g;
    g.widths.assign(widths, widths + columns);
    g.heights.assign(heights, heights + rows);
    g.vertical.assign(vertical, vertical + columns + 1);
    g.horizontal.assign(horizontal, horizontal + rows + 1);
    return LayoutTableCells(item, g, redraw != 0);
}

template <bool Columns>
std::int32_t InsertEntry(ItemRecord* item, ItemRecord* cellTemplate, const GridLineLook* look, std::int32_t at,
                         Fixed size, std::int32_t count) {
    std::int16_t a = 0, n = 0;
    if (Stray(item)) return kTableErrorNotTable;
    if (Stray(cellTemplate) || !look || !Short(at, &a) || !Short(count, &n)) return kTableErrorBadArgument;
    return Columns ? InsertTableColumns(item, cellTemplate, *look, a, size, n)
                   : InsertTableRows(item, cellTemplate, *look, a, size, n);
}

template <bool Columns>
std::int32_t DeleteEntry(ItemRecord* item, std::int32_t at, std::int32_t count) {
    std::int16_t a = 0, n = 0;
    if (Stray(item)) return kTableErrorNotTable;
    if (!Short(at, &a) || !Short(count, &n)) return kTableErrorBadArgument;
    return Columns ? DeleteTableColumns(item, a, n) : DeleteTableRows(item, a, n);
}

template <bool Columns>
std::uint32_t MoveEntry(ItemRecord* item, std::int32_t from, std::int32_t to, std::int32_t count) {
    std::int16_t f = 0, t = 0, n = 0;
    if (Stray(item) || !Short(from, &f) || !Short(to, &t) || !Short(count, &n)) return 0;
    return (Columns ? MoveTableColumns(item, f, t, n) : MoveTableRows(item, f, t, n)) ? 1 : 0;
}

std::int32_t MergeTableCellsEntry(ItemRecord* item, ItemRecord* cell, std::int32_t columns, std::int32_t rows) {
    // Spans below 1 all mean 1 by 1; only wide values are refused.
    std::int16_t c = 0, r = 0;
    if (Stray(item)) return kTableErrorNotTable;
    if (Stray(cell) || !Short(columns, &c) || !Short(rows, &r)) return kTableErrorBadArgument;
    return SetCellSpan(item, cell, c, r);
}

std::int32_t RelayoutTableEntry(ItemRecord* item) {
    // No item would mean the current one: a module names its table.
    if (!item || Stray(item)) return kTableErrorNotTable;
    return FitTableToBox(item);
}

std::uint32_t RepairTableGroupEntry(ItemRecord* item) { return !Stray(item) && EnsureTableMemberOrder(item) ? 1 : 0; }

void InvertCellHighlightEntry(ItemRecord* cell) {
    if (!Stray(cell)) InvertCellHighlight(cell);
}
void RedrawCellSelectionEntry(ItemRecord* cell) {
    if (!Stray(cell)) RedrawCellSelection(cell);
}

ItemRecord* SelectTableCellsEntry(ItemRecord* item, std::int16_t* column, std::int16_t* row, std::int32_t direction,
                                  std::uint32_t select) {
    std::int16_t d = 0;
    if (Stray(item) || !Short(direction, &d)) return nullptr;
    return MoveToAdjacentCell(item, column, row, d, select != 0);
}

}  // namespace

void RegisterTableHostFunctions() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    const Entry entries[] = {
        {kHostMakeTableGrid, HostAddress<&MakeTableGridEntry>()},
        {kHostLayoutTableCells, HostAddress<&LayoutTableCellsEntry>()},
        {kHostInsertTableRows, HostAddress<&InsertEntry<false>>()},
        {kHostInsertTableColumns, HostAddress<&InsertEntry<true>>()},
        {kHostDeleteTableRows, HostAddress<&DeleteEntry<false>>()},
        {kHostDeleteTableColumns, HostAddress<&DeleteEntry<true>>()},
        {kHostInsertTableRowAt, HostAddress<&MoveEntry<false>>()},
        {kHostInsertTableColumnAt, HostAddress<&MoveEntry<true>>()},
        {kHostInvertTableCellFrame, HostAddress<&InvertCellHighlightEntry>()},
        {kHostInvertTableCellIfFlagged, HostAddress<&RedrawCellSelectionEntry>()},
        {kHostMergeTableCells, HostAddress<&MergeTableCellsEntry>()},
        {kHostRelayoutTable, HostAddress<&RelayoutTableEntry>()},
        {kHostGetDefaultCellRect, HostAddress<&GetDefaultCellSize>()},
        {kHostRepairTableGroup, HostAddress<&RepairTableGroupEntry>()},
        {kHostSelectTableCells, HostAddress<&SelectTableCellsEntry>()},
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
}

HostFunctionAddress TableSlotAddress(const char* slotName) {
    struct Slot {
        const char* name;
        HostFunctionAddress address;
    };
    // The default cell slot takes three words where the operation takes one
    // point: it stays unserved rather than guess what the other two are.
    static const Slot slots[] = {
        {"MakeTableGrid", HostAddress<&MakeTableGridEntry>()},
        {"LayoutPublishedTableCells", HostAddress<&LayoutTableCellsEntry>()},
        {"InsertTableRows", HostAddress<&InsertEntry<false>>()},
        {"InsertTableColumns", HostAddress<&InsertEntry<true>>()},
        {"DeleteTableRows", HostAddress<&DeleteEntry<false>>()},
        {"DeleteTableColumns", HostAddress<&DeleteEntry<true>>()},
        {"InsertTableRowAt", HostAddress<&MoveEntry<false>>()},
        {"InsertTableColumnAt", HostAddress<&MoveEntry<true>>()},
        {"InvertTableCellFrame", HostAddress<&InvertCellHighlightEntry>()},
        {"InvertTableCellIfFlagged", HostAddress<&RedrawCellSelectionEntry>()},
        {"MergeTableCells", HostAddress<&MergeTableCellsEntry>()},
        {"RelayoutTable", HostAddress<&RelayoutTableEntry>()},
        {"RepairTableGroup", HostAddress<&RepairTableGroupEntry>()},
        {"SelectTableCells", HostAddress<&SelectTableCellsEntry>()},
    };
    if (!slotName) return 0;
    for (const Slot& slot : slots)
        if (std::strcmp(slot.name, slotName) == 0) return slot.address;
    return NumberedTableSlotAddress(slotName);
}
