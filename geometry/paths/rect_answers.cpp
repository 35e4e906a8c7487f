#include "geometry/paths/rect_answers.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "geometry/paths/path_set_operations.h"

namespace {

// The set operations' own reach: bounds grown by 16 and compared.
constexpr std::int64_t kReach = 17;

bool Meet(const FixedRect& a, const FixedRect& b, std::int64_t grow) {
  return std::int64_t{a.left} - grow <= b.right && std::int64_t{a.right} + grow >= b.left &&
         std::int64_t{a.top} - grow <= b.bottom && std::int64_t{a.bottom} + grow >= b.top;
}

// Whether the segment from p to q meets the rectangle [l, r] x [t, b]
// (closed): the segment clipped to it, in doubles.
bool SegmentMeets(double pv, double ph, double qv, double qh, double l, double t, double r, double b) {
  // Both ends beyond one side: the clip below finds the same (its values
  // are whole numbers, so no quotient rounds onto its limits).
  if ((ph < l && qh < l) || (ph > r && qh > r) || (pv < t && qv < t) || (pv > b && qv > b)) return false;
  double lo = 0, hi = 1;
  const double dh = qh - ph, dv = qv - pv;
  const auto clip = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double u = q / p;
    if (p < 0) {
      if (u > hi) return false;
      if (u > lo) lo = u;
    } else {
      if (u < lo) return false;
      if (u < hi) hi = u;
    }
    return true;
  };
  return clip(-dh, ph - l) && clip(dh, r - ph) && clip(-dv, pv - t) && clip(dv, b - pv) && lo <= hi;
}

// Twice a polygon sub-path's signed area, in square units; its points
// every `stride` points from p.
double DoubledArea(const FixedPoint* p, int32_t n, int32_t stride = 1) {
  double sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    const FixedPoint& a = p[i * stride];
    const FixedPoint& c = p[((i + 1) % n) * stride];
    sum += static_cast<double>(a.h) * c.v - static_cast<double>(c.h) * a.v;
  }
  return sum;
}

// A sub-path left open is filled by the set operations beyond its points'
// hull, and far out their answers are not the geometry's: the answers
// here leave those to them.
bool LeftToTheOperations(const SubPathRecord* sp) {
  constexpr Fixed kFar = Fixed{1} << 29;
  const int32_t n = sp->pointCount;
  const FixedPoint* p = SubPathPoints(sp);
  const bool bezier = IsBezierSubPath(sp);
  if (bezier ? n < 3 || !(p[1] == p[n - 2]) : !(p[0] == p[n - 1])) return true;
  for (int32_t k = 0; k < n; ++k)
    if (p[k].v <= -kFar || p[k].v >= kFar || p[k].h <= -kFar || p[k].h >= kFar) return true;
  return false;
}

}  // namespace

int RectMeetsPathClearly(const FixedRect& rect, Handle b) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return -1;
  PathRecord* record = PathData(b);
  if (!record) return -1;
  const double m = kClearRectMargin;
  // Inside by the margin (evidence of meeting), and out to the margin
  // (what must stay clear for the middle to decide).
  const double il = rect.left + m, it = rect.top + m, ir = rect.right - m, ib = rect.bottom - m;
  const double ol = rect.left - m, ot = rect.top - m, orr = rect.right + m, ob = rect.bottom + m;
  const bool inner = il < ir && it < ib;
  bool near = false;
  // The search behind asks this for every line of a text and every side of
  // a frame it meets: the anchors are read where they lie, and whether a
  // sub-path is solid only once an edge reaches the inner rectangle.
  for (int16_t s = 0; s < record->subPathCount; ++s) {
    const SubPathRecord* sp = reinterpret_cast<const SubPathRecord*>(reinterpret_cast<const uint8_t*>(record) +
                                                                     PathOffsets(record)[s]);
    const int32_t count = sp->pointCount;
    if (count <= 0) continue;
    if (LeftToTheOperations(sp)) return -1;
    const FixedPoint* p = SubPathPoints(sp);
    // A Bezier sub-path's anchors, each segment straight where its control
    // points lie on its ends.
    const bool bezier = IsBezierSubPath(sp);
    const int32_t n = bezier ? count / 3 : count;
    const FixedPoint* anchors = bezier ? p + 1 : p;
    const int32_t stride = bezier ? 3 : 1;
    const auto bent = [&](int32_t k, int32_t next) {
      return bezier && (!(p[3 * k + 2] == p[3 * k + 1]) || !(p[3 * next] == p[3 * next + 1]));
    };
    // A piece too thin to hold the margin's square, or bounded by curves,
    // says nothing of meeting.
    int solidness = -1;
    const auto solid = [&] {
      if (solidness < 0) {
        bool anyCurve = false;
        for (int32_t k = 0; k < n && !anyCurve; ++k) anyCurve = bent(k, (k + 1) % n);
        solidness = !anyCurve && n >= 3 && std::abs(DoubledArea(anchors, n, stride)) >= 2 * m * m ? 1 : 0;
      }
      return solidness == 1;
    };
    for (int32_t i = 0; i < n; ++i) {
      const int32_t next = (i + 1) % n;
      const FixedPoint& a = anchors[i * stride];
      const FixedPoint& c = anchors[next * stride];
      if (bent(i, next)) {
        // The curve lies within its four points' bounds.
        const FixedPoint& c1 = p[3 * i + 2];
        const FixedPoint& c2 = p[3 * next];
        const double l = std::min({a.h, c.h, c1.h, c2.h}), r = std::max({a.h, c.h, c1.h, c2.h});
        const double t = std::min({a.v, c.v, c1.v, c2.v}), b2 = std::max({a.v, c.v, c1.v, c2.v});
        if (r >= ol && l <= orr && b2 >= ot && t <= ob) near = true;
        continue;
      }
      if (!SegmentMeets(a.v, a.h, c.v, c.h, ol, ot, orr, ob)) continue;
      if (inner && SegmentMeets(a.v, a.h, c.v, c.h, il, it, ir, ib) && solid()) return 1;
      near = true;
    }
  }
  if (near) return -1;
  // No edge within the margin: the rectangle lies wholly inside b or
  // wholly outside it, as its middle does.
  const Fixed v = static_cast<Fixed>((int64_t{rect.top} + rect.bottom) / 2);
  const Fixed h = static_cast<Fixed>((int64_t{rect.left} + rect.right) / 2);
  return PathContainsPoint(v, h, b, nullptr, nullptr, false) ? 1 : 0;
}

bool RectsClearlyLeave(const std::vector<FixedRect>& inside, const FixedRect& other) {
  if (other.right < other.left || other.bottom < other.top) return false;
  const std::int64_t m = kClearRectMargin;
  for (const FixedRect& r : inside) {
    const std::int64_t left = std::int64_t{r.left} + m, right = std::int64_t{r.right} - m;
    const std::int64_t top = std::int64_t{r.top} + m, bottom = std::int64_t{r.bottom} - m;
    if (right <= left || bottom <= top) continue;
    if (left < other.left - m || right > other.right + m || top < other.top - m || bottom > other.bottom + m)
      return true;
  }
  return false;
}

int RectUnionMeetsPathClearly(const std::vector<FixedRect>& rects, Handle b) {
  if (IsPathEmpty(&b)) return 0;
  FixedRect bounds{};
  GetPathBounds(b, &bounds);
  return RectUnionMeetsPathClearly(rects, b, bounds);
}

int RectUnionMeetsPathClearly(const std::vector<FixedRect>& rects, Handle b, const FixedRect& bounds) {
  bool unsure = false;
  for (const FixedRect& r : rects) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    if (!Meet(r, bounds, kReach)) continue;  // beyond the operations' reach
    const int clear = RectMeetsPathClearly(r, b);
    if (clear == 1) return 1;
    if (clear < 0) unsure = true;
  }
  return unsure ? -1 : 0;
}

void ClearRectPath::Read(Handle path) {
  path_ = path;
  direct_ = true;
  count_ = 0;
  PathRecord* record = PathData(path);
  if (!record) return;
  const double m = kClearRectMargin;
  for (int16_t s = 0; s < record->subPathCount; ++s) {
    const SubPathRecord* sp = reinterpret_cast<const SubPathRecord*>(reinterpret_cast<const uint8_t*>(record) +
                                                                     PathOffsets(record)[s]);
    const int32_t count = sp->pointCount;
    if (count <= 0) continue;
    if (LeftToTheOperations(sp)) return;
    const FixedPoint* p = SubPathPoints(sp);
    const bool bezier = IsBezierSubPath(sp);
    const int32_t n = bezier ? count / 3 : count;
    if (count_ + n > kMaxEdges) return;
    const FixedPoint* anchors = bezier ? p + 1 : p;
    const int32_t stride = bezier ? 3 : 1;
    const auto bent = [&](int32_t k, int32_t next) {
      return bezier && (!(p[3 * k + 2] == p[3 * k + 1]) || !(p[3 * next] == p[3 * next + 1]));
    };
    bool anyCurve = false;
    const int first = count_;
    double area = 0;  // (as DoubledArea sums it)
    for (int32_t i = 0; i < n; ++i) {
      const int32_t next = (i + 1) % n;
      const FixedPoint& a = anchors[i * stride];
      const FixedPoint& c = anchors[next * stride];
      area += static_cast<double>(a.h) * c.v - static_cast<double>(c.h) * a.v;
      Edge& e = edges_[count_++];
      e.curve = bent(i, next);
      if (e.curve) {
        anyCurve = true;
        const FixedPoint& c1 = p[3 * i + 2];
        const FixedPoint& c2 = p[3 * next];
        e.left = std::min({a.h, c.h, c1.h, c2.h});
        e.right = std::max({a.h, c.h, c1.h, c2.h});
        e.top = std::min({a.v, c.v, c1.v, c2.v});
        e.bottom = std::max({a.v, c.v, c1.v, c2.v});
      } else {
        e.av = a.v;
        e.ah = a.h;
        e.cv = c.v;
        e.ch = c.h;
        e.level = a.v == c.v || a.h == c.h;
        e.left = std::min(a.h, c.h);
        e.right = std::max(a.h, c.h);
        e.top = std::min(a.v, c.v);
        e.bottom = std::max(a.v, c.v);
      }
    }
    const bool solid = !anyCurve && n >= 3 && std::abs(area) >= 2 * m * m;
    for (int k = first; k < count_; ++k) edges_[k].solid = solid;
  }
  hullKnown_ = false;
  direct_ = false;
}

int ClearRectPath::MeetsRect(const FixedRect& rect) const {
  if (direct_) return RectMeetsPathClearly(rect, path_);
  if (rect.right <= rect.left || rect.bottom <= rect.top) return -1;
  const double m = kClearRectMargin;
  const double il = rect.left + m, it = rect.top + m, ir = rect.right - m, ib = rect.bottom - m;
  const double ol = rect.left - m, ot = rect.top - m, orr = rect.right + m, ob = rect.bottom + m;
  const bool inner = il < ir && it < ib;
  bool near = false;
  for (int k = 0; k < count_; ++k) {
    const Edge& e = edges_[k];
    // (Beyond one side: SegmentMeets finds the same.)
    if (e.right < ol || e.left > orr || e.bottom < ot || e.top > ob) continue;
    if (e.curve) {
      near = true;
      continue;
    }
    // A level or upright edge meets a rectangle its bounds meet (the clip
    // finds the same: its quotients share a divisor, and rounding keeps
    // their order).
    if (!e.level && !SegmentMeets(e.av, e.ah, e.cv, e.ch, ol, ot, orr, ob)) continue;
    if (inner && e.solid &&
        (e.level ? !(e.right < il || e.left > ir || e.bottom < it || e.top > ib)
                 : SegmentMeets(e.av, e.ah, e.cv, e.ch, il, it, ir, ib)))
      return 1;
    near = true;
  }
  if (near) return -1;
  const Fixed v = static_cast<Fixed>((int64_t{rect.top} + rect.bottom) / 2);
  const Fixed h = static_cast<Fixed>((int64_t{rect.left} + rect.right) / 2);
  // Outside the hull the path holds nothing (as PathContainsPoint finds).
  if (!hullKnown_) {
    GetPathHullBounds(path_, &hull_);
    hullKnown_ = true;
  }
  if (v < hull_.top || v > hull_.bottom || h < hull_.left || h > hull_.right) return 0;
  return PathContainsPoint(v, h, path_, nullptr, nullptr, false) ? 1 : 0;
}

int ClearRectPath::MeetsRectUnion(const std::vector<FixedRect>& rects, const FixedRect& bounds) const {
  bool unsure = false;
  for (const FixedRect& r : rects) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    if (!Meet(r, bounds, kReach)) continue;
    const int clear = MeetsRect(r);
    if (clear == 1) return 1;
    if (clear < 0) unsure = true;
  }
  return unsure ? -1 : 0;
}

void RectLessRects(const FixedRect& rect, const std::vector<FixedRect>& cuts, std::vector<FixedRect>* pieces) {
  const auto proper = [](const FixedRect& r) { return r.right > r.left && r.bottom > r.top; };
  if (!proper(rect)) return;
  thread_local std::vector<FixedRect> left, next;
  left.assign(1, rect);
  for (const FixedRect& c : cuts) {
    if (!proper(c)) continue;
    next.clear();
    for (const FixedRect& r : left) {
      if (c.left >= r.right || c.right <= r.left || c.top >= r.bottom || c.bottom <= r.top) {
        next.push_back(r);
        continue;
      }
      // The bands above and below the cut, then the parts beside it.
      const Fixed top = std::max(r.top, c.top), bottom = std::min(r.bottom, c.bottom);
      if (c.top > r.top) next.push_back({r.top, r.left, c.top, r.right});
      if (c.bottom < r.bottom) next.push_back({c.bottom, r.left, r.bottom, r.right});
      if (c.left > r.left) next.push_back({top, r.left, bottom, c.left});
      if (c.right < r.right) next.push_back({top, c.right, bottom, r.right});
    }
    left.swap(next);
    if (left.empty()) return;
  }
  pieces->insert(pieces->end(), left.begin(), left.end());
}

bool PathHasAnchorClearOf(Handle path, const std::vector<FixedRect>& rects) {
  PathRecord* record = PathData(path);
  if (!record) return false;
  const double m = kClearRectMargin;
  const auto outside = [&](const FixedPoint& p, const FixedRect& r) {
    return p.h < r.left - m || p.h > r.right + m || p.v < r.top - m || p.v > r.bottom + m;
  };
  const auto subPath = [&](int16_t s) {
    return reinterpret_cast<const SubPathRecord*>(reinterpret_cast<const uint8_t*>(record) + PathOffsets(record)[s]);
  };
  std::vector<FixedRect> bounds(static_cast<std::size_t>(std::max<int16_t>(record->subPathCount, 0)));
  for (int16_t s = 0; s < record->subPathCount; ++s) {
    const SubPathRecord* sp = subPath(s);
    FixedRect& b = bounds[static_cast<std::size_t>(s)];
    b = {0x7FFFFFFF, 0x7FFFFFFF, static_cast<Fixed>(0x80000000u), static_cast<Fixed>(0x80000000u)};
    const FixedPoint* p = SubPathPoints(sp);
    for (int32_t k = 0; k < sp->pointCount; ++k) {
      b.top = std::min(b.top, p[k].v);
      b.left = std::min(b.left, p[k].h);
      b.bottom = std::max(b.bottom, p[k].v);
      b.right = std::max(b.right, p[k].h);
    }
  }
  std::vector<FixedPoint> anchors;
  for (int16_t s = 0; s < record->subPathCount; ++s) {
    const SubPathRecord* sp = subPath(s);
    if (!IsSubPathClosed(sp)) continue;  // an open sub-path holds no area
    // Polygons only (a Bezier sub-path whose control points all lie on
    // their anchors is one), holding at least the margin's square. A lone
    // sub-path must run clockwise on the page: the set operations take one
    // running the other way for a hole. Among several, nesting decides,
    // and a corner outside the others' bounds is on an outline.
    const FixedPoint* points = SubPathPoints(sp);
    anchors.clear();
    if (IsBezierSubPath(sp)) {
      const int32_t segments = sp->pointCount / 3;
      bool straight = true;
      for (int32_t k = 0; k < segments && straight; ++k) {
        straight = points[3 * k] == points[3 * k + 1] && points[3 * k + 2] == points[3 * k + 1];
        anchors.push_back(points[3 * k + 1]);
      }
      if (!straight) continue;
    } else {
      anchors.assign(points, points + std::max<int32_t>(sp->pointCount, 0));
    }
    const FixedPoint* p = anchors.data();
    int32_t n = static_cast<int32_t>(anchors.size());
    if (n > 1 && p[n - 1] == p[0]) --n;
    const double area = n < 3 ? 0 : DoubledArea(p, n);
    if (std::abs(area) < 2 * m * m || (record->subPathCount == 1 && area < 0)) continue;
    for (int32_t k = 0; k < n; ++k) {
      const FixedPoint& a = p[k];
      if (!std::all_of(rects.begin(), rects.end(), [&](const FixedRect& r) { return outside(a, r); })) continue;
      // A true corner: both edges at least the margin long and at an angle
      // (its sine at least 1/16), so that the sub-path holds a wedge there.
      const FixedPoint& before = p[(k + n - 1) % n];
      const FixedPoint& after = p[(k + 1) % n];
      const double bh = double(before.h) - a.h, bv = double(before.v) - a.v;
      const double ah = double(after.h) - a.h, av = double(after.v) - a.v;
      const double lb = std::hypot(bh, bv), la = std::hypot(ah, av);
      if (lb < m || la < m || std::abs(bh * av - bv * ah) < lb * la / 16) continue;
      // No other sub-path comes near it.
      bool alone = true;
      for (int16_t o = 0; o < record->subPathCount && alone; ++o)
        if (o != s && !outside(a, bounds[static_cast<std::size_t>(o)])) alone = false;
      if (alone) return true;
    }
  }
  return false;
}

int PathsClearlyApart(Handle a, Handle b) {
  // Each path's points and the directions of its edges (between stored
  // points that differ, each sub-path closed round), a few of each.
  constexpr int kMaxPoints = 64, kMaxEdges = 16;
  struct Points {
    FixedPoint at[kMaxPoints];
    int count = 0;
    struct {
      double v, h;
    } edge[kMaxEdges];
    int edges = 0;
    bool Read(Handle path) {
      PathRecord* record = PathData(path);
      if (!record) return false;
      for (int16_t s = 0; s < record->subPathCount; ++s) {
        const SubPathRecord* sp = reinterpret_cast<const SubPathRecord*>(reinterpret_cast<const uint8_t*>(record) +
                                                                         PathOffsets(record)[s]);
        const int32_t n = sp->pointCount;
        if (n <= 0) continue;
        if (count + n > kMaxPoints) return false;
        const FixedPoint* p = SubPathPoints(sp);
        if (LeftToTheOperations(sp)) return false;
        const int before = count;
        for (int32_t k = 0; k < n; ++k) {
          const FixedPoint& q = p[(k + 1) % n];
          if (q == p[k]) continue;  // (a point repeated is read once)
          at[count++] = p[k];
          if (edges < kMaxEdges) edge[edges++] = {double(q.v) - p[k].v, double(q.h) - p[k].h};
        }
        if (count == before) at[count++] = p[0];
      }
      return count > 0;
    }
  };
  Points pa, pb;
  if (!pa.Read(a) || !pb.Read(b)) return -1;
  const double m = kClearRectMargin;
  // Apart along (nh, nv), whose length squared is `length2`.
  const auto apart = [&](double nh, double nv, double length2) {
    double loA = 1e300, hiA = -1e300, loB = 1e300, hiB = -1e300;
    for (int k = 0; k < pa.count; ++k) {
      const double d = pa.at[k].h * nh + pa.at[k].v * nv;
      loA = std::min(loA, d);
      hiA = std::max(hiA, d);
    }
    for (int k = 0; k < pb.count; ++k) {
      const double d = pb.at[k].h * nh + pb.at[k].v * nv;
      loB = std::min(loB, d);
      hiB = std::max(hiB, d);
    }
    const double gap = std::max(loB - hiA, loA - hiB);
    return gap > 0 && gap * gap > m * m * length2;
  };
  if (apart(1, 0, 1) || apart(0, 1, 1)) return 0;
  for (const Points* p : {&pa, &pb})
    for (int k = 0; k < p->edges; ++k) {
      const double dv = p->edge[k].v, dh = p->edge[k].h;
      if (apart(-dv, dh, dv * dv + dh * dh)) return 0;
    }
  return -1;
}
