#include "shell/view_scrolling.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "model/document.h"
#include "model/document_view_hooks.h"
#include "model/item_bounds.h"
#include "model/page_refresh.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "shell/document_window.h"
#include "shell/page_field.h"
#include "shell/rulers.h"
#include "shell/screen_invalidation.h"
#include "shell/scroll_bars.h"
#include "shell/view_zoom.h"
#include "system/window/window.h"

namespace {

// The page field and the Document Layout palette's page icons follow the
// page that became current.
void NoteScrolledPageChange() {
    const PageRefreshHooks hooks = GetPageRefreshHooks();
    const ApplicationPreferences* prefs = GetApplicationPreferences();
    if (hooks.invalidateLayoutPalette && prefs && (prefs->flags24 & kAppFlagsLayoutPaletteShown))
        hooks.invalidateLayoutPalette();
    if (hooks.updatePageField) hooks.updatePageField(0);
}

// Positions are never negative; the horizontal one is 16-bit.
void SetPositions(std::int64_t h, std::int64_t v) {
    CurrentDocument->scrollH = static_cast<std::int16_t>(std::clamp<std::int64_t>(h, 0, 32767));
    CurrentDocument->scrollV = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, INT32_MAX));
}

// The content area with its rulers: what a scroll changes.
void InvalidateViewAndRulers() {
    ShortRect view;
    GetDocViewRect(&view);
    if (AreRulersShown()) {
        view.top = static_cast<std::int16_t>(view.top - GetRulerWidth());
        view.left = static_cast<std::int16_t>(view.left - GetRulerWidth());
    }
    InvalidatePortRect(view);
}

// Moves the pixels of a strip that stay visible and invalidates what the
// move uncovers; the uncovered area is added to the speed-scroll region.
void MovePixels(const ShortRect& strip, std::int32_t dh, std::int32_t dv, bool feedback) {
    if (strip.right <= strip.left || strip.bottom <= strip.top) return;
    const sys::DrawObject uncovered = sys::NewRectRegion(0, 0, 0, 0);
    if (!ScrollPortRect(strip, static_cast<std::int16_t>(dh), static_cast<std::int16_t>(dv), uncovered)) {
        InvalidatePortRect(strip);
    } else {
        InvalidatePortRegion(uncovered);
        if (feedback && SpeedScrollRegion != 0) sys::CombineRegions(SpeedScrollRegion, SpeedScrollRegion, uncovered, sys::kCombineOr);
    }
    sys::DeleteDrawingObject(uncovered);
}

// A distance beyond this moves every pixel out of the view: all of it is
// repainted, and the position still moves by the whole distance.
constexpr std::int32_t kLongestPixelMove = 10000;

// In the document's port, whose origin is reset: the positions, the view's
// pixels and the rulers' move; what the move uncovers is invalidated.
void MoveViewInPort(std::int32_t dh, std::int32_t dv) {
    if (dh != 0 || dv != 0) {
        ShortRect view;
        GetDocViewRect(&view);
        const std::int16_t pageBefore = GetCurrentPageIndex();
        // The pixels move as far as the position does: a scroll past the
        // start stops there, and moving them further would leave the view
        // showing the document off its place.
        const std::int64_t h0 = CurrentDocument->scrollH, v0 = CurrentDocument->scrollV;
        SetPositions(h0 - static_cast<std::int64_t>(dh), v0 - static_cast<std::int64_t>(dv));
        dh = static_cast<std::int32_t>(h0 - CurrentDocument->scrollH);
        dv = static_cast<std::int32_t>(v0 - CurrentDocument->scrollV);
        const std::int32_t ph = std::clamp(dh, -kLongestPixelMove, kLongestPixelMove);
        const std::int32_t pv = std::clamp(dv, -kLongestPixelMove, kLongestPixelMove);
        UpdateVisibleSpreads();
        if (NoPixelScrollDocument != CurrentDocument) {
            if (SpeedScrollRegion != 0) {
                if (SpeedScrollState < 2) SpeedScrollState++;
                sys::OffsetRegion(SpeedScrollRegion, ph, pv);
            }
            MovePixels(view, ph, pv, true);
            if (SpeedScrollRegion != 0) {
                const sys::DrawObject inside = sys::NewRectRegion(view.left, view.top, view.right, view.bottom);
                sys::CombineRegions(SpeedScrollRegion, SpeedScrollRegion, inside, sys::kCombineAnd);
                sys::DeleteDrawingObject(inside);
            }
            if (AreRulersShown()) {
                const std::int16_t ruler = GetRulerWidth();
                if (dh != 0) {
                    // The separator at the horizontal ruler's right end stands at
                    // the strip's edge wherever the page runs past it: its column
                    // is drawn again rather than moved with the ticks.
                    const auto last = static_cast<std::int16_t>(view.right - 1);
                    MovePixels({view.left, static_cast<std::int16_t>(view.top - ruler), last, view.top}, ph, 0, false);
                    InvalidatePortRect({last, static_cast<std::int16_t>(view.top - ruler), view.right, view.top});
                }
                if (dv != 0)
                    MovePixels({static_cast<std::int16_t>(view.left - ruler), view.top, view.left, view.bottom}, 0, pv, false);
            }
        }
        if (GetCurrentPageIndex() != pageBefore) NoteScrolledPageChange();
    }
}

void ScrollInPort(std::int32_t dh, std::int32_t dv) {
    MoveViewInPort(dh, dv);
    ScrollRepaintFlag = true;
    if (NoPixelScrollDocument == nullptr)
        if (const GraphicsPort* port = CurrentPort(); port && port->window != 0) sys::UpdateWindow(port->window);
    ScrollRepaintFlag = false;
    if (!SuppressScrollBarUpdate) UpdateDocScrollBars();
}

// In Thumbnails the view takes whole rows of spreads: a page brought to
// the view's top-left stops where the spread's width ends, so that the
// left pages of a facing document are not scrolled out of the view (and
// the bar does not run past the spreads).
void KeepThumbnailRowsInView(std::int32_t* h) {
    if (!(CurrentDocument->settings.displayFlags & kViewThumbnails)) return;
    ShortRect first, view;
    GetFirstSpreadScreenRect(&first);
    GetDocViewRect(&view);
    const std::int32_t hMax = std::max(0, first.right + 1 - (view.right - view.left));
    *h = std::clamp(*h, 0, hMax);
}

bool ScrollInPortToPage(std::int16_t page) {
    PageLocation location;
    LocatePage(&location, static_cast<std::int16_t>(std::abs(page)), page < 0);
    if (location.spreadIndex == 0 || location.spreadIndex > CountViewSpreads() || location.pageNumber == 0 ||
        location.pageNumber >= kOnNoPage)
        return false;
    ShortRect target;
    GetPageViewRect(static_cast<std::int16_t>(location.pageNumber), &target);
    std::int32_t top = target.top, left = target.left;
    if (CurrentDocument->masterView) {
        KeepThumbnailRowsInView(&left);
        SetPositions(left, top);
        InvalidateViewAndRulers();
        return true;
    }
    // Each spread above takes a row of the view's column.
    DocumentViewState view = GetDocumentViewState(CurrentDocument);
    if (view.spreadRowHeight <= 0) SetDocViewScale(CurrentDocument->settings.viewScale);
    top += (static_cast<std::int32_t>(location.spreadIndex) - 1) * std::max<std::int32_t>(1, view.spreadRowHeight);
    KeepThumbnailRowsInView(&left);
    ScrollInPort(CurrentDocument->scrollH - left, CurrentDocument->scrollV - top);
    return true;
}

// Runs f in the current document's port with its origin reset, and gives
// the caller's port back.
template <typename F>
auto InDocumentPort(F f, decltype(f()) failed) {
    if (!CurrentDocument) return failed;
    // A window's port is opened by its first paint; a scroll may come first.
    const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot);
    GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot);
    if (window != 0 && (!port || port->window != window)) port = OpenDocumentPort(CurrentDocumentSlot, window);
    if (!port) return failed;
    GraphicsPort* saved = CurrentPort();
    SetCurrentPort(port);
    AttachPortToWindow(port, port->window);
    ResetViewOrigin();
    const auto result = f();
    SetCurrentPort(saved);
    return result;
}

}  // namespace

void ScrollDocView(std::int32_t dh, std::int32_t dv) {
    InDocumentPort([&] {
        ScrollInPort(dh, dv);
        return true;
    }, false);
}

void MoveDocViewPixels(std::int32_t dh, std::int32_t dv) {
    InDocumentPort([&] {
        MoveViewInPort(dh, dv);
        return true;
    }, false);
}

void ScrollViewTo(std::int32_t h, std::int32_t v) {
    if (CurrentDocument) ScrollDocView(CurrentDocument->scrollH - h, CurrentDocument->scrollV - v);
}

bool ScrollToPage(std::int16_t page) {
    return InDocumentPort([&] { return ScrollInPortToPage(page); }, false);
}

void InstallDocumentViewHooks() {
    DocumentViewHooks hooks = GetDocumentViewHooks();
    hooks.scrollToPage = ScrollToPage;
    hooks.scrollViewTo = ScrollViewTo;
    hooks.scrollView = ScrollDocView;
    hooks.autoScrollDuringDrag = AutoScrollDuringDrag;
    hooks.scrollItemIntoView = ScrollItemIntoView;
    hooks.zoomView = ZoomDocumentView;
    hooks.updateScrollBars = UpdateDocScrollBars;
    hooks.updatePageField = PageFieldUpdate;
    hooks.invalidateRuler = InvalidateRuler;
    hooks.invalidateView = InvalidateCurrentDocumentView;
    SetDocumentViewHooks(hooks);
}
