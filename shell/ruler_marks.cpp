#include "shell/ruler_marks.h"

#include "editing/drag_feedback.h"
#include "model/item_bounds.h"
#include "model/item_region_services.h"
#include "model/item_caches.h"
#include "model/item_shapes.h"
#include "geometry/items/view_scale.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/item_handles.h"
#include "model/master_links.h"
#include "model/spread.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/message_parameters.h"
#include "platform/offscreen.h"
#include "platform/transform.h"
#include "shell/message_loop.h"
#include "shell/spread_painting.h"
#include "shell/view_state.h"

HandleHitRecord DragHandleHit{};

namespace {

// Pattern XOR: every mark drawn twice is gone again.
constexpr std::uint16_t kPenPatternXor = 10;

ShortPoint gMousePositions[kDocumentSlotCount];
bool gMousePositionsReady = false;

// The marching outline: phase 1, 3, 5 or 7 and the tick of the last step
// (on the clock the events are timed by), and the icon rectangle of the
// automatic text box. What is outlined is the document's own.
std::int16_t gMarchingPhase = 1;
std::uint64_t gMarchingTime = 0;
ShortRect gIconRect{0, 0, 0, 0};

// The off-screen paint: its buffer, the pixel map the port drew on before
// and the box it covers.
Handle gPaintBuffer = kNoHandle;
PixelMapRecord* gPaintSavedMap = nullptr;
ShortRect gPaintBox{0, 0, 0, 0};

ShortPoint& StoredMousePosition() {
    if (!gMousePositionsReady) {
        for (ShortPoint& p : gMousePositions) p = {-1, -1};
        gMousePositionsReady = true;
    }
    static ShortPoint none{-1, -1};
    const std::int16_t slot = CurrentDocumentSlot;
    return slot >= 0 && slot < kDocumentSlotCount ? gMousePositions[slot] : none;
}

std::int16_t MarkLength() { return static_cast<std::int16_t>(GetRulerWidth() - 2); }

void SetXorGreyPen() {
    ResetPen();
    SetPenPattern(StandardPatternBits(StandardPattern::Grey));
    SetPenSize(1, 1);
    SetPenMode(kPenPatternXor);
}

// A mark in the horizontal ruler at h and one in the vertical ruler at v,
// in port coordinates whose window top-left is the port rectangle's.
void HorizontalRulerMark(std::int16_t h, const ShortRect& view) {
    const GraphicsPort* port = CurrentPort();
    if (!port || h < view.left || h >= view.right) return;
    MovePenTo(h, port->portRect.top);
    DrawLineBy(0, MarkLength());
}

void VerticalRulerMark(std::int16_t v, const ShortRect& view) {
    const GraphicsPort* port = CurrentPort();
    if (!port || v < view.top || v >= view.bottom) return;
    MovePenTo(port->portRect.left, v);
    DrawLineBy(MarkLength(), 0);
}

void RectRulerMarks(const ShortRect& r, const ShortRect& view) {
    HorizontalRulerMark(r.left, view);
    HorizontalRulerMark(r.right, view);
    VerticalRulerMark(r.top, view);
    VerticalRulerMark(r.bottom, view);
}

ShortPoint RoundToPixel(FixedPoint p) {
    return {static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
}

}  // namespace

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

sys::DrawObject GetRulerRegion() {
    ShortRect whole{0, 0, 0, 0};
    if (CurrentDocument) {
        std::uint16_t& flags = CurrentDocument->settings.displayFlags;
        const std::uint16_t saved = flags;
        flags = static_cast<std::uint16_t>(flags & ~kViewRulersShown);
        GetDocViewRect(&whole);
        flags = saved;
    }
    sys::DrawObject a = sys::NewRectRegion(ToDrawRect(whole));
    const std::int16_t w = GetRulerWidth();
    sys::DrawObject b = sys::NewRectRegion(whole.left, whole.top, whole.left + w, whole.top + w);
    sys::DrawObject result = sys::NewRectRegion(0, 0, 0, 0);
    if (sys::CombineRegions(result, a, b, sys::kCombineDiff) == sys::kRegionError) {
        sys::DeleteDrawingObject(result);
        sys::DeleteDrawingObject(b);
        return a;
    }
    sys::DeleteDrawingObject(a);
    sys::DeleteDrawingObject(b);
    return result;
}

ShortPoint GetRulerMousePosition() { return StoredMousePosition(); }

void ForgetRulerMousePosition() { StoredMousePosition() = {-1, -1}; }

void DrawRulerMouseMarks(std::int16_t mode, FixedPoint documentPoint) {
    if (!CurrentDocument || !CurrentPort()) return;
    ShortPoint& stored = StoredMousePosition();
    ViewStateRecord state;
    SaveViewState(&state);
    if (mode == kRulerMarksRemove && stored.h == -1) return;
    if (mode == kRulerMarksMove) {
        if (CurrentDocument->settings.displayFlags & kViewThumbnails) return;
        ShortPoint p = RoundToPixel(ScalePointToView(documentPoint.v, documentPoint.h));
        PortPointToScreen(&p);
        const sys::Point client = sys::ScreenToClient(CurrentPort()->window, sys::Point{p.h, p.v});
        const ShortPoint at{static_cast<std::int16_t>(client.x), static_cast<std::int16_t>(client.y)};
        if (at == stored) return;
        DrawRulerMouseMarks(kRulerMarksRemove, documentPoint);
        stored = at;
    }
    PenState pen;
    GetPenState(&pen);
    if (AreRulersShown() && stored.h != -1) {
        ResetViewOrigin();
        SetXorGreyPen();
        const GraphicsPort* port = CurrentPort();
        const std::int16_t top = port->portRect.top, left = port->portRect.left;
        MovePenTo(static_cast<std::int16_t>(left + stored.h), top);
        DrawLineBy(0, MarkLength());
        MovePenTo(left, static_cast<std::int16_t>(top + stored.v));
        DrawLineBy(MarkLength(), 0);
    }
    if (mode == kRulerMarksRemove) stored = {-1, -1};
    RestoreViewState(state);
    SetPenState(&pen);
}

void DrawRulerItemMarks() {
    ItemRecord* item = ToolScratchItem;
    if (!item || !AreRulersShown() || !CurrentPort()) return;
    PenState pen;
    GetPenState(&pen);
    SetXorGreyPen();
    ShortRect view;
    GetDocViewRect(&view);
    if (!ShapeInMask(item->shape, kStraightLineMask)) {
        if (DragHandleHit.kind < 2) {
            ShortRect r;
            GetItemScreenRect(item, &r, false, 0);
            RectRulerMarks(r, view);
            if (!IsItemTransformed(item) && !ShapeInMask(item->shape, kLineShapeMask) && GetFramePixelWidth(item) >= 1) {
                ShortRect inside;
                GetBoxContentScreenRect(item, &inside, false);
                RectRulerMarks(inside, view);
            }
        } else if (DragHandleHit.parameter < 0) {
            // A path point: one mark in each ruler where it lies.
            const HandleHit hit{item, DragHandleHit.path, DragHandleHit.subPath, DragHandleHit.pointIndex,
                                static_cast<std::int8_t>(DragHandleHit.part), static_cast<std::int8_t>(DragHandleHit.kind)};
            const FixedPoint point = GetItemHandlePoint(hit);
            HorizontalRulerMark(static_cast<std::int16_t>(MapFixedToView(point.h) - 1), view);
            VerticalRulerMark(static_cast<std::int16_t>(MapFixedToView(point.v) - 1), view);
        }
    } else {
        // A turned line's ends lie where its transform takes them.
        const TransformRecord* transform = IsItemTransformed(item) ? GetItemTransform(item) : nullptr;
        auto end = [&](const FixedPoint& p) {
            const FixedPoint at = transform ? TransformPoint(p.v, p.h, transform) : p;
            return RoundToPixel(ScalePointToView(at.v, at.h));
        };
        const ShortPoint a = end(item->geometry.ends[0]);
        const ShortPoint b = end(item->geometry.ends[1]);
        HorizontalRulerMark(a.h, view);
        if (b.h != a.h) HorizontalRulerMark(b.h, view);
        VerticalRulerMark(a.v, view);
        if (b.v != a.v) VerticalRulerMark(b.v, view);
    }
    SetPenState(&pen);
}

void SetMarchingOutlineTarget(ItemRecord* item, std::int16_t page, std::int16_t spread, const ShortRect& iconRect) {
    gIconRect = iconRect;
    if (!CurrentDocument) return;
    CurrentDocument->outlinedItem = RefOf(item);
    CurrentDocument->outlinedPage = page;
    CurrentDocument->outlinedSpread = spread;
}

std::int16_t GetMarchingPhase() { return gMarchingPhase; }

ItemRecord* GetMarchingOutlineItem() { return CurrentDocument ? ItemAt(CurrentDocument->outlinedItem) : nullptr; }

std::int16_t GetMarchingOutlinePage() { return CurrentDocument ? CurrentDocument->outlinedPage : 0; }

std::int16_t GetMarchingOutlineSpread() { return CurrentDocument ? CurrentDocument->outlinedSpread : 0; }

void DrawMarchingOutline(bool draw, bool animate, ItemRecord* item) {
    if (!CurrentDocument) return;
    if (animate) {
        const std::uint64_t now = TicksNow64();
        if (now >= gMarchingTime && now - gMarchingTime < 2) return;
        gMarchingPhase = static_cast<std::int16_t>(gMarchingPhase + 2 > 7 ? 1 : gMarchingPhase + 2);
        gMarchingTime = now;
    } else if (draw) {
        gMarchingPhase = 1;
        gMarchingTime = 0;
    }
    // The icon rectangle sits at the outlined page's place on its spread.
    ShortRect icon = gIconRect;
    if (!item) {
        const DocumentSettings& s = CurrentDocument->settings;
        SpreadRecord* spread = GetSpreadByIndex(CurrentDocument->outlinedSpread);
        FixedRect bounds{};
        if (spread) bounds = spread->geometry.box;
        const Fixed scale = s.viewScale;
        const Fixed left = FixedMultiply(s.pageSize[0], IntToFixed(CurrentDocument->outlinedPage)) + bounds.left;
        auto px = [scale](Fixed c) { return static_cast<std::int16_t>(FixedRoundToInt(FixedMultiply(c, scale))); };
        icon = {px(IntToFixed(gIconRect.left) + left), px(IntToFixed(gIconRect.top) + bounds.top),
                px(IntToFixed(gIconRect.right) + left), px(IntToFixed(gIconRect.bottom) + bounds.top)};
    }
    PenState pen;
    GetPenState(&pen);
    ResetPen();
    const std::int16_t spread = item ? GetItemSpreadIndex(item) : CurrentDocument->outlinedSpread;
    if (!draw && !animate) {
        CurrentDocument->documentFlags = static_cast<std::uint16_t>(CurrentDocument->documentFlags & ~kWindowFlagMarchingOutline);
        if (!item) {
            SetSpreadOrigin(spread);
            InvalidatePortRect(icon);
        } else if (IsSpreadInView(spread)) {
            SetSpreadOrigin(spread);
            // The current item's handles stay on top of its outline.
            auto marks = item == CurrentItem ? GetItemRegionServices().drawSelectionMarks : nullptr;
            if (marks) marks(0, false);
            DrawItemOutline(IsInSameTextChain(item, CurrentItem), item);
            if (marks) marks(0, true);
        }
    } else {
        CurrentDocument->documentFlags = static_cast<std::uint16_t>(CurrentDocument->documentFlags | kWindowFlagMarchingOutline);
        SetPenPatternResource(static_cast<std::int16_t>(kMarchingPatternBase + gMarchingPhase));
        if (IsSpreadInView(spread)) {
            SetSpreadOrigin(spread);
            sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
            GetClipRegion(clip);
            ShapeRegion area = MakeDrawRectShape(kWantSystemRegion);
            if (ShapeRegionKind(area) == kShapeRegionSystem) {
                sys::CombineRegions(area.handle, area.handle, clip, sys::kCombineAnd);
                SetClipRegion(area.handle);
            }
            if (!item) FrameShortRect(icon);
            else DrawItemShape(0, item, -kFixedOne);
            SetClipRegion(clip);
            sys::DeleteDrawingObject(clip);
            DisposeShapeRegion(&area);
        }
    }
    SetPenState(&pen);
}

void RedrawDragFeedback() {
    if ((DragFeedbackState != 1 && DragFeedbackState != 2) || !CurrentPort()) return;
    PenState pen;
    GetPenState(&pen);
    sys::DrawObject saved = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(saved);
    sys::DrawObject area = sys::NewRectRegion(0, 0, 0, 0);
    ShapeRegion drawable = MakeDrawRectShape(kWantSystemRegion);
    if (ShapeRegionKind(drawable) == kShapeRegionSystem) sys::CombineRegions(area, drawable.handle, saved, sys::kCombineAnd);
    DisposeShapeRegion(&drawable);
    SetClipRegion(area);
    sys::DrawObject rulers = GetRulerRegion();
    sys::CombineRegions(rulers, rulers, saved, sys::kCombineAnd);
    DrawDragFeedback(area, rulers, DragFeedbackImage);
    SetClipRegion(saved);
    sys::DeleteDrawingObject(area);
    sys::DeleteDrawingObject(rulers);
    sys::DeleteDrawingObject(saved);
    SetPenState(&pen);
}

bool BeginOffscreenPaint(std::int16_t mode) {
    GraphicsPort* port = CurrentPort();
    if (!port) return gPaintBuffer == kNoHandle && mode != 0;
    if (mode == 0) {
        sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
        GetClipRegion(clip);
        sys::DrawRect box{};
        const bool empty = IsRegionEmpty(clip);
        sys::GetRegionBounds(clip, &box);
        sys::DeleteDrawingObject(clip);
        if (empty || gPaintBuffer != kNoHandle) return false;
        gPaintBox = {static_cast<std::int16_t>(box.left), static_cast<std::int16_t>(box.top),
                     static_cast<std::int16_t>(box.right), static_cast<std::int16_t>(box.bottom)};
        gPaintBuffer = NewOffscreenBuffer(kFormatMarked, PackPoint(gPaintBox.left, gPaintBox.top),
                                          PackPoint(gPaintBox.right, gPaintBox.bottom), 2, kNoHandle, false, 0, nullptr);
        if (gPaintBuffer == kNoHandle) return false;
        gPaintSavedMap = port->pixelMap;
        SetPortPixelMap(LockOffscreenBuffer(gPaintBuffer));
        ClipToShortRect(gPaintBox);
        EraseShortRect(gPaintBox);
        return true;
    }
    if (gPaintBuffer == kNoHandle) return true;
    PixelMapRecord* map = DerefHandleAs<PixelMapRecord>(gPaintBuffer);
    SetPortPixelMap(gPaintSavedMap);
    if (mode == 1 && map->systemBitmap) {
        // The buffer's pixels reach the window in one copy.
        sys::DeviceContext source = sys::NewMemoryContext(port->dc);
        const sys::DrawObject previous = sys::SelectDrawingObject(source, map->systemBitmap);
        sys::TransferBlock(port->dc, gPaintBox.left, gPaintBox.top, gPaintBox.right - gPaintBox.left,
                           gPaintBox.bottom - gPaintBox.top, source, 0, 0, sys::kRopSourceCopy);
        sys::SelectDrawingObject(source, previous);
        sys::DeleteContext(source);
    }
    ClipToShortRect(port->portRect);
    UnlockOffscreenBuffer(gPaintBuffer);
    DisposeOffscreenBuffer(gPaintBuffer);
    gPaintBuffer = kNoHandle;
    gPaintSavedMap = nullptr;
    return true;
}
