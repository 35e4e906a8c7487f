#include "shell/view_scrolling.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "model/document.h"
#include "model/spread.h"
#include "platform/graphics_port.h"
#include "shell/document_window.h"
#include "shell/view_state.h"
#include "system/window/window.h"

namespace {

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

// In the document's port, whose origin is reset.
void ScrollInPort(std::int32_t dh, std::int32_t dv) {
    if (dh == 0 && dv == 0) return;
    // The positions move by the whole distance; the pixels are drawn again
    // rather than moved, so a long scroll needs no limit of its own.
    SetPositions(CurrentDocument->scrollH - static_cast<std::int64_t>(dh),
                 CurrentDocument->scrollV - static_cast<std::int64_t>(dv));
    InvalidateViewAndRulers();
    UpdateVisibleSpreads();
    if (const GraphicsPort* port = CurrentPort(); port && port->window != 0) sys::UpdateWindow(port->window);
}

bool ScrollInPortToPage(std::int16_t page) {
    PageLocation location;
    LocatePage(&location, static_cast<std::int16_t>(std::abs(page)), page < 0);
    if (location.spreadIndex == 0 || location.spreadIndex > CountViewSpreads() || location.pageNumber == 0 ||
        location.pageNumber >= kOnNoPage)
        return false;
    ShortRect target;
    GetPageViewRect(static_cast<std::int16_t>(location.pageNumber), &target);
    std::int32_t top = target.top;
    if (CurrentDocument->masterView) {
        SetPositions(target.left, top);
        InvalidateViewAndRulers();
        return true;
    }
    // Each spread above takes a row of the view's column.
    DocumentViewState view = GetDocumentViewState(CurrentDocument);
    if (view.spreadRowHeight <= 0) SetDocViewScale(CurrentDocument->settings.viewScale);
    top += (static_cast<std::int32_t>(location.spreadIndex) - 1) * std::max<std::int32_t>(1, view.spreadRowHeight);
    ScrollInPort(CurrentDocument->scrollH - target.left, CurrentDocument->scrollV - top);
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

void ScrollViewTo(std::int32_t h, std::int32_t v) {
    if (CurrentDocument) ScrollDocView(CurrentDocument->scrollH - h, CurrentDocument->scrollV - v);
}

bool ScrollToPage(std::int16_t page) {
    return InDocumentPort([&] { return ScrollInPortToPage(page); }, false);
}
