#include "geometry/stroke/stroke_outline.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "geometry/clip/path_normalize.h"
#include "geometry/curves/curve_intersection.h"
#include "geometry/geometry_work.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_orientation.h"
#include "geometry/paths/path_segments.h"
#include "geometry/stroke/curve_offset.h"
#include "geometry/stroke/offset_run.h"
#include "geometry/stroke/stroke_internal.h"

using namespace stroke_internal;

namespace {

constexpr Fixed kSqrt2 = 92682;
constexpr Fixed kQuarterArcControl = 17380;  // the control factor of a 45-degree arc

void DropLastPoint(PathBuilder* b) {
  --Current(b)->pointCount;
  b->write -= sizeof(FixedPoint);
}

FixedPoint Scale(const FixedPoint& p, Fixed k) { return {FixedMultiply(p.v, k), FixedMultiply(p.h, k)}; }
FixedPoint Divide(const FixedPoint& p, Fixed k) { return {FixedDivide(p.v, k), FixedDivide(p.h, k)}; }


// Display widening: strokes drawn on screen grow by about a pixel.
Fixed DisplayWidening(Fixed width, Fixed scale) { return FixedDivide(kFixedOne + width / 32, scale); }


int16_t BeginBezierSubPath(PathBuilder* b, int32_t points) {
  int16_t error = PathBuilderBeginSubPath(b, points);
  if (error) return error;
  Current(b)->flags = kSubPathBezier;
  return 0;
}

// Turns the points written since the leading control into a closed contour:
// the last anchor lands on the first, the outer controls are the neighbours
// across it.
int16_t CloseOutline(PathBuilder* b, int32_t start) {
  FixedPoint* w = Written(b);
  int32_t last = WrittenCount(b) - 1;
  FixedPoint shift = Sub(w[start + 1], w[last]);
  w[last] = w[start + 1];
  w[last - 1] = Add(w[last - 1], shift);
  w[start] = w[last - 1];
  FixedPoint trailing = w[start + 2];
  int16_t error = PathBuilderAddPoint(b, trailing);
  if (error) return error;
  PathData(b->path)->flags &= ~kPathBoundsValid;
  return FinishBuilderSubPath(b, 0, 0);
}

bool Straight(const FixedPoint* cubic) { return IsCurveStraight(CubicAt(cubic)); }

FixedPoint EndTangent(const BezierCurve& c, bool atStart) {
  FixedPoint t;
  if (!GetCurveEndDirectionPoint(c, atStart, &t)) t = atStart ? c.p3 : c.p0;
  return t;
}

}  // namespace

std::vector<FixedPoint> SubPathChain(Handle path, int16_t subPath) {
  std::vector<FixedPoint> chain;
  SubPathRecord* sp = PathSubPath(path, subPath);
  if (!sp || sp->pointCount <= 0) return chain;
  const FixedPoint* p = SubPathPoints(sp);
  int32_t n = sp->pointCount;
  if (IsBezierSubPath(sp)) {
    if (n >= 3) chain.assign(p + 1, p + n - 1);
    return chain;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) chain.push_back(p[i]);
    chain.push_back(p[i]);
    if (i + 1 < n) chain.push_back(p[i]);
  }
  return chain;
}

int16_t AddStrokeCap(PathBuilder* b, const FixedPoint& t, const FixedPoint& e, bool atStart, Fixed d, int32_t cap,
                     bool measureOnPage) {
  (void)atStart;  // the side reached is always left of the outward direction
  FixedPoint out = Sub(e, t);
  Fixed length = ComputeVectorLength(out.h, out.v);
  if (length == 0) length = 1;
  Fixed a = MulDivSaturated(d, out.h, length), bb = MulDivSaturated(d, out.v, length);
  const FixedPoint pl = {e.v - a, e.h + bb}, pr = {e.v + a, e.h - bb}, tip = {e.v + bb, e.h + a};
  FixedPoint points[13];
  int n = 0;
  switch (cap) {
    case kButtedCap:
      points[0] = points[1] = pl;
      points[2] = points[3] = pr;
      n = 4;
      break;
    case kRoundCap:
    case kStretchToCornersCap: {
      const FixedPoint rl = Sub(pl, e), rt = Sub(tip, e), rr = Sub(pr, e);
      const FixedPoint m1 = Add(e, Divide(Add(rl, rt), kSqrt2)), m2 = Add(e, Divide(Add(rt, rr), kSqrt2));
      Fixed scale = measureOnPage ? DocumentScale() : kFixedOne;
      // A thin cap is drawn as a half octagon: its arcs would not show.
      Fixed k = FixedMultiply(d, scale) < IntToFixed(3) ? 0 : kQuarterArcControl;
      const FixedPoint t1 = Scale(Divide(Sub(tip, pl), kSqrt2), k), t2 = Scale(Divide(Sub(pr, tip), kSqrt2), k);
      const FixedPoint kt = Scale(rt, k), kl = Scale(rl, k);
      const FixedPoint round[13] = {pl, Add(pl, kt), Sub(m1, t1), m1, Add(m1, t1), Add(tip, kl), tip,
                                    Sub(tip, kl), Sub(m2, t2), m2, Add(m2, t2), Add(pr, kt), pr};
      std::memcpy(points, round, sizeof round);
      n = 13;
      break;
    }
    case kProjectingCap: {
      const FixedPoint reach = Sub(tip, e), fl = Add(pl, reach), fr = Add(pr, reach);
      const FixedPoint square[10] = {pl, pl, fl, fl, fl, fr, fr, fr, pr, pr};
      std::memcpy(points, square, sizeof square);
      n = 10;
      break;
    }
    default:
      return 0;
  }
  // The outline's last point stands for the cap's first.
  points[1] = Add(points[1], Sub(Written(b)[WrittenCount(b) - 1], pl));
  return PathBuilderAppendPoints(b, points + 1, n - 1);
}

int16_t StrokeClosedSubPath(Handle path, int16_t subPath, Fixed width, int16_t join, PathBuilder* b) {
  SubPathRecord* sp = PathSubPath(path, subPath);
  if (!sp) return 0;
  const int16_t counterClockwise =
      SubPathOrientation(SubPathPoints(sp), sp->pointCount, IsBezierSubPath(sp), nullptr) == -1 ? 1 : 0;
  std::vector<FixedPoint> chain = SubPathChain(path, subPath);
  if (chain.size() < 4) return 0;
  // Both contours lie half the width from the centre line, the outer one
  // forward and the inner one reversed, so that they bound a ring.
  const Fixed d = width >> 1;
  for (int side = 0; side < 2; ++side) {
    int16_t error = BeginBezierSubPath(b, 2 * static_cast<int32_t>(chain.size()) + 30);
    if (error) return error;
    error = PathBuilderAddPoint(b, {0, 0});
    if (!error)
      error = OffsetCurveRun(b, chain.data(), static_cast<int16_t>(chain.size()), side == 0 ? d : -d, join, true,
                             side == 1);
    if (!error) {
      FixedPoint* w = Written(b);
      int32_t last = WrittenCount(b) - 1;
      w[0] = w[last - 1];
      FixedPoint trailing = w[2];
      error = PathBuilderAddPoint(b, trailing);
    }
    if (error) {
      PathBuilderForgetSubPath(b);
      return error;
    }
    error = FinishBuilderSubPath(b, counterClockwise, static_cast<int16_t>(side));
    if (error) return error;
  }
  PathData(b->path)->flags &= ~kPathBoundsValid;
  return 0;
}

int16_t StrokeSubPathOutline(Handle path, Fixed width, int32_t cap, int16_t join, int16_t subPath,
                             bool splitAtCorners, PathBuilder* b, bool measureOnPage, bool widen) {
  const Fixed d = width >> 1;
  const Fixed pageScale = measureOnPage ? DocumentScale() : kFixedOne;
  const Fixed D = d + (widen ? DisplayWidening(width, pageScale) : 0);
  if (PathData(path)->flags & kPathClosed) return StrokeClosedSubPath(path, subPath, 2 * D, join, b);
  std::vector<FixedPoint> chain = SubPathChain(path, subPath);
  const int n = chain.empty() ? 0 : static_cast<int>(chain.size() - 1) / 3;
  if (n < 1) return 0;

  // The anchors' distances are a lower bound of the length: a line that is
  // plainly long enough is not measured.
  int64_t chords = 0;
  for (int i = 0; i < n && chords <= width / 4; ++i) chords += ComputePointDistance(chain[3 * i], chain[3 * i + 3]);
  if ((cap == kRoundCap || cap == kStretchToCornersCap) && chords <= width / 4) {
    Fixed length = GetCurveChainLength(chain.data(), static_cast<int32_t>(chain.size()));
    if (length <= width / 4 && FixedMultiply(length, pageScale) < IntToFixed(2)) {
      // Too short to show a line: a dot of the line's width.
      FixedPoint c = {static_cast<Fixed>((int64_t{chain[0].v} + chain[3].v) >> 1),
                      static_cast<Fixed>((int64_t{chain[0].h} + chain[3].h) >> 1)};
      int16_t result = FixedMultiply(width, pageScale) < IntToFixed(4) ? AddSquareDot(c.v, c.h, d, b->path)
                                                                       : AddRoundDot(c.v, c.h, d, b->path);
      Reattach(b);
      return result == 0 ? 0 : kMemoryFull;
    }
  }

  auto cubic = [&](int i) { return CubicAt(&chain[3 * i]); };
  auto reversed = [](BezierCurve c) { return BezierCurve{c.p3, c.p2, c.p1, c.p0}; };
  // The join that ended the previous group, held for the wedge at its corner.
  int16_t held = kJoinInnerCorner;
  FixedPoint heldJoin[13];
  bool heldA = false, heldB = false;
  for (int g = 0; g < n;) {
    int size = n - g;
    int16_t ending = kJoinInnerCorner;
    FixedPoint endJoin[13];
    bool endA = false, endB = false;
    if (splitAtCorners) {
      for (size = 1; g + size < n; ++size) {
        int last = g + size - 1;
        endA = Straight(&chain[3 * last]);
        endB = Straight(&chain[3 * (last + 1)]);
        ending = JoinOffsetCurves(cubic(last), cubic(last + 1), endA, endB, D, join, nullptr, endJoin);
        if (ending != kJoinStraightOn) break;
      }
    }
    if (g > 0) {
      int16_t r = held;
      const FixedPoint* j = heldJoin;
      FixedPoint other[13];
      if (r == kJoinInnerCorner) {
        // The outer side lies on the right: join the curves walked backwards.
        r = JoinOffsetCurves(reversed(cubic(g)), reversed(cubic(g - 1)), heldB, heldA, D, join, nullptr, other);
        j = other;
      }
      if (r > 0) {
        const FixedPoint c = chain[3 * g];
        FixedPoint wedge[21];
        int count = 0;
        for (int i = 0; i < 3; ++i) wedge[count++] = c;
        wedge[count++] = j[0];
        for (int i = 0; i < r; ++i) wedge[count++] = j[i];
        wedge[count++] = j[r - 1];
        for (int i = 0; i < 3; ++i) wedge[count++] = c;
        int16_t error = BeginBezierSubPath(b, 30);
        if (error) return error;
        error = PathBuilderAppendPoints(b, wedge, count);
        if (error) {
          PathBuilderForgetSubPath(b);
          return error;
        }
        PathData(b->path)->flags &= ~kPathBoundsValid;
        error = FinishBuilderSubPath(b, 0, 0);
        if (error) return error;
      }
    }

    const FixedPoint* group = &chain[3 * g];
    const int16_t groupCount = static_cast<int16_t>(3 * size + 1);
    int16_t error = BeginBezierSubPath(b, 4 * groupCount + 30);
    if (error) return error;
    const int32_t start = WrittenCount(b);
    error = PathBuilderAddPoint(b, {0, 0});
    if (!error) error = OffsetCurveRun(b, group, groupCount, D, join, false, false);
    // Only the sub-path's own ends get the cap style; cuts at corners are butt.
    if (!error)
      error = AddStrokeCap(b, EndTangent(cubic(g + size - 1), false), chain[3 * (g + size)], false, D,
                           g + size == n ? cap : kButtedCap, measureOnPage);
    if (!error) {
      const FixedPoint k = Written(b)[WrittenCount(b) - 1];
      DropLastPoint(b);
      const int32_t back = WrittenCount(b);
      error = OffsetCurveRun(b, group, groupCount, -D, join, false, true);
      if (!error) {
        FixedPoint* w = Written(b);
        w[back - 1] = Add(w[back - 1], Sub(w[back], k));
      }
    }
    if (!error)
      error = AddStrokeCap(b, EndTangent(cubic(g), true), chain[3 * g], true, D, g == 0 ? cap : kButtedCap,
                           measureOnPage);
    if (error) {
      PathBuilderForgetSubPath(b);
      return error;
    }
    error = CloseOutline(b, start);
    if (error) return error;
    held = ending;
    std::memcpy(heldJoin, endJoin, sizeof endJoin);
    heldA = endA;
    heldB = endB;
    g += size;
  }
  PathData(b->path)->flags &= ~kPathBoundsValid;
  return 0;
}

namespace {

// One ink band across the width: its outer and inner edge offsets, the
// segment index just after its ink segment, and whether it is the first or
// the last band.
struct Band {
  Fixed outer, inner;
  int16_t after;
  bool first, last;
};

std::vector<Band> LayOutBands(const DashStyleRecord& r, Fixed width, Fixed firstEdge, bool outlineOnly) {
  std::vector<Band> bands;
  if (outlineOnly) {
    // The whole stroke: from the first band's outer edge to the far side.
    Fixed total = 0;
    for (int16_t i = 0; i < r.count; ++i) total += FixedMultiply(r.segments[i], width);
    bands.push_back({firstEdge, firstEdge - total, r.count, true, true});
    return bands;
  }
  // A final gap draws nothing.
  const int16_t bandCount = static_cast<int16_t>(r.count - (r.count % 2 == 0 ? 1 : 0));
  Fixed edge = firstEdge;
  for (int16_t i = 0; i < bandCount;) {
    if (i > 0) edge -= FixedMultiply(r.segments[i++], width);
    if (i >= bandCount) break;
    Fixed outer = edge;
    edge -= FixedMultiply(r.segments[i++], width);
    bands.push_back({outer, edge, i, i == 1, i == bandCount});
  }
  return bands;
}

int16_t RecordBandIndex(int16_t band) {
  StrokeWorkState& work = StrokeWork();
  if (!work.bandIndexList) {
    work.bandIndexList = AllocateHandle(8);
    if (!work.bandIndexList) return kMemoryFull;
    work.bandIndexCount = 0;
  }
  int32_t size = GetHandleSize(work.bandIndexList);
  if (2 * (work.bandIndexCount + 1) > size && !ResizeHandle(work.bandIndexList, size + 8)) return kMemoryFull;
  static_cast<int16_t*>(DerefHandle(work.bandIndexList))[work.bandIndexCount++] = band;
  return 0;
}

// A band thinner than two device pixels cannot be filled reliably; on a
// closed path the last band is widened to two pixels instead.
bool IsHairlineBand(Band* band, bool closed, Fixed px2) {
  if (closed && band->last && band->outer - band->inner < px2) band->inner = band->outer - px2;
  return band->outer - band->inner < px2;
}

// The offset of the source sub-path as the builder's new sub-path.
int16_t AddOffsetSubPath(PathBuilder* b, const SubPathRecord* source, Fixed distance, int16_t join, bool closed,
                         bool reverse) {
  int16_t error = BeginBezierSubPath(b, 2 * source->pointCount + 30);
  if (error) return error;
  error = OffsetSubPathInto(b, source, distance, join, closed, reverse);
  if (error && PathData(b->path)->subPathCount > 0) PathBuilderForgetSubPath(b);
  return error;
}

// Ends an open band: straight cuts across its two ends back to the start.
int16_t FinishOpenBand(PathBuilder* b) {
  FixedPoint first[3];
  std::memcpy(first, Written(b), sizeof first);
  int16_t error = PathBuilderAppendPoints(b, first, 3);
  if (error) return error;
  return FinishBuilderSubPath(b, 0, 0);
}

}  // namespace

int16_t BuildStripeOutlines(Handle path, int16_t subPath, Fixed width, const DashStyleRecord& record, int16_t join,
                            Handle inkPath, Handle hairlinePath, bool outlineOnly) {
  DashStyleRecord r = record;
  if (r.count <= 0) {
    r.count = 1;
    r.segments[0] = kFixedOne;
  }
  r.count = std::min<int16_t>(r.count, kDashStyleMaxSegments);
  SubPathRecord* source = PathSubPath(path, subPath);
  if (!source || !inkPath) return 0;
  const Fixed scale = DocumentScale();
  const Fixed px2 = FixedDivide(IntToFixed(2), scale);
  const bool closed = PathData(path)->flags & kPathClosed;
  // Open lines and frames already inset by half the width are stroked about
  // the path; other closed paths inside it.
  const bool centred = !closed || StrokeWork().preInset != 0;
  // Round and bevel corners of inner bands stay concentric when every band
  // is offset from its own centre line.
  const bool twoStage = !centred && r.miterStyle != kMiterJoin;
  const Fixed e = outlineOnly ? 0 : DisplayWidening(width, scale);
  const bool trapping = StrokeWork().modeFlags & kTrapOutlineMode;
  const int16_t lastTrapBand = static_cast<int16_t>(r.count % 2 == 0 ? r.count - 1 : r.count);

  PathData(inkPath)->flags |= kPathHasCurves;
  PathBuilder ink, hair;
  PathBuilderAttach(&ink, inkPath);
  if (hairlinePath) PathBuilderAttach(&hair, hairlinePath);
  Handle centre = 0;
  int16_t error = 0;
  for (Band band : LayOutBands(r, width, centred ? width >> 1 : 0, outlineOnly)) {
    Fixed middle = static_cast<Fixed>((int64_t{band.outer} + band.inner) >> 1);
    if (trapping) {
      Fixed t = band.first ? GetTrapContextDistance(1) : band.after == lastTrapBand ? GetTrapContextDistance(2) : 0;
      int16_t before = PathData(inkPath)->subPathCount;
      error = AddOffsetSubPath(&ink, source, middle - t, kJoinMiter, closed, false);
      for (int16_t k = before; !error && k < PathData(inkPath)->subPathCount; ++k)
        error = RecordBandIndex(static_cast<int16_t>(band.after - 1));
      if (!error && !closed && PathData(inkPath)->subPathCount > before)
        RemoveSmallJointLoops(inkPath, static_cast<int16_t>(PathData(inkPath)->subPathCount - 1), width);
    } else if (hairlinePath && IsHairlineBand(&band, closed, px2)) {
      // Too thin to fill on this device: a hairline along its middle.
      error = AddOffsetSubPath(&hair, source, band.outer == 0 ? 0 : middle, join, closed, false);
    } else if (twoStage) {
      middle = static_cast<Fixed>((int64_t{band.outer} + band.inner) >> 1);  // the last band may have widened
      if (!centre) centre = NewEmptyPath();
      if (!centre) {
        error = kMemoryFull;
        break;
      }
      MakePathEmpty(centre);
      PathBuilder cb;
      PathBuilderAttach(&cb, centre);
      error = AddOffsetSubPath(&cb, source, middle, kJoinMiter, closed, false);
      PathBuilderFinish(&cb);
      if (!error) ClassifyPath(centre);
      for (int16_t k = static_cast<int16_t>(PathData(centre)->subPathCount - 1); !error && k >= 0; --k) {
        const SubPathRecord* line = PathSubPath(centre, k);
        bool hole = line->flags & kSubPathHole;
        error = AddOffsetSubPath(&ink, line, band.outer - middle + (band.first ? e : 0), join, closed, hole);
        if (!error)
          error = AddOffsetSubPath(&ink, line, band.inner - (band.last ? e : 0) - middle, join, closed, !hole);
      }
    } else {
      error = AddOffsetSubPath(&ink, source, band.outer + (band.first ? e : 0), join, closed, false);
      if (!error && closed) error = AddOffsetSubPath(&ink, source, band.inner - (band.last ? e : 0), join, closed, true);
      if (!error && !closed) {
        error = OffsetSubPathInto(&ink, source, band.inner - (band.last ? e : 0), join, false, true);
        if (!error) error = FinishOpenBand(&ink);
        if (error && PathData(inkPath)->subPathCount > 0) PathBuilderForgetSubPath(&ink);
      }
    }
    if (error) break;
  }
  PathBuilderFinish(&ink);
  if (hairlinePath) PathBuilderFinish(&hair);
  if (centre) FreeHandle(centre);
  if (error) {
    MakePathEmpty(inkPath);
    if (hairlinePath) MakePathEmpty(hairlinePath);
    return error;
  }
  PathData(inkPath)->flags &= ~kPathBoundsValid;
  if (hairlinePath) {
    PathData(hairlinePath)->flags &= ~kPathBoundsValid;
    InvalidatePathCache(hairlinePath, -1);
  }
  return 0;
}

void RemoveSmallJointLoops(Handle path, int16_t subPath, Fixed size) {
  if (!PathHasCurves(path)) return;
  SubPathRecord* sp = PathSubPath(path, subPath);
  if (!sp || !IsBezierSubPath(sp) || sp->pointCount < 9) return;
  FixedPoint* p = SubPathPoints(sp) + 1;
  const int cubics = (sp->pointCount - 3) / 3;
  for (int c = 0; c + 1 < cubics; ++c) {
    BezierCurve a = CubicAt(p + 3 * c), b = CubicAt(p + 3 * c + 3);
    FixedRect ra, rb;
    GetControlPolygonBounds(a, &ra);
    GetControlPolygonBounds(b, &rb);
    int16_t crossings = 0;
    if (IntersectCurves(a, &ra, b, &rb, IntToFixed(1024), &crossings) != 0 || crossings < 1) continue;
    const CurveIntersectionResults& r = CurveIntersectionBuffers();
    FixedRect loop = kEmptyFixedRect;
    auto grow = [&loop](const FixedPoint* piece) {
      FixedRect box;
      GetCurveBounds(CubicAt(piece), &box);
      loop = {std::min(loop.top, box.top), std::min(loop.left, box.left), std::max(loop.bottom, box.bottom),
              std::max(loop.right, box.right)};
    };
    for (int k = 1; k <= crossings; ++k) grow(r.piecesA + 3 * k);
    for (int k = 0; k < crossings; ++k) grow(r.piecesB + 3 * k);
    if (int64_t{loop.right} - loop.left >= size || int64_t{loop.bottom} - loop.top >= size) continue;
    const FixedPoint* lastB = r.piecesB + 3 * crossings;
    p[3 * c + 1] = r.piecesA[1];
    p[3 * c + 2] = r.piecesA[2];
    p[3 * c + 3] = r.piecesA[3];
    p[3 * c + 4] = lastB[1];
    p[3 * c + 5] = lastB[2];
  }
}
