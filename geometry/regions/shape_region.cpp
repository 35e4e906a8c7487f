#include "geometry/regions/shape_region.h"

#include "geometry/paths/path_set_operations.h"
#include "geometry/regions/path_regions.h"
#include "geometry/regions/polygon_regions.h"
#include "geometry/regions/region_transform.h"
#include "geometry/stroke/path_offset.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"

namespace {

constexpr PixelFormat kMaskFormat = 0x1041;

std::int16_t RoundToPixel(Fixed value) { return std::int16_t((static_cast<std::int64_t>(value) + 0x8000) >> 16); }

ShapeRegion Made(std::uint16_t kind, std::uint32_t handle) {
    return handle ? ShapeRegion{kind, 0, handle} : ShapeRegion{};
}

// Paths are offset with join style 0, keeping inner contours; the option
// word asks for the exact offset of older documents' polygons (no swept-band
// fallback). Distances within the offset's tolerance leave them as they are.
void InsetPath(Handle path, Fixed distance, std::uint16_t exact) {
    PathOffset(path, distance, exact != 0, 0, false);
}

OffscreenBuffer* MaskRecord(const ShapeRegion& shape) { return DerefHandleAs<OffscreenBuffer>(shape.handle); }

// Runs a pixel copy with a port current, as the copy needs one.
template <typename Copy>
void WithSomePort(Copy copy) {
    GraphicsPort scratch{};
    const bool none = CurrentPort() == nullptr;
    if (none) OpenGraphicsPort(&scratch);
    copy();
    if (none) CloseGraphicsPort(&scratch), SetCurrentPort(nullptr);
}

// A memory context holding the mask's bitmap for a block transfer.
template <typename Use>
void WithMaskContext(const ShapeRegion& mask, Use use) {
    PixelMapRecord* map = LockOffscreenBuffer(mask.handle);
    if (!map) return;
    const sys::DeviceContext dc = sys::NewMemoryContext(0);
    const sys::DrawObject old = sys::SelectDrawingObject(dc, map->systemBitmap);
    use(dc, map->bounds);
    sys::SelectDrawingObject(dc, old);
    sys::DeleteContext(dc);
    UnlockOffscreenBuffer(mask.handle);
}

// The combinations read the first operand's kind and hand all three handles to
// that kind's operation; an operand of another kind would be read as the wrong
// sort of handle, so such a combination is refused.
bool SameKind(const ShapeRegion* a, const ShapeRegion* other) {
    return other && ShapeRegionKind(*other) == ShapeRegionKind(*a);
}

bool CombineRegionsOf(ShapeRegion* a, ShapeRegion* b, ShapeRegion* result, int mode) {
    if (!SameKind(a, b) || !SameKind(a, result) || IsShapeRegionInvalid(result)) return false;
    switch (sys::CombineRegions(result->handle, a->handle, b->handle, mode)) {
        case sys::kRegionNull: return false;
        case sys::kRegionSimple:
        case sys::kRegionComplex: return true;
        default:
            sys::DeleteDrawingObject(result->handle);
            *result = ShapeRegion{};
            return false;
    }
}

using PathOperation = bool (*)(Handle, Handle, Handle);

bool Combine(ShapeRegion* a, ShapeRegion* b, ShapeRegion* result, PathOperation pathOperation, int regionMode,
             bool nullResultAllowed) {
    if (!a) return false;
    switch (ShapeRegionKind(*a)) {
        case kShapeRegionPath:
            if (!SameKind(a, b)) return false;
            if (!result) return nullResultAllowed && pathOperation(a->handle, b->handle, kNoHandle);
            if (!SameKind(a, result)) return false;
            return pathOperation(a->handle, b->handle, result->handle);
        case kShapeRegionSystem: return CombineRegionsOf(a, b, result, regionMode);
        default: return false;
    }
}

// Clears b's pixels in the current port, which the caller has pointed at a's buffer.
bool SubtractFromMask(ShapeRegion* b) {
    GraphicsPort* port = CurrentPort();
    if (!port || !b) return false;
    if (ShapeRegionKind(*b) == kShapeRegionSystem) {
        sys::FillRegionWithBrush(port->dc, b->handle, sys::GetStockDrawingObject(sys::kStockBlackBrush));
    } else if (ShapeRegionKind(*b) == kShapeRegionMask) {
        WithMaskContext(*b, [&](sys::DeviceContext dc, const ShortRect& r) {
            sys::TransferBlock(port->dc, r.left, r.top, r.right - r.left, r.bottom - r.top, dc, 0, 0,
                               sys::kRopNotSourceAndDest);
        });
    } else {
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation

ShapeRegion NewShapeRegion(std::uint16_t kindFlags) {
    if (kindFlags & kWantSystemRegion) return Made(kShapeRegionSystem, sys::NewRectRegion(0, 0, 0, 0));
    if (kindFlags & kWantPath) return Made(kShapeRegionPath, NewEmptyPath());
    if (kindFlags & kWantMask)
        return Made(kShapeRegionMask, NewOffscreenBuffer(kMaskFormat, 0, 0, 3, kNoHandle, false, -1, nullptr));
    return {};
}

ShapeRegion NewRectShapeRegion(const ShortRect& rect, std::uint16_t kindFlags) {
    if (kindFlags & kWantSystemRegion)
        if (sys::DrawObject r = sys::NewRectRegion(rect.left, rect.top, rect.right, rect.bottom))
            return {kShapeRegionSystem, 0, r};
    if (kindFlags & kWantPath) {
        FixedRect f;
        ConvertShortRectToFixed(rect, f);
        if (Handle p = NewEmptyPath()) {
            SetPathToRect(p, f);
            return {kShapeRegionPath, 0, p};
        }
    }
    if (kindFlags & kWantMask)
        return Made(kShapeRegionMask, NewOffscreenBuffer(kMaskFormat, PackPoint(rect.left, rect.top),
                                                         PackPoint(rect.right, rect.bottom), 2, kNoHandle, true, -1,
                                                         nullptr));
    return {};
}

ShapeRegion NewFixedRectShapeRegion(const FixedRect& rect, std::uint16_t kindFlags) {
    if (kindFlags & kWantSystemRegion) {
        ShortRect r;
        RoundFixedRectToShort(rect, r);
        if (sys::DrawObject region = sys::NewRectRegion(r.left, r.top, r.right, r.bottom))
            return {kShapeRegionSystem, 0, region};
    }
    if (!(kindFlags & (kWantPath | kWantMask))) return {};
    Handle path = NewRectPath(rect);
    if (!path || (kindFlags & kWantPath)) return Made(kShapeRegionPath, path);
    Handle mask = PathToMask(path, nullptr, false, kindFlags & kWantMaskClippedToPort);
    FreeHandle(path);
    return Made(kShapeRegionMask, mask);
}

ShapeRegion NewFixedPolygonShapeRegion(Handle fixedPolygon, const TransformRecord* transform, std::uint16_t,
                                       bool markAsIs, std::uint16_t kindFlags) {
    const bool view = kindFlags & kWantViewMapping;
    if (kindFlags & kWantSystemRegion)
        if (sys::DrawObject r = MakeFixedPolygonRegion(fixedPolygon, transform, view))
            return {kShapeRegionSystem, 0, r};
    if (kindFlags & kWantPath) return Made(kShapeRegionPath, PolygonToPath(fixedPolygon, transform, view, markAsIs));
    return {};
}

ShapeRegion NewPolygonShapeRegion(Handle polygonRecord, const TransformRecord* transform, std::uint16_t,
                                  std::uint16_t kindFlags) {
    if (kindFlags & kWantSystemRegion)
        if (sys::DrawObject r = MakePolygonRecordRegion(polygonRecord)) return {kShapeRegionSystem, 0, r};
    if (!(kindFlags & kWantPath)) return {};
    Handle polygon = PolygonRecordToFixedPolygon(polygonRecord);
    if (!polygon) return {};
    Handle path = PolygonToPath(polygon, transform, kindFlags & kWantViewMapping, true);
    FreeHandle(polygon);
    return Made(kShapeRegionPath, path);
}

ShapeRegion ShapeRegionFromPath(Handle path) { return Made(kShapeRegionPath, path); }

ShapeRegion DuplicateShapeRegion(const ShapeRegion& shape) {
    switch (ShapeRegionKind(shape)) {
        case kShapeRegionPath: {
            Handle copy = shape.handle;
            PathReplaceWithCopy(&copy);
            return Made(kShapeRegionPath, copy);
        }
        case kShapeRegionSystem: {
            sys::DrawObject r = sys::NewRectRegion(0, 0, 0, 0);
            if (r && sys::CombineRegions(r, shape.handle, 0, sys::kCombineCopy) == sys::kRegionError) {
                sys::DeleteDrawingObject(r);
                r = 0;
            }
            return Made(kShapeRegionSystem, r);
        }
        case kShapeRegionMask: {
            const OffscreenBuffer* m = MaskRecord(shape);
            if (!m) return {};
            const ShortRect b = m->map.bounds;
            Handle clone = CloneOffscreenBuffer(shape.handle, PackPoint(b.left, b.top), PackPoint(b.right, b.bottom),
                                                2, false);
            if (!clone) return {};
            PixelMapRecord* from = LockOffscreenBuffer(shape.handle);
            PixelMapRecord* to = LockOffscreenBuffer(clone);
            WithSomePort([&] { CopyPixelRect(from, to, b, b, kCopyMode, 0); });
            UnlockOffscreenBuffer(clone);
            UnlockOffscreenBuffer(shape.handle);
            return {kShapeRegionMask, 0, clone};
        }
        default: return {};
    }
}

ShapeRegion TransformShapeRegion(const ShapeRegion& shape, const TransformRecord& transform) {
    switch (ShapeRegionKind(shape)) {
        case kShapeRegionPath: {
            ShapeRegion copy = DuplicateShapeRegion(shape);
            if (copy.handle) TransformPath(copy.handle, &transform);
            return copy;
        }
        case kShapeRegionSystem: {
            TransformRecord inverse;
            if (!InvertTransform(&transform, &inverse)) return {};
            return Made(kShapeRegionSystem, TransformRegion(shape.handle, nullptr, nullptr, transform, inverse));
        }
        default: return {};
    }
}

// ---------------------------------------------------------------------------
// In place

void SetShapeRegionEmpty(ShapeRegion* shape) {
    if (!shape) return;
    if (ShapeRegionKind(*shape) == kShapeRegionPath) MakePathEmpty(shape->handle);
    else if (ShapeRegionKind(*shape) == kShapeRegionSystem) sys::SetRectRegion(shape->handle, 0, 0, 0, 0);
}

void SetShapeRegionRect(const ShapeRegion& shape, Fixed left, Fixed top, Fixed right, Fixed bottom) {
    if (ShapeRegionKind(shape) == kShapeRegionPath)
        SetPathToRect(shape.handle, FixedRect{top, left, bottom, right});
    else if (ShapeRegionKind(shape) == kShapeRegionSystem)
        sys::SetRectRegion(shape.handle, RoundToPixel(left), RoundToPixel(top), RoundToPixel(right),
                           RoundToPixel(bottom));
}

void SetShapeRegionFixedRect(const ShapeRegion& shape, const FixedRect& rect) {
    if (ShapeRegionKind(shape) == kShapeRegionPath) {
        SetPathToRect(shape.handle, rect);
    } else if (ShapeRegionKind(shape) == kShapeRegionSystem) {
        ShortRect r;
        RoundFixedRectToShort(rect, r);
        sys::SetRectRegion(shape.handle, r.left, r.top, r.right, r.bottom);
    }
}

void CopyShapeRegionInto(const ShapeRegion& source, ShapeRegion* destination) {
    if (!destination || ShapeRegionKind(*destination) != ShapeRegionKind(source)) return;
    if (ShapeRegionKind(source) == kShapeRegionPath) PathCopyInto(source.handle, destination->handle);
    else if (ShapeRegionKind(source) == kShapeRegionSystem)
        sys::CombineRegions(destination->handle, source.handle, 0, sys::kCombineCopy);
}

void ReplaceShapeRegionWithCopy(ShapeRegion* shape) {
    if (!shape) return;
    const std::uint16_t kind = ShapeRegionKind(*shape);
    if (kind != kShapeRegionPath && kind != kShapeRegionSystem) return;
    const ShapeRegion copy = DuplicateShapeRegion(*shape);
    *shape = copy.handle ? ShapeRegion{shape->kind, 0, copy.handle} : ShapeRegion{};
}

void ShapeRegionOffset(const ShapeRegion& shape, std::int16_t dh, std::int16_t dv) {
    switch (ShapeRegionKind(shape)) {
        case kShapeRegionPath: PathTranslate(shape.handle, IntToFixed(dh), IntToFixed(dv)); break;
        case kShapeRegionSystem: sys::OffsetRegion(shape.handle, dh, dv); break;
        case kShapeRegionMask:
            if (OffscreenBuffer* m = MaskRecord(shape)) OffsetShortRect(&m->map.bounds, dh, dv);
            break;
        default: break;
    }
}

void ShapeRegionInset(const ShapeRegion& shape, std::int16_t distance, std::uint16_t exact) {
    if (ShapeRegionKind(shape) == kShapeRegionPath)
        InsetPath(shape.handle, IntToFixed(distance), exact);
    else if (ShapeRegionKind(shape) == kShapeRegionSystem)
        InsetRegion(shape.handle, distance, distance);
}

void ShapeRegionInsetFixed(const ShapeRegion& shape, Fixed distance, std::uint16_t exact) {
    if (ShapeRegionKind(shape) == kShapeRegionPath) {
        InsetPath(shape.handle, distance, exact);
    } else if (ShapeRegionKind(shape) == kShapeRegionSystem) {
        const std::int16_t d = RoundToPixel(distance);
        InsetRegion(shape.handle, d, d);
    }
}

void ScaleShapeRegion(const ShapeRegion& shape, Fixed scale) {
    switch (ShapeRegionKind(shape)) {
        case kShapeRegionPath: ScalePath(shape.handle, scale); break;
        case kShapeRegionSystem: ScaleRegion(shape.handle, scale); break;
        case kShapeRegionMask: ScaleOffscreenBuffer(shape.handle, scale); break;
        default: break;
    }
}

void DisposeShapeRegion(ShapeRegion* shape) {
    if (!shape) return;
    switch (ShapeRegionKind(*shape)) {
        case kShapeRegionPath: DisposeHandleAndClear(&shape->handle); break;
        case kShapeRegionSystem: sys::DeleteDrawingObject(shape->handle); break;
        case kShapeRegionMask: DisposeOffscreenBuffer(shape->handle); break;
        default: break;
    }
    *shape = ShapeRegion{};
}

// ---------------------------------------------------------------------------
// Combinations

bool ShapeRegionSubtract(ShapeRegion* a, ShapeRegion* b, ShapeRegion* result) {
    if (a && ShapeRegionKind(*a) == kShapeRegionMask) return SubtractFromMask(b);
    return Combine(a, b, result, PathSubtract, sys::kCombineDiff, false);
}

bool ShapeRegionUnion(ShapeRegion* a, ShapeRegion* b, ShapeRegion* result) {
    return Combine(a, b, result, PathUnion, sys::kCombineOr, false);
}

bool ShapeRegionIntersect(ShapeRegion* a, ShapeRegion* b, ShapeRegion* result) {
    return Combine(a, b, result, PathIntersect, sys::kCombineAnd, true);
}

bool ShapeRegionExclusiveOr(ShapeRegion* a, ShapeRegion* b, ShapeRegion* result) {
    return Combine(a, b, result, PathExclusiveOr, sys::kCombineXor, false);
}

// ---------------------------------------------------------------------------
// Queries

bool IsShapeRegionEmpty(const ShapeRegion& shape) {
    switch (ShapeRegionKind(shape)) {
        case kShapeRegionPath: return IsPathEmpty(&shape.handle);
        case kShapeRegionSystem: return IsRegionEmpty(shape.handle);
        case kShapeRegionMask: {
            const OffscreenBuffer* m = MaskRecord(shape);
            if (!m) return true;
            const ShortRect& b = m->map.bounds;
            return b.left >= b.right || b.top >= b.bottom;
        }
        default: return true;
    }
}

bool ShapeRegionContainsPoint(Fixed v, Fixed h, const ShapeRegion& shape) {
    if (ShapeRegionKind(shape) == kShapeRegionPath) return PathContainsPoint(v, h, shape.handle, nullptr, nullptr, false);
    if (ShapeRegionKind(shape) == kShapeRegionSystem)
        return sys::PointInRegion(shape.handle, RoundToPixel(h), RoundToPixel(v));
    return false;
}

bool ShapeRegionIntersectsShortRect(const ShortRect& rect, const ShapeRegion& shape) {
    switch (ShapeRegionKind(shape)) {
        case kShapeRegionPath: {
            FixedRect f;
            ConvertShortRectToFixed(rect, f);
            return PathIntersectsRect(f, shape.handle);
        }
        case kShapeRegionSystem: return IsShortRectInRegion(rect, shape.handle);
        case kShapeRegionMask: {
            const OffscreenBuffer* m = MaskRecord(shape);
            ShortRect common;
            return m && IntersectShortRects(rect, m->map.bounds, &common);
        }
        default: return false;
    }
}

bool ShapeRegionIntersectsFixedRect(const FixedRect& rect, const ShapeRegion& shape) {
    if (ShapeRegionKind(shape) == kShapeRegionPath) return PathIntersectsRect(rect, shape.handle);
    ShortRect r;
    RoundFixedRectToShort(rect, r);
    return ShapeRegionIntersectsShortRect(r, shape);
}

bool ShapeRegionsEqual(const ShapeRegion& a, const ShapeRegion& b) {
    if (ShapeRegionKind(a) != ShapeRegionKind(b)) return false;
    if (ShapeRegionKind(a) == kShapeRegionPath) return PathsCoverSameArea(a.handle, b.handle);
    if (ShapeRegionKind(a) == kShapeRegionSystem) return sys::RegionsEqual(a.handle, b.handle);
    return false;
}

bool IsShapeRegionRectangular(const ShapeRegion& shape) {
    return ShapeRegionKind(shape) != kShapeRegionPath || IsPathRectangle(shape.handle);
}

bool GetShapeRegionBounds(const ShapeRegion& shape, ShortRect* out) {
    if (!out) return false;
    switch (ShapeRegionKind(shape)) {
        case kShapeRegionPath: {
            FixedRect b;
            GetPathBounds(shape.handle, &b);
            if (ClassifyPathFlags(shape.handle) & kPathHasCurves) InsetFixedRect(b, -16, -16);
            auto down = [](Fixed c) { return std::int16_t(c >> 16); };
            auto up = [](Fixed c) { return std::int16_t((static_cast<std::int64_t>(c) + 0xFFFF) >> 16); };
            *out = ShortRect{down(b.left), down(b.top), up(b.right), up(b.bottom)};
            return true;
        }
        case kShapeRegionSystem: {
            sys::DrawRect box;
            if (sys::GetRegionBounds(shape.handle, &box) == sys::kRegionError) return false;
            *out = ShortRect{std::int16_t(box.left), std::int16_t(box.top), std::int16_t(box.right),
                             std::int16_t(box.bottom)};
            return true;
        }
        case kShapeRegionMask:
            if (const OffscreenBuffer* m = MaskRecord(shape)) *out = m->map.bounds;
            return true;
        default: return false;
    }
}

std::uint32_t GetShapeRegionHandle(const ShapeRegion& shape) {
    return ShapeRegionKind(shape) == kShapeRegionNone ? 0 : shape.handle;
}

bool IsShapeRegionInvalid(const ShapeRegion* shape) {
    if (!shape || ShapeRegionKind(*shape) == kShapeRegionNone) return true;
    if (ShapeRegionKind(*shape) != kShapeRegionPath) return false;
    const std::int32_t size = GetHandleSize(shape->handle);
    if (size < kPathHeaderSize) return true;
    PathRecord* record = PathData(shape->handle);
    if (record->subPathCount < 0 || kPathHeaderSize + 4 * std::int32_t(record->subPathCount) > size) return true;
    for (std::int16_t i = 0; i < record->subPathCount; ++i) {
        const std::int32_t start = std::int32_t(PathOffsets(record)[i]);
        if (start < 0 || start > size - kSubPathHeaderSize) return true;
        if (SubPathEnd(shape->handle, i) > size) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Drawing

void InvertShapeRegion(const ShapeRegion& shape) {
    switch (ShapeRegionKind(shape)) {
        case kShapeRegionPath:
            if (sys::DrawObject r = CreatePathRegion(shape.handle, nullptr, false)) {
                InvertRegion(r);
                sys::DeleteDrawingObject(r);
            }
            break;
        case kShapeRegionSystem: InvertRegion(shape.handle); break;
        case kShapeRegionMask: {
            GraphicsPort* port = CurrentPort();
            if (!port) break;
            WithMaskContext(shape, [&](sys::DeviceContext dc, const ShortRect& r) {
                const sys::ColorRef text = sys::SetTextColor(port->dc, sys::MakeColorRef(0, 0, 0));
                const sys::ColorRef back = sys::SetBackgroundColor(port->dc, sys::MakeColorRef(255, 255, 255));
                sys::TransferBlock(port->dc, r.left, r.top, r.right - r.left, r.bottom - r.top, dc, 0, 0,
                                   sys::kRopSourceInvert);
                sys::SetTextColor(port->dc, text);
                sys::SetBackgroundColor(port->dc, back);
            });
            break;
        }
        default: break;
    }
}

void ValidateShapeRegion(const ShapeRegion& shape) {
    if (ShapeRegionKind(shape) == kShapeRegionSystem) {
        ValidatePortRegion(shape.handle);
        return;
    }
    if (ShapeRegionKind(shape) != kShapeRegionPath || !PathData(shape.handle)) return;
    // The stored points traced as lines, control points included.
    BeginRegionRecording();
    const bool wasLocked = GetHandleState(shape.handle) & kHandleLockedBit;
    if (!wasLocked) LockHandle(shape.handle);
    const PathRecord* record = PathData(shape.handle);
    for (std::int16_t i = 0; i < record->subPathCount; ++i) {
        const SubPathRecord* sp = PathSubPath(shape.handle, i);
        if (!sp || sp->pointCount == 0) continue;
        const FixedPoint* p = SubPathPoints(sp);
        MovePenTo(RoundToPixel(p[0].h), RoundToPixel(p[0].v));
        for (std::int16_t k = 0; k < sp->pointCount; ++k) DrawLineTo(RoundToPixel(p[k].h), RoundToPixel(p[k].v));
    }
    if (!wasLocked) UnlockHandle(shape.handle);
    sys::DrawObject region = sys::NewRectRegion(0, 0, 0, 0);
    EndRegionRecording(region);
    if (region) {
        ValidatePortRegion(region);
        sys::DeleteDrawingObject(region);
    }
}

void InvalidateShapeRegion(const ShapeRegion& shape) {
    if (ShapeRegionKind(shape) == kShapeRegionSystem) InvalidatePortRegion(shape.handle);
}
