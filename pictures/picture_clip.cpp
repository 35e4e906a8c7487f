#include "pictures/picture_clip.h"

#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/regions/path_regions.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_outline.h"
#include "model/item_region_services.h"
#include "model/item_services.h"
#include "model/item_shapes.h"
#include "model/memory_purge.h"
#include "model/picture_fields.h"
#include "model/runaround.h"
#include "pictures/picture_trace.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint8_t kClipMayExtend = 0x04;
constexpr std::uint8_t kRunaroundMayExtend = 0x04;
constexpr std::uint8_t kRunaroundTracedOnDemand = 0x08;

Fixed ViewScale() { return GetGeometrySettings().viewScale; }

// Picture coordinates to view coordinates at the scale: the picture
// transform, then the scale about the view's origin.
const TransformRecord* PictureToScale(PictureBoxRecord* box, Fixed scale, TransformRecord* storage) {
    TransformRecord view;
    MakeViewScaleTransform(scale, &view);
    return ConcatTransforms(GetPictureTransform(box), &view, storage);
}

struct PathFactors {
    ItemRecord* item;
    Fixed factor[2];
};
std::vector<PathFactors> gPathFactors;

// A stored clipping or runaround path to the box's coordinates: the picture
// transform, after the step from the units of the factors the paths were
// made at to those the box holds now.
const TransformRecord* PathToBox(PictureBoxRecord* box, TransformRecord* storage) {
    const TransformRecord* picture = GetPictureTransform(box);
    const auto entry = std::find_if(gPathFactors.begin(), gPathFactors.end(),
                                    [box](const PathFactors& f) { return f.item == box; });
    if (entry == gPathFactors.end() || !picture) return picture;
    const Fixed nowH = GetPictureField(box, picture_fields::kResolutionH);
    const Fixed nowV = GetPictureField(box, picture_fields::kResolutionV);
    if (nowH == entry->factor[0] && nowV == entry->factor[1]) return picture;
    const Fixed ratioH = nowH > 0 ? FixedDivide(nowH, entry->factor[0]) : kFixedOne;
    const Fixed ratioV = nowV > 0 ? FixedDivide(nowV, entry->factor[1]) : kFixedOne;
    TransformRecord step;
    return ConcatTransforms(MakeScaleTransform(ratioH, ratioV, &step), picture, storage);
}

// Clipping types whose area is the clipping path: the types traced from the
// picture and the paths plug-in modules supply.
bool IsPathClippingType(std::uint8_t type) { return type >= 2 && type != 6 && type != 7; }

sys::DrawObject IntersectInto(sys::DrawObject a, sys::DrawObject b) {
    if (!a || !b) return a ? a : b;
    sys::CombineRegions(a, a, b, sys::kCombineAnd);
    sys::DeleteDrawingObject(b);
    return a;
}

// A copy of a path in picture coordinates placed by the picture transform,
// cut to the box's outline unless it may reach past it; 0 when it cannot be
// made. The path itself is left as it is.
Handle PlacedCopy(PictureBoxRecord* box, Handle path, bool restricted, bool stored = true) {
    Handle placed = NewEmptyPath();
    if (!placed) return 0;
    PathCopyInto(path, placed);
    // Text wraps round the path's area, which a path crossing itself does
    // not give until it is made simple.
    if (!IsPathSimple(placed)) NormalizePath(&placed, kNormalizeEvenOdd, false, false);
    TransformRecord toBox;
    TransformPath(placed, stored ? PathToBox(box, &toBox) : GetPictureTransform(box));
    UpdatePathBounds(placed);
    if (!restricted) return placed;
    ShapeRegion outline = GetItemInnerShape(box, kShapeWantPath);
    if (ShapeRegionKind(outline) == kShapeRegionPath) PathIntersect(placed, outline.handle, placed);
    DisposeShapeRegion(&outline);
    return placed;
}

std::int32_t CountPathPoints(Handle path) {
    const PathRecord* record = PathData(path);
    std::int32_t count = 0;
    for (std::int16_t i = 0; record && i < record->subPathCount; i++) count += PathSubPath(path, i)->pointCount;
    return count;
}

// Same As Clipping without a runaround path of its own gets a copy of the
// clipping path, thinned when it is long and taken out by the runaround
// distance; its former copy on disk is no longer its.
void CopyClippingIntoRunaround(PictureBoxRecord* box) {
    constexpr std::int32_t kMostPointsKept = 200;
    const Handle clip = IsPathClippingType(box->clippingType) ? GetClippingPath(box) : kNoHandle;
    if (clip == kNoHandle) return;
    Handle copy = NewEmptyPath();
    if (copy == kNoHandle) return;
    PathCopyInto(clip, copy);
    if (CountPathPoints(copy) > kMostPointsKept) {
        FlattenPathInPlace(copy);
        SimplifyPolygonPath(copy, static_cast<Fixed>(box->runaroundWord));  // the runaround smoothing
        NormalizePath(&copy, kNormalizeEvenOdd, false, false);
    }
    // An offset that fails leaves the path as it was.
    if (const Fixed outset = box->runaroundOutsets[0]; outset != 0) OffsetItemPath(copy, -outset, 0);
    box->runaroundPath = copy;
    FreeItemDiskCopy(box, kItemRunaroundPath);
}

// A runaround path asked to be traced from the picture when it is needed:
// the outline of the picture's non-white area, taken into picture
// coordinates and out by the runaround distance.
void TraceRunaroundPath(PictureBoxRecord* box) {
    Handle traced = TraceNonWhiteOutline(box);
    if (traced == kNoHandle) return;
    TransformPath(traced, GetPictureInverseTransform(box));
    UpdatePathBounds(traced);
    if (const Fixed outset = box->runaroundOutsets[0]; outset != 0) OffsetItemPath(traced, -outset, 0);
    // Inverted, text runs round what the box's outline keeps outside the
    // picture's outline (one that cannot be made leaves the trace as it is).
    if (box->runaroundBytes[1] != 0) {
        ShapeRegion outline = MakeItemShapeOutset(box, false, kShapeWantPath);
        if (ShapeRegionKind(outline) == kShapeRegionPath) {
            Handle shape = outline.handle;
            TransformPath(shape, GetPictureInverseTransform(box));
            UpdatePathBounds(shape);
            if (PathSubtract(shape, traced, traced)) UpdatePathBounds(traced);
        }
        DisposeShapeRegion(&outline);
    }
    box->runaroundPath = traced;
    FreeItemDiskCopy(box, kItemRunaroundPath);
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
        // Same As Clipping runs round a runaround path of its own when it
        // has one, otherwise round the clipping path taken out by the
        // runaround distance.
        if (GetRunaroundPath(box) == kNoHandle) CopyClippingIntoRunaround(box);
        if (Handle own = GetRunaroundPath(box)) placed = PlacedCopy(box, own, IsClippingRestrictedToBox(box));
    } else {
        if (GetRunaroundPath(box) == kNoHandle && IsPathClippingType(type) &&
            (box->runaroundFlags & kRunaroundTracedOnDemand))
            TraceRunaroundPath(box);
        if (box->runaroundPath != kNoHandle) placed = PlacedCopy(box, box->runaroundPath, restricted);
    }
    if (!placed && (type == 2 || (type == 7 && box->clippingType == 2))) {
        const FixedRect r = GetPictureLocalRect(box);
        if (Handle rect = NewRectPath(r)) {
            placed = PlacedCopy(box, rect, restricted, false);
            DisposeHandleAndClear(&rect);
        }
    }
    return placed ? ShapeRegion{kShapeRegionPath, 0, placed} : ShapeRegion{};
}

// The box's inner shape at the view scale in the kind asked; kind 0 when
// it cannot be made.
ShapeRegion InnerShape(PictureBoxRecord* box, std::uint16_t kind) {
    ShapeRegion inner = MakeItemInsideFrameShape(box, kind == kShapeRegionSystem ? kShapeWantRegion : kShapeWantPath);
    if (ShapeRegionKind(inner) != kind) DisposeShapeRegion(&inner);
    return inner;
}

// The clip area in view pixels; 0 when there is none.
sys::DrawObject MakeClipRegion(PictureBoxRecord* box) {
    const std::uint8_t type = box->clippingType;
    sys::DrawObject region = 0;
    if (type <= 1) {
        region = InnerShape(box, kShapeRegionSystem).handle;
    } else if (IsPathClippingType(type)) {
        const Handle clip = GetClippingPath(box);
        if (clip == kNoHandle) return 0;
        TransformRecord toBox;
        region = CreatePathRegion(clip, PathToBox(box, &toBox), true);
        if (region && !(box->clipOptions & kClipMayExtend)) {
            const sys::DrawObject inner = InnerShape(box, kShapeRegionSystem).handle;
            if (!inner) {
                sys::DeleteDrawingObject(region);
                return 0;
            }
            region = IntersectInto(region, inner);
        }
    }
    if (!region) return 0;
    ShapeRegion area = GetPictureAreaShape(box, ViewScale(), kWantSystemRegion);
    return IntersectInto(region, ShapeRegionKind(area) == kShapeRegionSystem ? area.handle : 0);
}

// The clip area as a path in view coordinates; 0 when there is none.
Handle MakeClipPath(PictureBoxRecord* box) {
    const std::uint8_t type = box->clippingType;
    Handle path = kNoHandle;
    if (type <= 1) {
        path = InnerShape(box, kShapeRegionPath).handle;
    } else if (IsPathClippingType(type)) {
        const Handle clip = GetClippingPath(box);
        if (clip == kNoHandle || (path = NewEmptyPath()) == kNoHandle) return kNoHandle;
        PathCopyInto(clip, path);
        // An unnormalised copy is still the path's outline: its area is
        // only less exact where it crosses itself.
        NormalizePath(&path, kNormalizeEvenOdd, false, false);
        TransformRecord toBox, view, toView;
        MakeViewScaleTransform(ViewScale(), &view);
        TransformPath(path, ConcatTransforms(PathToBox(box, &toBox), &view, &toView));
        UpdatePathBounds(path);
        if (!(box->clipOptions & kClipMayExtend)) {
            ShapeRegion inner = InnerShape(box, kShapeRegionPath);
            const bool remains = inner.handle != kNoHandle && PathIntersect(path, inner.handle, path);
            DisposeShapeRegion(&inner);
            if (!remains) DisposeHandleAndClear(&path);
        }
    }
    if (path == kNoHandle) return kNoHandle;
    ShapeRegion area = GetPictureAreaShape(box, ViewScale(), kWantPath);
    if (ShapeRegionKind(area) == kShapeRegionPath) PathIntersect(path, area.handle, path);
    DisposeShapeRegion(&area);
    return path;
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
    return !(item->runaroundFlags & kRunaroundMayExtend) || item->runaroundType < 2;
}

std::int16_t ReloadClippingPath(PictureBoxRecord* box) {
    // The caller holds the path it is handed: purges leave this box's paths.
    SetPathsFetchedBox(box);
    if (box->clippingPath != kNoHandle || box->clippingReference == 0) return 0;
    box->clippingPath = ReadItemDiskCopy(box, kItemClippingPath);
    return box->clippingPath != kNoHandle ? 0 : -108;
}

Handle GetClippingPath(PictureBoxRecord* box) {
    ReloadClippingPath(box);
    return box->clippingPath;
}

std::int16_t ReloadRunaroundPath(PictureBoxRecord* box) {
    SetPathsFetchedBox(box);
    if (box->runaroundPath != kNoHandle || box->runaroundReference == 0) return 0;
    return ReloadItemData(box, kItemRunaroundPath) != kNoHandle ? 0 : -108;
}

Handle GetRunaroundPath(ItemRecord* item) {
    if (PictureBoxRecord* box = AsPictureBox(item)) ReloadRunaroundPath(box);
    return item ? item->runaroundPath : kNoHandle;
}

void ClearLastPathBox() { SetPathsFetchedBox(nullptr); }

void DiscardClippingPath(PictureBoxRecord* box) {
    if (box->clippingType <= 1) return;
    constexpr std::uint16_t kShowClippingHandles = 0x0080;
    if ((box->clippingPath != kNoHandle || box->clippingReference != 0) && box == CurrentItem &&
        ((DocumentEditingModeBits() & kShowClippingHandles) || (box->clipOptions & kClipMayExtend)) &&
        GetClippingPath(box) != kNoHandle) {
        // The path (or its points) reaches the screen beyond the box.
        if (const std::int16_t spread = VisibleSpreadOf(box)) {
            ShortRect area;
            GetItemScreenRect(box, &area, true, kBoundsWithTextOrClip | kBoundsWithEditedPath);
            InvalidateSpreadArea(spread, area);
        }
    }
    DisposeHandleAndClear(&box->clippingPath);
    FreeItemDiskCopy(box, kItemClippingPath);
    box->clippingType = 1;
    FreePictureRenderCache(box);
}

ShapeRegion GetPictureAreaShape(PictureBoxRecord* box, Fixed scale, std::uint16_t flags) {
    const FixedRect r = GetPictureLocalRect(box);
    if (r.right <= r.left || r.bottom <= r.top) return ShapeRegion{};
    Handle path = NewRectPath(r);
    if (!path) return ShapeRegion{};
    TransformRecord toView;
    TransformPath(path, PictureToScale(box, scale, &toView));
    UpdatePathBounds(path);
    if (flags & kWantSystemRegion) {
        const sys::DrawObject region = CreatePathRegion(path, nullptr, false);
        FreeHandle(path);
        return region ? ShapeRegion{kShapeRegionSystem, 0, region} : ShapeRegion{};
    }
    if (flags & kWantPath) return ShapeRegion{kShapeRegionPath, 0, path};
    FreeHandle(path);
    return ShapeRegion{};
}

ShapeRegion GetPictureClipArea(PictureBoxRecord* box, std::uint16_t flags) {
    if (box->content == kNoHandle && box->contentReference == 0) return ShapeRegion{};
    if (ClipCacheScale(box) != ViewScale()) {
        FreePictureRenderCache(box);
        ClipCacheScale(box) = ViewScale();
    }
    const bool wantRegion = flags & kWantSystemRegion;
    const bool wantMask = !wantRegion && (flags & kWantMask);
    if (wantRegion && box->visibleCaches[1] != 0) return ShapeRegion{kShapeRegionSystem, 0, box->visibleCaches[1]};
    if (wantMask && box->visibleCaches[2] != 0) return ShapeRegion{kShapeRegionMask, 0, box->visibleCaches[2]};
    if (!wantRegion && !wantMask && box->visibleCaches[0] != kNoHandle)
        return ShapeRegion{kShapeRegionPath, 0, box->visibleCaches[0]};

    if (wantRegion) {
        const sys::DrawObject region = MakeClipRegion(box);
        if (!region) return ShapeRegion{};
        box->visibleCaches[1] = region;
        return ShapeRegion{kShapeRegionSystem, 0, region};
    }
    if (box->visibleCaches[0] == kNoHandle) {
        Handle path = MakeClipPath(box);
        if (!path) return ShapeRegion{};
        ClassifyPath(path);
        UpdatePathBounds(path);
        box->visibleCaches[0] = path;
    }
    if (!wantMask) return ShapeRegion{kShapeRegionPath, 0, box->visibleCaches[0]};
    const Handle mask = PathToMask(box->visibleCaches[0], nullptr, false, false);
    if (!mask) return ShapeRegion{};
    box->visibleCaches[2] = mask;
    return ShapeRegion{kShapeRegionMask, 0, mask};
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

void SetPicturePathFactors(ItemRecord* item, Fixed factorH, Fixed factorV) {
    std::erase_if(gPathFactors, [item](const PathFactors& f) { return f.item == item; });
    if (item && factorH > 0 && factorV > 0) gPathFactors.push_back(PathFactors{item, {factorH, factorV}});
}

void InstallPictureClipServices() {
    GetItemRegionServices().getPictureClipArea = ClipAreaForService;
    SetPictureRunaroundHook(RunaroundForModel);
}
