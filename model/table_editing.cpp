#include "model/table_editing.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "model/document.h"
#include "model/document_view_hooks.h"
#include "model/group.h"
#include "model/item_invalidation.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_placement.h"
#include "model/selection.h"
#include "text/story.h"
#include "text/text_selection.h"

namespace {

CellMinimumSize gMinimumSource = nullptr;

// The owner of every cell as a position (its own for an ordinary cell or
// an owner).
std::vector<int> OwnerMap(const TableState& s) {
    std::vector<int> owner(s.cells.size());
    for (std::size_t i = 0; i < s.cells.size(); i++) {
        const TableCellData& d = s.data[i];
        if (d.columnSpan < 0) owner[i] = (d.row + d.rowSpan + 1) * s.columns + (d.column + d.columnSpan + 1);
        else owner[i] = static_cast<int>(i);
    }
    return owner;
}

// Spans from an owner map; false when an owner is not the top-left cell of
// a whole rectangle of the cells it owns.
bool DataFromOwnerMap(const std::vector<int>& owner, int columns, int rows, const std::vector<TableCellData>& keep,
                      std::vector<TableCellData>* out) {
    const std::size_t n = static_cast<std::size_t>(columns * rows);
    if (owner.size() != n) return false;
    std::vector<int> minC(n, columns), minR(n, rows), maxC(n, -1), maxR(n, -1), count(n, 0);
    for (std::size_t p = 0; p < n; p++) {
        const int o = owner[p];
        if (o < 0 || static_cast<std::size_t>(o) >= n) return false;
        const int c = static_cast<int>(p) % columns, r = static_cast<int>(p) / columns;
        minC[static_cast<std::size_t>(o)] = std::min(minC[static_cast<std::size_t>(o)], c);
        minR[static_cast<std::size_t>(o)] = std::min(minR[static_cast<std::size_t>(o)], r);
        maxC[static_cast<std::size_t>(o)] = std::max(maxC[static_cast<std::size_t>(o)], c);
        maxR[static_cast<std::size_t>(o)] = std::max(maxR[static_cast<std::size_t>(o)], r);
        count[static_cast<std::size_t>(o)]++;
    }
    out->assign(n, TableCellData{});
    for (std::size_t p = 0; p < n; p++) {
        const int o = owner[p];
        const std::size_t oi = static_cast<std::size_t>(o);
        if (owner[oi] != o) return false;  // an owner is its own
        const int c = static_cast<int>(p) % columns, r = static_cast<int>(p) / columns;
        const int oc = o % columns, orow = o / columns;
        if (minC[oi] != oc || minR[oi] != orow) return false;
        const int w = maxC[oi] - minC[oi] + 1, h = maxR[oi] - minR[oi] + 1;
        if (w * h != count[oi]) return false;
        TableCellData d{static_cast<std::int16_t>(c), static_cast<std::int16_t>(r), keep[p].selected, 0, 0, 0};
        if (o == static_cast<int>(p)) {
            if (w > 1 || h > 1) {
                d.columnSpan = static_cast<std::int16_t>(w);
                d.rowSpan = static_cast<std::int16_t>(h);
            }
        } else {
            d.columnSpan = static_cast<std::int16_t>(oc - c - 1);
            d.rowSpan = static_cast<std::int16_t>(orow - r - 1);
        }
        (*out)[p] = d;
    }
    return true;
}

std::int16_t Store(TableState& s, int columns, int rows, std::vector<ItemRecord*> cells, std::vector<TableCellData> data,
                   TableGeometry g, bool redraw) {
    s.columns = static_cast<std::int16_t>(columns);
    s.rows = static_cast<std::int16_t>(rows);
    s.cells = std::move(cells);
    s.data = std::move(data);
    return StoreTableArrangement(s, g, redraw);
}

// A permutation of whole rows (vertical false) or columns: newToOld maps
// each new row (column) to the old one.
std::int16_t PermuteLines(TableState& s, const std::vector<int>& newToOld, bool columnsMove) {
    const int C = s.columns, R = s.rows;
    std::vector<int> oldToNew(newToOld.size());
    for (std::size_t k = 0; k < newToOld.size(); k++) oldToNew[static_cast<std::size_t>(newToOld[k])] = static_cast<int>(k);
    const std::vector<int> owner = OwnerMap(s);
    std::vector<ItemRecord*> cells(s.cells.size());
    std::vector<int> newOwner(s.cells.size());
    std::vector<TableCellData> keep(s.cells.size());
    auto newPos = [&](int oldPos) {
        const int c = oldPos % C, r = oldPos / C;
        return columnsMove ? r * C + oldToNew[static_cast<std::size_t>(c)] : oldToNew[static_cast<std::size_t>(r)] * C + c;
    };
    for (int p = 0; p < C * R; p++) {
        const int q = newPos(p);
        cells[static_cast<std::size_t>(q)] = s.cells[static_cast<std::size_t>(p)];
        keep[static_cast<std::size_t>(q)] = s.data[static_cast<std::size_t>(p)];
        newOwner[static_cast<std::size_t>(q)] = newPos(owner[static_cast<std::size_t>(p)]);
    }
    std::vector<TableCellData> data;
    if (!DataFromOwnerMap(newOwner, C, R, keep, &data)) return kTableErrorBadArgument;
    TableGeometry old;
    GetTableGeometry(s.group, &old);
    TableGeometry g = old;
    for (std::size_t k = 0; k < newToOld.size(); k++) {
        const std::size_t from = static_cast<std::size_t>(newToOld[k]);
        if (columnsMove) {
            g.widths[k] = old.widths[from];
            g.vertical[k] = old.vertical[from];
        } else {
            g.heights[k] = old.heights[from];
            g.horizontal[k] = old.horizontal[from];
        }
    }
    // Each row (column) takes the line before it along; only the bottom
    // (right) edge stays where it was.
    return Store(s, C, R, std::move(cells), std::move(data), std::move(g), true);
}

bool MoveLines(ItemRecord* item, std::int16_t from, std::int16_t to, std::int16_t count, bool columnsMove) {
    TableState s;
    if (!ReadTableState(item, &s)) return false;
    const int n = columnsMove ? s.columns : s.rows;
    if (count < 1 || from < 0 || from + count > n || to < 0 || to > n) return false;
    if (to >= from && to <= from + count) return true;  // the block stays where it is
    std::vector<int> order;
    std::vector<int> block;
    for (int i = from; i < from + count; i++) block.push_back(i);
    for (int i = 0; i <= n; i++) {
        if (i == to) order.insert(order.end(), block.begin(), block.end());
        if (i < n && (i < from || i >= from + count)) order.push_back(i);
    }
    return PermuteLines(s, order, columnsMove) == 0;
}

std::int16_t InsertLines(ItemRecord* item, ItemRecord* cellTemplate, const GridLineLook& look, std::int16_t at,
                         Fixed size, std::int16_t count, bool columnsMove) {
    // Members reordered behind the table's back are put back first.
    EnsureTableMemberOrder(item);
    TableState s;
    if (!ReadTableState(item, &s)) return kTableErrorNotTable;
    const int C = s.columns, R = s.rows;
    const int n = columnsMove ? C : R;
    if (count < 1 || at < 0 || at > n || size < 0 || look.width < 0) return kTableErrorBadArgument;
    const int C2 = columnsMove ? C + count : C, R2 = columnsMove ? R : R + count;
    if (std::int64_t{C2} * R2 > 32000) return kTableErrorBadArgument;
    SpreadRecord* spread = SpreadAt(s.box->spread);
    ItemRecord* prepared = PrepareTableTemplate(s.box, cellTemplate);
    if (!prepared) return kTableErrorMemory;
    const std::vector<int> owner = OwnerMap(s);
    auto oldIndexOf = [&](int c, int r) -> int {  // -1 inside the band
        const int k = columnsMove ? c : r;
        if (k >= at && k < at + count) return -1;
        const int o = k < at ? k : k - count;
        return columnsMove ? r * C + o : o * C + c;
    };
    auto newPosOfOld = [&](int p) {
        int c = p % C, r = p / C;
        if (columnsMove && c >= at) c += count;
        if (!columnsMove && r >= at) r += count;
        return r * C2 + c;
    };
    std::vector<ItemRecord*> cells(static_cast<std::size_t>(C2 * R2), nullptr);
    std::vector<int> newOwner(cells.size());
    std::vector<TableCellData> keep(cells.size());
    std::vector<ItemRecord*> made;
    bool ok = true;
    for (int r = 0; r < R2 && ok; r++)
        for (int c = 0; c < C2 && ok; c++) {
            const std::size_t q = static_cast<std::size_t>(r * C2 + c);
            const int p = oldIndexOf(c, r);
            if (p >= 0) {
                cells[q] = s.cells[static_cast<std::size_t>(p)];
                keep[q] = s.data[static_cast<std::size_t>(p)];
                newOwner[q] = newPosOfOld(owner[static_cast<std::size_t>(p)]);
                continue;
            }
            // The neighbour before the band (or the first line after it).
            const int k = at > 0 ? at - 1 : 0;
            const int neighbour = columnsMove ? r * C + k : k * C + c;
            const int o = owner[static_cast<std::size_t>(neighbour)];
            const TableCellData& od = s.data[static_cast<std::size_t>(o)];
            const int ownerStart = columnsMove ? od.column : od.row;
            const int ownerEnd = ownerStart + std::max<int>(columnsMove ? od.columnSpan : od.rowSpan, 1);
            const bool inside = at > 0 && ownerStart < at && ownerEnd > at;
            FixedRect rect = s.cells[static_cast<std::size_t>(neighbour)]->geometry.box;
            InsetFixedRect(rect, kFixedOne, kFixedOne);
            if (columnsMove) rect.right = rect.left + size;
            else rect.bottom = rect.top + size;
            ItemRecord* cell = NewTableCell(prepared, spread, rect);
            if (!cell) {
                ok = false;
                break;
            }
            made.push_back(cell);
            cells[q] = cell;
            newOwner[q] = inside ? newPosOfOld(o) : static_cast<int>(q);
        }
    DisposeTableTemplate(prepared);
    std::vector<TableCellData> data;
    if (ok && !DataFromOwnerMap(newOwner, C2, R2, keep, &data)) ok = false;
    if (!ok) {
        for (ItemRecord* cell : made) DisposeItem(cell, false);
        return kTableErrorMemory;
    }
    TableGeometry g;
    GetTableGeometry(s.group, &g);
    std::vector<Fixed>& sizes = columnsMove ? g.widths : g.heights;
    std::vector<GridLineLook>& looks = columnsMove ? g.vertical : g.horizontal;
    sizes.insert(sizes.begin() + at, static_cast<std::size_t>(count), size);
    // Each new row (column) has the new line before it; the rows after the
    // band keep theirs, and the bottom (right) edge stays last.
    looks.insert(looks.begin() + at, static_cast<std::size_t>(count), look);
    return Store(s, C2, R2, std::move(cells), std::move(data), std::move(g), true);
}

std::int16_t DeleteLines(ItemRecord* item, std::int16_t at, std::int16_t count, bool columnsMove) {
    EnsureTableMemberOrder(item);
    TableState s;
    if (!ReadTableState(item, &s)) return kTableErrorNotTable;
    const int C = s.columns, R = s.rows;
    const int n = columnsMove ? C : R;
    // Deleting every row (column) would leave a table of none.
    if (count < 1 || at < 0 || at + count > n || count >= n) return kTableErrorBadArgument;
    const int C2 = columnsMove ? C - count : C, R2 = columnsMove ? R : R - count;
    auto inBand = [&](int p) {
        const int k = columnsMove ? p % C : p / C;
        return k >= at && k < at + count;
    };
    auto newPos = [&](int p) {
        int c = p % C, r = p / C;
        if (columnsMove && c >= at + count) c -= count;
        if (!columnsMove && r >= at + count) r -= count;
        return r * C2 + c;
    };
    const std::vector<int> owner = OwnerMap(s);
    std::vector<ItemRecord*> cells(static_cast<std::size_t>(C2 * R2));
    std::vector<int> newOwner(cells.size());
    std::vector<TableCellData> keep(cells.size());
    std::vector<ItemRecord*> gone;
    for (int p = 0; p < C * R; p++) {
        if (inBand(p)) {
            gone.push_back(s.cells[static_cast<std::size_t>(p)]);
            continue;
        }
        const int q = newPos(p);
        cells[static_cast<std::size_t>(q)] = s.cells[static_cast<std::size_t>(p)];
        keep[static_cast<std::size_t>(q)] = s.data[static_cast<std::size_t>(p)];
        const int o = owner[static_cast<std::size_t>(p)];
        // A cell whose owner goes becomes ordinary.
        newOwner[static_cast<std::size_t>(q)] = inBand(o) ? q : newPos(o);
    }
    std::vector<TableCellData> data;
    if (!DataFromOwnerMap(newOwner, C2, R2, keep, &data)) return kTableErrorBadArgument;
    TableGeometry g;
    GetTableGeometry(s.group, &g);
    std::vector<Fixed>& sizes = columnsMove ? g.widths : g.heights;
    std::vector<GridLineLook>& looks = columnsMove ? g.vertical : g.horizontal;
    sizes.erase(sizes.begin() + at, sizes.begin() + at + count);
    // The line before each deleted row (column) goes with it.
    looks.erase(looks.begin() + at, looks.begin() + at + count);
    // A current cell in the band hands over to the cell just beyond the
    // band in its row (column), or just before it when the band ends the
    // table.
    if (CurrentItem && std::find(gone.begin(), gone.end(), CurrentItem) != gone.end()) {
        const int p = static_cast<int>(std::find(s.cells.begin(), s.cells.end(), CurrentItem) - s.cells.begin());
        const int k = at + count < n ? at + count : at - 1;
        const int heir = columnsMove ? (p / C) * C + k : k * C + p % C;
        SetCurrentItem(s.cells[static_cast<std::size_t>(heir)]);
    }
    for (ItemRecord* cell : gone) {
        // The group must outlive its cells: take them out of it first.
        ItemRecord* const saved = CurrentItem;
        RemoveItemFromGroup(cell, false);
        cell->group = kNoItem;
        DisposeItem(cell, false);
        CurrentItem = saved;
    }
    s.lines.clear();
    for (std::int16_t m = static_cast<std::int16_t>(1 + C * R - static_cast<int>(gone.size())); m < s.group->memberCount; m++)
        s.lines.push_back(GetGroupMember(s.group, m));
    return Store(s, C2, R2, std::move(cells), std::move(data), std::move(g), true);
}

}  // namespace

std::int16_t InsertTableRows(ItemRecord* item, ItemRecord* cellTemplate, const GridLineLook& look, std::int16_t at,
                             Fixed height, std::int16_t count) {
    return InsertLines(item, cellTemplate, look, at, height, count, false);
}

std::int16_t InsertTableColumns(ItemRecord* item, ItemRecord* cellTemplate, const GridLineLook& look,
                                std::int16_t at, Fixed width, std::int16_t count) {
    return InsertLines(item, cellTemplate, look, at, width, count, true);
}

std::int16_t DeleteTableRows(ItemRecord* item, std::int16_t at, std::int16_t count) {
    return DeleteLines(item, at, count, false);
}

std::int16_t DeleteTableColumns(ItemRecord* item, std::int16_t at, std::int16_t count) {
    return DeleteLines(item, at, count, true);
}

bool MoveTableRows(ItemRecord* item, std::int16_t from, std::int16_t to, std::int16_t count) {
    return MoveLines(item, from, to, count, false);
}

bool MoveTableColumns(ItemRecord* item, std::int16_t from, std::int16_t to, std::int16_t count) {
    return MoveLines(item, from, to, count, true);
}

std::int16_t ReorderTableCells(ItemRecord* item, const std::vector<ItemRecord*>& order) {
    TableState s;
    if (!ReadTableState(item, &s)) return kTableErrorNotTable;
    const int C = s.columns, R = s.rows;
    if (order.size() != s.cells.size()) return kTableErrorBadArgument;
    std::unordered_map<ItemRecord*, int> oldPos;
    for (std::size_t i = 0; i < s.cells.size(); i++) oldPos[s.cells[i]] = static_cast<int>(i);
    std::unordered_map<ItemRecord*, int> newPos;
    for (std::size_t i = 0; i < order.size(); i++) {
        if (!oldPos.count(order[i]) || !newPos.emplace(order[i], static_cast<int>(i)).second) return kTableErrorBadArgument;
    }
    const std::vector<int> owner = OwnerMap(s);
    std::vector<int> newOwner(order.size());
    std::vector<TableCellData> keep(order.size());
    for (std::size_t i = 0; i < order.size(); i++) {
        const int p = oldPos[order[i]];
        keep[i] = s.data[static_cast<std::size_t>(p)];
        newOwner[i] = newPos[s.cells[static_cast<std::size_t>(owner[static_cast<std::size_t>(p)])]];
    }
    std::vector<TableCellData> data;
    if (!DataFromOwnerMap(newOwner, C, R, keep, &data)) return kTableErrorBadArgument;
    TableGeometry old;
    GetTableGeometry(s.group, &old);
    TableGeometry g = old;
    for (int c = 0; c < C; c++) {
        const int from = oldPos[order[static_cast<std::size_t>(c)]] % C;
        g.vertical[static_cast<std::size_t>(c)] = old.vertical[static_cast<std::size_t>(from)];
    }
    for (int r = 0; r < R; r++) {
        const int from = oldPos[order[static_cast<std::size_t>(r * C)]] / C;
        g.horizontal[static_cast<std::size_t>(r)] = old.horizontal[static_cast<std::size_t>(from)];
    }
    MeasureTableGrid(order, data, C, R, &g);
    return Store(s, C, R, order, std::move(data), std::move(g), true);
}

std::int16_t SetCellSpan(ItemRecord* item, ItemRecord* cell, std::int16_t columns, std::int16_t rows) {
    TableState s;
    if (!ReadTableState(item, &s)) return kTableErrorNotTable;
    const auto at = std::find(s.cells.begin(), s.cells.end(), cell);
    if (at == s.cells.end()) return kTableErrorBadArgument;
    const int p = static_cast<int>(at - s.cells.begin());
    const TableCellData& d = s.data[static_cast<std::size_t>(p)];
    if (d.columnSpan < 0) return kTableErrorBadArgument;
    const int w = std::max<int>(columns, 1), h = std::max<int>(rows, 1);
    const int C = s.columns, R = s.rows, c0 = p % C, r0 = p / C;
    if (c0 + w > C || r0 + h > R) return kTableErrorBadArgument;
    std::vector<int> owner = OwnerMap(s);
    // The new area may hold only this cell's own and ordinary cells.
    for (int r = r0; r < r0 + h; r++)
        for (int c = c0; c < c0 + w; c++) {
            const int q = r * C + c, o = owner[static_cast<std::size_t>(q)];
            if (o != p && (o != q || s.data[static_cast<std::size_t>(q)].columnSpan > 0)) return kTableErrorBadArgument;
        }
    for (std::size_t q = 0; q < owner.size(); q++)
        if (owner[q] == p) owner[q] = static_cast<int>(q);
    for (int r = r0; r < r0 + h; r++)
        for (int c = c0; c < c0 + w; c++) owner[static_cast<std::size_t>(r * C + c)] = p;
    std::vector<TableCellData> data;
    if (!DataFromOwnerMap(owner, C, R, s.data, &data)) return kTableErrorBadArgument;
    TableGeometry g;
    GetTableGeometry(s.group, &g);
    // The cells of the area are repainted as they were and as they become.
    InvalidateItem(s.group, 0, false);
    const std::int16_t error = Store(s, C, R, s.cells, std::move(data), std::move(g), false);
    InvalidateItem(s.group, 0, false);
    return error;
}

ItemRecord* MoveToAdjacentCell(ItemRecord* item, std::int16_t* column, std::int16_t* row, std::int16_t direction,
                               bool select) {
    TableState s;
    if (!ReadTableState(item, &s) || direction < 0 || direction > 3) return nullptr;
    const int C = s.columns, R = s.rows;
    int c = 0, r = 0;
    if (column && row) {
        c = *column;
        r = *row;
    } else {
        TableCellData d{};
        if (!ReadCellData(CurrentItem, &d)) return nullptr;
        c = d.column;
        r = d.row;
    }
    if (c < 0 || r < 0 || c >= C || r >= R) return nullptr;
    for (int step = 0; step < C * R; step++) {
        switch (direction) {
        case 0:
            if (--c < 0) {
                c = C - 1;
                r = r == 0 ? R - 1 : r - 1;
            }
            break;
        case 1:
            if (++c >= C) {
                c = 0;
                r = r + 1 >= R ? 0 : r + 1;
            }
            break;
        case 2: r = r == 0 ? R - 1 : r - 1; break;
        default: r = r + 1 >= R ? 0 : r + 1; break;
        }
        if (s.data[static_cast<std::size_t>(r * C + c)].columnSpan >= 0) break;
    }
    ItemRecord* cell = s.cells[static_cast<std::size_t>(r * C + c)];
    if (column && row) {
        *column = static_cast<std::int16_t>(c);
        *row = static_cast<std::int16_t>(r);
    }
    if (select) {
        SetCurrentItem(cell);
        // A text cell shows its text selection; another cell its bounds.
        Handle story = kNoHandle;
        std::int32_t start = 0, end = 0;
        if (AsTextBox(cell) && GetStorySelection(cell, &story, &start, &end, nullptr) && story != kNoHandle)
            ScrollStoryRangeIntoView(story, start, end);
        else
            ViewScrollItemIntoView(cell);
    }
    return cell;
}

bool EnsureTableMemberOrder(ItemRecord* item) {
    if (!item) item = CurrentItem;
    if (!item) return false;
    GroupRecord* group = AsGroup(item);
    if (!group && (item->itemFlags & kItemTableFlag)) group = GroupAt(item->group);
    // Only a table's group: an ordinary group keeps the order it was given.
    if (!group || !(group->itemFlags & kItemTableFlag) || !(group->groupFlags & kGroupConstrained)) return false;
    if (!RebuildGroupMembers(group)) return false;
    return GetTableGroup(group) == group;
}

void SetCellMinimumSizeSource(CellMinimumSize source) { gMinimumSource = source; }

bool GetMinimumCellSizes(ItemRecord* item, std::vector<Fixed>* widths, std::vector<Fixed>* heights) {
    TableState s;
    if (!ReadTableState(item, &s)) return false;
    widths->assign(static_cast<std::size_t>(s.columns), 0);
    heights->assign(static_cast<std::size_t>(s.rows), 0);
    for (std::size_t i = 0; i < s.cells.size(); i++) {
        Fixed w = 0, h = 0;
        if (gMinimumSource) {
            gMinimumSource(s.cells[i], &w, &h);
        } else {
            const FixedPoint size = GetBoxMinimumContentSize(s.cells[i]);
            w = size.h;
            h = size.v;
        }
        Fixed& cw = (*widths)[i % static_cast<std::size_t>(s.columns)];
        Fixed& rh = (*heights)[i / static_cast<std::size_t>(s.columns)];
        cw = std::max(cw, w);
        rh = std::max(rh, h);
    }
    return true;
}

bool GetTableMinimumSize(ItemRecord* item, FixedPoint* out) {
    TableState s;
    std::vector<Fixed> widths, heights;
    if (!ReadTableState(item, &s) || !GetMinimumCellSizes(item, &widths, &heights)) return false;
    Fixed w = 0, h = 0;
    for (Fixed v : widths) w += v;
    for (Fixed v : heights) h += v;
    for (const GridLineLook& l : s.vertical) w += l.width;
    for (const GridLineLook& l : s.horizontal) h += l.width;
    *out = {h, w};
    return true;
}

void DistributeSizes(std::int16_t count, Fixed available, const Fixed* minimums, const Fixed* sizes,
                     const GridLineLook* lines, Fixed* out) {
    if (count <= 0) return;
    std::int64_t free = available;
    for (int i = 0; i <= count; i++) free -= lines[i].width;
    // Fixedness is kept apart from the value: a minimum of 0 is a size too.
    std::vector<bool> fixed(static_cast<std::size_t>(count), false);
    auto share = [](std::int64_t size, std::int64_t rest, std::int64_t sum) -> std::int64_t {
        if (sum <= 0) return 0;
        const __int128 product = static_cast<__int128>(size) * rest / sum;
        if (product > 0x7FFFFFFF) return 0x7FFFFFFF;
        if (product < -0x7FFFFFFF) return -0x7FFFFFFF;
        return static_cast<std::int64_t>(product);
    };
    for (bool changed = true; changed;) {
        changed = false;
        std::int64_t fixedSum = 0, curSum = 0;
        for (int i = 0; i < count; i++) {
            if (fixed[static_cast<std::size_t>(i)]) fixedSum += out[i];
            else curSum += sizes[i];
        }
        const std::int64_t rest = free - fixedSum;
        for (int i = 0; i < count; i++) {
            if (fixed[static_cast<std::size_t>(i)]) continue;
            if (share(sizes[i], rest, curSum) <= std::int64_t{minimums[i]} + 1) {
                out[i] = minimums[i];
                fixed[static_cast<std::size_t>(i)] = true;
                changed = true;
            }
        }
    }
    std::int64_t fixedSum = 0, curSum = 0;
    for (int i = 0; i < count; i++) {
        if (fixed[static_cast<std::size_t>(i)]) fixedSum += out[i];
        else curSum += sizes[i];
    }
    std::int64_t rest = free - fixedSum;
    for (int i = 0; i < count; i++) {
        if (fixed[static_cast<std::size_t>(i)]) continue;
        const std::int64_t value = share(sizes[i], rest, curSum);
        out[i] = static_cast<Fixed>(value);
        curSum -= sizes[i];
        rest -= value;
    }
}

std::int16_t FitTableToBox(ItemRecord* item) {
    TableState s;
    if (!ReadTableState(item, &s)) return kTableErrorNotTable;
    TableGeometry g;
    GetTableGeometry(s.group, &g);
    std::vector<Fixed> minW, minH;
    GetMinimumCellSizes(s.group, &minW, &minH);
    FixedRect inner;
    GetItemShapeRect(s.box, &inner, false);
    InsetFixedRect(inner, s.box->frameWidth, s.box->frameWidth);
    TableGeometry fitted = g;
    std::fill(fitted.widths.begin(), fitted.widths.end(), 0);
    std::fill(fitted.heights.begin(), fitted.heights.end(), 0);
    DistributeSizes(s.columns, inner.right - inner.left, minW.data(), g.widths.data(), g.vertical.data(),
                    fitted.widths.data());
    DistributeSizes(s.rows, inner.bottom - inner.top, minH.data(), g.heights.data(), g.horizontal.data(),
                    fitted.heights.data());
    return LayoutTableCells(s.group, fitted, false);
}
