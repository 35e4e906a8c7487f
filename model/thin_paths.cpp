#include "model/thin_paths.h"

#include <algorithm>

#include "geometry/curves/bezier.h"
#include "geometry/geometry_work.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/item_services.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"

namespace {

constexpr Fixed kBoundsMargin = 5 << 16;
constexpr PixelFormat kOneBitFormat = 0x1441;

void Widen(FixedRect* r, FixedPoint p) {
    r->top = std::min(r->top, p.v);
    r->left = std::min(r->left, p.h);
    r->bottom = std::max(r->bottom, p.v);
    r->right = std::max(r->right, p.h);
}

FixedPoint Through(FixedPoint p, const TransformRecord* transform) {
    return transform ? TransformPoint(p.v, p.h, transform) : p;
}

// The bounds of every stored point of every sub-path.
FixedRect PointBounds(Handle path) {
    FixedRect r{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
    bool any = false;
    for (std::int16_t s = 0; s < PathData(path)->subPathCount; s++) {
        const SubPathRecord* sub = PathSubPath(path, s);
        const FixedPoint* points = SubPathPoints(sub);
        for (std::int32_t i = 0; i < sub->pointCount; i++) {
            Widen(&r, points[i]);
            any = true;
        }
    }
    return any ? r : FixedRect{0, 0, 0, 0};
}

std::int16_t ToPixel(Fixed value) { return static_cast<std::int16_t>((static_cast<std::int64_t>(value) + 0x8000) >> 16); }

bool Meets(const ShortRect& a, const ShortRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The mark of an anchor: five pixels square about its pixel.
ShortRect MarkRect(FixedPoint anchor) {
    const std::int16_t h = ToPixel(anchor.h), v = ToPixel(anchor.v);
    return {static_cast<std::int16_t>(h - 2), static_cast<std::int16_t>(v - 2), static_cast<std::int16_t>(h + 3),
            static_cast<std::int16_t>(v + 3)};
}

void DrawSegment(const FixedPoint segment[4]) {
    FixedPoint* points = GeometryWorkPoints();
    const std::int16_t count = FlattenCurve(BezierCurve{segment[0], segment[1], segment[2], segment[3]}, kFixedOne, points);
    for (std::int16_t i = 0; i < count; i++) {
        if (i == 0) MovePenTo(ToPixel(points[i].h), ToPixel(points[i].v));
        else DrawLineTo(ToPixel(points[i].h), ToPixel(points[i].v));
    }
}

void FrameMark(FixedPoint anchor, bool whole, const ShortRect& drawable) {
    ShortRect mark = MarkRect(anchor);
    if (!whole && !IntersectShortRects(mark, drawable, &mark)) return;
    FrameShortRect(mark);
}

}  // namespace

FixedRect* GetPathBoundsTransformed(FixedRect* rect, Handle path, const TransformRecord* transform) {
    if (!rect) return rect;
    const PathRecord* record = path ? PathData(path) : nullptr;
    if (!record) {
        *rect = {0, 0, 0, 0};
        return rect;
    }
    FixedRect r{};
    if (record->flags & kPathBoundsValid) r = record->bounds;
    else r = PointBounds(path);
    if (transform && ClassifyTransform(*transform) != kTransformIdentity) {
        const FixedPoint corners[4] = {{r.top, r.left}, {r.top, r.right}, {r.bottom, r.right}, {r.bottom, r.left}};
        FixedRect t{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
        for (const FixedPoint& c : corners) Widen(&t, Through(c, transform));
        r = t;
    }
    if (PathData(path)->flags & kPathHasSelection) {
        for (std::int16_t s = 0; s < PathData(path)->subPathCount; s++) {
            const SubPathRecord* sub = PathSubPath(path, s);
            if (!(sub->flags & kSubPathBezier) || !(sub->flags & kSubPathHasFlags)) continue;
            const std::int32_t anchors = CountDistinctAnchors(path, s);
            for (std::int32_t a = 0; a < anchors; a++) {
                const auto anchor = static_cast<std::int16_t>(a);
                if (!(PathGetPointFlags(path, s, anchor) & kSelectedPointFlag)) continue;
                Widen(&r, Through(PathGetControlBefore(path, s, anchor), transform));
                Widen(&r, Through(PathGetControlAfter(path, s, anchor), transform));
            }
        }
    }
    const Fixed scale = ItemViewScale();
    const Fixed margin = scale <= kFixedOne ? kBoundsMargin
                                            : static_cast<Fixed>(((static_cast<std::int64_t>(kBoundsMargin) * scale >> 16) +
                                                                  0x8000) & ~0xFFFF);
    InsetFixedRect(r, -margin, -margin);
    *rect = r;
    return rect;
}

void GetSegmentControlBounds(const FixedPoint segment[4], FixedRect* out) {
    FixedRect r{segment[0].v, segment[0].h, segment[0].v, segment[0].h};
    for (int i = 1; i < 4; i++) Widen(&r, segment[i]);
    *out = r;
}

sys::DrawObject MakeThinPathRegion(HandleHitRecord hit, std::uint16_t flags) {
    sys::DrawObject region = sys::NewRectRegion(0, 0, 0, 0);
    ItemRecord* item = ItemAt(hit.item);
    if (!region || !hit.path || !PathData(hit.path) || PathData(hit.path)->subPathCount == 0) return region;
    ShortRect drawable{-32767, -32767, 32767, 32767};
    if (flags & kThinPathInDrawArea) GetDocDrawRect(&drawable);
    // The path in view pixels: a copy unless it is already there.
    const Fixed scale = ItemViewScale();
    const bool transformed = item && IsItemTransformed(item);
    Handle path = hit.path;
    if (transformed || scale != kFixedOne) {
        if (CloneHandleInPlace(&path) != 0) return region;
        TransformRecord view;
        MakeViewScaleTransform(scale, &view);
        if (transformed) ConcatTransforms(GetItemTransform(item), &view, &view);
        TransformPath(path, &view);
    }
    auto disposeCopy = [&] {
        if (path != hit.path) FreeHandle(path);
    };
    // Only the first sub-path is drawn: its points (controls too) bound it.
    FixedRect bounds{};
    ComputeSubPathPointBounds(PathSubPath(path, 0), &bounds);
    ShortRect b{static_cast<std::int16_t>((bounds.left - 2 * kFixedOne) >> 16),
                static_cast<std::int16_t>((bounds.top - 2 * kFixedOne) >> 16),
                static_cast<std::int16_t>(((bounds.right + 2 * kFixedOne) + 0xFFFF) >> 16),
                static_cast<std::int16_t>(((bounds.bottom + 2 * kFixedOne) + 0xFFFF) >> 16)};
    bool whole = true;
    if (flags & kThinPathInDrawArea) {
        ShortRect cut{};
        if (!IntersectShortRects(b, drawable, &cut)) cut = {0, 0, 0, 0};
        whole = cut == b;
        b = cut;
    }
    if (b.right <= b.left || b.bottom <= b.top) {
        disposeCopy();
        return region;
    }
    Handle image = BeginOffscreenPort(kOneBitFormat, kNoHandle, PackPoint(b.left, b.top), PackPoint(b.right, b.bottom), 3,
                                      nullptr);
    if (image) {
        SelectOffscreenBuffer(image);
        EraseShortRect(b);
        ResetPen();
        SetForeColorRGB({0, 0, 0});
        // Curves or not, the segments are drawn as Bezier triples.
        if (path == hit.path && !(PathSubPath(path, 0)->flags & kSubPathBezier)) {
            if (CloneHandleInPlace(&path) != 0) path = kNoHandle;
        }
        if (path) ConvertPathToBezier(path, true);
        const std::int32_t anchors = path ? CountDistinctAnchors(path, 0) : 0;
        const bool closed = path && (PathData(path)->flags & kPathClosed);
        const std::int32_t segments = closed ? anchors : anchors - 1;
        for (std::int32_t i = 0; i < segments; i++) {
            const FixedPoint* segment = PathGetSegment(path, 0, static_cast<std::int16_t>(i));
            if (segment) {
                FixedRect control{};
                GetSegmentControlBounds(segment, &control);
                const ShortRect pixels{ToPixel(control.left), ToPixel(control.top), static_cast<std::int16_t>(ToPixel(control.right) + 1),
                                       static_cast<std::int16_t>(ToPixel(control.bottom) + 1)};
                if (whole || Meets(pixels, b)) DrawSegment(segment);
            }
            FrameMark(PathGetPoint(path, 0, static_cast<std::int16_t>(i)), whole, drawable);
        }
        if (anchors > 0) FrameMark(PathGetPoint(path, 0, static_cast<std::int16_t>(anchors - 1)), whole, drawable);
        EndOffscreenPort();
        if (PixelMapRecord* map = LockOffscreenBuffer(image)) {
            BitMapToRegion(region, map);
            UnlockOffscreenBuffer(image);
        }
        DisposeOffscreenBuffer(image);
    }
    disposeCopy();
    sys::DrawRect r{};
    if (sys::GetRegionBounds(region, &r) <= sys::kRegionNull) sys::SetRectRegion(region, b.left, b.top, b.right, b.bottom);
    InsetRegion(region, -1, -1);
    return region;
}
