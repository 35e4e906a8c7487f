#include "editing/seam_edit_points.h"

#include "editing/track_record.h"
#include "model/geometry_snapshot.h"

#include "geometry/items/fixed_geometry.h"
#include "geometry/items/item_caches.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/group.h"

#include <cstring>

ShapeRegion GetItemUpdateRegion(ItemRecord* item) { return TakeWrapArea(item); }

void RedrawChangedItem(ItemRecord* item, std::uint16_t flags, ShapeRegion* oldArea, bool recompose) {
    if (!item) {
        if (oldArea) DisposeShapeRegion(oldArea);
        return;
    }
    InvalidateItem(item, flags, recompose && AsTextBox(item) != nullptr);
    if (oldArea) InvalidateItemAndWrap(item, oldArea);
}

namespace {

void Extend(FixedRect* r, FixedPoint p) {
    if (r->top > r->bottom || r->left > r->right) {
        *r = {p.v, p.h, p.v, p.h};
        return;
    }
    if (p.v < r->top) r->top = p.v;
    if (p.v > r->bottom) r->bottom = p.v;
    if (p.h < r->left) r->left = p.h;
    if (p.h > r->right) r->right = p.h;
}

FixedPoint Through(FixedPoint p, const TransformRecord* transform) {
    return transform ? TransformPoint(p.v, p.h, transform) : p;
}

}  // namespace

FixedRect* GetPathBoundsTransformed(FixedRect* out, Handle path, const TransformRecord* transform) {
    *out = kEmptyFixedRect;
    if (path == kNoHandle || !PathData(path)) return out;
    if (transform && transform->kind == 0) transform = nullptr;
    FixedRect b;
    if (PathData(path)->flags & kPathBoundsValid) b = PathData(path)->bounds;
    else GetPathHullBounds(path, &b);
    if (transform) {
        const FixedPoint corners[4] = {{b.top, b.left}, {b.top, b.right}, {b.bottom, b.right}, {b.bottom, b.left}};
        for (const FixedPoint& c : corners) Extend(out, Through(c, transform));
    } else {
        *out = b;
    }
    if (PathData(path)->flags & kPathHasSelection) {
        for (std::int16_t s = 0; s < PathData(path)->subPathCount; s++) {
            const SubPathRecord* sub = PathSubPath(path, s);
            if (!IsBezierSubPath(sub) || !(sub->flags & kSubPathHasFlags)) continue;
            const std::int32_t n = CountDistinctAnchors(path, s);
            for (std::int16_t i = 0; i < n; i++) {
                if (!(PathGetPointFlags(path, s, i) & kSelectedPointFlag)) continue;
                Extend(out, Through(PathGetControlBefore(path, s, i), transform));
                Extend(out, Through(PathGetControlAfter(path, s, i), transform));
            }
        }
    }
    const Fixed scale = CurrentDocument ? CurrentDocument->settings.viewScale : kFixedOne;
    const Fixed grow = scale <= kFixedOne ? 5 * kFixedOne : FixedRoundToInt(5 * scale) * kFixedOne;
    if (out->top <= out->bottom && out->left <= out->right) InsetFixedRect(*out, -grow, -grow);
    return out;
}

void DiscardRunaroundPath(ItemRecord* item) {
    if (!item) return;
    DisposePathAndClear(&item->runaroundPath);
    FreeRunaroundCache(item);
}

bool PlaceNewItem(ItemRecord* scratch, ItemRecord* current) {
    (void)current;
    if (!scratch || !CurrentDocument) return false;
    ItemRecord* spread = ItemAt(scratch->spread);
    if (!spread) return false;
    ItemRecord* item = AllocItemRecord(scratch->kind, true);
    if (!item) return false;
    // The new item takes the scratch item's record and the data it owns;
    // the caches are let go first, so that the two share none.
    FreeItemShapeCaches(scratch);
    FreeRunaroundCache(scratch);
    InvalidateItemCaches(scratch, 0x81FF);
    std::memcpy(static_cast<void*>(item), scratch, static_cast<std::size_t>(kItemRecordSize[scratch->kind]));
    scratch->geometry.path = kNoHandle;
    scratch->runaroundPath = kNoHandle;
    if (PictureBoxRecord* box = AsPictureBox(scratch)) box->clippingPath = kNoHandle;
    item->next = kNoItem;
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    item->itemFlags &= static_cast<std::uint16_t>(~kItemBusy);
    RelinkItemAfter(item, spread);
    InvalidateItemCaches(item, 0x81FF);
    if (scratch == ToolScratchItem) DisposeItemCopy();
    SetCurrentItem(item);
    InvalidateItem(item, 0, true);
    return true;
}
