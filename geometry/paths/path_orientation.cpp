#include "geometry/paths/path_orientation.h"

#include <algorithm>
#include <new>
#include <vector>
#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdlib>

#include "geometry/curves/bezier.h"
#include "geometry/geometry_internal.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/clip/clip_engine.h"
#include "geometry/curves/curve_intersection.h"
#include "geometry/paths/path_segments.h"
#include "geometry/paths/sub_path_memo.h"

using namespace geometry_internal;

namespace {

constexpr Fixed kOne = 0x10000;

// One side leaving a corner: a straight edge (its far end) or a curve whose
// reference point can be moved along it when two sides cannot be told apart.
struct Side {
  BezierCurve curve;  // starts at the corner
  bool isCurve;
  FixedPoint reference;
  Fixed t;  // the reference's parameter once it has been moved; 0 before
};

Side StraightSide(const FixedPoint& corner, const FixedPoint& far) {
  Side s{{corner, corner, far, far}, false, far, 0};
  return s;
}

Side CurveSide(const BezierCurve& c) {
  Side s{c, true, c.p3, 0};
  if (Near64(c.p1, c.p0) && Near64(c.p2, c.p3)) {
    s.isCurve = false;
    return s;
  }
  int64_t leg1 = ComputePointDistance(c.p0, c.p1), leg2 = ComputePointDistance(c.p1, c.p2),
          leg3 = ComputePointDistance(c.p2, c.p3);
  int64_t total = leg1 + leg2 + leg3;
  if (leg1 * 8 > total)
    s.reference = c.p1;
  else if (leg2 * 8 > total)
    s.reference = c.p2;
  else
    s.isCurve = false;
  return s;
}

Fixed SideSlope(const FixedPoint& corner, const FixedPoint& ref) {
  if (ref.h == corner.h) return ref.v < corner.v ? INT32_MAX : INT32_MIN;
  // Points far apart give differences past 32 bits: those are divided in
  // 64 bits, saturated as FixedDivide saturates.
  const int64_t dv = int64_t{corner.v} - ref.v, dh = int64_t{ref.h} - corner.h;
  Fixed slope;
  if (dv == static_cast<Fixed>(dv) && dh == static_cast<Fixed>(dh)) {
    slope = FixedDivide(static_cast<Fixed>(dv), static_cast<Fixed>(dh));
  } else {
    const int64_t n = dh < 0 ? -dv : dv, d = dh < 0 ? -dh : dh;
    const int64_t q = n >= 0 ? (n * 65536 + d / 2) / d : (n * 65536 - d / 2) / d;
    slope = static_cast<Fixed>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
  }
  if (slope == INT32_MAX || slope == INT32_MIN) return ref.v < corner.v ? INT32_MAX : INT32_MIN;
  return slope;
}

// Moves a curve side's reference further along the curve, as the ring order
// of the clipping engine does.
bool AdvanceReference(Side* s) {
  if (!s->isCurve) return false;
  FixedPoint point;
  if (!AdvanceCurveReference(s->curve, 0, &point, &s->t)) return false;
  s->reference = point;
  return true;
}

// With exactTies, two straight sides whose slopes lie within the tolerance
// are told apart by the exact cross product of their directions: a wedge
// thinner than the tolerance still has an inside, however long it is.
int8_t CompareEdgeSlopes(const FixedPoint& corner, Side a, Side b, bool exactTies = false) {
  Fixed tolerance = (!a.isCurve && !b.isCurve) ? 200 : 3200;
  for (int round = 0; round < 64; ++round) {
    bool aLeft = a.reference.h < corner.h, bLeft = b.reference.h < corner.h;
    if ((aLeft && !a.isCurve) || (bLeft && !b.isCurve)) return 0;
    if (!aLeft && !bLeft) {
      Fixed sa = SideSlope(corner, a.reference), sb = SideSlope(corner, b.reference);
      bool extreme = sa == INT32_MAX || sa == INT32_MIN || sb == INT32_MAX || sb == INT32_MIN;
      int64_t diff = int64_t{sb} - sa;
      if ((extreme && sa != sb) || diff > tolerance || diff < -tolerance) return sb > sa ? 1 : -1;
      if (exactTies && !a.isCurve && !b.isCurve) {
        int64_t dva = int64_t{a.reference.v} - corner.v, dha = int64_t{a.reference.h} - corner.h;
        int64_t dvb = int64_t{b.reference.v} - corner.v, dhb = int64_t{b.reference.h} - corner.h;
        __int128 cross = static_cast<__int128>(dva) * dhb - static_cast<__int128>(dvb) * dha;
        return static_cast<int8_t>((cross > 0) - (cross < 0));
      }
    }
    bool moved = AdvanceReference(&a);
    moved = AdvanceReference(&b) || moved;
    if (!moved) return 0;
  }
  return 0;
}

// The direction the curve turns at an interior parameter, from its vertical velocity.
int8_t CurveTurnAtParameter(const BezierCurve& c, Fixed t) {
  if (t <= 0 || t >= kOne) return 0;
  Fixed a = c.p1.v - c.p0.v, b = c.p2.v - c.p0.v, e = c.p3.v - c.p0.v;
  Fixed velocity = a + FixedMultiply(FixedMultiply(3 * a - 3 * b + e, t) + 2 * (b - 2 * a), t);
  if (velocity > 256) return 1;
  if (velocity < -256) return -1;
  FixedPoint at = GetCurvePointAt(c, t);
  for (Fixed d = 256;; d += 256) {
    Fixed lo = std::max<Fixed>(0, t - d), hi = std::min<Fixed>(kOne, t + d);
    int8_t r = CompareEdgeSlopes(at, StraightSide(at, GetCurvePointAt(c, lo)),
                                 StraightSide(at, GetCurvePointAt(c, hi)));
    if (r != 0) return static_cast<int8_t>(-r);
    if (lo == 0 && hi == kOne) return 0;
  }
}

}  // namespace

int8_t CompareSideSlopes(const FixedPoint& corner, const BezierCurve& a, bool aCurve, const BezierCurve& b,
                         bool bCurve) {
  Side sa = aCurve ? CurveSide(a) : StraightSide(corner, a.p3);
  Side sb = bCurve ? CurveSide(b) : StraightSide(corner, b.p3);
  return CompareEdgeSlopes(corner, sa, sb, true);
}

int8_t CurveTurnAt(const BezierCurve& c, Fixed t) { return CurveTurnAtParameter(c, t); }

namespace {

bool LessKey(const FixedPoint& a, const FixedPoint& b) { return a.h < b.h || (a.h == b.h && a.v < b.v); }

// The order of LessKey as one signed number: h (stored above v) in the high
// half, v made unsigned with its order kept in the low; the scan then holds
// one key, not a point.
int64_t Key(const FixedPoint& a) {
  static_assert(offsetof(FixedPoint, h) == 4 && std::endian::native == std::endian::little);
  uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  return static_cast<int64_t>(bits ^ 0x80000000u);
}

// The first of the points that LessKey puts lowest.
int32_t LowestKeyIndex(const FixedPoint* p, int32_t count) {
  int32_t best = 0;
  int64_t bestKey = Key(p[0]);
  for (int32_t i = 1; i < count; ++i) {
    int64_t k = Key(p[i]);
    if (k < bestKey) {
      bestKey = k;
      best = i;
    }
  }
  return best;
}

BezierCurve Segment(const FixedPoint* p, int32_t anchor) {
  return {p[3 * anchor + 1], p[3 * anchor + 2], p[3 * anchor + 3], p[3 * anchor + 4]};
}

BezierCurve Reversed(const BezierCurve& c) { return {c.p3, c.p2, c.p1, c.p0}; }

// A wedge whose tip is the leftmost point may be thinner than the slope
// tolerance however long it is; its area still tells which way it runs.
// Undecided only when the area is within 16 units of the outline's length
// (a fold of no width).
int8_t OrientationByArea(const FixedPoint* p, int32_t count) {
  __int128 twice = 0;
  int64_t length = 0;
  for (int32_t i = 0; i + 1 < count; ++i) {
    twice += static_cast<__int128>(int64_t{p[i].h} - p[i + 1].h) * (int64_t{p[i].v} + p[i + 1].v);
    length += std::abs(int64_t{p[i + 1].h} - p[i].h) + std::abs(int64_t{p[i + 1].v} - p[i].v);
  }
  if (p[count - 1] != p[0]) {
    twice += static_cast<__int128>(int64_t{p[count - 1].h} - p[0].h) * (int64_t{p[count - 1].v} + p[0].v);
    length += std::abs(int64_t{p[0].h} - p[count - 1].h) + std::abs(int64_t{p[0].v} - p[count - 1].v);
  }
  __int128 negligible = static_cast<__int128>(32) * length;
  if (twice > negligible) return 1;
  if (twice < -negligible) return -1;
  return 0;
}

// CompareEdgeSlopes with exact ties for two straight sides whose far ends lie
// right of the corner, when no side is steeper than 16,384 and every
// difference stays under 2^30: no quotient then saturates or overflows, and
// rounding moves one by less than a unit, so that the quotients' order beyond
// the tolerance, and the cross product within it, both answer the cross
// product's sign. A side straight down from the corner takes the lowest
// slope there, and the cross product's sign says the same. One side steeper
// than that (right of the corner) against such a side answers the same: its
// quotient, saturated or not, lies on its own side of every quotient the
// other can have, so that a difference beyond the tolerance, or a saturation
// met by an unsaturated slope, orders them as the cross product does. 2 when
// these do not hold (two steep sides may saturate one and not the other
// though their order is the reverse).
int8_t ClearStraightTurn(const FixedPoint& corner, const FixedPoint& a, const FixedPoint& b) {
  constexpr int64_t kReach = int64_t{1} << 30;
  int64_t dha = int64_t{a.h} - corner.h, dva = int64_t{a.v} - corner.v;
  int64_t dhb = int64_t{b.h} - corner.h, dvb = int64_t{b.v} - corner.v;
  if (dha >= kReach || dhb >= kReach || std::abs(dva) >= kReach || std::abs(dvb) >= kReach) return 2;
  // Each side runs right of the corner, no steeper than 16,384, or straight
  // down; or one of them runs right of it, steeper.
  auto clear = [](int64_t dh, int64_t dv) { return dh > 0 ? std::abs(dv) <= 16384 * dh : dh == 0 && dv > 0; };
  if (clear(dha, dva)) {
    if (!(dhb > 0 || (dhb == 0 && dvb > 0))) return 2;
  } else if (!(dha > 0 && clear(dhb, dvb))) {
    return 2;
  }
  int64_t cross = dva * dhb - dvb * dha;
  return static_cast<int8_t>((cross > 0) - (cross < 0));
}

}  // namespace

int8_t SubPathOrientation(const FixedPoint* p, int32_t count, bool isBezier, FixedPoint* extreme) {
  if (!isBezier) {
    if (count < 3) return 0;
    int32_t best = LowestKeyIndex(p, count);
    if (extreme) *extreme = p[best];
    int32_t prev = best == 0 ? count - 2 : best - 1;
    int32_t next = best == count - 1 ? 1 : best + 1;
    int8_t turn = ClearStraightTurn(p[best], p[prev], p[next]);
    if (turn == 2)
      turn = CompareEdgeSlopes(p[best], StraightSide(p[best], p[prev]), StraightSide(p[best], p[next]), true);
    return turn != 0 ? turn : OrientationByArea(p, count);
  }
  int32_t anchors = count / 3;
  int32_t segments = anchors - 1;
  if (segments < 1) return 0;
  FixedPoint bestPoint = p[1];
  int32_t bestSegment = 0;
  int32_t bestAnchor = 0;  // -1 when the best point is inside a segment
  Fixed bestT = 0;
  for (int32_t k = 0; k < segments; ++k) {
    BezierCurve c = Segment(p, k);
    bool endWins = LessKey(c.p3, c.p0);
    FixedPoint end = endWins ? c.p3 : c.p0;
    if (LessKey(end, bestPoint)) {
      bestPoint = end;
      bestAnchor = endWins ? k + 1 : k;
      bestSegment = k;
    }
    if (c.p1 == c.p0 && c.p2 == c.p3) continue;
    Fixed t1 = 0, t2 = 0;
    int n = FindCurveExtremaParams(c.p0.h, c.p1.h, c.p2.h, c.p3.h, &t1, &t2);
    for (int i = 0; i < n; ++i) {
      Fixed t = i == 0 ? t1 : t2;
      if (t <= 0 || t >= kOne) continue;
      FixedPoint q = GetCurvePointAt(c, t);
      if (LessKey(q, bestPoint)) {
        bestPoint = q;
        bestAnchor = -1;
        bestSegment = k;
        bestT = t;
      }
    }
  }
  if (extreme) *extreme = bestPoint;
  if (bestAnchor < 0) return static_cast<int8_t>(-CurveTurnAtParameter(Segment(p, bestSegment), bestT));
  int32_t anchor = bestAnchor >= segments ? 0 : bestAnchor;
  int32_t incoming = anchor == 0 ? segments - 1 : anchor - 1;
  return CompareEdgeSlopes(p[3 * anchor + 1], CurveSide(Reversed(Segment(p, incoming))),
                           CurveSide(Segment(p, anchor)), true);
}

namespace {

bool PolygonSelfIntersects(const FixedPoint* p, int32_t n) {
  int32_t segments = n - 1;
  if (segments < 2) return false;
  if (SegmentsAntiParallel(p[segments - 1], p[segments], p[0], p[1])) return true;
  for (int32_t i = 0; i + 1 < segments; ++i)
    if (SegmentsAntiParallel(p[i], p[i + 1], p[i + 1], p[i + 2])) return true;
  for (int32_t i = 0; i < segments; ++i) {
    FixedRect box;
    RectFromTwoPoints(p[i].v, p[i].h, p[i + 1].v, p[i + 1].h, &box);
    int32_t last = i == 0 ? segments - 2 : segments - 1;
    for (int32_t j = i + 2; j <= last; ++j) {
      // Runs of later points wholly beyond one side of the box cannot meet it.
      const FixedPoint &a = p[j], &b = p[j + 1];
      if ((a.v < box.top && b.v < box.top) || (a.v > box.bottom && b.v > box.bottom) ||
          (a.h < box.left && b.h < box.left) || (a.h > box.right && b.h > box.right))
        continue;
      FixedPoint ignored;
      if (IntersectSegments(p[i].v, p[i].h, p[i + 1].v, p[i + 1].h, a.v, a.h, b.v, b.h, &ignored) != 0)
        return true;
    }
  }
  return false;
}

// The far ends of both segments lie on the same side of their common anchor,
// in both directions: the outline folds back there.
bool FoldsBack(const FixedPoint& common, const FixedPoint& farA, const FixedPoint& farB) {
  auto side = [](Fixed x, Fixed c) { return x >= c; };
  return side(farA.h, common.h) == side(farB.h, common.h) && side(farA.v, common.v) == side(farB.v, common.v);
}

FixedRect CurveBox(const BezierCurve& c) {
  FixedRect r;
  GetCurveBounds(c, &r);
  return r;
}

// The pairs i < j of a long curved outline's segments whose second is not
// beyond the first's box, found through rows of the outline's height in
// which each segment is filed under the rows its points reach: whether any
// of them meets, as the scan of every pair finds (the answer does not
// depend on the order the pairs are tried in).
template <typename Meet>
bool FiledPairsMeet(const FixedPoint* p, int32_t segments, Meet meet) {
  static std::vector<FixedRect> reach;
  static std::vector<int32_t> heads, next, segmentOf, mark;
  reach.resize(static_cast<size_t>(segments));
  int64_t top = INT64_MAX, bottom = INT64_MIN;
  for (int32_t k = 0; k < segments; ++k) {
    const BezierCurve c = Segment(p, k);
    FixedRect& r = reach[static_cast<size_t>(k)];
    r = {std::min({c.p0.v, c.p1.v, c.p2.v, c.p3.v}), std::min({c.p0.h, c.p1.h, c.p2.h, c.p3.h}),
         std::max({c.p0.v, c.p1.v, c.p2.v, c.p3.v}), std::max({c.p0.h, c.p1.h, c.p2.h, c.p3.h})};
    top = std::min<int64_t>(top, r.top), bottom = std::max<int64_t>(bottom, r.bottom);
  }
  const int32_t rows = segments;
  const int64_t height = bottom - top + 1;
  auto row = [&](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>((v - top) * rows / height, 0, rows - 1));
  };
  heads.assign(static_cast<size_t>(rows), -1);
  next.clear();
  segmentOf.clear();
  for (int32_t k = 0; k < segments; ++k)
    for (int32_t y = row(reach[k].top); y <= row(reach[k].bottom); ++y) {
      next.push_back(heads[y]);
      segmentOf.push_back(k);
      heads[y] = static_cast<int32_t>(next.size() - 1);
    }
  mark.assign(static_cast<size_t>(segments), -1);
  for (int32_t i = 0; i < segments; ++i) {
    const BezierCurve a = Segment(p, i);
    const bool sa = IsCurveStraight(a);
    const FixedRect box = CurveBox(a);
    for (int32_t y = row(box.top); y <= row(box.bottom); ++y)
      for (int32_t e = heads[y]; e >= 0; e = next[e]) {
        const int32_t j = segmentOf[e];
        if (j <= i || mark[j] == i) continue;
        mark[j] = i;
        const FixedRect& r = reach[j];
        if (r.bottom < box.top || r.top > box.bottom || r.right < box.left || r.left > box.right) continue;
        if (meet(i, a, sa, j)) return true;
      }
  }
  return false;
}

bool BezierSelfIntersects(const FixedPoint* p, int32_t count, bool* decided) {
  *decided = true;
  if (count == 6) return false;
  int32_t segments = count / 3 - 1;
  auto straight = [&](int32_t k) { return IsCurveStraight(Segment(p, k)); };
  if (segments >= 2 && straight(0) && straight(segments - 1)) {
    BezierCurve first = Segment(p, 0), last = Segment(p, segments - 1);
    if (SegmentsAntiParallel(last.p0, last.p3, first.p0, first.p3)) return true;
  }
  // Whether the pair of segments i < j, the second not beyond the first's
  // box, makes the outline cross or fold back on itself.
  auto meet = [&](int32_t i, const BezierCurve& a, bool sa, int32_t j) {
    BezierCurve b = Segment(p, j);
    bool adjacent = j == i + 1 || (i == 0 && j == segments - 1);
    bool sb = straight(j);
    if (sa && sb) {
      FixedPoint at;
      int r = IntersectSegments(a.p0.v, a.p0.h, a.p3.v, a.p3.h, b.p0.v, b.p0.h, b.p3.v, b.p3.h, &at);
      if (r == 1 && !adjacent) return true;
      if (r == 2) {
        if (!adjacent) return true;
        bool firstLast = i == 0 && j == segments - 1;
        const FixedPoint& common = firstLast ? a.p0 : a.p3;
        const FixedPoint& farA = firstLast ? a.p3 : a.p0;
        const FixedPoint& farB = firstLast ? b.p0 : b.p3;
        if (FoldsBack(common, farA, farB)) return true;
      }
      return false;
    }
    if (sa != sb && FindCurveOverlap(a, nullptr, b, nullptr, nullptr, nullptr, nullptr, nullptr)) return true;
    int16_t crossings = 0;
    IntersectCurves(a, nullptr, b, nullptr, 1024 << 16, &crossings);
    if (crossings > 0) return true;
    if (!adjacent && CurveEndsMeet(a, b)) return true;
    return false;
  };
  if (segments > 32) {
    try {
      return FiledPairsMeet(p, segments, meet);
    } catch (const std::bad_alloc&) {
      // Out of memory for the rows: the plain scan below gives the same answer.
    }
  }
  for (int32_t i = 0; i < segments; ++i) {
    BezierCurve a = Segment(p, i);
    bool sa = straight(i);
    FixedRect box = CurveBox(a);
    for (int32_t j = i + 1; j < segments; ++j) {
      if (CurveLiesBeyond(Segment(p, j), box)) continue;
      if (meet(i, a, sa, j)) return true;
    }
  }
  return false;
}

// Self-crossing answers by the sub-path's points.
SubPathMemo& SelfCrossingMemo() {
  static SubPathMemo memo(2048, 1 << 18);
  return memo;
}

}  // namespace

bool SubPathSelfIntersects(SubPathRecord* sp) {
  if (sp->flags & kSubPathCrossingValid) return sp->flags & kSubPathSelfCrossing;
  bool decided = true;
  bool crosses = IsBezierSubPath(sp) ? BezierSelfIntersects(SubPathPoints(sp), sp->pointCount, &decided)
                                     : PolygonSelfIntersects(SubPathPoints(sp), sp->pointCount);
  if (decided) {
    sp->flags |= kSubPathCrossingValid;
    if (crosses)
      sp->flags |= kSubPathSelfCrossing;
    else
      sp->flags &= ~kSubPathSelfCrossing;
  }
  return crosses;
}

bool SubPathSelfIntersectsRemembered(SubPathRecord* sp) {
  if ((sp->flags & kSubPathCrossingValid) || !SubPathMemo::WorthKeeping(sp)) return SubPathSelfIntersects(sp);
  const uint64_t hash = SubPathMemo::Hash(sp);
  if (const bool* kept = SelfCrossingMemo().Find(hash, sp)) {
    sp->flags |= kSubPathCrossingValid;
    if (*kept)
      sp->flags |= kSubPathSelfCrossing;
    else
      sp->flags &= ~kSubPathSelfCrossing;
    return *kept;
  }
  const bool crosses = SubPathSelfIntersects(sp);
  // Only an answer the test decided is cached, and so kept.
  if (sp->flags & kSubPathCrossingValid) SelfCrossingMemo().Keep(hash, crosses, sp);
  return crosses;
}
