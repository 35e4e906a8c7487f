// Where text stands along a text path, until text composition places its
// glyphs itself: the baseline (the path's own, or the line between a
// straight line's ends) walked to a distance, and the bounds of a composed
// line's strip along it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/curves/bezier.h"
#include "geometry/geometry_work.h"
#include "geometry/paths/path_record.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_services.h"

namespace {

constexpr int kStripSamples = 32;

double ToDouble(Fixed f) { return f / 65536.0; }
Fixed ToFixed(double d) { return static_cast<Fixed>(std::lround(std::clamp(d, -32767.0, 32767.0) * 65536.0)); }

// The baseline as a polyline on the page.
std::vector<FixedPoint> BaselinePoints(ItemRecord* box) {
  std::vector<FixedPoint> points;
  if (ShapeInMask(box->shape, kStraightLineMask)) {
    points = {box->geometry.ends[0], box->geometry.ends[1]};
  } else {
    FixedRect strip;
    GetTextPathContentRect(box, &strip);  // makes the baseline when it is not cached
    const TextBoxRecord* text = AsTextBox(box);
    Handle path = text && text->cachedTextPath ? text->cachedTextPath : GetItemPath(box);
    const SubPathRecord* sp = path && PathData(path)->subPathCount > 0 ? PathSubPath(path, 0) : nullptr;
    if (!sp) return points;
    if (!IsBezierSubPath(sp)) {
      for (std::int32_t i = 0; i < sp->pointCount; ++i) points.push_back(SubPathPoints(sp)[i]);
    } else {
      std::vector<FixedPoint> flat(kWorkPointCapacity);
      for (std::int32_t j = 0; j + 1 < SubPathAnchorCount(sp); ++j) {
        const FixedPoint* s = PathGetSegment(path, 0, static_cast<std::int16_t>(j));
        if (!s) break;
        const std::int16_t n = FlattenCurve(BezierCurve{s[0], s[1], s[2], s[3]}, kFixedOne, flat.data());
        for (std::int16_t k = points.empty() ? 0 : 1; k < n; ++k) points.push_back(flat[k]);
      }
    }
  }
  const TransformRecord* t = GetItemTransform(box);
  for (FixedPoint& p : points) p = TransformPoint(p.v, p.h, t);
  return points;
}

}  // namespace

void PlaceOnTextPathBaseline(ItemRecord* box, Fixed distance, TransformRecord* out) {
  SetIdentityTransform(out);
  if (!box) return;
  const std::vector<FixedPoint> points = BaselinePoints(box);
  if (points.size() < 2) return;
  // The piece of the baseline that holds the distance; before the start and
  // past the end the first and last pieces run on straight.
  const double target = ToDouble(distance);
  double walked = 0;
  std::size_t piece = 0;
  double length = 0;
  for (; piece + 1 < points.size(); ++piece) {
    length = std::hypot(ToDouble(points[piece + 1].h - points[piece].h), ToDouble(points[piece + 1].v - points[piece].v));
    if (piece + 2 == points.size() || (length > 0 && walked + length >= target)) break;
    walked += length;
  }
  if (length <= 0) return;
  const FixedPoint& a = points[piece];
  const FixedPoint& b = points[piece + 1];
  const double th = ToDouble(b.h - a.h) / length, tv = ToDouble(b.v - a.v) / length;
  const double along = target - walked;
  const double ph = ToDouble(a.h) + th * along, pv = ToDouble(a.v) + tv * along;
  // (v, h) near h = distance: h runs along the baseline, v across it (down
  // is to the right of the direction of travel).
  out->a = ToFixed(th);
  out->b = ToFixed(tv);
  out->c = ToFixed(-tv);
  out->d = ToFixed(th);
  out->tx = ToFixed(ph - th * target);
  out->ty = ToFixed(pv - tv * target);
  out->kind = ClassifyTransform(*out);
}

bool ComposedTextPathBounds(ItemRecord* box, FixedRect* out) {
  Fixed ascent = 0, descent = 0;
  if (!GetItemGeometryHooks().firstLineExtent(box, &ascent, &descent)) return false;
  const Fixed scale = ItemViewScale();
  const Fixed m = ((ascent + descent) >> 3) + FixedDivide(2 * kFixedOne, scale > 0 ? scale : kFixedOne);
  FixedRect strip;
  GetTextPathContentRect(box, &strip);
  const Fixed left = -m, right = strip.right + m, top = -ascent - m, bottom = descent + m;
  FixedRect bounds = kEmptyFixedRect;
  for (int i = 0; i <= kStripSamples; ++i) {
    const Fixed d = static_cast<Fixed>(left + (static_cast<std::int64_t>(right) - left) * i / kStripSamples);
    TransformRecord t;
    GetItemGeometryHooks().textPathTransform(box, d, &t);
    for (const Fixed v : {top, bottom}) {
      const FixedPoint p = TransformPoint(v, d, &t);
      bounds.top = std::min(bounds.top, p.v), bounds.bottom = std::max(bounds.bottom, p.v);
      bounds.left = std::min(bounds.left, p.h), bounds.right = std::max(bounds.right, p.h);
    }
  }
  *out = bounds;
  return true;
}
