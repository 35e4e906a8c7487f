#include "model/item_shapes.h"

#include <algorithm>
#include <cstdlib>
#include <map>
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

constexpr std::int32_t kThinPathTile = 256;
std::int32_t thinPathTile = kThinPathTile;
ThinPathMaskWork thinPathWork;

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

// The tiles of a mask over `b` that a thin path's pixels may fall in, each
// with the segments to draw in it (segment k runs from point k - 1 to point
// k; the index of the last point stands for its own pixel). A one-pixel line
// strays less than a pixel from the straight line between its ends, so
// each piece of a segment no longer than a tile marks the tiles its box,
// grown by two pixels, meets.
std::map<std::int64_t, std::vector<std::int32_t>> ThinPathTiles(const std::vector<sys::DrawPoint>& points,
                                                                const ShortRect& b, std::int32_t side) {
  std::map<std::int64_t, std::vector<std::int32_t>> tiles;
  const std::int64_t columns = (std::int64_t{b.right} - b.left + side - 1) / side;
  const auto mark = [&](std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, std::int32_t k) {
    left = std::max<std::int64_t>(left, b.left), top = std::max<std::int64_t>(top, b.top);
    right = std::min<std::int64_t>(right, b.right - 1), bottom = std::min<std::int64_t>(bottom, b.bottom - 1);
    if (left > right || top > bottom) return;
    for (std::int64_t row = (top - b.top) / side; row <= (bottom - b.top) / side; ++row)
      for (std::int64_t column = (left - b.left) / side; column <= (right - b.left) / side; ++column) {
        std::vector<std::int32_t>& list = tiles[row * columns + column];
        if (list.empty() || list.back() != k) list.push_back(k);
      }
  };
  const auto last = static_cast<std::int32_t>(points.size() - 1);
  for (std::int32_t k = 1; k <= last; ++k) {
    const std::int64_t x0 = points[k - 1].x, y0 = points[k - 1].y;
    const std::int64_t dx = points[k].x - x0, dy = points[k].y - y0;
    const std::int64_t pieces = std::max<std::int64_t>(1, (std::max(std::abs(dx), std::abs(dy)) + side - 1) / side);
    for (std::int64_t i = 0; i < pieces; ++i) {
      const std::int64_t ax = x0 + dx * i / pieces, ay = y0 + dy * i / pieces;
      const std::int64_t bx = x0 + dx * (i + 1) / pieces, by = y0 + dy * (i + 1) / pieces;
      mark(std::min(ax, bx) - 2, std::min(ay, by) - 2, std::max(ax, bx) + 2, std::max(ay, by) + 2, k);
    }
  }
  mark(points.back().x, points.back().y, points.back().x, points.back().y, last);
  return tiles;
}

// The pixels of the path's segments listed that fall in one tile, traced
// from a mask of the tile into *out; false when the mask cannot be made.
bool TraceThinPathTile(const std::vector<sys::DrawPoint>& points, const std::vector<std::int32_t>& segments,
                       const ShortRect& tile, sys::DrawObject* out) {
  thinPathWork.masks++;
  thinPathWork.pixels += std::int64_t{tile.right - tile.left} * (tile.bottom - tile.top);
  Handle mask = NewOffscreenBuffer(0x1041, PackPoint(tile.left, tile.top), PackPoint(tile.right, tile.bottom), 3,
                                   kNoHandle, false, -1, nullptr);
  PixelMapRecord* map = mask ? LockOffscreenBuffer(mask) : nullptr;
  bool made = false;
  if (map) {
    const sys::DeviceContext dc = sys::NewMemoryContext(0);
    const sys::DrawObject old = sys::SelectDrawingObject(dc, map->systemBitmap);
    sys::PatternFill(dc, 0, 0, tile.right - tile.left, tile.bottom - tile.top, sys::kRopWhiteness);
    sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockBlackPen));
    sys::SetWindowOrigin(dc, tile.left, tile.top);
    const auto last = static_cast<std::int32_t>(points.size() - 1);
    // Segments that follow each other are drawn as one polyline.
    for (std::size_t i = 0; i < segments.size();) {
      std::size_t j = i + 1;
      while (j < segments.size() && segments[j] == segments[j - 1] + 1) ++j;
      const std::int32_t first = segments[i] - 1;
      sys::DrawPolyline(dc, points.data() + first, segments[j - 1] - first + 1);
      i = j;
    }
    // The end point itself, which a line leaves out.
    if (!segments.empty() && segments.back() == last) {
      sys::MoveTo(dc, points.back().x, points.back().y);
      sys::LineTo(dc, points.back().x + 1, points.back().y);
    }
    sys::SelectDrawingObject(dc, old);
    sys::DeleteContext(dc);
    *out = EmptyRegion();
    made = *out && BitMapToRegion(*out, map) == 0;
    if (!made && *out) sys::DeleteDrawingObject(*out);
    UnlockOffscreenBuffer(mask);
  }
  if (mask) DisposeOffscreenBuffer(mask);
  return made;
}

// The union of regions, merged in pairs so that each pixel row is copied
// a logarithmic number of times; the regions are deleted; 0 on failure.
sys::DrawObject MergeRegions(std::vector<sys::DrawObject> regions) {
  bool failed = false;
  while (regions.size() > 1) {
    std::vector<sys::DrawObject> merged;
    for (std::size_t i = 0; i + 1 < regions.size(); i += 2) {
      if (!failed && sys::CombineRegions(regions[i], regions[i], regions[i + 1], sys::kCombineOr) == sys::kRegionError)
        failed = true;
      sys::DeleteDrawingObject(regions[i + 1]);
      merged.push_back(regions[i]);
    }
    if (regions.size() % 2) merged.push_back(regions.back());
    regions.swap(merged);
  }
  if (failed && !regions.empty()) {
    sys::DeleteDrawingObject(regions.front());
    return 0;
  }
  return regions.empty() ? EmptyRegion() : regions.front();
}

// The first sub-path of a path item's own path drawn as one-pixel lines at
// the view scale, as a region grown by one pixel: a stroke thinner than a
// pixel has no area of its own to fill. The lines are drawn into masks of
// the tiles they run through, not one of the path's bounds: a long line
// across the pasteboard at a large scale would otherwise take a mask of
// a billion pixels. Without a buffer to draw in, the path's pixel bounds
// stand for it.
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
    std::vector<sys::DrawPoint> points;
    const FixedPoint* p = SubPathPoints(sp);
    for (std::int16_t k = 0; k < sp->pointCount; ++k)
      points.push_back({static_cast<std::int32_t>((static_cast<std::int64_t>(p[k].h) + 0x8000) >> 16),
                        static_cast<std::int32_t>((static_cast<std::int64_t>(p[k].v) + 0x8000) >> 16)});
    if (points.size() == 1) points.push_back(points.front());
    const std::int32_t side = thinPathTile;
    const std::int64_t columns = (std::int64_t{b.right} - b.left + side - 1) / side;
    std::vector<sys::DrawObject> traced;
    bool drawn = region != 0;
    if (drawn) {
      for (const auto& [at, segments] : ThinPathTiles(points, b, side)) {
        const std::int64_t left = b.left + at % columns * side, top = b.top + at / columns * side;
        const ShortRect tile{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                             static_cast<std::int16_t>(std::min<std::int64_t>(left + side, b.right)),
                             static_cast<std::int16_t>(std::min<std::int64_t>(top + side, b.bottom))};
        sys::DrawObject piece = 0;
        if (!TraceThinPathTile(points, segments, tile, &piece)) {
          drawn = false;
          break;
        }
        traced.push_back(piece);
      }
    }
    if (!drawn) {
      for (sys::DrawObject piece : traced) sys::DeleteDrawingObject(piece);
    } else if (sys::DrawObject all = MergeRegions(std::move(traced))) {
      if (!IsRegionEmpty(all)) sys::CombineRegions(region, all, 0, sys::kCombineCopy);
      sys::DeleteDrawingObject(all);
    }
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

ThinPathMaskWork& ThinPathMaskCounts() { return thinPathWork; }
void SetThinPathMaskTile(std::int32_t side) { thinPathTile = side > 0 ? side : kThinPathTile; }

namespace {

// An unrotated rectangle's shape in view pixels, inset (a negative inset
// grows it).
ShortRect ShapeViewRect(ItemRecord* item, Fixed inset) {
  ShortRect r;
  GetItemShapeScreenRect(item, &r, false);
  const std::int16_t by = static_cast<std::int16_t>((static_cast<std::int64_t>(inset) + 0x8000) >> 16);
  InsetShortRect(&r, by, by);
  return r;
}

}  // namespace

bool ItemViewShapeRect(ItemRecord* item, bool oneOutside, ShortRect* r) {
  if (!item || !r || AsGroup(item)) return false;
  const bool asDrawn = ShapeInMask(item->shape, kOwnPathShapeMask) && (item->itemFlags & kItemAsDrawn);
  if (IsThinLine(item) || asDrawn || item->shape != kShapeRectangle || IsItemTransformed(item)) return false;
  *r = ShapeViewRect(item, oneOutside ? kOneOutside : 0);
  return true;
}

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
    const ShortRect r = ShapeViewRect(item, inset);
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

bool ItemShapeAsRect(ItemRecord* item, Fixed penWidth, std::int16_t* verb, ShortRect* r) {
  if (!item || !verb || !r || (ShapeInMask(item->shape, kStraightLineMask) && IsThinLine(item))) return false;
  if (item->shape == kShapeRectangle && !IsItemTransformed(item) && penWidth != kOneOutside) {
    GetItemShapeScreenRect(item, r, false);
    const std::int16_t by = static_cast<std::int16_t>((static_cast<std::int64_t>(penWidth) + 0x8000) >> 16);
    InsetShortRect(r, by, by);
    if (item->kind == kItemGroup) *verb = kFrameVerb;
    return true;
  }
  if (penWidth == kOneOutside && IsSimpleLineOrRect(item)) {
    GetItemScreenRect(item, r, true, 0);
    return true;
  }
  return false;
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
  {
    std::int16_t rectVerb = verb;
    ShortRect r;
    if (ItemShapeAsRect(item, penWidth, &rectVerb, &r)) {
      ApplyRectVerb(rectVerb, r);
      return;
    }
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
