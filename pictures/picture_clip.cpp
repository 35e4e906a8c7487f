#include "pictures/picture_clip.h"

#include <cmath>
#include <cstring>

#include "model/memory_purge.h"
#include "geometry/items/item_caches.h"
#include "geometry/items/item_outline.h"
#include "geometry/items/item_shapes.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/regions/item_region_services.h"
#include "model/runaround.h"
#include "text/model_services_text.h"

namespace {

constexpr std::uint8_t kClipMayExtend = 0x04;
constexpr std::uint8_t kRunaroundMayExtend = 0x04;

Fixed ViewScale() { return GetGeometrySettings().viewScale; }

sys::DrawPoint ToView(FixedPoint p, Fixed scale) {
    const double s = FixedToDouble(scale);
    return sys::DrawPoint{static_cast<std::int32_t>(std::lround(s * (FixedToDouble(p.h) - 1.0) + 1.0)),
                          static_cast<std::int32_t>(std::lround(s * (FixedToDouble(p.v) - 1.0) + 1.0))};
}

sys::DrawObject IntersectInto(sys::DrawObject a, sys::DrawObject b) {
    if (!a || !b) return a ? a : b;
    sys::CombineRegions(a, a, b, sys::kCombineAnd);
    sys::DeleteDrawingObject(b);
    return a;
}

// A copy of a path in picture coordinates placed by the picture transform,
// cut to the box's outline unless it may reach past it; 0 when it cannot be
// made. The path itself is left as it is.
Handle PlacedCopy(PictureBoxRecord* box, Handle path, bool restricted) {
    Handle placed = NewEmptyPath();
    if (!placed) return 0;
    PathCopyInto(path, placed);
    TransformPath(placed, GetPictureTransform(box));
    UpdatePathBounds(placed);
    if (!restricted) return placed;
    ShapeRegion outline = GetItemInnerShape(box, kShapeWantPath);
    if (ShapeRegionKind(outline) == kShapeRegionPath) PathIntersect(placed, outline.handle, placed);
    DisposeShapeRegion(&outline);
    return placed;
}

// The runaround of the types taken from the picture, at document scale.
// The paths traced from the picture's content are not made here: a type
// without its path runs around the picture's bounds when it is Picture
// Bounds, and otherwise has no area of its own.
ShapeRegion RunaroundForModel(PictureBoxRecord* box, std::uint8_t type) {
    if (box->content == kNoHandle && box->contentReference == 0) return {};
    const bool restricted = IsRunaroundRestrictedToBox(box);
    Handle placed = 0;
    if (type == 7) {
        if (Handle clip = box->clippingType >= 2 ? GetClippingPath(box) : 0)
            placed = PlacedCopy(box, clip, IsClippingRestrictedToBox(box));
    } else if (ReloadItemData(box, kItemRunaroundPath) != kNoHandle) {
        placed = PlacedCopy(box, box->runaroundPath, restricted);
    }
    if (!placed && (type == 2 || (type == 7 && box->clippingType == 2))) {
        const FixedRect r = GetPictureLocalRect(box);
        if (Handle rect = NewRectPath(r)) {
            placed = PlacedCopy(box, rect, restricted);
            DisposeHandleAndClear(&rect);
        }
    }
    return placed ? ShapeRegion{kShapeRegionPath, 0, placed} : ShapeRegion{};
}

ShapeRegion ClipAreaForService(ItemRecord* item, std::uint16_t flags) {
    PictureBoxRecord* box = AsPictureBox(item);
    return box ? GetPictureClipArea(box, flags) : ShapeRegion{};
}

}  // namespace

bool IsClippingRestrictedToBox(PictureBoxRecord* box) {
    if (box->clippingType == 1) return true;
    return box->clippingType >= 2 && (box->clippingPath != kNoHandle || box->clippingReference != 0) &&
           !(box->clipOptions & kClipMayExtend);
}

bool IsRunaroundRestrictedToBox(ItemRecord* item) {
    // The runaround flags' low byte is the first runaround byte, where item
    // geometry reads bit 0 too.
    return !(item->runaroundBytes[0] & kRunaroundMayExtend) || item->runaroundType < 2;
}

std::int16_t ReloadClippingPath(PictureBoxRecord* box) {
    if (box->clippingPath != kNoHandle || box->clippingReference == 0) return 0;
    box->clippingPath = ReadItemDiskCopy(box, kItemClippingPath);
    return box->clippingPath != kNoHandle ? 0 : -108;
}

Handle GetClippingPath(PictureBoxRecord* box) {
    ReloadClippingPath(box);
    return box->clippingPath;
}

void DiscardClippingPath(PictureBoxRecord* box) {
    if (box->clippingType <= 1) return;
    DisposeHandleAndClear(&box->clippingPath);
    FreeItemDiskCopy(box, kItemClippingPath);
    box->clippingType = 1;
    FreePictureRenderCache(box);
}

ShapeRegion GetPictureAreaShape(PictureBoxRecord* box, Fixed scale, std::uint16_t flags) {
    const FixedRect r = GetPictureLocalRect(box);
    if (r.right <= r.left || r.bottom <= r.top) return ShapeRegion{};
    const TransformRecord* t = GetPictureTransform(box);
    const FixedPoint corners[4] = {TransformPoint(r.top, r.left, t), TransformPoint(r.top, r.right, t),
                                   TransformPoint(r.bottom, r.right, t), TransformPoint(r.bottom, r.left, t)};
    ShapeRegion shape;
    if (flags & kWantSystemRegion) {
        sys::DrawPoint points[4];
        for (int i = 0; i < 4; ++i) points[i] = ToView(corners[i], scale);
        shape.handle = sys::NewPolygonRegion(points, 4, sys::kFillAlternate);
        if (shape.handle) shape.kind = kShapeRegionSystem;
    }
    return shape;
}

ShapeRegion GetPictureClipArea(PictureBoxRecord* box, std::uint16_t flags) {
    if (box->content == kNoHandle && box->contentReference == 0) return ShapeRegion{};
    if (ClipCacheScale(box) != ViewScale()) {
        FreePictureRenderCache(box);
        ClipCacheScale(box) = ViewScale();
    }
    // Only the region form is built here; paths and masks are left to the
    // callers' own fallbacks.
    if (!(flags & kWantSystemRegion)) return ShapeRegion{};
    if (box->visibleCaches[1] != 0) return ShapeRegion{kShapeRegionSystem, 0, box->visibleCaches[1]};
    if (box->clippingType == 6 || box->clippingType == 7) return ShapeRegion{};
    ShapeRegion inner = MakeItemInsideFrameShape(box, kShapeWantRegion);
    sys::DrawObject region = ShapeRegionKind(inner) == kShapeRegionSystem ? inner.handle : 0;
    if (!region) DisposeShapeRegion(&inner);
    if (!region) return ShapeRegion{};
    const bool pathType = box->clippingType >= 2 && GetClippingPath(box) != kNoHandle;
    if (pathType && (box->clipOptions & kClipMayExtend)) {
        // A path that may reach past the box is not cut by it; without the
        // tracing of paths the picture's own area stands in for the path.
        sys::DeleteDrawingObject(region);
        region = 0;
    }
    ShapeRegion area = GetPictureAreaShape(box, ViewScale(), kWantSystemRegion);
    region = IntersectInto(region, ShapeRegionKind(area) == kShapeRegionSystem ? area.handle : 0);
    if (!region) return ShapeRegion{};
    box->visibleCaches[1] = region;
    return ShapeRegion{kShapeRegionSystem, 0, region};
}

namespace {

void InvalidateRunaroundCache(ItemRecord* item) {
    FreeRunaroundCache(item);
    if (AsPictureBox(item) && item->runaroundPath != kNoHandle) FreeItemDiskCopy(item, kItemRunaroundPath);
}

}  // namespace

void InvalidatePictureRunarounds(ItemRecord* item) {
    if (!item) return;
    if (AsPictureBox(item)) {
        InvalidateRunaroundCache(item);
        return;
    }
    GroupRecord* group = AsGroup(item);
    if (!group) return;
    for (std::int16_t i = 0; i < group->memberCount; ++i) {
        ItemRecord* member = GetGroupMember(group, i);
        if (AsPictureBox(member)) InvalidateRunaroundCache(member);
    }
}

void InstallPictureClipServices() {
    GetItemRegionServices().getPictureClipArea = ClipAreaForService;
    SetPictureRunaroundHook(RunaroundForModel);
}
