#include "model/layout_drop.h"

#include <algorithm>

#include "model/document.h"
#include "model/page_dialogs.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "model/spread_layout.h"

ThumbnailDragState ThumbnailDrag;

namespace {

DocumentSettings& Settings() { return CurrentDocument->settings; }
bool Facing() { return (Settings().layoutFlags & kLayoutFacingPages) != 0; }

SpreadRecord* DocumentSpreadAt(std::int32_t spread) {
    if (!CurrentDocument || spread < 1 || spread > Settings().documentSpreadCount) return nullptr;
    return GetSpreadListEntry(Settings().masterSpreadCount + spread - 1);
}

std::int32_t ColumnOf(const PageEntry* page) { return PageColumn(page->rect.left); }

bool IsMarked(std::int32_t page) {
    const PageEntry* entry = page >= 1 ? FindPageEntry(static_cast<std::int16_t>(page), true) : nullptr;
    return entry && (entry->pageFlags & kPageThumbnailMark) != 0;
}

std::int32_t MovingCount(MovingSet set) {
    return set == MovingSet::Palette ? LayoutPalette.selectedPageCount : ThumbnailDrag.markedPageCount;
}

// Whether the page is one of the moving pages: the selection or the marks
// when two or more move, else the dragged page alone.
bool Moves(std::int32_t page, std::int32_t source, MovingSet set) {
    if (page < 1) return false;
    if (MovingCount(set) < 2) return page == source;
    return set == MovingSet::Palette ? IsPageSelected(page) : IsMarked(page);
}

// The one run the moving pages form; false when they form several.
bool MovingRun(std::int32_t source, MovingSet set, std::int32_t* first, std::int32_t* last) {
    const std::int32_t count = MovingCount(set);
    if (count < 2) {
        *first = *last = source;
        return source >= 1;
    }
    const std::int32_t pages = GetLastPageNumber();
    std::int32_t lo = 0, hi = 0, seen = 0;
    for (std::int32_t p = 1; p <= pages; p++) {
        if (!Moves(p, source, set)) continue;
        if (!lo) lo = p;
        hi = p;
        seen++;
    }
    *first = lo;
    *last = hi;
    return lo >= 1 && seen == hi - lo + 1 && seen == count;
}

std::int32_t LastDocumentSpread() {
    return Settings().documentSpreadCount - (CurrentDocument->masterViewState != 0 ? 1 : 0);
}

// The room check on a spread record: count more pages on the side flag
// 0x40 names, the moving pages standing there making room.
bool SpreadTakesPages(SpreadRecord* spread, std::int32_t count, std::int32_t source, std::int32_t pages,
                      std::uint16_t flags, std::int32_t room, bool countMoving, MovingSet set) {
    if (!CurrentDocument) return false;
    std::int32_t need = count;
    const bool leftSide = (flags & kInsertPairFromFirst) != 0;
    const std::int32_t facing = Settings().facing;
    const std::int32_t n = spread ? CountSpreadPages(spread) : 0;
    if (countMoving && source > 0 && spread) {
        for (std::int32_t i = 0; i < n; i++) {
            const PageEntry* page = GetPageEntry(spread, i);
            const std::int32_t column = ColumnOf(page);
            const bool onSide = leftSide ? column < facing : column >= facing;
            if (onSide && Moves(spread->firstPageNumber + i, source, set) && --need <= 0) return true;
        }
    }
    const Fixed width = Settings().pageSize[0];
    if (width <= 0) return false;
    const std::int64_t most = static_cast<std::int64_t>(kLargestSpreadWidth) / width;
    if (!Facing()) return most >= need + pages;
    if (n <= 0) return false;
    const std::int64_t current = GetSpreadColumnCount();
    const std::int64_t extra = most - current;
    const std::int64_t free = leftSide ? ColumnOf(GetPageEntry(spread, 0)) : current - 1 - ColumnOf(GetPageEntry(spread, n - 1));
    return room + free + extra >= need;
}

}  // namespace

// ---- Room checks ----------------------------------------------------------------------

bool CanAddPagesToSpread(std::int16_t count, std::int16_t source, std::int16_t pages, std::int16_t spreadIndex,
                         std::uint16_t flags, std::int16_t room) {
    if (!CurrentDocument) return false;
    const bool pageDrag = LayoutPalette.anchorKind == kAnchorKindPage || LayoutPalette.selectedPageCount >= 2;
    return SpreadTakesPages(GetSpreadByIndex(spreadIndex), count, source, pages, flags, room, pageDrag,
                            MovingSet::Palette);
}

bool CanAddMarkedPagesToSpread(std::int16_t count, std::int16_t source, std::int16_t pages, std::int16_t spreadIndex,
                               std::uint16_t flags, std::int16_t room) {
    if (!CurrentDocument) return false;
    // Marks count only for a drop within the document they belong to.
    const bool sameDocument = ThumbnailDrag.sourceSlot == ThumbnailDrag.targetSlot;
    return SpreadTakesPages(GetSpreadByIndex(spreadIndex), count, source, pages, flags, room, sameDocument,
                            MovingSet::Marks);
}

namespace {

// movingHere: the moving pages belong to the current document (false for
// pages dragged in from another one, which make no room in it).
std::int32_t SpineSideRoom(std::int32_t page, MovingSet set, std::uint16_t flags, bool movingHere) {
    if (!CurrentDocument || Settings().pageSize[0] <= 0) return 0;
    std::int32_t n = std::max<std::int32_t>(MovingCount(set), 1);
    const std::int32_t most = kLargestSpreadWidth / Settings().pageSize[0];
    const std::int32_t current = GetSpreadColumnCount();
    if (most - current >= n) return 1;
    const bool right = (flags & kInsertPairFromFirst) != 0;  // the side counted
    const std::int32_t facing = Settings().facing;
    const std::int32_t limit = right ? current - facing : facing;
    std::int32_t largest = 0;
    const std::int32_t spreads = LastDocumentSpread();
    for (std::int32_t s = 1; s <= spreads; s++) {
        SpreadRecord* spread = DocumentSpreadAt(s);
        const std::int32_t count = spread ? CountSpreadPages(spread) : 0;
        if (count <= 0) continue;
        std::int32_t used = right ? ColumnOf(GetPageEntry(spread, count - 1)) - facing + 1
                                  : facing - ColumnOf(GetPageEntry(spread, 0));
        for (std::int32_t i = 0; movingHere && i < count; i++) {
            if (!Moves(spread->firstPageNumber + i, page, set)) continue;
            const std::int32_t column = ColumnOf(GetPageEntry(spread, i));
            const bool counted = right ? column >= facing : column < facing;
            if (counted) used--;
            else n--;
        }
        largest = std::max(largest, used);
        if (largest == limit || n <= 0) return 0;
    }
    return largest == 0 ? limit - 1 : limit - largest;
}

}  // namespace

std::int32_t GetSpineSideRoom(std::int32_t page, MovingSet set, std::uint16_t flags) {
    return SpineSideRoom(page, set, flags, true);
}

bool GetSpreadEdgeShift(std::int32_t source, std::int32_t* columns, int side, MovingSet set) {
    *columns = 0;
    if (!CurrentDocument || !Facing()) return false;
    std::int32_t first = 0, last = 0;
    if (!MovingRun(source, set, &first, &last)) return false;
    std::int32_t spread = 0, firstColumn = 0, firstIndex = 0, spreadPages = 0;
    std::int32_t lastSpread = 0, lastColumn = 0, lastIndex = 0;
    if (!LocateDocumentPage(first, &spread, &firstColumn, &firstIndex, &spreadPages)) return false;
    if (!LocateDocumentPage(last, &lastSpread, &lastColumn, &lastIndex)) return false;
    if (spread != lastSpread) return false;  // longer than its spread
    if (first == last && spreadPages == 1) {
        const PageEntry* entry = FindPageEntry(static_cast<std::int16_t>(first), true);
        if (entry && entry->numberFormat > 0) return false;
    }
    const std::int32_t facing = Settings().facing;
    if (side == 2 && firstIndex == 0 && lastColumn >= facing) {
        *columns = lastColumn - facing + 1;
        return true;
    }
    if (side == 1 && lastIndex == spreadPages - 1 && firstColumn < facing) {
        *columns = facing - firstColumn;
        return true;
    }
    return false;
}

bool IsNullPageMove(std::int32_t source, std::int32_t target, std::uint16_t mode, MovingSet set) {
    if (!CurrentDocument) return false;
    const std::int32_t pages = GetLastPageNumber();
    const std::int32_t spreads = LastDocumentSpread();
    auto both = [&](std::int32_t a, std::int32_t b) { return Moves(a, source, set) && Moves(b, source, set); };
    std::int32_t spreadFirst = 0, spreadLast = 0;
    const bool spreadKnown = DocumentSpreadPages(target, &spreadFirst, &spreadLast);
    // Between two moving pages.
    if ((mode == 0x10 || mode == 0x20) && target >= 1 && target < pages && both(target, target + 1)) return true;
    if (mode == 8 && target > 1 && both(target - 1, target)) return true;
    if (mode == 1 && spreadKnown && target < spreads && both(spreadLast, spreadLast + 1)) return true;
    if (mode == 2 && spreadKnown && target > 1 && both(spreadFirst - 1, spreadFirst)) return true;
    // The moving pages as one run.
    std::int32_t first = 0, last = 0;
    if (!MovingRun(source, set, &first, &last)) return false;
    switch (mode) {
        case 1:
            return spreadKnown && first >= spreadFirst && first <= spreadLast && last >= spreadLast;
        case 2:
            return spreadKnown && first == spreadFirst;
        case 4: {
            std::int32_t lastSpreadFirst = 0;
            return last == pages && DocumentSpreadPages(spreads, &lastSpreadFirst, nullptr) && first == lastSpreadFirst;
        }
        case 8:
        case 0x10:
            return target >= first && target <= last;
        default:
            return false;
    }
}

// ---- The resolvers ------------------------------------------------------------------------

namespace {

// What differs between the palette's icons and a window's thumbnails.
struct DropScene {
    bool thumbnails = false;
    MovingSet set = MovingSet::Palette;
    bool pageDrag = false;
    std::int32_t source = 0;  // the dragged page, 0 for a master
    bool dropOnMasters = false;
    bool across = false;
    sys::Rect area{};
    std::int32_t zoneLeft = 0, zoneRight = 0;  // the spine zone
    std::int32_t spineX = 0;
    std::int32_t edgeX = 6, edgeY = 8;
    std::int32_t beside = 52, below = 90;
    std::int32_t shiftPitch = 24, shiftReach = 26;
    std::int32_t newRowTop = 15;
    std::int32_t columnPitch = 24;
    std::int32_t first = 0, last = 0;
    sys::Rect (*rect)(std::int32_t page) = nullptr;
};

bool InZone(const DropScene& scene, std::int32_t x) { return x >= scene.zoneLeft && x < scene.zoneRight; }

bool RoomFor(const DropScene& scene, std::int32_t count, std::int32_t spread, std::uint16_t flags,
             std::int32_t room) {
    SpreadRecord* record = DocumentSpreadAt(spread);
    const std::int32_t pages = record ? CountSpreadPages(record) : 0;
    bool countMoving = scene.pageDrag;
    if (scene.set == MovingSet::Palette) {
        countMoving = LayoutPalette.anchorKind == kAnchorKindPage || LayoutPalette.selectedPageCount >= 2;
    } else {
        countMoving = !scene.across;
    }
    return SpreadTakesPages(record, count, scene.source, pages, flags, room, countMoving, scene.set);
}

std::int32_t SideRoom(const DropScene& scene, std::uint16_t flags) {
    return SpineSideRoom(scene.source, scene.set, flags, !scene.across);
}

bool NoOp(const DropScene& scene, std::int32_t target, std::uint16_t mode) {
    return scene.pageDrag && !scene.across && IsNullPageMove(scene.source, target, mode, scene.set);
}

// The selection (or the marks) is exactly the pages of one spread: its index.
std::int32_t WholeSelectedSpread(const DropScene& scene) {
    std::int32_t first = 0, last = 0;
    if (!scene.pageDrag || MovingCount(scene.set) < 1) return 0;
    if (!MovingRun(scene.source, scene.set, &first, &last)) return 0;
    std::int32_t spread = 0, lastSpread = 0, index = 0, count = 0, lastIndex = 0;
    if (!LocateDocumentPage(first, &spread, nullptr, &index, &count)) return 0;
    if (!LocateDocumentPage(last, &lastSpread, nullptr, &lastIndex)) return 0;
    return spread == lastSpread && index == 0 && lastIndex == count - 1 ? spread : 0;
}

sys::Rect PlaceOutline(const sys::Rect& outline, std::int32_t left, std::int32_t top) {
    return sys::OffsetRect(outline, left - outline.left, top - outline.top);
}

// Step 5's band case to the right of a spread's pages (or a hover over the
// moving pages at its right end).
bool ResolveRightOfSpread(const DropScene& scene, sys::Point point, std::int32_t spread, std::int32_t need,
                          const sys::Rect& outline, DropResult* out) {
    std::int32_t p1 = 0, pl = 0;
    if (!DocumentSpreadPages(spread, &p1, &pl)) return false;
    const sys::Rect last = scene.rect(pl);
    std::int32_t sourceSpread = 0, columns = 0;
    if (scene.pageDrag && !scene.across && LocateDocumentPage(scene.source, &sourceSpread, nullptr) &&
        sourceSpread == spread && GetSpreadEdgeShift(scene.source, &columns, 1, scene.set)) {
        const sys::Rect sourceIcon = scene.rect(scene.source);
        std::int32_t shift = std::max<std::int32_t>((point.x - sourceIcon.right) / scene.shiftPitch, 0);
        shift = std::min(shift, columns - 1);
        if (point.x > last.right + (shift + 1) * scene.shiftReach) return false;
        const std::uint16_t flags = out->flags & ~kInsertPairFromFirst;
        if (!RoomFor(scene, shift + 1, spread, flags, SideRoom(scene, flags))) return false;
        out->feedback = kDropRightPage;
        out->outline = PlaceOutline(outline, sourceIcon.left + (shift + 1) * scene.columnPitch, sourceIcon.top);
        out->shift = shift + 1;
        out->targetPage = pl;
        out->dropPage = pl;
        return true;
    }
    if (NoOp(scene, spread, 1)) return false;
    if (!RoomFor(scene, need, spread, out->flags, SideRoom(scene, out->flags))) return false;
    if (point.x > last.right + scene.beside) return false;
    out->targetPage = pl;
    out->flags |= kInsertIntoAnchorSpread;
    out->feedback = kDropRightPage;
    out->outline = PlaceOutline(outline, last.left + scene.columnPitch, last.top);
    return true;
}

bool ResolveLeftOfSpread(const DropScene& scene, sys::Point point, std::int32_t spread, std::int32_t need,
                         const sys::Rect& outline, DropResult* out) {
    std::int32_t p1 = 0, pl = 0;
    if (!DocumentSpreadPages(spread, &p1, &pl)) return false;
    const sys::Rect firstRect = scene.rect(p1);
    std::int32_t sourceSpread = 0, columns = 0;
    if (scene.pageDrag && !scene.across && LocateDocumentPage(scene.source, &sourceSpread, nullptr) &&
        sourceSpread == spread && GetSpreadEdgeShift(scene.source, &columns, 2, scene.set)) {
        const sys::Rect sourceIcon = scene.rect(scene.source);
        std::int32_t shift = std::max<std::int32_t>((sourceIcon.right - point.x) / scene.shiftPitch, 0);
        shift = std::min(shift, columns);
        if (point.x < firstRect.left - (shift + 1) * scene.shiftReach || point.x > scene.rect(pl).right) return false;
        out->feedback = kDropLeftPage;
        out->outline = PlaceOutline(outline, sourceIcon.left - shift * scene.columnPitch, sourceIcon.top);
        out->shift = -shift;
        out->targetPage = p1;
        out->dropPage = p1;
        return shift != 0;
    }
    if (NoOp(scene, spread, 2)) return false;
    if (!RoomFor(scene, need, spread, out->flags, SideRoom(scene, out->flags))) return false;
    if (!Facing() || point.x < firstRect.left - scene.beside) return false;
    std::int32_t column = 0;
    if (p1 == 1 && LocateDocumentPage(1, nullptr, &column) && column == Settings().facing) return false;
    out->targetPage = p1 - 1;
    out->flags |= kInsertIntoAnchorSpread | kInsertBefore | kInsertLeftwards;
    out->feedback = kDropLeftPage;
    out->outline = PlaceOutline(outline, firstRect.left - scene.columnPitch, firstRect.top);
    return true;
}

// A drop onto a page (a master applied to it).
bool MasterOntoPage(const DropScene& scene, std::int32_t page, DropResult* out) {
    if (scene.pageDrag || !scene.dropOnMasters) return false;
    out->feedback = kDropNone;
    out->targetPage = page;
    out->dropPage = page;
    return true;
}

// A new spread after spread k (k = 0: before the first).
bool ResolveNewSpreadAfter(const DropScene& scene, std::int32_t k, DropResult* out) {
    if (k == 0) {
        if (out->flags & kInsertPairFromFirst) return false;
        out->targetPage = 0;
        out->flags |= kInsertBefore;
    } else {
        std::int32_t last = 0;
        if (!DocumentSpreadPages(k, nullptr, &last)) return false;
        if (NoOp(scene, last, 0x20)) return false;
        out->targetPage = last;
    }
    const std::int32_t whole = scene.across ? 0 : WholeSelectedSpread(scene);
    if (whole && (k == whole || k == whole - 1)) return false;
    out->feedback = kDropNewSpread;
    out->flags |= kInsertNewSpreads;
    return true;
}

bool ResolveOnIcon(const DropScene& scene, sys::Point point, std::int32_t page, std::int32_t need,
                   const sys::Rect& outline, DropResult* out) {
    // Pages from another document are never dropped on themselves: the
    // page of that number here is another page.
    if (scene.pageDrag && !scene.across && page == scene.source) {
        out->feedback = kDropNone;
        out->dropPage = page;
        return true;
    }
    const sys::Rect icon = scene.rect(page);
    std::int32_t spread = 0, column = 0, index = 0, count = 0;
    if (!LocateDocumentPage(page, &spread, &column, &index, &count)) return false;
    if (scene.pageDrag && !scene.across) {
        std::int32_t columns = 0;
        const int side = page > scene.source ? 1 : 2;
        if (Moves(page, scene.source, scene.set) && GetSpreadEdgeShift(scene.source, &columns, side, scene.set)) {
            std::int32_t sourceSpread = 0;
            LocateDocumentPage(scene.source, &sourceSpread, nullptr);
            if (sourceSpread == spread) {
                return side == 1 ? ResolveRightOfSpread(scene, point, spread, need, outline, out)
                                 : ResolveLeftOfSpread(scene, point, spread, need, outline, out);
            }
        }
    }
    const bool facing = Facing();
    const std::int32_t spine = facing ? Settings().facing : -1;
    const bool leftOfSpine = (out->flags & kInsertPairFromFirst) != 0;
    const bool simple = IsPlainFacingSpread(static_cast<std::int16_t>(page));
    if (point.x >= icon.right - scene.edgeX) {
        if (NoOp(scene, page, 0x10)) return false;
        if (index == count - 1 && !(facing && spine - column == 1)) return MasterOntoPage(scene, page, out);
        if (!simple && !RoomFor(scene, need, spread, out->flags, SideRoom(scene, out->flags))) {
            return false;
        }
        out->feedback = leftOfSpine ? kDropPushLeft : kDropPushRight;
        if (leftOfSpine) out->flags |= kInsertLeftwards;
        out->targetPage = page;
        if (!simple) out->flags |= kInsertIntoAnchorSpread;
        out->outline = PlaceOutline(outline, icon.left + scene.columnPitch / 2, icon.top);
        return true;
    }
    if (point.x < icon.left + scene.edgeX) {
        if (NoOp(scene, page, 8)) return false;
        if (index == 0 && !simple && column != spine) return MasterOntoPage(scene, page, out);
        if (!simple && !RoomFor(scene, need, spread, out->flags, SideRoom(scene, out->flags))) {
            return false;
        }
        if (simple || !leftOfSpine) {
            out->feedback = kDropPushRight;
        } else {
            out->feedback = kDropPushLeft;
            out->flags |= kInsertLeftwards;
        }
        out->targetPage = page - 1;
        if (index == 0) out->flags |= kInsertBefore;
        if (!simple) out->flags |= kInsertIntoAnchorSpread;
        out->outline = PlaceOutline(outline, icon.left - scene.columnPitch / 2, icon.top);
        return true;
    }
    if (!InZone(scene, point.x)) return MasterOntoPage(scene, page, out);
    if (point.y >= icon.bottom - scene.edgeY) return ResolveNewSpreadAfter(scene, spread, out);
    if (point.y < icon.top + scene.edgeY) return ResolveNewSpreadAfter(scene, spread - 1, out);
    return MasterOntoPage(scene, page, out);
}

bool Resolve(const DropScene& scene, sys::Point point, const sys::Rect& outline, std::int32_t page,
             DropResult* out) {
    const std::int32_t need = std::max<std::int32_t>(MovingCount(scene.set), 1);
    // Step 3 and 6: on an icon.
    if (page >= 1) return ResolveOnIcon(scene, point, page, need, outline, out);
    const std::int32_t pages = GetLastPageNumber();
    // Step 4: below the last row.
    if (scene.last == pages && pages >= 1) {
        const sys::Rect last = scene.rect(pages);
        if (point.y > last.bottom + 2) {
            if (!InZone(scene, point.x) || point.y > last.bottom + scene.below) return false;
            if (NoOp(scene, 0, 4)) return false;
            out->targetPage = pages;
            out->flags |= kInsertNewSpreads;
            std::int32_t left = scene.zoneLeft;
            if (!Facing()) {
                out->feedback = kDropSinglePage;
            } else if (out->flags & kInsertPairFromFirst) {
                out->feedback = kDropLeftPage;
                out->flags |= kInsertLeftwards;
                left = scene.spineX - scene.columnPitch - 1;
            } else {
                out->feedback = kDropRightPage;
                left = scene.spineX + 1;
            }
            out->outline = PlaceOutline(outline, left, last.bottom + scene.newRowTop);
            return true;
        }
    }
    // Step 5: the spread rows in view.
    std::int32_t firstSpread = 0, lastSpread = 0;
    LocateDocumentPage(scene.first, &firstSpread, nullptr);
    LocateDocumentPage(scene.last, &lastSpread, nullptr);
    std::int32_t rowsAbove = firstSpread - 1;
    for (std::int32_t s = firstSpread; s >= 1 && s <= lastSpread; s++) {
        std::int32_t p1 = 0, pl = 0;
        if (!DocumentSpreadPages(s, &p1, &pl)) break;
        const sys::Rect a = scene.rect(p1), b = scene.rect(pl);
        if (point.y >= a.bottom) {
            rowsAbove = s;
            continue;
        }
        if (point.y < a.top) break;
        // In the band of spread s.
        if (point.x >= b.right) return ResolveRightOfSpread(scene, point, s, need, outline, out);
        if (point.x < a.left) return ResolveLeftOfSpread(scene, point, s, need, outline, out);
        return false;  // the spine gap
    }
    if (!InZone(scene, point.x)) return false;
    if (!ResolveNewSpreadAfter(scene, rowsAbove, out)) return false;
    out->outline = PlaceOutline(outline, point.x - outline.Width() / 2, point.y - outline.Height() / 2);
    return true;
}

sys::Rect PaletteIconRect(std::int32_t page) { return GetPageIconRect(page); }

}  // namespace

bool ResolvePaletteDropTarget(sys::Point point, const PageIconInfo& source, std::int32_t sourcePageIndex,
                              const sys::Rect& outline, bool dropOnMasters, DropResult* out) {
    *out = DropResult{};
    out->outline = outline;
    if (!CurrentDocument || GetLastPageNumber() > kMaxPalettePages) return false;
    DropScene scene;
    scene.area = GetPageAreaRect();
    if (!scene.area.Contains(point)) return false;
    scene.pageDrag = source.kind == kAnchorKindPage;
    scene.source = scene.pageDrag ? sourcePageIndex + 1 : 0;
    scene.dropOnMasters = dropOnMasters;
    scene.rect = PaletteIconRect;
    GetVisiblePageRange(&scene.first, &scene.last);
    out->flags = kInsertApplyMaster;
    const std::int32_t h = PageAreaHOffset();
    if (!Facing()) {
        scene.zoneLeft = scene.area.left + h + 15;
        scene.zoneRight = scene.area.left + h + 41;
        scene.spineX = scene.zoneLeft;
    } else {
        const std::int32_t s = PageAreaSpineX() + 1;
        if (point.x < s) out->flags |= kInsertPairFromFirst;
        scene.zoneLeft = s - 24;
        scene.zoneRight = s + 24;
        scene.spineX = s - 1;
    }
    std::int32_t index = -1;
    const std::int32_t page = HitTestPageIcon(point, &index) == 1 ? index + 1 : 0;
    if (!Resolve(scene, point, outline, page, out)) {
        const sys::Rect kept = outline;
        *out = DropResult{};
        out->outline = kept;
        return false;
    }
    if (out->dropPage == 0) out->dropPage = out->targetPage;
    return true;
}

bool ResolveThumbnailDropTarget(sys::Point point, std::int32_t source, const sys::Rect& outline,
                                const ThumbnailGeometry& geometry, bool acrossDocuments, DropResult* out) {
    *out = DropResult{};
    out->outline = outline;
    if (!CurrentDocument || !geometry.pageRect || !geometry.view.Contains(point)) return false;
    DropScene scene;
    scene.thumbnails = true;
    scene.set = MovingSet::Marks;
    scene.pageDrag = source >= 1;
    scene.source = source;
    scene.across = acrossDocuments;
    scene.area = geometry.view;
    scene.rect = geometry.pageRect;
    scene.first = geometry.firstPage;
    scene.last = std::min<std::int32_t>(geometry.lastPage, GetLastPageNumber());
    const std::int32_t w = std::max<std::int32_t>(geometry.columnPitch, 6);
    const std::int32_t hgt = std::max<std::int32_t>(geometry.pageHeight, 6);
    scene.edgeX = w / 6;
    scene.edgeY = hgt / 6;
    scene.beside = w;
    scene.below = hgt * 2;
    scene.shiftPitch = w;
    scene.shiftReach = w;
    scene.columnPitch = w;
    scene.newRowTop = hgt / 2;
    scene.spineX = geometry.spineX;
    if (!Facing()) {
        scene.zoneLeft = geometry.spineX;
        scene.zoneRight = geometry.spineX + w;
    } else {
        if (point.x < geometry.spineX) out->flags |= kInsertPairFromFirst;
        scene.zoneLeft = geometry.spineX - w;
        scene.zoneRight = geometry.spineX + w;
    }
    std::int32_t page = 0;
    for (std::int32_t p = scene.first; p >= 1 && p <= scene.last; p++) {
        if (scene.rect(p).Contains(point)) {
            page = p;
            break;
        }
    }
    if (!Resolve(scene, point, outline, page, out)) {
        const sys::Rect kept = outline;
        *out = DropResult{};
        out->outline = kept;
        return false;
    }
    if (out->dropPage == 0) out->dropPage = out->targetPage;
    return true;
}

DropFeedbackKind ShownDropFeedback(DropFeedbackKind kind, std::uint16_t image, bool altWithMaster) {
    if ((image == kIconSingleMaster || image == kIconPlainPage) && (kind == kDropLeftPage || kind == kDropRightPage))
        kind = kDropSinglePage;
    if (altWithMaster) {
        if (kind == kDropLeftPage || kind == kDropRightPage) kind = kDropFacingPages;
        else if (kind == kDropSinglePage) kind = kDropSinglePages;
    }
    return kind;
}
