#include "shell/spread_drawing.h"

#include <algorithm>
#include <vector>

#include "geometry/items/item_bounds.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "shell/model_services_shell.h"
#include "shell/preference_records.h"
#include "system/window/messages.h"

namespace {

constexpr sys::ColorRef kWhite = sys::MakeColorRef(255, 255, 255);
constexpr sys::ColorRef kBlack = sys::MakeColorRef(0, 0, 0);
constexpr sys::ColorRef kShadowGrey = sys::MakeColorRef(128, 128, 128);
constexpr sys::ColorRef kPasteboard = sys::MakeColorRef(255, 255, 255);
// The ruler mouse marks' XOR colour.
constexpr sys::ColorRef kMarkGrey = sys::MakeColorRef(128, 128, 128);
constexpr int kMarginGuideColour = 6;  // of the application preferences' colours
constexpr std::uint16_t kGuidesInFront = 0x0008;  // of the first preference word

DocumentViewState gViews[kDocumentSlotCount + 1];
struct RulerMark {
    sys::Point at{-1, -1};  // x -1: none shown
};
RulerMark gRulerMarks[kDocumentSlotCount + 1];

DocumentSettings& Settings() { return CurrentDocument->settings; }

sys::ColorRef PreferenceColourRef(int index, sys::ColorRef fallback) {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    if (!preferences) return fallback;
    const PreferenceColour& c = preferences->colours[index];
    return sys::MakeColorRef(static_cast<std::uint8_t>(c.red >> 8), static_cast<std::uint8_t>(c.green >> 8),
                             static_cast<std::uint8_t>(c.blue >> 8));
}

int RulerWidth() { return sys::GetSystemMetric(sys::kMetricMenuHeight); }

bool RulersShown() { return CurrentDocument && (Settings().displayFlags & kViewRulersShown) != 0; }

// Spread points to pixels of the spread being drawn.
int ToPixelsH(Fixed h) { return GetDocumentViewState().spreadOrigin.x + (FixedMultiply(h, GetDocumentViewState().viewScale) >> 16); }
int ToPixelsV(Fixed v) { return GetDocumentViewState().spreadOrigin.y + (FixedMultiply(v, GetDocumentViewState().viewScale) >> 16); }
sys::DrawRect ToPixels(const FixedRect& r) { return {ToPixelsH(r.left), ToPixelsV(r.top), ToPixelsH(r.right), ToPixelsV(r.bottom)}; }

void Fill(sys::DeviceContext dc, const sys::DrawRect& rect, sys::ColorRef colour) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    sys::DrawObject brush = sys::NewSolidBrush(colour);
    sys::FillRectWithBrush(dc, rect, brush);
    sys::DeleteDrawingObject(brush);
}

void Frame(sys::DeviceContext dc, const sys::DrawRect& rect, sys::ColorRef colour) {
    sys::DrawObject brush = sys::NewSolidBrush(colour);
    sys::FrameRectWithBrush(dc, rect, brush);
    sys::DeleteDrawingObject(brush);
}

void Line(sys::DeviceContext dc, int x0, int y0, int x1, int y1, sys::ColorRef colour) {
    sys::DrawObject pen = sys::NewPen(sys::kPenSolid, 1, colour);
    sys::DrawObject old = sys::SelectDrawingObject(dc, pen);
    sys::MoveTo(dc, x0, y0);
    sys::LineTo(dc, x1, y1);
    sys::SelectDrawingObject(dc, old);
    sys::DeleteDrawingObject(pen);
}

// A page's pixel rectangle, its right and bottom edges included.
sys::DrawRect PageRect(const PageEntry* page) {
    sys::DrawRect r = ToPixels(page->rect);
    r.right++;
    r.bottom++;
    return r;
}

void FramePages(sys::DeviceContext dc, SpreadRecord* spread) {
    for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) Frame(dc, PageRect(GetPageEntry(spread, i)), kBlack);
}

// A bottom shadow under every page; the right-most page's goes on up its
// right edge.
void DrawPageShadows(sys::DeviceContext dc, SpreadRecord* spread) {
    constexpr int kShadow = 3;
    const std::int32_t count = CountSpreadPages(spread);
    for (std::int32_t i = 0; i < count; i++) {
        const sys::DrawRect page = PageRect(GetPageEntry(spread, i));
        Fill(dc, {page.left + kShadow, page.bottom, page.right + kShadow, page.bottom + kShadow}, kShadowGrey);
        if (i == count - 1) Fill(dc, {page.right, page.top + kShadow, page.right + kShadow, page.bottom}, kShadowGrey);
    }
}

// Margin and column guides of each page; the margins are kept half a point
// beyond what was entered.
void DrawPageGuides(sys::DeviceContext dc, SpreadRecord* spread) {
    constexpr Fixed kHalfPoint = kFixedHalf;
    const sys::ColorRef colour = PreferenceColourRef(kMarginGuideColour, sys::MakeColorRef(0, 0, 255));
    const bool facing = (Settings().layoutFlags & kLayoutFacingPages) != 0;
    for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
        const PageEntry* page = GetPageEntry(spread, i);
        const bool leftPage = facing && PageColumn(page->rect.left) < Settings().facing;
        const Fixed inside = page->insideMargin - kHalfPoint, outside = page->outsideMargin - kHalfPoint;
        FixedRect live{page->rect.top + page->topMargin - kHalfPoint, page->rect.left + (leftPage ? outside : inside),
                       page->rect.bottom - (page->bottomMargin - kHalfPoint),
                       page->rect.right - (leftPage ? inside : outside)};
        if (live.right <= live.left || live.bottom <= live.top) continue;
        Frame(dc, ToPixels(live), colour);
        const int columns = std::max<int>(1, page->columns);
        const Fixed columnWidth = (live.right - live.left - (columns - 1) * page->gutter) / columns;
        for (int c = 1; c < columns; c++) {
            const Fixed right = live.left + c * columnWidth + (c - 1) * page->gutter;
            const Fixed left = right + page->gutter;
            for (Fixed x : {right, left}) {
                const int px = ToPixelsH(x);
                Line(dc, px, ToPixelsV(live.top), px, ToPixelsV(live.bottom), colour);
            }
        }
    }
}

// Items stand in for their drawing by their bounds: the box is filled
// (opaque) and outlined while guides are shown.
void DrawItemBox(sys::DeviceContext dc, ItemRecord* item, bool guides) {
    if (!IsItemShown(item)) return;
    FixedRect bounds;
    GetItemBounds(item, &bounds, false, 0);
    sys::DrawRect r = ToPixels(bounds);
    r.right++;
    r.bottom++;
    const bool line = item->shape == kShapeLine || item->shape == kShapeOrthogonalLine;
    if (line) {
        Line(dc, r.left, r.top, r.right - 1, r.bottom - 1, kBlack);
        return;
    }
    Fill(dc, r, kWhite);
    if (guides) Frame(dc, r, kShadowGrey);
}

}  // namespace

DocumentViewState& GetDocumentViewState() {
    const std::int16_t slot = CurrentDocumentSlot;
    return gViews[slot >= 0 && slot < kDocumentSlotCount ? slot : kDocumentSlotCount];
}

void ResetDocumentViewState() {
    GetDocumentViewState() = DocumentViewState{};
    const std::int16_t slot = CurrentDocumentSlot;
    gRulerMarks[slot >= 0 && slot < kDocumentSlotCount ? slot : kDocumentSlotCount] = RulerMark{};
}

Fixed GetScreenRatio() { return GetScreenPixelsPerPoint(); }

void SetDocViewScale(Fixed scale) {
    DocumentViewState& view = GetDocumentViewState();
    if (scale == view.viewScale || scale <= 0) return;
    view.viewScale = scale;
    view.displayScale = FixedDivide(scale, GetScreenRatio());
    const Fixed rowPoints = CurrentDocument ? Settings().spreadHeight : 0;
    // 2.5 points of each row do not scale: a gap of 3.5 pixels at every scale.
    view.rowHeight = scale == kFixedOne ? (rowPoints + kFixedOne) >> 16
                                        : (FixedMultiply(rowPoints - 0x28000, scale) + 0x38000) >> 16;
    if (view.rowHeight < 1) view.rowHeight = 1;
}

sys::Rect GetDocViewRect(sys::WindowHandle window) {
    sys::Rect r = sys::GetClientRect(window);
    if (OutputDestination != 0 || CurrentDocumentSlot == kClipboardDocumentSlot) return r;
    r.bottom -= sys::GetSystemMetric(sys::kMetricHScrollHeight);
    r.right -= sys::GetSystemMetric(sys::kMetricVScrollWidth);
    r.top += GetDocumentViewState().topInset;
    if (RulersShown()) {
        r.top += RulerWidth();
        r.left += RulerWidth();
    }
    return r;
}

void UpdateVisibleSpreads(sys::WindowHandle window) {
    DocumentViewState& view = GetDocumentViewState();
    if (!CurrentDocument) return;
    if (CurrentDocument->masterView) {
        view.firstVisibleSpread = view.lastVisibleSpread = static_cast<std::int16_t>(CurrentDocument->shownMasterPage);
        return;
    }
    const std::int16_t count = CountViewSpreads();
    if (count <= 0 || view.rowHeight <= 0) {
        view.firstVisibleSpread = 1;
        view.lastVisibleSpread = 0;
        return;
    }
    const sys::Rect r = GetDocViewRect(window);
    const std::int32_t position = CurrentDocument->scrollV;
    view.firstVisibleSpread = static_cast<std::int16_t>(std::min<std::int32_t>(position / view.rowHeight + 1, count));
    view.lastVisibleSpread = static_cast<std::int16_t>(
        std::min<std::int32_t>((position - r.top + r.bottom - 1) / view.rowHeight + 1, count));
}

sys::Point GetSpreadOrigin(sys::WindowHandle, std::int16_t spread) {
    const DocumentViewState& view = GetDocumentViewState();
    std::int32_t h = -CurrentDocument->scrollH, v = -CurrentDocument->scrollV;
    if (RulersShown()) {
        h += RulerWidth();
        v += RulerWidth();
    }
    if (!CurrentDocument->masterView) v += (spread - 1) * view.rowHeight;
    if (spread > CountViewSpreads()) h = 0;
    if (v < kFarSpreadOrigin || v > -kFarSpreadOrigin) v = kFarSpreadOrigin;
    return {h, v + view.topInset};
}

void DrawSpread(sys::DeviceContext dc, sys::WindowHandle window, std::int16_t index) {
    SpreadRecord* spread = GetSpreadByIndex(index);
    if (!spread) return;
    DocumentViewState& view = GetDocumentViewState();
    view.spreadOrigin = GetSpreadOrigin(window, index);
    const bool guides = (Settings().displayFlags & kViewGuidesShown) != 0;

    // The pasteboard: the spread's rectangle grown by a pixel, in the shadow colour.
    FixedRect bounds;
    GetItemBounds(spread, &bounds, false, 0);
    sys::DrawRect board = ToPixels(bounds);
    board.left--;
    board.top--;
    board.right += 2;
    board.bottom += 2;
    Fill(dc, {board.left + 1, board.top + 1, board.right - 1, board.bottom - 1}, kPasteboard);
    Frame(dc, board, kShadowGrey);

    // Pages, then the items from the back-most to the front-most, so that
    // every box hides what lies behind it.
    for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
        sys::DrawRect page = PageRect(GetPageEntry(spread, i));
        Fill(dc, page, kWhite);
    }
    if (CurrentDocumentSlot != kClipboardDocumentSlot) DrawPageShadows(dc, spread);
    FramePages(dc, spread);
    const bool guidesInFront = (Settings().preferenceFlags & kGuidesInFront) != 0;
    if (guides && !guidesInFront) DrawPageGuides(dc, spread);
    std::vector<ItemRecord*> items;
    for (ItemRecord* item = GetSpreadFirstItem(index, true); item; item = GetNextItem(item, true)) items.push_back(item);
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (CheckDrawingInterrupt()) return;
        DrawItemBox(dc, *item, guides);
    }
    if (guides && guidesInFront) DrawPageGuides(dc, spread);
}

bool CheckDrawingInterrupt() {
    if (DrawingInterrupted) return true;
    sys::QueuedMessage waiting;
    if (sys::PeekWindowMessage(&waiting, 0, sys::kMessageKeyDown, sys::kMessageKeyDown, sys::kPeekNoRemove) ||
        sys::PeekWindowMessage(&waiting, 0, sys::kMessageLeftButtonDown, sys::kMessageLeftButtonDown,
                               sys::kPeekNoRemove))
        DrawingInterrupted = true;
    return DrawingInterrupted;
}

sys::LResult PaintDocumentWindow(sys::WindowHandle window) {
    sys::PaintInfo info;
    sys::BeginPaint(window, &info);
    const auto dc = static_cast<sys::DeviceContext>(info.deviceContext);
    const sys::Rect box = info.paint;
    const int width = box.right - box.left, height = box.bottom - box.top;
    if (dc == 0 || width <= 0 || height <= 0 || !CurrentDocument) {
        sys::EndPaint(window, info);
        return 0;
    }
    if (Settings().viewScale > 0) SetDocViewScale(Settings().viewScale);

    // Drawn off the screen, so that an interrupted paint shows nothing half done.
    sys::DeviceContext target = sys::NewMemoryContext(dc);
    sys::DrawObject bitmap = target ? sys::NewCompatibleBitmap(dc, width, height) : 0;
    sys::DrawObject oldBitmap = bitmap ? sys::SelectDrawingObject(target, bitmap) : 0;
    const bool offscreen = bitmap != 0;
    if (!offscreen) {
        if (target) sys::DeleteContext(target);
        target = dc;
    } else {
        sys::SetWindowOrigin(target, box.left, box.top);
    }
    DrawingInterrupted = false;

    const sys::Rect client = sys::GetClientRect(window);
    Fill(target, {box.left, box.top, box.right, box.bottom}, kWhite);
    if (RulersShown()) {
        const int ruler = RulerWidth();
        Line(target, 0, ruler - 1, client.right, ruler - 1, kBlack);
        Line(target, ruler - 1, 0, ruler - 1, client.bottom, kBlack);
    }
    const sys::Rect viewRect = GetDocViewRect(window);
    const int saved = sys::SaveContext(target);
    sys::IntersectClipRect(target, viewRect.left, viewRect.top, viewRect.right, viewRect.bottom);
    UpdateVisibleSpreads(window);
    const DocumentViewState& view = GetDocumentViewState();
    for (std::int16_t spread = view.firstVisibleSpread; spread <= view.lastVisibleSpread; spread++) {
        DrawSpread(target, window, spread);
        if (CheckDrawingInterrupt()) break;
    }
    sys::RestoreContext(target, saved);

    const bool interrupted = DrawingInterrupted;
    if (offscreen) {
        if (!interrupted) sys::TransferBlock(dc, box.left, box.top, width, height, target, box.left, box.top, sys::kRopSourceCopy);
        sys::SelectDrawingObject(target, oldBitmap);
        sys::DeleteDrawingObject(bitmap);
        sys::DeleteContext(target);
    }
    sys::EndPaint(window, info);
    // The marks are part of what the rulers show.
    if (!interrupted) DrawRulerMouseMarks(window, 1, {});
    // What the user interrupted is painted again once the input is handled.
    if (interrupted) sys::InvalidateWindowRect(window, &box, false);
    sys::Rect left{};
    return sys::GetUpdateRect(window, &left, false) ? 1 : 0;
}

bool IsItemLocked(const ItemRecord* item) { return item && (item->flags & kItemFlagLocked) != 0; }

bool IsInSameTextChain(const ItemRecord* box, const ItemRecord* other) {
    if (!box || !other || box->kind != kItemTextBox || other->kind != kItemTextBox) return false;
    if (box == other) return true;
    // A chain is finite, but a damaged one may loop: stop once every box could have been seen.
    constexpr int kLongestChain = 1 << 16;
    const auto* start = static_cast<const TextBoxRecord*>(box);
    int steps = 0;
    for (auto* b = static_cast<const TextBoxRecord*>(ItemAt(start->nextBox)); b && steps < kLongestChain;
         b = static_cast<const TextBoxRecord*>(ItemAt(b->nextBox)), steps++)
        if (b == other) return true;
    steps = 0;
    for (auto* b = static_cast<const TextBoxRecord*>(ItemAt(start->previousBox)); b && steps < kLongestChain;
         b = static_cast<const TextBoxRecord*>(ItemAt(b->previousBox)), steps++)
        if (b == other) return true;
    return false;
}

void DrawRulerMouseMarks(sys::WindowHandle window, std::int16_t mode, sys::Point point) {
    const std::int16_t slot = CurrentDocumentSlot;
    if (slot < 0 || slot > kDocumentSlotCount || !CurrentDocument) return;
    sys::Point& stored = gRulerMarks[slot].at;
    if (mode == 0 && stored.x < 0) return;
    if (mode == 2) {
        if ((Settings().displayFlags & kViewThumbnails) != 0) return;
        if (stored.x >= 0 && stored.x == point.x && stored.y == point.y) return;
        DrawRulerMouseMarks(window, 0, {});
        stored = point;
    }
    if (RulersShown() && stored.x >= 0) {
        const std::uintptr_t dc = sys::GetWindowDeviceContext(window);
        if (dc != 0) {
            const auto context = static_cast<sys::DeviceContext>(dc);
            const int length = RulerWidth() - 2;
            sys::DrawObject pen = sys::NewPen(sys::kPenSolid, 1, kMarkGrey);
            sys::DrawObject old = sys::SelectDrawingObject(context, pen);
            const int oldMode = sys::SetRop2(context, sys::kRop2XorPen);
            sys::MoveTo(context, stored.x, 0);
            sys::LineTo(context, stored.x, length);
            sys::MoveTo(context, 0, stored.y);
            sys::LineTo(context, length, stored.y);
            sys::SetRop2(context, oldMode);
            sys::SelectDrawingObject(context, old);
            sys::DeleteDrawingObject(pen);
            sys::ReleaseWindowDeviceContext(window, dc);
        }
    }
    if (mode == 0) stored = {-1, -1};
}
