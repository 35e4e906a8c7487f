#include "model/layout_thumbnails.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "model/document.h"
#include "model/document_slots.h"
#include "model/document_view_hooks.h"
#include "model/layout_drop.h"
#include "model/layout_palette.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "model/spread_layout.h"
#include "model/text_reflow_hooks.h"
#include "model/view_state.h"
#include "platform/fixed.h"
#include "platform/graphics_port.h"
#include "system/controls/control_support.h"
#include "system/draw/draw.h"
#include "system/window/messages.h"
#include "ui/busy_cursor.h"
#include "ui/document_windows.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"
#include "ui/text_utilities.h"
#include "ui/window_geometry.h"

namespace {


void SetMark(std::int32_t page, bool on) {
    PageEntry* entry = FindPageEntry(static_cast<std::int16_t>(page), true);
    if (!entry || ((entry->pageFlags & kPageThumbnailMark) != 0) == on) return;
    entry->pageFlags = static_cast<std::uint16_t>(on ? entry->pageFlags | kPageThumbnailMark
                                                     : entry->pageFlags & ~kPageThumbnailMark);
    ThumbnailDrag.markedPageCount = static_cast<std::int16_t>(ThumbnailDrag.markedPageCount + (on ? 1 : -1));
}

void CountMarks() {
    std::int16_t count = 0;
    for (std::int32_t p = 1; p <= GetLastPageNumber(); p++) count += IsPageMarked(p);
    ThumbnailDrag.markedPageCount = count;
}

sys::Rect ThumbnailRect(std::int32_t page) { return GetThumbnailPageRect(page); }

// The current document's view in screen pixels.
sys::Rect CurrentViewOnScreen() {
    ShortRect view{};
    GetDocViewRect(&view);
    ShortPoint a{view.left, view.top}, b{view.right, view.bottom};
    PortPointToScreen(&a);
    PortPointToScreen(&b);
    return {a.h, a.v, b.h, b.v};
}

// The drag outlines, drawn by inverting on the screen (drawing them again
// erases them) and kept inside the current document's view: one at the
// pointer, or one for each marked page at its offset from the pressed one.
void InvertOutlines(sys::WindowHandle window, const sys::Rect& screen, const std::vector<sys::Point>& offsets) {
    const sys::DeviceContext dc = sys::GetWindowDeviceContext(window);
    if (!dc) return;
    const sys::Rect view = CurrentViewOnScreen();
    const sys::Point v = sys::ScreenToClient(window, {view.left, view.top});
    const sys::DrawObject clip = sys::NewRectRegion(v.x, v.y, v.x + view.Width(), v.y + view.Height());
    sys::SelectClipRegion(dc, clip);
    const sys::Point a = sys::ScreenToClient(window, {screen.left, screen.top});
    const sys::Rect at{a.x, a.y, a.x + screen.Width(), a.y + screen.Height()};
    if (offsets.empty()) sys::controls::DrawFocusRectangle(dc, at);
    for (const sys::Point& o : offsets) sys::controls::DrawFocusRectangle(dc, sys::OffsetRect(at, o.x, o.y));
    sys::DeleteDrawingObject(clip);
    sys::ReleaseWindowDeviceContext(window, dc);
}

constexpr std::int16_t kSmallerPageSize = 29;  // "You cannot move a page to a document with a smaller page size."
constexpr std::int16_t kFacingMasterToSingle = 30;

bool IsFacing() { return CurrentDocument && (CurrentDocument->settings.layoutFlags & kLayoutFacingPages); }

// A marked page of a facing document whose master has two pages.
bool MarkedPagesUseFacingMaster() {
    if (!IsFacing()) return false;
    for (std::int32_t p = 1; p <= GetLastPageNumber(); p++) {
        if (!IsPageMarked(p)) continue;
        const PageEntry* entry = FindPageEntry(static_cast<std::int16_t>(p), true);
        SpreadRecord* master = entry && entry->master >= 1 ? GetSpreadListEntry(entry->master - 1) : nullptr;
        if (master && CountSpreadPages(master) > 1) return true;
    }
    return false;
}

// The open document whose window holds the screen point, -1 none.
std::int16_t DocumentSlotAt(sys::Point screen) {
    for (sys::WindowHandle w = sys::WindowFromPoint(screen); w; w = sys::GetParentWindow(w)) {
        for (std::int16_t slot = 0; slot < kDocumentSlotCount; slot++) {
            if (slot != kClipboardDocumentSlot && GetDocumentRecord(slot) && GetDocumentWindowHandle(slot) == w)
                return slot;
        }
    }
    return -1;
}

// The current document's Thumbnails geometry, from the pages in its view:
// the view's coordinates are 16-bit, so the rectangles of pages far from it
// are cut off at the limit and would seem to stand anywhere (every point
// would lie "below the last row" of a long document).
ThumbnailGeometry CurrentGeometry(sys::WindowHandle window) {
    ThumbnailGeometry geometry;
    geometry.pageRect = ThumbnailRect;
    geometry.view = sys::GetWindowRect(window);
    GetVisiblePageSpan(&geometry.firstPage, &geometry.lastPage);
    geometry.lastPage = std::min<std::int32_t>(geometry.lastPage, kMaxPalettePages);
    const sys::Rect one = ThumbnailRect(geometry.firstPage);
    geometry.columnPitch = one.Width() + 2;
    geometry.pageHeight = one.Height() + 2;
    std::int32_t column = 0;
    LocateDocumentPage(geometry.firstPage, nullptr, &column);
    geometry.spineX = one.left - 1 + (CurrentDocument->settings.facing - column) * geometry.columnPitch;
    return geometry;
}


void InvalidateDocumentWindowOf(std::int16_t slot) {
    if (const sys::WindowHandle w = GetDocumentWindowHandle(slot)) sys::InvalidateWindowRect(w, nullptr, false);
}

// Every other open document in Thumbnails view loses its marks; the
// current document's are counted again.
void ClearOtherDocumentPageMarks() {
    const std::int16_t current = CurrentDocumentSlot;
    for (std::int16_t slot = 0; slot < kDocumentSlotCount; slot++) {
        DocumentRecord* record = GetDocumentRecord(slot);
        if (slot == current || slot == kClipboardDocumentSlot || !record ||
            !(record->settings.displayFlags & kViewThumbnails))
            continue;
        SetCurrentDocument(slot);
        CountMarks();
        if (ThumbnailDrag.markedPageCount > 0) {
            ClearPageMarks(true);
            InvalidateDocumentWindowOf(slot);
        }
    }
    SetCurrentDocument(current);
    UseCurrentDocumentPort();
    CountMarks();
}

// Every open document's scroll position at the start of a drag, so that
// windows scrolled while the pages passed over them can be put back.
struct SavedScroll {
    std::int16_t h = 0;
    std::int32_t v = 0;
    bool open = false;
};
std::vector<SavedScroll> SaveScrollPositions() {
    std::vector<SavedScroll> saved(kDocumentSlotCount);
    for (std::int16_t slot = 0; slot < kDocumentSlotCount; slot++) {
        if (const DocumentRecord* record = GetDocumentRecord(slot); record && slot != kClipboardDocumentSlot)
            saved[static_cast<std::size_t>(slot)] = {record->scrollH, record->scrollV, true};
    }
    return saved;
}
// Puts back every other document that scrolled; the source is current after.
void RestoreOtherScrollPositions(const std::vector<SavedScroll>& saved, std::int16_t source) {
    for (std::int16_t slot = 0; slot < kDocumentSlotCount; slot++) {
        const SavedScroll& s = saved[static_cast<std::size_t>(slot)];
        const DocumentRecord* record = GetDocumentRecord(slot);
        if (slot == source || !s.open || !record || (record->scrollH == s.h && record->scrollV == s.v)) continue;
        SetCurrentDocument(slot);
        UseCurrentDocumentPort();
        ViewScrollTo(s.h, s.v);
    }
    SetCurrentDocument(source);
    UseCurrentDocumentPort();
}

// Marked pages dragged into another document window: refused ones explain
// themselves after the outline zooms back; accepted ones are copied there.
void FinishDropInOtherDocument(bool droppable, const DropResult& result, const sys::Rect& zoomFrom,
                               const sys::Rect& pressed, bool facingUsed, Fixed sourceWidth, Fixed sourceHeight,
                               const std::vector<SavedScroll>& saved) {
    const std::int16_t source = ThumbnailDrag.sourceSlot, target = ThumbnailDrag.targetSlot;
    DocumentRecord* targetRecord = GetDocumentRecord(target);
    if (!droppable || result.targetPage < 0) {
        if (targetRecord && (targetRecord->settings.displayFlags & kViewThumbnails)) {
            const DocumentSettings& t = targetRecord->settings;
            if (t.pageSize[0] < sourceWidth || t.pageSize[1] < sourceHeight) PostPendingError(kSmallerPageSize, 0);
            else if (!(t.layoutFlags & kLayoutFacingPages) && facingUsed) PostPendingError(kFacingMasterToSingle, 0);
        }
        RestoreOtherScrollPositions(saved, source);
        ZoomRectangle(zoomFrom, pressed, 8);
        if (GetPendingErrorCode() != 0) AlertPendingError();
        return;
    }
    SetCurrentDocument(source);
    std::vector<std::int16_t> pages;
    for (std::int32_t p = 1; p <= GetLastPageNumber(); p++)
        if (IsPageMarked(p)) pages.push_back(static_cast<std::int16_t>(p));
    SetCursorById(-1);
    CopyPagesToDocument(source, target, pages, static_cast<std::int16_t>(result.targetPage), result.flags);
    SetCurrentDocument(source);
    UseCurrentDocumentPort();
    InvalidateLayoutPalette();
    ThumbnailDrag.otherMarksPending = 1;
    ClearPageMarks(true);
    InvalidateDocumentWindowOf(source);
    InvalidateDocumentWindowOf(target);
    RestoreOtherScrollPositions(saved, source);
}

}  // namespace

bool IsPageMarked(std::int32_t page) {
    const PageEntry* entry = page >= 1 ? FindPageEntry(static_cast<std::int16_t>(page), true) : nullptr;
    return entry && (entry->pageFlags & kPageThumbnailMark) != 0;
}

sys::Rect GetThumbnailPageRect(std::int32_t page) {
    std::int32_t spread = 0;
    if (!CurrentDocument || !LocateDocumentPage(page, &spread, nullptr)) return {};
    SetSpreadOrigin(static_cast<std::int16_t>(spread));
    ShortRect r{};
    GetPageViewRect(static_cast<std::int16_t>(page), &r);
    ShortPoint a{r.left, r.top}, b{r.right, r.bottom};
    PortPointToScreen(&a);
    PortPointToScreen(&b);
    ResetViewOrigin();
    return {a.h + 1, a.v + 1, b.h - 1, b.v - 1};
}

sys::Rect ThumbnailDragOutline(sys::Point pointer, sys::Point grab) {
    if (!CurrentDocument) return {};
    const DocumentSettings& settings = CurrentDocument->settings;
    const std::int32_t width = FixedRoundToInt(FixedMultiply(settings.pageSize[0], settings.viewScale));
    const std::int32_t height = FixedRoundToInt(FixedMultiply(settings.pageSize[1], settings.viewScale));
    const sys::Point at{pointer.x - grab.x, pointer.y - grab.y};
    return {at.x, at.y, at.x + width, at.y + height};
}

std::int32_t HitTestThumbnailPage(sys::Point screen, sys::Rect* rect, std::int32_t* spread) {
    const std::int32_t pages = std::min<std::int32_t>(GetLastPageNumber(), kMaxPalettePages);
    for (std::int32_t p = 1; p <= pages; p++) {
        const sys::Rect r = ThumbnailRect(p);
        if (!r.Contains(screen)) continue;
        if (rect) *rect = r;
        if (spread) LocateDocumentPage(p, spread, nullptr);
        return p;
    }
    return 0;
}

void GetVisiblePageSpan(std::int32_t* first, std::int32_t* last) {
    const sys::Rect view = CurrentViewOnScreen();
    *first = 1;
    *last = GetLastPageNumber();
    bool seen = false;
    std::int32_t p1 = 0, pl = 0;
    for (std::int32_t s = 1; DocumentSpreadPages(s, &p1, &pl); s++) {
        const sys::Rect r = ThumbnailRect(p1);
        const bool inView = r.bottom > view.top && r.top < view.bottom;
        if (!seen) {
            if (inView) *first = p1;
            seen = inView;
        } else if (!inView) {
            *last = pl;
            return;
        }
    }
}

bool PreviousMarkedPageRun(std::int32_t* page, std::int32_t* first) {
    std::int32_t p = std::min<std::int32_t>(*page, GetLastPageNumber() + 1) - 1;
    while (p >= 1 && !IsPageMarked(p)) p--;
    if (p < 1) return false;
    *page = p;
    while (p > 1 && IsPageMarked(p - 1)) p--;
    *first = p;
    return true;
}

bool ExtendToMarkedRun(std::int32_t* page) {
    if (!IsPageMarked(*page)) return false;
    while (IsPageMarked(*page + 1)) ++*page;
    return true;
}

bool MoveMarkedPageRuns(std::int32_t target, std::uint16_t flags) {
    if (!CurrentDocument) return false;
    const std::int32_t dropTarget = target;
    ExtendToMarkedRun(&target);
    std::int32_t moved = 0;
    bool any = false;
    // A mark is a flag of its page and travels with it, and a run's marks
    // are cleared before it moves: each search starts again from the end
    // and finds the runs left where they stand now.
    for (;;) {
        std::int32_t last = GetLastPageNumber() + 1, first = 0;
        if (!PreviousMarkedPageRun(&last, &first)) break;
        for (std::int32_t q = first; q <= last; q++) SetMark(q, false);
        std::uint16_t runFlags = flags;
        std::int32_t index = 0, spreadPages = 0;
        if ((runFlags & kInsertNewSpreads) && target != 0 &&
            LocateDocumentPage(target, nullptr, nullptr, &index, &spreadPages) && index != spreadPages - 1) {
            runFlags = static_cast<std::uint16_t>((runFlags & ~kInsertNewSpreads) | kInsertIntoAnchorSpread);
        }
        const std::int32_t moveTarget = (dropTarget >= first && dropTarget <= last) ? dropTarget : target;
        // A run that could not move stays where it is, and the target is
        // not shifted as if it had.
        if (!MovePages(static_cast<std::int16_t>(first), static_cast<std::int16_t>(last),
                       static_cast<std::int16_t>(moveTarget), runFlags)) {
            continue;
        }
        any = true;
        if (last < target) target -= last - first + 1;
        else if (first <= target && target <= last) target = first - 1;
        moved += last - first + 1;
    }
    for (std::int32_t i = 1; i <= moved && target + i <= GetLastPageNumber(); i++) SetMark(target + i, true);
    return any;
}

void ClearPageMarks(bool unhighlight) {
    (void)unhighlight;
    if (!CurrentDocument) return;
    // The count is program-wide: this document's marks are counted first.
    CountMarks();
    for (std::int32_t p = 1; p <= GetLastPageNumber() && ThumbnailDrag.markedPageCount > 0; p++) SetMark(p, false);
    CountMarks();
}

void ExtendPageMarks(std::int32_t page) {
    CountMarks();
    if (ThumbnailDrag.markedPageCount == 0) {
        SetMark(page, true);
        return;
    }
    std::int32_t first = 0, last = 0;
    for (std::int32_t p = 1; p <= GetLastPageNumber(); p++) {
        if (!IsPageMarked(p)) continue;
        if (!first) first = p;
        last = p;
    }
    std::int32_t from = first, to = page;
    if (first >= page) {
        if (last == page) return;
        from = page;
        to = last;
    }
    for (std::int32_t p = 1; p <= GetLastPageNumber(); p++) SetMark(p, p >= from && p <= to);
}

void TrackThumbnailPageDrag(sys::WindowHandle window, sys::Point point, std::uint16_t modifiers) {
    if (!CurrentDocument) return;
    if (ThumbnailDrag.otherMarksPending) {
        ClearOtherDocumentPageMarks();
        ThumbnailDrag.otherMarksPending = 0;
    }
    CountMarks();
    ThumbnailDrag.sourceSlot = ThumbnailDrag.targetSlot = CurrentDocumentSlot;
    const std::int32_t pages = GetLastPageNumber();
    const std::int32_t page = HitTestThumbnailPage(point, nullptr, nullptr);
    if (page == 0) {
        ClearPageMarks(true);
        sys::InvalidateWindowRect(window, nullptr, false);
        return;
    }
    const bool toggle = modifiers & kModifierControl, extend = modifiers & kModifierShift;
    if (!toggle && !extend && !IsPageMarked(page)) {
        ClearPageMarks(true);
        SetMark(page, true);
    }
    const sys::Rect pressed = ThumbnailRect(page);
    const sys::Point grab{point.x - pressed.left, point.y - pressed.top};
    // The source's page size at its view scale, whatever window the pointer
    // passes over.
    const sys::Rect pressOutline = ThumbnailDragOutline(point, grab);
    // Several marked pages: an outline for each of those in view.
    std::vector<sys::Point> offsets;
    if (ThumbnailDrag.markedPageCount >= 2) {
        std::int32_t first = 0, last = 0;
        GetVisiblePageSpan(&first, &last);
        for (std::int32_t p = first; p <= last; p++) {
            if (!IsPageMarked(p)) continue;
            const sys::Rect r = ThumbnailRect(p);
            offsets.push_back({r.left - pressed.left, r.top - pressed.top});
        }
    }
    ThumbnailGeometry geometry = CurrentGeometry(window);
    const int width = sys::GetSystemMetric(sys::kMetricDoubleClickWidth);
    const int height = sys::GetSystemMetric(sys::kMetricDoubleClickHeight);
    sys::SetCaptureWindow(window);
    sys::QueuedMessage m;
    sys::Point at = point;
    bool started = false, shown = false;
    sys::Rect outline{};
    DropResult result;
    DropFeedbackKind cursor = kDropNone;
    const bool facingUsed = MarkedPagesUseFacingMaster();
    const Fixed sourceWidth = CurrentDocument->settings.pageSize[0], sourceHeight = CurrentDocument->settings.pageSize[1];
    const std::int16_t sourceSlot = CurrentDocumentSlot;
    const std::vector<SavedScroll> saved = SaveScrollPositions();
    sys::WindowHandle targetWindow = window;
    bool targetDroppable = true;
    ThumbnailGeometry targetGeometry = geometry;
    // Held outside the view, the drag goes on scrolling it.
    auto resting = [&] { return started && !CurrentViewOnScreen().Contains(at) ? 100u : 0u; };
    sys::Point stepped = point;
    while (NextTrackingMouseMessage(&m, nullptr, resting())) {
        at = m.point;
        if (m.message == sys::kMessageLeftButtonUp) break;
        if (!started && (std::abs(at.x - point.x) >= width || std::abs(at.y - point.y) >= height)) started = true;
        if (!started) continue;
        // Another document's window under the pointer becomes the target.
        const std::int16_t under = DocumentSlotAt(at);
        if (under >= 0 && under != ThumbnailDrag.targetSlot) {
            if (shown) InvertOutlines(targetWindow, outline, offsets);
            shown = false;
            ThumbnailDrag.targetSlot = under;
            SetCurrentDocument(under);
            UseCurrentDocumentPort();
            targetWindow = GetDocumentWindowHandle(under);
            if (under == sourceSlot) {
                targetDroppable = true;
                targetGeometry = geometry;
            } else {
                const DocumentSettings& t = CurrentDocument->settings;
                targetDroppable = (t.displayFlags & kViewThumbnails) && t.pageSize[0] >= sourceWidth &&
                                  t.pageSize[1] >= sourceHeight && ((t.layoutFlags & kLayoutFacingPages) || !facingUsed) &&
                                  GetLastPageNumber() + ThumbnailDrag.markedPageCount <= kMaxPalettePages;
                if (targetDroppable) targetGeometry = CurrentGeometry(targetWindow);
            }
        }
        if (!CurrentViewOnScreen().Contains(at)) {
            // Outside the view: no outline, and a view that could take the
            // pages scrolls towards the pointer.
            if (shown) InvertOutlines(targetWindow, outline, offsets);
            shown = false;
            if (cursor != kDropNone) {
                SetDropCursor(kDropNone);
                cursor = kDropNone;
            }
            const DocumentSettings& t = CurrentDocument->settings;
            if (t.pageSize[0] >= sourceWidth && t.pageSize[1] >= sourceHeight &&
                ((t.layoutFlags & kLayoutFacingPages) || !facingUsed)) {
                ShortPoint portPoint{static_cast<std::int16_t>(at.x), static_cast<std::int16_t>(at.y)};
                ScreenPointToPort(&portPoint);
                const std::int16_t h = CurrentDocument->scrollH;
                const std::int32_t v = CurrentDocument->scrollV;
                ViewAutoScroll(6, portPoint, 0, 0, 0);
                // Other pages are in view now.
                if (targetDroppable && (CurrentDocument->scrollH != h || CurrentDocument->scrollV != v))
                    targetGeometry = CurrentGeometry(targetWindow);
            }
            continue;
        }
        if (shown) InvertOutlines(targetWindow, outline, offsets);
        outline = sys::OffsetRect(pressOutline, at.x - point.x, at.y - point.y);
        InvertOutlines(targetWindow, outline, offsets);
        shown = true;
        const bool across = ThumbnailDrag.targetSlot != sourceSlot;
        const bool droppable = targetDroppable && GetLastPageNumber() <= kMaxPalettePages &&
                               ResolveThumbnailDropTarget(at, page, outline, targetGeometry, across, &result);
        DropFeedbackKind kind = droppable ? result.feedback : kDropNone;
        if (!IsFacing() && (kind == kDropLeftPage || kind == kDropRightPage)) kind = kDropSinglePage;
        if (kind != cursor) {
            SetDropCursor(kind);
            cursor = kind;
        }
        if (at != stepped) PaceDragStep();
        stepped = at;
    }
    sys::ReleaseCaptureWindow();
    SetDropCursor(kDropNone);
    if (shown) InvertOutlines(targetWindow, outline, offsets);
    // A refused drop flies back from the outline, or from a small square at
    // the pointer when it is outside every document window.
    const sys::Rect zoomFrom = DocumentSlotAt(at) < 0 ? sys::Rect{at.x - 5, at.y - 5, at.x + 5, at.y + 5} : outline;
    if (ThumbnailDrag.targetSlot != sourceSlot) {
        const bool droppable = targetDroppable && DocumentSlotAt(at) == ThumbnailDrag.targetSlot &&
                               ResolveThumbnailDropTarget(at, page, outline, CurrentGeometry(targetWindow), true, &result);
        FinishDropInOtherDocument(droppable, result, zoomFrom, pressed, facingUsed, sourceWidth, sourceHeight, saved);
        return;
    }
    const sys::Rect grown{pressed.left - 1, pressed.top - 1, pressed.right + 1, pressed.bottom + 1};
    if (!started || grown.Contains(at)) {
        if (toggle) SetMark(page, !IsPageMarked(page));
        else if (extend) ExtendPageMarks(page);
        sys::InvalidateWindowRect(window, nullptr, false);
        return;
    }
    if (pages > kMaxPalettePages || !ResolveThumbnailDropTarget(at, page, outline, CurrentGeometry(window), false, &result) ||
        (result.targetPage < 0 && result.shift == 0)) {
        // Nowhere to go: windows the pages passed over are put back and the
        // outline flies back to the pressed page.
        RestoreOtherScrollPositions(saved, sourceSlot);
        ZoomRectangle(zoomFrom, pressed, 8);
        return;
    }
    std::uint16_t flags = static_cast<std::uint16_t>(result.flags & ~kInsertNumberGroups);
    if (result.shift != 0) {
        std::int32_t spread = 0, first = 0;
        LocateDocumentPage(result.dropPage, &spread, nullptr);
        DocumentSpreadPages(spread, &first, nullptr);
        PageLocation location{};
        LocatePage(&location, static_cast<std::int16_t>(first), true);
        SpreadRecord* record = GetSpreadListEntry(CurrentDocument->settings.masterSpreadCount + spread - 1);
        if (record && ShiftSpreadItems(record, location, CurrentDocument->settings.pageSize[0] * result.shift, 1, 1)) {
            NumberSpreadGroups();
            ReflowPagesIntoSpreads();
            RequestTextReflow(0);
        }
    } else if (ThumbnailDrag.markedPageCount < 2) {
        // The mark follows the page only where it went.
        if (MovePages(static_cast<std::int16_t>(page), static_cast<std::int16_t>(page),
                      static_cast<std::int16_t>(result.targetPage), flags)) {
            ClearPageMarks(false);
            SetMark(result.targetPage < page ? result.targetPage + 1 : result.targetPage, true);
        }
    } else {
        MoveMarkedPageRuns(result.targetPage, flags);
    }
    NumberSpreadGroups();
    InvalidateLayoutPalette();
    ViewUpdateScrollBars();
    MarkDocumentModified();
    sys::InvalidateWindowRect(window, nullptr, false);
}
