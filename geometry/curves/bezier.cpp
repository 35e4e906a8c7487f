#include "geometry/curves/bezier.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/geometry_internal.h"
#include "geometry/items/fixed_geometry.h"

using namespace geometry_internal;

namespace {

constexpr Fixed kOne = 0x10000;

int64_t Abs64(int64_t x) { return x < 0 ? -x : x; }

FixedPoint Sub(const FixedPoint& a, const FixedPoint& b) { return {a.v - b.v, a.h - b.h}; }

Fixed Distance(const FixedPoint& a, const FixedPoint& b) { return ComputePointDistance(a, b); }

// q0 plus the cubic's weighted differences; the Bernstein weights carry 31
// fraction bits.
Fixed EvaluateAxis(Fixed q0, Fixed q1, Fixed q2, Fixed q3, Fixed b1, Fixed b2, Fixed b3) {
  int64_t sum = 3 * (int64_t{q1} - q0) * b1 + 3 * (int64_t{q2} - q0) * b2 + (int64_t{q3} - q0) * b3;
  return static_cast<Fixed>(q0 + (sum >> 31));
}

FixedPoint Half(const FixedPoint& a, const FixedPoint& b) {
  return {static_cast<Fixed>((int64_t{a.v} + b.v) >> 1), static_cast<Fixed>((int64_t{a.h} + b.h) >> 1)};
}

FixedPoint Lerp(const FixedPoint& a, const FixedPoint& b, Fixed t) {
  return {a.v + FixedMultiply(t, b.v - a.v), a.h + FixedMultiply(t, b.h - a.h)};
}

void Extend(FixedRect* r, const FixedPoint& p) {
  if (p.v < r->top)
    r->top = p.v;
  else if (p.v > r->bottom)
    r->bottom = p.v;
  if (p.h < r->left)
    r->left = p.h;
  else if (p.h > r->right)
    r->right = p.h;
}

}  // namespace

FixedPoint GetCurvePointAt(const BezierCurve& c, Fixed t) {
  if (t == 0) return c.p0;
  if (t == kOne) return c.p3;
  Fixed s = t * 32, u = (kOne - t) * 32;
  Fixed s2 = FixedMultiply(s, s), u2 = FixedMultiply(u, u);
  Fixed b1 = FixedMultiply(u2, s), b2 = FixedMultiply(u, s2), b3 = FixedMultiply(s2, s);
  return {EvaluateAxis(c.p0.v, c.p1.v, c.p2.v, c.p3.v, b1, b2, b3),
          EvaluateAxis(c.p0.h, c.p1.h, c.p2.h, c.p3.h, b1, b2, b3)};
}

void GetWideCurvePointAt(WidePoint* out, const WideCurve& c, Fixed t) {
  BezierCurve n = {NarrowWidePoint(c.p0), NarrowWidePoint(c.p1), NarrowWidePoint(c.p2), NarrowWidePoint(c.p3)};
  FixedPoint p = GetCurvePointAt(n, t);
  WidenPoint(out, p.v, p.h);
}

FixedPoint GetCurveTangentAt(const BezierCurve& c, Fixed t) {
  FixedPoint a = Sub(c.p1, c.p0), b = Sub(c.p2, c.p0), e = Sub(c.p3, c.p0);
  FixedPoint d;
  if (t == 0) {
    d = a;
    if (Near64(c.p1, c.p0)) {
      d = b;
      if (Near64(c.p2, c.p0)) d = e;
    }
  } else if (t == kOne) {
    d = Sub(c.p3, c.p2);
    if (Near64(c.p2, c.p3)) {
      d = Sub(c.p3, c.p1);
      if (Near64(c.p1, c.p3)) d = e;
    }
  } else {
    auto axis = [t](Fixed a1, Fixed b1, Fixed c1) {
      return a1 + FixedMultiply(FixedMultiply(3 * a1 - 3 * b1 + c1, t) + 2 * (b1 - 2 * a1), t);
    };
    d = {axis(a.v, b.v, e.v), axis(a.h, b.h, e.h)};
  }
  Fixed length = ComputeVectorLength(d.h, d.v);
  if (length == 0) {
    d = e;
    length = ComputeVectorLength(d.h, d.v);
    if (length == 0) return d;
  }
  return {FixedDivide(d.v, length), FixedDivide(d.h, length)};
}

namespace {

// n / d as a Fixed, to the nearest unit (halves away from zero) like
// FixedDivide, saturating; for operands wider than 32 bits.
Fixed DivideToFixed(int64_t n, int64_t d) {
  if (n == 0) return 0;
  if (d == 0) return n < 0 ? kFixedMin : kFixedMax;
  __int128 num = static_cast<__int128>(n) * 65536, den = d;
  if (den < 0) num = -num, den = -den;
  __int128 q = num >= 0 ? (num + den / 2) / den : (num - den / 2) / den;
  if (q > kFixedMax) return kFixedMax;
  if (q < kFixedMin) return kFixedMin;
  return static_cast<Fixed>(q);
}

// The square root of a non-negative 128-bit value: SquareRoot64's within its
// reach, the whole root rounded down past it.
int64_t WideSquareRoot(__int128 x) {
  if (x <= INT64_MAX) return SquareRoot64(static_cast<int64_t>(x));
  auto r = static_cast<int64_t>(std::sqrt(static_cast<long double>(x)));
  while (static_cast<__int128>(r) * r > x) --r;
  while (static_cast<__int128>(r + 1) * (r + 1) <= x) ++r;
  return r;
}

}  // namespace

int FindCurveExtremaParams(Fixed c0, Fixed c1, Fixed c2, Fixed c3, Fixed* t1, Fixed* t2) {
  // In 64 bits (the discriminant in 128): 4A in 32 bits wraps once an axis
  // of the curve spans about 2,000 pt.
  const int64_t a = 3 * (int64_t{c1} - c2) + (int64_t{c3} - c0);
  const int64_t cc = int64_t{c1} - c0;
  const int64_t b = 2 * ((int64_t{c2} - c0) - 2 * cc);
  auto inside = [](Fixed t) { return t >= 0 && t <= kOne; };
  if (a != 0) {
    const __int128 disc = static_cast<__int128>(b) * b - static_cast<__int128>(cc) * (4 * a);
    if (disc < 0) return 0;
    if (disc == 0) {
      *t1 = DivideToFixed(-b, 2 * a);
      return inside(*t1) ? 1 : 0;
    }
    int64_t r = WideSquareRoot(disc);
    // The root that adds magnitudes comes from q / 2A, the other from
    // 2C / q (their product is C / A), so that neither subtracts nearly
    // equal numbers when A is small beside B.
    int64_t q = b >= 0 ? -(b + r) : r - b;
    Fixed far = DivideToFixed(q, 2 * a);
    Fixed near = DivideToFixed(2 * cc, q);
    *t1 = b >= 0 ? far : near;  // -(B + r) / 2A
    *t2 = b >= 0 ? near : far;  // (r - B) / 2A
    if (inside(*t1)) return inside(*t2) ? 2 : 1;
    *t1 = *t2;
    return inside(*t2) ? 1 : 0;
  }
  if (b == 0) return 0;
  const bool narrow = cc >= INT32_MIN && cc <= INT32_MAX && b >= INT32_MIN && b <= INT32_MAX;
  *t1 = narrow ? -FixedDivide(static_cast<Fixed>(cc), static_cast<Fixed>(b)) : -DivideToFixed(cc, b);
  return inside(*t1) ? 1 : 0;
}

void GetCurveBounds(const BezierCurve& c, FixedRect* out) {
  FixedRect r;
  RectFromTwoPoints(c.p0.v, c.p0.h, c.p3.v, c.p3.h, &r);
  if (!(Near64(c.p1, c.p0) && Near64(c.p2, c.p3))) {
    Fixed params[4];
    int n = FindCurveExtremaParams(c.p0.h, c.p1.h, c.p2.h, c.p3.h, &params[0], &params[1]);
    n += FindCurveExtremaParams(c.p0.v, c.p1.v, c.p2.v, c.p3.v, &params[n], &params[n + 1]);
    for (int i = 0; i < n; ++i) Extend(&r, GetCurvePointAt(c, params[i]));
  }
  *out = r;
}

void GetControlPolygonBounds(const BezierCurve& c, FixedRect* out) {
  out->top = std::min({c.p0.v, c.p1.v, c.p2.v, c.p3.v});
  out->left = std::min({c.p0.h, c.p1.h, c.p2.h, c.p3.h});
  out->bottom = std::max({c.p0.v, c.p1.v, c.p2.v, c.p3.v});
  out->right = std::max({c.p0.h, c.p1.h, c.p2.h, c.p3.h});
}

namespace {

Fixed CurveLength(const BezierCurve& c, int depth) {
  int64_t polygon = int64_t{Distance(c.p0, c.p1)} + Distance(c.p1, c.p2) + Distance(c.p2, c.p3);
  int64_t chord = Distance(c.p0, c.p3);
  // Halving stops once the control polygon hugs the chord; the depth cap only
  // guards against a curve that saturates the arithmetic.
  if (polygon - chord < 16 || depth >= 40) return Clamp32((polygon + chord) >> 1);
  BezierCurve left, right;
  SplitCurveAtHalf(c, &left, &right);
  return Clamp32(int64_t{CurveLength(left, depth + 1)} + CurveLength(right, depth + 1));
}

}  // namespace

Fixed GetCurveLength(const BezierCurve& c) { return CurveLength(c, 0); }

Fixed GetCurveChainLength(const FixedPoint* points, int32_t count) {
  int64_t total = 0;
  for (int32_t i = 0; i < count - 3; i += 3) {
    BezierCurve c = {points[i], points[i + 1], points[i + 2], points[i + 3]};
    total += GetCurveLength(c);
  }
  return Clamp32(total);
}

void GetCurveMidpoint(const BezierCurve& c, FixedPoint* out, bool doubled) {
  FixedPoint q01 = Half(c.p0, c.p1), q12 = Half(c.p1, c.p2), q23 = Half(c.p2, c.p3);
  FixedPoint l2 = Half(q01, q12), r1 = Half(q12, q23);
  if (doubled)
    *out = {l2.v + r1.v, l2.h + r1.h};
  else
    *out = Half(l2, r1);
}

void GetCurveMidpointDoubled64(const BezierCurve& c, int64_t* v, int64_t* h) {
  auto mid2 = [](int64_t p0, int64_t p1, int64_t p2, int64_t p3) {
    int64_t q01 = (p0 + p1) >> 1, q12 = (p1 + p2) >> 1, q23 = (p2 + p3) >> 1;
    return ((q01 + q12) >> 1) + ((q12 + q23) >> 1);
  };
  *v = mid2(c.p0.v, c.p1.v, c.p2.v, c.p3.v);
  *h = mid2(c.p0.h, c.p1.h, c.p2.h, c.p3.h);
}

Fixed GetVectorSine(const FixedPoint& a, const FixedPoint& b, Fixed* lengthA, Fixed* lengthB) {
  Fixed la = ComputeVectorLength(a.h, a.v), lb = ComputeVectorLength(b.h, b.v);
  if (lengthA) *lengthA = la;
  if (lengthB) *lengthB = lb;
  if (la == 0 || lb == 0) return 0;
  int64_t cross = int64_t{a.h} * b.v - int64_t{a.v} * b.h;
  // Divided by one length and then the other: the product of two short
  // lengths would vanish in Fixed.
  return FixedDivide(DivideInt64Saturated(cross, la), lb);
}

bool IsCurveStraight(const BezierCurve& c) {
  bool near1 = Near64(c.p1, c.p0), near2 = Near64(c.p2, c.p3);
  if (near1 && near2) return true;
  if (Near64(c.p0, c.p3)) {
    if (near1 || near2) return true;
    Fixed len1, len2;
    Fixed sine = GetVectorSine(Sub(c.p1, c.p0), Sub(c.p2, c.p3), &len1, &len2);
    if (len1 < 64 || len2 < 64) return true;
    return Abs32(sine) <= 200;
  }
  Fixed chord = Distance(c.p3, c.p0);
  if (chord < 64) return true;
  Fixed len1 = 0, len2 = 0;
  if (!near1) {
    Fixed s1 = GetVectorSine(Sub(c.p1, c.p0), Sub(c.p3, c.p0), &len1);
    if (Abs32(s1) <= 200 && FixedMultiply(Abs32(s1), len1) < 6000) near1 = true;
  }
  if (!near2) {
    Fixed s2 = GetVectorSine(Sub(c.p2, c.p3), Sub(c.p0, c.p3), &len2);
    if (Abs32(s2) <= 200 && FixedMultiply(Abs32(s2), len2) < 6000) near2 = true;
  }
  if (near1 && near2) return true;
  int64_t polygon = int64_t{len1} + Distance(c.p2, c.p1) + len2;
  return FixedDivide(Clamp32(polygon), chord) <= 65600;
}

int16_t GetCurveSubdivisionDepth(const BezierCurve& c, Fixed scale) {
  if (Near64(c.p1, c.p0) && Near64(c.p2, c.p3)) return 0;
  auto leg = [](const FixedPoint& a, const FixedPoint& b) {
    return std::max(Abs64(int64_t{a.v} - b.v), Abs64(int64_t{a.h} - b.h));
  };
  int64_t m = std::max({leg(c.p0, c.p1), leg(c.p1, c.p2), leg(c.p2, c.p3)});
  Fixed k = FixedMultiply(69511, scale);
  int64_t n = static_cast<int64_t>((static_cast<__int128>(k) * m) >> 32);
  if (n <= 1) return 0;
  int bits = 64 - __builtin_clzll(static_cast<uint64_t>(n));
  return static_cast<int16_t>((bits + 1) >> 1);
}

void SplitCurveAtHalf(const BezierCurve& c, BezierCurve* left, BezierCurve* right) {
  FixedPoint q01 = Half(c.p0, c.p1), q12 = Half(c.p1, c.p2), q23 = Half(c.p2, c.p3);
  FixedPoint l2 = Half(q01, q12), r1 = Half(q12, q23), mid = Half(l2, r1);
  FixedPoint p0 = c.p0, p3 = c.p3;
  *left = {p0, q01, l2, mid};
  *right = {mid, r1, q23, p3};
}

void SplitCurveAt(const BezierCurve& c, Fixed t, BezierCurve* left, BezierCurve* right) {
  FixedPoint l1 = Lerp(c.p0, c.p1, t), r2 = Lerp(c.p2, c.p3, t), m = Lerp(c.p1, c.p2, t);
  FixedPoint l2 = Lerp(l1, m, t), r1 = Lerp(m, r2, t), mid = Lerp(l2, r1, t);
  FixedPoint p0 = c.p0, p3 = c.p3;
  *left = {p0, l1, l2, mid};
  *right = {mid, r1, r2, p3};
}

void SplitCurveAtParams(const BezierCurve& c, const Fixed* params, int32_t count, FixedPoint* out) {
  int32_t total = 3 * count + 4;
  BezierCurve piece, rest;
  SplitCurveAt(c, params[0], &piece, &rest);
  out[0] = piece.p0;
  out[1] = piece.p1;
  out[2] = piece.p2;
  out[3] = piece.p3;
  for (int32_t i = 1; i < count; ++i) {
    if (params[i - 1] == kOne) {
      for (int32_t k = 3 * i; k < total; ++k) out[k] = rest.p3;
      return;
    }
    Fixed t = FixedDivide(params[i] - params[i - 1], kOne - params[i - 1]);
    BezierCurve right;
    SplitCurveAt(rest, t, &piece, &right);
    out[3 * i + 1] = piece.p1;
    out[3 * i + 2] = piece.p2;
    out[3 * i + 3] = piece.p3;
    rest = right;
  }
  out[3 * count + 1] = rest.p1;
  out[3 * count + 2] = rest.p2;
  out[3 * count + 3] = rest.p3;
}

void GetSubCurve(const BezierCurve& c, Fixed t0, Fixed t1, BezierCurve* out) {
  BezierCurve left, right;
  if (t0 == 0 && t1 == kOne) {
    *out = c;
  } else if (t0 == 0) {
    SplitCurveAt(c, t1, &left, &right);
    *out = left;
  } else if (t1 == kOne) {
    SplitCurveAt(c, t0, &left, &right);
    *out = right;
  } else {
    Fixed params[2] = {t0, t1};
    FixedPoint points[10];
    SplitCurveAtParams(c, params, 2, points);
    *out = {points[3], points[4], points[5], points[6]};
  }
}

void AverageWideValues(WideValue a, WideValue b, WideValue* out) {
  *out = static_cast<WideValue>((static_cast<__int128>(a) + b) >> 1);
}

namespace {

WidePoint WideHalf(const WidePoint& a, const WidePoint& b) {
  WidePoint r;
  AverageWideValues(a.v, b.v, &r.v);
  AverageWideValues(a.h, b.h, &r.h);
  return r;
}

WideValue WideLerp(WideValue a, WideValue b, Fixed t) {
  Int128 product;
  MultiplyInt64To128(product, static_cast<int64_t>(t) << 16, b - a);
  return a + RoundInt128ToInt64(product);
}

WideValue WideLerpCoarse(WideValue a, WideValue b, Fixed t) {
  int64_t upper = static_cast<int32_t>((b - a) >> 32);
  return a + static_cast<WideValue>(static_cast<uint64_t>(upper * t) << 16);
}

template <WideValue (*L)(WideValue, WideValue, Fixed)>
void SplitWide(const WideCurve& c, Fixed t, WideCurve* left, WideCurve* right) {
  auto lerp = [t](const WidePoint& a, const WidePoint& b) { return WidePoint{L(a.v, b.v, t), L(a.h, b.h, t)}; };
  WidePoint l1 = lerp(c.p0, c.p1), r2 = lerp(c.p2, c.p3), m = lerp(c.p1, c.p2);
  WidePoint l2 = lerp(l1, m), r1 = lerp(m, r2), mid = lerp(l2, r1);
  WidePoint p0 = c.p0, p3 = c.p3;
  *left = {p0, l1, l2, mid};
  *right = {mid, r1, r2, p3};
}

}  // namespace

void SplitWideCurveAtHalf(const WideCurve& c, WideCurve* left, WideCurve* right) {
  WidePoint q01 = WideHalf(c.p0, c.p1), q12 = WideHalf(c.p1, c.p2), q23 = WideHalf(c.p2, c.p3);
  WidePoint l2 = WideHalf(q01, q12), r1 = WideHalf(q12, q23), mid = WideHalf(l2, r1);
  WidePoint p0 = c.p0, p3 = c.p3;
  *left = {p0, q01, l2, mid};
  *right = {mid, r1, q23, p3};
}

void SplitWideCurveAt(const WideCurve& c, Fixed t, WideCurve* left, WideCurve* right) {
  SplitWide<WideLerp>(c, t, left, right);
}

void SplitWideCurveAtCoarse(const WideCurve& c, Fixed t, WideCurve* left, WideCurve* right) {
  SplitWide<WideLerpCoarse>(c, t, left, right);
}

void WidenPoint(WidePoint* out, Fixed v, Fixed h) {
  out->v = static_cast<WideValue>(static_cast<uint64_t>(static_cast<int64_t>(v)) << 32);
  out->h = static_cast<WideValue>(static_cast<uint64_t>(static_cast<int64_t>(h)) << 32);
}

FixedPoint NarrowWidePoint(const WidePoint& p) {
  return {static_cast<Fixed>(p.v >> 32), static_cast<Fixed>(p.h >> 32)};
}

namespace {

// A curve is halved at most four times, so a flattening never passes
// 16 x 32 + 1 points, whatever the curve's size against the scale: a curve
// that would need more (one far off the screen at a large view scale) is
// drawn coarser rather than overrunning its caller's work buffer.
constexpr int kMaxFlattenSplits = 4;

void FlattenStep(const BezierCurve& c, Fixed scale, FixedPoint* out, int32_t* count, int splits = 0) {
  int d = GetCurveSubdivisionDepth(c, scale);
  if (d > 5 && splits < kMaxFlattenSplits) {
    BezierCurve left, right;
    SplitCurveAtHalf(c, &left, &right);
    FlattenStep(left, scale, out, count, splits + 1);
    FlattenStep(right, scale, out, count, splits + 1);
    return;
  }
  d = std::min(d, 5);
  int32_t n = 1 << d;
  struct Axis {
    int64_t y, d1, d2, d3;
  };
  auto setup = [d](Fixed q0, Fixed q1, Fixed q2, Fixed q3) {
    int64_t a = int64_t{q1} - q0, b = int64_t{q2} - q1, cc = int64_t{q3} - 3 * int64_t{q2} + 3 * int64_t{q1} - q0;
    int64_t e2 = (3 * (b - a)) >> (2 * d), e3 = cc >> (3 * d);
    return Axis{q0, ((3 * a) >> d) + e2 + e3, 6 * e3 + 2 * e2, 6 * e3};
  };
  Axis v = setup(c.p0.v, c.p1.v, c.p2.v, c.p3.v), h = setup(c.p0.h, c.p1.h, c.p2.h, c.p3.h);
  if (*count == 0) out[(*count)++] = c.p0;
  for (int32_t i = 1; i < n; ++i) {
    for (Axis* x : {&v, &h}) {
      x->y += x->d1;
      x->d1 += x->d2;
      x->d2 += x->d3;
    }
    out[(*count)++] = {static_cast<Fixed>(v.y), static_cast<Fixed>(h.y)};
  }
  out[(*count)++] = c.p3;
}

}  // namespace

int16_t FlattenCurve(const BezierCurve& c, Fixed scale, FixedPoint* out) {
  if (c.p1.v == c.p0.v && c.p1.h == c.p0.h && c.p2.v == c.p3.v && c.p2.h == c.p3.h) {
    out[0] = c.p0;
    out[1] = c.p3;
    return 2;
  }
  int32_t count = 0;
  FlattenStep(c, scale, out, &count);
  return static_cast<int16_t>(count);
}
