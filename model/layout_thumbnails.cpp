#include "model/layout_thumbnails.h"

#include <algorithm>
#include <cstdlib>

#include "model/document.h"
#include "model/layout_drop.h"
#include "model/layout_palette.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "model/spread_layout.h"
#include "platform/graphics_port.h"
#include "shell/scroll_bars.h"
#include "shell/view_state.h"
#include "system/controls/control_support.h"
#include "system/draw/draw.h"
#include "system/window/messages.h"
#include "text/reflow.h"
#include "ui/event_polling.h"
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

// The drag outline, drawn by inverting on the screen.
void InvertOutline(sys::WindowHandle window, const sys::Rect& screen) {
    const sys::DeviceContext dc = sys::GetWindowDeviceContext(window);
    if (!dc) return;
    const sys::Point a = sys::ScreenToClient(window, {screen.left, screen.top});
    sys::controls::DrawFocusRectangle(dc, sys::Rect{a.x, a.y, a.x + screen.Width(), a.y + screen.Height()});
    sys::ReleaseWindowDeviceContext(window, dc);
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

void ClearPageMarks(bool unhighlight) {
    (void)unhighlight;
    if (!CurrentDocument) return;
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
    CountMarks();
    ThumbnailDrag.sourceSlot = ThumbnailDrag.targetSlot = CurrentDocumentSlot;
    const std::int32_t pages = GetLastPageNumber();
    std::int32_t page = 0;
    for (std::int32_t p = 1; p <= pages && p <= kMaxPalettePages; p++) {
        if (ThumbnailRect(p).Contains(point)) {
            page = p;
            break;
        }
    }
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
    ThumbnailGeometry geometry;
    geometry.pageRect = ThumbnailRect;
    const sys::Rect window_ = sys::GetWindowRect(window);
    geometry.view = window_;
    geometry.firstPage = 1;
    geometry.lastPage = std::min<std::int32_t>(pages, kMaxPalettePages);
    geometry.columnPitch = pressed.Width() + 2;
    geometry.pageHeight = pressed.Height() + 2;
    std::int32_t column = 0;
    LocateDocumentPage(page, nullptr, &column);
    geometry.spineX = pressed.left - 1 + (CurrentDocument->settings.facing - column) * geometry.columnPitch;
    const int width = sys::GetSystemMetric(sys::kMetricDoubleClickWidth);
    const int height = sys::GetSystemMetric(sys::kMetricDoubleClickHeight);
    sys::SetCaptureWindow(window);
    sys::QueuedMessage m;
    sys::Point at = point;
    bool started = false, shown = false;
    sys::Rect outline{};
    DropResult result;
    DropFeedbackKind cursor = kDropNone;
    const bool facing = (CurrentDocument->settings.layoutFlags & kLayoutFacingPages) != 0;
    while (NextTrackingMouseMessage(&m)) {
        at = m.point;
        if (m.message == sys::kMessageLeftButtonUp) break;
        if (!started && (std::abs(at.x - point.x) >= width || std::abs(at.y - point.y) >= height)) started = true;
        if (!started) continue;
        if (shown) InvertOutline(window, outline);
        outline = sys::OffsetRect(pressed, at.x - grab.x - pressed.left, at.y - grab.y - pressed.top);
        InvertOutline(window, outline);
        shown = true;
        const bool droppable = pages <= kMaxPalettePages &&
                               ResolveThumbnailDropTarget(at, page, outline, geometry, false, &result);
        DropFeedbackKind kind = droppable ? result.feedback : kDropNone;
        if (!facing && (kind == kDropLeftPage || kind == kDropRightPage)) kind = kDropSinglePage;
        if (kind != cursor) {
            SetDropCursor(kind);
            cursor = kind;
        }
    }
    sys::ReleaseCaptureWindow();
    SetDropCursor(kDropNone);
    if (shown) InvertOutline(window, outline);
    const sys::Rect grown{pressed.left - 1, pressed.top - 1, pressed.right + 1, pressed.bottom + 1};
    if (!started || grown.Contains(at)) {
        if (toggle) SetMark(page, !IsPageMarked(page));
        else if (extend) ExtendPageMarks(page);
        sys::InvalidateWindowRect(window, nullptr, false);
        return;
    }
    if (pages > kMaxPalettePages || !ResolveThumbnailDropTarget(at, page, outline, geometry, false, &result) ||
        (result.targetPage < 0 && result.shift == 0)) {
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
            ReflowChangedText(0);
        }
    } else if (ThumbnailDrag.markedPageCount < 2) {
        MovePages(static_cast<std::int16_t>(page), static_cast<std::int16_t>(page),
                  static_cast<std::int16_t>(result.targetPage), flags);
        ClearPageMarks(false);
        SetMark(result.targetPage < page ? result.targetPage + 1 : result.targetPage, true);
    } else {
        // The marked runs, from the last, as the palette moves its selected runs.
        std::int32_t target = result.targetPage;
        while (IsPageMarked(target + 1) && IsPageMarked(target)) target++;
        const std::int32_t count = ThumbnailDrag.markedPageCount;
        std::int32_t moved = 0;
        for (std::int32_t p = pages; p >= 1;) {
            if (!IsPageMarked(p)) {
                p--;
                continue;
            }
            std::int32_t last = p, first = p;
            while (first > 1 && IsPageMarked(first - 1)) first--;
            for (std::int32_t q = first; q <= last; q++) SetMark(q, false);
            std::int32_t from = first, to = last;
            if (first > target) {
                from += moved;
                to += moved;
            }
            std::uint16_t runFlags = flags;
            std::int32_t index = 0, spreadPages = 0;
            if ((runFlags & kInsertNewSpreads) && target != 0 &&
                LocateDocumentPage(target, nullptr, nullptr, &index, &spreadPages) && index != spreadPages - 1) {
                runFlags = static_cast<std::uint16_t>((runFlags & ~kInsertNewSpreads) | kInsertIntoAnchorSpread);
            }
            if (MovePages(static_cast<std::int16_t>(from), static_cast<std::int16_t>(to),
                          static_cast<std::int16_t>(target), runFlags)) {
                if (to < target) target -= last - first + 1;
                else if (from <= target && target <= to) target = from - 1;
                moved += last - first + 1;
            }
            p = first - 1;
        }
        for (std::int32_t i = 1; i <= count && target + i <= GetLastPageNumber(); i++) SetMark(target + i, true);
    }
    NumberSpreadGroups();
    InvalidateLayoutPalette();
    UpdateDocScrollBars();
    MarkDocumentModified();
    sys::InvalidateWindowRect(window, nullptr, false);
}
