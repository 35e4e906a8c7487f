#include "geometry/curves/curve_intersection.h"

#include <algorithm>
#include <cmath>

#include "geometry/geometry_internal.h"
#include "geometry/paths/path_segments.h"

using namespace geometry_internal;

namespace {

constexpr Fixed kOne = 0x10000;
constexpr WideValue kWideOne = static_cast<WideValue>(kOne) << 32;

// When set, a leaf whose two chords lie on one line and overlap records a point.
bool g_recordCollinearOverlaps = false;

// The square of the sine of the segments' slope tolerance (0.175 degrees).
constexpr double kParallelSine2 = 0.003054 * 0.003054;

Fixed Upper(WideValue x) { return static_cast<Fixed>(x >> 32); }

FixedPoint Start(const WideCurve& c) { return NarrowWidePoint(c.p0); }
FixedPoint End(const WideCurve& c) { return NarrowWidePoint(c.p3); }

BezierCurve Narrow(const WideCurve& c) {
  return {NarrowWidePoint(c.p0), NarrowWidePoint(c.p1), NarrowWidePoint(c.p2), NarrowWidePoint(c.p3)};
}

WideCurve Widen(const BezierCurve& c) {
  WideCurve w;
  WidenPoint(&w.p0, c.p0.v, c.p0.h);
  WidenPoint(&w.p1, c.p1.v, c.p1.h);
  WidenPoint(&w.p2, c.p2.v, c.p2.h);
  WidenPoint(&w.p3, c.p3.v, c.p3.h);
  return w;
}

FixedRect WideBounds(const WideCurve& c) {
  FixedRect r;
  GetControlPolygonBounds(Narrow(c), &r);
  return r;
}

// Gap of at most 64 units on both axes.
bool Close(const FixedRect& r, const FixedRect& s) {
  return int64_t{r.left} - 64 <= s.right && int64_t{r.top} - 64 <= s.bottom && int64_t{s.left} <= int64_t{r.right} + 64 &&
         int64_t{s.top} <= int64_t{r.bottom} + 64;
}

bool Within64(const FixedPoint& a, const FixedPoint& b) { return Near64(a, b); }

// The parameter of a point on a chord, interpolated along the chord's longer axis.
Fixed ChordParam(const FixedPoint& p, const FixedPoint& s, const FixedPoint& e, Fixed t0, Fixed t1) {
  if (p == s) return t0;
  if (p == e) return t1;
  int64_t dv = int64_t{e.v} - s.v, dh = int64_t{e.h} - s.h;
  bool alongH = (dv < 0 ? -dv : dv) < (dh < 0 ? -dh : dh);
  Fixed num = alongH ? WrapSubtract(p.h, s.h) : WrapSubtract(p.v, s.v);
  Fixed den = alongH ? WrapSubtract(e.h, s.h) : WrapSubtract(e.v, s.v);
  if (den == 0) return t0;
  return WrapAdd(t0, MulDivSaturated(num, WrapSubtract(t1, t0), den));
}

int16_t Leaf(const WideCurve& a, const WideCurve& b, WideValue tA0, WideValue tA1, WideValue tB0, WideValue tB1,
             int16_t* count) {
  FixedPoint as = Start(a), ae = End(a), bs = Start(b), be = End(b);
  FixedPoint p;
  int answer = IntersectSegments(as.v, as.h, ae.v, ae.h, bs.v, bs.h, be.v, be.h, &p);
  if (answer == 0) {
    // Chords within the slope tolerance of parallel, or passing within the
    // slack of each other, their boxes within it too: the curves run along
    // each other here, where a crossing at so small an angle can fall between
    // the leaves.
    if (g_recordCollinearOverlaps && !CurveIntersectionBuffers().alongEachOther) {
      const double av = double(ae.v) - as.v, ah = double(ae.h) - as.h, bv = double(be.v) - bs.v, bh = double(be.h) - bs.h;
      const double cross = av * bh - ah * bv, la2 = av * av + ah * ah, lb2 = bv * bv + bh * bh;
      if (la2 > 0 && lb2 > 0 && cross * cross <= kParallelSine2 * la2 * lb2) {
        CurveIntersectionBuffers().alongEachOther = true;
      } else {
        // The nearest approach of two segments that do not cross is at an end.
        auto near = [](const FixedPoint& p, const FixedPoint& q0, double dv, double dh, double l2) {
          const double wv = double(p.v) - q0.v, wh = double(p.h) - q0.h;
          const double t = l2 > 0 ? std::clamp((wv * dv + wh * dh) / l2, 0.0, 1.0) : 0.0;
          const double ev = wv - t * dv, eh = wh - t * dh;
          return ev * ev + eh * eh <= 64.0 * 64.0;
        };
        if (near(as, bs, bv, bh, lb2) || near(ae, bs, bv, bh, lb2) || near(bs, as, av, ah, la2) || near(be, as, av, ah, la2))
          CurveIntersectionBuffers().alongEachOther = true;
      }
    }
    return 0;
  }
  if (*count >= kMaxCurveCrossings) return kTooManyCrossings;
  Fixed a0 = Upper(tA0), a1 = Upper(tA1), b0 = Upper(tB0), b1 = Upper(tB1);
  Fixed pa, pb;
  bool fixedA = false, fixedB = false;
  if (answer == 2) {
    if (!g_recordCollinearOverlaps) return 0;
    CurveIntersectionBuffers().alongEachOther = true;
    FixedRect o = {std::max(std::min(as.v, ae.v), std::min(bs.v, be.v)), std::max(std::min(as.h, ae.h), std::min(bs.h, be.h)),
                   std::min(std::max(as.v, ae.v), std::max(bs.v, be.v)), std::min(std::max(as.h, ae.h), std::max(bs.h, be.h))};
    auto corner = [&](const FixedPoint& q) {
      return (q.h == o.left && q.v == o.top) || (q.h == o.right && q.v == o.bottom);
    };
    auto atEnd = [](Fixed t) { return t == 0 || t == kOne; };
    if (atEnd(a0) && corner(as)) {
      p = as, pa = a0, fixedA = true;
    } else if (atEnd(a1) && corner(ae)) {
      p = ae, pa = a1, fixedA = true;
    } else if (atEnd(b0) && corner(bs)) {
      p = bs, pb = b0, fixedB = true;
    } else if (atEnd(b1) && corner(be)) {
      p = be, pb = b1, fixedB = true;
    } else {
      p = {static_cast<Fixed>((int64_t{o.top} + o.bottom) >> 1), static_cast<Fixed>((int64_t{o.left} + o.right) >> 1)};
    }
  }
  if (!fixedA) pa = ChordParam(p, as, ae, a0, a1);
  if (!fixedB) pb = ChordParam(p, bs, be, b0, b1);
  CurveIntersectionResults& r = CurveIntersectionBuffers();
  r.points[*count] = p;
  r.paramsA[*count] = pa;
  r.paramsB[*count] = pb;
  // A crossing of chords at a clear angle (a sine above 0.01) is one of the
  // curves' own, whatever else the two do.
  r.clearCrossing[*count] = false;
  if (answer == 1) {
    const double av = double(ae.v) - as.v, ah = double(ae.h) - as.h, bv = double(be.v) - bs.v, bh = double(be.h) - bs.h;
    const double cross = av * bh - ah * bv;
    r.clearCrossing[*count] = cross * cross > 1e-4 * (av * av + ah * ah) * (bv * bv + bh * bh);
  }
  ++*count;
  return 0;
}

void SortParamsAscending(const Fixed* in, Fixed* out, int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    int16_t at = i;
    for (int16_t k = 0; k < i; ++k)
      if (out[k] > in[i]) {
        at = k;
        break;
      }
    for (int16_t k = i; k > at; --k) out[k] = out[k - 1];
    out[at] = in[i];
  }
}

// Moves the end of piece i onto the crossing and carries its two neighbouring
// controls along, so that the tangent directions at the cut stay.
void SnapCut(FixedPoint* pieces, int i, const FixedPoint& to) {
  FixedPoint& cut = pieces[3 * i + 3];
  Fixed dv = WrapSubtract(to.v, cut.v), dh = WrapSubtract(to.h, cut.h);
  cut = to;
  for (int k : {3 * i + 2, 3 * i + 4}) pieces[k] = {WrapAdd(pieces[k].v, dv), WrapAdd(pieces[k].h, dh)};
}

struct LoopCandidates {
  int nH, nV;
  Fixed h1, h2, v1, v2;
};

bool NearEnd(Fixed t, Fixed end) { return Abs32(WrapSubtract(t, end)) <= 64; }

bool FilterCandidates(int* n, Fixed* t1, Fixed* t2) {
  if (*n == 0) return false;
  bool e1 = NearEnd(*t1, 0) || NearEnd(*t1, kOne);
  if (*n == 1) return !e1;
  bool bothStart = NearEnd(*t1, 0) && NearEnd(*t2, 0), bothEnd = NearEnd(*t1, kOne) && NearEnd(*t2, kOne);
  bool across = (NearEnd(*t1, 0) && NearEnd(*t2, kOne)) || (NearEnd(*t1, kOne) && NearEnd(*t2, 0));
  if (bothStart || bothEnd || across) return false;
  bool e2 = NearEnd(*t2, 0) || NearEnd(*t2, kOne);
  if (e1) {
    *t1 = *t2;
    *n = 1;
  } else if (e2) {
    *n = 1;
  } else if (*t1 > *t2) {
    std::swap(*t1, *t2);
  }
  return true;
}

bool GetLoopCandidateParams(const BezierCurve& c, LoopCandidates* out) {
  if (c.p0 == c.p3) return false;
  LoopCandidates k{};
  k.nH = FindCurveExtremaParams(c.p0.h, c.p1.h, c.p2.h, c.p3.h, &k.h1, &k.h2);
  k.nV = FindCurveExtremaParams(c.p0.v, c.p1.v, c.p2.v, c.p3.v, &k.v1, &k.v2);
  if (!FilterCandidates(&k.nH, &k.h1, &k.h2) || !FilterCandidates(&k.nV, &k.v1, &k.v2)) return false;
  *out = k;
  return true;
}

constexpr Fixed kLoopScale = 16384 << 16;

bool FindCurveLoopPoint(const WideCurve& w, int depth, FixedPoint* out) {
  if (depth == 0) return false;
  LoopCandidates k;
  if (!GetLoopCandidateParams(Narrow(w), &k)) return false;
  Fixed candidates[2];
  int n;
  if (k.nH == 1) {
    candidates[0] = k.h1, n = 1;
  } else if (k.nV == 1) {
    candidates[0] = k.v1, n = 1;
  } else {
    candidates[0] = k.h1, candidates[1] = k.h2, n = 2;
  }
  CurveIntersectionResults& r = CurveIntersectionBuffers();
  for (int i = 0; i < n; ++i) {
    Fixed t = candidates[i];
    WideCurve left, right;
    SplitWideCurveAt(w, t, &left, &right);
    int dl = GetCurveSubdivisionDepth(Narrow(left), kLoopScale), dr = GetCurveSubdivisionDepth(Narrow(right), kLoopScale);
    g_recordCollinearOverlaps = false;
    int16_t count = 0;
    WideValue wt = static_cast<WideValue>(t) << 32;
    IntersectCurvePieces(left, right, 0, wt, wt, kWideOne, dl, dr, &count);
    if (count == 2) {
      int pick = r.paramsA[0] < r.paramsA[1] ? 0 : 1;
      *out = r.points[pick];
      Fixed a = std::min(r.paramsA[0], r.paramsA[1]), b = std::max(r.paramsB[0], r.paramsB[1]);
      r.paramsA[0] = a;
      r.paramsB[0] = b;
      return true;
    }
    if (count == 1) {
      FixedPoint cut = Start(right);
      if (Abs32(WrapSubtract(r.points[0].v, cut.v)) > 64 || Abs32(WrapSubtract(r.points[0].h, cut.h)) > 64) {
        *out = r.points[0];
        return true;
      }
    }
  }
  return false;
}

bool FindPointOnWideCurve(Fixed v, Fixed h, const WideCurve& c, int depth, WideValue t0, WideValue t1, Fixed* t) {
  FixedPoint p{v, h}, s = Start(c), e = End(c);
  if (Within64(p, s)) {
    if (t) *t = Upper(t0);
    return true;
  }
  if (Within64(p, e)) {
    if (t) *t = Upper(t1);
    return true;
  }
  FixedRect b = WideBounds(c);
  if (int64_t{v} < int64_t{b.top} - 64 || int64_t{v} > int64_t{b.bottom} + 64 || int64_t{h} < int64_t{b.left} - 64 ||
      int64_t{h} > int64_t{b.right} + 64)
    return false;
  if (depth >= 1) {
    WideCurve l, r;
    SplitWideCurveAtHalf(c, &l, &r);
    WideValue tm;
    AverageWideValues(t0, t1, &tm);
    return FindPointOnWideCurve(v, h, l, depth - 1, t0, tm, t) || FindPointOnWideCurve(v, h, r, depth - 1, tm, t1, t);
  }
  Fixed a0 = Upper(t0), a1 = Upper(t1);
  Fixed tolerance = (a0 != 0 && a1 != kOne) ? 256 : 64;
  if (!IsPointNearChord(v, h, s, e, tolerance)) return false;
  if (t) {
    int64_t dv = int64_t{e.v} - s.v, dh = int64_t{e.h} - s.h;
    bool alongH = (dh < 0 ? -dh : dh) > (dv < 0 ? -dv : dv);
    Fixed num = alongH ? WrapSubtract(h, s.h) : WrapSubtract(v, s.v);
    Fixed den = alongH ? WrapSubtract(e.h, s.h) : WrapSubtract(e.v, s.v);
    Fixed r = den == 0 ? a0 : WrapAdd(a0, MulDivSaturated(num, WrapSubtract(a1, a0), den));
    *t = std::clamp(r, a0, a1);
  }
  return true;
}

bool OverlapRejected(const BezierCurve& a, const FixedRect* boundsA, const BezierCurve& b, const FixedRect* boundsB) {
  FixedRect ra, rb;
  if (boundsA)
    ra = *boundsA;
  else
    GetControlPolygonBounds(a, &ra);
  if (boundsB)
    rb = *boundsB;
  else
    GetControlPolygonBounds(b, &rb);
  InsetFixedRect(ra, -64, -64);
  return !IntersectFixedRects(ra, rb, nullptr);
}

}  // namespace

bool& RecordCollinearOverlaps() { return g_recordCollinearOverlaps; }

CurveIntersectionResults& CurveIntersectionBuffers() {
  static CurveIntersectionResults buffers;
  return buffers;
}

bool IsPointNearChord(Fixed v, Fixed h, const FixedPoint& a, const FixedPoint& b, Fixed tolerance) {
  if ((v == a.v && h == a.h) || (v == b.v && h == b.h)) return true;
  int64_t dh = int64_t{a.h} - b.h, dv = int64_t{b.v} - a.v;
  if (dh == 0 && dv == 0) return false;
  __int128 cross = static_cast<__int128>(a.v) * b.h - static_cast<__int128>(a.h) * b.v +
                   static_cast<__int128>(v) * dh + static_cast<__int128>(h) * dv;
  uint32_t length = SquareRoot64(dh * dh + dv * dv);
  if (length == 0) return false;
  __int128 q = cross / static_cast<int64_t>(length);
  if (q < 0) q = -q;
  return q <= tolerance;
}

int16_t IntersectCurvePieces(const WideCurve& a, const WideCurve& b, WideValue tA0, WideValue tA1, WideValue tB0,
                             WideValue tB1, int depthA, int depthB, int16_t* count) {
  if (depthA >= 1) {
    WideCurve a1, a2;
    SplitWideCurveAtHalf(a, &a1, &a2);
    WideValue tm;
    AverageWideValues(tA0, tA1, &tm);
    FixedRect r1 = WideBounds(a1), r2 = WideBounds(a2);
    if (depthB < 1) {
      FixedRect rb = WideBounds(b);
      if (Close(r1, rb)) {
        int16_t result = IntersectCurvePieces(a1, b, tA0, tm, tB0, tB1, depthA - 1, depthB, count);
        if (result) return result;
      }
      if (!Close(r2, rb)) return 0;
      return IntersectCurvePieces(a2, b, tm, tA1, tB0, tB1, depthA - 1, depthB, count);
    }
    WideCurve b1, b2;
    SplitWideCurveAtHalf(b, &b1, &b2);
    WideValue um;
    AverageWideValues(tB0, tB1, &um);
    FixedRect s1 = WideBounds(b1), s2 = WideBounds(b2);
    int16_t result = 0;
    const WideCurve* as[2] = {&a1, &a2};
    const WideCurve* bs[2] = {&b1, &b2};
    const FixedRect* ra[2] = {&r1, &r2};
    const FixedRect* rb[2] = {&s1, &s2};
    WideValue ta[3] = {tA0, tm, tA1}, tb[3] = {tB0, um, tB1};
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        if (!Close(*ra[i], *rb[j])) continue;
        result = IntersectCurvePieces(*as[i], *bs[j], ta[i], ta[i + 1], tb[j], tb[j + 1], depthA - 1, depthB - 1, count);
        if (result) return result;
      }
    return result;
  }
  if (depthB >= 1) {
    WideCurve b1, b2;
    SplitWideCurveAtHalf(b, &b1, &b2);
    WideValue um;
    AverageWideValues(tB0, tB1, &um);
    FixedRect ra = WideBounds(a);
    if (Close(ra, WideBounds(b1))) {
      int16_t result = IntersectCurvePieces(a, b1, tA0, tA1, tB0, um, depthA, depthB - 1, count);
      if (result) return result;
    }
    if (!Close(ra, WideBounds(b2))) return 0;
    return IntersectCurvePieces(a, b2, tA0, tA1, um, tB1, depthA, depthB - 1, count);
  }
  return Leaf(a, b, tA0, tA1, tB0, tB1, count);
}

namespace {

// Both segments cut at the n crossings in the work area, each cut moved
// exactly onto its crossing.
void CutAtCrossings(const BezierCurve& a, const BezierCurve& b, int n) {
  CurveIntersectionResults& r = CurveIntersectionBuffers();
  SortParamsAscending(r.paramsA, r.sortedA, static_cast<int16_t>(n));
  SortParamsAscending(r.paramsB, r.sortedB, static_cast<int16_t>(n));
  SplitCurveAtParams(a, r.sortedA, n, r.piecesA);
  SplitCurveAtParams(b, r.sortedB, n, r.piecesB);
  for (int i = 0; i < n; ++i) {
    int j = 0, k = 0;
    for (int m = 0; m < n; ++m) {
      if (r.paramsA[m] == r.sortedA[i]) j = m;
      if (r.paramsB[m] == r.sortedB[i]) k = m;
    }
    SnapCut(r.piecesA, i, r.points[j]);
    SnapCut(r.piecesB, i, r.points[k]);
  }
}

}  // namespace

int16_t IntersectCurves(const BezierCurve& a, const FixedRect* boundsA, const BezierCurve& b,
                        const FixedRect* boundsB, Fixed scale, int16_t* count) {
  *count = 0;
  CurveIntersectionResults& r0 = CurveIntersectionBuffers();
  r0.tooManyCrossings = r0.alongEachOther = false;
  if (OverlapRejected(a, boundsA, b, boundsB)) return 0;
  WideCurve wa = Widen(a), wb = Widen(b);
  int depthA = GetCurveSubdivisionDepth(a, scale), depthB = GetCurveSubdivisionDepth(b, scale);
  g_recordCollinearOverlaps = true;
  int16_t n = 0;
  if (IntersectCurvePieces(wa, wb, 0, kWideOne, 0, kWideOne, depthA, depthB, &n) == kTooManyCrossings) {
    r0.tooManyCrossings = true;
    return 0;
  }
  if (n == 0) return 0;
  if (n == 1 && (Within64(a.p0, b.p0) || Within64(a.p0, b.p3) || Within64(a.p3, b.p0) || Within64(a.p3, b.p3)))
    return 0;
  if (n == 2 && ((Within64(a.p0, b.p0) && Within64(a.p3, b.p3)) || (Within64(a.p3, b.p0) && Within64(a.p0, b.p3))))
    return 0;
  CutAtCrossings(a, b, n);
  *count = n;
  return 0;
}

namespace {

struct CurveD {
  double v[4], h[4];
  explicit CurveD(const BezierCurve& c)
      : v{double(c.p0.v), double(c.p1.v), double(c.p2.v), double(c.p3.v)},
        h{double(c.p0.h), double(c.p1.h), double(c.p2.h), double(c.p3.h)} {}
  static double At(const double* p, double t) {
    const double u = 1 - t;
    return u * u * u * p[0] + 3 * u * u * t * p[1] + 3 * u * t * t * p[2] + t * t * t * p[3];
  }
  static double Slope(const double* p, double t) {
    const double u = 1 - t;
    return 3 * (u * u * (p[1] - p[0]) + 2 * u * t * (p[2] - p[1]) + t * t * (p[3] - p[2]));
  }
};

// The parameter of the point of c nearest to (v, h): the nearest of a row of
// samples over the whole curve, then narrowed between its neighbours. (A
// search about the last answer can hold on to a nearest point that is only
// near, and miss where a curve passes the other.)
double NearestParam(const CurveD& c, double v, double h) {
  constexpr int kSamples = 128;
  auto dist2 = [&](double t) {
    const double dv = CurveD::At(c.v, t) - v, dh = CurveD::At(c.h, t) - h;
    return dv * dv + dh * dh;
  };
  int best = 0;
  double bestD = dist2(0);
  for (int i = 1; i <= kSamples; ++i)
    if (const double d = dist2(double(i) / kSamples); d < bestD) best = i, bestD = d;
  double lo = std::max(0.0, double(best - 1) / kSamples), hi = std::min(1.0, double(best + 1) / kSamples);
  for (int k = 0; k < 40; ++k) {
    const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    if (dist2(m1) < dist2(m2))
      hi = m2;
    else
      lo = m1;
  }
  return 0.5 * (lo + hi);
}

// The distance of (v, h) from b, signed by the side of b's direction it
// lies on, with b's parameter there. Where
// the nearest point is an end of b, the side is that of b's tangent line
// there, so that a crossing just short of the end still shows; false where b
// has no direction.
bool SideOf(const CurveD& b, double v, double h, double* side, double* u) {
  *u = NearestParam(b, v, h);
  const double dv = CurveD::Slope(b.v, *u), dh = CurveD::Slope(b.h, *u), length = std::hypot(dv, dh);
  if (length == 0) return false;
  *side = (dh * (v - CurveD::At(b.v, *u)) - dv * (h - CurveD::At(b.h, *u))) / length;
  return true;
}

}  // namespace

int16_t FindGrazingCrossings(const BezierCurve& a, const BezierCurve& b, int16_t kept, int16_t* count) {
  *count = 0;
  constexpr int kSteps = 128;
  // Beyond this many the curves run along each other rather than cross.
  constexpr int kMostGrazingCrossings = 4;
  const CurveD ca(a), cb(b);
  CurveIntersectionResults& r = CurveIntersectionBuffers();
  // The last search's crossings at a clear angle, kept: two of them closer
  // than a sample step here would cancel out.
  FixedPoint keptPoints[kMaxCurveCrossings];
  double keptA[kMaxCurveCrossings], keptB[kMaxCurveCrossings];
  int keptCount = 0;
  for (int i = 0; i < std::min<int>(kept, kMaxCurveCrossings); ++i) {
    if (!r.clearCrossing[i]) continue;
    keptPoints[keptCount] = r.points[i];
    keptA[keptCount] = double(r.paramsA[i]) / kOne;
    keptB[keptCount++] = double(r.paramsB[i]) / kOne;
  }
  int n = 0;
  double exactA[kMaxCurveCrossings], exactB[kMaxCurveCrossings];
  double prevSide = 0, prevT = 0, u = 0, prevU = 0;
  bool prevValid = false;
  for (int i = 0; i <= kSteps; ++i) {
    const double t = double(i) / kSteps;
    double side;
    const bool valid = SideOf(cb, CurveD::At(ca.v, t), CurveD::At(ca.h, t), &side, &u);
    if (valid && prevValid && (side > 0) != (prevSide > 0)) {
      // The sides change between the two samples: narrowed to the crossing.
      double lo = prevT, hi = t, loSide = prevSide, s = 0, um = prevU;
      bool found = true;
      for (int k = 0; k < 50; ++k) {
        const double m = 0.5 * (lo + hi);
        if (!SideOf(cb, CurveD::At(ca.v, m), CurveD::At(ca.h, m), &s, &um)) {
          found = false;
          break;
        }
        if ((s > 0) == (loSide > 0))
          lo = m, loSide = s;
        else
          hi = m;
      }
      const double tm = 0.5 * (lo + hi);
      // A change of side where the nearest point leaps along b, or where a
      // passes b's tangent beyond its end, is no crossing.
      // Where the curves touch, the change is rounding, no crossing: the
      // sides a few thousand units either way are the same, or a's end lies
      // that near, on b (the vertex there stands for the meeting).
      auto passes = [&] {
        const double speed = std::hypot(CurveD::Slope(ca.v, tm), CurveD::Slope(ca.h, tm));
        if (speed == 0) return false;
        const double dt = 4096 / speed, t1 = std::max(0.0, tm - dt), t2 = std::min(1.0, tm + dt);
        double s1 = 0, s2 = 0, u1 = 0, u2 = 0;
        if (!SideOf(cb, CurveD::At(ca.v, t1), CurveD::At(ca.h, t1), &s1, &u1) ||
            !SideOf(cb, CurveD::At(ca.v, t2), CurveD::At(ca.h, t2), &s2, &u2))
          return false;
        if ((t1 == 0 && std::fabs(s1) < 2) || (t2 == 1 && std::fabs(s2) < 2)) return false;
        return (s1 > 0) != (s2 > 0);
      };
      if (found && SideOf(cb, CurveD::At(ca.v, tm), CurveD::At(ca.h, tm), &s, &um) && std::fabs(s) < 2.0 &&
          um > 1e-9 && um < 1 - 1e-9 && passes()) {
        if (n == kMostGrazingCrossings) return kTooManyCrossings;
        const FixedPoint p{static_cast<Fixed>(std::lround(CurveD::At(ca.v, tm))),
                           static_cast<Fixed>(std::lround(CurveD::At(ca.h, tm)))};
        const Fixed pa = static_cast<Fixed>(std::lround(tm * kOne)), pb = static_cast<Fixed>(std::lround(um * kOne));
        const bool nearEnd = Within64(p, a.p0) || Within64(p, a.p3) || Within64(p, b.p0) || Within64(p, b.p3);
        const bool nearLast = n > 0 && Within64(p, r.points[n - 1]);
        if (!nearEnd && !nearLast && pa > 0 && pa < kOne && pb > 0 && pb < kOne) {
          r.points[n] = p;
          r.paramsA[n] = pa;
          r.paramsB[n] = pb;
          exactA[n] = tm;
          exactB[n] = um;
          ++n;
        }
      }
    }
    if (valid) prevSide = side, prevT = t, prevU = u;
    prevValid = valid;
  }
  for (int i = 0; i < keptCount; ++i) {
    bool found = false;
    for (int k = 0; k < n && !found; ++k)
      found = std::abs(int64_t{keptPoints[i].v} - r.points[k].v) <= 4096 &&
              std::abs(int64_t{keptPoints[i].h} - r.points[k].h) <= 4096;
    if (found) continue;
    if (n == kMaxCurveCrossings) return kTooManyCrossings;
    r.points[n] = keptPoints[i];
    r.paramsA[n] = static_cast<Fixed>(std::lround(keptA[i] * kOne));
    r.paramsB[n] = static_cast<Fixed>(std::lround(keptB[i] * kOne));
    exactA[n] = keptA[i];
    exactB[n] = keptB[i];
    ++n;
  }
  if (n == 0) return 0;
  // Cut at the crossings' own parameters: rounded to 1/65536, a cut could
  // lie tens of units along the curve from its crossing, and moving it there
  // would bend the two pieces differently by as much, where the curves run
  // only a few units apart.
  SortParamsAscending(r.paramsA, r.sortedA, static_cast<int16_t>(n));
  SortParamsAscending(r.paramsB, r.sortedB, static_cast<int16_t>(n));
  auto cut = [&](const CurveD& c, const double* params, const int* order, FixedPoint* out) {
    double v[4], h[4];
    std::copy(c.v, c.v + 4, v);
    std::copy(c.h, c.h + 4, h);
    auto point = [](double pv, double ph) {
      return FixedPoint{static_cast<Fixed>(std::lround(pv)), static_cast<Fixed>(std::lround(ph))};
    };
    out[0] = point(v[0], h[0]);
    double done = 0;
    for (int i = 0; i < n; ++i) {
      const double t = (params[i] - done) / (1 - done);
      done = params[i];
      // de Casteljau at t: the left piece is written, the right one kept.
      auto lerp = [t](double x, double y) { return x + (y - x) * t; };
      const double v01 = lerp(v[0], v[1]), v12 = lerp(v[1], v[2]), v23 = lerp(v[2], v[3]);
      const double h01 = lerp(h[0], h[1]), h12 = lerp(h[1], h[2]), h23 = lerp(h[2], h[3]);
      const double v012 = lerp(v01, v12), v123 = lerp(v12, v23), h012 = lerp(h01, h12), h123 = lerp(h12, h23);
      out[3 * i + 1] = point(v01, h01);
      out[3 * i + 2] = point(v012, h012);
      out[3 * i + 3] = r.points[order[i]];
      v[0] = lerp(v012, v123), h[0] = lerp(h012, h123);
      v[1] = v123, h[1] = h123, v[2] = v23, h[2] = h23;
    }
    out[3 * n + 1] = point(v[1], h[1]);
    out[3 * n + 2] = point(v[2], h[2]);
    out[3 * n + 3] = point(v[3], h[3]);
  };
  int orderA[kMaxCurveCrossings], orderB[kMaxCurveCrossings];
  double sortedA[kMaxCurveCrossings], sortedB[kMaxCurveCrossings];
  for (int i = 0; i < n; ++i) orderA[i] = orderB[i] = i;
  std::sort(orderA, orderA + n, [&](int x, int y) { return exactA[x] < exactA[y]; });
  std::sort(orderB, orderB + n, [&](int x, int y) { return exactB[x] < exactB[y]; });
  for (int i = 0; i < n; ++i) sortedA[i] = exactA[orderA[i]], sortedB[i] = exactB[orderB[i]];
  cut(ca, sortedA, orderA, r.piecesA);
  cut(cb, sortedB, orderB, r.piecesB);
  *count = static_cast<int16_t>(n);
  return 0;
}

bool SplitCurveAtLoop(const BezierCurve& curve, FixedPoint* pieces) {
  LoopCandidates k;
  if (!GetLoopCandidateParams(curve, &k)) return false;
  int depth = GetCurveSubdivisionDepth(curve, kLoopScale);
  FixedPoint crossing;
  if (!FindCurveLoopPoint(Widen(curve), depth, &crossing)) return false;
  if (Within64(crossing, curve.p0) || Within64(crossing, curve.p3)) return false;
  CurveIntersectionResults& r = CurveIntersectionBuffers();
  FixedPoint* out = pieces ? pieces : r.piecesA;
  Fixed params[2] = {r.paramsA[0], r.paramsB[0]};
  if (params[0] > params[1]) std::swap(params[0], params[1]);
  SplitCurveAtParams(curve, params, 2, out);
  if (Abs32(WrapSubtract(out[3].v, out[6].v)) > 6000 || Abs32(WrapSubtract(out[3].h, out[6].h)) > 6000) return false;
  FixedPoint mid{static_cast<Fixed>((int64_t{out[3].v} + out[6].v) >> 1),
                 static_cast<Fixed>((int64_t{out[3].h} + out[6].h) >> 1)};
  for (int c : {3, 6}) {
    Fixed dv = WrapSubtract(mid.v, out[c].v), dh = WrapSubtract(mid.h, out[c].h);
    out[c] = mid;
    for (int n : {c - 1, c + 1}) out[n] = {WrapAdd(out[n].v, dv), WrapAdd(out[n].h, dh)};
  }
  return true;
}

bool CurveControlsMatch(const BezierCurve& a, const BezierCurve& b) {
  auto near = [](const FixedPoint& p, const FixedPoint& q) {
    return Abs32(WrapSubtract(p.v, q.v)) <= 640 && Abs32(WrapSubtract(p.h, q.h)) <= 640;
  };
  return (near(a.p1, b.p1) && near(a.p2, b.p2)) || (near(a.p1, b.p2) && near(a.p2, b.p1));
}

int16_t FindCurveOverlap(const BezierCurve& a, const FixedRect* boundsA, const BezierCurve& b,
                         const FixedRect* boundsB, Fixed* tA0, Fixed* tA1, Fixed* tB0, Fixed* tB1) {
  if (OverlapRejected(a, boundsA, b, boundsB)) return 0;
  constexpr Fixed kScale = 1024 << 16;
  int depthA = GetCurveSubdivisionDepth(a, kScale), depthB = GetCurveSubdivisionDepth(b, kScale);
  WideCurve wa = Widen(a), wb = Widen(b);
  Fixed sA = 0, eA = 0, sB = 0, eB = 0;
  bool hasSA = FindPointOnWideCurve(b.p0.v, b.p0.h, wa, depthA, 0, kWideOne, &sA);
  bool hasEA = FindPointOnWideCurve(b.p3.v, b.p3.h, wa, depthA, 0, kWideOne, &eA);
  bool hasSB = FindPointOnWideCurve(a.p0.v, a.p0.h, wb, depthB, 0, kWideOne, &sB);
  bool hasEB = FindPointOnWideCurve(a.p3.v, a.p3.h, wb, depthB, 0, kWideOne, &eB);
  auto piece = [](const BezierCurve& c, Fixed t0, Fixed t1) {
    BezierCurve out;
    GetSubCurve(c, std::min(t0, t1), std::max(t0, t1), &out);
    return out;
  };
  // Both ends of one curve found at one parameter of the other (a short
  // curve beside an end of a long one, the chord's parameter limited to the
  // end): the order of the parameters says nothing of the direction, which
  // is then the short curve's chord against the other's tangent there.
  auto runsBack = [](const BezierCurve& along, Fixed t, const BezierCurve& c) {
    const FixedPoint d = GetCurveTangentAt(along, t);
    return int64_t{d.v} * (int64_t{c.p3.v} - c.p0.v) + int64_t{d.h} * (int64_t{c.p3.h} - c.p0.h) < 0;
  };
  Fixed r[4];
  int16_t code = 0;
  if (hasSA && hasEA) {
    if (!CurveControlsMatch(piece(a, sA, eA), b)) return 0;
    code = (eA == sA ? runsBack(a, sA, b) : eA < sA) ? 0x0321 : 0x0231;
    r[0] = std::min(sA, eA), r[1] = std::max(sA, eA), r[2] = 0, r[3] = kOne;
  } else if (hasSB && hasEB) {
    if (!CurveControlsMatch(piece(b, sB, eB), a)) return 0;
    code = (eB == sB ? runsBack(b, sB, a) : eB < sB) ? 0x3012 : 0x2013;
    r[0] = 0, r[1] = kOne, r[2] = std::min(sB, eB), r[3] = std::max(sB, eB);
  } else if (hasSA && hasSB) {
    if (sA == 0 || sB == 0 || !CurveControlsMatch(piece(b, 0, sB), piece(a, 0, sA))) return 0;
    code = 0x3021, r[0] = 0, r[1] = sA, r[2] = 0, r[3] = sB;
  } else if (hasSA && hasEB) {
    if (sA == kOne || eB == 0 || !CurveControlsMatch(piece(b, 0, eB), piece(a, sA, kOne))) return 0;
    code = 0x0213, r[0] = sA, r[1] = kOne, r[2] = 0, r[3] = eB;
  } else if (hasEA && hasSB) {
    if (eA == 0 || sB == kOne || !CurveControlsMatch(piece(b, sB, kOne), piece(a, 0, eA))) return 0;
    code = 0x2031, r[0] = 0, r[1] = eA, r[2] = sB, r[3] = kOne;
  } else if (hasEA && hasEB) {
    if (eA == kOne || eB == kOne || !CurveControlsMatch(piece(b, eB, kOne), piece(a, eA, kOne))) return 0;
    code = 0x0312, r[0] = eA, r[1] = kOne, r[2] = eB, r[3] = kOne;
  } else {
    return 0;
  }
  if (tA0) *tA0 = r[0];
  if (tA1) *tA1 = r[1];
  if (tB0) *tB0 = r[2];
  if (tB1) *tB1 = r[3];
  return code;
}
