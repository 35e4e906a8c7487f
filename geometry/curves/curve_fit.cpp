// Bezier curve fitting by least squares over chord-length parameters, split
// at the worst point until every piece fits; pieces are bounded by the
// polyline's corners so that each fit covers a smooth stretch.
#include "geometry/curves/curve_fit.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/geometry_internal.h"
#include "geometry/geometry_work.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_builder.h"
#include "platform/memory.h"
#include "ui/progress.h"

using namespace geometry_internal;

namespace {

constexpr int32_t kBufferGrowth = 480;  // 30 points
// The count, then four bytes that keep the points' doubles aligned.
constexpr int32_t kBufferHeader = 8;

struct Vec {
  double h, v;
};
Vec operator-(const FitPoint& a, const FitPoint& b) { return {a.h - b.h, a.v - b.v}; }
Vec operator*(const Vec& a, double s) { return {a.h * s, a.v * s}; }
Vec operator+(const Vec& a, const Vec& b) { return {a.h + b.h, a.v + b.v}; }
double Dot(const Vec& a, const Vec& b) { return a.h * b.h + a.v * b.v; }
double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }
Vec Unit(const Vec& a) {
  double l = Length(a);
  return l > 0 ? Vec{a.h / l, a.v / l} : Vec{0, 0};
}
FitPoint Add(const FitPoint& p, const Vec& d) { return {p.h + d.h, p.v + d.v}; }
double Distance(const FitPoint& a, const FitPoint& b) { return Length(a - b); }

int16_t MemoryErrorOr108() {
  MemoryError e = GetMemoryError();
  return e != 0 ? static_cast<int16_t>(e) : kMemoryFull;
}

// Makes room for at least `points` more points behind the counted ones.
int16_t EnsureRoom(Handle buffer, int32_t points) {
  int32_t size = GetHandleSize(buffer);
  int32_t used = kBufferHeader + static_cast<int32_t>(FittedPointCount(buffer)) * 16;
  if (size - used >= points * 16) return 0;
  int32_t grown = size;
  while (grown - used < points * 16) grown += kBufferGrowth;
  return ResizeHandle(buffer, grown) ? 0 : MemoryErrorOr108();
}

void SetCount(Handle buffer, uint32_t count) { std::memcpy(DerefHandle(buffer), &count, 4); }

struct Segment {
  FitPoint p0, p1, p2, p3;
};

FitPoint Evaluate(const Segment& s, double u) {
  double a = 1 - u;
  double b0 = a * a * a, b1 = 3 * u * a * a, b2 = 3 * u * u * a, b3 = u * u * u;
  return {b0 * s.p0.h + b1 * s.p1.h + b2 * s.p2.h + b3 * s.p3.h, b0 * s.p0.v + b1 * s.p1.v + b2 * s.p2.v + b3 * s.p3.v};
}
Vec FirstDerivative(const Segment& s, double u) {
  double a = 1 - u;
  Vec d0 = s.p1 - s.p0, d1 = s.p2 - s.p1, d2 = s.p3 - s.p2;
  return d0 * (3 * a * a) + d1 * (6 * a * u) + d2 * (3 * u * u);
}
Vec SecondDerivative(const Segment& s, double u) {
  Vec e0 = {s.p2.h - 2 * s.p1.h + s.p0.h, s.p2.v - 2 * s.p1.v + s.p0.v};
  Vec e1 = {s.p3.h - 2 * s.p2.h + s.p1.h, s.p3.v - 2 * s.p2.v + s.p1.v};
  return e0 * (6 * (1 - u)) + e1 * (6 * u);
}

struct Fitter {
  const FitPoint* p;
  int32_t count;
  double tolerance;
  Handle buffer;
  std::vector<double> u;

  // Long pieces poll for Escape every 16 points while progress is shown.
  int16_t Poll(int32_t first, int32_t last, int32_t i) const {
    if (last - first + 1 > 10 && (i & 15) == 10 && GeometryProgressShown()) return GeometryCheckInterrupt(-1, 0);
    return 0;
  }

  int16_t Emit(const Segment& s) {
    if (int16_t e = EnsureRoom(buffer, 4)) return e;
    uint32_t n = FittedPointCount(buffer);
    FitPoint* out = FittedPoints(buffer);
    if (n == 1) out[n++] = s.p0;
    out[n] = s.p1;
    out[n + 1] = s.p2;
    out[n + 2] = s.p3;
    SetCount(buffer, n + 3);
    return 0;
  }

  // Chord-length parameters over [first, last]; false when every point of
  // the piece coincides, so that no parameter can be had.
  bool Parameterize(int32_t first, int32_t last) {
    u[first] = 0;
    for (int32_t i = first + 1; i <= last; ++i) u[i] = u[i - 1] + Distance(p[i], p[i - 1]);
    double total = u[last];
    if (!(total > 0)) return false;
    for (int32_t i = first + 1; i < last; ++i) u[i] /= total;
    u[last] = 1.0;
    return true;
  }

  Segment Generate(int32_t first, int32_t last, const Vec& t1, const Vec& t2) const {
    double l1 = Length(t1), l2 = Length(t2);
    Vec n1 = l1 > 0 ? t1 * (1 / l1) : t1, n2 = l2 > 0 ? t2 * (1 / l2) : t2;
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    const FitPoint &a = p[first], &b = p[last];
    for (int32_t i = first; i <= last; ++i) {
      double t = u[i], m = 1 - t;
      double b0 = m * m * m, b1 = 3 * t * m * m, b2 = 3 * t * t * m, b3 = t * t * t;
      Vec a1 = n1 * b1, a2 = n2 * b2;
      c00 += Dot(a1, a1);
      c01 += Dot(a1, a2);
      c11 += Dot(a2, a2);
      Vec r = {p[i].h - a.h * (b0 + b1) - b.h * (b2 + b3), p[i].v - a.v * (b0 + b1) - b.v * (b2 + b3)};
      x0 += Dot(a1, r);
      x1 += Dot(a2, r);
    }
    double det = c00 * c11 - c01 * c01;
    if (det > -0.001 && det < 0.001) det = 1.0;
    double chord = Distance(a, b);
    double al = std::min((x0 * c11 - x1 * c01) / det, chord);
    double ar = std::min((x1 * c00 - x0 * c01) / det, chord);
    if (al < 0 || ar < 0) al = ar = chord / 3;
    return {a, Add(a, Unit(t1) * al), Add(b, Unit(t2) * ar), b};
  }

  double MaxError(const Segment& s, int32_t first, int32_t last, int32_t* split) const {
    double worst = 0;
    *split = first + (last - first + 1) / 2;
    for (int32_t i = first + 1; i < last; ++i) {
      FitPoint q = Evaluate(s, u[i]);
      double dh = std::fabs(q.h - p[i].h), dv = std::fabs(q.v - p[i].v);
      double e = dh + dv - std::min(dh, dv) / 2;
      if (e >= worst) {
        worst = e;
        *split = i;
      }
    }
    return worst;
  }

  void Reparameterize(const Segment& s, int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) {
      FitPoint q = Evaluate(s, u[i]);
      Vec d = q - p[i], s1 = FirstDerivative(s, u[i]), s2 = SecondDerivative(s, u[i]);
      double den = Dot(s1, s1) + Dot(d, s2);
      if (den != 0 && std::isfinite(den)) u[i] -= Dot(d, s1) / den;
    }
  }

  int16_t Fit(int32_t first, int32_t last, Vec t1, Vec t2) {
    const FitPoint &a = p[first], &b = p[last];
    if (last == first + 1) {
      double d = Distance(a, b) * 0.3333333333333333;
      return Emit({a, Add(a, t1 * d), Add(b, t2 * d), b});
    }
    for (int32_t i = first; i <= last; ++i)
      if (int16_t e = Poll(first, last, i)) return e;
    // Points that all coincide have no chord to measure along: the piece is
    // a straight segment with its controls on its anchors.
    if (!Parameterize(first, last)) return Emit({a, a, b, b});
    Segment s = Generate(first, last, t1, t2);
    int32_t split;
    double error = MaxError(s, first, last, &split);
    if (error < tolerance) return Emit(s);
    if (error < tolerance * tolerance) {
      for (int attempt = 0; attempt < 4; ++attempt) {
        Reparameterize(s, first, last);
        s = Generate(first, last, t1, t2);
        error = MaxError(s, first, last, &split);
        if (error < tolerance) return Emit(s);
      }
    }
    Vec centre = Unit((p[split - 1] - p[split + 1]) * 0.5);
    if (int16_t e = Fit(first, split, t1, centre)) return e;
    return Fit(split, last, centre * -1, t2);
  }

  Vec StartTangent(int32_t start) const {
    int32_t i = start + 1;
    for (; i < count; ++i)
      if (Distance(p[i], p[start]) >= tolerance) break;
    if (i >= count) i = count - 1;
    return Unit(p[i] - p[start]);
  }
  Vec EndTangent(int32_t end) const {
    int32_t i = end - 1;
    for (; i >= 0; --i)
      if (Distance(p[i], p[end]) >= tolerance) break;
    if (i < 0) i = 0;
    return Unit(p[i] - p[end]);
  }

  int16_t Piece(int32_t start, int32_t end) {
    if (int16_t e = Fit(start, end, StartTangent(start), EndTangent(end))) return e;
    // The last anchor's outgoing control, overwritten when a segment follows.
    if (int16_t e = EnsureRoom(buffer, 1)) return e;
    uint32_t n = FittedPointCount(buffer);
    FittedPoints(buffer)[n] = FittedPoints(buffer)[n - 1];
    return 0;
  }
};

// Corners: points where the direction between neighbours at least the
// tolerance away turns by 60 degrees or more, placed at the sharpest point
// of the turn.
std::vector<int32_t> FindPolylineCorners(const FitPoint* p, int32_t count, double tolerance) {
  std::vector<int32_t> corners;
  if (count < 3) return corners;
  double tol2 = tolerance * tolerance;
  auto far = [&](int32_t a, int32_t b) { return Dot(p[a] - p[b], p[a] - p[b]) >= tol2; };
  auto differBoth = [&](int32_t a, int32_t b) { return p[a].h != p[b].h && p[a].v != p[b].v; };
  for (int32_t i = 1; i < count - 1;) {
    int32_t j = i - 1, k = i + 1;
    while (j >= 0 && !far(j, i)) --j;
    while (k < count && !far(k, i)) ++k;
    if (j < 0 || k >= count) {
      ++i;
      continue;
    }
    Vec a = Unit(p[i] - p[j]), b = Unit(p[k] - p[i]);
    if (Dot(a, b) > 0.5) {
      ++i;
      continue;
    }
    double turn = a.h * b.v - a.v * b.h;
    double best = 999.0;
    int32_t corner = i;
    for (int32_t m = j + 1; m <= k - 1; ++m) {
      int32_t pb = m - 1, pa = m + 1;
      while (pb >= j && !differBoth(pb, m)) --pb;
      while (pa <= k && !differBoth(pa, m)) ++pa;
      if (pb < j || pa > k) continue;
      Vec uu = Unit(p[m] - p[pb]), w = Unit(p[pa] - p[m]);
      double c = uu.h * w.v - uu.v * w.h;
      if (turn >= 0 ? c > 0 : c < 0) {
        double d = Dot(uu, w);
        if (d < best) {
          best = d;
          corner = m;
        }
      }
    }
    if (corners.empty() || corners.back() < corner) corners.push_back(corner);
    i = k;
  }
  return corners;
}

Fixed ToFixed(double x) {
  double f = std::trunc(x * 65536.0);
  if (!(f == f)) return 0;
  if (f > 2147483647.0) return INT32_MAX;
  if (f < -2147483648.0) return INT32_MIN;
  return static_cast<Fixed>(f);
}

}  // namespace

uint32_t FittedPointCount(Handle buffer) {
  uint32_t n;
  std::memcpy(&n, DerefHandle(buffer), 4);
  return n;
}

FitPoint* FittedPoints(Handle buffer) {
  return reinterpret_cast<FitPoint*>(static_cast<uint8_t*>(DerefHandle(buffer)) + kBufferHeader);
}

int16_t FitCurvesToPolyline(const FitPoint* points, Handle buffer, int32_t count, double tolerance, bool closed) {
  if (!buffer || count < 2) return -1;
  ClearUserInterrupt();
  Fitter fit{points, count, tolerance, buffer, std::vector<double>(count)};
  std::vector<int32_t> corners = FindPolylineCorners(points, count, tolerance);
  if (corners.empty()) corners.push_back(count - 1);
  if (GetHandleSize(buffer) < kBufferHeader + 16) {
    if (!ResizeHandle(buffer, kFittedBufferInitialSize)) return MemoryErrorOr108();
  }
  SetCount(buffer, 1);
  int16_t error = 0;
  int32_t start = 0;
  const int32_t pieces = static_cast<int32_t>(corners.size());
  for (int32_t c = 0; c < pieces && !error; ++c) {
    if (GeometryProgressShown() && (error = GeometryCheckInterrupt(-1 - c, pieces)) != 0) break;
    int32_t end = corners[c];
    if (end == 0 || end == start) continue;
    error = fit.Piece(start, end);
    start = end;
  }
  if (!error && start < count - 1) error = fit.Piece(start, count - 1);
  if (error) return error;
  if (int16_t e = EnsureRoom(buffer, 1)) return e;
  uint32_t n = FittedPointCount(buffer) + 1;
  SetCount(buffer, n);
  FitPoint* out = FittedPoints(buffer);
  if (!closed) {
    out[0] = out[1];
    out[n - 1] = out[n - 2];
  } else {
    out[0] = out[n - 3];
    out[n - 1] = out[2];
  }
  return 0;
}

void SmoothFittedJoints(Handle path) {
  PathRecord* record = PathData(path);
  bool closed = record->flags & kPathClosed;
  for (int16_t s = 0; s < PathData(path)->subPathCount; ++s) {
    SubPathRecord* sp = PathSubPath(path, s);
    if (!IsBezierSubPath(sp)) continue;
    int32_t n = sp->pointCount / 3;
    for (int32_t k = closed ? 0 : 1; k <= n - 2; ++k) {
      int16_t a16 = static_cast<int16_t>(k);
      FixedPoint a = PathGetPoint(path, s, a16);
      FixedPoint cin = PathGetControlBefore(path, s, a16), cout = PathGetControlAfter(path, s, a16);
      Fixed din = ComputePointDistance(cin, a), dout = ComputePointDistance(cout, a);
      if (din < 160) {
        cin = a;
        din = 0;
      }
      if (dout < 160) {
        cout = a;
        dout = 0;
      }
      if (din != 0 && dout != 0) {
        int64_t dot = int64_t{cout.v - a.v} * (cin.v - a.v) + int64_t{cout.h - a.h} * (cin.h - a.h);
        Fixed cosine = FixedDivide(DivideInt64Saturated(dot, din), dout);
        if (cosine < -61583 && cosine != -kFixedOne) {
          Fixed ev = cin.v - cout.v, eh = cin.h - cout.h;
          Fixed l = ComputeVectorLength(eh, ev);
          if (l != 0) {
            cin = {Clamp32(int64_t{a.v} + MulDivSaturated(ev, din, l)), Clamp32(int64_t{a.h} + MulDivSaturated(eh, din, l))};
            cout = {Clamp32(int64_t{a.v} - MulDivSaturated(ev, dout, l)),
                    Clamp32(int64_t{a.h} - MulDivSaturated(eh, dout, l))};
          }
        }
      }
      PathSetControlBefore(path, s, a16, cin.v, cin.h);
      PathSetControlAfter(path, s, a16, cout.v, cout.h);
    }
  }
}

int16_t FitPathCurves(Handle source, Handle destination, Fixed tolerance) {
  if (!source || !destination || ValidatePathRecord(source) != 0) return -1;
  MakePathEmpty(destination);
  Handle buffer = AllocateHandle(kFittedBufferInitialSize);
  if (!buffer) return MemoryErrorOr108();
  bool wasLocked = IsHandleLocked(source);
  LockHandle(source);
  int32_t largest = 0;
  for (int16_t s = 0; s < PathData(source)->subPathCount; ++s)
    largest = std::max<int32_t>(largest, PathSubPath(source, s)->pointCount);
  std::vector<FitPoint> points(largest);
  std::vector<FixedPoint> fixedPoints;
  int16_t error = 0;
  int16_t appended = 0;
  for (int16_t s = 0; s < PathData(source)->subPathCount && !error; ++s) {
    SubPathRecord* sp = PathSubPath(source, s);
    bool closed = IsSubPathClosed(sp);
    int32_t n = sp->pointCount;
    if ((closed && n <= 3) || n < 2) continue;
    const FixedPoint* q = SubPathPoints(sp);
    for (int32_t i = 0; i < n; ++i) points[i] = {q[i].h / 65536.0, q[i].v / 65536.0};
    error = FitCurvesToPolyline(points.data(), buffer, n, tolerance / 65536.0, closed);
    if (error) break;
    uint32_t fitted = FittedPointCount(buffer);
    const FitPoint* f = FittedPoints(buffer);
    fixedPoints.resize(fitted);
    for (uint32_t i = 0; i < fitted; ++i) fixedPoints[i] = {ToFixed(f[i].v), ToFixed(f[i].h)};
    if (fitted > 0x7FFF || PathAddSubPathWithPoints(destination, fixedPoints.data(), static_cast<int16_t>(fitted),
                                                    static_cast<int16_t>(fitted), 0, kSubPathBezier) != 0) {
      error = kMemoryFull;
      MakePathEmpty(destination);
      break;
    }
    ++appended;
    if (!closed) PathData(destination)->flags &= ~kPathClosed;
  }
  if (!wasLocked) UnlockHandle(source);
  FreeHandle(buffer);
  if (!error) {
    SmoothFittedJoints(destination);
    InvalidatePathCache(destination, -1);
  }
  return error;
}
