#include "model/ruler_marks.h"

#include "geometry/items/view_scale.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_handles.h"
#include "model/item_shapes.h"
#include "model/master_links.h"
#include "model/view_state.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/transform.h"

HandleHitRecord DragHandleHit{};

namespace {

// Pattern XOR: every mark drawn twice is gone again.
constexpr std::uint16_t kPenPatternXor = 10;

ShortPoint gMousePositions[kDocumentSlotCount];
bool gMousePositionsReady = false;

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
