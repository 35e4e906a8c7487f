#include "model/layout_palette_state.h"

#include <algorithm>
#include <cstring>

#include "model/document.h"
#include "model/page_dialogs.h"
#include "model/spread.h"

LayoutPaletteState LayoutPalette;

namespace {

std::int32_t SizeOf(Handle handle) { return handle ? std::max<std::int32_t>(GetHandleSize(handle), 0) : 0; }

// Resizes (allocating when needed) and clears a selection array.
void SizeBytes(Handle* handle, std::int32_t count) {
    count = std::max<std::int32_t>(count, 0);
    DisposeHandleAndClear(handle);
    // Out of memory: an empty selection is still a sound one.
    *handle = count > 0 ? AllocateHandleClear(count) : kNoHandle;
}

std::uint8_t* ByteAt(Handle handle, std::int32_t index) {
    if (index < 0 || index >= SizeOf(handle)) return nullptr;
    return DerefHandleAs<std::uint8_t>(handle) + index;
}

}  // namespace

// ---- Selections -------------------------------------------------------------------

void SizePageSelection(std::int32_t pages) {
    SizeBytes(&LayoutPalette.pageSelection, pages);
    LayoutPalette.selectedPageCount = 0;
}

std::int32_t PageSelectionSize() { return SizeOf(LayoutPalette.pageSelection); }

bool IsPageSelected(std::int32_t page) {
    const std::uint8_t* byte = ByteAt(LayoutPalette.pageSelection, page - 1);
    return byte && *byte != 0;
}

void SetPageSelected(std::int32_t page, bool on) {
    std::uint8_t* byte = ByteAt(LayoutPalette.pageSelection, page - 1);
    if (!byte || (*byte != 0) == on) return;
    *byte = on ? 1 : 0;
    LayoutPalette.selectedPageCount = static_cast<std::int16_t>(LayoutPalette.selectedPageCount + (on ? 1 : -1));
}

void SizeMasterSelection(std::int32_t rows) { SizeBytes(&LayoutPalette.masterSelection, rows); }

std::int32_t MasterSelectionSize() { return SizeOf(LayoutPalette.masterSelection); }

bool IsMasterRowSelected(std::int32_t row) {
    const std::uint8_t* byte = ByteAt(LayoutPalette.masterSelection, row);
    return byte && *byte != 0;
}

void SetMasterRowSelected(std::int32_t row, bool on) {
    if (std::uint8_t* byte = ByteAt(LayoutPalette.masterSelection, row)) *byte = on ? 1 : 0;
}

void FreeLayoutSelections() {
    DisposeHandleAndClear(&LayoutPalette.pageSelection);
    DisposeHandleAndClear(&LayoutPalette.masterSelection);
    LayoutPalette.selectedPageCount = 0;
}

// ---- Geometry -----------------------------------------------------------------------

namespace {

DocumentSettings& Settings() { return CurrentDocument->settings; }
bool Facing() { return (Settings().layoutFlags & kLayoutFacingPages) != 0; }

SpreadRecord* DocumentSpreadAt(std::int32_t spread) {
    if (spread < 1 || spread > Settings().documentSpreadCount) return nullptr;
    return GetSpreadListEntry(Settings().masterSpreadCount + spread - 1);
}

}  // namespace

std::int32_t PageAreaHOffset() {
    return CurrentDocument ? static_cast<std::int32_t>(CurrentDocument->layoutPaletteState[0]) : 0;
}

std::int32_t PageAreaVOffset() {
    return CurrentDocument ? static_cast<std::int32_t>(CurrentDocument->layoutPaletteState[1]) : 0;
}

void SetPageAreaOffsets(std::int32_t h, std::int32_t v) {
    if (!CurrentDocument) return;
    CurrentDocument->layoutPaletteState[0] = static_cast<std::uint32_t>(std::min(h, 0));
    CurrentDocument->layoutPaletteState[1] = static_cast<std::uint32_t>(std::min(v, 0));
}

sys::Rect GetPageAreaRect() { return LayoutPalette.pageArea; }

std::int32_t LargestSpreadColumns() {
    if (!CurrentDocument || Settings().pageSize[0] <= 0) return 0;
    return kLargestSpreadWidth / Settings().pageSize[0];
}

void UpdateFacingMargin() {
    LayoutPalette.facingMargin = 0;
    LayoutPalette.documentRowCount = 0;
    if (!CurrentDocument) return;
    if (Facing() && GetSpreadColumnCount() < LargestSpreadColumns()) LayoutPalette.facingMargin = 24;
    std::int32_t rows = Settings().documentSpreadCount;
    if (CurrentDocument->masterViewState != 0) rows--;
    LayoutPalette.documentRowCount = static_cast<std::uint16_t>(std::max(rows, 0));
}

std::int32_t PageAreaSpineX() {
    const sys::Rect area = GetPageAreaRect();
    const std::int32_t facing = CurrentDocument ? Settings().facing : 0;
    return area.left + kIconLeftInset + kIconColumnPitch * facing + PageAreaHOffset() + LayoutPalette.facingMargin;
}

namespace {

// The spread of the page last located: drawing and hit testing walk the
// pages in order, so the next page is nearly always in it or the next one.
struct LocatedSpread {
    DocumentRecord* document = nullptr;
    SpreadRecord* record = nullptr;
    std::int32_t index = 0;  // 1-based document spread
};
LocatedSpread gLocated;

bool SpreadHolds(SpreadRecord* record, std::int32_t page, std::int32_t* count) {
    if (!record) return false;
    *count = CountSpreadPages(record);
    return page >= record->firstPageNumber && page < record->firstPageNumber + *count;
}

// The document spread (1-based) and record holding an absolute page.
bool FindPageSpread(std::int32_t page, std::int32_t* spread, SpreadRecord** record, std::int32_t* count) {
    if (gLocated.document == CurrentDocument && gLocated.record) {
        for (std::int32_t step = 0; step <= 1; step++) {
            const std::int32_t index = gLocated.index + step;
            SpreadRecord* candidate = DocumentSpreadAt(index);
            if (candidate && (step == 1 || candidate == gLocated.record) && SpreadHolds(candidate, page, count)) {
                gLocated = {CurrentDocument, candidate, index};
                *spread = index;
                *record = candidate;
                return true;
            }
        }
    }
    PageLocation location{};
    LocatePage(&location, static_cast<std::int16_t>(page), true);
    if (location.pageNumber == 0 || location.pageNumber >= kOnNoPage) return false;
    SpreadRecord* found = DocumentSpreadAt(location.spreadIndex);
    if (!SpreadHolds(found, page, count)) return false;
    gLocated = {CurrentDocument, found, location.spreadIndex};
    *spread = location.spreadIndex;
    *record = found;
    return true;
}

}  // namespace

bool LocateDocumentPage(std::int32_t page, std::int32_t* spread, std::int32_t* column, std::int32_t* indexInSpread,
                        std::int32_t* spreadPages) {
    if (!CurrentDocument || page < 1 || page > GetLastPageNumber()) return false;
    std::int32_t index = 0, count = 0;
    SpreadRecord* record = nullptr;
    if (!FindPageSpread(page, &index, &record, &count)) return false;
    const std::int32_t at = page - record->firstPageNumber;
    if (spread) *spread = index;
    if (column) *column = PageColumn(GetPageEntry(record, at)->rect.left);
    if (indexInSpread) *indexInSpread = at;
    if (spreadPages) *spreadPages = count;
    return true;
}

bool DocumentSpreadPages(std::int32_t spread, std::int32_t* first, std::int32_t* last) {
    if (!CurrentDocument) return false;
    SpreadRecord* record = DocumentSpreadAt(spread);
    const std::int32_t count = record ? CountSpreadPages(record) : 0;
    if (count <= 0) return false;
    if (first) *first = record->firstPageNumber;
    if (last) *last = record->firstPageNumber + count - 1;
    return true;
}

sys::Rect GetPageIconRect(std::int32_t page) {
    sys::Rect rect{};
    std::int32_t spread = 0, column = 0, index = 0, count = 0;
    if (!LocateDocumentPage(page, &spread, &column, &index, &count)) return rect;
    const sys::Rect area = GetPageAreaRect();
    rect.left = area.left + kIconLeftInset + kIconColumnPitch * column + PageAreaHOffset() + LayoutPalette.facingMargin;
    rect.right = rect.left + kIconWidth;
    if (index != count - 1) rect.right--;
    rect.top = area.top + kIconTopInset + kIconRowPitch * (spread - 1) + PageAreaVOffset();
    rect.bottom = rect.top + kIconHeight;
    if (Facing()) {
        // A gap of one pixel at the spine.
        if (index == 0 && column == Settings().facing) rect.left++;
        if (index == count - 1 && Settings().facing - column == 1) rect.right--;
    }
    return rect;
}

bool DescribePageIcon(std::int32_t page, PageIconInfo* out) {
    *out = PageIconInfo{};
    std::int32_t spread = 0, column = 0, index = 0, count = 0;
    if (!LocateDocumentPage(page, &spread, &column, &index, &count)) return false;
    const PageEntry* entry = GetPageEntry(DocumentSpreadAt(spread), index);
    out->page = static_cast<std::uint16_t>(page);
    out->master = entry ? static_cast<std::int16_t>(entry->master) : 0;
    out->kind = kAnchorKindPage;
    out->startsSection = entry && entry->numberFormat > 0 ? 1 : 0;
    out->spread = static_cast<std::uint16_t>(spread);
    out->indexInSpread = static_cast<std::uint16_t>(index);
    out->spreadPageCount = static_cast<std::uint16_t>(count);
    out->spreadFirstPage = static_cast<std::uint16_t>(page - index);
    out->image = kIconPlainPage;
    if (entry && entry->master >= 1 && IsFacingMasterSpread(entry->master)) {
        out->image = column >= Settings().facing ? kIconRightPage : kIconLeftPage;
    }
    return true;
}

void GetVisiblePageRange(std::int32_t* first, std::int32_t* last) {
    *first = *last = 0;
    if (!CurrentDocument) return;
    const std::int32_t spreads = Settings().documentSpreadCount - (CurrentDocument->masterViewState != 0 ? 1 : 0);
    const std::int32_t pages = GetLastPageNumber();
    if (spreads <= 0 || pages <= 0) return;
    const std::int32_t v = PageAreaVOffset();
    const std::int32_t topRow = v / -kIconRowPitch;
    *first = 1;
    if (v != 0 && topRow >= 1) {
        std::int32_t firstPage = 1;
        if (DocumentSpreadPages(std::min(topRow, spreads), &firstPage, nullptr)) *first = firstPage;
    }
    const std::int32_t lastRow = GetPageAreaRect().Height() / kIconRowPitch + topRow + 2;
    *last = pages;
    std::int32_t lastPage = pages;
    if (lastRow < spreads && DocumentSpreadPages(lastRow, nullptr, &lastPage)) *last = lastPage;
}

int HitTestPageIcon(sys::Point point, std::int32_t* pageIndex) {
    if (pageIndex) *pageIndex = -1;
    if (!CurrentDocument || !GetPageAreaRect().Contains(point)) return 0;
    std::int32_t first = 0, last = 0;
    GetVisiblePageRange(&first, &last);
    for (std::int32_t page = first; page >= 1 && page <= last; page++) {
        sys::Rect icon = GetPageIconRect(page);
        int hit = 0;
        if (icon.Contains(point)) {
            hit = 1;
        } else {
            icon.bottom += 11;
            if (icon.Contains(point)) hit = 2;
        }
        if (hit) {
            if (pageIndex) *pageIndex = page - 1;
            return hit;
        }
    }
    return 0;
}

std::int32_t GetPageAreaRightEdge() {
    const sys::Rect area = GetPageAreaRect();
    if (!CurrentDocument) return area.left;
    const std::int32_t base = area.left + PageAreaHOffset() + kIconColumnPitch * GetSpreadColumnCount();
    if (GetSpreadColumnCount() >= LargestSpreadColumns()) return base + 19;
    return base + (Facing() ? 67 : 43);
}
