#include "geometry/stroke/dash_pattern.h"

#include <cmath>
#include <cstdlib>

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
  if (accumulated < 65LL << 16) {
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
  auto advance = [&] { index = (index + 1) % record.count; };
  while (remaining > 3) {
    if (index % 2 == 0) {
      nominal = GetDashSegmentLength(record, index, width);
      walked = TakeLengthAlongCurves(nominal, &cursor, &remaining, builder);
      advance();
      lastWasDash = true;
      if (index % 2 == 0) continue;
    }
    if (remaining > 3) {
      TakeLengthAlongCurves(GetDashSegmentLength(record, index, width), &cursor, &remaining, nullptr);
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
    if (count <= 0) return;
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
