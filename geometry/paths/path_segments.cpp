#include "geometry/paths/path_segments.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/curves/bezier.h"
#include "geometry/geometry_internal.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_orientation.h"

using namespace geometry_internal;

namespace {

constexpr Fixed kOne = 0x10000;

int64_t Abs64(int64_t x) { return x < 0 ? -x : x; }

}  // namespace

// ---------------------------------------------------------------------------
// Segment intersection

namespace {

// clearOfParallel: the caller knows the slope test cannot find the segments
// parallel, and it is passed over.
[[gnu::always_inline]] inline int Intersect(Fixed a0v, Fixed a0h, Fixed a1v, Fixed a1h, Fixed b0v, Fixed b0h, Fixed b1v,
                                            Fixed b1h, FixedPoint* out, bool clearOfParallel) {
  if ((a0v == a1v && a0h == a1h) || (b0v == b1v && b0h == b1h)) return 0;
  if (std::max(a0h, a1h) < std::min(b0h, b1h) || std::max(b0h, b1h) < std::min(a0h, a1h) ||
      std::max(a0v, a1v) < std::min(b0v, b1v) || std::max(b0v, b1v) < std::min(a0v, a1v))
    return 0;
  int64_t dav = int64_t{a1v} - a0v, dah = int64_t{a1h} - a0h;
  int64_t dbv = int64_t{b1v} - b0v, dbh = int64_t{b1h} - b0h;
  if (dav == 0 && dbh == 0) {
    *out = {a0v, b0h};
    return 1;
  }
  if (dah == 0 && dbv == 0) {
    *out = {b0v, a0h};
    return 1;
  }
  int64_t d = dah * dbv - dav * dbh;
  bool parallel = d == 0;
  if (!parallel && !clearOfParallel && FileVersion() > 7) {
    // Nearly parallel segments are treated as parallel: their crossing point
    // would be ill-defined.
    Fixed la = ApproximateDistance(a0v, a0h, a1v, a1h, false);
    Fixed lb = ApproximateDistance(b0v, b0h, b1v, b1h, false);
    Fixed sine;
    constexpr Fixed kLong = 128 << 16;
    if (la >= kLong || lb >= kLong) {
      sine = FixedDivide(DivideInt64Saturated(d, std::max(la, lb)), std::min(la, lb));
    } else {
      Fixed product = FixedMultiply(la, lb);
      sine = product == 0 ? kOne : DivideInt64Saturated(d, product);
    }
    if (Abs32(sine) < 200) parallel = true;
  }
  if (!parallel) {
    int64_t wv = int64_t{a0v} - b0v, wh = int64_t{a0h} - b0h;
    if (d < 0) {
      d = -d;
      wv = -wv;
      wh = -wh;
    }
    int64_t na = dbh * wv - dbv * wh;
    int64_t nb = dah * wv - dav * wh;
    if (na < 0 || na > d || nb < 0 || nb > d) return 0;
    *out = SegmentPointAlong(a0v, a0h, a1v, a1h, na, d);
    return 1;
  }
  // Parallel: how far each end of b lies from a's line.
  int64_t e0, e1;
  if (dav == 0) {
    e0 = int64_t{a0v} - b0v;
    e1 = int64_t{a0v} - b1v;
  } else if (dah == 0) {
    e0 = int64_t{a0h} - b0h;
    e1 = int64_t{a0h} - b1h;
  } else if (dbv == 0) {
    e0 = int64_t{b0v} - a0v;
    e1 = int64_t{b0v} - a1v;
  } else if (dbh == 0) {
    e0 = int64_t{b0h} - a0h;
    e1 = int64_t{b0h} - a1h;
  } else if (Abs64(dah) <= Abs64(dav)) {
    auto e = [&](Fixed bv, Fixed bh) {
      return int64_t{a0h} + MulDivSaturated(WrapSubtract(bv, a0v), static_cast<int32_t>(dah), static_cast<int32_t>(dav)) - bh;
    };
    e0 = e(b0v, b0h);
    e1 = e(b1v, b1h);
  } else {
    auto e = [&](Fixed bv, Fixed bh) {
      return int64_t{a0v} + MulDivSaturated(WrapSubtract(bh, a0h), static_cast<int32_t>(dav), static_cast<int32_t>(dah)) - bv;
    };
    e0 = e(b0v, b0h);
    e1 = e(b1v, b1h);
  }
  if (Abs64(e0) < 16 || Abs64(e1) < 16) return 2;
  if ((e0 < 0) == (e1 < 0)) return 0;
  FixedRect ra, rb;
  RectFromTwoPoints(a0v, a0h, a1v, a1h, &ra);
  RectFromTwoPoints(b0v, b0h, b1v, b1h, &rb);
  *out = {static_cast<Fixed>((int64_t{std::max(ra.top, rb.top)} + std::min(ra.bottom, rb.bottom)) >> 1),
          static_cast<Fixed>((int64_t{std::max(ra.left, rb.left)} + std::min(ra.right, rb.right)) >> 1)};
  return 1;
}

}  // namespace

int IntersectSegments(Fixed a0v, Fixed a0h, Fixed a1v, Fixed a1h, Fixed b0v, Fixed b0h, Fixed b1v, Fixed b1h,
                      FixedPoint* out) {
  return Intersect(a0v, a0h, a1v, a1h, b0v, b0h, b1v, b1h, out, false);
}

int IntersectSegmentsClearOfParallel(Fixed a0v, Fixed a0h, Fixed a1v, Fixed a1h, Fixed b0v, Fixed b0h, Fixed b1v,
                                     Fixed b1h, FixedPoint* out) {
  return Intersect(a0v, a0h, a1v, a1h, b0v, b0h, b1v, b1h, out, true);
}

// ---------------------------------------------------------------------------
// Point types while control points move

namespace {

bool PathIsClosed(Handle path) { return PathData(path)->flags & kPathClosed; }

int32_t Anchors(Handle path, int16_t subPath) { return SubPathAnchorCount(PathSubPath(path, subPath)); }

bool IsStraight(Handle path, int16_t subPath, int16_t anchor) {
  return PathGetPointFlags(path, subPath, anchor) & kStraightSegmentFlag;
}

bool IsSmoothType(uint8_t flags) { return flags & (kSmoothPointFlag | kSymmetricalPointFlag); }

// Bezier sub-path of a usable path with the anchor in range.
bool BezierAnchor(Handle path, int16_t subPath, int16_t anchor) {
  SubPathRecord* sp = PathSubPath(path, subPath);
  return IsBezierSubPath(sp) && (PathGetPoint(path, subPath, anchor), GetPathError() == 0);
}

bool ValidSubPath(Handle path, int16_t subPath) {
  return path != kNoHandle && PathData(path) && subPath >= 0 && subPath < PathData(path)->subPathCount;
}

// Places a control point on the line from R through the anchor, beyond the anchor.
void AlignControl(Handle path, int16_t subPath, int16_t k, bool before, const FixedPoint& r) {
  FixedPoint a = PathGetPoint(path, subPath, k);
  FixedPoint control = before ? PathGetControlBefore(path, subPath, k) : PathGetControlAfter(path, subPath, k);
  uint8_t flags = PathGetPointFlags(path, subPath, k);
  bool symmetrical = flags & kSymmetricalPointFlag;
  Fixed length = ComputePointDistance(control, a);
  Fixed d = ComputePointDistance(r, a);
  FixedPoint placed;
  if (d == 0) {
    if (!symmetrical) return;
    placed = a;
  } else {
    Fixed uv = FixedDivide(a.v - r.v, d), uh = FixedDivide(a.h - r.h, d);
    if (symmetrical) length = d;
    placed = {a.v + FixedMultiply(length, uv), a.h + FixedMultiply(length, uh)};
  }
  if (before)
    PathSetControlBefore(path, subPath, k, placed.v, placed.h);
  else
    PathSetControlAfter(path, subPath, k, placed.v, placed.h);
}

}  // namespace

void AdjustControlBefore(Handle path, int16_t subPath, int16_t k) {
  if (!ValidSubPath(path, subPath) || !BezierAnchor(path, subPath, k)) return;
  bool closed = PathIsClosed(path);
  int32_t anchors = Anchors(path, subPath);
  FixedPoint a = PathGetPoint(path, subPath, k);
  if ((k != 0 || closed) && IsStraight(path, subPath, static_cast<int16_t>(k - 1))) {
    if (IsSmoothType(PathGetPointFlags(path, subPath, k)))
      PathSetPointFlags(path, subPath, k, 0, kPointFlagsSet);
    PathSetControlBefore(path, subPath, k, a.v, a.h);
    return;
  }
  if (!IsSmoothType(PathGetPointFlags(path, subPath, k))) return;
  FixedPoint r;
  if (!closed && k == anchors - 1)
    r = PathGetControlAfter(path, subPath, k);
  else if (IsStraight(path, subPath, k))
    r = PathGetPoint(path, subPath, static_cast<int16_t>(k + 1));
  else
    r = PathGetControlAfter(path, subPath, k);
  AlignControl(path, subPath, k, true, r);
}

void AdjustControlAfter(Handle path, int16_t subPath, int16_t k) {
  if (!ValidSubPath(path, subPath) || !BezierAnchor(path, subPath, k)) return;
  bool closed = PathIsClosed(path);
  int32_t anchors = Anchors(path, subPath);
  FixedPoint a = PathGetPoint(path, subPath, k);
  if ((closed || k != anchors - 1) && IsStraight(path, subPath, k)) {
    if (IsSmoothType(PathGetPointFlags(path, subPath, k)))
      PathSetPointFlags(path, subPath, k, 0, kPointFlagsSet);
    PathSetControlAfter(path, subPath, k, a.v, a.h);
    return;
  }
  if (!IsSmoothType(PathGetPointFlags(path, subPath, k))) return;
  FixedPoint r;
  if (!closed && k == 0)
    r = PathGetControlBefore(path, subPath, k);
  else if (IsStraight(path, subPath, static_cast<int16_t>(k - 1)))
    r = PathGetPoint(path, subPath, static_cast<int16_t>(k - 1));
  else
    r = PathGetControlBefore(path, subPath, k);
  AlignControl(path, subPath, k, false, r);
}

void SetControlAfterSmooth(Handle path, int16_t subPath, int16_t k, Fixed v, Fixed h) {
  PathSetControlAfter(path, subPath, k, v, h);
  if (GetPathError() != 0) return;
  AdjustControlBefore(path, subPath, k);
  if ((k != 0 || PathIsClosed(path)) && IsStraight(path, subPath, static_cast<int16_t>(k - 1)))
    AdjustControlAfter(path, subPath, k);
}

void SetControlBeforeSmooth(Handle path, int16_t subPath, int16_t k, Fixed v, Fixed h) {
  PathSetControlBefore(path, subPath, k, v, h);
  if (GetPathError() != 0) return;
  AdjustControlAfter(path, subPath, k);
  if (IsStraight(path, subPath, k)) AdjustControlBefore(path, subPath, k);
}

// ---------------------------------------------------------------------------
// Tangents and control-point angles

namespace {

// At least 4 stored points whose last three repeat the first three.
bool ClosedForTangents(const SubPathRecord* sp) {
  int32_t n = sp->pointCount;
  if (n < 4) return false;
  const FixedPoint* p = SubPathPoints(sp);
  return std::memcmp(p, p + n - 3, 3 * sizeof(FixedPoint)) == 0;
}

// The segment leaving anchor k, read from the stored points without wrapping.
BezierCurve SegmentFrom(const SubPathRecord* sp, int32_t k) {
  const FixedPoint* p = SubPathPoints(sp);
  if (IsBezierSubPath(sp)) return {p[3 * k + 1], p[3 * k + 2], p[3 * k + 3], p[3 * k + 4]};
  return {p[k], p[k], p[k + 1], p[k + 1]};
}

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansToFixedDegrees = -3754936.206169363;

Fixed ToFixedDegrees(double theta) { return static_cast<Fixed>(std::trunc(theta * kRadiansToFixedDegrees)); }

double Normalised(double theta) {
  while (theta < -kPi) theta += 2 * kPi;
  while (theta > kPi) theta -= 2 * kPi;
  return theta;
}

Fixed ControlAngle(Handle path, int16_t subPath, int16_t k, bool before) {
  if (!ValidSubPath(path, subPath)) return 0;
  FixedPoint a = PathGetPoint(path, subPath, k);
  if (GetPathError() != 0) return 0;
  FixedPoint own = before ? PathGetControlBefore(path, subPath, k) : PathGetControlAfter(path, subPath, k);
  FixedPoint other = before ? PathGetControlAfter(path, subPath, k) : PathGetControlBefore(path, subPath, k);
  double theta;
  if (!(own == a)) {
    theta = std::atan2(double(own.v) - a.v, double(own.h) - a.h);
    return ToFixedDegrees(theta);
  }
  SubPathRecord* sp = PathSubPath(path, subPath);
  if (sp->pointCount == 3) return before ? (180 << 16) : 0;
  bool closed = ClosedForTangents(sp);
  int32_t anchors = SubPathAnchorCount(sp);
  bool hasBack = closed || k != 0, hasForward = closed || k != anchors - 1;
  FixedPoint b = hasBack ? GetBackwardTangentAt(path, subPath, k) : FixedPoint{};
  FixedPoint f = hasForward ? GetForwardTangentAt(path, subPath, k) : FixedPoint{};
  if (!hasBack) b = f;
  if (!hasForward) f = b;
  uint8_t flags = PathGetPointFlags(path, subPath, k);
  if (!IsSmoothType(flags)) {
    FixedPoint t = before ? b : f;
    theta = std::atan2(double(t.v), double(t.h));
  } else if (other == a) {
    theta = Normalised(BisectorAngle(b.v, b.h, f.v, f.h) + (before ? kPi / 2 : -kPi / 2));
  } else {
    double phi = std::atan2(double(other.v) - a.v, double(other.h) - a.h);
    theta = phi < 0 ? phi + kPi : phi - kPi;
  }
  return ToFixedDegrees(theta);
}

}  // namespace

FixedPoint GetBackwardTangentAt(Handle path, int16_t subPath, int16_t k) {
  if (!ValidSubPath(path, subPath)) return {0, 0};
  SubPathRecord* sp = PathSubPath(path, subPath);
  int32_t anchors = SubPathAnchorCount(sp);
  int32_t segment = k == 0 && ClosedForTangents(sp) ? anchors - 2 : k - 1;
  if (segment < 0 || segment + 1 >= anchors) return {0, 0};
  FixedPoint t = GetCurveTangentAt(SegmentFrom(sp, segment), kOne);
  return {WrapNegate(t.v), WrapNegate(t.h)};
}

FixedPoint GetForwardTangentAt(Handle path, int16_t subPath, int16_t k) {
  if (!ValidSubPath(path, subPath)) return {0, 0};
  SubPathRecord* sp = PathSubPath(path, subPath);
  int32_t anchors = SubPathAnchorCount(sp);
  int32_t segment = k == anchors - 1 && ClosedForTangents(sp) ? 0 : k;
  if (segment < 0 || segment + 1 >= anchors) return {0, 0};
  return GetCurveTangentAt(SegmentFrom(sp, segment), 0);
}

double BisectorAngle(int32_t d1v, int32_t d1h, int32_t d2v, int32_t d2h) {
  double a1 = std::atan2(double(d1v), double(d1h)), a2 = std::atan2(double(d2v), double(d2h));
  if (a1 < 0) a1 += 2 * kPi;
  if (a2 < 0) a2 += 2 * kPi;
  if (a2 > a1) a1 += 2 * kPi;
  return a2 + (a1 - a2) * 0.5;
}

Fixed GetControlBeforeAngle(Handle path, int16_t subPath, int16_t k) { return ControlAngle(path, subPath, k, true); }

Fixed GetControlAfterAngle(Handle path, int16_t subPath, int16_t k) { return ControlAngle(path, subPath, k, false); }

// ---------------------------------------------------------------------------
// Area, orientation and small services

Fixed SlopeBetweenPoints(const FixedPoint& p0, const FixedPoint& p1) {
  if (p1.v == p0.v) {
    if (p1.h > p0.h) return INT32_MAX;
    if (p1.h < p0.h) return static_cast<Fixed>(0x80000001);
    return 0;
  }
  return FixedDivide(WrapSubtract(p1.h, p0.h), WrapSubtract(p1.v, p0.v));
}

int64_t PathSignedArea(Handle path) {
  if (!path || !PathData(path) || GetHandleSize(path) < kPathHeaderSize) return 0;
  uint64_t sum = 0;  // wraps instead of overflowing, as the 64-bit sum does
  PathRecord* record = PathData(path);
  for (int16_t i = 0; i < record->subPathCount; ++i) {
    const SubPathRecord* sp = PathSubPath(path, i);
    const FixedPoint* p = SubPathPoints(sp);
    for (int32_t k = 0; k + 1 < sp->pointCount; ++k)
      sum += static_cast<uint64_t>((int64_t{p[k].h} - p[k + 1].h) * (int64_t{p[k].v} + p[k + 1].v));
  }
  return static_cast<int64_t>(sum) >> 1;
}

int8_t NegatedSubPathOrientation(const FixedPoint* points, int32_t count, bool isBezier) {
  return static_cast<int8_t>(-SubPathOrientation(points, count, isBezier, nullptr));
}

void ReversePoints(FixedPoint* points, int32_t count) { std::reverse(points, points + count); }
