#include "model/page_moves.h"

#include <cstring>
#include <vector>
#include "model/document_dispose.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/new_document.h"
#include "model/page_numbering.h"
#include "model/spread_layout.h"

namespace {

constexpr Fixed kTenPoints = IntToFixed(10);

DocumentSettings& Settings() { return CurrentDocument->settings; }
std::int32_t MasterCount() { return Settings().masterSpreadCount; }
SpreadRecord* DocumentSpread(std::int32_t index) { return GetSpreadListEntry(MasterCount() + index - 1); }

std::int32_t DocumentIndexOf(SpreadRecord* spread) {
    for (std::int32_t s = 1; s <= Settings().documentSpreadCount; s++) {
        if (DocumentSpread(s) == spread) return s;
    }
    return 0;
}

std::vector<ItemRecord*> TopLevelItemsOnPage(SpreadRecord* spread, std::int32_t pageNumber, bool groups) {
    std::vector<ItemRecord*> found;
    auto consider = [&](ItemRecord* item) {
        PageLocation location;
        LocateItemPage(&location, item, true);
        if (location.pageNumber == pageNumber) found.push_back(item);
    };
    if (!groups) {
        for (ItemRecord* item = GetNextItem(spread, true); item; item = GetNextItem(item, true)) {
            if (item->group == kNoItem) consider(item);
        }
    } else {
        for (ItemRecord* group = ItemAt(spread->firstGroup); group; group = ItemAt(group->next)) {
            if (group->group == kNoItem) consider(group);
        }
    }
    return found;
}

}  // namespace

SpreadRecord* InsertEmptySpread(std::int16_t after) {
    const std::int32_t count = CountSpreadListEntries();
    const std::int32_t position = MasterCount() + after;
    if (position > count) return nullptr;
    SpreadRecord* spread = NewSpreadRecord(Settings().spreadHeight, Settings().spreadWidth, -1, false, false);
    if (!spread) return nullptr;
    spread->pageArray = NewPageArray(0);
    if (spread->pageArray == kNoHandle ||
        !ResizeHandle(CurrentDocument->spreadList, (count + 1) * static_cast<std::int32_t>(sizeof(ItemRef)))) {
        DisposeSpreadRecord(spread);
        return nullptr;
    }
    auto* list = DerefHandleAs<ItemRef>(CurrentDocument->spreadList);
    std::memmove(list + position + 1, list + position, static_cast<std::size_t>(count - position) * sizeof(ItemRef));
    list[position] = RefOf(spread);
    Settings().documentSpreadCount++;
    RenumberPages();
    return spread;
}

bool MovePageToSpread(SpreadRecord* source, SpreadRecord* destination, std::int16_t from, std::int16_t to) {
    PageEntry* sourcePage = GetPageEntry(source, from);
    if (!sourcePage || !destination || to < 0) return false;
    const Fixed pageWidth = Settings().pageSize[0];
    const std::int32_t destinationPages = CountSpreadPages(destination);
    if (to >= destinationPages) {
        const std::int32_t grown = to + 1;
        // Every entry added before the target is a new page with a guide
        // list of its own (the target takes the moved page's); the lists
        // are made before anything changes.
        std::vector<Handle> guides;
        for (std::int32_t i = destinationPages; i < to; i++) {
            guides.push_back(NewGuideList());
            if (guides.back() != kNoHandle) continue;
            for (Handle made : guides) FreeHandle(made);
            return false;
        }
        if (!ResizeHandle(destination->pageArray,
                          static_cast<std::int32_t>(sizeof(PageArrayHeader) + sizeof(PageEntry) * grown))) {
            for (Handle made : guides) FreeHandle(made);
            return false;
        }
        GetPageArrayHeader(destination)->pageCount = static_cast<std::uint16_t>(grown);
        FixedRect firstRect;
        if (destinationPages > 0) {
            firstRect = GetPageEntry(destination, 0)->rect;
        } else {
            const std::int32_t column = IsFacingDocument() ? Settings().facing - 1 : 0;
            const Fixed left = Settings().pageOffset[0] + column * pageWidth;
            firstRect = {Settings().pageOffset[1], left, Settings().pageOffset[1] + Settings().pageSize[1], left + pageWidth};
        }
        for (std::int32_t i = destinationPages; i < grown; i++) {
            PageEntry* page = GetPageEntry(destination, i);
            FillNewPageEntry(page, Settings().newPageMaster);
            DisposeHandleAndClear(&page->guides);
            if (i < to) page->guides = guides[static_cast<std::size_t>(i - destinationPages)];
            page->rect = firstRect;
            OffsetFixedRect(page->rect, i * pageWidth, 0);
        }
        sourcePage = GetPageEntry(source, from);
    }
    const Fixed distance = GetPageEntry(destination, to)->rect.left - sourcePage->rect.left;
    const std::int32_t sourceNumber = source->firstPageNumber + from;
    // Items first, while the source page still stands where they lie.
    const std::vector<ItemRecord*> items = TopLevelItemsOnPage(source, sourceNumber, false);
    const std::vector<ItemRecord*> groups = TopLevelItemsOnPage(source, sourceNumber, true);
    CopyPageEntry(source, destination, from, to, distance);
    for (ItemRecord* item : items) {
        if (item == CurrentItem) SetCurrentItem(nullptr);
        MoveItemHorizontally(item, distance);
        if (source != destination) {
            ItemRecord* last = GetSpreadLastItem(destination, 0);
            RelinkItemAfter(item, last ? last : destination);
        }
    }
    for (ItemRecord* group : groups) {
        MoveItemHorizontally(group, distance);
        if (source != destination) RelinkItemAfter(group, destination);
    }
    if (source != destination || from != to) RemovePageFromSpread(source, from);
    RenumberPages();
    return true;
}

void RemovePageFromSpread(SpreadRecord* source, std::int16_t from) {
    const Fixed pageWidth = Settings().pageSize[0];
    const std::int32_t pages = CountSpreadPages(source);
    PageEntry* vacated = GetPageEntry(source, from);
    if (!vacated) return;
    DisposeHandleAndClear(&vacated->guides);
    DisposeHandleAndClear(&vacated->taggedData);
    if (pages <= 1) return;  // the caller deletes the spread
    const bool leftPage = IsFacingDocument() && PageColumn(vacated->rect.left) < Settings().facing;
    // Close the gap towards the spine: left-hand pages move right, the
    // pages after a right-hand page move left. Their items are found while
    // the entries still stand where the items lie.
    const std::int32_t start = leftPage ? 0 : from + 1;
    const std::int32_t end = leftPage ? from : pages;
    const Fixed shift = leftPage ? pageWidth : -pageWidth;
    std::vector<ItemRecord*> moving;
    for (std::int32_t i = start; i < end; i++) {
        for (bool groups : {false, true}) {
            for (ItemRecord* item : TopLevelItemsOnPage(source, source->firstPageNumber + i, groups)) moving.push_back(item);
        }
    }
    auto* bytes = reinterpret_cast<std::uint8_t*>(GetPageArrayHeader(source)) + sizeof(PageArrayHeader);
    std::memmove(bytes + from * sizeof(PageEntry), bytes + (from + 1) * sizeof(PageEntry),
                 static_cast<std::size_t>(pages - from - 1) * sizeof(PageEntry));
    GetPageArrayHeader(source)->pageCount = static_cast<std::uint16_t>(pages - 1);
    ResizeHandle(source->pageArray, static_cast<std::int32_t>(sizeof(PageArrayHeader) + sizeof(PageEntry) * (pages - 1)));
    for (ItemRecord* item : moving) MoveItemHorizontally(item, shift);
    for (std::int32_t i = leftPage ? 0 : from; i < (leftPage ? from : pages - 1); i++) {
        PageEntry* page = GetPageEntry(source, i);
        OffsetFixedRect(page->rect, shift, 0);
        OffsetGuideList(page->guides, shift);
    }
    RenumberPages();
}

void RehomePasteboardItems(std::int16_t first, std::int16_t last, bool keep) {
    const std::int32_t count = Settings().documentSpreadCount;
    if (first < 1 || last < first || last > count) return;
    std::int32_t neighbourIndex = last < count ? last + 1 : first - 1;
    if (neighbourIndex < 1) neighbourIndex = 1;
    SpreadRecord* neighbour = neighbourIndex >= first && neighbourIndex <= last ? nullptr : DocumentSpread(neighbourIndex);
    if (keep && neighbour && CountSpreadPages(neighbour) > 0) {
        const Fixed a = GetPageEntry(neighbour, 0)->rect.left;
        const Fixed b = GetPageEntry(neighbour, CountSpreadPages(neighbour) - 1)->rect.right;
        for (std::int32_t s = first; s <= last; s++) {
            SpreadRecord* spread = DocumentSpread(s);
            std::vector<ItemRecord*> objects;
            for (ItemRecord* item = GetNextItem(spread, true); item; item = GetNextItem(item, true)) {
                if (item->group == kNoItem) objects.push_back(item);
            }
            for (ItemRecord* group = ItemAt(spread->firstGroup); group; group = ItemAt(group->next)) {
                if (group->group == kNoItem) objects.push_back(group);
            }
            for (ItemRecord* item : objects) {
                PageLocation location;
                LocateItemPage(&location, item, true);
                if (location.pageNumber != kOnNoPage && location.pageNumber != kRightOfLastPage) continue;
                FixedRect bounds;
                GetItemGeometryBounds(item, &bounds);
                if (location.pageNumber == kRightOfLastPage) {
                    const Fixed move = b - bounds.left + kTenPoints;
                    if (move > 0) MoveItemHorizontally(item, move);
                } else {
                    const Fixed move = a - bounds.right - kTenPoints;
                    if (move < 0) MoveItemHorizontally(item, move);
                }
                if (item->kind == kItemGroup) {
                    RelinkItemAfter(item, neighbour);
                } else {
                    ItemRecord* end = GetSpreadLastItem(neighbour, 0);
                    RelinkItemAfter(item, end ? end : neighbour);
                }
            }
        }
    }
    std::vector<SpreadRecord*> removed;
    for (std::int32_t s = first; s <= last; s++) removed.push_back(DocumentSpread(s));
    auto* list = DerefHandleAs<ItemRef>(CurrentDocument->spreadList);
    const std::int32_t total = CountSpreadListEntries();
    const std::int32_t from = MasterCount() + first - 1;
    const std::int32_t n = last - first + 1;
    std::memmove(list + from, list + from + n, static_cast<std::size_t>(total - from - n) * sizeof(ItemRef));
    ResizeHandle(CurrentDocument->spreadList, (total - n) * static_cast<std::int32_t>(sizeof(ItemRef)));
    Settings().documentSpreadCount = static_cast<std::int16_t>(count - n);
    for (SpreadRecord* spread : removed) {
        if (CurrentItem && CurrentItem->spread == RefOf(spread)) SetCurrentItem(nullptr);
        DisposeSpreadRecord(spread);
    }
    RenumberPages();
}

bool SplitSpread(const PageLocation& location, SpreadRecord* spread, bool keep) {
    const std::int32_t pages = CountSpreadPages(spread);
    const std::int32_t firstMoved = keep ? location.pageIndex + 1 : location.pageIndex;
    if (firstMoved >= pages) return true;
    const std::int32_t index = DocumentIndexOf(spread);
    if (index == 0) return false;
    SpreadRecord* added = InsertEmptySpread(static_cast<std::int16_t>(index));
    if (!added) return false;
    // The new spread's page array is grown first, so that no page move
    // below can fail half-way.
    if (!ResizeHandle(added->pageArray,
                      static_cast<std::int32_t>(sizeof(PageArrayHeader) + sizeof(PageEntry) * (pages - firstMoved)))) {
        RehomePasteboardItems(static_cast<std::int16_t>(index + 1), static_cast<std::int16_t>(index + 1), true);
        return false;
    }
    for (std::int32_t i = pages - 1; i >= firstMoved; i--) {
        if (!MovePageToSpread(spread, added, static_cast<std::int16_t>(i), static_cast<std::int16_t>(i - firstMoved))) {
            // Only the first move grows the new spread, so nothing has moved yet.
            if (i == pages - 1) {
                RehomePasteboardItems(static_cast<std::int16_t>(index + 1), static_cast<std::int16_t>(index + 1), true);
            }
            return false;
        }
    }
    return true;
}
