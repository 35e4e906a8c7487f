#include "plugins/numbered_table_operations.h"
#include "callbacks/host_function_address.h"

#include <cstring>
#include <vector>

#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_outline.h"
#include "model/selection.h"
#include "model/table_editing.h"
#include "platform/fixed.h"
#include "plugins/item_entries.h"
#include "plugins/published_copies.h"

namespace {

constexpr std::int32_t kBadArgument = -50;

// The live item a module names (a published copy's address stands for the
// item it copies); null for anything else.
ItemRecord* Live(ItemRecord* item) { return ReferencedLiveItem(reinterpret_cast<std::uintptr_t>(item)); }

// A cell argument: null is the current item, as for the table code.
ItemRecord* LiveCell(ItemRecord* cell) { return Live(cell ? cell : CurrentItem); }

// A table of the current document: the grid operations lay it out, and
// mark it changed, as the current document's.
ItemRecord* LiveTable(ItemRecord* item) {
    item = Live(item);
    return item && GetTableGroup(item) && IsItemOfDocument(item, CurrentDocumentSlot) ? item : nullptr;
}

std::int32_t GetSizes(ItemRecord* item, Fixed* out, std::int32_t count, bool columns) {
    item = LiveTable(item);
    TableGeometry g;
    if (!item || !out || count < 0 || !GetTableGeometry(item, &g)) return kBadArgument;
    const std::vector<Fixed>& sizes = columns ? g.widths : g.heights;
    const auto n = static_cast<std::int32_t>(sizes.size());
    for (std::int32_t i = 0; i < n && i < count; i++) out[i] = sizes[static_cast<std::size_t>(i)];
    return n;
}

std::int32_t SetSizes(ItemRecord* item, const Fixed* sizes, std::int32_t count, bool columns) {
    item = LiveTable(item);
    TableGeometry g;
    if (!item || !sizes || !GetTableGeometry(item, &g)) return kBadArgument;
    std::vector<Fixed>& target = columns ? g.widths : g.heights;
    if (count != static_cast<std::int32_t>(target.size())) return kBadArgument;
    for (std::int32_t i = 0; i < count; i++) {
        if (sizes[i] < 0) return kBadArgument;
        target[static_cast<std::size_t>(i)] = sizes[i];
    }
    const std::int16_t error = LayoutTableCells(item, g, true);
    if (error == 0) MarkDocumentModified();
    return error;
}

struct Named {
    std::uint32_t number;
    const char* slot;
    HostFunctionAddress address;
};

const Named* Entries(std::size_t* count) {
    static const Named entries[] = {
        {829, "GetTableFirstCell", HostAddress<&GetTableFirstCellEntry>()},
        {835, "GetTableColumnWidths", HostAddress<&GetTableColumnWidthsEntry>()},
        {836, "SetTableColumnWidths", HostAddress<&SetTableColumnWidthsEntry>()},
        {837, "GetTableRowRange", HostAddress<&GetTableRowHeightsEntry>()},
        {838, "SetTableRowHeights", HostAddress<&SetTableRowHeightsEntry>()},
        {839, "GetTableGridRect", HostAddress<&GetTableGridRectEntry>()},
        {840, "SetTableGridRect", HostAddress<&SetTableGridRectEntry>()},
        {841, "GetTableCellPosition", HostAddress<&GetTableCellPositionEntry>()},
        {842, "GetTableCellRecord", HostAddress<&GetTableCellRecordEntry>()},
        {843, "GetTableCellFlag", HostAddress<&GetTableCellFlagEntry>()},
        {844, "SetTableCellValue", HostAddress<&SetTableCellValueEntry>()},
        {956, "IsTableCellShared", HostAddress<&IsTableCellSharedEntry>()},
        {833, "GetTableSelection", HostAddress<&GetTableSelectionEntry>()},
        {834, "SetTableSelection", HostAddress<&SetTableSelectionEntry>()},
        {846, "GetTableCellRects", HostAddress<&GetTableCellRectsEntry>()},
    };
    *count = sizeof entries / sizeof entries[0];
    return entries;
}

}  // namespace

ItemRecord* GetTableFirstCellEntry(ItemRecord* item) {
    item = LiveTable(item);
    return item ? GetTableCell(item, 0, 0) : nullptr;
}

void GetTableCellPositionEntry(ItemRecord* cell, std::int16_t* column, std::int16_t* row) {
    std::int16_t c = -1, r = -1;
    if (ItemRecord* live = LiveCell(cell)) GetCellPosition(live, &c, &r);
    if (column) *column = c;
    if (row) *row = r;
}

std::uint32_t GetTableCellRecordEntry(ItemRecord* cell, TableCellData* out) {
    cell = LiveCell(cell);
    TableCellData d{};
    if (!cell || !out || !ReadCellData(cell, &d)) return 0;
    std::memcpy(out, &d, sizeof d);
    return 1;
}

std::uint32_t GetTableCellFlagEntry(ItemRecord* cell) {
    cell = LiveCell(cell);
    return cell && IsCellSelected(cell) ? 1 : 0;
}

std::int32_t SetTableCellValueEntry(ItemRecord* cell, std::uint32_t value) {
    cell = LiveCell(cell);
    TableCellData d{};
    if (!cell || !ReadCellData(cell, &d)) return kBadArgument;
    SetCellSelected(cell, (value & 1) != 0);
    return 0;
}

std::uint32_t IsTableCellSharedEntry(ItemRecord* cell) {
    cell = LiveCell(cell);
    TableCellData d{};
    if (!cell || !ReadCellData(cell, &d)) return 0;
    // An owner keeps its span (0 for one); a covered cell the negative
    // distance to its owner.
    return d.columnSpan > 1 || d.rowSpan > 1 || d.columnSpan < 0 || d.rowSpan < 0 ? 1 : 0;
}

std::int32_t GetTableColumnWidthsEntry(ItemRecord* item, Fixed* out, std::int32_t count) {
    return GetSizes(item, out, count, true);
}
std::int32_t GetTableRowHeightsEntry(ItemRecord* item, Fixed* out, std::int32_t count) {
    return GetSizes(item, out, count, false);
}
std::int32_t SetTableColumnWidthsEntry(ItemRecord* item, const Fixed* widths, std::int32_t count) {
    return SetSizes(item, widths, count, true);
}
std::int32_t SetTableRowHeightsEntry(ItemRecord* item, const Fixed* heights, std::int32_t count) {
    return SetSizes(item, heights, count, false);
}

std::int32_t GetTableGridRectEntry(ItemRecord* item, FixedRect* out) {
    item = LiveTable(item);
    ItemRecord* box = item ? GetTableBox(item) : nullptr;
    if (!box || !out) return kBadArgument;
    FixedRect r;
    GetItemShapeRect(box, &r, false);
    InsetFixedRect(r, box->frameWidth, box->frameWidth);
    std::memcpy(out, &r, sizeof r);
    return 0;
}

std::int32_t SetTableGridRectEntry(ItemRecord* item, const FixedRect* rect) {
    item = LiveTable(item);
    ItemRecord* box = item ? GetTableBox(item) : nullptr;
    if (!box || !rect) return kBadArgument;
    FixedRect grid;
    std::memcpy(&grid, rect, sizeof grid);
    if (grid.bottom <= grid.top || grid.right <= grid.left) return kBadArgument;
    // The grid cannot be smaller than what the cells hold.
    FixedPoint least{};
    if (!GetTableMinimumSize(item, &least) || grid.right - grid.left < least.h || grid.bottom - grid.top < least.v)
        return kBadArgument;
    const FixedRect before = box->geometry.box;
    GroupRecord* group = GetTableGroup(item);
    InvalidateItem(group, 0, false);
    InsetFixedRect(grid, -box->frameWidth, -box->frameWidth);
    SetItemBoxRect(box, grid, false);
    const std::int16_t error = FitTableToBox(item);
    if (error != 0) SetItemBoxRect(box, before, true);
    else MarkDocumentModified();
    InvalidateItem(group, 0, true);
    return error;
}

std::int32_t GetTableSelectionEntry(ItemRecord* item, std::int16_t* range) {
    item = LiveTable(item);
    TableGeometry g;
    if (!item || !range || !GetTableGeometry(item, &g)) return kBadArgument;
    std::int16_t found[4] = {-1, -1, -1, -1};
    std::int32_t marked = 0;
    const auto columns = static_cast<std::int16_t>(g.widths.size());
    const auto rows = static_cast<std::int16_t>(g.heights.size());
    for (std::int16_t r = 0; r < rows; r++)
        for (std::int16_t c = 0; c < columns; c++) {
            ItemRecord* cell = GetTableCell(item, c, r);
            if (!cell || !IsCellSelected(cell)) continue;
            if (marked++ == 0) {
                found[0] = found[2] = c;
                found[1] = found[3] = r;
                continue;
            }
            if (c < found[0]) found[0] = c;
            if (c > found[2]) found[2] = c;
            if (r > found[3]) found[3] = r;
        }
    std::memcpy(range, found, sizeof found);
    return marked;
}

std::int32_t SetTableSelectionEntry(ItemRecord* item, const std::int16_t* range) {
    item = LiveTable(item);
    TableGeometry g;
    if (!item || !range || !GetTableGeometry(item, &g)) return kBadArgument;
    std::int16_t want[4];
    std::memcpy(want, range, sizeof want);
    const auto columns = static_cast<std::int16_t>(g.widths.size());
    const auto rows = static_cast<std::int16_t>(g.heights.size());
    const bool none = want[0] == -1 && want[1] == -1 && want[2] == -1 && want[3] == -1;
    if (!none && (want[0] < 0 || want[1] < 0 || want[2] < want[0] || want[3] < want[1] || want[2] >= columns ||
                  want[3] >= rows))
        return kBadArgument;
    for (std::int16_t r = 0; r < rows; r++)
        for (std::int16_t c = 0; c < columns; c++)
            if (ItemRecord* cell = GetTableCell(item, c, r))
                SetCellSelected(cell, !none && c >= want[0] && c <= want[2] && r >= want[1] && r <= want[3]);
    return 0;
}

std::int32_t GetTableCellRectsEntry(ItemRecord* item, FixedRect* out, std::int32_t count) {
    item = LiveTable(item);
    TableGeometry g;
    if (!item || !out || count < 0 || !GetTableGeometry(item, &g)) return kBadArgument;
    const auto columns = static_cast<std::int16_t>(g.widths.size());
    const auto rows = static_cast<std::int16_t>(g.heights.size());
    std::int32_t n = 0;
    for (std::int16_t r = 0; r < rows; r++)
        for (std::int16_t c = 0; c < columns; c++, n++) {
            if (n >= count) continue;
            FixedRect rect{};
            if (ItemRecord* cell = GetTableCell(item, c, r)) GetItemShapeRect(cell, &rect, false);
            std::memcpy(&out[n], &rect, sizeof rect);
        }
    return n;
}

void RegisterNumberedTableOperations() {
    std::size_t count = 0;
    const Named* entries = Entries(&count);
    for (std::size_t i = 0; i < count; i++) RegisterHostFunction(entries[i].number, entries[i].address);
}

HostFunctionAddress NumberedTableSlotAddress(const char* slotName) {
    if (!slotName) return 0;
    std::size_t count = 0;
    const Named* entries = Entries(&count);
    for (std::size_t i = 0; i < count; i++)
        if (std::strcmp(entries[i].slot, slotName) == 0) return entries[i].address;
    return 0;
}
