#include "geometry/stroke/stroke_style.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/curves/bezier.h"
#include "geometry/geometry_work.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/lines/line_arrowheads.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_segments.h"
#include "geometry/stroke/curve_offset.h"
#include "geometry/stroke/dash_pattern.h"
#include "geometry/stroke/offset_run.h"
#include "geometry/stroke/stroke_outline.h"
#include "geometry/stroke/stroke_internal.h"

using namespace stroke_internal;

namespace {

constexpr Fixed kOne = kFixedOne;

bool NormalisationOn() { return !(GeometryFlags() & kGeometrySuspendNormalize); }

// Where an arc length falls on a chain of cubics: the cubic and its parameter.
struct ChainCut {
  int cubic;
  Fixed t;
};

ChainCut CutAtLength(const std::vector<FixedPoint>& chain, Fixed length) {
  const int cubics = static_cast<int>(chain.size() - 1) / 3;
  if (length <= 0) return {0, 0};
  WideValue accumulated = 0, target = WideValue{length} << 32;
  for (int c = 0; c < cubics; ++c) {
    WideCurve w;
    WidenPoint(&w.p0, chain[3 * c].v, chain[3 * c].h);
    WidenPoint(&w.p1, chain[3 * c + 1].v, chain[3 * c + 1].h);
    WidenPoint(&w.p2, chain[3 * c + 2].v, chain[3 * c + 2].h);
    WidenPoint(&w.p3, chain[3 * c + 3].v, chain[3 * c + 3].h);
    Fixed t = FindCurveParamAtLength(w, target, &accumulated, 0, kOne);
    if (t != -kOne) return {c, t};
  }
  return {cubics - 1, kOne};
}

// The cubics of the chain between two arc lengths (from ≤ to), 3k + 1 points.
std::vector<FixedPoint> ChainStretch(const std::vector<FixedPoint>& chain, Fixed from, Fixed to) {
  ChainCut a = CutAtLength(chain, from), b = CutAtLength(chain, to);
  std::vector<FixedPoint> out;
  if (b.cubic < a.cubic || (b.cubic == a.cubic && b.t < a.t)) b = a;
  if (a.cubic == b.cubic) {
    BezierCurve piece;
    GetSubCurve(CubicAt(&chain[3 * a.cubic]), a.t, b.t, &piece);
    out = {piece.p0, piece.p1, piece.p2, piece.p3};
    return out;
  }
  BezierCurve left, right;
  SplitCurveAt(CubicAt(&chain[3 * a.cubic]), a.t, &left, &right);
  out = {right.p0, right.p1, right.p2, right.p3};
  for (int c = a.cubic + 1; c < b.cubic; ++c) out.insert(out.end(), &chain[3 * c + 1], &chain[3 * c + 4]);
  SplitCurveAt(CubicAt(&chain[3 * b.cubic]), b.t, &left, &right);
  out.insert(out.end(), {left.p1, left.p2, left.p3});
  return out;
}

// A stretch that may run across the start of a closed chain of total length.
std::vector<FixedPoint> WrappedStretch(const std::vector<FixedPoint>& chain, Fixed total, Fixed from, Fixed to) {
  if (from >= 0 && to <= total) return ChainStretch(chain, from, to);
  std::vector<FixedPoint> first = ChainStretch(chain, from < 0 ? from + total : from, total);
  std::vector<FixedPoint> second = ChainStretch(chain, 0, to > total ? to - total : to);
  first.insert(first.end(), second.begin() + 1, second.end());
  return first;
}

// Appends an open Bezier sub-path of the chain (its ends their own outer controls).
int16_t AppendOpenChain(PathBuilder* b, const std::vector<FixedPoint>& chain) {
  if (chain.size() < 4) return 0;
  int16_t error = PathBuilderBeginSubPath(b, static_cast<int32_t>(chain.size()) + 2);
  if (error) return error;
  reinterpret_cast<SubPathRecord*>(b->current)->flags = kSubPathBezier;
  error = PathBuilderAddPoint(b, chain.front());
  if (!error) error = PathBuilderAppendPoints(b, chain.data(), static_cast<int32_t>(chain.size()));
  if (!error) error = PathBuilderAddPoint(b, chain.back());
  if (error) PathBuilderForgetSubPath(b);
  return error;
}

// The end anchor of an open chain moved by distance along its end tangent,
// into the line.
FixedPoint StepIntoLine(const std::vector<FixedPoint>& chain, bool atStart, Fixed distance) {
  const BezierCurve c = CubicAt(&chain[atStart ? 0 : chain.size() - 4]);
  const FixedPoint end = atStart ? c.p0 : c.p3;
  FixedPoint tangent;
  if (!GetCurveEndDirectionPoint(c, atStart, &tangent)) return end;
  const FixedPoint u = Sub(tangent, end);
  const Fixed length = ComputeVectorLength(u.h, u.v);
  if (length <= 0) return end;
  return Add(end, {MulDivSaturated(u.v, distance, length), MulDivSaturated(u.h, distance, length)});
}

std::vector<WidePoint> Widened(const std::vector<FixedPoint>& chain) {
  std::vector<WidePoint> wide(chain.size());
  for (size_t i = 0; i < chain.size(); ++i) WidenPoint(&wide[i], chain[i].v, chain[i].h);
  return wide;
}

}  // namespace

int16_t ConvertSubPathToBezier(Handle path, int16_t subPath, Handle destination) {
  SubPathRecord* sp = PathSubPath(path, subPath);
  if (!sp || !destination) return -1;
  const uint16_t flags = static_cast<uint16_t>((sp->flags & ~kSubPathHasFlags) | kSubPathBezier);
  const FixedRect bounds = sp->bounds;
  std::vector<FixedPoint> triples;
  const FixedPoint* p = SubPathPoints(sp);
  for (int32_t i = 0; i < sp->pointCount; ++i) triples.insert(triples.end(), 3, p[i]);
  if (triples.size() > 0x7FFF) return kMemoryFull;
  const PathRecord header = *PathData(path);
  MakePathEmpty(destination);
  PathRecord* record = PathData(destination);
  record->flags = header.flags;
  record->bounds = header.bounds;
  int16_t n = static_cast<int16_t>(triples.size());
  if (PathAddSubPathWithPoints(destination, triples.data(), n, n, 0, flags) != 0) return MemoryErrorOr108();
  PathSubPath(destination, 0)->bounds = bounds;
  return 0;
}

bool IsCornerAnchor(Handle path, int16_t subPath, int16_t anchor) {
  SubPathRecord* sp = PathSubPath(path, subPath);
  if (!sp) return false;
  const int32_t anchors = SubPathAnchorCount(sp);
  if (anchor < 0 || anchor >= anchors) return false;
  const bool bezier = IsBezierSubPath(sp);
  const FixedPoint* p = SubPathPoints(sp);
  const bool closed = PathData(path)->flags & kPathClosed;
  auto anchorAt = [&](int32_t k) { return bezier ? p[3 * k + 1] : p[k]; };
  const FixedPoint c = anchorAt(anchor);
  auto differs = [&](const FixedPoint& q) { return std::abs(int64_t{q.v} - c.v) > 64 || std::abs(int64_t{q.h} - c.h) > 64; };
  // The nearest point that differs from the anchor on each side.
  auto direction = [&](int step, FixedPoint* out) {
    int32_t k = anchor;
    for (int guard = 0; guard < anchors; ++guard) {
      int32_t next = k + step;
      if (closed) next = ((next % (anchors - 1)) + (anchors - 1)) % (anchors - 1);
      if (next < 0 || next >= anchors) return false;
      if (bezier) {
        const FixedPoint near = step < 0 ? p[3 * k] : p[3 * k + 2];
        const FixedPoint far = step < 0 ? p[3 * next + 2] : p[3 * next];
        for (const FixedPoint& q : {near, far, anchorAt(next)})
          if (differs(q)) {
            *out = q;
            return true;
          }
      } else if (differs(anchorAt(next))) {
        *out = anchorAt(next);
        return true;
      }
      k = next;
    }
    return false;
  };
  FixedPoint before, after;
  if (!direction(-1, &before) || !direction(1, &after)) return false;
  const FixedPoint a = {WrapSubtract(c.v, before.v), WrapSubtract(c.h, before.h)};
  const FixedPoint b = {WrapSubtract(c.v, after.v), WrapSubtract(c.h, after.h)};
  int64_t cross = int64_t{a.h} * b.v - int64_t{a.v} * b.h, dot = int64_t{a.h} * b.h + int64_t{a.v} * b.v;
  if (cross == 0 && dot < 0) return false;
  Fixed la = ComputeVectorLength(a.h, a.v), lb = ComputeVectorLength(b.h, b.v);
  if (la == 0 || lb == 0) return false;
  FixedPoint ua = {FixedDivide(a.v, la), FixedDivide(a.h, la)}, ub = {FixedDivide(b.v, lb), FixedDivide(b.h, lb)};
  if (std::abs(ua.v + ub.v) <= 16 && std::abs(ua.h + ub.h) <= 16) return false;
  Fixed sine = FixedMultiply(ua.h, ub.v) - FixedMultiply(ua.v, ub.h);
  return !(std::abs(sine) <= 9121 && dot < 0);
}

int16_t DashSubPathAtCorners(Handle path, int16_t subPath, const DashStyleRecord& style, Fixed width,
                             bool strokeDashes, PathBuilder* destination, bool measureOnPage) {
  SubPathRecord* sp = PathSubPath(path, subPath);
  if (!sp) return 0;
  const bool closed = PathData(path)->flags & kPathClosed;
  const int32_t anchors = SubPathAnchorCount(sp);
  std::vector<FixedPoint> chain = SubPathChain(path, subPath);
  if (chain.size() < 4) return 0;
  Handle pieces = NewEmptyPath();
  if (!pieces) return MemoryErrorOr108();
  PathData(pieces)->flags &= ~kPathClosed;
  PathBuilder b;
  PathBuilderAttach(&b, pieces);
  int16_t error = 0;
  const Fixed total = GetCurveChainLength(chain.data(), static_cast<int32_t>(chain.size()));
  const uint16_t cap = style.endcapStyle;
  int16_t cornerPieces = 0;  // sub-paths of the corner layout, stroked without splitting

  if (style.count < 2) {
    // Solid: only a fourth-style cap stops half the width short of the ends.
    Fixed cut = (cap == kStretchToCornersCap && !closed) ? width / 2 : 0;
    if (total > 2 * cut) error = AppendOpenChain(&b, ChainStretch(chain, cut, total - cut));
  } else {
    const Fixed D = GetDashSegmentLength(style, 0, width), H = D / 2;
    const bool dotMode = (cap == kRoundCap || cap == kStretchToCornersCap) && FixedMultiply(width, 2000) > H;
    Fixed dotWidth = measureOnPage ? FixedMultiply(width, DocumentScale()) : width;
    const bool squareDots = dotWidth < IntToFixed(4) && NormalisationOn();
    // The arc length of every anchor.
    std::vector<Fixed> at(anchors, 0);
    for (int32_t k = 1; k < anchors; ++k)
      at[k] = at[k - 1] + GetCurveLength(CubicAt(&chain[3 * (k - 1)]));
    struct Dash {
      Fixed from, to;
    };
    std::vector<Dash> dashes;
    const Fixed endLength = (cap == kStretchToCornersCap) ? H + width / 2 : D;
    const Fixed cornerLength = dotMode && (cap == kRoundCap || cap == kProjectingCap) ? D : H;
    if (!closed) dashes.push_back({0, std::min(endLength, total)});
    else dashes.push_back({-cornerLength, cornerLength});
    Fixed reached = dashes.back().to;
    const int32_t lastCorner = closed ? anchors - 1 : anchors - 1;
    for (int32_t k = 1; k < lastCorner; ++k) {
      if (at[k] <= reached || !IsCornerAnchor(path, subPath, static_cast<int16_t>(k))) continue;
      dashes.push_back({at[k] - cornerLength, at[k] + cornerLength});
      reached = dashes.back().to;
    }
    if (!closed) dashes.push_back({std::max<Fixed>(total - endLength, 0), total});

    // The dashes over the corners (and ends), as dots in dot mode.
    for (const Dash& d : dashes) {
      if (error) break;
      if (!dotMode) {
        error = AppendOpenChain(&b, WrappedStretch(chain, total, d.from, d.to));
        continue;
      }
      for (Fixed s : {d.from, d.to}) {
        ChainCut cut = CutAtLength(chain, s < 0 ? s + total : (s > total ? s - total : s));
        FixedPoint c = GetCurvePointAt(CubicAt(&chain[3 * cut.cubic]), cut.t);
        // Stretched to the corners, the dots at the line's own ends sit
        // inside it, flush with its ends.
        if (cap == kStretchToCornersCap && !closed && (s <= 0 || s >= total)) c = StepIntoLine(chain, s <= 0, width / 2);
        PathBuilderFinish(&b);
        int16_t r = squareDots ? AddSquareDot(c.v, c.h, width / 2, pieces) : AddRoundDot(c.v, c.h, width / 2, pieces);
        Reattach(&b);
        if (r != 0) error = kMemoryFull;
      }
    }
    cornerPieces = PathData(pieces)->subPathCount;
    // The pieces of the corner layout: one per dash, two dots per dash in
    // dot mode.
    StrokeWork().cornerDashCount = static_cast<int16_t>(NormalisationOn() ? 0 : cornerPieces);

    // Between the dashes the pattern is fitted to whole repeats, starting
    // with a gap since a dash has just ended.
    for (size_t i = 0; !error && i + (closed ? 0 : 1) < dashes.size(); ++i) {
      Fixed from = dashes[i].to;
      Fixed to = i + 1 < dashes.size() ? dashes[i + 1].from : dashes[0].from + total;
      if (to <= from) continue;
      std::vector<FixedPoint> stretch = WrappedStretch(chain, total, from, to);
      if (!NormalisationOn()) {
        error = AppendOpenChain(&b, stretch);
        continue;
      }
      DashStyleRecord fitted = style;
      int32_t drawn = 0;
      FitDashStyleToLength(&fitted, to - from, width, 1, &drawn);
      if (fitted.count < 2) {
        error = AppendOpenChain(&b, stretch);
        continue;
      }
      std::vector<WidePoint> wide = Widened(stretch);
      DashCurveChain(wide.data(), static_cast<int16_t>(wide.size()), fitted, width, 1, &b, true);
    }
  }
  PathBuilderFinish(&b);
  if (strokeDashes) {
    for (int16_t i = 0; !error && i < PathData(pieces)->subPathCount; ++i)
      error = StrokeSubPathOutline(pieces, width, cap, static_cast<int16_t>(style.miterStyle), i, i >= cornerPieces,
                                   destination, measureOnPage, false);
  } else {
    PathBuilderFinish(destination);
    for (int16_t i = 0; !error && i < PathData(pieces)->subPathCount; ++i)
      if (PathAppendSubPathCopy(destination->path, pieces, i) != 0) error = MemoryErrorOr108();
    Reattach(destination);
  }
  FreeHandle(pieces);
  return error;
}

int16_t StrokePathWithStyle(Handle path, int16_t subPath, Fixed width, const DashStyleRecord& style, int32_t cap,
                            int16_t join, int16_t lineEnds, Handle destination, Handle extra, bool measureOnPage,
                            bool widen) {
  if (!path || !destination || !PathSubPath(path, subPath)) return 0;
  Handle source = path, trimmed = 0, converted = 0;
  int16_t index = subPath;
  if (lineEnds != 0) {
    trimmed = TrimLineEndsForArrowheads(path, subPath, lineEnds, width, destination);
    if (!trimmed) return MemoryErrorOr108();
    if (PathData(trimmed)->subPathCount == 0) {
      FreeHandle(trimmed);
      return 0;
    }
    source = trimmed;
    index = 0;
  }
  DashStyleRecord local = style;
  const bool keep = (!widen || (style.kind != kDashKind && !(style.kind == kStripeKind && join == 0))) &&
                    (style.count > 1 || style.kind != kDashKind || width == 0 || cap != 0 || join != 0);
  if (!keep) {
    if (style.kind == kDashKind) {
      local.count = 0;
    } else {
      local.count = 1;
      local.segments[0] = kOne;
      cap = kButtedCap;
    }
  }
  int16_t error = 0;
  const bool sourceWasBezier = IsBezierSubPath(PathSubPath(source, index));
  if (!sourceWasBezier) {
    converted = NewEmptyPath();
    error = converted ? ConvertSubPathToBezier(source, index, converted) : MemoryErrorOr108();
    source = converted;
    index = 0;
  }
  if (!error && local.kind == kDashKind) {
    if (NormalisationOn()) {
      PathBuilder b;
      PathBuilderAttach(&b, destination);
      if (local.stretchToCorners == 1) {
        error = DashSubPathAtCorners(source, index, local, width, true, &b, measureOnPage);
      } else {
        Handle dashes = NewEmptyPath();
        if (!dashes) {
          error = MemoryErrorOr108();
        } else {
          // Dash pieces are open; a solid copy keeps the source's closure.
          if (local.count > 1 || !(PathData(source)->flags & kPathClosed)) PathData(dashes)->flags &= ~kPathClosed;
          PathBuilder db;
          PathBuilderAttach(&db, dashes);
          DashSubPath(source, index, width, local, &db);
          PathBuilderFinish(&db);
          for (int16_t i = 0; !error && i < PathData(dashes)->subPathCount; ++i)
            error = StrokeSubPathOutline(dashes, width, cap, join, i, true, &b, measureOnPage,
                                         local.count >= 2 && sourceWasBezier);
          FreeHandle(dashes);
        }
      }
      PathBuilderFinish(&b);
    } else {
      PathData(destination)->flags |= kPathHasCurves;
      if (local.stretchToCorners == 1) {
        PathData(source)->flags |= kPathHasCurves;
        error = ConvertPathToBezier(source, false);
        if (!error) {
          PathBuilder b;
          PathBuilderAttach(&b, destination);
          error = DashSubPathAtCorners(source, index, local, width, false, &b, measureOnPage);
          PathBuilderFinish(&b);
        }
      } else {
        error = PathAppendSubPathCopy(destination, source, index) == 0 ? 0 : MemoryErrorOr108();
      }
    }
  } else if (!error) {
    if (!NormalisationOn()) PathData(destination)->flags &= ~kPathClosed;
    error = BuildStripeOutlines(source, index, width, local, join, destination, extra, widen);
  }
  if (trimmed) FreeHandle(trimmed);
  if (converted) FreeHandle(converted);
  if (NormalisationOn()) PathData(destination)->flags |= kPathClosed;
  return error;
}

FixedPoint* ExtractSubPathStretch(Handle path, int16_t subPath, Fixed start, Fixed end, bool reverse, int16_t* count) {
  std::vector<FixedPoint> chain = SubPathChain(path, subPath);
  if (chain.size() < 4) return nullptr;
  std::vector<FixedPoint> stretch;
  if (start < 1 && end == 0x7FFFFFFF) {
    stretch = chain;
  } else {
    Fixed total = GetCurveChainLength(chain.data(), static_cast<int32_t>(chain.size()));
    stretch = ChainStretch(chain, std::max<Fixed>(start, 0), std::min(end, total));
  }
  if (reverse) ReversePoints(stretch.data(), static_cast<int32_t>(stretch.size()));
  FixedPoint* block = static_cast<FixedPoint*>(AllocatePointer(static_cast<int32_t>(stretch.size() * sizeof(FixedPoint))));
  if (!block) return nullptr;
  std::memcpy(block, stretch.data(), stretch.size() * sizeof(FixedPoint));
  *count = static_cast<int16_t>(stretch.size());
  return block;
}

Handle MakeStretchOffsetPath(Handle path, int16_t subPath, bool reverse, Fixed d1, Fixed start, Fixed d2, Fixed end) {
  if (start < 0) start = 0;
  if (end < start) return NewEmptyPath();
  int16_t n = 0;
  FixedPoint* stretch = ExtractSubPathStretch(path, subPath, start, end, reverse, &n);
  if (!stretch) return kNoHandle;
  PathBuilder b;
  if (!PathBuilderCreate(&b, 1, 2 * n + 6)) {
    FreePointer(stretch);
    return kNoHandle;
  }
  auto points = [&b] { return SubPathPoints(reinterpret_cast<SubPathRecord*>(b.current)); };
  auto count = [&b] { return int32_t{reinterpret_cast<SubPathRecord*>(b.current)->pointCount}; };
  int16_t error = PathBuilderBeginSubPath(&b, 2 * n + 6);
  if (!error) error = PathBuilderAddPoint(&b, {0, 0});
  if (!error) error = OffsetCurveRun(&b, stretch, n, d1, kJoinRound, false, false);
  if (!error) {
    points()[0] = points()[1];
    const FixedPoint first = points()[1];
    if (d2 == d1) {
      const FixedPoint last = points()[count() - 1];
      error = PathBuilderAddPoint(&b, last);
      PathData(b.path)->flags = 0x8080;
    } else {
      // Straight across to the second offset, back along it, and straight
      // across to the start again.
      const FixedPoint across[2] = {points()[count() - 1], {0, 0}};
      error = PathBuilderAppendPoints(&b, across, 2);
      const int32_t second = count();
      if (!error) error = OffsetCurveRun(&b, stretch, n, d2, kJoinRound, false, true);
      if (!error) {
        points()[second - 1] = points()[second];
        const FixedPoint close[4] = {points()[count() - 1], first, first, first};
        error = PathBuilderAppendPoints(&b, close, 4);
      }
      PathData(b.path)->flags = 0x80A0;
    }
    reinterpret_cast<SubPathRecord*>(b.current)->flags |= kSubPathBezier;
  }
  FreePointer(stretch);
  PathBuilderFinish(&b);
  Handle result = b.path;
  if (error) {
    FreeHandle(result);
    return kNoHandle;
  }
  if (d2 != d1) {
    UpdatePathBounds(result);
    NormalizePath(&result, kNormalizeNonZero, false, false);
  }
  return result;
}
