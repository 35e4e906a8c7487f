#include <algorithm>
#include <new>

#include "geometry/curves/bezier.h"
#include "geometry/geometry_internal.h"
#include "geometry/paths/path_set_operations.h"

using namespace geometry_internal;

namespace {

constexpr Fixed kOne = 0x10000;
using Int128 = __int128;

struct Pt64 {
  int64_t v, h;
};

// Whether (v, h) lies strictly to the right of the edge p -> q that spans v.
[[gnu::always_inline]] inline bool RightOfEdge(int64_t v, int64_t h, Pt64 p, Pt64 q) {
  int64_t dv = q.v - p.v, dh = q.h - p.h;
  int64_t adv = dv < 0 ? -dv : dv, adh = dh < 0 ? -dh : dh;
  if (adv > adh) {
    if (dv < 0) dv = -dv, dh = -dh;
    return Int128(dv) * p.h + Int128(v - p.v) * dh < Int128(dv) * h;
  }
  if (dh < 0) dh = -dh, dv = -dv;
  Int128 line = Int128(p.v) * dh + Int128(h - p.h) * dv;
  Int128 point = Int128(v) * dh;
  return dv >= 0 ? point < line : point > line;
}

// EdgeCounts for an edge whose [lower, upper) v range holds the point's v.
[[gnu::always_inline]] inline bool SpanningEdgeCounts(int64_t v, int64_t h, Pt64 p, Pt64 q) {
  if (h < std::min(p.h, q.h)) return false;
  if (h >= std::max(p.h, q.h)) return true;
  return RightOfEdge(v, h, p, q);
}

// One polygon edge: toggles when the point lies right of it within its [lower, upper) v range.
[[gnu::always_inline]] inline bool EdgeCounts(int64_t v, int64_t h, Pt64 p, Pt64 q) {
  int64_t lo = std::min(p.v, q.v), hi = std::max(p.v, q.v);
  if (!(v >= lo && v < hi)) return false;
  return SpanningEdgeCounts(v, h, p, q);
}

Pt64 At(const BezierCurve& c, Fixed t) {
  FixedPoint p = GetCurvePointAt(c, t);
  return {p.v, p.h};
}

int MonotoneCurveCrossing(int64_t v, int64_t h, const BezierCurve& c, Fixed t0, Fixed t1) {
  Pt64 p0 = At(c, t0), p1 = At(c, t1);
  if (p0.v > p1.v) std::swap(p0, p1), std::swap(t0, t1);
  if (!(p0.v < v && v <= p1.v)) return 0;
  if (p1.v - v <= 64) return p1.h < h ? 1 : 0;
  while (p1.v - p0.v > 128) {
    if (Abs32(t1 - t0) < 65) break;
    if (p0.h > h && p1.h > h) return 0;
    if (p0.h < h && p1.h < h) return 1;
    Fixed tm = static_cast<Fixed>((int64_t{t0} + t1) / 2);
    Pt64 m = At(c, tm);
    if (m.v == v) return m.h < h ? 1 : 0;
    if (m.v < v)
      p0 = m, t0 = tm;
    else
      p1 = m, t1 = tm;
  }
  return RightOfEdge(v, h, p0, p1) ? 1 : 0;
}

int CurveCrossingCount(int64_t v, int64_t h, BezierCurve c) {
  int64_t minH = std::min({c.p0.h, c.p1.h, c.p2.h, c.p3.h}), minV = std::min({c.p0.v, c.p1.v, c.p2.v, c.p3.v}),
          maxV = std::max({c.p0.v, c.p1.v, c.p2.v, c.p3.v});
  if (h < minH || v < minV || v > maxV) return 0;
  Fixed params[4];
  int n = 0;
  Fixed t1, t2;
  for (int axis = 0; axis < 2; ++axis) {
    int k = axis == 0 ? FindCurveExtremaParams(c.p0.h, c.p1.h, c.p2.h, c.p3.h, &t1, &t2)
                      : FindCurveExtremaParams(c.p0.v, c.p1.v, c.p2.v, c.p3.v, &t1, &t2);
    for (int i = 0; i < k; ++i) {
      Fixed t = i == 0 ? t1 : t2;
      if (t > 0 && t < kOne) params[n++] = t;
    }
  }
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && params[j - 1] > params[j]; --j) std::swap(params[j - 1], params[j]);
  int count = 0;
  Fixed from = 0;
  for (int i = 0; i <= n; ++i) {
    Fixed to = i < n ? params[i] : kOne;
    if (to > from) count += MonotoneCurveCrossing(v, h, c, from, to);
    from = to;
  }
  return count;
}

FixedPoint Doubled(const FixedPoint& p, bool doubled) {
  return doubled ? FixedPoint{WrapAdd(p.v, p.v), WrapAdd(p.h, p.h)} : p;
}

bool FitsDoubled(const FixedPoint* q) {
  for (int i = 0; i < 4; ++i)
    if (q[i].v < kFixedMin / 2 || q[i].v > kFixedMax / 2 || q[i].h < kFixedMin / 2 || q[i].h > kFixedMax / 2)
      return false;
  return true;
}

bool InRect(int64_t v, int64_t h, const FixedRect& r, bool doubled) {
  int64_t k = doubled ? 2 : 1;
  return v >= k * r.top && v <= k * r.bottom && h >= k * r.left && h <= k * r.right;
}

}  // namespace

namespace {

// The polygon's points scaled by k: an edge counts only where the point's v
// lies in its [lower, upper) range, that is where exactly one of its ends
// lies at or above v; most edges fail that, and only those left are
// measured (their range is not looked at again).
template <int64_t k>
[[gnu::always_inline]] inline bool PolygonContains(int64_t v, int64_t h, const FixedPoint* p, int32_t n) {
  bool inside = false;
  // k * y <= v exactly when y <= floor(v / k): the points' levels are
  // compared unscaled, and only the edges left are scaled.
  const int64_t level = k == 2 ? v >> 1 : v;
  bool fromAtOrAbove = p[0].v <= level;
  for (int32_t i = 0; i + 1 < n; ++i) {
    bool toAtOrAbove = p[i + 1].v <= level;
    if (fromAtOrAbove != toAtOrAbove &&
        SpanningEdgeCounts(v, h, Pt64{k * p[i].v, k * p[i].h}, Pt64{k * p[i + 1].v, k * p[i + 1].h}))
      inside = !inside;
    fromAtOrAbove = toAtOrAbove;
  }
  return inside;
}

bool SubPathRecordContains(int64_t v, int64_t h, const SubPathRecord* sp, bool doubled);

bool SubPathContains(int64_t v, int64_t h, Handle path, int16_t index, bool doubled) {
  if (!path || !PathData(path) || index < 0 || index >= PathData(path)->subPathCount) return false;
  return SubPathRecordContains(v, h, PathSubPath(path, index), doubled);
}

// SubPathContains for a sub-path whose record was looked up.
bool SubPathRecordContains(int64_t v, int64_t h, const SubPathRecord* sp, bool doubled) {
  const FixedPoint* p = SubPathPoints(sp);
  int32_t n = sp->pointCount;
  bool inside = false;
  if (!IsBezierSubPath(sp)) {
    if (n < 2) return false;
    return doubled ? PolygonContains<2>(v, h, p, n) : PolygonContains<1>(v, h, p, n);
  }
  for (int32_t a = SubPathAnchorCount(sp) - 2; a >= 0; --a) {
    const FixedPoint* q = p + 3 * a + 1;
    int count;
    if (!doubled || FitsDoubled(q)) {
      BezierCurve c{Doubled(q[0], doubled), Doubled(q[1], doubled), Doubled(q[2], doubled), Doubled(q[3], doubled)};
      count = CurveCrossingCount(v, h, c);
    } else {
      // Doubling would overflow: test the point at half scale (the lost half
      // unit is below the curves' own precision).
      count = CurveCrossingCount(v >> 1, h >> 1, BezierCurve{q[0], q[1], q[2], q[3]});
    }
    if (count & 1) inside = !inside;
  }
  return inside;
}

bool PathContainsInHull(int64_t v, int64_t h, PathRecord* record, const FixedRect& hull, int16_t* subPathIndex,
                        bool* anyInside, bool doubled);

bool PathContains(int64_t v, int64_t h, Handle path, int16_t* subPathIndex, bool* anyInside, bool doubled) {
  if (subPathIndex) *subPathIndex = -1;
  if (anyInside) *anyInside = false;
  if (!path || !PathData(path) || GetHandleSize(path) < kPathHeaderSize) return false;
  FixedRect hull;
  GetPathHullBounds(path, &hull);
  return PathContainsInHull(v, h, PathData(path), hull, subPathIndex, anyInside, doubled);
}

// PathContains past its checks, with the path's hull bounds known. The record
// stays put while the point is tested: nothing here resizes it.
bool PathContainsInHull(int64_t v, int64_t h, PathRecord* record, const FixedRect& hull, int16_t* subPathIndex,
                        bool* anyInside, bool doubled) {
  if (record->subPathCount == 0 || !InRect(v, h, hull, doubled)) return false;
  const uint32_t* offsets = PathOffsets(record);
  bool inside = false, any = false;
  for (int16_t i = static_cast<int16_t>(record->subPathCount - 1); i >= 0; --i) {
    const SubPathRecord* sp = reinterpret_cast<const SubPathRecord*>(reinterpret_cast<const uint8_t*>(record) + offsets[i]);
    if (!InRect(v, h, sp->bounds, doubled)) continue;
    if (SubPathRecordContains(v, h, sp, doubled)) inside = !inside;
    if (inside) {
      any = true;
      if (subPathIndex) {
        if (anyInside) *anyInside = any;
        *subPathIndex = i;
        return true;
      }
    }
  }
  if (anyInside) *anyInside = any;
  return inside;
}

}  // namespace

bool SubPathContainsPoint(Fixed v, Fixed h, Handle path, int16_t index, bool doubled) {
  return SubPathContains(v, h, path, index, doubled);
}

bool PathContainsPoint(Fixed v, Fixed h, Handle path, int16_t* subPathIndex, bool* anyInside, bool doubled) {
  return PathContains(v, h, path, subPathIndex, anyInside, doubled);
}

bool SubPathContainsDoubledPoint(int64_t v, int64_t h, Handle path, int16_t index) {
  return SubPathContains(v, h, path, index, true);
}

void GetSegmentReaches(const SubPathRecord* sp, std::vector<SegmentReach>* reaches) {
  reaches->clear();
  if (!IsBezierSubPath(sp)) return;
  const FixedPoint* p = SubPathPoints(sp);
  for (int32_t a = 0; a + 1 < SubPathAnchorCount(sp); ++a) {
    const FixedPoint* q = p + 3 * a + 1;
    SegmentReach r{0, 0, 0, FitsDoubled(q)};
    if (r.known) {
      r.minH = 2 * int64_t{std::min({q[0].h, q[1].h, q[2].h, q[3].h})};
      r.minV = 2 * int64_t{std::min({q[0].v, q[1].v, q[2].v, q[3].v})};
      r.maxV = 2 * int64_t{std::max({q[0].v, q[1].v, q[2].v, q[3].v})};
    }
    reaches->push_back(r);
  }
}

bool SubPathRecordContainsDoubledPoint(int64_t v, int64_t h, const SubPathRecord* sp,
                                       const std::vector<SegmentReach>& reaches) {
  if (!IsBezierSubPath(sp) || reaches.size() + 1 != static_cast<size_t>(std::max(SubPathAnchorCount(sp), 1)))
    return SubPathRecordContains(v, h, sp, true);
  // As SubPathRecordContains: a segment counts no crossing where the point
  // lies left of, above or below all its doubled points.
  const FixedPoint* p = SubPathPoints(sp);
  bool inside = false;
  for (int32_t a = SubPathAnchorCount(sp) - 2; a >= 0; --a) {
    const SegmentReach& r = reaches[static_cast<size_t>(a)];
    if (r.known && (h < r.minH || v < r.minV || v > r.maxV)) continue;
    const FixedPoint* q = p + 3 * a + 1;
    int count;
    if (r.known) {
      count = CurveCrossingCount(v, h, BezierCurve{Doubled(q[0], true), Doubled(q[1], true), Doubled(q[2], true),
                                                   Doubled(q[3], true)});
    } else {
      count = CurveCrossingCount(v >> 1, h >> 1, BezierCurve{q[0], q[1], q[2], q[3]});
    }
    if (count & 1) inside = !inside;
  }
  return inside;
}

bool PathContainsDoubledPoint(int64_t v, int64_t h, Handle path, int16_t* subPathIndex, bool* anyInside) {
  return PathContains(v, h, path, subPathIndex, anyInside, true);
}

bool PathContainsDoubledPointInHull(int64_t v, int64_t h, Handle path, const FixedRect& hull) {
  PathRecord* record = path ? PathData(path) : nullptr;
  if (!record || GetHandleSize(path) < kPathHeaderSize) return false;
  return PathContainsInHull(v, h, record, hull, nullptr, nullptr, true);
}

bool PathRecordContainsDoubledPointInHull(int64_t v, int64_t h, PathRecord* record, const FixedRect& hull) {
  // PathContainsInHull for a doubled point with no sub-path asked for, the
  // polygons tested in place.
  if (!record || record->subPathCount == 0 || !InRect(v, h, hull, true)) return false;
  const uint8_t* base = reinterpret_cast<const uint8_t*>(record);
  const uint32_t* offsets = PathOffsets(record);
  bool inside = false;
  for (int16_t i = static_cast<int16_t>(record->subPathCount - 1); i >= 0; --i) {
    const SubPathRecord* sp = reinterpret_cast<const SubPathRecord*>(base + offsets[i]);
    if (!InRect(v, h, sp->bounds, true)) continue;
    const FixedPoint* points = SubPathPoints(sp);
    bool in = IsBezierSubPath(sp) ? SubPathRecordContains(v, h, sp, true)
                                  : sp->pointCount >= 2 && PolygonContains<2>(v, h, points, sp->pointCount);
    if (in) inside = !inside;
  }
  return inside;
}

bool PathRecordContainsDoubledPoints(PathRecord* record, const FixedRect& hull, const DoubledPoint* points,
                                     int32_t count, uint8_t* inside) {
  // Kept between calls for their capacity: the points in the hull sorted by
  // v, and those of them in one sub-path's bounds, in the same order.
  static std::vector<int32_t> order, within, starts;
  static std::vector<int64_t> levels;
  try {
    order.clear();
    for (int32_t i = 0; i < count; ++i) {
      inside[i] = 0;
      if (record->subPathCount != 0 && InRect(points[i].v, points[i].h, hull, true)) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
      return points[x].v < points[y].v || (points[x].v == points[y].v && x < y);
    });
    within.resize(order.size());
    levels.resize(order.size());
    starts.resize(order.size() + 2);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (order.empty()) return true;
  const uint32_t* offsets = PathOffsets(record);
  for (int16_t i = 0; i < record->subPathCount; ++i) {
    const SubPathRecord* sp = reinterpret_cast<const SubPathRecord*>(reinterpret_cast<const uint8_t*>(record) + offsets[i]);
    const FixedRect& r = sp->bounds;
    // A sub-path counts only for the points within its bounds.
    size_t n = 0;
    for (int32_t x : order)
      if (InRect(points[x].v, points[x].h, r, true)) within[n] = x, levels[n] = points[x].v, ++n;
    if (n == 0) continue;
    if (IsBezierSubPath(sp)) {
      for (size_t k = 0; k < n; ++k) {
        const DoubledPoint& q = points[within[k]];
        if (SubPathRecordContains(q.v, q.h, sp, true)) inside[within[k]] ^= 1;
      }
      continue;
    }
    const FixedPoint* p = SubPathPoints(sp);
    int32_t pointCount = sp->pointCount;
    const int64_t* first = levels.data();
    const int64_t* last = first + n;
    // The sorted levels by strips of about one point each: the first point
    // at or below a level is found from its strip's first point.
    const int64_t top = levels[0];
    int shift = 0;
    while (((levels[n - 1] - top) >> shift) >= static_cast<int64_t>(n)) ++shift;
    const int32_t strips = static_cast<int32_t>((levels[n - 1] - top) >> shift) + 1;
    int32_t* start = starts.data();
    for (int32_t k = 0, at = 0; k <= strips; ++k) {
      while (at < static_cast<int32_t>(n) && ((levels[at] - top) >> shift) < k) ++at;
      start[k] = at;
    }
    auto firstAtOrBelow = [&](int64_t level) {
      if (level <= top) return first;
      int64_t strip = (level - top) >> shift;
      if (strip >= strips) return last;
      const int64_t* at = first + start[strip];
      while (at != last && *at < level) ++at;
      return at;
    };
    // The points level with an edge are those whose v lies in its [lower,
    // upper) range: a run of the sorted points. Each counts the edge as
    // EdgeCounts does.
    for (int32_t e = 0; e + 1 < pointCount; ++e) {
      Pt64 from{2 * int64_t{p[e].v}, 2 * int64_t{p[e].h}}, to{2 * int64_t{p[e + 1].v}, 2 * int64_t{p[e + 1].h}};
      int64_t lo = std::min(from.v, to.v), hi = std::max(from.v, to.v);
      if (lo == hi) continue;
      int64_t left = std::min(from.h, to.h), right = std::max(from.h, to.h);
      for (const int64_t* at = firstAtOrBelow(lo); at != last && *at < hi; ++at) {
        int32_t x = within[at - first];
        int64_t h = points[x].h;
        if (h < left) continue;
        if (h >= right || RightOfEdge(*at, h, from, to)) inside[x] ^= 1;
      }
    }
  }
  return true;
}

bool DoubledPointIndex::Build(Handle path) {
  path_ = kNoHandle;
  if (!path || !PathData(path) || GetHandleSize(path) < kPathHeaderSize) return false;
  try {
    GetPathHullBounds(path, &hull_);
    int16_t count = PathData(path)->subPathCount;
    bounds_.assign(count, FixedRect{});
    curved_.assign(count, false);
    parity_.assign(count, 0);
    int64_t edges = 0;
    for (int16_t i = 0; i < count; ++i) {
      const SubPathRecord* sp = PathSubPath(path, i);
      bounds_[i] = sp->bounds;
      curved_[i] = IsBezierSubPath(sp);
      if (!curved_[i]) edges += std::max(sp->pointCount - 1, 0);
    }
    top_ = 2 * int64_t{hull_.top};
    int64_t range = std::max<int64_t>(2 * int64_t{hull_.bottom} - top_, 1);
    int64_t strips = std::clamp<int64_t>(edges / 2, 1, 1 << 16);
    shift_ = 0;
    while ((range >> shift_) + 1 > strips) ++shift_;
    int32_t stripCount = static_cast<int32_t>((range >> shift_) + 1);
    auto strip = [&](int64_t v) {
      return static_cast<int32_t>(std::clamp<int64_t>((v - top_) >> shift_, 0, stripCount - 1));
    };
    // Two passes: count each strip's edges, then file them.
    stripStart_.assign(stripCount + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<int32_t> fill;
      if (pass == 1) {
        for (int32_t k = 0; k < stripCount; ++k) stripStart_[k + 1] += stripStart_[k];
        edges_.resize(stripStart_[stripCount]);
        fill.assign(stripStart_.begin(), stripStart_.end() - 1);
      }
      const uint8_t* record = reinterpret_cast<const uint8_t*>(PathData(path));
      for (int16_t i = 0; i < count; ++i) {
        if (curved_[i]) continue;
        const SubPathRecord* sp = PathSubPath(path, i);
        const FixedPoint* p = SubPathPoints(sp);
        // An edge is filed by the byte offset of its first point in the
        // record, so that a question reads the record's address once.
        int32_t first = static_cast<int32_t>(reinterpret_cast<const uint8_t*>(p) - record);
        for (int32_t k = 0; k + 1 < sp->pointCount; ++k) {
          int64_t lo = 2 * int64_t{std::min(p[k].v, p[k + 1].v)}, hi = 2 * int64_t{std::max(p[k].v, p[k + 1].v)};
          if (lo == hi) continue;  // a level edge never counts
          for (int32_t s = strip(lo), last = strip(hi); s <= last; ++s) {
            if (pass == 0)
              ++stripStart_[s + 1];
            else
              edges_[fill[s]++] = {i, first + k * static_cast<int32_t>(sizeof(FixedPoint))};
          }
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  path_ = path;
  return true;
}

bool DoubledPointIndex::Contains(int64_t v, int64_t h) const {
  if (!path_ || !InRect(v, h, hull_, true)) return false;
  int16_t count = static_cast<int16_t>(bounds_.size());
  if (count == 0) return false;
  int32_t stripCount = static_cast<int32_t>(stripStart_.size()) - 1;
  int32_t s = static_cast<int32_t>(std::clamp<int64_t>((v - top_) >> shift_, 0, stripCount - 1));
  std::fill(parity_.begin(), parity_.end(), 0);
  const uint8_t* record = reinterpret_cast<const uint8_t*>(PathData(path_));
  for (int32_t k = stripStart_[s]; k < stripStart_[s + 1]; ++k) {
    const Edge& e = edges_[k];
    const FixedPoint* p = reinterpret_cast<const FixedPoint*>(record + e.point);
    if (EdgeCounts(v, h, {2 * int64_t{p[0].v}, 2 * int64_t{p[0].h}}, {2 * int64_t{p[1].v}, 2 * int64_t{p[1].h}}))
      parity_[e.subPath] ^= 1;
  }
  bool inside = false;
  for (int16_t i = static_cast<int16_t>(count - 1); i >= 0; --i) {
    if (!InRect(v, h, bounds_[i], true)) continue;
    bool odd = curved_[i] ? SubPathContains(v, h, path_, i, true) : parity_[i] != 0;
    if (odd) inside = !inside;
  }
  return inside;
}
