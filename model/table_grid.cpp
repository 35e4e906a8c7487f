#include "model/table_grid.h"
#include "model/undo_recording.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "callbacks/callback_registry.h"
#include "geometry/regions/shape_region.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_region_services.h"
#include "model/item_shapes.h"
#include "model/new_item_hooks.h"
#include "model/picture_fields.h"
#include "model/runaround.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/text_reflow_hooks.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/transform.h"

namespace {

constexpr std::int32_t kCallbackPlaceGridLine = 75;
constexpr std::int16_t kMaxDimension = 32000;

template <typename T>
bool ReadTag(ItemRecord* item, std::uint32_t tag, T* out, std::int32_t count = 1) {
    const std::int32_t want = static_cast<std::int32_t>(sizeof(T)) * count;
    return item && ReadTaggedData(TaggedItem(item), kTaggedItem, tag, out, want) == want;
}

std::int32_t TagSize(ItemRecord* item, std::uint32_t tag) {
    std::int32_t size = 0;
    if (!item || !FindTaggedData(TaggedItem(item), kTaggedItem, tag, nullptr, nullptr, &size)) return -1;
    return size;
}

std::int16_t WriteTag(ItemRecord* item, std::uint32_t tag, const void* bytes, std::int32_t size) {
    Handle data = kNoHandle;
    if (CopyBytesToNewHandle(bytes, &data, size) != 0) return kTableErrorMemory;
    SetTaggedData(TaggedItem(item), kTaggedItem, tag, data);
    FreeHandle(data);
    // The list grows in place: a failure shows as an entry of another size.
    return TagSize(item, tag) == size ? 0 : kTableErrorMemory;
}

ItemRef* Members(GroupRecord* group) { return DerefHandleAs<ItemRef>(group->content); }

FixedRect GridArea(ItemRecord* box) {
    FixedRect r;
    GetItemShapeRect(box, &r, false);
    InsetFixedRect(r, box->frameWidth, box->frameWidth);
    return r;
}

bool IsTurned(const ItemRecord* box) { return box->angle != 0 || box->skew != 0; }

// Where a point of the box's unturned grid stands once the box is turned.
FixedPoint Turned(ItemRecord* box, FixedPoint p) { return TransformPoint(p.v, p.h, GetItemTransform(box)); }

// The cell a covered cell belongs to, as an index; -1 when outside.
int OwnerIndex(const TableCellData& d, int columns, int rows) {
    if (d.columnSpan >= 0 && d.rowSpan >= 0) return -1;
    const int c = d.column + d.columnSpan + 1, r = d.row + d.rowSpan + 1;
    if (c < 0 || r < 0 || c >= columns || r >= rows) return -1;
    return r * columns + c;
}

int SpanCols(const TableCellData& d) { return d.columnSpan > 1 ? d.columnSpan : 1; }
int SpanRows(const TableCellData& d) { return d.rowSpan > 1 ? d.rowSpan : 1; }

// Every cell's data agrees with its place and with its owner.
bool SpansAgree(const std::vector<TableCellData>& data, int columns, int rows) {
    for (int i = 0; i < columns * rows; i++) {
        const TableCellData& d = data[static_cast<std::size_t>(i)];
        if (d.column != i % columns || d.row != i / columns) return false;
        const bool covered = d.columnSpan < 0 || d.rowSpan < 0;
        if (covered) {
            if (d.columnSpan > -1 || d.rowSpan > -1) return false;
            const int owner = OwnerIndex(d, columns, rows);
            if (owner < 0 || owner >= i) return false;
            const TableCellData& o = data[static_cast<std::size_t>(owner)];
            if (o.columnSpan < 0 || o.rowSpan < 0) return false;
            if (d.column >= o.column + SpanCols(o) || d.row >= o.row + SpanRows(o)) return false;
        } else {
            if (d.column + SpanCols(d) > columns || d.row + SpanRows(d) > rows) return false;
        }
    }
    // Each owner's area holds only cells it covers.
    for (int i = 0; i < columns * rows; i++) {
        const TableCellData& o = data[static_cast<std::size_t>(i)];
        if (o.columnSpan < 0 || o.rowSpan < 0) continue;
        for (int r = o.row; r < o.row + SpanRows(o); r++)
            for (int c = o.column; c < o.column + SpanCols(o); c++) {
                if (r == o.row && c == o.column) continue;
                if (OwnerIndex(data[static_cast<std::size_t>(r * columns + c)], columns, rows) != i) return false;
            }
    }
    return true;
}

bool SameLook(const GridLineLook& a, const GridLineLook& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void SetCovered(ItemRecord* cell, const TableCellData& d) {
    if (d.columnSpan < 0) cell->itemFlags |= kCellCoveredFlag;
    else cell->itemFlags &= static_cast<std::uint16_t>(~kCellCoveredFlag);
}

bool StoreLineLooks(ItemRecord* box, const std::vector<GridLineLook>& v, const std::vector<GridLineLook>& h) {
    std::vector<GridLineLook> all(v);
    all.insert(all.end(), h.begin(), h.end());
    return WriteTag(box, kTagTableLines, all.data(), static_cast<std::int32_t>(all.size() * sizeof(GridLineLook))) == 0;
}

bool GeometryFits(const TableState& s, const TableGeometry& g) {
    return static_cast<int>(g.widths.size()) == s.columns && static_cast<int>(g.heights.size()) == s.rows &&
           static_cast<int>(g.vertical.size()) == s.columns + 1 && static_cast<int>(g.horizontal.size()) == s.rows + 1;
}

// Line edges of the grid: the left edge of each column and the top edge of
// each row, lines included.
void GridEdges(const FixedRect& area, const TableGeometry& g, std::vector<Fixed>* lefts, std::vector<Fixed>* tops) {
    lefts->assign(g.widths.size() + 1, 0);
    tops->assign(g.heights.size() + 1, 0);
    Fixed x = area.left;
    for (std::size_t c = 0; c <= g.widths.size(); c++) {
        (*lefts)[c] = x;
        if (c < g.widths.size()) x += g.vertical[c].width + g.widths[c];
    }
    Fixed y = area.top;
    for (std::size_t r = 0; r <= g.heights.size(); r++) {
        (*tops)[r] = y;
        if (r < g.heights.size()) y += g.horizontal[r].width + g.heights[r];
    }
}

struct Segment {
    bool horizontal;
    std::int16_t column, row, length;  // row: the boundary (0 top .. rows bottom), likewise column
};

// Whether the boundary below row r (above row r + 1) is crossed by the
// merged area of the cell at (c, r).
bool CrossesRowBoundary(const TableState& s, int c, int r) {
    const TableCellData& d = s.data[static_cast<std::size_t>(r * s.columns + c)];
    int ownerRow = d.row, span = SpanRows(d);
    if (d.columnSpan < 0) {
        const TableCellData& o = s.data[static_cast<std::size_t>(OwnerIndex(d, s.columns, s.rows))];
        ownerRow = o.row;
        span = SpanRows(o);
    }
    return ownerRow + span - 1 > r;
}
bool CrossesColumnBoundary(const TableState& s, int c, int r) {
    const TableCellData& d = s.data[static_cast<std::size_t>(r * s.columns + c)];
    int ownerColumn = d.column, span = SpanCols(d);
    if (d.columnSpan < 0) {
        const TableCellData& o = s.data[static_cast<std::size_t>(OwnerIndex(d, s.columns, s.rows))];
        ownerColumn = o.column;
        span = SpanCols(o);
    }
    return ownerColumn + span - 1 > c;
}

std::vector<Segment> GridSegments(const TableState& s, const TableGeometry& g) {
    std::vector<Segment> out;
    auto run = [&](bool horizontal, int boundary, int count, auto crossed) {
        int start = -1;
        for (int k = 0; k <= count; k++) {
            const bool open = k < count && !crossed(k);
            if (open && start < 0) start = k;
            if (!open && start >= 0) {
                out.push_back({horizontal, static_cast<std::int16_t>(horizontal ? start : boundary),
                               static_cast<std::int16_t>(horizontal ? boundary : start),
                               static_cast<std::int16_t>(k - start)});
                start = -1;
            }
        }
    };
    const int C = s.columns, R = s.rows;
    if (g.horizontal[0].width != 0) out.push_back({true, 0, 0, static_cast<std::int16_t>(C)});
    for (int r = 0; r < R; r++) {
        if (g.horizontal[static_cast<std::size_t>(r + 1)].width == 0) continue;
        if (r + 1 == R) {
            out.push_back({true, 0, static_cast<std::int16_t>(R), static_cast<std::int16_t>(C)});
            continue;
        }
        run(true, r + 1, C, [&](int c) { return CrossesRowBoundary(s, c, r); });
    }
    if (g.vertical[0].width != 0) out.push_back({false, 0, 0, static_cast<std::int16_t>(R)});
    for (int c = 0; c < C; c++) {
        if (g.vertical[static_cast<std::size_t>(c + 1)].width == 0) continue;
        if (c + 1 == C) {
            out.push_back({false, static_cast<std::int16_t>(C), 0, static_cast<std::int16_t>(R)});
            continue;
        }
        run(false, c + 1, R, [&](int r) { return CrossesColumnBoundary(s, c, r); });
    }
    return out;
}

void EndPoints(const TableState& s, const TableGeometry& g, const Segment& seg, FixedPoint* a, FixedPoint* b) {
    const FixedRect area = GridArea(s.box);
    std::vector<Fixed> L, T;
    GridEdges(area, g, &L, &T);
    const Fixed* in = s.header.insets;
    const std::size_t C = g.widths.size(), R = g.heights.size();
    if (seg.horizontal) {
        const Fixed v = T[static_cast<std::size_t>(seg.row)] + g.horizontal[static_cast<std::size_t>(seg.row)].width / 2;
        Fixed from = L[static_cast<std::size_t>(seg.column)];
        Fixed to = L[static_cast<std::size_t>(seg.column + seg.length)];
        if (seg.column == 0) from += g.widths[0] - in[1] < kFixedOne ? g.widths[0] - kFixedOne : in[1];
        if (static_cast<std::size_t>(seg.column + seg.length) == C)
            to -= g.widths[C - 1] - in[3] < kFixedOne ? g.widths[C - 1] - kFixedOne : in[3];
        *a = {v, from};
        *b = {v, to};
    } else {
        const Fixed h = L[static_cast<std::size_t>(seg.column)] + g.vertical[static_cast<std::size_t>(seg.column)].width / 2;
        Fixed from = T[static_cast<std::size_t>(seg.row)];
        Fixed to = T[static_cast<std::size_t>(seg.row + seg.length)];
        if (seg.row == 0) from += g.heights[0] - in[0] < kFixedOne ? g.heights[0] - kFixedOne : in[0];
        if (static_cast<std::size_t>(seg.row + seg.length) == R)
            to -= g.heights[R - 1] - in[2] < kFixedOne ? g.heights[R - 1] - kFixedOne : in[2];
        *a = {from, h};
        *b = {to, h};
    }
    // Lines carry no angle of their own: a turned table turns their ends.
    if (IsTurned(s.box)) {
        *a = Turned(s.box, *a);
        *b = Turned(s.box, *b);
    }
}

// The item directly in front of the frontmost member, or the spread.
ItemRecord* InFrontOfTable(const TableState& s) {
    SpreadRecord* spread = SpreadAt(s.box->spread);
    ItemRecord* previous = spread;
    for (ItemRecord* cursor = ItemAt(spread->next); cursor; cursor = ItemAt(cursor->next)) {
        if (cursor->group == RefOf(s.group)) return previous;
        previous = cursor;
    }
    return previous;
}

ItemRecord* NewLineItem(const TableState& s) {
    ItemRecord* line = AllocItemRecord(kItemPlain, true);
    if (!line) return nullptr;
    line->kind = kItemPlain;
    line->shape = kShapeLine;
    line->angle = s.box->angle;
    line->skew = s.box->skew;
    line->itemFlags = kItemTableFlag;
    if (CurrentDocument) line->itemNumber = ++CurrentDocument->settings.itemCounter;
    line->spread = s.box->spread;
    line->flags |= kItemFlagUnlinked;  // in no list until it is linked in front of the table
    return line;
}

std::int16_t LayoutState(TableState& s, const TableGeometry& g, bool redraw);
std::int16_t BuildLinesState(TableState& s, const TableGeometry& g, bool redraw);

}  // namespace

// --- Reading ------------------------------------------------------------------------

bool ReadTableState(ItemRecord* item, TableState* out) {
    *out = {};
    if (!item) item = CurrentItem;
    if (!item) return false;
    GroupRecord* group = AsGroup(item);
    if (!group && (item->itemFlags & kItemTableFlag)) group = GroupAt(item->group);
    if (!group || !(group->groupFlags & kGroupConstrained) || (group->groupFlags & kGroupTemporary)) return false;
    ItemRecord* box = GetGroupMember(group, 0);
    TableHeaderData header{};
    if (!box || TagSize(box, kTagTableHeader) != 32 || !ReadTag(box, kTagTableHeader, &header)) return false;
    const int C = header.columns, R = header.rows;
    if (header.version != 1 || C < 1 || R < 1 || C > kMaxDimension || R > kMaxDimension) return false;
    const std::int64_t cellCount = std::int64_t{C} * R;
    if (cellCount + 1 > group->memberCount) return false;
    const std::int32_t looks = C + R + 2;
    if (TagSize(box, kTagTableLines) != looks * 12) return false;
    out->group = group;
    out->box = box;
    out->header = header;
    out->columns = static_cast<std::int16_t>(C);
    out->rows = static_cast<std::int16_t>(R);
    out->cells.resize(static_cast<std::size_t>(cellCount));
    out->data.resize(static_cast<std::size_t>(cellCount));
    for (std::int64_t i = 0; i < cellCount; i++) {
        ItemRecord* cell = GetGroupMember(group, static_cast<std::int16_t>(i + 1));
        if (!cell || AsGroup(cell) || !ReadTag(cell, kTagTableCell, &out->data[static_cast<std::size_t>(i)])) return false;
        out->cells[static_cast<std::size_t>(i)] = cell;
    }
    if (!SpansAgree(out->data, C, R)) return false;
    for (std::int16_t m = static_cast<std::int16_t>(cellCount + 1); m < group->memberCount; m++) {
        ItemRecord* line = GetGroupMember(group, m);
        if (!line) return false;
        out->lines.push_back(line);
    }
    std::vector<GridLineLook> all(static_cast<std::size_t>(looks));
    if (!ReadTag(box, kTagTableLines, all.data(), looks)) return false;
    out->vertical.assign(all.begin(), all.begin() + C + 1);
    out->horizontal.assign(all.begin() + C + 1, all.end());
    return true;
}

GroupRecord* GetTableGroup(ItemRecord* item) {
    TableState s;
    return ReadTableState(item, &s) ? s.group : nullptr;
}

ItemRecord* GetTableBox(ItemRecord* item) {
    GroupRecord* group = GetTableGroup(item);
    return group ? GetGroupMember(group, 0) : nullptr;
}

std::int32_t GetTableDims(ItemRecord* item, std::int16_t* columns, std::int16_t* rows) {
    *columns = *rows = -1;
    ItemRecord* box = GetTableBox(item);
    TableHeaderData header{};
    if (!box || !ReadTag(box, kTagTableHeader, &header)) return 0;
    *columns = static_cast<std::int16_t>(header.columns);
    *rows = static_cast<std::int16_t>(header.rows);
    return static_cast<std::int32_t>(sizeof header);
}

ItemRecord* GetTableCell(ItemRecord* item, std::int16_t column, std::int16_t row) {
    TableState s;
    if (!ReadTableState(item, &s) || column < 0 || row < 0 || column >= s.columns || row >= s.rows) return nullptr;
    return s.cells[static_cast<std::size_t>(row * s.columns + column)];
}

void GetCellPosition(ItemRecord* cell, std::int16_t* column, std::int16_t* row) {
    TableCellData d{};
    *column = *row = -1;
    if (!cell) cell = CurrentItem;
    if (!ReadTag(cell, kTagTableCell, &d)) return;
    *column = d.column;
    *row = d.row;
}

bool ReadCellData(ItemRecord* cell, TableCellData* out) {
    if (!cell) cell = CurrentItem;
    return ReadTag(cell, kTagTableCell, out);
}

bool IsCellSelected(ItemRecord* cell) {
    TableCellData d{};
    return ReadCellData(cell, &d) && d.selected != 0;
}

void SetCellSelected(ItemRecord* cell, bool selected) {
    if (!cell) cell = CurrentItem;
    TableCellData d{};
    if (!ReadCellData(cell, &d) || (d.selected != 0) == selected) return;
    // The highlight is inverted in place: shown before the mark is cleared,
    // drawn after it is set.
    if (!selected) RedrawCellSelection(cell);
    d.selected = selected ? 1 : 0;
    if (WriteTag(cell, kTagTableCell, &d, sizeof d) == 0 && selected) RedrawCellSelection(cell);
}

void RedrawCellSelection(ItemRecord* cell) {
    TableCellData d{};
    if (!cell || !ReadCellData(cell, &d) || !d.selected) return;
    InvertCellHighlight(cell);
}

void InvertCellHighlight(ItemRecord* cell) {
    TableCellData d{};
    if (!cell || !ReadCellData(cell, &d) || d.columnSpan < 0 || !CurrentPort()) return;
    SetSpreadOrigin(GetItemSpreadIndex(cell));
    ShapeRegion inside = MakeItemInsideFrameShape(cell, kShapeWantRegion | kShapeAtViewScale);
    InvertShapeRegion(inside);
    DisposeShapeRegion(&inside);
}

void GetDefaultCellSize(FixedPoint* out) {
    if (!out) return;
    TextBoxRecord box{};
    box.kind = kItemTextBox;
    InitItemForTool(&box, 0, 0, kToolRectangleTextBox);
    const FixedRect& r = box.geometry.box;
    out->v = r.bottom - r.top - IntToFixed(2);
    out->h = r.right - r.left - IntToFixed(2);
}

bool IsTableCell(ItemRecord* item) {
    if (!item) item = CurrentItem;
    if (!item || AsGroup(item) || !(item->itemFlags & kItemTableFlag)) return false;
    GroupRecord* group = GetTableGroup(item);
    return group && GetGroupMember(group, 0) != item;
}

// --- Creating -----------------------------------------------------------------------

ItemRecord* PrepareTableTemplate(ItemRecord* box, ItemRecord* cellTemplate) {
    ItemRecord* copy = nullptr;
    const std::int16_t slot = CurrentDocumentSlot;
    if (DuplicateItemRecord(slot, slot, cellTemplate ? cellTemplate : box, &copy) != 0 || !copy) return nullptr;
    copy->angle = box->angle;
    copy->skew = box->skew;
    copy->group = kNoItem;
    copy->next = kNoItem;
    copy->spread = box->spread;
    if (copy->shape >= kShapeRectangle) {
        copy->shape = kShapeRectangle;
        copy->itemFlags |= kTableTemplateBoxFlag;
    } else if (ShapeInMask(copy->shape, kLineShapeMask)) {
        copy->frameStyle = 0;
    }
    copy->itemFlags |= kItemTableFlag;
    // A template carries no table data of its own.
    SetTaggedData(TaggedItem(copy), kTaggedItem, 0, kNoHandle);
    return copy;
}

void DisposeTableTemplate(ItemRecord* cellTemplate) {
    if (cellTemplate) DisposeItem(cellTemplate, false);
}

ItemRecord* NewTableCell(ItemRecord* cellTemplate, SpreadRecord* spread, const FixedRect& gridRect) {
    ItemRecord* cell = nullptr;
    const std::int16_t slot = CurrentDocumentSlot;
    if (DuplicateItemRecord(slot, slot, cellTemplate, &cell) != 0 || !cell) return nullptr;
    cell->group = kNoItem;
    cell->spread = RefOf(spread);
    if (CurrentDocument) cell->itemNumber = ++CurrentDocument->settings.itemCounter;
    SetItemBoxRect(cell, gridRect, false);
    RelinkItemAfter(cell, spread);
    return cell;
}

GroupRecord* CreateTable(ItemRecord* box, ItemRecord* cellTemplate, std::int16_t columns, std::int16_t rows,
                         const GridLineLook& vertical, const GridLineLook& horizontal, const Fixed* insets,
                         std::int16_t* error) {
    std::int16_t ignored = 0;
    if (!error) error = &ignored;
    *error = kTableErrorBadArgument;
    SpreadRecord* spread = box ? SpreadAt(box->spread) : nullptr;
    if (!box || !spread || box->group != kNoItem || AsGroup(box) || columns < 1 || rows < 1 ||
        std::int32_t{columns} * rows > kMaxDimension || ShapeInMask(box->shape, kLineShapeMask) || vertical.width < 0 ||
        horizontal.width < 0)
        return nullptr;
    const FixedRect area = GridArea(box);
    const Fixed columnBudget = area.right - area.left - (columns - 1) * vertical.width;
    const Fixed rowBudget = area.bottom - area.top - (rows - 1) * horizontal.width;
    // Lines wider than the box leave the cells no room.
    if (columnBudget < columns * kFixedOne || rowBudget < rows * kFixedOne) return nullptr;

    TableState s;
    s.box = box;
    s.columns = columns;
    s.rows = rows;
    TableGeometry g;
    auto sizes = [](Fixed budget, int count, std::vector<Fixed>* out) {
        const Fixed each = budget / count;
        const Fixed remainder = budget % (count * kFixedOne);
        Fixed accumulator = 0, used = 0;
        for (int i = 0; i < count; i++) {
            Fixed size = each;
            accumulator += remainder;
            if (accumulator >= count * kFixedOne) {
                size += kFixedOne;
                accumulator -= count * kFixedOne;
            }
            if (i == count - 1) size = budget - used;
            out->push_back(size);
            used += size;
        }
    };
    sizes(columnBudget, columns, &g.widths);
    sizes(rowBudget, rows, &g.heights);
    g.vertical.assign(static_cast<std::size_t>(columns + 1), vertical);
    g.horizontal.assign(static_cast<std::size_t>(rows + 1), horizontal);
    g.vertical.front().width = g.vertical.back().width = 0;
    g.horizontal.front().width = g.horizontal.back().width = 0;

    ItemRecord* prepared = PrepareTableTemplate(box, cellTemplate);
    if (!prepared) {
        *error = kTableErrorMemory;
        return nullptr;
    }
    // Every cell is made before the box changes, so that running out of
    // memory leaves the box as it was.
    std::vector<Fixed> lefts, tops;
    GridEdges(area, g, &lefts, &tops);
    s.cells.reserve(static_cast<std::size_t>(columns * rows));
    bool ok = true;
    for (int r = 0; r < rows && ok; r++)
        for (int c = 0; c < columns && ok; c++) {
            const Fixed top = tops[static_cast<std::size_t>(r)] + g.horizontal[static_cast<std::size_t>(r)].width;
            const Fixed left = lefts[static_cast<std::size_t>(c)] + g.vertical[static_cast<std::size_t>(c)].width;
            const FixedRect rect{top, left, top + g.heights[static_cast<std::size_t>(r)],
                                 left + g.widths[static_cast<std::size_t>(c)]};
            ItemRecord* cell = NewTableCell(prepared, spread, rect);
            ok = cell != nullptr;
            if (cell) s.cells.push_back(cell);
            s.data.push_back(TableCellData{static_cast<std::int16_t>(c), static_cast<std::int16_t>(r), 0, 0, 0, 0});
        }
    // The module values start at 0: -1 is what a box without table data reads.
    TableHeaderData header{1, 0, static_cast<std::uint16_t>(columns), static_cast<std::uint16_t>(rows), 0, 0, {}};
    if (insets) std::memcpy(header.insets, insets, sizeof header.insets);
    GroupRecord* group = nullptr;
    ItemRecord* const savedCurrent = CurrentItem;
    if (ok) ok = WriteTag(box, kTagTableHeader, &header, sizeof header) == 0 && StoreLineLooks(box, g.vertical, g.horizontal);
    if (ok) {
        group = NewGroupItem(spread);
        ok = group && AddItemToGroup(box, false);
        if (!ok && group) DissolveGroup(group);
    }
    if (!ok) {
        for (ItemRecord* cell : s.cells) DisposeItem(cell, false);
        SetTaggedData(TaggedItem(box), kTaggedItem, kTagTableHeader, kNoHandle);
        SetTaggedData(TaggedItem(box), kTaggedItem, kTagTableLines, kNoHandle);
        DisposeTableTemplate(prepared);
        SetCurrentItem(savedCurrent);
        *error = kTableErrorMemory;
        return nullptr;
    }
    DisposeTableTemplate(prepared);
    box->itemFlags |= kItemTableFlag;
    GroupSelection();
    group->groupFlags |= kGroupConstrained;
    s.group = group;
    s.header = header;
    s.vertical = g.vertical;
    s.horizontal = g.horizontal;
    *error = StoreTableArrangement(s, g, false);
    // The text cells are composed before the table is shown.
    bool texts = false;
    for (ItemRecord* cell : s.cells)
        if (TextBoxRecord* text = AsTextBox(cell)) {
            RequestBoxReflow(text);
            texts = true;
        }
    if (texts) RequestTextReflow(0);
    group->itemFlags |= kItemTableFlag;
    // With the Item tool the table is selected; with any other the first
    // cell, ready for its content.
    SetCurrentItem(CurrentTool == kToolItem || s.cells.empty() ? static_cast<ItemRecord*>(group) : s.cells.front());
    return *error == 0 ? group : nullptr;
}

// --- Arrangement and layout -------------------------------------------------------------

std::int16_t StoreTableArrangement(TableState& s, const TableGeometry& g, bool redraw) {
    if (!GeometryFits(s, g) || s.cells.size() != static_cast<std::size_t>(s.columns * s.rows)) return kTableErrorBadArgument;
    GroupRecord* group = s.group;
    // The member table first: it is the only step that can run out of memory.
    const std::int32_t count = 1 + static_cast<std::int32_t>(s.cells.size() + s.lines.size());
    if (count > 32767 || !ResizeHandle(group->content, count * static_cast<std::int32_t>(sizeof(ItemRef))))
        return kTableErrorMemory;
    for (std::size_t i = 0; i < s.data.size(); i++) {
        s.data[i].column = static_cast<std::int16_t>(i % static_cast<std::size_t>(s.columns));
        s.data[i].row = static_cast<std::int16_t>(i / static_cast<std::size_t>(s.columns));
        if (WriteTag(s.cells[i], kTagTableCell, &s.data[i], sizeof s.data[i]) != 0) return kTableErrorMemory;
    }
    s.header.columns = static_cast<std::uint16_t>(s.columns);
    s.header.rows = static_cast<std::uint16_t>(s.rows);
    if (WriteTag(s.box, kTagTableHeader, &s.header, sizeof s.header) != 0 || !StoreLineLooks(s.box, g.vertical, g.horizontal))
        return kTableErrorMemory;
    s.vertical = g.vertical;
    s.horizontal = g.horizontal;
    // Stacking: the cells lie in front of the box, the first cell nearest it.
    // Cells already in place (as a new table's are) are left alone: relinking
    // walks the list for every cell.
    SpreadRecord* spread = SpreadAt(s.box->spread);
    std::vector<ItemRecord*> inFront;
    for (ItemRecord* cursor = ItemAt(spread->next); cursor && cursor != s.box; cursor = ItemAt(cursor->next))
        inFront.push_back(cursor);
    bool inPlace = inFront.size() >= s.cells.size();
    for (std::size_t k = 0; inPlace && k < s.cells.size(); k++) inPlace = inFront[inFront.size() - 1 - k] == s.cells[k];
    if (!inPlace) {
        // The last item in front of the box that is none of the cells: each
        // cell in turn goes directly behind it.
        std::unordered_set<ItemRecord*> isCell(s.cells.begin(), s.cells.end());
        ItemRecord* before = spread;
        for (ItemRecord* cursor : inFront)
            if (!isCell.count(cursor)) before = cursor;
        for (ItemRecord* cell : s.cells) RelinkItemAfter(cell, before);
    }
    ItemRef* members = Members(group);
    std::int32_t m = 0;
    members[m++] = RefOf(s.box);
    for (ItemRecord* cell : s.cells) members[m++] = RefOf(cell);
    for (ItemRecord* line : s.lines) members[m++] = RefOf(line);
    group->memberCount = static_cast<std::int16_t>(count);
    for (std::int32_t i = 0; i < count; i++) {
        ItemRecord* member = ItemAt(members[i]);
        member->group = RefOf(group);
        member->itemFlags |= kItemTableFlag;
    }
    for (std::size_t i = 0; i < s.cells.size(); i++) SetCovered(s.cells[i], s.data[i]);
    return LayoutState(s, g, redraw);
}

std::int16_t LayoutTableCells(ItemRecord* item, const TableGeometry& g, bool redraw) {
    TableState s;
    if (!ReadTableState(item, &s)) return kTableErrorNotTable;
    // The tool state ends first: what it would take back is about to move.
    PrepareUndo(0);
    return LayoutState(s, g, redraw);
}

namespace {

std::int16_t LayoutState(TableState& s, const TableGeometry& g, bool redraw) {
    if (!GeometryFits(s, g)) return kTableErrorBadArgument;
    for (Fixed v : g.widths) if (v < 0) return kTableErrorBadArgument;
    for (Fixed v : g.heights) if (v < 0) return kTableErrorBadArgument;
    if (!StoreLineLooks(s.box, g.vertical, g.horizontal)) return kTableErrorMemory;
    // The table's area as it was is repainted, and as it becomes below;
    // the text round both areas is wrapped again.
    ShapeRegion wrappedBefore{};
    ItemRegionServices& services = GetItemRegionServices();
    if (redraw) {
        // The selection marks are taken down for the work and drawn again
        // once the window shows the new grid.
        if (services.drawSelectionMarks) services.drawSelectionMarks(0, false);
        InvalidateItem(s.group, 0, false);
        wrappedBefore = MakeRunaroundShape(s.box, false, 0, kWantSystemRegion);
    }
    // The cells move while the group is unconstrained, so that no member is
    // held to the box while box and cells disagree; the grid lines are made
    // once it is constrained again.
    const bool constrained = (s.group->groupFlags & kGroupConstrained) != 0;
    if (constrained) ToggleGroupConstraint(s.group);
    FixedRect area = GridArea(s.box);
    std::vector<Fixed> L, T;
    GridEdges(area, g, &L, &T);
    const int C = s.columns, R = s.rows;
    // The box encloses the grid; a turned box keeps its turned top-left
    // corner where it was. The box changes first, so that the cells turn
    // about its new centre.
    const Fixed gridRight = L[static_cast<std::size_t>(C)] + g.vertical[static_cast<std::size_t>(C)].width;
    const Fixed gridBottom = T[static_cast<std::size_t>(R)] + g.horizontal[static_cast<std::size_t>(R)].width;
    if (gridRight != area.right || gridBottom != area.bottom) {
        const Fixed frame = s.box->frameWidth;
        FixedRect shape{area.top - frame, area.left - frame, gridBottom + frame, gridRight + frame};
        const FixedPoint corner{shape.top, shape.left};
        const FixedPoint before = Turned(s.box, corner);
        SetItemBoxRect(s.box, shape, false);
        if (IsTurned(s.box)) {
            const FixedPoint after = Turned(s.box, corner);
            OffsetFixedRect(shape, before.h - after.h, before.v - after.v);
            SetItemBoxRect(s.box, shape, false);
        }
        area = GridArea(s.box);
        GridEdges(area, g, &L, &T);
    }
    const bool turned = IsTurned(s.box);
    bool textMoved = false;
    for (int r = 0; r < R; r++) {
        for (int c = 0; c < C; c++) {
            const std::size_t i = static_cast<std::size_t>(r * C + c);
            const TableCellData& d = s.data[i];
            const Fixed top = T[static_cast<std::size_t>(r)] + g.horizontal[static_cast<std::size_t>(r)].width;
            const Fixed left = L[static_cast<std::size_t>(c)] + g.vertical[static_cast<std::size_t>(c)].width;
            FixedRect rect{top, left, top + g.heights[static_cast<std::size_t>(r)], left + g.widths[static_cast<std::size_t>(c)]};
            if (d.columnSpan >= 0) {
                for (int k = c + 1; k < c + SpanCols(d); k++)
                    rect.right += g.vertical[static_cast<std::size_t>(k)].width + g.widths[static_cast<std::size_t>(k)];
                for (int k = r + 1; k < r + SpanRows(d); k++)
                    rect.bottom += g.horizontal[static_cast<std::size_t>(k)].width + g.heights[static_cast<std::size_t>(k)];
            }
            // A turned cell turns about its own centre: it moves to where
            // the box puts that centre.
            if (turned) {
                const FixedPoint centre{(rect.top + rect.bottom) / 2, (rect.left + rect.right) / 2};
                const FixedPoint moved = Turned(s.box, centre);
                OffsetFixedRect(rect, moved.h - centre.h, moved.v - centre.v);
            }
            FixedRect stored = rect;
            InsetFixedRect(stored, -kFixedOne, -kFixedOne);
            ItemRecord* cell = s.cells[i];
            if (std::memcmp(&stored, &cell->geometry.box, sizeof stored) != 0) {
                SetItemBoxRect(cell, rect, false);
                InvalidateItemCaches(cell, 0x81FF);
                if (TextBoxRecord* text = AsTextBox(cell)) {
                    RequestBoxReflow(text);
                    textMoved = true;
                }
            }
        }
    }
    // The text of resized cells is set again before the lines are drawn.
    if (textMoved) RequestTextReflow(0);
    if (constrained) ToggleGroupConstraint(s.group);
    s.vertical = g.vertical;
    s.horizontal = g.horizontal;
    const std::int16_t error = BuildLinesState(s, g, redraw);
    if (redraw) {
        InvalidateItem(s.group, 0, false);
        ShapeRegion wrappedAfter = MakeRunaroundShape(s.box, false, 0, kWantSystemRegion);
        for (ShapeRegion* area : {&wrappedBefore, &wrappedAfter})
            if (ShapeRegionKind(*area) != kShapeRegionNone) RewrapTextInRegion(s.group, area, true, false);
        DisposeShapeRegion(&wrappedAfter);
        DisposeShapeRegion(&wrappedBefore);
        if (services.updateWindowWithoutMarks) services.updateWindowWithoutMarks();
        if (services.drawSelectionMarks) services.drawSelectionMarks(0, true);
    }
    MarkDocumentChangedNoPrompt();
    return error;
}

}  // namespace

namespace {

// One direction of MeasureTableGrid: sizes along columns (or rows).
void MeasureAlong(const std::vector<ItemRecord*>& cells, const std::vector<TableCellData>& data, int columns, int rows,
                  bool alongColumns, const std::vector<GridLineLook>& lines, std::vector<Fixed>* sizes) {
    const int n = alongColumns ? columns : rows, m = alongColumns ? rows : columns;
    sizes->assign(static_cast<std::size_t>(n), 0);
    std::vector<bool> known(static_cast<std::size_t>(n), false);
    auto at = [&](int k, int j) { return static_cast<std::size_t>(alongColumns ? j * columns + k : k * columns + j); };
    auto extent = [&](std::size_t i) {
        const FixedRect& b = cells[i]->geometry.box;
        return (alongColumns ? b.right - b.left : b.bottom - b.top) - 2 * kFixedOne;
    };
    auto span = [&](const TableCellData& d) { return std::max<int>(alongColumns ? d.columnSpan : d.rowSpan, 1); };
    for (int k = 0; k < n; k++)
        for (int j = 0; j < m; j++) {
            const TableCellData& d = data[at(k, j)];
            if (d.columnSpan < 0 || span(d) != 1) continue;
            (*sizes)[static_cast<std::size_t>(k)] = extent(at(k, j));
            known[static_cast<std::size_t>(k)] = true;
            break;
        }
    // What a merged cell leaves after the sizes known and the lines it covers.
    for (bool progress = true; progress;) {
        progress = false;
        for (std::size_t i = 0; i < cells.size(); i++) {
            const TableCellData& d = data[i];
            if (d.columnSpan < 0) continue;
            const int first = alongColumns ? d.column : d.row, count = span(d);
            int unknown = -1, missing = 0;
            Fixed rest = extent(i);
            for (int k = first; k < first + count; k++) {
                if (k > first) rest -= lines[static_cast<std::size_t>(k)].width;
                if (known[static_cast<std::size_t>(k)]) rest -= (*sizes)[static_cast<std::size_t>(k)];
                else unknown = k, missing++;
            }
            if (missing == 0) continue;
            // One size missing takes the rest; several share it.
            for (int k = first; k < first + count; k++) {
                if (known[static_cast<std::size_t>(k)]) continue;
                (*sizes)[static_cast<std::size_t>(k)] = std::max<Fixed>(0, rest / missing);
                known[static_cast<std::size_t>(k)] = missing == 1 || k != unknown;
            }
            for (int k = first; k < first + count; k++) known[static_cast<std::size_t>(k)] = true;
            progress = true;
        }
    }
}

}  // namespace

void MeasureTableGrid(const std::vector<ItemRecord*>& cells, const std::vector<TableCellData>& data, int columns,
                      int rows, TableGeometry* g) {
    MeasureAlong(cells, data, columns, rows, true, g->vertical, &g->widths);
    MeasureAlong(cells, data, columns, rows, false, g->horizontal, &g->heights);
}

bool GetTableGeometry(ItemRecord* item, TableGeometry* out) {
    TableState s;
    if (!ReadTableState(item, &s)) return false;
    out->vertical = s.vertical;
    out->horizontal = s.horizontal;
    MeasureTableGrid(s.cells, s.data, s.columns, s.rows, out);
    return true;
}

std::int16_t BuildGridLines(ItemRecord* item, const TableGeometry& g, bool redraw) {
    TableState s;
    if (!ReadTableState(item, &s)) return kTableErrorNotTable;
    return BuildLinesState(s, g, redraw);
}

namespace {

std::int16_t BuildLinesState(TableState& s, const TableGeometry& g, bool redraw) {
    if (!GeometryFits(s, g)) return kTableErrorBadArgument;
    const std::vector<Segment> segments = GridSegments(s, g);
    std::size_t used = 0;
    for (const Segment& seg : segments) {
        const GridLineLook& look = seg.horizontal ? g.horizontal[static_cast<std::size_t>(seg.row)]
                                                  : g.vertical[static_cast<std::size_t>(seg.column)];
        if (look.width == 0 || seg.length == 0) continue;
        struct {
            std::uint32_t callback, zero;
            ItemRecord* table;
            std::int16_t column, row, horizontal, length;
            const GridLineLook* look;
            std::int32_t taken;
        } record{kCallbackPlaceGridLine, 0, s.group, seg.column, seg.row, seg.horizontal, seg.length, &look, 0};
        DispatchModuleCallback(kTargetEveryone, kCallbackPlaceGridLine, &record);
        if (record.taken) continue;
        FixedPoint a{}, b{};
        EndPoints(s, g, seg, &a, &b);
        ItemRecord* line = used < s.lines.size() ? s.lines[used] : nullptr;
        const bool fresh = line == nullptr;
        if (!line) {
            line = NewLineItem(s);
            if (!line) return kTableErrorMemory;
            RelinkItemAfter(line, InFrontOfTable(s));
            ItemRecord* const saved = CurrentItem;
            CurrentItem = s.group;
            const bool added = AddItemToGroup(line, false);
            CurrentItem = saved;
            if (!added) {
                DisposeItem(line, false);
                return kTableErrorMemory;
            }
            s.lines.push_back(line);
        }
        used++;
        const bool differs = line->frameWidth != look.width + 2 || line->frameStyle != look.style ||
                             line->frameColor != look.color || line->frameShade != look.shade ||
                             std::memcmp(&line->geometry.ends[0], &a, sizeof a) != 0 ||
                             std::memcmp(&line->geometry.ends[1], &b, sizeof b) != 0;
        if (differs) {
            // Asked to redraw, a line is repainted where it was and where it goes.
            if (redraw && !fresh) InvalidateItem(line, 0, false);
            line->frameWidth = look.width + 2;
            line->frameStyle = look.style;
            line->frameColor = look.color;
            line->frameShade = look.shade;
            line->angle = line->skew = 0;
            SetItemBoundPoints(line, a, b, true);
            if (redraw) InvalidateItem(line, 0, false);
        }
        TableCellData d{seg.column, seg.row, 0, 0, static_cast<std::int16_t>(seg.horizontal ? seg.length : 0),
                        static_cast<std::int16_t>(seg.horizontal ? 0 : seg.length)};
        if (WriteTag(line, kTagTableCell, &d, sizeof d) != 0) return kTableErrorMemory;
    }
    for (std::size_t i = s.lines.size(); i > used; i--) {
        if (redraw) InvalidateItem(s.lines[i - 1], 0, false);
        DisposeItem(s.lines[i - 1], false);
    }
    s.lines.resize(std::min(s.lines.size(), used));
    UpdateGroupGeometry(s.group);
    return 0;
}

}  // namespace

// --- Line looks, insets and module values ---------------------------------------------

bool GetColumnLineSpec(ItemRecord* item, std::int16_t index, GridLineLook* out) {
    TableState s;
    if (!ReadTableState(item, &s) || index < 0 || index > s.columns) return false;
    *out = s.vertical[static_cast<std::size_t>(index)];
    return true;
}

bool GetRowLineSpec(ItemRecord* item, std::int16_t index, GridLineLook* out) {
    TableState s;
    if (!ReadTableState(item, &s) || index < 0 || index > s.rows) return false;
    *out = s.horizontal[static_cast<std::size_t>(index)];
    return true;
}

namespace {

std::int16_t SetLineLook(ItemRecord* item, std::int16_t index, const GridLineLook& look, bool vertical) {
    TableState s;
    if (!ReadTableState(item, &s)) return kTableErrorNotTable;
    const int last = vertical ? s.columns : s.rows;
    if (index < 0 || index > last || look.width < 0) return kTableErrorBadArgument;
    std::vector<GridLineLook>& looks = vertical ? s.vertical : s.horizontal;
    GridLineLook& old = looks[static_cast<std::size_t>(index)];
    if (SameLook(old, look)) return 0;
    if (old.width != look.width) {
        TableGeometry g;
        GetTableGeometry(s.group, &g);
        (vertical ? g.vertical : g.horizontal)[static_cast<std::size_t>(index)] = look;
        return LayoutTableCells(s.group, g, true);
    }
    old = look;
    if (!StoreLineLooks(s.box, s.vertical, s.horizontal)) return kTableErrorMemory;
    for (ItemRecord* line : s.lines) {
        TableCellData d{};
        if (!ReadTag(line, kTagTableCell, &d)) continue;
        const bool match = vertical ? (d.column == index && d.rowSpan != 0) : (d.row == index && d.columnSpan != 0);
        if (!match) continue;
        line->frameStyle = look.style;
        line->frameColor = look.color;
        line->frameShade = look.shade;
        InvalidateItem(line, 0, false);
    }
    MarkDocumentChangedNoPrompt();
    return 0;
}

}  // namespace

std::int16_t SetColumnLineSpec(ItemRecord* item, std::int16_t index, const GridLineLook& look) {
    return SetLineLook(item, index, look, true);
}

std::int16_t SetRowLineSpec(ItemRecord* item, std::int16_t index, const GridLineLook& look) {
    return SetLineLook(item, index, look, false);
}

bool GetTableInsets(ItemRecord* item, Fixed out[4]) {
    TableState s;
    if (!ReadTableState(item, &s)) return false;
    std::memcpy(out, s.header.insets, sizeof s.header.insets);
    return true;
}

std::int16_t SetTableInsets(ItemRecord* item, const Fixed insets[4]) {
    TableState s;
    if (!ReadTableState(item, &s)) return kTableErrorNotTable;
    if (std::memcmp(insets, s.header.insets, sizeof s.header.insets) == 0) return 0;
    std::memcpy(s.header.insets, insets, sizeof s.header.insets);
    if (WriteTag(s.box, kTagTableHeader, &s.header, sizeof s.header) != 0) return kTableErrorMemory;
    TableGeometry g;
    GetTableGeometry(s.group, &g);
    return BuildGridLines(s.group, g, true);
}

void GetTableModuleValues(ItemRecord* item, std::int32_t* first, std::int32_t* second) {
    *first = *second = -1;
    ItemRecord* box = GetTableBox(item);
    TableHeaderData header{};
    if (!box || !ReadTag(box, kTagTableHeader, &header)) return;
    *first = header.moduleValue1;
    *second = header.moduleValue2;
}

std::int16_t SetTableModuleValues(ItemRecord* item, std::int32_t first, std::int32_t second) {
    TableState s;
    if (!ReadTableState(item, &s)) return kTableErrorNotTable;
    s.header.moduleValue1 = first;
    s.header.moduleValue2 = second;
    return WriteTag(s.box, kTagTableHeader, &s.header, sizeof s.header);
}

// --- Cell content angle -------------------------------------------------------------

Fixed GetCellContentAngle(ItemRecord* cell) {
    if (!cell) cell = CurrentItem;
    if (!cell) return 0;
    if (TextBoxRecord* text = AsTextBox(cell)) return text->textAngle;
    if (PictureBoxRecord* picture = AsPictureBox(cell)) return GetPictureField(picture, picture_fields::kAngle);
    return 0;
}

void SetCellContentAngle(ItemRecord* cell, Fixed angle) {
    if (!cell) cell = CurrentItem;
    if (!cell || GetCellContentAngle(cell) == angle) return;
    TextBoxRecord* text = AsTextBox(cell);
    PictureBoxRecord* picture = AsPictureBox(cell);
    if (text) text->textAngle = angle;
    else if (picture) SetPictureField(picture, picture_fields::kAngle, angle);
    else return;
    InvalidateItemCaches(cell, 0x8008);
    InvalidateItem(cell, 0, false);
    if (text) {
        RequestBoxReflow(text);
        RequestTextReflow(0);
    }
    MarkDocumentChangedNoPrompt();
}

// Not built: the relayout of a table whose cell was resized, which this
// handler hands the table to; until then the cell keeps its new size.
std::uint32_t TableGridCallback(void*) { return 0; }
