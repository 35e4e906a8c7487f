#include "model/item_outline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/lines/line_outline.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/stroke/curve_offset.h"
#include "geometry/stroke/dash_pattern.h"
#include "model/geometry_snapshot.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_services.h"
#include "platform/graphics_port.h"

namespace {

constexpr Fixed kHairlineWidth = 16384;  // 0.25 pt
constexpr Fixed kPi = 205888;
constexpr Fixed kTwoPi = 411776;
constexpr std::uint16_t kCurveSubPathFlags = 0x0328;
constexpr std::uint16_t kPolygonSubPathFlags = 0x0308;

std::int16_t Version() { return ItemFileVersion(); }

FixedRect Inset(FixedRect r, Fixed by) {
  if (by != 0) InsetFixedRect(r, by, by);
  return r;
}

// A closed Bezier sub-path from a chain of 3k + 1 points whose last point
// repeats the first: one {before, anchor, after} triple per anchor.
Handle NewClosedCurvePath(const std::vector<FixedPoint>& chain, std::uint16_t headerFlags) {
  const std::size_t k = (chain.size() - 1) / 3;
  std::vector<FixedPoint> triples;
  triples.reserve(3 * (k + 1));
  for (std::size_t j = 0; j <= k; ++j) {
    triples.push_back(j == 0 ? chain[3 * k - 1] : chain[3 * j - 1]);
    triples.push_back(chain[3 * j]);
    triples.push_back(j == k ? chain[1] : chain[3 * j + 1]);
  }
  Handle path = NewEmptyPath();
  if (!path) return kNoHandle;
  const auto n = static_cast<std::int16_t>(triples.size());
  if (PathAddSubPathWithPoints(path, triples.data(), n, n, 0, kCurveSubPathFlags) != 0) {
    DisposeHandleAndClear(&path);
    return kNoHandle;
  }
  UpdatePathBounds(path);
  PathData(path)->flags = static_cast<std::uint16_t>((PathData(path)->flags | headerFlags) | kPathBoundsValid);
  return path;
}

Handle NewClosedPolygonPath(std::vector<FixedPoint> points, std::uint16_t subFlags, std::uint16_t headerFlags) {
  if (points.empty()) return NewEmptyPath();
  points.push_back(points.front());
  Handle path = NewEmptyPath();
  if (!path) return kNoHandle;
  const auto n = static_cast<std::int16_t>(points.size());
  if (PathAddSubPathWithPoints(path, points.data(), n, n, 0, subFlags) != 0) {
    DisposeHandleAndClear(&path);
    return kNoHandle;
  }
  UpdatePathBounds(path);
  PathData(path)->flags = static_cast<std::uint16_t>(PathData(path)->flags | headerFlags | kPathBoundsValid);
  return path;
}

// Chain building: arcs from BuildRoundArc and straight cubics between them.
struct Chain {
  std::vector<FixedPoint> points;
  void Arc(const FixedPoint& centre, const FixedPoint& from, const FixedPoint& to) {
    FixedPoint buffer[16];
    FixedPoint* end = BuildRoundArc(buffer, centre, from, to);
    FixedPoint* begin = points.empty() ? buffer : buffer + 1;
    points.insert(points.end(), begin, end);
  }
  void LineTo(const FixedPoint& to) {
    const FixedPoint from = points.back();
    points.insert(points.end(), {from, to, to});
  }
};

Fixed Min3(Fixed a, Fixed b, Fixed c) { return std::min(a, std::min(b, c)); }

bool UseCurveForms() { return Version() >= 10; }

// One point of a corner's arc by the rotation recurrence.
void Rotate(Fixed* dv, Fixed* dh, Fixed sine, Fixed cosine) {
  const Fixed v = FixedMultiply(*dv, cosine) + FixedMultiply(*dh, sine);
  const Fixed h = FixedMultiply(*dh, cosine) - FixedMultiply(*dv, sine);
  *dv = v, *dh = h;
}

bool Within(const FixedPoint& a, const FixedPoint& b, Fixed t, bool bothAxes) {
  const bool h = std::abs(a.h - b.h) < t;
  return bothAxes ? h && std::abs(a.v - b.v) < t : h;
}

Handle RoundedPolygonForm(const FixedRect& rect, Fixed m, Fixed i, std::int16_t n) {
  int segs = n / 4;
  if (segs == 0) segs = 10;
  const Fixed step = kPi / (2 * segs);
  const Fixed r = (m - 2 * i < kFixedOne / 65536) ? 0 : (m - 2 * i) >> 1;
  const FixedRect c = Inset(rect, r + i);
  const Fixed sine = FixedSine(step), cosine = FixedCosine(step);
  const Fixed t = FixedMultiply(r, sine) >> 2;
  const bool v8 = Version() >= 8;
  // Corner centres from the bottom right, clockwise on screen, with the
  // radius vector {v, h} at each corner's start.
  const FixedPoint centres[4] = {{c.bottom, c.right}, {c.bottom, c.left}, {c.top, c.left}, {c.top, c.right}};
  const FixedPoint starts[4] = {{0, r}, {r, 0}, {0, -r}, {-r, 0}};
  std::vector<FixedPoint> points;
  for (int corner = 0; corner < 4; ++corner) {
    const FixedPoint& o = centres[corner];
    if (r == 0) {
      points.push_back(o);
      continue;
    }
    Fixed dv = starts[corner].v, dh = starts[corner].h;
    const FixedPoint end = {o.v + starts[(corner + 1) % 4].v, o.h + starts[(corner + 1) % 4].h};
    const int produced = v8 ? segs : segs + 1;
    for (int k = 0; k < produced; ++k) {
      FixedPoint p = {o.v + dv, o.h + dh};
      if (k == 0 && !points.empty() && Within(p, points.back(), t, true)) points.back() = p;
      else points.push_back(p);
      Rotate(&dv, &dh, sine, cosine);
    }
    if (v8) points.push_back(end);
  }
  if (points.size() > 1 && r != 0 && Within(points.back(), points.front(), t, v8)) points.pop_back();
  return NewClosedPolygonPath(points, kPolygonSubPathFlags, 0x1460);
}

Handle ConcavePolygonForm(const FixedRect& box, Fixed m, Fixed i, std::int16_t n) {
  Fixed rho = std::max<Fixed>(0, (m >> 1) + i);
  if (n == 0) n = 40;
  const Fixed step = kTwoPi / n;
  const std::int16_t version = Version();
  Fixed e = 0;
  if (i < rho) {
    if (version < 7)
      e = static_cast<Fixed>(std::sqrt(static_cast<double>(rho) * rho - static_cast<double>(i) * i));
    else
      e = static_cast<Fixed>(SquareRoot64(std::int64_t{rho} * rho - std::int64_t{i} * i));
  }
  const Fixed halfW = (box.right - box.left) / 2, halfH = (box.bottom - box.top) / 2;
  Fixed ew = e, dw = i, eh = e, dh = i;
  if (halfW < e) ew = halfW, dw = static_cast<Fixed>(SquareRoot64(std::int64_t{rho} * rho - std::int64_t{ew} * ew));
  if (halfH < e) eh = halfH, dh = static_cast<Fixed>(SquareRoot64(std::int64_t{rho} * rho - std::int64_t{eh} * eh));
  FixedRect w = box;
  w.left += dh, w.right -= dh, w.top += dw, w.bottom -= dw;
  bool plain = rho <= 0 || i + rho <= 0;
  if (version == 7 && FixedMultiply(std::abs(e - i), 92667) < kFixedOne) plain = true;
  if ((version == 8 || version == 9) && e - i < kFixedOne) plain = true;
  std::vector<FixedPoint> points;
  if (plain) {
    points = {{w.bottom, w.right}, {w.bottom, w.left}, {w.top, w.left}, {w.top, w.right}};
    return NewClosedPolygonPath(points, kPolygonSubPathFlags, 0x1460);
  }
  struct Block {
    FixedPoint centre, first, radius;
    int limit;  // 0 below W.bottom, 1 left of W.left, 2 above W.top, 3 right of W.right
  };
  const Block blocks[4] = {
      {{box.bottom, box.right}, {box.top + eh, w.right}, {-eh, -dh}, 0},
      {{box.bottom, box.left}, {w.bottom, box.right - ew}, {-dw, ew}, 1},
      {{box.top, box.left}, {box.bottom - eh, w.left}, {eh, dh}, 2},
      {{box.top, box.right}, {w.top, box.left + ew}, {dw, -ew}, 3},
  };
  const Fixed sine = FixedSine(step), cosine = FixedCosine(step);
  const Fixed near = FixedMultiply(rho, step) >> 3;
  auto passed = [&](const FixedPoint& p, int limit) {
    switch (limit) {
      case 0: return p.v > w.bottom;
      case 1: return p.h < w.left;
      case 2: return p.v < w.top;
      default: return p.h > w.right;
    }
  };
  for (int b = 0; b < 4; ++b) {
    const Block& block = blocks[b];
    if (b > 0 && version >= 7 && !points.empty() &&
        ApproximateDistance(block.first.v, block.first.h, points.back().v, points.back().h, true) < near)
      points.back() = block.first;
    else
      points.push_back(block.first);
    // The arc turns the other way round from the recurrence of convex corners.
    Fixed rv = block.radius.v, rh = block.radius.h;
    for (int guard = 0; guard < 4 * n + 8; ++guard) {
      FixedPoint p = {block.centre.v + rv, block.centre.h + rh};
      if (passed(p, block.limit)) break;
      if (!PointsNearlyEqual(p, points.back())) points.push_back(p);
      const Fixed h2 = FixedMultiply(rv, sine) + FixedMultiply(rh, cosine);
      const Fixed v2 = FixedMultiply(rv, cosine) - FixedMultiply(rh, sine);
      rv = v2, rh = h2;
    }
  }
  if (version >= 7 && points.size() > 1 &&
      ApproximateDistance(points.front().v, points.front().h, points.back().v, points.back().h, true) < near)
    points.pop_back();
  return NewClosedPolygonPath(points, kPolygonSubPathFlags, 0x1460);
}

Handle OvalPolygonForm(const FixedRect& r, Fixed i, std::int16_t n) {
  if (n == 0) n = 40;
  const Fixed step = kTwoPi / n;
  const FixedPoint c = {(r.top + r.bottom) >> 1, (r.left + r.right) >> 1};
  const Fixed a = (r.right - r.left) / 2 - i, b = (r.bottom - r.top) / 2 - i;
  const Fixed sine = FixedSine(step), cosine = FixedCosine(step);
  Fixed cs = kFixedOne, sn = 0;
  std::vector<FixedPoint> points;
  for (int k = 0; k < n; ++k) {
    points.push_back({c.v + FixedMultiply(sn, b), c.h + FixedMultiply(cs, a)});
    const Fixed c2 = FixedMultiply(cs, cosine) - FixedMultiply(sn, sine);
    const Fixed s2 = FixedMultiply(sn, cosine) + FixedMultiply(cs, sine);
    cs = c2, sn = s2;
  }
  return NewClosedPolygonPath(points, kPolygonSubPathFlags, 0x1460);
}

// The transform an outline of the mode goes through (`view` holds the view
// one); null for the untransformed outline.
const TransformRecord* TransformOfMode(ItemRecord* item, std::int16_t mode, TransformRecord* view) {
  if (mode == kOutlineTransformed) return GetItemTransform(item);
  if (mode != kOutlineInView) return nullptr;
  MakeViewScaleTransform(ItemViewScale(), view);
  if (IsItemTransformed(item)) ConcatTransforms(GetItemTransform(item), view, view);
  return view;
}

Handle TransformForMode(ItemRecord* item, Handle path, std::int16_t mode) {
  if (!path) return path;
  TransformRecord view;
  if (const TransformRecord* transform = TransformOfMode(item, mode, &view)) TransformPath(path, transform);
  return path;
}

bool SubPathHasNoPoints(Handle path) {
  return !path || PathData(path)->subPathCount == 0 || PathSubPath(path, 0)->pointCount == 0;
}

Handle CopyPath(Handle source) {
  Handle copy = NewEmptyPath();
  if (!copy) return kNoHandle;
  PathCopyInto(source, copy);
  // The copy is packed; it failed when it did not get the sub-paths.
  if (PathData(copy)->subPathCount != PathData(source)->subPathCount) DisposeHandleAndClear(&copy);
  return copy;
}

// The line outline: the centre line stroked with the width and style.
Handle StrokedLineOutline(ItemRecord* item, Fixed inset, bool useCache, bool inView) {
  Handle spine = GetLineSpinePath(item);
  if (!spine) return kNoHandle;
  if (ShapeInMask(item->shape, kOwnPathShapeMask) && SubPathHasNoPoints(spine)) return spine;
  if (item->itemFlags & kItemAsDrawn) return spine;
  // The outline is the area the line covers, dashes and gaps alike: only
  // the style's cap and join settings shape it.
  DashStyleRecord style{};
  GetItemStyleRecord(item, &style);
  style.kind = kDashKind;
  style.count = 0;
  Fixed width = item->frameWidth < 1 ? kHairlineWidth : item->frameWidth;
  width -= inset;
  RemoveDegenerateSegments(spine);
  if (SubPathHasNoPoints(spine)) {
    DisposeHandleAndClear(&spine);
    spine = GetLineSpinePath(item);
    if (!spine) return kNoHandle;
  }
  Handle out = kNoHandle;
  const std::int16_t error = StrokeItemCentrePath(
      spine, width, style, static_cast<std::int16_t>((item->lineFlags >> 2) & 0x0F), !inView, kNoHandle, &out);
  DisposeHandleAndClear(&spine);
  if (error != 0) return kNoHandle;
  if (useCache && PathData(out)->subPathCount > 1) {
    const std::int16_t normalized = NormalizePath(&out, kNormalizePositive, false, false);
    if (normalized == -108 || normalized == -27) DisposeHandleAndClear(&out);
  }
  return out;
}

}  // namespace

namespace {

std::int16_t CoordToViewAt(Fixed scale, Fixed c) {
  if (scale == kFixedOne) return static_cast<std::int16_t>((static_cast<std::int64_t>(c) + 0x8000) >> 16);
  // An empty item's bounds lie at the ends of the range: held there.
  const Fixed shifted = static_cast<Fixed>(std::max<std::int64_t>(std::int64_t{c} - kFixedOne, INT32_MIN));
  return static_cast<std::int16_t>((static_cast<std::int64_t>(FixedMultiply(scale, shifted)) + 0x18000) >> 16);
}

}  // namespace

std::int16_t ItemCoordToView(Fixed c) { return CoordToViewAt(ItemViewScale(), c); }

void ItemRectToView(const FixedRect& r, ShortRect* out) {
  // The scale is asked once for the four sides: a paint converts many rectangles.
  const Fixed scale = ItemViewScale();
  *out = {CoordToViewAt(scale, r.left), CoordToViewAt(scale, r.top), CoordToViewAt(scale, r.right),
          CoordToViewAt(scale, r.bottom)};
}

bool GetItemStyleRecord(const ItemRecord* item, DashStyleRecord* out) {
  Handle list = kNoHandle;
  const bool borrowed = AcquireDashStyleList(&list);
  bool found = false;
  if (list) {
    DashStyleRecord* record = FindDashStyleById(list, item->frameStyle);
    if (!record) record = FindDashStyleById(list, kSolidDashStyleId);
    if (record) *out = *record, found = true;
  }
  if (found) MakeDashStyleDrawable(out);
  if (borrowed) ReleaseDashStyleList(list);
  if (!found) {
    *out = DashStyleRecord{};
    out->kind = kDashKind;
  }
  return found;
}

void GetItemShapeRect(const ItemRecord* item, FixedRect* out, bool outer) {
  *out = {0, 0, 0, 0};
  if (!item) return;
  auto* record = const_cast<ItemRecord*>(item);
  bool storedOuter = false;
  switch (item->shape) {
    case kShapeEmpty:
      return;
    case kShapeLine:
    case kShapeOrthogonalLine:
      RectFromTwoPoints(item->geometry.ends[0].v, item->geometry.ends[0].h, item->geometry.ends[1].v,
                        item->geometry.ends[1].h, out);
      break;
    case kShapePathLineHidden:
    case kShapePathLine: {
      Handle outline = MakeItemOutlinePath(record, 0, kOutlineUntransformed, 0, true);
      if (outline) GetPathBounds(outline, out);
      DisposeHandleAndClear(&outline);
      break;
    }
    case kShapePathBoxHidden:
    case kShapePathBox:
      if (Handle path = GetItemPath(item)) GetPathBounds(path, out);
      break;
    default:
      *out = item->geometry.box;
      storedOuter = true;
      break;
  }
  if (outer != storedOuter) {
    const Fixed by = outer ? -kFixedOne : kFixedOne;
    InsetFixedRect(*out, by, by);
  }
}

Handle GetLineSpinePath(ItemRecord* item) {
  if (ShapeInMask(item->shape, kStraightLineMask)) {
    const FixedPoint a = item->geometry.ends[0], b = item->geometry.ends[1];
    const FixedPoint points[6] = {a, a, a, b, b, b};
    Handle path = NewEmptyPath();
    if (!path) return kNoHandle;
    if (PathAddSubPathWithPoints(path, points, 6, 6, 0, kSubPathBezier) != 0) {
      DisposeHandleAndClear(&path);
      return kNoHandle;
    }
    // One open curve: nothing about it is known to be simple or closed.
    PathData(path)->flags = kPathCreated | kPathHasCurves;
    UpdatePathBounds(path);
    return path;
  }
  Handle own = GetItemPath(item);
  return own ? CopyPath(own) : NewEmptyPath();
}

Handle MakeRectOutlinePath(Fixed top, Fixed left, Fixed bottom, Fixed right, Fixed inset) {
  return NewRectPath(Inset({top, left, bottom, right}, inset));
}

Handle MakeRoundedCornerPath(Fixed top, Fixed left, Fixed bottom, Fixed right, Fixed frame, Fixed radius, Fixed i,
                             std::int16_t n) {
  const FixedRect rect{top, left, bottom, right};
  const Fixed m = Min3(bottom - top, right - left, radius + 2 * frame);
  if (!UseCurveForms()) return RoundedPolygonForm(rect, m, i, n);
  if (m - 2 * i <= 0) return MakeRectOutlinePath(top, left, bottom, right, i);
  const Fixed r = (m - 2 * i) >> 1;
  const FixedRect c = Inset(rect, i + r);
  const bool dropVertical = c.bottom - c.top < 16, dropHorizontal = c.right - c.left < 16;
  Chain chain;
  chain.Arc({c.bottom, c.left}, {c.bottom + r, c.left}, {c.bottom, c.left - r});
  if (!dropVertical) chain.LineTo({c.top, c.left - r});
  chain.Arc({c.top, c.left}, chain.points.back(), {c.top - r, c.left});
  if (!dropHorizontal) chain.LineTo({c.top - r, c.right});
  chain.Arc({c.top, c.right}, chain.points.back(), {c.top, c.right + r});
  if (!dropVertical) chain.LineTo({c.bottom, c.right + r});
  chain.Arc({c.bottom, c.right}, chain.points.back(), {c.bottom + r, c.left == c.right ? c.left : c.right});
  if (!dropHorizontal) chain.LineTo(chain.points.front());
  chain.points.back() = chain.points.front();
  return NewClosedCurvePath(chain.points, 0x1464);
}

Handle MakeConcaveCornerPath(Fixed top, Fixed left, Fixed bottom, Fixed right, Fixed frame, Fixed radius, Fixed i,
                             std::int16_t n) {
  const FixedRect box{top, left, bottom, right};
  const Fixed m = Min3(radius - 2 * frame, right - left, bottom - top);
  if (!UseCurveForms()) return ConcavePolygonForm(box, m, i, n);
  const Fixed rho = i + (m >> 1);
  const std::int64_t ii = std::int64_t{i} * i, outer = (std::int64_t{rho} + 16) * (std::int64_t{rho} + 16);
  if (i >= rho || ii > outer) return MakeRectOutlinePath(top, left, bottom, right, i);
  const std::int64_t rr = std::int64_t{rho} * rho;
  const Fixed e = static_cast<Fixed>(SquareRoot64(rr - ii));
  const Fixed hw = (right - left) / 2, hh = (bottom - top) / 2;
  const bool noHorizontal = hw <= e + 16, noVertical = hh <= e + 16;
  const Fixed depthW = hw >= rho ? 0 : static_cast<Fixed>(SquareRoot64(rr - std::int64_t{hw} * hw));
  const Fixed depthH = hh >= rho ? 0 : static_cast<Fixed>(SquareRoot64(rr - std::int64_t{hh} * hh));
  // Where each arc meets the horizontal (top or bottom) and the vertical
  // (left or right) inset edges, measured from its corner.
  const Fixed alongH = noHorizontal ? hw : e, inH = noHorizontal ? depthW : i;
  const Fixed alongV = noVertical ? hh : e, inV = noVertical ? depthH : i;
  Chain chain;
  chain.Arc({bottom, left}, {bottom - inH, left + alongH}, {bottom - alongV, left + inV});
  if (!noVertical) chain.LineTo({top + alongV, left + inV});
  chain.Arc({top, left}, chain.points.back(), {top + inH, left + alongH});
  if (!noHorizontal) chain.LineTo({top + inH, right - alongH});
  chain.Arc({top, right}, chain.points.back(), {top + alongV, right - inV});
  if (!noVertical) chain.LineTo({bottom - alongV, right - inV});
  chain.Arc({bottom, right}, chain.points.back(), {bottom - inH, right - alongH});
  if (!noHorizontal) chain.LineTo(chain.points.front());
  chain.points.back() = chain.points.front();
  return NewClosedCurvePath(chain.points, 0x1464);
}

Handle MakeBevelCornerPath(Fixed top, Fixed left, Fixed bottom, Fixed right, Fixed frame, Fixed radius, Fixed i,
                           std::int16_t) {
  const Fixed height = bottom - top, width = right - left;
  const Fixed s = std::max<Fixed>(
      0, Min3(height - 2 * i, width - 2 * i, radius + FixedMultiply(2 * frame, 40456) - FixedMultiply(2 * i, 40456)));
  const Fixed c = s >> 1;
  const bool v5 = Version() >= 5;
  const bool omitVertical = v5 && height < s + 16, omitHorizontal = v5 && width < s + 16;
  const FixedRect r = Inset({top, left, bottom, right}, i);
  std::vector<FixedPoint> points;
  auto add = [&](Fixed h, Fixed v) { points.push_back({v, h}); };
  add(r.left + c, r.bottom);
  add(r.left, r.bottom - c);
  if (!omitVertical) add(r.left, r.top + c);
  add(r.left + c, r.top);
  if (!omitHorizontal) add(r.right - c, r.top);
  add(r.right, r.top + c);
  if (!omitVertical) add(r.right, r.bottom - c);
  add(r.right - c, r.bottom);
  return NewClosedPolygonPath(points, 0, 0x1060);
}

Handle MakeOvalPath(Fixed top, Fixed left, Fixed bottom, Fixed right, Fixed, Fixed i, std::int16_t n) {
  const FixedRect ri = Inset({top, left, bottom, right}, i);
  if (!UseCurveForms()) return OvalPolygonForm({top, left, bottom, right}, i, n);
  FixedRect s = ri;
  const Fixed width = ri.right - ri.left, height = ri.bottom - ri.top;
  if (width >= height) s.bottom = s.top + width;
  else s.left = s.right + height;  // the square runs the other way round
  const FixedPoint c = {(s.top + s.bottom) >> 1, (s.left + s.right) >> 1};
  Chain chain;
  chain.Arc(c, {s.bottom, c.h}, {c.v, s.left});
  chain.Arc(c, chain.points.back(), {s.top, c.h});
  chain.Arc(c, chain.points.back(), {c.v, s.right});
  chain.Arc(c, chain.points.back(), {s.bottom, c.h});
  chain.points.back() = chain.points.front();
  Handle path = NewClosedCurvePath(chain.points, 0x1464);
  if (!path) return kNoHandle;
  MapPathRect(path, s, ri);
  PathSubPath(path, 0)->flags = static_cast<std::uint16_t>(kSubPathBezier | 0x0300);
  PathData(path)->flags = static_cast<std::uint16_t>(0x1400 | kPathClosed | kPathHasCurves);
  UpdatePathBounds(path);
  return path;
}

std::int16_t ComputeCurveSegmentCount(ItemRecord* item, Fixed inset) {
  if (!item || item->shape < kShapeRoundedRect || item->shape > kShapeOval) return 0;
  const std::int32_t limit = GetOutputMode() != 0 ? 240 : 60;
  std::int32_t size;
  if (item->shape == kShapeOval) {
    ShortRect r;
    GetItemShapeScreenRect(item, &r, false);
    size = 2 * ((r.right - r.left) + (r.bottom - r.top));
  } else {
    size = ((item->cornerRadius + 0x8000) >> 16) * 4;
  }
  const Fixed scale = ItemViewScale();
  if (static_cast<std::int64_t>(size) * (scale >> 16) > 4 * limit) return static_cast<std::int16_t>(limit);
  std::int64_t t = (static_cast<std::int64_t>(scale) * size);  // Fixed
  if (inset != 0 && inset != -kFixedOne) t += (item->shape == kShapeConcaveRect ? 8 : -8) * std::int64_t{inset};
  std::int64_t answer = (t / 4 + 0x8000) >> 16;
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(answer, 16, limit));
}

std::int16_t RectangleOutlinePoints(ItemRecord* item, Fixed inset, std::int16_t mode, FixedPoint* points) {
  if (!item || item->shape != kShapeRectangle) return -1;
  if (mode == kOutlineInView && inset != 0) inset = FixedDivide(inset, ItemViewScale());
  FixedRect r{};
  GetItemShapeRect(item, &r, false);
  r = Inset(r, inset);
  if (IsFixedRectEmpty(r)) return 0;
  // The points of the rectangle's path, each through the mode's transform.
  points[0] = {r.bottom, r.left};
  points[1] = {r.top, r.left};
  points[2] = {r.top, r.right};
  points[3] = {r.bottom, r.right};
  points[4] = points[0];
  TransformRecord view;
  const TransformRecord* transform = TransformOfMode(item, mode, &view);
  if (transform && transform->kind != kTransformIdentity)
    for (int i = 0; i < 5; ++i) points[i] = TransformPoint(points[i].v, points[i].h, transform);
  return 5;
}

Handle MakeItemOutlinePath(ItemRecord* item, Fixed inset, std::int16_t mode, std::int16_t segments, bool useCache) {
  if (!item) return kNoHandle;
  const Fixed scale = ItemViewScale();
  if (mode == kOutlineInView && inset != 0) inset = FixedDivide(inset, scale);
  ItemHandleCaches* caches = HandleCachesOf(item);
  const bool cacheUsed = useCache && inset == 0;
  if (cacheUsed && caches->outlinePath) return TransformForMode(item, CopyPath(caches->outlinePath), mode);
  FixedRect r{};
  if (!ShapeInMask(item->shape, kNoOwnRectShapeMask)) GetItemShapeRect(item, &r, false);
  Handle result = kNoHandle;
  bool offsetPathBox = false;
  switch (item->shape) {
    case kShapeLine:
    case kShapeOrthogonalLine:
    case kShapePathLineHidden:
    case kShapePathLine:
      result = StrokedLineOutline(item, inset, useCache, mode == kOutlineInView);
      if (!result) return kNoHandle;
      if (ShapeInMask(item->shape, kOwnPathShapeMask) && SubPathHasNoPoints(result)) return result;
      break;
    case kShapeRectangle:
      result = MakeRectOutlinePath(r.top, r.left, r.bottom, r.right, inset);
      break;
    case kShapeRoundedRect:
    case kShapeConcaveRect:
    case kShapeBevelledRect: {
      Fixed i = inset;
      if (Version() >= 6 && i < 0) r = Inset(r, i), i = 0;
      if (item->shape == kShapeRoundedRect)
        result = MakeRoundedCornerPath(r.top, r.left, r.bottom, r.right, item->frameWidth, item->cornerRadius, i,
                                       segments);
      else if (item->shape == kShapeConcaveRect)
        result = MakeConcaveCornerPath(r.top, r.left, r.bottom, r.right, item->frameWidth, item->cornerRadius, i,
                                       segments);
      else
        result = MakeBevelCornerPath(r.top, r.left, r.bottom, r.right, item->frameWidth, item->cornerRadius, i,
                                     segments);
      if (result) RemoveDegenerateSegments(result);
      break;
    }
    case kShapeOval:
      result = MakeOvalPath(r.top, r.left, r.bottom, r.right, item->frameWidth, inset, segments);
      break;
    case kShapePathBoxHidden:
    case kShapePathBox: {
      Handle own = GetItemPath(item);
      if (!own || SubPathHasNoPoints(own)) return NewEmptyPath();
      result = CopyPath(inset != 0 && caches->outlinePath ? caches->outlinePath : own);
      if (!result) return kNoHandle;
      const bool asDrawn = item->itemFlags & kItemAsDrawn;
      if (!(PathData(result)->flags & kPathFillOpen) && !asDrawn && (useCache || inset != 0) &&
          !IsPathSimple(result)) {
        if (NormalizePath(&result, kNormalizeEvenOddClockwise, false, false) == -108) {
          DisposeHandleAndClear(&result);
          return kNoHandle;
        }
      }
      if (asDrawn) PathData(result)->flags |= kPathFillOpen;
      offsetPathBox = !asDrawn && inset != 0;
      break;
    }
    default:
      return kNoHandle;
  }
  if (!result) return kNoHandle;
  if (cacheUsed && !caches->outlinePath) {
    caches->outlinePath = result;
    result = CopyPath(result);
    if (!result) return kNoHandle;
  }
  if (offsetPathBox) {
    DashStyleRecord style{};
    GetItemStyleRecord(item, &style);
    const std::int16_t join = static_cast<std::int16_t>(style.miterStyle);
    bool ok;
    // The scratch item of the tools is offset once: it is redrawn while dragging.
    if (item != ToolScratchItem && useCache && (join == 0 || join == 3) && std::abs(inset) > 0x60000) {
      const Fixed half = inset >> 1;
      ok = OffsetItemPath(result, half, join) && OffsetItemPath(result, half, join);
    } else {
      ok = OffsetItemPath(result, inset, join);
    }
    if (!ok) {
      DisposeHandleAndClear(&result);
      return kNoHandle;
    }
  }
  return TransformForMode(item, result, mode);
}

Handle MakeItemOutlineWithMembers(ItemRecord* item, Fixed inset, std::uint16_t flags) {
  if (!item) return kNoHandle;
  const std::int16_t mode = (flags & kShapeAtViewScale) ? kOutlineInView : kOutlineTransformed;
  Handle result = kNoHandle;
  if (item->kind == kItemGroup && !(item->itemFlags & kItemGroupAsOne)) {
    GroupRecord* group = AsGroup(item);
    result = NewEmptyPath();
    if (!result) return kNoHandle;
    for (std::int16_t i = static_cast<std::int16_t>(CountGroupMembers(group) - 1); i >= 0; --i) {
      Handle member = MakeItemOutlineWithMembers(GetGroupMember(group, i), inset, flags & ~kShapeClipToView);
      if (!member) continue;
      if (PathData(result)->subPathCount == 0) PathCopyInto(member, result);
      else PathUnion(result, member, result);
      DisposeHandleAndClear(&member);
    }
  } else if (ShapeInMask(item->shape, kOwnPathShapeMask) && (item->itemFlags & kItemAsDrawn)) {
    result = NewEmptyPath();
  } else if (Version() < 10 && ShapeInMask(item->shape, kStraightLineMask) && (flags & kShapeWantPath)) {
    LineOutlineInput line{item->geometry.ends[0], item->geometry.ends[1], item->frameWidth,
                          static_cast<std::int16_t>((item->lineFlags >> 2) & 0x0F),
                          IsItemTransformed(item) ? GetItemTransform(item) : nullptr, ItemViewScale(),
                          GetOutputMode()};
    FixedPoint points[kLineOutlineCapacity];
    const std::int16_t n = LineOutlinePolygon(line, points);
    result = PointsToPath(points, n);
    if (result && mode == kOutlineInView) ScalePath(result, ItemViewScale());
  } else {
    result = MakeItemOutlinePath(item, inset, mode, 0, true);
  }
  if (result && (flags & kShapeClipToView)) {
    FixedRect area;
    if (GetItemGeometryHooks().docDrawRect(&area)) {
      Handle rect = NewRectPath(area);
      if (rect) PathIntersect(result, rect, result);
      DisposeHandleAndClear(&rect);
    }
  }
  return result;
}

namespace {

// The stripe bands of a box frame: each band between the outlines at its
// two insets, the outer one forwards and the inner one reversed.
Handle MakeStripeBandsPath(ItemRecord* item, const DashStyleRecord& style, Fixed width, std::int16_t mode) {
  Handle result = NewEmptyPath();
  if (!result) return kNoHandle;
  const int count = std::max<int>(1, style.count);
  Fixed a = 0;
  for (int k = 0; k < count; ++k) {
    const Fixed entry = style.count <= 1 ? width : FixedMultiply(style.segments[k], width);
    const Fixed b = a + entry;
    if (k % 2 == 0) {
      const Fixed outerInset = k == 0 ? a - 2 * kFixedOne : a;
      const Fixed innerInset = k == count - 1 ? b + 2 * kFixedOne : b;
      Handle outer = MakeItemOutlinePath(item, outerInset, mode, 0, true);
      Handle inner = MakeItemOutlinePath(item, innerInset, mode, 0, true);
      if (outer && PathData(outer)->subPathCount > 0) PathAppendSubPathCopy(result, outer, 0);
      if (inner && PathData(inner)->subPathCount > 0) {
        ReverseSubPath(inner, 0);
        PathAppendSubPathCopy(result, inner, 0);
      }
      DisposeHandleAndClear(&outer);
      DisposeHandleAndClear(&inner);
    }
    a = b;
  }
  PathData(result)->flags |= 0x1060;
  UpdatePathBounds(result);
  return result;
}

}  // namespace

Handle MakeItemFramePath(ItemRecord* item, std::int16_t mode, Handle extra) {
  if (!item) return kNoHandle;
  DashStyleRecord style{};
  GetItemStyleRecord(item, &style);
  const Fixed scale = mode == kOutlineInView ? ItemViewScale() : kFixedOne;
  const Fixed width = item->frameWidth < 1 ? kHairlineWidth : item->frameWidth;
  if (style.kind == kDashKind) {
    const bool solid = (style.endcapStyle == 0 && style.count < 2) || FixedMultiply(width, ItemViewScale()) < 2 * kFixedOne;
    if (solid) {
      style.kind = kStripeKind;
      style.count = 1;
      style.segments[0] = kFixedOne;
    }
  }
  if (GetOutputMode() != kOutputPostScript && style.kind == kDashKind) FitDashStyleToPixels(&style, width, scale);
  const bool box = ShapeInMask(item->shape, kBoxShapeMask);
  if (style.kind == kStripeKind && style.miterStyle == 0 && box) return MakeStripeBandsPath(item, style, width, mode);
  Handle centre = kNoHandle;
  if (box) centre = MakeItemOutlinePath(item, width / 2, kOutlineUntransformed, 0, true);
  else {
    centre = GetLineSpinePath(item);
    if (centre) RemoveDegenerateSegments(centre);
  }
  if (!centre) return kNoHandle;
  const std::int16_t arrows = box ? 0 : static_cast<std::int16_t>((item->lineFlags >> 2) & 0x0F);
  Handle result = kNoHandle;
  const std::int16_t error = StrokeItemCentrePath(centre, width, style, arrows, false, extra, &result);
  const bool closedSingle = (PathData(centre)->flags & kPathClosed) && PathData(centre)->subPathCount == 1;
  DisposeHandleAndClear(&centre);
  if (error != 0) return kNoHandle;
  PathData(result)->flags &= static_cast<std::uint16_t>(~kPathBoundsValid);
  UpdatePathBounds(result);
  if (closedSingle && style.kind == kStripeKind) {
    PathData(result)->flags |= 0x1040;
  } else {
    PathData(result)->flags &= static_cast<std::uint16_t>(~(kPathSimplicityValid | kPathSimple));
    const std::int16_t normalized = NormalizePath(&result, kNormalizePositive, false, false);
    if (normalized != 0 && normalized != 889 && normalized != 890 && normalized != 891) {
      DisposeHandleAndClear(&result);
      return kNoHandle;
    }
  }
  TransformForMode(item, result, mode);
  if (extra) TransformForMode(item, extra, mode);
  return result;
}

void BuildLinePolygon(ItemRecord* item) {
  if (!item || !ShapeInMask(item->shape, kStraightLineMask)) return;
  LineOutlineInput line{item->geometry.ends[0], item->geometry.ends[1], item->frameWidth,
                        static_cast<std::int16_t>((item->lineFlags >> 2) & 0x0F),
                        IsItemTransformed(item) ? GetItemTransform(item) : nullptr, ItemViewScale(), GetOutputMode()};
  FixedPoint points[kLineOutlineCapacity];
  const std::int16_t n = LineOutlinePolygon(line, points);
  if (n <= 0) return;
  ItemHandleCaches* caches = HandleCachesOf(item);
  const std::int32_t size = kPolygonHeaderSize + 4 * n;
  if (caches->linePolygon && GetHandleSize(caches->linePolygon) != size) {
    if (GetHandleSize(caches->linePolygon) < size || !ResizeHandle(caches->linePolygon, size))
      DisposeHandleAndClear(&caches->linePolygon);
  }
  if (!caches->linePolygon) caches->linePolygon = AllocateHandle(size);
  if (!caches->linePolygon) return;
  auto* polygon = DerefHandleAs<PolygonRecord>(caches->linePolygon);
  polygon->size = static_cast<std::uint16_t>(size);
  FixedRect bounds{};
  ShortRect pixels{};
  for (std::int16_t k = 0; k + 1 < n; ++k) {
    const ShortPoint p = {ItemCoordToView(points[k].h), ItemCoordToView(points[k].v)};
    polygon->points[k] = p;
    if (k == 0) {
      bounds = {points[k].v, points[k].h, points[k].v, points[k].h};
      pixels = {p.h, p.v, p.h, p.v};
      continue;
    }
    bounds.left = std::min(bounds.left, points[k].h), bounds.right = std::max(bounds.right, points[k].h);
    bounds.top = std::min(bounds.top, points[k].v), bounds.bottom = std::max(bounds.bottom, points[k].v);
    pixels.left = std::min(pixels.left, p.h), pixels.right = std::max(pixels.right, p.h);
    pixels.top = std::min(pixels.top, p.v), pixels.bottom = std::max(pixels.bottom, p.v);
  }
  polygon->points[n - 1] = polygon->points[0];
  if (pixels.right == pixels.left) pixels.right++;
  if (pixels.bottom == pixels.top) pixels.bottom++;
  if (item->frameWidth == 0 && ((item->lineFlags >> 2) & 0x0F) == 0 && n > 3) {
    const ShortPoint* q = polygon->points;
    if (q[1].h == q[2].h && q[2].v == q[3].v) pixels.right = static_cast<std::int16_t>(pixels.left + 1);
    else if (q[1].v == q[2].v && q[2].h == q[3].h) pixels.bottom = static_cast<std::int16_t>(pixels.top + 1);
  }
  polygon->bounds = pixels;
  if (ItemViewScale() == kFixedOne) {
    HandleCachesOf(item)->bounds = bounds;
    item->cacheFlags = static_cast<std::uint16_t>((item->cacheFlags | kCacheBounds) & ~kCachePicture);
  } else {
    item->cacheFlags &= static_cast<std::uint16_t>(~kCacheBounds);
  }
}
