#include "geometry/lines/line_arrowheads.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_builder.h"

namespace {

constexpr Fixed kOne = 0x10000;
constexpr Fixed kStep = 6553;  // about 0.1

BezierCurve CurveAt(const std::vector<FixedPoint>& q, size_t i) { return {q[i], q[i + 1], q[i + 2], q[i + 3]}; }

// Cuts the chain of cubics (anchor, control, control, anchor, ...) back from
// its start to the point distance from its first anchor; false when no cubic
// reaches that far.
bool CutChainStart(std::vector<FixedPoint>* q, Fixed distance, FixedPoint* cut) {
  const FixedPoint anchor = (*q)[0];
  for (size_t i = 0; i + 3 < q->size(); i += 3) {
    BezierCurve c = CurveAt(*q, i);
    for (Fixed t = kStep;; t = std::min(t + kStep, kOne)) {
      FixedPoint p = GetCurvePointAt(c, t);
      if (ComputePointDistance(p, anchor) > distance) {
        Fixed at = FindParamAtChordDistance(anchor, c, t - kStep, t, distance);
        BezierCurve before, after;
        SplitCurveAt(c, at, &before, &after);
        std::vector<FixedPoint> rest{after.p0, after.p1, after.p2, after.p3};
        rest.insert(rest.end(), q->begin() + static_cast<std::ptrdiff_t>(i) + 4, q->end());
        *q = std::move(rest);
        *cut = after.p0;
        return true;
      }
      if (t == kOne) break;
    }
  }
  return false;
}

FixedPoint UnitTangent(const BezierCurve& c, Fixed t) {
  FixedPoint d = GetCurveTangentAt(c, t);
  Fixed length = ComputeVectorLength(d.h, d.v);
  if (length == 0) return {0, kOne};
  return {FixedDivide(d.v, length), FixedDivide(d.h, length)};
}

// value × unit, exact when the unit is ±1.0 or 0.
Fixed Scale(Fixed value, Fixed unit) {
  if (unit == kOne) return value;
  if (unit == -kOne) return -value;
  if (unit == 0) return 0;
  return FixedMultiply(value, unit);
}

struct ShapePoint {
  int16_t along, across;
};
// Units of 1/16 of the scaled width, before the offsets below.
constexpr ShapePoint kArrowhead[5] = {{-24, 0}, {50, 20}, {43, 6}, {43, -6}, {50, -20}};
constexpr ShapePoint kFeathers[7] = {{-18, -7}, {-18, 7}, {0, 16}, {50, 16}, {40, 0}, {50, -16}, {0, -16}};
constexpr int16_t kArrowheadOffset = 24;
constexpr int16_t kFeathersOffset = -50;

enum class EndShape { kNothing, kArrowhead, kFeathers };

EndShape ShapeAt(int16_t style, bool atStart) {
  if (style == 0) return EndShape::kNothing;
  if (atStart) return style == 1 ? EndShape::kNothing : (style == 3 ? EndShape::kFeathers : EndShape::kArrowhead);
  return style == 2 ? EndShape::kNothing : (style == 4 ? EndShape::kFeathers : EndShape::kArrowhead);
}

void AddEndShape(const FixedPoint& tip, const FixedPoint& cut, EndShape shape, bool straight, Fixed width,
                 Handle arrowPath) {
  if (shape == EndShape::kNothing) return;
  Fixed dv = tip.v - cut.v, dh = cut.h - tip.h;
  if (dv == 0 && dh == 0) dh = 1;
  Fixed p, r;
  if (dv == 0) {
    p = 0, r = dh > 0 ? kOne : -kOne;
  } else if (dh == 0) {
    p = dv > 0 ? kOne : -kOne, r = 0;
  } else {
    Fixed length = ComputeVectorLength(dh, dv);
    p = FixedDivide(dv, length), r = FixedDivide(dh, length);
  }
  bool arrow = shape == EndShape::kArrowhead;
  Fixed av = arrow ? -p : p, ah = arrow ? r : -r;
  Fixed s = std::max(width, 2 * kOne) >> 4;
  const ShapePoint* points = arrow ? kArrowhead : kFeathers;
  int count = arrow ? 5 : 7;
  int16_t offset = arrow ? kArrowheadOffset : kFeathersOffset;
  Fixed along[7], across[7];
  for (int k = 0; k < count; ++k) {
    along[k] = (points[k].along + offset) * s;
    across[k] = points[k].across * s;
  }
  if (width < 2 * kOne && straight) {
    // Thin straight ends: the neck (or the feathers' rear) meets the line's
    // own edges.
    int a = arrow ? 2 : 0, b = arrow ? 3 : 1;
    Fixed halfWidth = width / 2;
    Fixed move = std::abs(std::abs(across[a]) - halfWidth);
    Fixed alongMove = move + move / 2;
    across[a] = across[a] < 0 ? -halfWidth : halfWidth;
    across[b] = across[b] < 0 ? -halfWidth : halfWidth;
    // Arrowhead necks move towards the tip, feather rears further in.
    along[a] -= alongMove;
    along[b] -= alongMove;
  }
  FixedPoint out[8];
  for (int k = 0; k < count; ++k) {
    out[k].v = tip.v + Scale(along[k], av) - Scale(across[k], ah);
    out[k].h = tip.h + Scale(along[k], ah) + Scale(across[k], av);
  }
  out[count] = out[0];
  int16_t total = static_cast<int16_t>(count + 1);
  if (PathAddSubPathWithPoints(arrowPath, out, total, total, 0, 0) != 0) return;
  SubPathRecord* sp = PathSubPath(arrowPath, static_cast<int16_t>(PathData(arrowPath)->subPathCount - 1));
  if (sp) sp->flags |= kSubPathCrossingValid;
}

}  // namespace

Fixed FindParamAtChordDistance(const FixedPoint& point, const BezierCurve& curve, Fixed tLow, Fixed tHigh,
                               Fixed distance) {
  for (int round = 0; round < 100; ++round) {
    Fixed t = static_cast<Fixed>((int64_t{tLow} + tHigh) / 2);
    Fixed d = ComputePointDistance(point, GetCurvePointAt(curve, t));
    if (std::abs(d - distance) < 64 || tHigh - tLow < 2) return t;
    if (d > distance)
      tHigh = t;
    else
      tLow = t;
  }
  return kOne;
}

namespace {

// The chain of cubics with its ends lengthened (neither end cut back), built
// in place: the same points as the general path below, without its vectors;
// kNoHandle with *done false when the chain does not fit the room.
constexpr int32_t kLengthenedRoom = 48;

Handle MakeLengthenedPath(Handle path, const SubPathRecord* sp, Fixed startAmount, Fixed endAmount, FixedPoint* t,
                          bool* done) {
  const FixedPoint* p = SubPathPoints(sp);
  const bool bezier = IsBezierSubPath(sp);
  const int32_t chain = bezier ? sp->pointCount - 2 : 3 * (sp->pointCount - 1) + 1;
  const int32_t total = chain + 2 + (startAmount > 0 ? 3 : 0) + (endAmount > 0 ? 3 : 0);
  *done = chain >= 4 && total <= kLengthenedRoom;
  if (!*done) return kNoHandle;
  FixedPoint points[kLengthenedRoom];
  // points[1 + lead .. ] holds the chain, as many places in as the start's
  // straight segment takes.
  const int32_t lead = startAmount > 0 ? 3 : 0;
  FixedPoint* q = points + 1 + lead;
  if (bezier) {
    std::copy(p + 1, p + sp->pointCount - 1, q);
  } else {
    q[0] = p[0];
    for (int32_t i = 1; i < sp->pointCount; ++i) q[3 * i - 2] = q[3 * i - 3], q[3 * i - 1] = p[i], q[3 * i] = p[i];
  }
  t[0] = t[1] = q[0];
  t[2] = t[3] = q[chain - 1];
  FixedPoint* last = q + chain - 1;
  if (startAmount > 0) {
    const FixedPoint e = q[0];
    const FixedPoint u = UnitTangent({q[0], q[1], q[2], q[3]}, 0);
    const FixedPoint n{e.v - FixedMultiply(startAmount, u.v), e.h - FixedMultiply(startAmount, u.h)};
    q[-3] = n, q[-2] = n, q[-1] = e;
    t[0] = n, t[1] = e;
  }
  if (endAmount > 0) {
    const FixedPoint e = *last;
    const FixedPoint u = UnitTangent({last[-3], last[-2], last[-1], last[0]}, kOne);
    const FixedPoint n{e.v + FixedMultiply(endAmount, u.v), e.h + FixedMultiply(endAmount, u.h)};
    last[1] = e, last[2] = n, last[3] = n;
    last += 3;
    t[2] = n, t[3] = e;
  }
  points[0] = points[1];
  last[1] = last[0];
  Handle result = NewEmptyPath();
  if (!result) return kNoHandle;
  PathData(result)->flags = static_cast<uint16_t>(PathData(path)->flags & ~kPathClassValid);
  const int16_t count = static_cast<int16_t>(total);
  if (PathAddSubPathWithPoints(result, points, count, count, 0, kSubPathBezier)) {
    FreeHandle(result);
    return kNoHandle;
  }
  UpdatePathBounds(result);
  return result;
}

}  // namespace

Handle MakeTrimmedEndsPath(Handle path, int16_t subPath, Fixed startAmount, Fixed endAmount, FixedPoint* tips) {
  SubPathRecord* sp = PathSubPath(path, subPath);
  if (!sp || sp->pointCount < 1) return kNoHandle;
  if (startAmount >= 0 && endAmount >= 0) {
    FixedPoint localTips[4];
    bool done = false;
    Handle lengthened = MakeLengthenedPath(path, sp, startAmount, endAmount, tips ? tips : localTips, &done);
    if (done) return lengthened;
  }
  std::vector<FixedPoint> q;
  const FixedPoint* p = SubPathPoints(sp);
  if (IsBezierSubPath(sp)) {
    q.assign(p + 1, p + sp->pointCount - 1);
  } else {
    for (int32_t i = 0; i < sp->pointCount; ++i) {
      if (i > 0) q.insert(q.end(), {q.back(), p[i]});
      q.push_back(p[i]);
    }
  }
  uint16_t headerFlags = PathData(path)->flags;
  FixedPoint localTips[4];
  FixedPoint* t = tips ? tips : localTips;
  const FixedPoint first = q.front(), last = q.back();
  t[0] = t[1] = first;
  t[2] = t[3] = last;
  bool usedUp = q.size() < 4;
  auto lengthen = [&](Fixed amount, bool atStart) {
    if (q.size() < 4) return;
    FixedPoint e = atStart ? q.front() : q.back();
    FixedPoint u = atStart ? UnitTangent(CurveAt(q, 0), 0) : UnitTangent(CurveAt(q, q.size() - 4), kOne);
    Fixed sign = atStart ? -1 : 1;
    FixedPoint n{e.v + sign * FixedMultiply(amount, u.v), e.h + sign * FixedMultiply(amount, u.h)};
    if (atStart) {
      q.insert(q.begin(), {n, n, e});
      t[0] = n, t[1] = e;
    } else {
      q.insert(q.end(), {e, n, n});
      t[2] = n, t[3] = e;
    }
  };
  if (!usedUp && startAmount < 0) {
    if (!CutChainStart(&q, -startAmount, &t[1])) usedUp = true;
  } else if (!usedUp && startAmount > 0) {
    lengthen(startAmount, true);
  }
  if (!usedUp && endAmount < 0) {
    std::reverse(q.begin(), q.end());
    if (!CutChainStart(&q, -endAmount, &t[3])) usedUp = true;
    std::reverse(q.begin(), q.end());
  } else if (!usedUp && endAmount > 0) {
    lengthen(endAmount, false);
  }
  if (usedUp) {
    t[0] = first, t[1] = last, t[2] = last, t[3] = first;
    q.clear();
  }
  Handle result = NewEmptyPath();
  if (!result) return kNoHandle;
  PathData(result)->flags = static_cast<uint16_t>(headerFlags & ~kPathClassValid);
  if (!q.empty()) {
    std::vector<FixedPoint> points;
    points.reserve(q.size() + 2);
    points.push_back(q.front());
    points.insert(points.end(), q.begin(), q.end());
    points.push_back(q.back());
    int16_t total = static_cast<int16_t>(points.size());
    if (points.size() > 32000 || PathAddSubPathWithPoints(result, points.data(), total, total, 0, kSubPathBezier)) {
      FreeHandle(result);
      return kNoHandle;
    }
  }
  UpdatePathBounds(result);
  return result;
}

void AddCurveArrowheads(const FixedPoint& startTip, const FixedPoint& startCut, const FixedPoint& endTip,
                        const FixedPoint& endCut, bool startStraight, bool endStraight, int16_t style, Fixed width,
                        Handle arrowPath) {
  if (style == 0 || !arrowPath) return;
  AddEndShape(startTip, startCut, ShapeAt(style, true), startStraight, width, arrowPath);
  AddEndShape(endTip, endCut, ShapeAt(style, false), endStraight, width, arrowPath);
  if (style >= 3) PathData(arrowPath)->flags &= ~kPathSimplicityValid;
  UpdatePathBounds(arrowPath);
}

Handle TrimLineEndsForArrowheads(Handle path, int16_t subPath, int16_t style, Fixed width, Handle arrowPath) {
  if (style == 0) return kNoHandle;
  Fixed w = width > 2 * kOne ? width : 2 * kOne;
  Fixed trim = 4 * std::abs(w) - w / 4;
  Fixed startTrim = 0, endTrim = 0;
  if (style == 1) endTrim = trim;
  if (style == 2) startTrim = trim;
  if (style >= 3 && style <= 5) startTrim = endTrim = trim;
  FixedPoint tips[4];
  Handle result = MakeTrimmedEndsPath(path, subPath, -startTrim, -endTrim, tips);
  if (!arrowPath || !result) return result;
  bool startStraight = true, endStraight = true;
  if (PathData(result)->subPathCount > 0) {
    SubPathRecord* sp = PathSubPath(result, 0);
    if (sp->pointCount >= 6) {
      const FixedPoint* p = SubPathPoints(sp);
      startStraight = IsCurveStraight({p[1], p[2], p[3], p[4]});
      int32_t n = sp->pointCount;
      endStraight = IsCurveStraight({p[n - 5], p[n - 4], p[n - 3], p[n - 2]});
    }
  }
  AddCurveArrowheads(tips[0], tips[1], tips[2], tips[3], startStraight, endStraight, style, width, arrowPath);
  return result;
}
