#include "geometry/paths/path_hit_test.h"

#include <cstdlib>

#include "geometry/geometry_work.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/paths/point_line_distance.h"

namespace {

constexpr Fixed kOne = 0x10000;

FixedRect MouseBox(Fixed v, Fixed h, Fixed tol) {
  FixedRect box;
  SetFixedRect(box, h - tol, v - tol, h + tol, v + tol);
  return box;
}

// The box of the curve's four points grown by tol.
FixedRect GrownControlBox(const BezierCurve& curve, Fixed tol) {
  FixedRect box;
  GetControlPolygonBounds(curve, &box);
  InsetFixedRect(box, -tol, -tol);
  return box;
}

// Whether some piece of the flattened curve comes within limit of the point.
bool FlattenedCurveComesNear(const BezierCurve& curve, Fixed v, Fixed h, Fixed tol, Fixed limit) {
  FixedPoint* points = GeometryWorkPoints();
  int16_t count = FlattenCurve(curve, kOne, points);
  FixedRect box = MouseBox(v, h, tol);
  Fixed e = tol >> 3;
  for (int16_t i = 0; i + 1 < count; ++i) {
    const FixedPoint& u = points[i];
    const FixedPoint& w = points[i + 1];
    if (PointOutcode(box, u.v, u.h) & PointOutcode(box, w.v, w.h)) continue;
    Fixed distance;
    if (std::abs(w.h - u.h) <= e)
      distance = std::abs(h - u.h);
    else if (std::abs(w.v - u.v) > e)
      distance = PointToLineDistance(u.v, u.h, w.v, w.h, v, h);
    else
      distance = std::abs(v - u.v);
    if (distance < limit) return true;
  }
  return false;
}

}  // namespace

uint8_t PointOutcode(const FixedRect& rect, Fixed v, Fixed h) {
  uint8_t code = 0;
  if (v < rect.top)
    code |= 1;
  else if (v > rect.bottom)
    code |= 2;
  if (h < rect.left)
    code |= 4;
  else if (h > rect.right)
    code |= 8;
  return code;
}

void NearestParamOnCurve(const BezierCurve& curve, Fixed v, Fixed h, Fixed tol, Fixed* t, Fixed* d,
                         int16_t depth) {
  if (!IsPointInFixedRect(v, h, GrownControlBox(curve, tol))) {
    *t = kNoHitParameter;
    *d = kNoHitDistance;
    return;
  }
  Fixed chord = ComputePointDistance(curve.p0, curve.p3);
  int64_t legs = int64_t{ComputePointDistance(curve.p0, curve.p1)} + ComputePointDistance(curve.p1, curve.p2) +
                 ComputePointDistance(curve.p2, curve.p3);
  if (depth > 0 && (chord > tol || std::llabs(chord - legs) >= 0x1999)) {
    BezierCurve left, right;
    SplitCurveAtHalf(curve, &left, &right);
    Fixed t1, d1, t2, d2;
    NearestParamOnCurve(left, v, h, tol, &t1, &d1, static_cast<int16_t>(depth - 1));
    NearestParamOnCurve(right, v, h, tol, &t2, &d2, static_cast<int16_t>(depth - 1));
    bool firstAnswered = t1 != kNoHitParameter;
    bool secondAnswered = t2 != kNoHitParameter;
    if (!firstAnswered && !secondAnswered) {
      *t = 0;
      *d = kNoHitDistance;
    } else if (!firstAnswered || (secondAnswered && d2 < d1)) {
      *t = (t2 + kOne) / 2;
      *d = d2;
    } else {
      *t = t1 / 2;
      *d = d1;
    }
    return;
  }
  int64_t ch = int64_t{curve.p3.h} - curve.p0.h;
  int64_t cv = int64_t{curve.p3.v} - curve.p0.v;
  int64_t ph = int64_t{h} - curve.p0.h;
  int64_t pv = int64_t{v} - curve.p0.v;
  int64_t lengthSquared = ch * ch + cv * cv;
  int64_t dot = ph * ch + pv * cv;
  Fixed param;
  if (lengthSquared == 0) {
    param = kOne + 1;  // a zero chord answers the end
  } else {
    Int128 scaled;
    MultiplyInt64To128(scaled, dot, kOne);
    int64_t q = DivideInt128By64(scaled, lengthSquared);
    param = q < 0 ? -1 : (q > kOne ? kOne + 1 : static_cast<Fixed>(q));
  }
  FixedPoint point;
  if (param < 0) {
    param = 0;
    point = curve.p0;
  } else if (param > kOne) {
    param = kOne;
    point = curve.p3;
  } else {
    point = GetCurvePointAt(curve, param);
  }
  *t = param;
  *d = ComputePointDistance(v, h, point.v, point.h);
}

void HitTestSegment(Fixed v, Fixed h, const BezierCurve& curve, Fixed tol, HandleHitRecord* record,
                    Handle path, int16_t subPath, int16_t segment) {
  Fixed limit = tol * 3 / 2;
  if (!IsPointInFixedRect(v, h, GrownControlBox(curve, tol))) return;
  if (!FlattenedCurveComesNear(curve, v, h, tol, limit)) return;
  Fixed t, d;
  NearestParamOnCurve(curve, v, h, tol, &t, &d, 14);
  RecordHitIfNearer(record, path, subPath, segment, 2, t, d);
}

void HitTestPathSegments(HandleHitRecord* record, Fixed v, Fixed h, Fixed tol) {
  Handle path = record->path;
  record->path = kNoHandle;
  record->parameter = kNoHitParameter;
  record->distance = tol * 3 / 2;
  PathRecord* data = path ? PathData(path) : nullptr;
  if (!data || data->subPathCount <= 0) return;
  FixedRect box = MouseBox(v, h, tol);
  FixedRect bounds;
  GetPathBounds(path, &bounds);
  if (!IntersectFixedRects(box, bounds, nullptr)) return;
  int16_t count = data->subPathCount;
  for (int16_t s = 0; s < count; ++s) {
    SubPathRecord* sp = PathSubPath(path, s);
    if (!sp) continue;
    FixedRect pointBounds;
    ComputeSubPathPointBounds(sp, &pointBounds);
    // A straight sub-path has empty-area bounds; the edges still count.
    InsetFixedRect(pointBounds, -1, -1);
    if (!IntersectFixedRects(box, pointBounds, nullptr)) continue;
    int32_t anchors = SubPathAnchorCount(sp);
    for (int32_t j = 0; j + 1 < anchors; ++j) {
      const FixedPoint* p = PathGetSegment(path, s, static_cast<int16_t>(j));
      if (!p) break;
      BezierCurve curve{p[0], p[1], p[2], p[3]};
      HitTestSegment(v, h, curve, tol, record, path, s, static_cast<int16_t>(j));
    }
  }
}

bool IsPointNearPath(Fixed v, Fixed h, Fixed tolerance, Handle path, int16_t /*mode*/) {
  HandleHitRecord record{};
  record.path = path;
  record.subPath = -1;
  record.pointIndex = -1;
  HitTestPathSegments(&record, v, h, tolerance);
  return record.path != kNoHandle && record.distance < tolerance;
}
