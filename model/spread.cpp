#include "model/spread.h"

#include <algorithm>

#include <cstring>
#include "model/document_slots.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_list.h"

namespace {

constexpr Fixed kOnePoint = kFixedOne;
constexpr Fixed kHalfPoint = kFixedHalf;
constexpr Fixed kSpreadSlack = kFixedOne * 5 / 2;  // 2.5 pt
constexpr int kLocateIterationLimit = 64;

DocumentSettings& Settings() { return CurrentDocument->settings; }

PageLocation* FillNoPage(PageLocation* out) {
    out->spreadIndex = out->column = out->pageIndex = out->pageNumber = out->sectionNumber = kOnNoPage;
    return out;
}

std::uint16_t ColumnOf(Fixed left) { return static_cast<std::uint16_t>(PageColumn(left)); }

}  // namespace

Handle NewPageArray(std::uint16_t count) {
    Handle pages = AllocateHandleClear(static_cast<std::int32_t>(sizeof(PageArrayHeader) + sizeof(PageEntry) * count));
    if (pages != kNoHandle) DerefHandleAs<PageArrayHeader>(pages)->pageCount = count;
    return pages;
}

PageArrayHeader* GetPageArrayHeader(const SpreadRecord* spread) {
    if (!spread || GetHandleSize(spread->pageArray) < static_cast<std::int32_t>(sizeof(PageArrayHeader))) {
        return nullptr;
    }
    return DerefHandleAs<PageArrayHeader>(spread->pageArray);
}

std::int32_t CountSpreadPages(const SpreadRecord* spread) {
    PageArrayHeader* header = GetPageArrayHeader(spread);
    return header ? header->pageCount : 0;
}

PageEntry* GetPageEntry(const SpreadRecord* spread, std::int32_t index) {
    PageArrayHeader* header = GetPageArrayHeader(spread);
    if (!header || index < 0 || index >= header->pageCount) return nullptr;
    auto* bytes = reinterpret_cast<std::uint8_t*>(header) + sizeof(PageArrayHeader);
    return reinterpret_cast<PageEntry*>(bytes) + index;
}

Handle NewGuideList() { return AllocateHandleClear(static_cast<std::int32_t>(sizeof(GuideListHeader))); }

std::int32_t CountGuides(Handle guides) {
    if (GetHandleSize(guides) < static_cast<std::int32_t>(sizeof(GuideListHeader))) return 0;
    auto* header = DerefHandleAs<GuideListHeader>(guides);
    return header->verticalCount + header->horizontalCount;
}

std::int16_t CountViewSpreads() {
    if (!CurrentDocument) return 0;
    return CurrentDocument->masterView ? Settings().masterSpreadCount : Settings().documentSpreadCount;
}

SpreadRecord* GetSpreadByIndex(std::int16_t index) {
    if (!CurrentDocument) return nullptr;
    const std::int32_t slot = CurrentDocument->masterView ? index - 1 : Settings().masterSpreadCount + index - 1;
    return GetSpreadListEntry(slot);
}

std::int16_t GetItemSpreadIndex(const ItemRecord* item) {
    SpreadRecord* spread = item ? SpreadAt(item->spread) : nullptr;
    if (!spread || !CurrentDocument) return 0;
    return static_cast<std::int16_t>(spread->spreadNumber +
                                     (CurrentDocument->masterView ? Settings().masterSpreadCount : 0));
}

std::int32_t GetViewLastPageNumber() {
    SpreadRecord* last = GetSpreadByIndex(CountViewSpreads());
    return last ? last->firstPageNumber + CountSpreadPages(last) - 1 : 0;
}

std::int32_t GetLastPageNumber() {
    if (!CurrentDocument) return 0;
    std::int32_t slot = Settings().masterSpreadCount + Settings().documentSpreadCount - 1;
    if (CurrentDocument->masterViewState != 0) slot--;
    if (slot < Settings().masterSpreadCount) return 0;
    SpreadRecord* last = GetSpreadListEntry(slot);
    return last ? last->firstPageNumber + CountSpreadPages(last) - 1 : 0;
}

std::int16_t CountPendingDocumentPages() { return 0; }

bool IsFacingMasterSpread(std::uint16_t master) {
    if (!CurrentDocument || master < 1 || master > Settings().masterSpreadCount) return false;
    return CountSpreadPages(GetSpreadListEntry(master - 1)) == 2;
}

std::int32_t PageColumn(Fixed left) {
    if (!CurrentDocument) return 0;
    return FixedDivide(left - Settings().pageOffset[0], Settings().pageSize[0]) >> 16;
}

std::int32_t GetSpreadColumnCount() {
    if (!CurrentDocument) return 0;
    const Fixed room = Settings().spreadWidth - kSpreadSlack - 2 * Settings().pageOffset[0];
    return FixedDivide(room, Settings().pageSize[0]) >> 16;
}

bool NormalizePageGeometry(Fixed* pageWidth, Fixed* pageHeight, Fixed* hOffset, Fixed* vOffset, bool facing) {
    // Not built: the rounding of the sizes that goes with the limits; the
    // values are kept as they are.
    (void)pageHeight;
    (void)vOffset;
    const std::int64_t columns = std::max<std::int64_t>(GetSpreadColumnCount(), facing ? 2 : 1);
    const std::int64_t pages = columns * *pageWidth;
    if (pages + 2LL * *hOffset <= kMaxSpreadWidth) return false;
    *hOffset = static_cast<Fixed>(std::max<std::int64_t>(0, (kMaxSpreadWidth - pages) / 2));
    return true;
}

void ComputePasteboardSize(Fixed* width, Fixed* height, Fixed* hOffset, Fixed* vOffset, bool facing) {
    const PasteboardPreferences preferences = GetPasteboardPreferences();
    const Fixed pageWidth = *width;
    const std::int64_t doubled = 2LL * pageWidth;
    const Fixed w = facing && doubled <= kMaxSpreadWidth ? static_cast<Fixed>(doubled) : pageWidth;
    Fixed p = 2 * FixedMultiply(pageWidth, preferences.widthFraction);
    if (static_cast<std::int64_t>(w) + p > kMaxSpreadWidth) p = kMaxSpreadWidth - w;
    Fixed vertical;
    if (*vOffset != 0) {
        vertical = static_cast<Fixed>((preferences.gap & ~0xFFFF) | (*vOffset & 0xFFFF));
    } else {
        vertical = (preferences.gap + kHalfPoint) & ~0xFFFF;
    }
    if (p < 2 * vertical) p = 2 * vertical;
    Fixed horizontal;
    if (*hOffset != 0) {
        horizontal = static_cast<Fixed>(((p / 2) & ~0xFFFF) | (*hOffset & 0xFFFF));
    } else {
        horizontal = (p / 2 + kHalfPoint) & ~0xFFFF;
    }
    *hOffset = horizontal;
    *vOffset = vertical;
    *width = w + 2 * horizontal;
    *height = *height + 2 * vertical;
}

PageLocation* LocatePage(PageLocation* out, std::int16_t pageNumber, bool allDocumentPages) {
    std::memset(out, 0, sizeof *out);
    if (pageNumber == 0 || !CurrentDocument) return out;
    FillNoPage(out);
    const std::int32_t n = pageNumber < 0 ? -static_cast<std::int32_t>(pageNumber) : pageNumber;
    const std::int32_t last = allDocumentPages ? GetLastPageNumber() : GetViewLastPageNumber();
    if (n > last) return out;
    std::int32_t lo = 1;
    std::int32_t hi = allDocumentPages ? Settings().documentSpreadCount : CountViewSpreads();
    std::int32_t shift = 0;
    if (allDocumentPages && CurrentDocument->masterView) {
        shift = Settings().masterSpreadCount;
        lo += shift;
        hi += shift;
    }
    for (int step = 0; step < kLocateIterationLimit && lo <= hi; step++) {
        const std::int32_t mid = lo + (hi - lo + 1) / 2;
        SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(mid));
        if (!spread) return out;
        const std::int32_t first = spread->firstPageNumber;
        const std::int32_t count = CountSpreadPages(spread);
        if (first <= n && n < first + count) {
            PageEntry* page = GetPageEntry(spread, n - first);
            out->spreadIndex = static_cast<std::uint16_t>(mid - shift);
            out->pageIndex = static_cast<std::uint16_t>(n - first);
            out->pageNumber = static_cast<std::uint16_t>(n);
            out->sectionNumber = page->sectionNumber;
            out->column = ColumnOf(page->rect.left);
            return out;
        }
        if (n < first) {
            hi = hi == mid ? lo : mid;
        } else {
            lo = mid;
        }
    }
    return out;
}

PageLocation* LocateItemPage(PageLocation* out, ItemRecord* item, bool useOutermostGroup) {
    std::memset(out, 0, sizeof *out);
    if (!item || !CurrentDocument) return FillNoPage(out);
    if (SpreadRecord* spread = AsSpread(item)) {
        PageEntry* first = GetPageEntry(spread, 0);
        out->spreadIndex = static_cast<std::uint16_t>(GetItemSpreadIndex(spread));
        out->column = first ? ColumnOf(first->rect.left) : 0;
        out->pageIndex = 0;
        out->pageNumber = spread->firstPageNumber;
        out->sectionNumber = first ? first->sectionNumber : 0;
        return out;
    }
    SpreadRecord* spread = SpreadAt(item->spread);
    if (useOutermostGroup) item = GetOutermostGroup(item);
    out->spreadIndex = static_cast<std::uint16_t>(GetItemSpreadIndex(item));
    const bool transformed = IsItemTransformed(item);
    const bool rectangular = item->shape == kShapeRectangle && item->kind != kItemSpread && item->kind != kItemGroup;
    const bool exact = !(!transformed && (item->shape == kShapeOrthogonalLine || rectangular));
    FixedRect bounds;
    GetItemGeometryBounds(item, &bounds);
    OffsetFixedRect(bounds, -kOnePoint, -kOnePoint);
    const std::int32_t count = CountSpreadPages(spread);
    std::int32_t found = -1;
    std::uint16_t number = kOnNoPage;
    for (std::int32_t i = 0; i < count; i++) {
        PageEntry* page = GetPageEntry(spread, i);
        FixedRect meet;
        bool hit = IntersectFixedRects(bounds, page->rect, &meet);
        // A straight line along one axis has bounds without area, which meet
        // no rectangle: its shape decides whether it crosses the page, and
        // an orthogonal line, whose bounds are the line itself, crosses the
        // page its bounds touch.
        const bool flat = (bounds.top == bounds.bottom || bounds.left == bounds.right) && bounds.top <= page->rect.bottom &&
                          bounds.bottom >= page->rect.top && bounds.left <= page->rect.right &&
                          bounds.right >= page->rect.left;
        if (exact && ((hit && !EqualFixedRects(meet, bounds)) || (!hit && flat))) {
            FixedRect grown = page->rect;
            InsetFixedRect(grown, -kOnePoint, -kOnePoint);
            hit = ItemShapeMeetsRect(item, grown);
        } else if (!exact && !hit && flat) {
            hit = true;
        }
        if (hit) {
            found = i;
            if (item->masterItemNumber != 0 && i + 1 < count && (item->flags & kItemFlagMasterLeftEdge) &&
                page->rect.left < bounds.left && page->rect.right < bounds.right) {
                found = i + 1;
            }
            break;
        }
        if (page->rect.right > bounds.left) {
            if (item->flags & kItemFlagMasterLeftEdge) continue;
            break;
        }
        if (i == count - 1) number = kRightOfLastPage;
    }
    if (found >= 0) {
        PageEntry* page = GetPageEntry(spread, found);
        out->pageIndex = static_cast<std::uint16_t>(found);
        out->pageNumber = static_cast<std::uint16_t>(spread->firstPageNumber + found);
        out->sectionNumber = page->sectionNumber;
        out->column = ColumnOf(page->rect.left);
    } else {
        out->pageIndex = kOnNoPage;
        out->pageNumber = number;
        out->sectionNumber = 0;
        out->column = ColumnOf(bounds.left);
    }
    return out;
}

void GetPageMarginRect(SpreadRecord* spread, FixedRect* out, const PageLocation& location) {
    *out = {0, 0, 0, 0};
    if (!CurrentDocument) return;
    if (!spread) spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
    PageEntry* page = GetPageEntry(spread, location.pageIndex);
    if (!page) return;
    bool leftOfFacingMaster;
    if (CurrentDocument->masterView) {
        leftOfFacingMaster = CountSpreadPages(spread) == 2 && location.pageIndex == 0;
    } else {
        leftOfFacingMaster = IsFacingMasterSpread(page->master) && Settings().facing > location.column;
    }
    out->top = page->rect.top + page->topMargin - kHalfPoint;
    out->bottom = page->rect.bottom - page->bottomMargin + kHalfPoint;
    if (leftOfFacingMaster) {
        out->left = page->rect.left + page->outsideMargin - kHalfPoint;
        out->right = page->rect.right - page->insideMargin + kHalfPoint;
    } else {
        out->left = page->rect.left + page->insideMargin - kHalfPoint;
        out->right = page->rect.right - page->outsideMargin + kHalfPoint;
    }
}

void GetPageViewRect(std::int16_t pageNumber, ShortRect* out) {
    *out = {0, 0, 0, 0};
    PageLocation location;
    LocatePage(&location, pageNumber, false);
    if (location.pageNumber == 0 || location.pageNumber >= kOnNoPage) return;
    PageEntry* page = GetPageEntry(GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex)),
                                   location.pageIndex);
    if (!page) return;
    FixedRect rect = page->rect;
    ScaleFixedRect(rect, Settings().viewScale);
    RoundFixedRectToShort(rect, *out);
    // Right and bottom grow by one pixel, then the whole moves by (1, 1).
    out->left = static_cast<std::int16_t>(out->left + 1);
    out->top = static_cast<std::int16_t>(out->top + 1);
    out->right = static_cast<std::int16_t>(out->right + 2);
    out->bottom = static_cast<std::int16_t>(out->bottom + 2);
}

bool IsMasterSpreadShown(ItemRecord* item, PageLocation* out) {
    if (!CurrentDocument || !CurrentDocument->masterView || !item) return false;
    // The item's own page first; the shown master's box then reports the
    // page it belongs to, wherever on the spread it has been put.
    if (out) LocateItemPage(out, item, true);
    const std::uint16_t shown = CurrentDocument->shownMasterPage;
    SpreadRecord* spread = GetSpreadListEntry(shown - 1);
    if (!spread) return false;
    const std::int32_t boxCount = GetHandleSize(CurrentDocument->masterTextBoxes) / 4;
    auto* boxes = DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes);
    const ItemRef target = RefOf(item);
    int side = -1;
    const std::int32_t first = spread->firstPageNumber;
    if (boxes && first >= 1 && first <= boxCount && boxes[first - 1] == target) {
        side = 0;
    } else if (boxes && IsFacingMasterSpread(shown) && first + 1 <= boxCount && boxes[first] == target) {
        side = 1;
    }
    if (side < 0) return false;
    if (out) {
        out->spreadIndex = static_cast<std::uint16_t>(Settings().masterSpreadCount + spread->spreadNumber);
        out->column = out->pageIndex = static_cast<std::uint16_t>(side);
        out->pageNumber = out->sectionNumber = static_cast<std::uint16_t>(first + side);
    }
    return true;
}

PageEntry* FindPageEntry(std::int16_t pageNumber, bool allDocumentPages) {
    PageLocation location;
    LocatePage(&location, pageNumber, allDocumentPages);
    if (location.pageNumber == 0 || location.pageNumber >= kOnNoPage) return nullptr;
    std::int16_t index = static_cast<std::int16_t>(location.spreadIndex);
    if (allDocumentPages && CurrentDocument->masterView) index += Settings().masterSpreadCount;
    return GetPageEntry(GetSpreadByIndex(index), location.pageIndex);
}
