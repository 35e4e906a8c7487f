#include "files/library/library_palette_state.h"

#include <algorithm>

#include "files/spread_order.h"
#include "model/document.h"
#include "model/page_numbering.h"

namespace {

LibraryWindowRecord gRecords[kClipboardDocumentSlot];

bool Meets(const sys::Rect& a, const sys::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
bool Holds(const sys::Rect& r, sys::Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

bool LibraryPaletteBusy = false;

LibraryWindowRecord* GetLibraryWindowRecord(std::int16_t slot) {
    return slot >= 0 && slot < kClipboardDocumentSlot ? &gRecords[slot] : nullptr;
}

LibrarySelection& GetLibrarySelection() {
    static LibrarySelection selection;
    return selection;
}

std::int32_t LibraryColumns(const LibraryGeometry& g) {
    return std::max<std::int32_t>(1, (g.width - kLibraryInset) / CellPitch(g));
}

bool IsOneColumnLayout(const LibraryGeometry& g) { return g.width - kLibraryInset < 2 * CellPitch(g); }

std::int32_t FirstVisibleShownIndex(const LibraryGeometry& g) { return LibraryColumns(g) * (g.scrollPosition / 4); }

sys::Rect ShownCellRect(const LibraryGeometry& g, std::int32_t k) {
    const std::int32_t pitch = CellPitch(g), columns = LibraryColumns(g);
    const std::int64_t row = k / columns - g.scrollPosition / 4;
    const std::int64_t top = kLibraryInset - (g.scrollPosition % 4) * QuarterRow(g) + row * pitch;
    const std::int32_t left = kLibraryInset + (k % columns) * pitch;
    const std::int32_t clampedTop = static_cast<std::int32_t>(std::clamp<std::int64_t>(top, INT32_MIN / 2, INT32_MAX / 2));
    return {left, clampedTop, left + pitch, clampedTop + pitch};
}

std::int32_t LibraryScrollMaximum(const LibraryGeometry& g, std::int32_t shownEntries) {
    const std::int32_t columns = LibraryColumns(g);
    const std::int32_t rows = (shownEntries + columns - 1) / columns;
    return std::max<std::int32_t>(0, 4 * rows - (g.height - kLibraryInset) / QuarterRow(g));
}

std::vector<std::int32_t> CellsToPaint(const LibraryGeometry& g, std::int32_t shownEntries, const sys::Rect& area) {
    std::vector<std::int32_t> cells;
    for (std::int32_t k = FirstVisibleShownIndex(g); k < shownEntries; k++) {
        const sys::Rect cell = ShownCellRect(g, k);
        if (cell.top >= g.height) break;
        if (Meets(cell, area)) cells.push_back(k);
    }
    return cells;
}

std::int16_t HitTestCells(const LibraryGeometry& g, const std::vector<std::int16_t>& shown, std::int16_t count,
                          sys::Point point, bool insertOnly) {
    const std::int32_t columns = LibraryColumns(g);
    const bool oneColumn = IsOneColumnLayout(g);
    for (std::int32_t k = FirstVisibleShownIndex(g); k < static_cast<std::int32_t>(shown.size()); k++) {
        const sys::Rect cell = ShownCellRect(g, k);
        if (cell.top - kLibraryInset >= g.height) break;
        sys::Rect grown{cell.left - kLibraryInset, cell.top - kLibraryInset, cell.right + kLibraryInset,
                        cell.bottom + kLibraryInset};
        if (k % columns == columns - 1) grown.right = std::max(grown.right, g.width);
        if (!Holds(grown, point)) continue;
        const std::int16_t entry = shown[static_cast<std::size_t>(k)];
        const sys::Rect inner{cell.left + kLibraryInset, cell.top + kLibraryInset, cell.right - kLibraryInset,
                              cell.bottom - kLibraryInset};
        if (!insertOnly && Holds(inner, point)) return entry;
        const bool firstHalf = oneColumn ? point.y < (cell.top + cell.bottom) / 2 : point.x < (cell.left + cell.right) / 2;
        return static_cast<std::int16_t>(firstHalf ? -entry : -(entry + 1));
    }
    return static_cast<std::int16_t>(-(count + 1));
}

PalettePlacement PlaceLibraryPalette(std::int32_t screenWidth, std::int32_t screenHeight, std::int32_t scrollBar,
                                     std::int32_t cellSize, std::int32_t lowerPalettes, bool newShell) {
    const std::int32_t bar = newShell ? scrollBar : scrollBar - 1;
    PalettePlacement p{};
    p.left = screenWidth - (cellSize + 29 + bar) - 12 * lowerPalettes;
    p.top = 103 + 12 * lowerPalettes;
    const sys::Point least = LibraryMinimumClient(scrollBar, cellSize, newShell);
    p.clientWidth = least.x;
    const std::int32_t pitch = cellSize + kLibraryCellMargin;
    const std::int32_t budget = std::min((cellSize + 10) * 3, screenHeight - p.top);
    p.rows = 1;
    for (std::int32_t left = budget - pitch; left > pitch; left -= pitch) p.rows++;
    p.clientHeight = least.y + (p.rows - 1) * pitch;
    return p;
}

sys::Point LibraryMinimumClient(std::int32_t scrollBar, std::int32_t cellSize, bool newShell) {
    return {scrollBar + cellSize + 14 - (newShell ? 0 : 1), cellSize + 14};
}

std::vector<sys::Rect> ResizeInvalidation(const LibraryGeometry& g, std::int32_t oldWidth, std::int32_t oldPosition) {
    const std::int32_t pitch = CellPitch(g), p = g.scrollPosition;
    const std::int32_t oldColumns = (oldWidth - kLibraryInset) / pitch, newColumns = (g.width - kLibraryInset) / pitch;
    const sys::Rect whole{0, 0, g.width, g.height};
    if (p != oldPosition || (oldColumns != newColumns && p >= 4)) return {whole};
    const std::int32_t end = kLibraryInset + pitch * oldColumns;
    const std::int32_t w = g.width - end;
    const std::int32_t y1 = kLibraryInset + pitch - (p % 4) * (pitch / 4);
    std::vector<sys::Rect> areas;
    if (w >= pitch) {
        areas.push_back({end, 0, g.width, g.height});
        if (y1 < g.height) areas.push_back({0, y1, g.width, g.height});
    } else if (w < 0) {
        if (y1 < g.height) areas.push_back({0, y1, g.width, g.height});
        if (w % pitch != 0) areas.push_back({g.width - (g.width - kLibraryInset) % pitch, 0, g.width, g.height});
    }
    return areas;
}

std::int16_t MoveLibraryEntry(std::int16_t from, std::int16_t to) {
    const std::int16_t landed = to < from ? static_cast<std::int16_t>(to + 1) : to;
    if (to == from || to == from - 1) return landed;
    if (to < from) {
        if (to + 1 <= from - 1) ReverseSpreadRange(static_cast<std::int16_t>(to + 1), static_cast<std::int16_t>(from - 1));
        ReverseSpreadRange(static_cast<std::int16_t>(to + 1), from);
    } else {
        if (from + 1 <= to) ReverseSpreadRange(static_cast<std::int16_t>(from + 1), to);
        ReverseSpreadRange(from, to);
    }
    RenumberPages();
    MarkDocumentModified();
    return landed;
}
