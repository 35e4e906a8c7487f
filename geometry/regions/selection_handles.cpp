#include "geometry/regions/item_regions.h"

#include <algorithm>

#include "geometry/items/item_bounds.h"
#include "geometry/items/item_caches.h"
#include "geometry/items/item_outline.h"
#include "geometry/items/item_services.h"
#include "geometry/regions/item_regions_internal.h"
#include "model/item_handles.h"
#include "platform/graphics_port.h"

using namespace item_regions;

void GetHandleScreenRect(const HandleHitRecord* hit, std::int16_t size, ShortRect* out) {
    if (!hit || !out) return;
    ItemRecord* item = ItemAt(hit->item);
    if (!item) return;
    FixedPoint p;
    if (hit->kind != 1 || IsLineShape(item)) {
        const HandleHit h{item, hit->path, hit->subPath, hit->pointIndex, std::int8_t(hit->part),
                          std::int8_t(hit->kind)};
        p = GetItemHandlePoint(h);
    } else {
        const Fixed scale = ItemViewScale();
        Fixed o = kFixedOne;
        if (const TextBoxRecord* text = AsTextBox(item)) {
            Fixed t = text->frameWidth;
            if (text->shape == kShapeRectangle) {
                t += std::max({text->textInsets[0], text->textInsets[1], text->textInsets[2], text->textInsets[3]});
                t = std::max<Fixed>(t, 0);
            } else {
                t += text->textInsets[0];
            }
            if (scale != kFixedOne) t = FixedMultiply(t, scale);
            if (IsItemTransformed(item)) t -= kFixedOne;
            if (t < kFixedOne) o = 2 * kFixedOne;
        }
        if (scale != kFixedOne) o = FixedDivide(o, scale);
        FixedRect r;
        GetItemShapeRect(item, &r, false);
        const int n = hit->pointIndex;
        p.v = n <= 3 ? r.top - o : n <= 5 ? r.top + (r.bottom - r.top) / 2 : r.bottom + o;
        const int m = (n < 5 ? n - 1 : n) % 3;
        p.h = m == 0 ? r.left - o : m == 1 ? r.left + (r.right - r.left) / 2 : r.right + o;
        if (IsItemTransformed(item)) p = TransformPoint(p.v, p.h, GetItemTransform(item));
    }
    const std::int16_t h = ItemCoordToView(p.h), v = ItemCoordToView(p.v);
    out->left = std::int16_t(h - 2 - size);
    out->top = std::int16_t(v - 2 - size);
    out->right = std::int16_t(out->left + 2 * size + 4);
    out->bottom = std::int16_t(out->top + 2 * size + 4);
}

void DrawHandle(const HandleHitRecord* hit) {
    if (!hit) return;
    ItemRecord* item = ItemAt(hit->item);
    if (!item) return;
    if (hit->kind > 1 && hit->path) {
        const SubPathRecord* sp = PathSubPath(hit->path, hit->subPath);
        if (!sp) return;
        if (ShapeInMask(item->shape, kOwnPathShapeMask) && (item->itemFlags & kItemAsDrawn)) {
            std::int32_t anchors = SubPathAnchorCount(sp);
            if ((PathData(hit->path)->flags & kPathClosed) && IsSubPathClosed(sp)) --anchors;
            if (hit->pointIndex < anchors) return;
        }
    }
    ShortRect r;
    GetHandleScreenRect(hit, 0, &r);
    FixedRect drawable;
    if (GetItemGeometryHooks().docDrawRect && GetItemGeometryHooks().docDrawRect(&drawable)) {
        ShortRect view;
        ItemRectToView(drawable, &view);
        if (!IntersectShortRects(r, view, &r)) return;
    }
    ShortRect spread;
    GetFirstSpreadScreenRect(&spread);
    if (spread.right > spread.left && !IntersectShortRects(r, spread, &r)) return;
    PaintShortRect(r);
}
