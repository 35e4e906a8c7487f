#include "geometry/stroke/curve_offset.h"

#include <cstdlib>
#include <cstring>

#include "geometry/curves/curve_intersection.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_record.h"
#include "geometry/stroke/dash_pattern.h"

namespace {

constexpr Fixed kNear = 64;

bool Near64(const FixedPoint& a, const FixedPoint& b) {
  return std::abs(int64_t{a.v} - b.v) <= kNear && std::abs(int64_t{a.h} - b.h) <= kNear;
}

FixedPoint Sub(const FixedPoint& a, const FixedPoint& b) { return {WrapSubtract(a.v, b.v), WrapSubtract(a.h, b.h)}; }
FixedPoint Add(const FixedPoint& a, const FixedPoint& b) { return {WrapAdd(a.v, b.v), WrapAdd(a.h, b.h)}; }

// The point moved by d to the left of travel, given a vector that points
// backwards along the travel (as the end directions here do).
FixedPoint OffsetAlongBackward(const FixedPoint& p, const FixedPoint& back, Fixed length, Fixed d) {
  return {WrapAdd(p.v, MulDivSaturated(d, back.h, length)), WrapAdd(p.h, -MulDivSaturated(d, back.v, length))};
}

Fixed Saturate128(__int128 value, bool* saturated) {
  if (value >= kFixedMax) {
    *saturated = true;
    return kFixedMax;
  }
  if (value <= kFixedMin) {
    *saturated = true;
    return kFixedMin;
  }
  return static_cast<Fixed>(value);
}

int64_t Dot(const FixedPoint& a, const FixedPoint& b) { return int64_t{a.v} * b.v + int64_t{a.h} * b.h; }

// The offset control points of step 4; false when the interpolation
// overflows and the cubic must be split.
bool PlaceOffsetControls(const BezierCurve& c, Fixed d, const FixedPoint& s, Fixed ls, const FixedPoint& e, Fixed le,
                         int64_t k, const FixedPoint& chord, Fixed chordLength, BezierCurve* o) {
  Fixed cs = FixedDivide(MulDivSaturated(s.h, chord.h, ls) + MulDivSaturated(s.v, chord.v, ls), chordLength);
  Fixed ce = FixedDivide(MulDivSaturated(e.h, chord.h, le) + MulDivSaturated(e.v, chord.v, le), chordLength);
  if (cs <= 64536 || ce <= 64536) {
    // Midpoint interpolation: the offset passes through the offset of the
    // source's midpoint at t = 1/2.
    auto mid = [](int64_t a0, int64_t a1, int64_t a2, int64_t a3) {
      return ((3 * (a1 + a2)) >> 3) + ((a0 + a3) >> 3);
    };
    auto tangent = [](int64_t a0, int64_t a1, int64_t a2, int64_t a3) {
      return (a1 - a0) + ((2 * (a2 - 2 * a1 + a0)) >> 1) + ((3 * (a1 - a2) + a3 - a0) >> 2);
    };
    int64_t mv = mid(c.p0.v, c.p1.v, c.p2.v, c.p3.v), mh = mid(c.p0.h, c.p1.h, c.p2.h, c.p3.h);
    int64_t tv = tangent(c.p0.v, c.p1.v, c.p2.v, c.p3.v), th = tangent(c.p0.h, c.p1.h, c.p2.h, c.p3.h);
    bool saturated = false;
    Fixed tvf = Saturate128(tv, &saturated), thf = Saturate128(th, &saturated);
    if (saturated) return false;
    Fixed lt = ComputeVectorLength(thf, tvf);
    if (lt == 0) return false;
    int64_t mov = mv - MulDivSaturated(d, thf, lt), moh = mh + MulDivSaturated(d, tvf, lt);
    __int128 rv = 4 * (__int128{2} * mov - o->p0.v - o->p3.v);
    __int128 rh = 4 * (__int128{2} * moh - o->p0.h - o->p3.h);
    __int128 aNum = __int128{e.h} * rv - __int128{e.v} * rh;  // a = aNum / k
    __int128 bNum = __int128{s.h} * rv - __int128{s.v} * rh;  // b = bNum / k
    o->p1 = {Saturate128(o->p0.v - __int128{s.v} * aNum / k, &saturated),
             Saturate128(o->p0.h - __int128{s.h} * aNum / k, &saturated)};
    o->p2 = {Saturate128(o->p3.v + __int128{e.v} * bNum / k, &saturated),
             Saturate128(o->p3.h + __int128{e.h} * bNum / k, &saturated)};
    return !saturated;
  }
  Fixed g = FixedDivide(MulDivSaturated(s.h, e.v, ls) - MulDivSaturated(s.v, e.h, ls), le);
  if (std::abs(g) < 6553) {
    // Nearly parallel ends: the control legs scale with the chord.
    Fixed lo = ComputePointDistance(o->p0, o->p3);
    o->p1 = ls < kNear ? o->p0
                       : FixedPoint{o->p0.v - MulDivSaturated(s.v, lo, chordLength),
                                    o->p0.h - MulDivSaturated(s.h, lo, chordLength)};
    o->p2 = le < kNear ? o->p3
                       : FixedPoint{o->p3.v + MulDivSaturated(e.v, lo, chordLength),
                                    o->p3.h + MulDivSaturated(e.h, lo, chordLength)};
  } else {
    // An arc-like estimate of the control length.
    Fixed f = FixedMultiply(g, (19 * g + 0x1E0000) / 100);
    Fixed kk = FixedMultiply(d + FixedDivide(chordLength, g), f);
    o->p1 = {o->p0.v - MulDivSaturated(kk, s.v, ls), o->p0.h - MulDivSaturated(kk, s.h, ls)};
    o->p2 = {o->p3.v + MulDivSaturated(kk, e.v, le), o->p3.h + MulDivSaturated(kk, e.h, le)};
  }
  return true;
}

// A control point must not turn the offset back against its source: when
// exactly one end is reversed and the chord confirms it, reflect that control
// through its anchor.
void RepairReversedControls(const FixedPoint& s, const FixedPoint& e, BezierCurve* o) {
  bool firstOnAnchor = Near64(o->p1, o->p0);
  FixedPoint dA = Sub(o->p0, firstOnAnchor ? o->p2 : o->p1);
  FixedPoint dB = Sub(!firstOnAnchor && Near64(o->p2, o->p3) ? o->p1 : o->p2, o->p3);
  bool q1 = Dot(s, dA) < 0, q2 = Dot(e, dB) < 0;
  if (q1 == q2) return;
  FixedPoint c = Sub(o->p0, o->p3);
  bool y1 = Dot(c, dA) < 0, y2 = Dot(c, dB) < 0;
  if (y1 == y2) return;
  if (y1)
    o->p1 = Add(o->p0, dA);
  else
    o->p2 = Sub(o->p3, dB);
}

FixedPoint* WriteCurve(FixedPoint* out, const BezierCurve& c) {
  out[0] = c.p0;
  out[1] = c.p1;
  out[2] = c.p2;
  out[3] = c.p3;
  return out + 4;
}

}  // namespace

bool IsStraightCubic(const BezierCurve& c) { return Near64(c.p1, c.p0) && Near64(c.p2, c.p3); }

int16_t CapOffsetDepth(int16_t depth, int32_t capacity) {
  if (depth < 0) depth = 0;
  while (depth > 0 && OffsetPointsNeeded(depth) > capacity) --depth;
  return depth;
}

Fixed GetOffsetDeviationAt(const BezierCurve& a, const BezierCurve& b, Fixed d, Fixed t) {
  Fixed u = kFixedOne - t;
  Fixed w0 = FixedMultiply(FixedMultiply(u, u), u);
  Fixed w1 = 3 * FixedMultiply(FixedMultiply(t, u), u);
  Fixed w2 = 3 * FixedMultiply(FixedMultiply(t, t), u);
  Fixed w3 = FixedMultiply(FixedMultiply(t, t), t);
  auto at = [&](const BezierCurve& c) {
    return FixedPoint{FixedMultiply(w0, c.p0.v) + FixedMultiply(w1, c.p1.v) + FixedMultiply(w2, c.p2.v) +
                          FixedMultiply(w3, c.p3.v),
                      FixedMultiply(w0, c.p0.h) + FixedMultiply(w1, c.p1.h) + FixedMultiply(w2, c.p2.h) +
                          FixedMultiply(w3, c.p3.h)};
  };
  return std::abs(ComputePointDistance(at(a), at(b)) - d);
}

Fixed MeasureOffsetError(const BezierCurve& curve, const BezierCurve& offset, Fixed d) {
  static constexpr int kPercents[] = {5, 15, 33, 66, 85, 95};
  Fixed last = 0;
  for (int percent : kPercents) {
    last = GetOffsetDeviationAt(curve, offset, d, percent * 65536 / 100);
    if (last > kOffsetTolerance) return last;
  }
  Fixed params[4];
  int n = FindCurveExtremaParams(offset.p0.h, offset.p1.h, offset.p2.h, offset.p3.h, &params[0], &params[1]);
  n += FindCurveExtremaParams(offset.p0.v, offset.p1.v, offset.p2.v, offset.p3.v, &params[n], &params[n + 1]);
  for (int i = 0; i < n; ++i) {
    last = GetOffsetDeviationAt(curve, offset, d, params[i]);
    if (last > kOffsetTolerance) return last;
  }
  return last;
}

FixedPoint* OffsetBezierCurve(const BezierCurve& c, Fixed d, FixedPoint* out, int16_t depth) {
  FixedPoint chord = Sub(c.p0, c.p3);
  Fixed chordLength = ComputeVectorLength(chord.h, chord.v);
  if (depth <= 0 || IsCurveStraight(c)) {
    FixedPoint move = OffsetAlongBackward({0, 0}, chord, chordLength, d);
    return WriteCurve(out, {Add(c.p0, move), Add(c.p1, move), Add(c.p2, move), Add(c.p3, move)});
  }
  FixedPoint s, e;
  if (Near64(c.p1, c.p0)) {
    s = Sub(c.p0, c.p2);
    e = Sub(c.p2, c.p3);
  } else if (Near64(c.p2, c.p3)) {
    s = Sub(c.p0, c.p1);
    e = Sub(c.p1, c.p3);
  } else {
    s = Sub(c.p0, c.p1);
    e = Sub(c.p2, c.p3);
  }
  Fixed ls = ComputeVectorLength(s.h, s.v), le = ComputeVectorLength(e.h, e.v);
  int64_t k = 3 * (int64_t{s.h} * e.v - int64_t{s.v} * e.h);
  if (std::llabs(k) >= 0x30000 && ls != 0 && le != 0 && chordLength != 0) {
    BezierCurve o{};
    o.p0 = OffsetAlongBackward(c.p0, s, ls, d);
    o.p3 = OffsetAlongBackward(c.p3, e, le, d);
    if (PlaceOffsetControls(c, d, s, ls, e, le, k, chord, chordLength, &o)) {
      if (Near64(c.p1, c.p0)) o.p1 = o.p0;
      if (Near64(c.p2, c.p3)) o.p2 = o.p3;
      RepairReversedControls(s, e, &o);
      if (MeasureOffsetError(c, o, d) <= kOffsetTolerance) return WriteCurve(out, o);
    }
  }
  // Split and weld the halves' offsets at the midpoint of their meeting ends,
  // keeping both tangents.
  BezierCurve left, right;
  SplitCurveAtHalf(c, &left, &right);
  FixedPoint* second = OffsetBezierCurve(left, d, out, static_cast<int16_t>(depth - 1));
  FixedPoint* end = OffsetBezierCurve(right, d, second, static_cast<int16_t>(depth - 1));
  FixedPoint& meetEnd = second[-1];
  FixedPoint half = {(second[0].v - meetEnd.v) >> 1, (second[0].h - meetEnd.h) >> 1};
  second[-2] = Add(second[-2], half);
  meetEnd = Add(meetEnd, half);
  second[1] = Sub(second[1], half);
  std::memmove(second, second + 1, static_cast<size_t>(end - second - 1) * sizeof(FixedPoint));
  return end - 1;
}

void TidyCurveControls(BezierCurve* c) {
  bool near1 = Near64(c->p1, c->p0), near2 = Near64(c->p2, c->p3);
  if (near1 && near2) return;
  FixedPoint t0 = GetCurveTangentAt(*c, 0), t1 = GetCurveTangentAt(*c, kFixedOne);
  Fixed l1 = ComputePointDistance(c->p1, c->p0), l2 = ComputePointDistance(c->p2, c->p3);
  FixedPoint chord = Sub(c->p3, c->p0);
  Fixed length = ComputeVectorLength(chord.h, chord.v);
  if (length == 0) return;
  FixedPoint u = {FixedDivide(chord.v, length), FixedDivide(chord.h, length)};
  Fixed dot0 = FixedMultiply(t0.h, u.h) + FixedMultiply(t0.v, u.v);
  Fixed dot1 = FixedMultiply(t1.h, u.h) + FixedMultiply(t1.v, u.v);
  auto backwards = [&](Fixed l, Fixed dot) {
    return (l < 6000 && dot < -64536) || (dot < 0 && length >= 65 && FixedDivide(l, length) < 1000);
  };
  if (backwards(l1, dot0)) c->p1 = c->p0;
  if (backwards(l2, dot1)) c->p2 = c->p3;
}

FixedPoint* BuildRoundArc(FixedPoint* out, const FixedPoint& centre, const FixedPoint& a, const FixedPoint& b) {
  Fixed r = ComputePointDistance(a, centre);
  if (r == 0) {
    out[0] = out[1] = a;
    out[2] = out[3] = b;
    return out + 4;
  }
  FixedPoint ua = {FixedDivide(a.v - centre.v, r), FixedDivide(a.h - centre.h, r)};
  FixedPoint ub = {FixedDivide(b.v - centre.v, r), FixedDivide(b.h - centre.h, r)};
  Fixed cosine = FixedMultiply(ua.h, ub.h) + FixedMultiply(ua.v, ub.v);
  Fixed sine = FixedMultiply(ua.h, ub.v) - FixedMultiply(ua.v, ub.h);
  if (cosine < -16) {
    // Beyond a right angle: halve the arc through the point across the chord.
    FixedPoint chord = Sub(b, a);
    Fixed l = ComputeVectorLength(chord.h, chord.v);
    FixedPoint m = {centre.v - MulDivSaturated(chord.h, r, l), centre.h + MulDivSaturated(chord.v, r, l)};
    FixedPoint* next = BuildRoundArc(out, centre, a, m);
    return BuildRoundArc(next - 1, centre, m, b);
  }
  auto cubic = [](FixedPoint* o, const FixedPoint& f, const FixedPoint& uf, const FixedPoint& g,
                  const FixedPoint& ug, Fixed k) {
    o[0] = f;
    o[1] = {f.v + FixedMultiply(k, uf.h), f.h - FixedMultiply(k, uf.v)};
    o[2] = {g.v - FixedMultiply(k, ug.h), g.h + FixedMultiply(k, ug.v)};
    o[3] = g;
  };
  if (cosine > 46341) {
    Fixed k = MulDivSaturated(r, GetArcControlPercent(std::abs(sine)), IntToFixed(100));
    if (sine < 0) k = -k;
    cubic(out, a, ua, b, ub, k);
    return out + 4;
  }
  FixedPoint w;
  Fixed k;
  if (std::abs(cosine) < 16) {
    w = {FixedDivide(ua.v + ub.v, 92682), FixedDivide(ua.h + ub.h, 92682)};
    k = FixedDivide(r, 247112);
  } else {
    Fixed lw = ComputeVectorLength(ua.h + ub.h, ua.v + ub.v);
    w = {FixedDivide(ua.v + ub.v, lw), FixedDivide(ua.h + ub.h, lw)};
    k = MulDivSaturated(r, GetArcControlPercent(std::abs(FixedMultiply(w.h, ub.v) - FixedMultiply(w.v, ub.h))),
                        IntToFixed(100));
  }
  if (sine < 0) k = -k;
  FixedPoint m = {centre.v + FixedMultiply(r, w.v), centre.h + FixedMultiply(r, w.h)};
  cubic(out, a, ua, m, w, k);
  cubic(out + 3, m, w, b, ub, k);
  return out + 7;
}

bool GetCurveEndDirectionPoint(const BezierCurve& c, bool atStart, FixedPoint* out) {
  const FixedPoint& end = atStart ? c.p0 : c.p3;
  const FixedPoint* order[3] = {&c.p1, &c.p2, &c.p3};
  if (!atStart) {
    order[0] = &c.p2;
    order[1] = &c.p1;
    order[2] = &c.p0;
  }
  for (const FixedPoint* p : order)
    if (!Near64(*p, end)) {
      if (out) *out = *p;
      return true;
    }
  return false;
}

int16_t JoinOffsetCurves(const BezierCurve& a, const BezierCurve& b, bool aStraight, bool bStraight, Fixed d,
                         int16_t join, const FixedPoint* closeTo, FixedPoint* out) {
  const FixedPoint corner = a.p3;
  FixedPoint ta = a.p0, tb = b.p3;
  if (!aStraight && !GetCurveEndDirectionPoint(a, false, &ta)) ta = a.p0;
  if (!bStraight && !GetCurveEndDirectionPoint(b, true, &tb)) tb = b.p3;
  FixedPoint u = Sub(corner, ta), w = Sub(corner, tb);
  int64_t cross = int64_t{w.v} * u.h - int64_t{w.h} * u.v;
  int64_t dot = int64_t{u.h} * w.h + int64_t{u.v} * w.v;
  if (cross == 0 && dot < 0) return kJoinStraightOn;
  Fixed lu = ComputeVectorLength(u.h, u.v), lw = ComputeVectorLength(w.h, w.v);
  if (lu == 0 || lw == 0) return kJoinStraightOn;
  FixedPoint uu = {FixedDivide(u.v, lu), FixedDivide(u.h, lu)};
  FixedPoint ww = {FixedDivide(w.v, lw), FixedDivide(w.h, lw)};
  if (std::abs(uu.h + ww.h) <= 16 && std::abs(uu.v + ww.v) <= 16) return kJoinStraightOn;
  Fixed sine = FixedMultiply(uu.h, ww.v) - FixedMultiply(uu.v, ww.h);
  if (std::abs(sine) <= 9121 && dot < 0) return kJoinStraightOn;
  if (cross > 0) return kJoinInnerCorner;
  // u points forward into the corner, w backward out of it.
  auto offsetForward = [&](const FixedPoint& p) {
    return FixedPoint{p.v - MulDivSaturated(d, u.h, lu), p.h + MulDivSaturated(d, u.v, lu)};
  };
  auto offsetBackward = [&](const FixedPoint& p) {
    return FixedPoint{p.v + MulDivSaturated(d, w.h, lw), p.h - MulDivSaturated(d, w.v, lw)};
  };
  FixedPoint ea = offsetForward(corner), sb = offsetBackward(corner);
  int16_t count = 0;
  switch (join) {
    case kJoinBevel:
      out[0] = out[1] = ea;
      out[2] = out[3] = sb;
      count = 4;
      break;
    case kJoinRound:
      count = static_cast<int16_t>(BuildRoundArc(out, corner, ea, sb) - out);
      break;
    case kJoinMiter:
    case kJoinTightMiter: {
      Fixed limit = join == kJoinMiter ? 16255 : 46341;
      if (std::abs(sine) > limit || dot < 0) {
        FixedPoint m = IntersectLines(offsetForward(ta), ea, offsetBackward(tb), sb);
        constexpr Fixed kFar = 30000 * 65536;
        if (IsNoPoint(m) || std::abs(int64_t{m.v}) > kFar || std::abs(int64_t{m.h}) > kFar)
          return kJoinInnerCorner;
        out[0] = out[1] = ea;
        out[2] = out[3] = out[4] = m;
        out[5] = out[6] = sb;
        count = 7;
      } else {
        // Nearly turning back: cut the miter off across the bisector.
        Fixed lb = ComputeVectorLength(uu.h + ww.h, uu.v + ww.v);
        FixedPoint bis = {FixedDivide(uu.v + ww.v, lb), FixedDivide(uu.h + ww.h, lb)};
        Fixed s = FixedMultiply(bis.h, uu.v) - FixedMultiply(bis.v, uu.h);
        Fixed c = FixedMultiply(bis.h, uu.h) + FixedMultiply(bis.v, uu.v);
        Fixed k = join == kJoinMiter ? IntToFixed(8) : 171254;
        Fixed m = FixedMultiply(
            d, FixedMultiply(k, c) - FixedDivide(FixedMultiply(kFixedOne - FixedMultiply(k, s), s), c));
        FixedPoint pa = {ea.v + FixedMultiply(m, uu.v), ea.h + FixedMultiply(m, uu.h)};
        FixedPoint pb = {sb.v + FixedMultiply(m, ww.v), sb.h + FixedMultiply(m, ww.h)};
        out[0] = out[1] = ea;
        out[2] = out[3] = out[4] = pa;
        out[5] = out[6] = out[7] = pb;
        out[8] = out[9] = sb;
        count = 10;
      }
      break;
    }
    default:
      return kJoinStraightOn;
  }
  if (closeTo && (closeTo->v != sb.v || closeTo->h != sb.h)) {
    FixedPoint shift = Sub(*closeTo, sb);
    out[count - 1] = Add(out[count - 1], shift);
    out[count - 2] = Add(out[count - 2], shift);
  }
  return count;
}

int16_t AddSquareDot(Fixed v, Fixed h, Fixed half, Handle destination) {
  // Built in a temporary path and copied over whole, so that running out of
  // memory part way leaves the destination as it was.
  Handle square = NewEmptyPath();
  if (!square) return -1;
  int16_t result = -1;
  int16_t index = PathAddSubPath(square, kSubPathRectangle | kSubPathOutermost | kSubPathBezier);
  if (index >= 0) {
    const FixedPoint corners[5] = {
        {v + half, h - half}, {v - half, h - half}, {v - half, h + half}, {v + half, h + half}, {v + half, h - half}};
    bool complete = true;
    for (const FixedPoint& p : corners)
      if (PathInsertPoint(square, index, -1, 0, p.v, p.h, p.v, p.h, p.v, p.h) < 0) {
        complete = false;
        break;
      }
    if (complete) result = PathAppendSubPathCopy(destination, square, index);
  }
  FreeHandle(square);
  return result == 0 ? 0 : -1;
}

int16_t AddRoundDot(Fixed v, Fixed h, Fixed radius, Handle destination) {
  const FixedPoint centre = {v, h};
  const FixedPoint ends[5] = {{v + radius, h}, {v, h - radius}, {v - radius, h}, {v, h + radius}, {v + radius, h}};
  FixedPoint stored[27];
  FixedPoint* chain = stored + 1;
  FixedPoint* at = chain;
  for (int i = 0; i < 4; ++i) at = BuildRoundArc(at, centre, ends[i], ends[i + 1]) - 1;
  int32_t n = static_cast<int32_t>(at - chain) + 1;
  if (n != 25) return -1;
  // The closing anchor's neighbours are the outer controls.
  stored[0] = chain[n - 2];
  stored[26] = chain[1];
  // Built in a temporary path and copied over whole, as the square is.
  constexpr uint16_t kCircleFlags = kSubPathOutermost | kSubPathBezier | kSubPathClassValid | kSubPathCrossingValid;
  Handle circle = NewEmptyPath();
  if (!circle) return -1;
  int16_t result = PathAddSubPathWithPoints(circle, stored, 27, 27, 0, kCircleFlags);
  if (result == 0) result = PathAppendSubPathCopy(destination, circle, 0);
  FreeHandle(circle);
  return result == 0 ? 0 : -1;
}

bool GetWideSegment(Handle path, int16_t subPath, int16_t index, bool fromEnd, WideCurve* out) {
  SubPathRecord* sp = PathSubPath(path, subPath);
  if (!sp || !IsBezierSubPath(sp)) return false;
  const int32_t cubics = SubPathAnchorCount(sp) - 1;
  if (index < 0 || index >= cubics) return false;
  const int32_t k = fromEnd ? cubics - 1 - index : index;
  const FixedPoint* p = SubPathPoints(sp) + 1 + 3 * k;
  WidePoint* w[4] = {&out->p0, &out->p1, &out->p2, &out->p3};
  for (int i = 0; i < 4; ++i) {
    const FixedPoint& q = p[fromEnd ? 3 - i : i];
    WidenPoint(w[i], q.v, q.h);
  }
  return true;
}

void SplitOffWideCurveStart(WideCurve* curve, Fixed t, BezierCurve* out) {
  WideCurve left, right;
  SplitWideCurveAtCoarse(*curve, t, &left, &right);
  *out = {NarrowWidePoint(left.p0), NarrowWidePoint(left.p1), NarrowWidePoint(left.p2), NarrowWidePoint(left.p3)};
  *curve = right;
}

int16_t TrimRunsAtCrossing(FixedPoint* runA, FixedPoint* runB, int16_t countA, int16_t countB, bool* found,
                           int16_t* newCountA, int16_t* remainingB) {
  *found = false;
  const int a = countA / 3, b = countB / 3;
  if (a < 1 || b < 1) return 0;
  int i = 0, j = 0;
  for (;;) {
    BezierCurve ca, cb;
    std::memcpy(&ca, runA + 3 * i, sizeof ca);
    std::memcpy(&cb, runB + 3 * j, sizeof cb);
    FixedRect boundsA, boundsB;
    GetControlPolygonBounds(ca, &boundsA);
    GetControlPolygonBounds(cb, &boundsB);
    int16_t crossings = 0;
    int16_t error = IntersectCurves(ca, &boundsA, cb, &boundsB, IntToFixed(1024), &crossings);
    if (error) return error;
    if (crossings == 1) {
      const CurveIntersectionResults& r = CurveIntersectionBuffers();
      std::memcpy(runA + 3 * i, r.piecesA, 4 * sizeof(FixedPoint));
      std::memcpy(runB + 3 * j, r.piecesB + 3, 4 * sizeof(FixedPoint));
      *found = true;
      *newCountA = static_cast<int16_t>(3 * i + 4);
      *remainingB = static_cast<int16_t>(3 * (b - j) + 1);
      return 0;
    }
    if (i < a - 1)
      ++i;
    else if (j < b - 1)
      ++j;
    else
      return 0;
  }
}
