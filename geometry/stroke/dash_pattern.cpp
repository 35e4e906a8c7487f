#include "geometry/stroke/dash_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr Fixed kOne = 0x10000;
constexpr WideValue kWideOnePoint = WideValue{1} << 32;

WideValue WideDistance(const WidePoint& a, const WidePoint& b) {
  long double dv = static_cast<long double>(b.v) - a.v, dh = static_cast<long double>(b.h) - a.h;
  return static_cast<WideValue>(std::sqrt(dv * dv + dh * dh));
}

Fixed Upper(WideValue v) { return static_cast<Fixed>(v >> 32); }

// Length up to t from the Bernstein blend of the cumulative control-polygon
// lengths.
Fixed BlendedLength(Fixed d01, Fixed d012, Fixed total, Fixed t) {
  Fixed s = kOne - t;
  Fixed a = FixedMultiply(FixedMultiply(FixedMultiply(3 * d01, t), s), s);
  Fixed b = FixedMultiply(FixedMultiply(FixedMultiply(3 * d012, s), t), t);
  Fixed c = FixedMultiply(FixedMultiply(FixedMultiply(total, t), t), t);
  return a + b + c;
}

int16_t BeginPiece(PathBuilder* builder, int16_t remaining) {
  if (!builder) return -1;
  if (PathBuilderBeginSubPath(builder, remaining + 4) != 0) return -1;
  SubPathRecord* sp = reinterpret_cast<SubPathRecord*>(builder->current);
  sp->flags = kSubPathBezier;
  PathBuilderAddPoint(builder, {0, 0});
  return 0;
}

}  // namespace

namespace {

// The length of one wide cubic as the search measures it: the sum over its
// flat pieces.
WideValue FlatSumLength(const WidePoint* p) {
  WideValue length = 0;
  FindCurveParamAtLength(WideCurve{p[0], p[1], p[2], p[3]}, INT64_MAX, &length, 0, kOne);
  return length;
}

}  // namespace

Fixed FindCurveParamAtLength(const WideCurve& c, WideValue target, WideValue* accumulated, Fixed t0, Fixed t1) {
  WideValue d01 = WideDistance(c.p0, c.p1), d12 = WideDistance(c.p1, c.p2), d23 = WideDistance(c.p2, c.p3);
  WideValue polygon = d01 + d12 + d23, chord = WideDistance(c.p0, c.p3);
  if (polygon - chord >= kWideOnePoint) {
    WideCurve left, right;
    SplitWideCurveAtHalf(c, &left, &right);
    Fixed middle = static_cast<Fixed>((int64_t{t0} + t1) / 2);
    Fixed t = FindCurveParamAtLength(left, target, accumulated, t0, middle);
    if (t != -kOne) return t;
    return FindCurveParamAtLength(right, target, accumulated, middle, t1);
  }
  WideValue flat = polygon / 2 + chord / 2;
  if (*accumulated + flat <= target) {
    *accumulated += flat;
    return -kOne;
  }
  // A target already reached (the end of the piece before was taken for it)
  // lies at this piece's start.
  if (*accumulated >= target) return t0;
  Fixed r = Upper(target - *accumulated);
  Fixed a = Upper(d01), ab = Upper(d01 + d12), total = Upper(polygon);
  Fixed lo = 0, hi = kOne, t = -kOne, len = total;
  bool stepped = false;
  while (std::abs(len - r) > 6553) {
    if (hi - lo == 1) break;
    t = lo + (hi - lo) / 2;
    stepped = true;
    len = BlendedLength(a, ab, total, t);
    if (len > r)
      hi = t;
    else
      lo = t;
  }
  if (!stepped) {
    // Within 0.1 point of the end of a flat piece: reached at its end.
    *accumulated = target;
    return -kOne;
  }
  *accumulated += WideValue{len} << 32;
  return static_cast<Fixed>(t0 + (int64_t{t1} - t0) * t / kOne);
}

Fixed TakeLengthAlongCurves(Fixed length, WidePoint** cursor, int16_t* remaining, PathBuilder* builder) {
  if (BeginPiece(builder, *remaining) != 0) builder = nullptr;
  WideValue accumulated = 0, target = WideValue{length} << 32;
  WidePoint* at = *cursor;
  int16_t left = *remaining;
  Fixed found = -kOne;
  while (left > 3) {
    WideCurve c{at[0], at[1], at[2], at[3]};
    found = FindCurveParamAtLength(c, target, &accumulated, 0, kOne);
    if (found != -kOne) break;
    if (builder) {
      PathBuilderAddPoint(builder, NarrowWidePoint(at[0]));
      PathBuilderAddPoint(builder, NarrowWidePoint(at[1]));
      PathBuilderAddPoint(builder, NarrowWidePoint(at[2]));
    }
    at += 3;
    left = static_cast<int16_t>(left - 3);
  }
  if (accumulated < WideValue{65} << 32) {
    if (builder) PathBuilderForgetSubPath(builder);
    *cursor = at;
    *remaining = left;
    return 0;
  }
  if (left <= 3) {
    if (builder) PathBuilderAddPoint(builder, NarrowWidePoint(at[0]));
  } else {
    WideCurve c{at[0], at[1], at[2], at[3]}, l, r;
    SplitWideCurveAt(c, found, &l, &r);
    at[0] = r.p0, at[1] = r.p1, at[2] = r.p2, at[3] = r.p3;
    if (builder) {
      PathBuilderAddPoint(builder, NarrowWidePoint(l.p0));
      PathBuilderAddPoint(builder, NarrowWidePoint(l.p1));
      PathBuilderAddPoint(builder, NarrowWidePoint(l.p2));
      PathBuilderAddPoint(builder, NarrowWidePoint(l.p3));
    }
  }
  if (builder) PathBuilderAddPoint(builder, {0, 0});
  *cursor = at;
  *remaining = left;
  return Upper(accumulated);
}

void DashCurveChain(WidePoint* chain, int16_t count, const DashStyleRecord& record, Fixed width, int16_t firstIndex,
                    PathBuilder* builder, bool dropShortLastDash) {
  if (record.count < 1) return;
  int32_t index = firstIndex % record.count;
  WidePoint* cursor = chain;
  int16_t remaining = count;
  bool lastWasDash = false;
  Fixed walked = 0, nominal = 0;
  // Every walk stops within the search tolerance of its length. So that those
  // misses do not add up along a long line, each gap ends at the absolute
  // distance from the chain's start where the next dash belongs; a dash keeps
  // its own length, so that the shortest dashes are never squeezed away.
  // Where the walk stands is the chain's length less what is left of it, so
  // that no walk's own estimate of its length is summed either. These lengths
  // keep 16 bits below a unit, enough room for any chain.
  const int32_t cubics = (count - 1) / 3;
  std::vector<int64_t> after(static_cast<size_t>(std::max(cubics, 0)) + 1, 0);  // the cubics from k on
  for (int32_t k = cubics - 1; k >= 0; --k) after[k] = after[k + 1] + (FlatSumLength(chain + 3 * k) >> 16);
  auto position = [&] {
    if (remaining <= 3) return after[0];
    int32_t k = static_cast<int32_t>((cursor - chain) / 3);
    return after[0] - (FlatSumLength(cursor) >> 16) - after[k + 1];
  };
  int64_t goal = 0;
  auto advance = [&] { index = (index + 1) % record.count; };
  while (remaining > 3) {
    if (index % 2 == 0) {
      nominal = GetDashSegmentLength(record, index, width);
      walked = TakeLengthAlongCurves(nominal, &cursor, &remaining, builder);
      goal += int64_t{nominal} << 16;
      advance();
      lastWasDash = true;
      if (index % 2 == 0) continue;
    }
    if (remaining > 3) {
      goal += int64_t{GetDashSegmentLength(record, index, width)} << 16;
      const int64_t gap = std::min<int64_t>((goal - position()) >> 16, INT32_MAX);
      if (gap >= 65) TakeLengthAlongCurves(static_cast<Fixed>(gap), &cursor, &remaining, nullptr);
      advance();
      lastWasDash = false;
    }
  }
  if (lastWasDash && dropShortLastDash && walked != 0 && nominal / 8 > walked && builder) {
    // A final dash shorter than an eighth of its length is not drawn.
    PathBuilderForgetSubPath(builder);
  }
}

void DashSubPath(Handle path, int16_t subPath, Fixed width, const DashStyleRecord& record, PathBuilder* builder) {
  if (record.count <= 1) {
    Handle destination = builder->path;
    PathBuilderFinish(builder);
    PathAppendSubPathCopy(destination, path, subPath);
    for (int16_t i = 0; i < PathData(destination)->subPathCount; ++i) InvalidatePathCache(destination, i);
    PathBuilderAttach(builder, destination);
    return;
  }
  SubPathRecord* sp = PathSubPath(path, subPath);
  if (!sp) return;
  WidePoint* chain = nullptr;
  int16_t count = 0;
  if (IsBezierSubPath(sp)) {
    count = WidenSubPathPoints(path, subPath, &chain);
    if (count <= 0) {
      // Too short to walk: the widening may still have handed back an empty block.
      if (chain) FreePointer(chain);
      return;
    }
  } else {
    // Straight edges as cubics whose controls sit on their anchors.
    int32_t n = sp->pointCount;
    if (n < 2 || 3 * (n - 1) + 1 > 32000) return;
    count = static_cast<int16_t>(3 * (n - 1) + 1);
    chain = static_cast<WidePoint*>(AllocatePointer(16 * count));
    if (!chain) return;
    const FixedPoint* p = SubPathPoints(sp);
    for (int32_t i = 0; i < n; ++i) {
      WidenPoint(&chain[3 * i], p[i].v, p[i].h);
      if (i + 1 < n) {
        chain[3 * i + 1] = chain[3 * i];
        WidenPoint(&chain[3 * i + 2], p[i + 1].v, p[i + 1].h);
      }
    }
  }
  DashCurveChain(chain, count, record, width == 0 ? 0x4000 : width, 0, builder, false);
  FreePointer(chain);
}

Fixed GetArcControlPercent(Fixed s) {
  Fixed r = FixedMultiply(797698, s) - 290102;
  r = FixedMultiply(r, s) + 229559;
  r = FixedMultiply(r, s) + 2156612;
  return FixedMultiply(r, s) + 852;
}
