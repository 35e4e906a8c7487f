#include "geometry/regions/path_regions.h"

#include <algorithm>
#include <cstring>

#include "geometry/clip/path_normalize.h"
#include "geometry/curves/bezier.h"
#include "geometry/geometry_work.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/regions/mask_tracing.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"

namespace {

std::int32_t RoundToPixel(Fixed value) { return (static_cast<std::int64_t>(value) + 0x8000) >> 16; }

constexpr std::int32_t kWorkBlockBytes = 4096;

// The transform a conversion applies: the given one, then the view scale when
// asked. Written into `storage` when a combination is needed.
const TransformRecord* ChooseTransform(const TransformRecord* transform, bool useViewScale,
                                       TransformRecord* storage) {
    if (!useViewScale) return transform;
    TransformRecord view;
    MakeViewScaleTransform(GetGeometrySettings().viewScale, &view);
    if (transform) return ConcatTransforms(transform, &view, storage);
    *storage = view;
    return storage;
}

// Whole-pixel points of every sub-path, in a relocatable work handle that
// grows by whole blocks, with the point count of each sub-path.
class PixelPolygons {
public:
    ~PixelPolygons() {
        if (points_) FreeHandle(points_);
        if (counts_) FreePointer(counts_);
    }
    // False when the work handle cannot be had or cannot grow.
    bool Gather(Handle path, const TransformRecord* transform) {
        points_ = AllocateHandle(kWorkBlockBytes);
        if (!points_) return false;
        const PathRecord* record = PathData(path);
        const std::int16_t subPaths = record->subPathCount;
        const bool fillOpen = record->flags & kPathFillOpen;
        if (subPaths > 1) {
            counts_ = static_cast<int*>(AllocatePointer(std::int32_t(sizeof(int)) * subPaths));
            if (!counts_) return false;
        }
        for (std::int16_t i = 0; i < subPaths; ++i) {
            const std::int32_t start = total_;
            SubPathRecord* sp = PathSubPath(path, i);
            if (!sp) continue;
            if (IsBezierSubPath(sp)) {
                if (!GatherBezier(path, i, transform)) return false;
            } else {
                for (std::int16_t k = 0; k < PathSubPath(path, i)->pointCount; ++k) {
                    const FixedPoint p = SubPathPoints(PathSubPath(path, i))[k];
                    if (!Add(TransformPoint(p.v, p.h, transform))) return false;
                }
            }
            sp = PathSubPath(path, i);
            if (fillOpen && sp->pointCount > 0 && !IsSubPathClosed(sp)) {
                const FixedPoint first = SubPathPoints(sp)[IsBezierSubPath(sp) ? 1 : 0];
                if (!Add(TransformPoint(first.v, first.h, transform))) return false;
            }
            if (total_ > start) {
                if (counts_) counts_[polygons_] = total_ - start;
                ++polygons_;
            }
        }
        return true;
    }
    sys::DrawObject MakeRegion() const {
        const auto* p = DerefHandleAs<sys::DrawPoint>(points_);
        if (polygons_ == 0) return sys::NewRectRegion(0, 0, 0, 0);
        if (polygons_ == 1) return sys::NewPolygonRegion(p, total_, sys::kFillAlternate);
        return sys::NewPolyPolygonRegion(p, counts_, polygons_, sys::kFillAlternate);
    }
    bool Draw(sys::DeviceContext dc) const {
        if (polygons_ == 0) return true;
        const auto* p = DerefHandleAs<sys::DrawPoint>(points_);
        const int single = total_;
        return sys::DrawPolyPolygon(dc, p, counts_ ? counts_ : &single, polygons_);
    }
    const sys::DrawPoint* Points() const { return DerefHandleAs<sys::DrawPoint>(points_); }
    const int* Counts() const { return counts_; }
    int Polygons() const { return polygons_; }
    int Total() const { return total_; }

private:
    bool Reserve(std::int32_t more) {
        const std::int32_t need = (total_ + more) * std::int32_t(sizeof(sys::DrawPoint));
        if (need <= GetHandleSize(points_)) return true;
        const std::int32_t blocks = (need + kWorkBlockBytes - 1) / kWorkBlockBytes;
        return ResizeHandle(points_, blocks * kWorkBlockBytes);
    }
    bool Add(const FixedPoint& p) {
        if (!Reserve(1)) return false;
        DerefHandleAs<sys::DrawPoint>(points_)[total_++] = {RoundToPixel(p.h), RoundToPixel(p.v)};
        return true;
    }
    bool GatherBezier(Handle path, std::int16_t index, const TransformRecord* transform) {
        const std::int32_t anchors = SubPathAnchorCount(PathSubPath(path, index));
        if (anchors == 1) {
            const FixedPoint a = SubPathPoints(PathSubPath(path, index))[1];
            return Add(TransformPoint(a.v, a.h, transform));
        }
        FixedPoint* flat = GeometryWorkPoints();
        for (std::int32_t k = 0; k + 1 < anchors; ++k) {
            const FixedPoint* q = SubPathPoints(PathSubPath(path, index)) + 3 * k + 1;
            BezierCurve c{TransformPoint(q[0].v, q[0].h, transform), TransformPoint(q[1].v, q[1].h, transform),
                          TransformPoint(q[2].v, q[2].h, transform), TransformPoint(q[3].v, q[3].h, transform)};
            std::int32_t n = FlattenCurve(c, kFixedOne, flat);
            if (k + 2 < anchors) --n;  // the next cubic starts there
            if (!Reserve(n)) return false;
            auto* out = DerefHandleAs<sys::DrawPoint>(points_) + total_;
            for (std::int32_t j = 0; j < n; ++j) out[j] = {RoundToPixel(flat[j].h), RoundToPixel(flat[j].v)};
            total_ += n;
        }
        return true;
    }

    Handle points_ = kNoHandle;
    int* counts_ = nullptr;
    int polygons_ = 0;
    std::int32_t total_ = 0;
};

}  // namespace

sys::DrawObject ConvertPathToRegion(Handle path, const TransformRecord* transform, bool useViewScale) {
    if (IsPathEmpty(&path)) return sys::NewRectRegion(0, 0, 0, 0);
    TransformRecord storage;
    const TransformRecord* apply = ChooseTransform(transform, useViewScale, &storage);
    if (IsPathRectangle(path) && (!apply || ClassifyTransform(*apply) == kTransformIdentity)) {
        FixedRect b;
        GetPathBounds(path, &b);
        return sys::NewRectRegion(RoundToPixel(b.left), RoundToPixel(b.top), RoundToPixel(b.right),
                                  RoundToPixel(b.bottom));
    }
    // A region made from part of the points would pass for the whole area, so
    // a work handle that cannot grow gives no region at all.
    PixelPolygons polygons;
    if (!polygons.Gather(path, apply)) return 0;
    return polygons.MakeRegion();
}

sys::DrawObject CreatePathRegion(Handle path, const TransformRecord* transform, bool useViewScale) {
    return ConvertPathToRegion(path, transform, useViewScale);
}

RegionList PathToRegionList(Handle path, const TransformRecord* transform, bool useViewScale,
                            sys::DrawObject clipRegion) {
    if (IsPathEmpty(&path)) return kNoHandle;
    Handle work = path;
    const std::uint16_t simple = kPathSimple | kPathSimplicityValid;
    if ((PathData(path)->flags & simple) != simple) {
        if (CloneHandleInPlace(&work) != kMemoryOk) return kNoHandle;
        NormalizePath(&work, kNormalizeEvenOdd, false, false);
    }
    RegionList list = kNoHandle;
    if (!IsPathEmpty(&work)) {
        sys::DrawObject region = ConvertPathToRegion(work, transform, useViewScale);
        if (region && clipRegion) sys::CombineRegions(region, region, clipRegion, sys::kCombineAnd);
        if (region) {
            list = AllocateHandleClear(8);
            if (list) DerefHandleAs<std::uint32_t>(list)[0] = region;
            else sys::DeleteDrawingObject(region);
        }
    }
    if (work != path) FreeHandle(work);
    return list;
}

void PaintRegionList(RegionList list) {
    for (std::int32_t i = 0; i < GetHandleSize(list) / 4; ++i) {
        const std::uint32_t region = DerefHandleAs<std::uint32_t>(list)[i];
        if (!region) break;
        PaintRegion(region);
    }
}

void DisposeRegionList(RegionList* list) {
    if (!list || !*list) return;
    for (std::int32_t i = 0; i < GetHandleSize(*list) / 4; ++i) {
        const std::uint32_t region = DerefHandleAs<std::uint32_t>(*list)[i];
        if (!region) break;
        sys::DeleteDrawingObject(region);
    }
    DisposeHandleAndClear(list);
}

Handle PathToMask(Handle path, const TransformRecord* transform, bool useViewScale, bool clipToPort) {
    constexpr PixelFormat kPathMaskFormat = 0x1041;
    if (IsPathEmpty(&path)) return NewOffscreenBuffer(kPathMaskFormat, 0, 0, 3, kNoHandle, false, -1, nullptr);
    Handle work = path;
    if (CloneHandleInPlace(&work) != kMemoryOk) return kNoHandle;
    if (PathHasCurves(work)) FlattenPathInPlace(work);
    TransformRecord storage;
    if (transform || useViewScale) TransformPath(work, ChooseTransform(transform, useViewScale, &storage));
    Handle mask = kNoHandle;
    PixelPolygons polygons;
    if (!IsPathEmpty(&work) && polygons.Gather(work, nullptr)) {
        FixedRect fixedBounds;
        GetPathBounds(work, &fixedBounds);
        ShortRect bounds;
        RoundFixedRectToShort(fixedBounds, bounds);
        sys::DrawRect clip;
        if (clipToPort && CurrentPort() && sys::GetClipBox(CurrentPort()->dc, &clip) != sys::kRegionError) {
            const ShortRect box{std::int16_t(clip.left), std::int16_t(clip.top), std::int16_t(clip.right),
                                std::int16_t(clip.bottom)};
            IntersectShortRects(bounds, box, &bounds);
        }
        InsetShortRect(&bounds, -2, -2);
        bounds.right = std::int16_t(bounds.left + (bounds.right - bounds.left + 15) / 16 * 16);
        mask = NewOffscreenBuffer(kPathMaskFormat, PackPoint(bounds.left, bounds.top),
                                  PackPoint(bounds.right, bounds.bottom), 3, kNoHandle, false, -1, nullptr);
        if (PixelMapRecord* map = LockOffscreenBuffer(mask)) {
            const sys::DeviceContext dc = sys::NewMemoryContext(0);
            const sys::DrawObject old = sys::SelectDrawingObject(dc, map->systemBitmap);
            sys::PatternFill(dc, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top, sys::kRopBlackness);
            sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockNullPen));
            sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockWhiteBrush));
            sys::SetWindowOrigin(dc, bounds.left, bounds.top);
            sys::SetPolyFillMode(dc, sys::kFillAlternate);
            polygons.Draw(dc);
            sys::SelectDrawingObject(dc, old);
            sys::DeleteContext(dc);
            UnlockOffscreenBuffer(mask);
        }
    }
    FreeHandle(work);
    return mask;
}

Handle RegionToPath(sys::DrawObject region, const MaskTracingOptions* options, bool open) {
    sys::DrawRect box;
    if (!region || sys::GetRegionBounds(region, &box) == sys::kRegionError) return kNoHandle;
    // The region painted into a one-bit buffer of its box.
    Handle mask = BeginOffscreenPort(0x1441, kNoHandle, PackPoint(std::int16_t(box.left), std::int16_t(box.top)),
                                     PackPoint(std::int16_t(box.right), std::int16_t(box.bottom)), 3, nullptr);
    if (!mask) return kNoHandle;
    SelectOffscreenBuffer(mask);
    InvertRegion(region);
    EndOffscreenPort();
    const MaskTracingOptions none{0, 0};
    const MaskTracingOptions& o = options ? *options : none;
    Handle path = TraceMaskToPath(mask, o.tolerance, o.smoothing, !open, 0);
    DisposeOffscreenBuffer(mask);
    if (!path) return kNoHandle;
    PathTranslate(path, IntToFixed(box.left), IntToFixed(box.top));
    UpdatePathBounds(path);
    return path;
}

bool DrawPathPolyPolygon(Handle path) {
    GraphicsPort* port = CurrentPort();
    if (!port || IsPathEmpty(&path)) return false;
    Handle work = path;
    if (PathHasCurves(path)) {
        if (CloneHandleInPlace(&work) != kMemoryOk) return false;
        FlattenPathInPlace(work);
    }
    PixelPolygons polygons;
    const bool gathered = polygons.Gather(work, nullptr);
    if (gathered) polygons.Draw(port->dc);
    if (work != path) FreeHandle(work);
    return gathered;
}
