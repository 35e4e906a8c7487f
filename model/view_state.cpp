#include "model/view_state.h"

#include <algorithm>

#include "model/document_slots.h"
#include "model/item_bounds.h"
#include "model/item_services.h"
#include "model/ruler_marks.h"
#include "model/spread.h"
#include "system/window/messages.h"

ShortPoint SpreadOriginPair{0, 0};
bool DrawingSpread = false;
bool UseVisibleSpreadRange = false;

namespace {

GraphicsPort* gDocumentPorts[kDocumentSlotCount] = {};

DocumentSettings& Settings() { return CurrentDocument->settings; }

std::int16_t Clamp16(std::int32_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, -32768, 32767));
}

bool IsEmpty(const ShortRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The row height in pixels; derived from the scale the first time a view
// of the document asks, since the record starts without it.
std::int32_t RowHeight() {
    DocumentViewState view = GetDocumentViewState(CurrentDocument);
    if (view.spreadRowHeight <= 0) SetDocViewScale(Settings().viewScale > 0 ? Settings().viewScale : kFixedOne);
    return std::max<std::int32_t>(1, view.spreadRowHeight);
}

// The visible spread for a vertical position (1-based, capped at the count).
std::int32_t SpreadAtPosition(std::int32_t position, std::int32_t count) {
    return std::min<std::int32_t>(position / RowHeight() + 1, count);
}

// Page coordinates of the drawable area, for item geometry's clipping.
bool DrawRectInPageCoordinates(FixedRect* out) {
    if (!CurrentDocument || !CurrentPort()) return false;
    ShortRect pixels;
    GetDocDrawRect(&pixels);
    const Fixed scale = Settings().viewScale > 0 ? Settings().viewScale : kFixedOne;
    *out = {FixedDivide(IntToFixed(pixels.top), scale), FixedDivide(IntToFixed(pixels.left), scale),
            FixedDivide(IntToFixed(pixels.bottom), scale), FixedDivide(IntToFixed(pixels.right), scale)};
    return true;
}

}  // namespace

DocumentViewState GetDocumentViewState(DocumentRecord* document) {
    return DocumentViewState{reinterpret_cast<std::int16_t&>(document->viewGeometry[0]),
                             reinterpret_cast<std::int16_t&>(document->viewGeometry[1]),
                             reinterpret_cast<std::int16_t&>(document->viewGeometry[2]),
                             document->drawingWords,
                             document->reserved4,
                             reinterpret_cast<std::int16_t&>(document->viewWord)};
}

void ResetDocumentViewState() {
    if (!CurrentDocument) return;
    DocumentViewState view = GetDocumentViewState(CurrentDocument);
    view.firstVisibleSpread = 1;
    view.lastVisibleSpread = 0;
    view.spreadRowHeight = 0;
    for (std::uint16_t& word : view.savedDrawRect) word = 0;
    view.verticalScrollShift = 0;
    view.topInset = 0;
    ForgetRulerMousePosition();
}

Fixed GetDisplayScale(const DocumentRecord* document) { return static_cast<Fixed>(document->pixelScale); }

Fixed GetScreenRatio() { return GetScreenPixelsPerPoint(); }

std::int16_t GetRulerWidth() { return static_cast<std::int16_t>(sys::GetSystemMetric(sys::kMetricMenuHeight)); }

bool AreRulersShown() { return CurrentDocument && (Settings().displayFlags & kViewRulersShown) != 0; }

// --- Ports -------------------------------------------------------------------------

GraphicsPort* OpenDocumentPort(std::int16_t slot, sys::WindowHandle window) {
    if (slot < 0 || slot >= kDocumentSlotCount) return nullptr;
    GetItemGeometryHooks().docDrawRect = DrawRectInPageCoordinates;
    CloseDocumentPort(slot);
    auto* port = new GraphicsPort;
    GraphicsPort* saved = CurrentPort();
    OpenWindowPort(port, window);
    gDocumentPorts[slot] = port;
    SetCurrentPort(saved);
    return port;
}

void CloseDocumentPort(std::int16_t slot) {
    if (slot < 0 || slot >= kDocumentSlotCount || !gDocumentPorts[slot]) return;
    GraphicsPort* port = gDocumentPorts[slot];
    GraphicsPort* saved = CurrentPort();
    CloseGraphicsPort(port);
    SetCurrentPort(saved == port ? nullptr : saved);
    delete port;
    gDocumentPorts[slot] = nullptr;
}

GraphicsPort* GetDocumentPort(std::int16_t slot) {
    return slot >= 0 && slot < kDocumentSlotCount ? gDocumentPorts[slot] : nullptr;
}

bool UseCurrentDocumentPort() {
    GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot);
    if (!port) return false;
    SetCurrentPort(port);
    return true;
}

// --- Rectangles ----------------------------------------------------------------------

void GetDocViewRect(ShortRect* out) {
    const GraphicsPort* port = CurrentPort();
    *out = port ? port->portRect : ShortRect{0, 0, 0, 0};
    if (GetOutputMode() != kOutputScreen || CurrentDocumentSlot == kClipboardDocumentSlot || !CurrentDocument) return;
    out->bottom = Clamp16(out->bottom - sys::GetSystemMetric(sys::kMetricHScrollHeight));
    out->right = Clamp16(out->right - sys::GetSystemMetric(sys::kMetricVScrollWidth));
    out->top = Clamp16(out->top + GetDocumentViewState(CurrentDocument).topInset);
    if (AreRulersShown()) {
        out->top = Clamp16(out->top + GetRulerWidth());
        out->left = Clamp16(out->left + GetRulerWidth());
    }
}

void GetDocDrawRect(ShortRect* out) {
    *out = {0, 0, 0, 0};
    if (!CurrentDocument) return;
    DocumentViewState view = GetDocumentViewState(CurrentDocument);
    if (DrawingSpread) {
        *out = {static_cast<std::int16_t>(view.savedDrawRect[0]), static_cast<std::int16_t>(view.savedDrawRect[1]),
                static_cast<std::int16_t>(view.savedDrawRect[2]), static_cast<std::int16_t>(view.savedDrawRect[3])};
        return;
    }
    ShortRect spread;
    GetFirstSpreadScreenRect(&spread);
    spread.right = Clamp16(spread.right + 1);
    spread.bottom = Clamp16(spread.bottom + 1);
    ShortRect viewRect;
    GetDocViewRect(&viewRect);
    if (CurrentDocument->masterView) {
        if (!IntersectShortRects(viewRect, spread, out)) *out = {0, 0, 0, 0};
        return;
    }
    *out = viewRect;
    out->left = std::max(viewRect.left, spread.left);
    out->right = std::min(viewRect.right, spread.right);
}

namespace {

bool ClipRect(ShortRect* rect, const ShortRect& limit) {
    if (GetOutputMode() != kOutputScreen) return !IsEmpty(*rect);
    ShortRect cut;
    const bool left = IntersectShortRects(*rect, limit, &cut);
    *rect = left ? cut : ShortRect{0, 0, 0, 0};
    return left;
}

}  // namespace

bool ClipRectToDocView(ShortRect* rect) {
    ShortRect view;
    GetDocViewRect(&view);
    return ClipRect(rect, view);
}

bool ClipRectToDrawRect(ShortRect* rect) {
    ShortRect draw;
    GetDocDrawRect(&draw);
    return ClipRect(rect, draw);
}

ShapeRegion MakeViewRectShape(std::uint16_t kindFlags) {
    ShortRect view;
    GetDocViewRect(&view);
    return NewRectShapeRegion(view, kindFlags);
}

ShapeRegion MakeDrawRectShape(std::uint16_t kindFlags) {
    ShortRect draw;
    GetDocDrawRect(&draw);
    return NewRectShapeRegion(draw, kindFlags);
}

// --- Spreads and pages in view ---------------------------------------------------------

void UpdateVisibleSpreads() {
    if (!CurrentDocument) return;
    DocumentViewState view = GetDocumentViewState(CurrentDocument);
    if (CurrentDocument->masterView) {
        view.firstVisibleSpread = view.lastVisibleSpread = static_cast<std::int16_t>(CurrentDocument->shownMasterPage);
        return;
    }
    const std::int32_t count = Settings().documentSpreadCount;
    if (count <= 0) {
        view.firstVisibleSpread = 1;
        view.lastVisibleSpread = 0;
        return;
    }
    ShortRect r;
    GetDocViewRect(&r);
    const std::int32_t position = CurrentDocument->scrollV;
    view.firstVisibleSpread = static_cast<std::int16_t>(SpreadAtPosition(position, count));
    view.lastVisibleSpread = static_cast<std::int16_t>(SpreadAtPosition(position - r.top + r.bottom - 1, count));
}

bool IsSpreadInView(std::int16_t spread) {
    if (!CurrentDocument) return false;
    if (UseVisibleSpreadRange) {
        DocumentViewState view = GetDocumentViewState(CurrentDocument);
        return view.firstVisibleSpread <= spread && spread <= view.lastVisibleSpread;
    }
    if (CurrentDocument->masterView) return spread == static_cast<std::int16_t>(CurrentDocument->shownMasterPage);
    const std::int32_t count = Settings().documentSpreadCount;
    if (spread < 1 || spread > count) return false;
    ShortRect r;
    GetDocViewRect(&r);
    const std::int32_t position = CurrentDocument->scrollV;
    const std::int32_t height = r.bottom - r.top;
    return SpreadAtPosition(position + height - 1, count) >= spread && position / RowHeight() < spread;
}

bool IsItemVisible(ItemRecord* item) {
    if (!item || !CurrentDocument) return false;
    const std::int16_t spread = GetItemSpreadIndex(item);
    if (!IsSpreadInView(spread)) return false;
    const bool runaroundShown = (DocumentEditingModeBits() & 0x40) != 0 && item == DocumentCurrentItem();
    ShortRect r;
    GetItemScreenRect(item, &r, false, runaroundShown ? 3 : 2);
    ShortPoint origin;
    GetSpreadOrigin(spread, &origin);
    const GraphicsPort* port = CurrentPort();
    const std::int16_t dh = Clamp16(origin.h + (port ? port->portRect.left : 0));
    const std::int16_t dv = Clamp16(origin.v + (port ? port->portRect.top : 0));
    OffsetShortRect(&r, dh, dv);
    ShortRect draw, cut;
    GetDocDrawRect(&draw);
    return IntersectShortRects(r, draw, &cut);
}

bool IsPageInView(std::int16_t spread, std::int16_t pageColumn, std::int16_t pageNumber) {
    if (!CurrentDocument || !IsSpreadInView(spread)) return false;
    ShortRect page;
    GetPageViewRect(pageNumber, &page);
    ShortPoint origin;
    GetSpreadOrigin(spread, &origin);
    const Fixed scale = Settings().viewScale;
    const Fixed left = Settings().pageOffset[0] + pageColumn * Settings().pageSize[0];
    const GraphicsPort* port = CurrentPort();
    const std::int32_t h = origin.h + (FixedMultiply(scale, left) >> 16) + (port ? port->portRect.left : 0);
    const std::int32_t v =
        origin.v + (FixedMultiply(scale, Settings().pageOffset[1]) >> 16) + (port ? port->portRect.top : 0);
    OffsetShortRect(&page, Clamp16(h - page.left), Clamp16(v - page.top));
    // One pixel all round, and the shadow's three more to the right and below.
    InsetShortRect(&page, -1, -1);
    page.right = Clamp16(page.right + 3);
    page.bottom = Clamp16(page.bottom + 3);
    ShortRect view, cut;
    GetDocViewRect(&view);
    return IntersectShortRects(page, view, &cut);
}

std::int16_t GetCurrentPageIndex() {
    if (!CurrentDocument) return 0;
    if (CurrentDocument->masterView) return static_cast<std::int16_t>(CurrentDocument->shownMasterPage);
    const std::int32_t count = Settings().documentSpreadCount;
    SpreadRecord* spread = count > 0 ? GetSpreadByIndex(static_cast<std::int16_t>(
                                           SpreadAtPosition(CurrentDocument->scrollV, count)))
                                     : nullptr;
    const std::int32_t pages = spread ? CountSpreadPages(spread) : 0;
    if (pages <= 0) return 0;
    const Fixed scale = Settings().viewScale;
    for (std::int32_t i = 0; i < pages; i++) {
        const Fixed right = GetPageEntry(spread, i)->rect.right;
        if (FixedRoundToInt(FixedMultiply(right, scale)) >= CurrentDocument->scrollH)
            return static_cast<std::int16_t>(spread->firstPageNumber + i);
    }
    return static_cast<std::int16_t>(spread->firstPageNumber + pages - 1);
}

// --- Origins ------------------------------------------------------------------------------

void GetSpreadOrigin(std::int16_t spread, ShortPoint* out) {
    if (!CurrentDocument) {
        *out = {0, 0};
        return;
    }
    std::int32_t h = -CurrentDocument->scrollH;
    std::int64_t v = -static_cast<std::int64_t>(CurrentDocument->scrollV);
    if (AreRulersShown()) {
        h += GetRulerWidth();
        v += GetRulerWidth();
    }
    if (!CurrentDocument->masterView) v += static_cast<std::int64_t>(spread - 1) * RowHeight();
    if (spread > CountViewSpreads()) h = 0;
    out->h = Clamp16(h);
    out->v = v >= kFarSpreadOrigin && v <= -kFarSpreadOrigin ? static_cast<std::int16_t>(v) : kFarSpreadOrigin;
}

void SetSpreadOrigin(std::int16_t spread) {
    ShortPoint origin;
    GetSpreadOrigin(spread, &origin);
    SpreadOriginPair = {Clamp16(-origin.h), Clamp16(-origin.v)};
    const std::int16_t inset = CurrentDocument ? GetDocumentViewState(CurrentDocument).topInset : 0;
    SetPortOrigin(SpreadOriginPair.h, Clamp16(SpreadOriginPair.v - inset));
}

void SetCurrentSpreadOrigin() {
    if (CurrentDocument) SetSpreadOrigin(CurrentDocument->currentSpread);
}

void ResetViewOrigin() {
    SpreadOriginPair = {0, 0};
    const std::int16_t inset = CurrentDocument ? GetDocumentViewState(CurrentDocument).topInset : 0;
    SetPortOrigin(0, Clamp16(-inset));
}

std::uint32_t GetCurrentSpreadOrigin() { return PackShortPoint(SpreadOriginPair.h, SpreadOriginPair.v); }

void SaveViewState(ViewStateRecord* out) {
    const GraphicsPort* port = CurrentPort();
    const std::int16_t inset = CurrentDocument ? GetDocumentViewState(CurrentDocument).topInset : 0;
    out->originH = port ? port->portRect.left : 0;
    out->originV = Clamp16((port ? port->portRect.top : 0) + inset);
    const std::uint16_t flags = CurrentDocument ? Settings().displayFlags : 0;
    out->thumbnails = (flags & kViewThumbnails) ? 1 : 0;
    out->fitInWindow = (flags & kViewFitInWindow) ? 1 : 0;
    out->viewScale = CurrentDocument ? Settings().viewScale : kFixedOne;
}

void RestoreViewState(const ViewStateRecord& state) {
    SpreadOriginPair = {state.originH, state.originV};
    const std::int16_t inset = CurrentDocument ? GetDocumentViewState(CurrentDocument).topInset : 0;
    SetPortOrigin(state.originH, Clamp16(state.originV - inset));
    if (!CurrentDocument) return;
    std::uint16_t& flags = Settings().displayFlags;
    flags = static_cast<std::uint16_t>((flags & ~(kViewThumbnails | kViewFitInWindow)) |
                                       (state.thumbnails ? kViewThumbnails : 0) |
                                       (state.fitInWindow ? kViewFitInWindow : 0));
    SetDocViewScale(state.viewScale);
}

// --- Scale ----------------------------------------------------------------------------------

void SetDocViewScale(Fixed scale) {
    if (!CurrentDocument || scale <= 0) return;
    DocumentViewState view = GetDocumentViewState(CurrentDocument);
    if (scale == Settings().viewScale && view.spreadRowHeight > 0) return;
    Settings().viewScale = scale;
    CurrentDocument->pixelScale = static_cast<std::uint32_t>(FixedDivide(scale, GetScreenRatio()));
    const Fixed rowPoints = Settings().spreadHeight;
    // 2.5 points of each row do not scale: they stay a gap of 3.5 pixels.
    const std::int64_t row = scale == kFixedOne
                                 ? (static_cast<std::int64_t>(rowPoints) + kFixedOne) >> 16
                                 : (static_cast<std::int64_t>(FixedMultiply(rowPoints - 0x28000, scale)) + 0x38000) >> 16;
    view.spreadRowHeight = static_cast<std::int16_t>(std::clamp<std::int64_t>(row, 1, 32767));
}

FixedPoint InterpolateFixedPoint(FixedPoint a, FixedPoint b, Fixed t) {
    const Fixed u = kFixedOne - t;
    return {FixedMultiply(a.v, u) + FixedMultiply(b.v, t), FixedMultiply(a.h, u) + FixedMultiply(b.h, t)};
}
