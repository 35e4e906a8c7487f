#include "model/spread_layout.h"

#include <algorithm>
#include <vector>

#include "geometry/regions/shape_region.h"
#include "geometry/tool_state.h"
#include "model/document_slots.h"
#include "model/document_view_hooks.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_painting.h"
#include "model/item_region_services.h"
#include "model/item_rewrap.h"
#include "model/master_apply.h"
#include "model/page_moves.h"
#include "model/page_numbering.h"
#include "model/page_refresh.h"
#include "model/view_state.h"

namespace {

SpreadLayoutHooks Hooks;

constexpr Fixed kTenPoints = IntToFixed(10);
constexpr Fixed kSpreadSlack = kFixedOne * 5 / 2;
constexpr Fixed kHalfPoint = kFixedHalf;

DocumentSettings& Settings() { return CurrentDocument->settings; }
Fixed PageWidth() { return Settings().pageSize[0]; }
std::int32_t MasterCount() { return Settings().masterSpreadCount; }
std::int32_t DocumentSpreadCount() { return Settings().documentSpreadCount; }
SpreadRecord* DocumentSpread(std::int32_t index) { return GetSpreadListEntry(MasterCount() + index - 1); }

std::int32_t ColumnOfPage(const PageEntry* page) { return PageColumn(page->rect.left); }

// The distance of a move by whole columns; a damaged page standing far off
// the columns moves no further than the widest spread.
Fixed ColumnsWide(std::int32_t columns, Fixed pageWidth) {
    return static_cast<Fixed>(std::clamp<std::int64_t>(std::int64_t{columns} * pageWidth, -kMaxSpreadWidth, kMaxSpreadWidth));
}

// Top-level objects of a spread: items and groups whose parent is none or
// the temporary selection group (which stands for a selection, not an
// object); anchored items move with their boxes.
bool IsTopLevel(const ItemRecord* item) {
    GroupRecord* parent = GroupAt(item->group);
    return !parent || ((parent->groupFlags & kGroupTemporary) && parent->group == kNoItem);
}

std::vector<ItemRecord*> TopLevelObjects(SpreadRecord* spread) {
    std::vector<ItemRecord*> objects;
    for (ItemRecord* item = GetNextItem(spread, true); item; item = GetNextItem(item, true)) {
        if (IsTopLevel(item)) objects.push_back(item);
    }
    for (ItemRecord* group = ItemAt(spread->firstGroup); group; group = ItemAt(group->next)) {
        const GroupRecord* record = AsGroup(group);
        if (IsTopLevel(group) && !(record->groupFlags & kGroupTemporary)) objects.push_back(group);
    }
    return objects;
}

// Repaints the pages from one to another of a spread (moved by the
// distance), with their edges and shadows.
void InvalidatePagesFrom(SpreadRecord* spread, std::int32_t from, std::int32_t to, Fixed distance) {
    if (CountSpreadPages(spread) <= 0) return;
    const PageEntry* a = GetPageEntry(spread, std::clamp<std::int32_t>(from, 0, CountSpreadPages(spread) - 1));
    const PageEntry* b = GetPageEntry(spread, std::clamp<std::int32_t>(to, 0, CountSpreadPages(spread) - 1));
    if (!a || !b) return;
    FixedRect area = {std::min(a->rect.top, b->rect.top), std::min(a->rect.left, b->rect.left),
                      std::max(a->rect.bottom, b->rect.bottom), std::max(a->rect.right, b->rect.right)};
    OffsetFixedRect(area, distance, 0);
    const Fixed scale = Settings().viewScale;
    auto pixels = [scale](Fixed c) { return static_cast<std::int16_t>(FixedMultiply(c, scale) >> 16); };
    ShortRect r = {pixels(area.left), pixels(area.top), static_cast<std::int16_t>(pixels(area.right) + 1),
                   static_cast<std::int16_t>(pixels(area.bottom) + 1)};
    r = {static_cast<std::int16_t>(r.left + 1), static_cast<std::int16_t>(r.top + 1),
         static_cast<std::int16_t>(r.right + 1 + 3), static_cast<std::int16_t>(r.bottom + 1 + 3)};
    InvalidateSpreadArea(GetItemSpreadIndex(spread), r);
}

// The top-level objects whose column is from..to. Every one is placed
// before any moves: its column depends on the pages it meets.
std::vector<ItemRecord*> ItemsInColumns(SpreadRecord* spread, std::int32_t from, std::int32_t to) {
    std::vector<ItemRecord*> found;
    for (ItemRecord* item : TopLevelObjects(spread)) {
        PageLocation where;
        LocateItemPage(&where, item, false);
        const std::int32_t column = static_cast<std::int16_t>(where.column);  // left of the pages: negative
        if (column >= from && column <= to) found.push_back(item);
    }
    return found;
}

void SetSpreadBox(SpreadRecord* spread, Fixed width) {
    spread->geometry.box = {0, 0, Settings().spreadHeight - kHalfPoint, width - kHalfPoint};
}

// The number of columns left of the spine that a spread's pages take.
std::int32_t LeftColumnsOf(SpreadRecord* spread) {
    std::int32_t previous = -1;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
        const std::int32_t column = ColumnOfPage(GetPageEntry(spread, i));
        if (previous >= 0 && column != previous + 1) {
            count += std::max(0, column - previous - 1);
        } else {
            if (column >= Settings().facing) break;
            count++;
        }
        previous = column;
    }
    return count;
}

// The rulers' zero point set again, through the installed setter (the
// rulers install theirs).
void SetZeroPointAgain(Fixed point[2]) {
    if (Hooks.setRulerZeroPoint) Hooks.setRulerZeroPoint(point);
}

// The spread the view shows: the master of master view, otherwise the
// document spread whose row stands at the vertical scroll position.
std::int32_t SpreadInView() {
    if (CurrentDocument->masterView) return -1;
    const std::int16_t row = GetDocumentViewState(CurrentDocument).spreadRowHeight;
    const std::int32_t at = row > 0 ? CurrentDocument->scrollV / row + 1 : 1;
    return std::min<std::int32_t>(at, DocumentSpreadCount());
}

// The view follows a move of the spread it shows.
void FollowSpreadInView(Fixed moved) {
    if (moved == 0) return;
    const Fixed pixels = FixedMultiply(moved, Settings().viewScale) + kFixedHalf;
    const std::int32_t scroll = CurrentDocument->scrollH + (pixels >> 16);
    CurrentDocument->scrollH = static_cast<std::int16_t>(std::clamp<std::int32_t>(scroll, 0, INT16_MAX));
    if (auto invalidateView = GetPageRefreshHooks().invalidateView) invalidateView();
}

void InvalidateDocumentSpreads() {
    for (std::int32_t s = 1; s <= DocumentSpreadCount(); s++) InvalidateSpread(static_cast<std::int16_t>(s));
}

}  // namespace

SpreadLayoutHooks GetSpreadLayoutHooks() { return Hooks; }
void SetSpreadLayoutHooks(const SpreadLayoutHooks& hooks) { Hooks = hooks; }

bool IsFacingDocument() {
    return CurrentDocument && (Settings().layoutFlags & kLayoutFacingPages) != 0;
}

void OffsetGuideList(Handle guides, Fixed distance) {
    if (guides == kNoHandle || distance == 0) return;
    const std::int32_t size = GetHandleSize(guides);
    if (size < static_cast<std::int32_t>(sizeof(GuideListHeader))) return;
    auto* header = DerefHandleAs<GuideListHeader>(guides);
    auto* entries = reinterpret_cast<std::uint8_t*>(header) + sizeof(GuideListHeader);
    const std::int32_t room = (size - static_cast<std::int32_t>(sizeof(GuideListHeader))) /
                              static_cast<std::int32_t>(sizeof(GuideEntry));
    const std::int32_t count = std::min<std::int32_t>(header->verticalCount, room);
    for (std::int32_t i = 0; i < count; i++) {
        auto* entry = reinterpret_cast<GuideEntry*>(entries + i * sizeof(GuideEntry));
        Fixed position = entry->position;
        position += distance;
        entry->position = position;
    }
}

void CopyPageEntry(SpreadRecord* source, SpreadRecord* destination, std::int16_t sourceIndex,
                   std::int16_t destinationIndex, Fixed distance) {
    PageEntry* to = GetPageEntry(destination, destinationIndex);
    PageEntry* from = GetPageEntry(source, sourceIndex);
    if (!to || !from) return;
    if (to != from) {
        DisposeHandleAndClear(&to->guides);
        DisposeHandleAndClear(&to->taggedData);
        *to = *from;
    }
    if (distance != 0 || source != destination) {
        OffsetFixedRect(to->rect, distance, 0);
    } else {
        OffsetFixedRect(from->rect, PageWidth() * (sourceIndex - destinationIndex), 0);
    }
    if (to != from) {
        // Source and destination each own their guides and tagged data; a
        // copy that cannot be had leaves the destination without, never
        // sharing the source's.
        if (to->guides != kNoHandle && CloneHandleInPlace(&to->guides) != 0) to->guides = kNoHandle;
        if (to->taggedData != kNoHandle && CloneHandleInPlace(&to->taggedData) != 0) to->taggedData = kNoHandle;
    }
    OffsetGuideList(to->guides, distance);
}

void MoveItemHorizontally(ItemRecord* item, Fixed distance) {
    if (!item || distance == 0) return;
    if (item == CurrentItem) {
        if (auto draw = GetItemRegionServices().drawSelectionMarks) draw(0, false);
    }
    InvalidateItem(item, 0, false);
    // The text that runs around the item is rewrapped where it stood.
    ShapeRegion wrapped;
    GetItemUpdateRegion(item, &wrapped);
    MoveItemWithGroup(item, distance, 0, true);
    if (TextBoxRecord* box = AsTextBox(item)) MoveAllAnchoredItemsBy(box, distance, 0);
    InvalidateItem(item, 16, true);
    InvalidateItemAndWrap(item, &wrapped, false);
    DisposeShapeRegion(&wrapped);
    InvalidateItem(item, 0, true);
}

bool RelayoutPasteboard(std::int16_t columns, std::uint16_t leftColumns, std::int16_t keptSpread) {
    if (!CurrentDocument) return false;
    const Fixed pageWidth = PageWidth();
    if (pageWidth <= 0) return false;
    if ((kMaxSpreadWidth / pageWidth) < columns) return false;
    const bool facing = IsFacingDocument();
    const std::int32_t oldFacing = Settings().facing;
    std::int32_t newLeft = leftColumns;
    if (!facing) {
        newLeft = 0;
    } else if (newLeft == 0) {
        for (std::int32_t s = 1; s <= DocumentSpreadCount(); s++) newLeft = std::max(newLeft, LeftColumnsOf(DocumentSpread(s)));
        newLeft = std::max<std::int32_t>(newLeft, 1);
    }
    std::int32_t newColumns = columns;
    if (newColumns == 0) {
        std::int32_t largest = 0;
        for (std::int32_t s = 1; s <= DocumentSpreadCount(); s++) {
            SpreadRecord* spread = DocumentSpread(s);
            PageEntry* first = GetPageEntry(spread, 0);
            if (!first) continue;
            std::int32_t last = ColumnOfPage(first) + CountSpreadPages(spread) - 1;
            if (s != keptSpread) last += newLeft - oldFacing;
            largest = std::max(largest, last);
        }
        newColumns = largest + 1;
        if (kMaxSpreadWidth / pageWidth < newColumns) return false;
    }
    Fixed width = pageWidth;
    Fixed height = Settings().pageSize[1];
    const Fixed oldH = Settings().pageOffset[0];
    Fixed h = oldH;
    Fixed v = Settings().pageOffset[1];
    ComputePasteboardSize(&width, &height, &h, &v, facing);
    std::int64_t fullWidth = static_cast<std::int64_t>(pageWidth) * newColumns + 2LL * h;
    if (fullWidth >= kMaxSpreadWidth) {
        h = static_cast<Fixed>((kMaxSpreadWidth - static_cast<std::int64_t>(pageWidth) * newColumns) / 2);
        h = std::max(h, GetPasteboardPreferences().gap);
        fullWidth = static_cast<std::int64_t>(pageWidth) * newColumns + 2LL * h;
    }
    const Fixed dH = oldH - h;
    Settings().pageOffset[0] = h;
    if ((Settings().displayFlags & kDisplaySpreadRulers) && Settings().zeroPoint[1] == oldH) {
        Fixed point[2] = {Settings().zeroPoint[0], h};
        SetZeroPointAgain(point);
    }
    if (newLeft != oldFacing || dH != 0) {
        const Fixed delta = (newLeft - oldFacing) * pageWidth - dH;
        const std::int32_t inView = SpreadInView();
        Fixed viewMoved = 0;
        for (std::int32_t s = 1; s <= DocumentSpreadCount(); s++) {
            SpreadRecord* spread = DocumentSpread(s);
            const Fixed move = s == keptSpread ? -dH : delta;
            if (move == 0) continue;
            const FixedRect box = spread->geometry.box;
            OffsetItem(spread, move, 0, true);
            spread->geometry.box = box;
            InvalidateSpread(static_cast<std::int16_t>(s));
            if (s == inView) viewMoved = move;
        }
        if (dH != 0) {
            for (std::int32_t m = 0; m < MasterCount(); m++) {
                SpreadRecord* spread = GetSpreadListEntry(m);
                const FixedRect box = spread->geometry.box;
                OffsetItem(spread, -dH, 0, true);
                spread->geometry.box = box;
            }
            if (inView < 0) viewMoved = -dH;
        }
        FollowSpreadInView(viewMoved);
    }
    Settings().facing = static_cast<std::int8_t>(newLeft);
    const Fixed newSpreadWidth = static_cast<Fixed>(fullWidth) + kSpreadSlack;
    if (newSpreadWidth != Settings().spreadWidth) {
        // The spreads are repainted where they will be no more, or where they now reach.
        const bool narrows = newSpreadWidth < Settings().spreadWidth;
        if (narrows) InvalidateDocumentSpreads();
        Settings().spreadWidth = newSpreadWidth;
        for (std::int32_t s = 1; s <= DocumentSpreadCount(); s++) SetSpreadBox(DocumentSpread(s), newSpreadWidth);
        if (!narrows) InvalidateDocumentSpreads();
    }
    if (dH != 0) {
        for (std::int32_t m = 0; m < MasterCount(); m++) {
            SpreadRecord* spread = GetSpreadListEntry(m);
            SetSpreadBox(spread, CountSpreadPages(spread) * pageWidth + 2 * h + kSpreadSlack);
        }
    }
    // Items left on the pasteboard beyond its new edges are pulled back.
    for (std::int32_t k = 0; k < CountSpreadListEntries(); k++) {
        SpreadRecord* spread = GetSpreadListEntry(k);
        const std::int32_t pageColumns = k < MasterCount() ? CountSpreadPages(spread) : newColumns;
        const Fixed edge = pageWidth * pageColumns + 2 * h;
        for (ItemRecord* item : TopLevelObjects(spread)) {
            PageLocation location;
            LocateItemPage(&location, item, false);
            if (location.pageNumber != kOnNoPage && location.pageNumber != kRightOfLastPage) continue;
            FixedRect bounds;
            GetItemGeometryBounds(item, &bounds);
            if (location.pageNumber == kRightOfLastPage && bounds.left > edge - kTenPoints && bounds.right > edge) {
                MoveItemHorizontally(item, edge - kTenPoints - bounds.left);
            } else if (bounds.left < 0 && bounds.right < kTenPoints) {
                MoveItemHorizontally(item, kTenPoints - bounds.right);
            }
        }
    }
    if (GroupRecord* selection = AsGroup(CurrentItem); selection && (selection->groupFlags & kGroupTemporary)) {
        UpdateGroupGeometry(selection);
    }
    if (AreRulersShown()) {
        ResetViewOrigin();
        ViewInvalidateRuler(true);
        ViewInvalidateRuler(false);
    }
    return true;
}

void ShiftPagesInSpread(SpreadRecord* spread, const PageLocation& location, std::int16_t count, Fixed distance,
                        std::uint16_t after, std::uint16_t facingMode) {
    if (!spread) return;
    const std::int32_t c0 = location.column;
    const std::int32_t i0 = location.pageIndex;
    const std::int32_t pages = CountSpreadPages(spread);
    const std::int32_t facing = Settings().facing;
    const bool leftOfSpine = c0 < facing;
    if (distance != 0) {
        for (ItemRecord* item : TopLevelObjects(spread)) {
            PageLocation where;
            LocateItemPage(&where, item, false);
            const std::int32_t c = static_cast<std::int16_t>(where.column);  // left of the pages: negative
            bool moves;
            if (facingMode && distance < 0 && leftOfSpine) moves = c <= c0;
            else if (facingMode) moves = leftOfSpine ? c < c0 : c > c0;
            else moves = c > c0 - static_cast<std::int32_t>(after);
            if (moves) MoveItemHorizontally(item, distance);
        }
    }
    std::int32_t i;
    if (facingMode) {
        i = i0;
    } else {
        i = distance >= 0 ? i0 - static_cast<std::int32_t>(after) + 1 : i0 - static_cast<std::int32_t>(after);
    }
    InvalidatePagesFrom(spread, i0, facingMode && leftOfSpine ? 0 : pages - 1, facingMode ? 0 : distance);
    if (!facingMode && i < 0) return;
    auto copy = [&](std::int32_t from, std::int32_t to, Fixed move) {
        CopyPageEntry(spread, spread, static_cast<std::int16_t>(from), static_cast<std::int16_t>(to), move);
    };
    if (facingMode && distance < 0 && leftOfSpine) {
        for (std::int32_t j = pages - count - 1; j >= i + 1; j--) copy(j, j + count, 0);
    } else if (facingMode && leftOfSpine) {
        for (std::int32_t j = i + static_cast<std::int32_t>(after) - 1; j >= 0; j--) copy(j, j + count, distance);
    } else if (facingMode) {
        for (std::int32_t j = i - static_cast<std::int32_t>(after) + count; j < pages; j++) copy(j, j - count, distance);
    } else if (distance < 0) {
        for (std::int32_t j = i + count; j < pages; j++) copy(j, j - count, distance);
    } else {
        for (std::int32_t j = pages - count - 1; j >= i; j--) copy(j, j + count, distance);
    }
}

bool ShiftSpreadItems(SpreadRecord* spread, const PageLocation& location, Fixed distance, std::int16_t k,
                      std::uint16_t mode) {
    if (!spread) return false;
    const std::int32_t c0 = location.column;
    const std::int32_t pages = CountSpreadPages(spread);
    std::int32_t firstPage;
    std::int32_t lastPage;
    if (mode == 1) {
        firstPage = k == 1 ? location.pageIndex : location.pageIndex + 1;
        lastPage = pages - 1;
    } else {
        firstPage = 0;
        lastPage = location.pageIndex + k - 1;
    }
    lastPage = std::min(lastPage, pages - 1);
    const std::vector<ItemRecord*> items = ItemsInColumns(spread, INT32_MIN, mode == 1 ? INT32_MAX : c0 + k - 1);
    auto move = [&](Fixed by) {
        if (by != 0) {
            for (ItemRecord* item : items) MoveItemHorizontally(item, by);
        }
        for (std::int32_t i = firstPage; i <= lastPage; i++) {
            PageEntry* page = GetPageEntry(spread, i);
            OffsetFixedRect(page->rect, by, 0);
            OffsetGuideList(page->guides, by);
        }
    };
    move(distance);
    if (!RelayoutPasteboard(0, 0, 0)) {
        // The pasteboard cannot take the pages there: everything goes back.
        move(-distance);
        return false;
    }
    const bool linking = CurrentTool == kToolLinking || CurrentTool == kToolUnlinking;
    if (linking && !(Settings().displayFlags & kViewThumbnails) && IsCurrentItemChained()) {
        if (auto invalidateView = GetPageRefreshHooks().invalidateView) invalidateView();
    } else {
        InvalidateSpread(GetItemSpreadIndex(spread));
    }
    return true;
}

void MoveItemsInColumns(SpreadRecord* spread, std::int32_t from, std::int32_t to, Fixed distance) {
    if (!spread || distance == 0) return;
    for (ItemRecord* item : ItemsInColumns(spread, from, to)) MoveItemHorizontally(item, distance);
}

bool IsPlainFacingSpread(std::int16_t pageNumber) {
    if (!IsFacingDocument()) return false;
    PageLocation location;
    LocatePage(&location, pageNumber, true);
    if (location.pageNumber == 0 || location.pageNumber >= kOnNoPage) return false;
    SpreadRecord* spread = DocumentSpread(location.spreadIndex);
    const std::int32_t pages = CountSpreadPages(spread);
    if (pages == 1) return true;
    return pages <= 2 && ColumnOfPage(GetPageEntry(spread, 0)) == Settings().facing - 1;
}

void UpdatePageSideFlags() {
    if (!CurrentDocument) return;
    std::int32_t spreads = DocumentSpreadCount();
    if (CurrentDocument->masterViewState != 0) spreads--;
    for (std::int32_t s = 1; s <= spreads; s++) {
        SpreadRecord* spread = DocumentSpread(s);
        for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
            PageEntry* page = GetPageEntry(spread, i);
            const bool right = IsFacingMasterSpread(page->master) && ColumnOfPage(page) >= Settings().facing;
            page->pageFlags = static_cast<std::uint16_t>((page->pageFlags & ~kPageSideMask) | (right ? 1 : 0));
        }
    }
}

void NumberSpreadGroups() {
    if (!IsFacingDocument()) return;
    const std::int32_t facing = Settings().facing;
    auto offSpinePair = [&](SpreadRecord* spread) {
        return CountSpreadPages(spread) == 2 && !(ColumnOfPage(GetPageEntry(spread, 0)) == facing - 1 &&
                                                  ColumnOfPage(GetPageEntry(spread, 1)) == facing);
    };
    std::uint16_t group = 1;
    for (std::int32_t s = 1; s <= DocumentSpreadCount(); s++) {
        SpreadRecord* spread = DocumentSpread(s);
        const std::int32_t pages = CountSpreadPages(spread);
        for (std::int32_t i = 0; i < pages; i++) GetPageEntry(spread, i)->spreadGroup = group;
        bool advance = pages > 2 || offSpinePair(spread) ||
                       (pages == 1 && ColumnOfPage(GetPageEntry(spread, 0)) == facing - 1);
        if (!advance && s < DocumentSpreadCount()) {
            SpreadRecord* next = DocumentSpread(s + 1);
            const std::int32_t nextPages = CountSpreadPages(next);
            advance = nextPages > 2 || offSpinePair(next) ||
                      (nextPages == 1 && ColumnOfPage(GetPageEntry(next, 0)) != facing - 1);
        }
        if (advance) group++;
    }
}

void ReflowPagesIntoSpreads() {
    if (!IsFacingDocument() || CurrentDocument == ClipboardDocument || CurrentDocument->masterView) return;
    if (Hooks.isLibrarySlot && Hooks.isLibrarySlot(CurrentDocumentSlot)) return;
    const std::int32_t facing = Settings().facing;
    const Fixed pageWidth = PageWidth();
    std::int32_t group = -2;
    std::int32_t run = 0;
    for (std::int32_t p = 1; p <= GetLastPageNumber(); p++) {
        PageLocation location;
        LocatePage(&location, static_cast<std::int16_t>(p), true);
        if (location.pageNumber == 0 || location.pageNumber >= kOnNoPage) break;
        SpreadRecord* spread = DocumentSpread(location.spreadIndex);
        PageEntry* page = GetPageEntry(spread, location.pageIndex);
        if (page->spreadGroup == 0) {
            if (p == 1) {
                page->spreadGroup = 1;
            } else if (p == GetLastPageNumber()) {
                page->spreadGroup = static_cast<std::uint16_t>(group);
            } else if (PageEntry* next = FindPageEntry(static_cast<std::int16_t>(p + 1), true)) {
                page->spreadGroup = next->spreadGroup;
            }
        }
        // The group word is signed: pages placed as a block (-1) join no
        // spread before them.
        const std::int32_t pageGroup = static_cast<std::int16_t>(page->spreadGroup);
        if (pageGroup == group) {
            run++;
        } else {
            group = pageGroup;
            run = 1;
        }
        const bool sectionStart = page->numberFormat > 0;
        std::int32_t pages = CountSpreadPages(spread);
        std::int32_t column = location.column;
        const bool normalPlace = pages == 1 || (location.pageIndex == 0 && column == facing - 1) ||
                                 (location.pageIndex == 1 && column == facing);
        if ((p == 1 || sectionStart) && (column == facing || column == facing - 1) && pages <= 2 && normalPlace) {
            const bool odd = (page->sectionNumber & 1) != 0;
            if (odd && column < facing) {
                if (pages > 1) SplitSpread(location, spread, true);
                LocatePage(&location, static_cast<std::int16_t>(p), true);
                spread = DocumentSpread(location.spreadIndex);
                ShiftSpreadItems(spread, location, ColumnsWide(facing - location.column, pageWidth), 1, 1);
            } else if (!odd && column != facing - 1) {
                if (pages > 1) {
                    SplitSpread(location, spread, false);
                    LocatePage(&location, static_cast<std::int16_t>(p), true);
                    spread = DocumentSpread(location.spreadIndex);
                }
                if (CountSpreadPages(spread) == 1) {
                    ShiftSpreadItems(spread, location, ColumnsWide(facing - location.column - 1, pageWidth), 1, 1);
                }
            }
            if (p == 1) continue;
            LocatePage(&location, static_cast<std::int16_t>(p), true);
            spread = DocumentSpread(location.spreadIndex);
            page = GetPageEntry(spread, location.pageIndex);
            pages = CountSpreadPages(spread);
            column = location.column;
        }
        if (pages != 1) continue;
        if (run > 1 && !sectionStart && column != facing - 1) {
            ShiftSpreadItems(spread, location, ColumnsWide(facing - 1 - column, pageWidth), 1, 1);
            LocatePage(&location, static_cast<std::int16_t>(p), true);
            column = location.column;
        }
        // The first page of the next spread joins this one as its right-hand page.
        const std::int32_t nextIndex = location.spreadIndex + 1;
        if (nextIndex > DocumentSpreadCount() || group < 0 || column != facing - 1) continue;
        SpreadRecord* next = DocumentSpread(nextIndex);
        PageEntry* partner = GetPageEntry(next, 0);
        if (CountSpreadPages(next) > 2 || !partner || static_cast<std::int16_t>(partner->spreadGroup) != group) continue;
        if (partner->numberFormat > 0 && (partner->sectionNumber & 1) == 0) continue;
        const bool emptiesNext = CountSpreadPages(next) == 1;
        if (!MovePageToSpread(next, spread, 0, 1)) continue;
        p++;
        // A spread left without pages is deleted, its pasteboard items kept;
        // the spreads after it come up a row.
        if (emptiesNext) {
            RehomePasteboardItems(static_cast<std::int16_t>(nextIndex), static_cast<std::int16_t>(nextIndex), true);
            for (std::int32_t s = nextIndex; s <= DocumentSpreadCount(); s++) InvalidateSpread(static_cast<std::int16_t>(s));
        }
    }
    // Pages whose side no longer matches their column take their master's
    // other side when masters are applied again.
    std::int32_t firstChanged = 0, lastChanged = 0, changed = 0;
    for (std::int32_t s = 1; s <= DocumentSpreadCount(); s++) {
        SpreadRecord* spread = DocumentSpread(s);
        for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
            PageEntry* page = GetPageEntry(spread, i);
            if (!IsFacingMasterSpread(page->master)) continue;
            const bool right = ColumnOfPage(page) >= Settings().facing;
            const bool flagged = (page->pageFlags & kPageRightMaster) != 0;
            if (right != flagged) {
                page->pageFlags = static_cast<std::uint16_t>(page->pageFlags | kPageSideChanged);
                const std::int32_t number = spread->firstPageNumber + i;
                if (changed++ == 0) firstChanged = number;
                lastChanged = number;
            }
        }
    }
    // A page that changed sides takes its master's other master page.
    if (changed > 0) {
        ApplyMasterToPages(1, static_cast<std::int16_t>(firstChanged), static_cast<std::int16_t>(lastChanged),
                           static_cast<std::int16_t>(-changed));
    }
    UpdatePageSideFlags();
}
