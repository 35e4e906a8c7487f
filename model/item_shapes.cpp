#include "model/item_shapes.h"

#include <vector>

#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/regions/path_regions.h"
#include "geometry/regions/polygon_regions.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_handles.h"
#include "model/item_outline.h"
#include "model/item_services.h"
#include "model/line_drawing.h"
#include "model/master_links.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"

namespace {

constexpr Fixed kOneOutside = -kFixedOne;

sys::DrawObject EmptyRegion() { return sys::NewRectRegion(0, 0, 0, 0); }

bool IsThinLine(const ItemRecord* item) {
  return ShapeInMask(item->shape, kLineShapeMask) &&
         FixedMultiply(item->frameWidth, ItemViewScale()) < 2 * kFixedOne;
}

Fixed InsideFrameInset(const ItemRecord* item) { return HasBoxFrame(item) ? item->frameWidth : 0; }

// A region combined into a new one; the operands are kept.
sys::DrawObject Combined(sys::DrawObject a, sys::DrawObject b, int mode) {
  sys::DrawObject out = EmptyRegion();
  if (!out) return 0;
  if (sys::CombineRegions(out, a, b, mode) == sys::kRegionError) {
    sys::DeleteDrawingObject(out);
    return 0;
  }
  return out;
}

// The view's drawing area, then the port's clip.
void LimitToDrawArea(sys::DrawObject region) {
  FixedRect area;
  if (GetItemGeometryHooks().docDrawRect(&area)) {
    ShortRect pixels;
    ItemRectToView(area, &pixels);
    if (sys::DrawObject limit = sys::NewRectRegion(pixels.left, pixels.top, pixels.right, pixels.bottom)) {
      sys::CombineRegions(region, region, limit, sys::kCombineAnd);
      sys::DeleteDrawingObject(limit);
    }
  }
  if (!CurrentPort()) return;
  if (sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0)) {
    GetClipRegion(clip);
    if (!IsRegionEmpty(clip)) sys::CombineRegions(region, region, clip, sys::kCombineAnd);
    sys::DeleteDrawingObject(clip);
  }
}

// The ring between a region and its copy inset by the distance (pixels).
sys::DrawObject Ring(sys::DrawObject region, std::int16_t inset) {
  sys::DrawObject inner = Combined(region, 0, sys::kCombineCopy);
  if (!inner) return 0;
  InsetRegion(inner, inset, inset);
  sys::DrawObject ring = inset >= 0 ? Combined(region, inner, sys::kCombineDiff) : Combined(inner, region, sys::kCombineDiff);
  sys::DeleteDrawingObject(inner);
  return ring;
}

// The first sub-path of a path item's own path drawn as one-pixel lines at
// the view scale, as a region grown by one pixel: a stroke thinner than a
// pixel has no area of its own to fill. Without a buffer to draw in, the
// path's pixel bounds stand for it.
sys::DrawObject ThinPathRegion(ItemRecord* item) {
  Handle work = GetItemPath(item);
  if (!work || PathData(work)->subPathCount == 0 || PathSubPath(work, 0)->pointCount == 0) return EmptyRegion();
  if (CloneHandleInPlace(&work) != kMemoryOk) return 0;
  TransformRecord view;
  MakeViewScaleTransform(ItemViewScale(), &view);
  if (IsItemTransformed(item)) ConcatTransforms(GetItemTransform(item), &view, &view);
  TransformPath(work, &view);
  FlattenPathInPlace(work);
  sys::DrawObject region = 0;
  if (PathData(work)->subPathCount > 0 && PathSubPath(work, 0)->pointCount > 0) {
    const SubPathRecord* sp = PathSubPath(work, 0);
    FixedRect fixedBounds;
    ComputeSubPathPointBounds(PathSubPath(work, 0), &fixedBounds);
    ShortRect b;
    RoundFixedRectToShort(fixedBounds, b);
    InsetShortRect(&b, -2, -2);
    region = sys::NewRectRegion(b.left, b.top, b.right, b.bottom);
    Handle mask = NewOffscreenBuffer(0x1041, PackPoint(b.left, b.top), PackPoint(b.right, b.bottom), 3, kNoHandle,
                                     false, -1, nullptr);
    PixelMapRecord* map = mask ? LockOffscreenBuffer(mask) : nullptr;
    if (region && map) {
      std::vector<sys::DrawPoint> points;
      const FixedPoint* p = SubPathPoints(sp);
      for (std::int16_t k = 0; k < sp->pointCount; ++k)
        points.push_back({static_cast<std::int32_t>((static_cast<std::int64_t>(p[k].h) + 0x8000) >> 16),
                          static_cast<std::int32_t>((static_cast<std::int64_t>(p[k].v) + 0x8000) >> 16)});
      if (points.size() == 1) points.push_back(points.front());
      const sys::DeviceContext dc = sys::NewMemoryContext(0);
      const sys::DrawObject old = sys::SelectDrawingObject(dc, map->systemBitmap);
      sys::PatternFill(dc, 0, 0, b.right - b.left, b.bottom - b.top, sys::kRopWhiteness);
      sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockBlackPen));
      sys::SetWindowOrigin(dc, b.left, b.top);
      sys::DrawPolyline(dc, points.data(), static_cast<int>(points.size()));
      // The end point itself, which a line leaves out.
      sys::MoveTo(dc, points.back().x, points.back().y);
      sys::LineTo(dc, points.back().x + 1, points.back().y);
      sys::SelectDrawingObject(dc, old);
      sys::DeleteContext(dc);
      sys::DrawObject traced = EmptyRegion();
      if (traced && BitMapToRegion(traced, map) == 0 && !IsRegionEmpty(traced))
        sys::CombineRegions(region, traced, 0, sys::kCombineCopy);
      if (traced) sys::DeleteDrawingObject(traced);
    }
    if (map) UnlockOffscreenBuffer(mask);
    if (mask) DisposeOffscreenBuffer(mask);
    if (region) InsetRegion(region, -1, -1);
  } else {
    region = EmptyRegion();
  }
  FreeHandle(work);
  return region;
}

void ApplyRectVerb(std::int16_t verb, const ShortRect& r) {
  if (verb == kPaintVerb) PaintShortRect(r);
  else if (verb == kEraseVerb) EraseShortRect(r);
  else FrameShortRect(r);
}

void ApplyRegionVerb(std::int16_t verb, sys::DrawObject region) {
  if (verb == kEraseVerb) EraseRegion(region);
  else PaintRegion(region);
}

}  // namespace

sys::DrawObject MakeItemViewRegion(ItemRecord* item, Fixed inset, std::uint16_t flags) {
  if (!item) return 0;
  sys::DrawObject region = 0;
  const bool asDrawn = ShapeInMask(item->shape, kOwnPathShapeMask) && (item->itemFlags & kItemAsDrawn);
  if (IsThinLine(item) || asDrawn) {
    if (ShapeInMask(item->shape, kStraightLineMask)) {
      BuildLinePolygon(item);
      Handle polygon = HandleCachesOf(item)->linePolygon;
      region = polygon ? MakePolygonRecordRegion(polygon) : 0;
    } else {
      region = ThinPathRegion(item);
    }
    if (region && inset == kOneOutside) InsetRegion(region, -1, -1);
  } else if (item->shape == kShapeRectangle && !IsItemTransformed(item)) {
    ShortRect r;
    GetItemShapeScreenRect(item, &r, false);
    const std::int16_t by = static_cast<std::int16_t>((static_cast<std::int64_t>(inset) + 0x8000) >> 16);
    InsetShortRect(&r, by, by);
    region = sys::NewRectRegion(r.left, r.top, r.right, r.bottom);
  } else {
    const std::int16_t n = ComputeCurveSegmentCount(item, inset);
    Handle outline = MakeItemOutlinePath(item, inset == kOneOutside ? 0 : inset, kOutlineInView, n, true);
    if (!outline) return EmptyRegion();
    region = CreatePathRegion(outline, nullptr, false);
    DisposeHandleAndClear(&outline);
    if (!region) return EmptyRegion();
    if (inset == kOneOutside) InsetRegion(region, -1, -1);
  }
  if (region && (flags & kShapeClipToView)) LimitToDrawArea(region);
  return region;
}

sys::DrawObject MakeItemRegion(ItemRecord* item, Fixed inset, std::uint16_t flags) {
  if (!item) return 0;
  if (GroupRecord* group = AsGroup(item)) {
    if (CountGroupMembers(group) == 0) return 0;
    sys::DrawObject sum = EmptyRegion();
    for (std::int16_t i = static_cast<std::int16_t>(CountGroupMembers(group) - 1); sum && i >= 0; --i) {
      sys::DrawObject member = MakeItemRegion(GetGroupMember(group, i), inset, flags);
      if (!member) {
        sys::DeleteDrawingObject(sum);
        return 0;
      }
      sys::CombineRegions(sum, sum, member, sys::kCombineOr);
      sys::DeleteDrawingObject(member);
    }
    return sum;
  }
  if (flags & kShapeAtViewScale) return MakeItemViewRegion(item, inset, flags);
  ScopedItemViewScale atOne(kFixedOne);
  return MakeItemViewRegion(item, inset, flags);
}

ShapeRegion MakeItemShape(ItemRecord* item, Fixed inset, std::uint16_t flags) {
  ShapeRegion shape;
  if (flags & kShapeWantRegion) {
    if (sys::DrawObject region = MakeItemRegion(item, inset, flags)) {
      shape.kind = kShapeRegionSystem;
      shape.handle = region;
      return shape;
    }
  }
  if (flags & kShapeWantPath) {
    if (Handle path = MakeItemOutlineWithMembers(item, inset, flags)) {
      shape.kind = kShapeRegionPath;
      shape.handle = path;
    }
  }
  return shape;
}

ShapeRegion MakeItemShapeOutset(ItemRecord* item, bool oneOutside, std::uint16_t flags) {
  return MakeItemShape(item, oneOutside ? kOneOutside : 0, flags);
}

ShapeRegion MakeItemViewShape(ItemRecord* item, bool oneOutside, std::uint16_t flags) {
  return MakeItemShapeOutset(item, oneOutside, static_cast<std::uint16_t>(flags | kShapeAtViewScale));
}

ShapeRegion MakeItemInsideFrameShape(ItemRecord* item, std::uint16_t flags) {
  const Fixed inset = HasBoxFrame(item) ? IntToFixed(GetFramePixelWidth(item)) : 0;
  return MakeItemShape(item, inset, static_cast<std::uint16_t>(flags | kShapeAtViewScale));
}

ShapeRegion GetItemInnerShape(ItemRecord* item, std::uint16_t flags) {
  const Fixed inset = InsideFrameInset(item);
  if (!(flags & kShapeWantPath)) return MakeItemShape(item, inset, flags);
  ItemHandleCaches* caches = HandleCachesOf(item);
  if (!caches->innerOutlinePath) {
    ShapeRegion made = MakeItemShape(item, inset, kShapeWantPath);
    if (ShapeRegionKind(made) != kShapeRegionPath) return ShapeRegion{};
    caches->innerOutlinePath = made.handle;
  }
  ShapeRegion copy;
  copy.kind = kShapeRegionPath;
  copy.handle = NewEmptyPath();
  if (!copy.handle) return ShapeRegion{};
  PathCopyInto(caches->innerOutlinePath, copy.handle);
  if (flags & kShapeClipToView) {
    FixedRect area;
    if (GetItemGeometryHooks().docDrawRect(&area)) {
      Handle rect = NewRectPath(area);
      if (rect) PathIntersect(copy.handle, rect, copy.handle);
      DisposeHandleAndClear(&rect);
    }
  }
  return copy;
}

sys::DrawObject MakeItemFrameRegion(ItemRecord* item, bool* cached) {
  if (cached) *cached = false;
  if (!item) return 0;
  if (ShapeInMask(item->shape, kLineShapeMask)) {
    Handle outline = MakeItemOutlinePath(item, 0, kOutlineInView, 0, true);
    if (!outline) return 0;
    sys::DrawObject region = CreatePathRegion(outline, nullptr, false);
    DisposeHandleAndClear(&outline);
    return region;
  }
  DashStyleRecord style{};
  GetItemStyleRecord(item, &style);
  if (item->frameKind == 0 && (style.miterStyle != 0 || style.kind == kStripeKind)) {
    Handle stroked = MakeItemFramePath(item, kOutlineInView, kNoHandle);
    if (!stroked) return 0;
    sys::DrawObject region = CreatePathRegion(stroked, nullptr, false);
    DisposeHandleAndClear(&stroked);
    return region;
  }
  sys::DrawObject outer = MakeItemRegion(item, 0, kShapeWantRegion | kShapeAtViewScale);
  sys::DrawObject inner =
      MakeItemRegion(item, IntToFixed(GetFramePixelWidth(item)), kShapeWantRegion | kShapeAtViewScale);
  sys::DrawObject frame = outer && inner ? Combined(outer, inner, sys::kCombineDiff) : 0;
  if (outer) sys::DeleteDrawingObject(outer);
  if (inner) sys::DeleteDrawingObject(inner);
  return frame;
}

void DrawItemShape(std::int16_t verb, ItemRecord* item, Fixed penWidth) {
  if (!item) return;
  if (ShapeInMask(item->shape, kStraightLineMask) && IsThinLine(item)) {
    BuildLinePolygon(item);
    if (Handle polygon = HandleCachesOf(item)->linePolygon) {
      if (verb == kPaintVerb) PaintPolygon(polygon);
      else if (verb == kEraseVerb) ErasePolygon(polygon);
      else FramePolygon(polygon);
    }
    return;
  }
  if (item->shape == kShapeRectangle && !IsItemTransformed(item) && penWidth != kOneOutside) {
    ShortRect r;
    GetItemShapeScreenRect(item, &r, false);
    const std::int16_t by = static_cast<std::int16_t>((static_cast<std::int64_t>(penWidth) + 0x8000) >> 16);
    InsetShortRect(&r, by, by);
    ApplyRectVerb(item->kind == kItemGroup ? kFrameVerb : verb, r);
    return;
  }
  const bool asDrawn = ShapeInMask(item->shape, kOwnPathShapeMask) && (item->itemFlags & kItemAsDrawn);
  const std::int16_t n = ComputeCurveSegmentCount(item, asDrawn ? 0 : penWidth);
  if (penWidth != kOneOutside) {
    Handle outline = MakeItemOutlinePath(item, penWidth, kOutlineInView, n, true);
    if (!outline) return;
    if (verb == kFrameVerb && asDrawn) {
      DrawPathOutline(outline, nullptr, 0);
      DisposeHandleAndClear(&outline);
      return;
    }
    sys::DrawObject region = CreatePathRegion(outline, nullptr, false);
    DisposeHandleAndClear(&outline);
    if (!region) return;
    if (verb == kFrameVerb) {
      const std::int16_t pen = CurrentPort() ? CurrentPort()->penSize.h : 1;
      sys::DrawObject ring = Ring(region, pen >= 2 ? pen : 1);
      if (ring) PaintRegion(ring), sys::DeleteDrawingObject(ring);
    } else {
      ApplyRegionVerb(verb, region);
    }
    sys::DeleteDrawingObject(region);
    return;
  }
  if (IsSimpleLineOrRect(item)) {
    ShortRect r;
    GetItemScreenRect(item, &r, true, 0);
    ApplyRectVerb(verb, r);
    return;
  }
  Handle outline = MakeItemOutlinePath(item, 0, kOutlineInView, n, true);
  if (!outline) return;
  sys::DrawObject region = CreatePathRegion(outline, nullptr, false);
  DisposeHandleAndClear(&outline);
  if (!region) return;
  if (verb == kFrameVerb) {
    sys::DrawObject ring = Ring(region, -1);
    if (ring) PaintRegion(ring), sys::DeleteDrawingObject(ring);
  } else {
    InsetRegion(region, -1, -1);
    ApplyRegionVerb(verb, region);
  }
  sys::DeleteDrawingObject(region);
}

namespace {

// The frame region, made once and kept in the item; false when it cannot be made.
bool FrameRegionCached(ItemRecord* item) {
  ItemHandleCaches* caches = HandleCachesOf(item);
  if (caches->frameRegion) return true;
  const sys::DrawObject region = MakeItemFrameRegion(item, nullptr);
  if (!region) return false;
  caches->frameRegion = region;
  caches->frameRegionKind = kShapeRegionSystem;
  return true;
}

}  // namespace

void PaintItemFrameRing(ItemRecord* item) {
  if (!item || item->frameWidth <= 0 || !FrameRegionCached(item)) return;
  SetItemDrawingColor(item->frameColor, static_cast<Fixed>(item->frameShade));
  PaintRegion(HandleCachesOf(item)->frameRegion);
  ResetItemDrawingColor();
}

void DrawItemFrameOutline(ItemRecord* item) {
  if (!item) return;
  DrawItemShape(kFrameVerb, item, 0);
  // Two edges a pixel apart would be the same ring drawn twice: in XOR
  // they would take each other away.
  const std::int32_t width = GetFramePixelWidth(item);
  if (width >= 2) DrawItemShape(kFrameVerb, item, IntToFixed(width - 1));
}

void DrawItemFrame(ItemRecord* item) {
  if (!item || item->frameWidth <= 0) return;
  // A frame of no colour keeps its width (the content is inset by it) but
  // paints nothing; a module's frame decides for itself.
  if ((item->lineFlags & kLineColorNone) && item->frameKind != 2) return;
  if (item->frameKind == 2) {
    GetItemGeometryHooks().drawModuleFrame(item);
    return;
  }
  // While writing PostScript the output side draws frames with their traps.
  if (GetOutputMode() == kOutputPostScript) return;
  if (item->frameKind == 1) {
    GetItemGeometryHooks().drawBitmapFrame(item);
    return;
  }
  DashStyleRecord style{};
  GetItemStyleRecord(item, &style);
  if (style.kind != kDashKind || style.count < 2) {
    PaintItemFrameRing(item);
    return;
  }
  ItemHandleCaches* caches = HandleCachesOf(item);
  if (!FrameRegionCached(item)) return;
  // A dashed frame: its pieces in the frame colour, kept as a region list.
  if (!caches->framePolygons) {
    Handle pieces = MakeItemFramePath(item, kOutlineInView, kNoHandle);
    if (!pieces) return;
    caches->framePolygons = PathToRegionList(pieces, nullptr, false, caches->frameRegion);
    DisposeHandleAndClear(&pieces);
  }
  SetItemDrawingColor(item->frameColor, static_cast<Fixed>(item->frameShade));
  PaintRegionList(caches->framePolygons);
  ResetItemDrawingColor();
}
