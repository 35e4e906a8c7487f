#include "geometry/items/fixed_geometry.h"

#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <vector>

#include "geometry/geometry_internal.h"

using namespace geometry_internal;

namespace {

uint8_t* PolygonBytes(Handle polygon) { return static_cast<uint8_t*>(DerefHandle(polygon)); }

int64_t Abs64(int64_t x) { return x < 0 ? -x : x; }

}  // namespace

Handle NewFixedPolygon(const FixedPoint* points, int32_t count) {
  int32_t size = kFixedPolygonHeaderSize + 8 * count;
  if (count < 0 || size > 0xFFFF) return 0;
  Handle polygon = AllocateHandle(size);
  if (!polygon) return 0;
  Store<uint16_t>(PolygonBytes(polygon), static_cast<uint16_t>(size));
  if (count) std::memcpy(PolygonBytes(polygon) + kFixedPolygonHeaderSize, points, 8 * count);
  ComputeFixedPolygonBounds(polygon);
  return polygon;
}

Fixed ComputeVectorLength(Fixed dh, Fixed dv) {
  if (dh == 0) return Abs32(dv);
  if (dv == 0) return Abs32(dh);
  int version = FileVersion();
  if (version >= 7) {
    int64_t h = dh, v = dv;
    // The sum of two squares of the largest values passes 2^63; halve both
    // first so that such a vector gets a length rather than none.
    if (Abs64(h) >= (int64_t{1} << 30) || Abs64(v) >= (int64_t{1} << 30)) {
      uint32_t half = SquareRoot64((h / 2) * (h / 2) + (v / 2) * (v / 2));
      return Clamp32(int64_t{half} * 2);
    }
    return Clamp32(SquareRoot64(h * h + v * v));
  }
  if (version < 5) {
    if (Abs32(dh) < 32768 && Abs32(dv) < 32768) {
      Fixed h2 = dh * 2, v2 = dv * 2;
      uint32_t s = static_cast<uint32_t>(FixedMultiply(h2, h2)) + static_cast<uint32_t>(FixedMultiply(v2, v2));
      return static_cast<Fixed>(FractSquareRoot(s) >> 8);
    }
    Fixed h5 = dh >> 5, v5 = dv >> 5;
    uint32_t s = static_cast<uint32_t>(FixedMultiply(h5, h5)) + static_cast<uint32_t>(FixedMultiply(v5, v5));
    return static_cast<Fixed>(FractSquareRoot(s) >> 2);
  }
  uint32_t m = static_cast<uint32_t>(Abs32(dh)) | static_cast<uint32_t>(Abs32(dv));
  int k = 7;
  while (m > 0x7F0000) {
    m >>= 1;
    dh >>= 1;
    dv >>= 1;
    --k;
  }
  while (m < 0x70000) {
    m <<= 1;
    dh *= 2;
    dv *= 2;
    ++k;
  }
  uint32_t s = static_cast<uint32_t>(FixedMultiply(dh, dh)) + static_cast<uint32_t>(FixedMultiply(dv, dv));
  uint32_t root = FractSquareRoot(s);
  return k >= 0 ? static_cast<Fixed>(root >> k) : Clamp32(int64_t{root} << -k);
}

Fixed ComputePointDistance(Fixed va, Fixed ha, Fixed vb, Fixed hb) {
  return ComputeVectorLength(ha - hb, va - vb);
}

Fixed ApproximateDistance(Fixed va, Fixed ha, Fixed vb, Fixed hb, bool scaled) {
  // The differences in 64 bits: far-apart points do not wrap around.
  const int64_t dv = std::llabs(int64_t{va} - vb), dh = std::llabs(int64_t{ha} - hb);
  Fixed d = Clamp32(dv + dh - (std::min(dv, dh) >> 1));
  return scaled ? FixedMultiply(d, 58617) : d;
}

FixedPoint PackedPointToFixed(uint32_t packed) {
  int16_t h = static_cast<int16_t>(packed & 0xFFFF);
  int16_t v = static_cast<int16_t>(packed >> 16);
  return {static_cast<Fixed>(v) * 65536, static_cast<Fixed>(h) * 65536};
}

void SetFixedPoint(FixedPoint* point, Fixed h, Fixed v) {
  point->v = v;
  point->h = h;
}

void RectFromTwoPoints(Fixed va, Fixed ha, Fixed vb, Fixed hb, FixedRect* out) {
  out->top = std::min(va, vb);
  out->left = std::min(ha, hb);
  out->bottom = std::max(va, vb);
  out->right = std::max(ha, hb);
}

bool IsPointInFixedRect(Fixed v, Fixed h, const FixedRect& rect) {
  return rect.left <= h && h <= rect.right && rect.top <= v && v <= rect.bottom;
}

bool PointsNearlyEqual(const FixedPoint& a, const FixedPoint& b) {
  int64_t dv = int64_t{a.v} - b.v, dh = int64_t{a.h} - b.h;
  return Abs64(dv) <= 16 && Abs64(dh) <= 16;
}

bool SegmentsAntiParallel(const FixedPoint& a0, const FixedPoint& a1, const FixedPoint& b0,
                          const FixedPoint& b1) {
  // Differences of two coordinates taken in 64 bits: a 32nd of one fits.
  auto step = [](Fixed to, Fixed from) { return static_cast<Fixed>((int64_t{to} - from) >> 5); };
  Fixed dva = step(a1.v, a0.v), dha = step(a1.h, a0.h);
  Fixed dvb = step(b1.v, b0.v), dhb = step(b1.h, b0.h);
  if (FixedMultiply(dha, dvb) != FixedMultiply(dva, dhb)) return false;
  auto sign = [](Fixed x) { return (x > 0) - (x < 0); };
  if (sign(dha) != sign(dhb)) return true;
  return sign(dva) != sign(dvb);
}

namespace {

// The share of the other axis that belongs to a move of `distance` along one.
Fixed SlideAlong(Fixed distance, Fixed numerator, Fixed denominator, bool exact) {
  if (exact) return MulDivSaturated(distance, numerator, denominator);
  return FixedMultiply(distance, FixedDivide(numerator, denominator));
}

// One pass of the clip: moves p0 onto the rectangle along the line.
bool ClipSegmentEnd(FixedPoint* p0, const FixedPoint* p1, Fixed dh, Fixed dv, const FixedRect& r,
                    bool exact) {
  if (p0->h < r.left) {
    if (p1->h < r.left) return false;
    if (dv) p0->v += SlideAlong(r.left - p0->h, dv, dh, exact);
    p0->h = r.left;
  }
  if (p0->h > r.right) {
    if (p1->h > r.right) return false;
    if (dv) p0->v += SlideAlong(r.right - p0->h, dv, dh, exact);
    p0->h = r.right;
  }
  if (p0->v < r.top) {
    if (p1->v < r.top) return false;
    if (dh) p0->h += SlideAlong(r.top - p0->v, dh, dv, exact);
    p0->v = r.top;
  }
  if (p0->v > r.bottom) {
    if (p1->v > r.bottom) return false;
    if (dh) p0->h += SlideAlong(r.bottom - p0->v, dh, dv, exact);
    p0->v = r.bottom;
  }
  return IsPointInFixedRect(p0->v, p0->h, r);
}

}  // namespace

bool ClipSegmentToRect(FixedPoint* p0, FixedPoint* p1, const FixedRect& rect) {
  Fixed dh = p1->h - p0->h, dv = p1->v - p0->v;
  bool exact = FileVersion() >= 7;
  for (int pass = 0; pass < 2; ++pass) {
    if (!ClipSegmentEnd(p0, p1, dh, dv, rect, exact)) return false;
    std::swap(*p0, *p1);
  }
  return true;
}

FixedPoint IntersectLines(const FixedPoint& a, const FixedPoint& b, const FixedPoint& c,
                          const FixedPoint& d) {
  Fixed d1v = b.v - a.v, d1h = b.h - a.h, d2v = d.v - c.v, d2h = d.h - c.h;
  while (std::max({Abs32(d1v), Abs32(d1h), Abs32(d2v), Abs32(d2h)}) > 0x20000) {
    d1v >>= 1;
    d1h >>= 1;
    d2v >>= 1;
    d2h >>= 1;
  }
  if ((d1v == 0 && d1h == 0) || (d2v == 0 && d2h == 0)) return kNoPoint;
  Fixed s = FixedMultiply(d1v, d2h), t = FixedMultiply(d2v, d1h);
  FixedPoint p;
  if (s != t) {
    if (d1h == 0) {
      p = {c.v + MulDivSaturated(a.h - c.h, d2v, d2h), a.h};
    } else if (d2h == 0) {
      p = {a.v + MulDivSaturated(c.h - a.h, d1v, d1h), c.h};
    } else if (d1v == 0) {
      p = {a.v, c.h + MulDivSaturated(a.v - c.v, d2h, d2v)};
    } else if (d2v == 0) {
      p = {c.v, a.h + MulDivSaturated(c.v - a.v, d1h, d1v)};
    } else {
      Fixed num = FixedMultiply(FixedMultiply(d1h, d2h), c.v - a.v) - FixedMultiply(t, c.h) +
                  FixedMultiply(s, a.h);
      Fixed den = s - t;
      if (Abs32(den) < 0x10000 && Abs32(num) > FixedMultiply(0x7FFFFFFF, Abs32(den))) return kNoPoint;
      p.h = FixedDivide(num, den);
      bool steep1 = (Abs32(d1v) >> 4) > Abs32(d1h), steep2 = (Abs32(d2v) >> 4) > Abs32(d2h);
      if (steep1 && steep2) {
        p.v = FixedDivide(FixedMultiply(FixedMultiply(d1v, d2v), a.h - c.h) - FixedMultiply(t, a.v) +
                              FixedMultiply(s, c.v),
                          den);
      } else {
        bool atLeast45 = Abs32(d1h) <= Abs32(d1v) && Abs32(d2h) <= Abs32(d2v);
        // |d1.v / d1.h| < |d2.v / d2.h|, compared exactly without dividing.
        bool line1Flatter = int64_t{Abs32(d1v)} * Abs32(d2h) < int64_t{Abs32(d2v)} * Abs32(d1h);
        // A line steeper than 16 to 1 (only one can be, here) leaves v to line 2.
        bool onLine1 = Abs32(d1h) > Abs32(d1v) || (atLeast45 && !steep1 && !steep2 && line1Flatter);
        p.v = onLine1 ? a.v + MulDivSaturated(p.h - a.h, d1v, d1h)
                      : c.v + MulDivSaturated(p.h - c.h, d2v, d2h);
      }
    }
    auto saturated = [](Fixed x) { return x == INT32_MAX || x == INT32_MIN; };
    if (saturated(p.v) || saturated(p.h)) return kNoPoint;
    return p;
  }
  if (d1h != 0 && d1v != 0) {
    // Parallel: compare where the two lines cross a common axis. Along a line
    // h − v·(d.h/d.v) (or v − h·(d.v/d.h)) stays constant.
    Fixed r;
    if (Abs32(d1h) <= Abs32(d1v))
      r = (a.h - MulDivSaturated(a.v, d1h, d1v)) - (c.h - MulDivSaturated(c.v, d2h, d2v));
    else
      r = (a.v - MulDivSaturated(a.h, d1v, d1h)) - (c.v - MulDivSaturated(c.h, d2v, d2h));
    if (Abs32(r) > 7) return kNoPoint;
  } else {
    FixedRect box;
    RectFromTwoPoints(a.v, a.h, b.v, b.h, &box);
    box.top -= 7;
    box.left -= 7;
    box.bottom += 7;
    box.right += 7;
    if (!IsPointInFixedRect(c.v, c.h, box) && !IsPointInFixedRect(d.v, d.h, box)) return kNoPoint;
  }
  int64_t sv = int64_t{a.v} + b.v + c.v + d.v, sh = int64_t{a.h} + b.h + c.h + d.h;
  return {static_cast<Fixed>(sv >> 2), static_cast<Fixed>(sh >> 2)};
}

namespace {

// Two edges cross when their lines meet inside the overlap of their boxes,
// grown by 500 units.
bool EdgesCross(const FixedPoint& a, const FixedPoint& b, const FixedPoint& c, const FixedPoint& d) {
  FixedRect r1, r2;
  RectFromTwoPoints(a.v, a.h, b.v, b.h, &r1);
  RectFromTwoPoints(c.v, c.h, d.v, d.h, &r2);
  FixedRect box = {std::max(r1.top, r2.top), std::max(r1.left, r2.left), std::min(r1.bottom, r2.bottom),
                   std::min(r1.right, r2.right)};
  if (box.top > box.bottom || box.left > box.right) return false;
  FixedPoint m = IntersectLines(a, b, c, d);
  if (IsNoPoint(m)) return false;
  return int64_t{m.v} >= int64_t{box.top} - 500 && int64_t{m.v} <= int64_t{box.bottom} + 500 &&
         int64_t{m.h} >= int64_t{box.left} - 500 && int64_t{m.h} <= int64_t{box.right} + 500;
}

bool PointsEqual(const FixedPoint& a, const FixedPoint& b) { return a.v == b.v && a.h == b.h; }

}  // namespace

bool CheckPolygonEdges(Handle polygon, bool full) {
  int32_t n = FixedPolygonPointCount(polygon);
  std::vector<FixedPoint> p(n);
  for (int32_t i = 0; i < n; ++i) p[i] = FixedPolygonPoint(polygon, i);
  if (!full) {
    if (n >= 2 && PointsEqual(p[n - 1], p[n - 2])) return false;
    if (n < 3) return true;
    if (SegmentsAntiParallel(p[n - 2], p[n - 1], p[n - 3], p[n - 2])) return false;
    for (int32_t i = 0; i + 1 <= n - 3; ++i)
      if (EdgesCross(p[n - 2], p[n - 1], p[i], p[i + 1])) return false;
    return true;
  }
  if (n < 4) return false;
  int32_t edges = n - 1;
  if (SegmentsAntiParallel(p[0], p[1], p[n - 2], p[n - 1])) return false;
  for (int32_t i = 0; i + 1 < edges; ++i)
    if (SegmentsAntiParallel(p[i], p[i + 1], p[i + 1], p[i + 2])) return false;
  for (int32_t i = 0; i < edges; ++i) {
    int32_t last = (i == 0) ? edges - 2 : edges - 1;
    for (int32_t j = i + 2; j <= last; ++j)
      if (EdgesCross(p[i], p[i + 1], p[j], p[j + 1])) return false;
  }
  return true;
}

namespace {

struct Offset {
  Fixed v, h;
};

// The move of an edge to the right of its travel by d; axis-aligned edges use
// exact unit vectors.
Offset EdgeOffset(const FixedPoint& e, const FixedPoint& f, Fixed d) {
  Fixed dv = f.v - e.v, dh = f.h - e.h;
  Fixed uv, uh;
  if (dv == 0 && dh == 0) return {0, 0};
  if (dv == 0) {
    uv = 0;
    uh = dh > 0 ? 0x10000 : -0x10000;
  } else if (dh == 0) {
    uh = 0;
    uv = dv > 0 ? 0x10000 : -0x10000;
  } else {
    Fixed len = ComputePointDistance(e, f);
    uv = FixedDivide(dv, len);
    uh = FixedDivide(dh, len);
  }
  return {FixedMultiply(uh, d), FixedMultiply(-uv, d)};
}

FixedPoint Moved(const FixedPoint& p, const Offset& o) { return {p.v + o.v, p.h + o.h}; }

bool BeyondLimit(Fixed x) {
  constexpr int64_t kLimit = int64_t{30000} << 16;
  return x <= -kLimit || x >= kLimit;
}

bool WithinDistance(const FixedPoint& m, const FixedPoint& s, Fixed limit) {
  int64_t dv = Abs64(int64_t{m.v} - s.v), dh = Abs64(int64_t{m.h} - s.h);
  if (std::max(dv, dh) > limit) return false;
  if (dv + dh <= limit) return true;
  return ComputePointDistance(m, s) <= limit;
}

// Moves an end point by t along the edge of the given delta and length.
FixedPoint AlongEdge(const FixedPoint& p, Fixed dv, Fixed dh, Fixed length, Fixed t) {
  Fixed l = length ? length : 0x10000;
  return {p.v + MulDivSaturated(dv, t, l), p.h + MulDivSaturated(dh, t, l)};
}

// Drops the middle of the last three points when two of them coincide or the
// three lie on one line.
void DropCollinearMiddle(std::vector<FixedPoint>& out) {
  if (out.size() < 3) return;
  const FixedPoint& a = out[out.size() - 3];
  const FixedPoint& b = out[out.size() - 2];
  const FixedPoint& c = out[out.size() - 1];
  bool drop = PointsEqual(a, b) || PointsEqual(b, c) || PointsEqual(a, c);
  if (!drop) {
    int64_t v1 = int64_t{b.v} - a.v, h1 = int64_t{b.h} - a.h, v2 = int64_t{c.v} - b.v, h2 = int64_t{c.h} - b.h;
    constexpr int64_t kSmall = int64_t{128} << 16;
    if (Abs64(v1) < kSmall && Abs64(h1) < kSmall && Abs64(v2) < kSmall && Abs64(h2) < kSmall)
      drop = FixedMultiply(static_cast<Fixed>(v1), static_cast<Fixed>(h2)) ==
             FixedMultiply(static_cast<Fixed>(h1), static_cast<Fixed>(v2));
    else
      drop = static_cast<double>(v1) * static_cast<double>(h2) == static_cast<double>(h1) * static_cast<double>(v2);
  }
  if (drop) out.erase(out.end() - 2);
}

}  // namespace

Handle OffsetFixedPolygon(Handle polygon, Fixed distance, bool always) {
  int32_t n = FixedPolygonPointCount(polygon);
  std::vector<FixedPoint> p(n);
  for (int32_t i = 0; i < n; ++i) p[i] = FixedPolygonPoint(polygon, i);
  int version = FileVersion();
  if (n <= 3 || (distance == 0 && (!always || version >= 7))) return NewFixedPolygon(p.data(), n);

  Fixed threshold = Clamp32(int64_t{Abs32(distance)} * 8);
  if (version >= 7) threshold = std::max<Fixed>(threshold, 0x10000);
  std::vector<FixedPoint> out;
  out.reserve(n + 8);
  auto write = [&](FixedPoint q) {
    out.push_back(q);
    if (version >= 7) DropCollinearMiddle(out);
  };
  int32_t corners = n - 1;  // the last point repeats the first
  for (int32_t i = 0; i < corners; ++i) {
    const FixedPoint& e = p[i == 0 ? n - 2 : i - 1];
    const FixedPoint& f = p[i];
    const FixedPoint& g = p[i + 1];
    Offset prev = EdgeOffset(e, f, distance), next = EdgeOffset(f, g, distance);
    FixedPoint prevEnd = Moved(f, prev), s = Moved(f, next), nextEnd = Moved(g, next);
    FixedPoint m = IntersectLines(Moved(e, prev), prevEnd, s, nextEnd);
    bool cut = false;
    if (IsNoPoint(m) || BeyondLimit(m.v) || BeyondLimit(m.h)) {
      int64_t dot = int64_t{prev.v} * next.v + int64_t{prev.h} * next.h;
      if (!PointsNearlyEqual(e, f) && !PointsNearlyEqual(f, g) && dot >= 0)
        cut = true;
      else
        write(prevEnd);
    } else if (version < 7 || WithinDistance(m, s, threshold)) {
      write(m);
    } else {
      int64_t turn = (int64_t{g.v} - f.v) * (int64_t{m.v} - s.v) + (int64_t{g.h} - f.h) * (int64_t{m.h} - s.h);
      if (turn >= 0) {
        Fixed gap = ComputePointDistance(m, s);
        if (ComputePointDistance(e, f) >= gap && ComputePointDistance(f, g) >= gap)
          write(m);
        else
          write({static_cast<Fixed>((int64_t{Moved(e, prev).v} + nextEnd.v + 1) >> 1),
                 static_cast<Fixed>((int64_t{Moved(e, prev).h} + nextEnd.h + 1) >> 1)});
      } else {
        cut = true;
      }
    }
    if (cut) {
      if (distance != 0 && !PointsNearlyEqual(prevEnd, s)) {
        write(AlongEdge(prevEnd, f.v - e.v, f.h - e.h, ComputePointDistance(e, f), threshold));
        write(AlongEdge(s, g.v - f.v, g.h - f.h, ComputePointDistance(f, g), -threshold));
      } else {
        write(s);
      }
    }
  }
  if (!out.empty()) out.push_back(out.front());
  return NewFixedPolygon(out.data(), static_cast<int32_t>(out.size()));
}

Handle OffsetFixedPolygonPlain(Handle polygon, Fixed distance) {
  return OffsetFixedPolygon(polygon, distance, false);
}
