#include "geometry/paths/path_conversions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "geometry/curves/bezier.h"
#include "geometry/geometry_internal.h"
#include "geometry/geometry_work.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/items/view_scale.h"
#include "geometry/paths/path_segments.h"
#include "geometry/paths/point_line_distance.h"

using namespace geometry_internal;

namespace {

uint8_t* Bytes(Handle h) { return static_cast<uint8_t*>(DerefHandle(h)); }

bool Usable(Handle path) {
  return path != kNoHandle && DerefHandle(path) != nullptr && GetHandleSize(path) >= kPathHeaderSize;
}

int32_t FlagRoom(int32_t anchors) { return (anchors + 3) & ~3; }

SubPathRecord* SubPathAt(Handle path, uint32_t offset) {
  return reinterpret_cast<SubPathRecord*>(Bytes(path) + offset);
}

bool IsEmptyOperand(Handle path) {
  if (!Usable(path)) return true;
  PathRecord* r = PathData(path);
  return r->subPathCount == 0 || (r->subPathCount == 1 && PathSubPath(path, 0)->pointCount == 0);
}

void WritePointTypes(SubPathRecord* sp, bool closedPath) {
  int32_t anchors = SubPathAnchorCount(sp);
  sp->flags |= kSubPathHasFlags;
  uint8_t* flags = SubPathFlagBytes(sp);
  std::memset(flags, 0, FlagRoom(anchors));
  if (!IsBezierSubPath(sp)) {
    std::memset(flags, kStraightSegmentFlag, anchors);
    return;
  }
  const FixedPoint* p = SubPathPoints(sp);
  Fixed previousAfter = -1;
  for (int32_t k = 0; k < anchors; ++k) {
    const FixedPoint &cb = p[3 * k], &a = p[3 * k + 1], &ca = p[3 * k + 2];
    Fixed l1 = ComputePointDistance(a, cb), l2 = ComputePointDistance(a, ca);
    uint8_t type = 0;
    if (l1 != 0 && l2 != 0) {
      Fixed u1v = FixedDivide(a.v - cb.v, l1), u1h = FixedDivide(a.h - cb.h, l1);
      Fixed u2v = FixedDivide(a.v - ca.v, l2), u2h = FixedDivide(a.h - ca.h, l2);
      if (Abs32(u1h + u2h) < 17 && Abs32(u1v + u2v) < 17)
        type = Abs32(l1 - l2) < 17 ? kSymmetricalPointFlag : kSmoothPointFlag;
    }
    flags[k] = type;
    // Both inner controls of the segment into this anchor lie on their anchors.
    if (k > 0 && previousAfter == 0 && l1 == 0) {
      flags[k - 1] |= kStraightSegmentFlag;
      // In a closed path the last anchor repeats anchor 0 and takes its flags.
      if (k == 1 && closedPath && anchors > 1) flags[anchors - 1] = flags[0];
    }
    previousAfter = l2;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Point types

void DerivePointTypes(Handle path, bool recompute) {
  if (!Usable(path)) return;
  PathRecord* record = PathData(path);
  int16_t count = record->subPathCount;
  int32_t missing = 0;
  for (int16_t i = 0; i < count; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    if (!(sp->flags & kSubPathHasFlags)) missing += FlagRoom(SubPathAnchorCount(sp));
  }
  if (missing == 0 && !recompute) {
    record->flags |= kPathPointTypesDerived;
    return;
  }
  if (missing > 0) {
    int32_t lastEnd = SubPathEnd(path, static_cast<int16_t>(count - 1));
    int32_t size = std::max(GetHandleSize(path), lastEnd) + missing;
    if (!ResizeHandleExactly(path, size)) return;
    // Open the room from the last sub-path to the first so that each byte moves once.
    record = PathData(path);
    uint32_t* offsets = PathOffsets(record);
    int32_t total = missing;
    for (int16_t i = static_cast<int16_t>(count - 1); i >= 0 && total > 0; --i) {
      SubPathRecord* sp = PathSubPath(path, i);
      if (!(sp->flags & kSubPathHasFlags)) total -= FlagRoom(SubPathAnchorCount(sp));
      if (total == 0) break;
      int32_t bytes = SubPathSize(sp);
      MoveBytes(sp, Bytes(path) + offsets[i] + total, bytes);
      offsets[i] += static_cast<uint32_t>(total);
    }
  }
  record = PathData(path);
  record->flags |= kPathPointTypesDerived;
  uint32_t* offsets = PathOffsets(record);
  for (int16_t i = 0; i < count; ++i) {
    SubPathRecord* sp = SubPathAt(path, offsets[i]);
    if ((sp->flags & kSubPathHasFlags) && !recompute) continue;
    WritePointTypes(sp, record->flags & kPathClosed);
  }
}

// ---------------------------------------------------------------------------
// Flattening

namespace {

constexpr int32_t kFlattenFirstRoom = 30000;
constexpr int32_t kFlattenGrowth = 40000;
constexpr int32_t kFlattenMargin = 8020;

struct FlatOutput {
  Handle path;
  int32_t at;      // offset of the sub-path being written
  int32_t points;  // its points so far
  bool Ensure(int32_t bytes, int32_t growth) {
    int32_t size = GetHandleSize(path);
    if (size - (at + kSubPathHeaderSize + 8 * points) >= bytes) return true;
    return ResizeHandleExactly(path, size + growth);
  }
  SubPathRecord* Current() { return SubPathAt(path, static_cast<uint32_t>(at)); }
};

}  // namespace

namespace {

// Every Bezier sub-path becomes its polygon within about 1/scale point.
void FlattenWithScale(Handle path, Fixed scale) {
  if (!Usable(path) || !PathHasCurves(path)) return;
  bool wasLocked = IsHandleLocked(path);
  LockHandle(path);
  Handle out = NewEmptyPath();
  auto fail = [&] {
    MakePathEmpty(path);
    // GetPathError tells the caller that the path was emptied for want of
    // memory, not flattened.
    SetPathError(kMemoryFull);
    if (!wasLocked) UnlockHandle(path);
    if (out) FreeHandle(out);
  };
  if (!out || !ResizeHandleExactly(out, kPathHeaderSize + kFlattenFirstRoom)) return fail();
  PathRecord* source = PathData(path);
  uint16_t header = source->flags;
  bool knownSimple = (header & (kPathSimple | kPathSimplicityValid)) == (kPathSimple | kPathSimplicityValid);
  int16_t count = source->subPathCount;
  PathData(out)->flags = header;
  PathData(out)->subPathCount = 0;
  FlatOutput o{out, kPathHeaderSize + 4 * count, 0};
  int16_t written = 0;
  for (int16_t i = 0; i < count; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    o.points = 0;
    if (IsBezierSubPath(sp)) {
      int32_t anchors = SubPathAnchorCount(sp);
      uint16_t flags = sp->flags & ~(kSubPathBezier | kSubPathBoundsValid | kSubPathHasFlags);
      FixedRect bounds = sp->bounds;
      for (int32_t k = 0; k + 1 < anchors; ++k) {
        if (!o.Ensure(kFlattenMargin, kFlattenGrowth)) return fail();
        const FixedPoint* q = SubPathPoints(PathSubPath(path, i)) + 3 * k + 1;
        BezierCurve c{q[0], q[1], q[2], q[3]};
        FixedPoint* end = SubPathPoints(o.Current()) + o.points;
        int32_t n = FlattenCurve(c, scale, end);
        o.points += k + 2 < anchors ? n - 1 : n;
      }
      SubPathRecord* res = o.Current();
      res->flags = flags;
      res->pointCount = static_cast<int16_t>(std::min<int32_t>(o.points, INT16_MAX));
      res->bounds = bounds;
      if (knownSimple) {
        const FixedPoint* p = SubPathPoints(res);
        if (o.points < 4 || !(p[0] == p[o.points - 1])) continue;  // dropped: the next output takes its place
        res->flags &= ~(kSubPathSelfCrossing | kSubPathCrossingValid);
      }
    } else {
      const FixedPoint* p = SubPathPoints(sp);
      if (sp->pointCount < 4 && sp->pointCount > 0 && p[0] == p[sp->pointCount - 1]) continue;
      int32_t bytes = SubPathSize(sp);
      if (!o.Ensure(bytes, 8 * sp->pointCount + kFlattenGrowth)) return fail();
      CopySubPathInto(path, i, o.Current());
      o.points = sp->pointCount;
    }
    PathOffsets(PathData(out))[written++] = static_cast<uint32_t>(o.at);
    PathData(out)->subPathCount = written;
    o.at += SubPathSize(o.Current());
  }
  PathData(out)->flags &= ~(kPathHasCurves | kPathBoundsValid | kPathSimple | kPathSimplicityValid);
  // The offset table keeps one slot per source sub-path; PathCopyInto packs.
  UnlockHandle(path);
  PathCopyInto(out, path);
  if (wasLocked) LockHandle(path);
  FreeHandle(out);
}

}  // namespace

void FlattenPathInPlace(Handle path) { FlattenWithScale(path, kFixedOne); }

int16_t FlattenPathCurves(Handle source, Handle destination, Fixed flatness) {
  if (!Usable(source) || !Usable(destination) || source == destination) return -50;
  PathCopyInto(source, destination);
  const int16_t before = PathData(source)->subPathCount;
  if (PathData(destination)->subPathCount != before) return -108;
  // Within the flatness: the curve's points are at most that far apart from
  // the polygon's, however coarse (a sixteenth of a point at the finest).
  const Fixed limited = std::max<Fixed>(flatness > 0 ? flatness : kFixedOne, kFixedOne / 16);
  FlattenWithScale(destination, FixedDivide(kFixedOne, limited));
  // A flattening that ran out of memory leaves the path empty.
  if (before > 0 && PathData(destination)->subPathCount == 0) return -108;
  return 0;
}

// ---------------------------------------------------------------------------
// Polygon sub-paths to Bezier sub-paths

int16_t ConvertPathToBezier(Handle path, bool derivePointTypes) {
  if (!Usable(path)) return 0;
  PathRecord* record = PathData(path);
  int16_t count = record->subPathCount;
  int32_t packed = kPathHeaderSize + 4 * count;
  bool anyPolygon = false;
  for (int16_t i = 0; i < count; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    bool bezier = IsBezierSubPath(sp);
    anyPolygon = anyPolygon || !bezier;
    packed += kSubPathHeaderSize + (bezier ? 8 : 24) * sp->pointCount +
              ((sp->flags & kSubPathHasFlags) ? FlagRoom(SubPathAnchorCount(sp)) : 0);
  }
  if (anyPolygon) {
    Handle built = AllocateHandle(packed);
    if (!built) return kMemoryFull;
    uint8_t* to = Bytes(built);
    std::memcpy(to, record, kPathHeaderSize);
    uint32_t* offsets = PathOffsets(reinterpret_cast<PathRecord*>(to));
    int32_t at = kPathHeaderSize + 4 * count;
    for (int16_t i = 0; i < count; ++i) {
      SubPathRecord* sp = PathSubPath(path, i);
      offsets[i] = static_cast<uint32_t>(at);
      auto* dst = reinterpret_cast<SubPathRecord*>(to + at);
      if (IsBezierSubPath(sp)) {
        std::memcpy(dst, sp, SubPathSize(sp));
      } else {
        int32_t n = sp->pointCount;
        if (3 * n > INT16_MAX) {
          FreeHandle(built);
          return kMemoryFull;
        }
        *dst = *sp;
        dst->flags |= kSubPathBezier;
        dst->pointCount = static_cast<int16_t>(3 * n);
        const FixedPoint* src = SubPathPoints(sp);
        FixedPoint* q = SubPathPoints(dst);
        for (int32_t k = 0; k < n; ++k) q[3 * k] = q[3 * k + 1] = q[3 * k + 2] = src[k];
        if (sp->flags & kSubPathHasFlags)
          std::memcpy(q + 3 * n, src + n, FlagRoom(n));
      }
      at += SubPathSize(dst);
    }
    reinterpret_cast<PathRecord*>(to)->flags |= kPathHasCurves;
    if (!ResizeHandleExactly(path, packed)) {
      FreeHandle(built);
      return kMemoryFull;
    }
    std::memcpy(Bytes(path), Bytes(built), packed);
    FreeHandle(built);
    InvalidatePathCache(path, -1);
  }
  if (derivePointTypes) DerivePointTypes(path, false);
  return 0;
}

// ---------------------------------------------------------------------------
// Joining

void ConcatenatePaths(Handle a, Handle b, Handle result) {
  if (!Usable(result) || !Usable(a) || !Usable(b)) return;
  if (IsEmptyOperand(a)) {
    if (b != result) PathCopyInto(b, result);
    return;
  }
  if (IsEmptyOperand(b)) {
    if (a != result) PathCopyInto(a, result);
    return;
  }
  Handle target = result;
  if (result == a || result == b) {
    target = NewEmptyPath();
    if (!target) return;
  }
  const Handle both[2] = {a, b};
  const bool joined = ConcatenatePathList(both, 2, target);
  if (target != result) {
    if (joined) PathCopyInto(target, result);
    FreeHandle(target);
  }
}

bool ConcatenatePathList(const Handle* paths, int32_t count, Handle result) {
  if (!Usable(result) || count <= 0) return false;
  int32_t size = kPathHeaderSize, subPaths = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (!Usable(paths[k]) || paths[k] == result) return false;
    size += PathByteSize(paths[k]) - kPathHeaderSize;
    subPaths += PathData(paths[k])->subPathCount;
  }
  if (subPaths > INT16_MAX || !ResizeHandleExactly(result, size)) return false;
  // The same header as a chain of two-path joins leaves.
  PathRecord* header = PathData(result);
  header->flags = 0x80A0;
  header->subPathCount = static_cast<int16_t>(subPaths);
  header->bounds = kEmptyFixedRect;
  int32_t at = kPathHeaderSize + 4 * subPaths;
  int16_t slot = 0;
  for (int32_t k = 0; k < count; ++k) {
    const Handle from = paths[k];
    const int16_t n = PathData(from)->subPathCount;
    for (int16_t i = 0; i < n; ++i) {
      SubPathRecord* sp = PathSubPath(from, i);
      PathOffsets(PathData(result))[slot++] = static_cast<uint32_t>(at);
      CopySubPathInto(from, i, Bytes(result) + at);
      FixedRect grown;
      UnionFixedRects(PathData(result)->bounds, sp->bounds, grown);
      PathData(result)->bounds = grown;
      at += SubPathSize(sp);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Point lists

Handle PointsToPath(const FixedPoint* points, int32_t count) {
  Handle polygon = points && count > 0 ? NewFixedPolygon(points, count) : kNoHandle;
  if (!polygon) return NewEmptyPath();
  Handle path = PolygonToPath(polygon, nullptr, false, false);
  FreeHandle(polygon);
  return path;
}

Handle SubPathToFixedPolygon(const SubPathRecord* sp) {
  if (!sp) return kNoHandle;
  const FixedPoint* p = SubPathPoints(sp);
  if (!IsBezierSubPath(sp)) return NewFixedPolygon(p, sp->pointCount);
  constexpr int32_t kMaxPoints = (0xFFFF - kFixedPolygonHeaderSize) / 8;
  int32_t capacity = std::min<int32_t>(sp->pointCount, kMaxPoints);
  Handle polygon = AllocateHandle(kFixedPolygonHeaderSize + 8 * capacity);
  if (!polygon) return kNoHandle;
  int32_t anchors = SubPathAnchorCount(sp), written = 0;
  FixedPoint* buffer = GeometryWorkPoints();
  for (int32_t k = 0; k + 1 < anchors; ++k) {
    BezierCurve c{p[3 * k + 1], p[3 * k + 2], p[3 * k + 3], p[3 * k + 4]};
    bool last = k + 2 == anchors;
    int32_t n = FlattenCurve(c, kFixedOne, buffer);
    if (!last) --n;
    if (written + n > capacity) {
      // Room for this curve and, unless it is the last, a little more.
      capacity = written + n + (last ? 0 : 50);
      if (capacity > kMaxPoints || !ResizeHandle(polygon, kFixedPolygonHeaderSize + 8 * capacity)) {
        FreeHandle(polygon);
        return kNoHandle;
      }
    }
    std::memcpy(Bytes(polygon) + kFixedPolygonHeaderSize + 8 * written, buffer, 8 * n);
    written += n;
  }
  int32_t size = kFixedPolygonHeaderSize + 8 * written;
  ResizeHandle(polygon, size);
  Store<uint16_t>(Bytes(polygon), static_cast<uint16_t>(size));
  ComputeFixedPolygonBounds(polygon);
  return polygon;
}

void ScalePathToView(Handle path) {
  if (!Usable(path) || PathData(path)->subPathCount == 0) return;
  PathRecord* record = PathData(path);
  for (int16_t i = 0; i < record->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    FixedPoint* p = SubPathPoints(sp);
    for (int32_t k = 0; k < sp->pointCount; ++k) p[k] = ScalePointToView(p[k].v, p[k].h);
  }
  InvalidatePathCache(path, -1);
}

// ---------------------------------------------------------------------------
// Thinning traced polygons

namespace {

int Sign(int64_t x) { return (x > 0) - (x < 0); }

constexpr Fixed kSlopeUnboundedLow = static_cast<Fixed>(0x80000001);
constexpr Fixed kSlopeUnboundedHigh = 0x7FFFFFFF;

bool OnBoundsEdge(const FixedPoint& c, const FixedRect& b) {
  return c.h == b.left || c.h == b.right || c.v == b.top || c.v == b.bottom;
}

int32_t SimplifySubPath(SubPathRecord* sp, Fixed tolerance) {
  int32_t n = sp->pointCount;
  FixedPoint* p = SubPathPoints(sp);
  std::vector<FixedPoint> in(p, p + n);
  FixedRect bounds;
  ComputeSubPathPointBounds(sp, &bounds);
  int32_t w = 1;  // p[0] stays in place
  FixedPoint s = in[0];
  Fixed lo = kSlopeUnboundedLow, hi = kSlopeUnboundedHigh;
  bool haveCandidate = false;
  FixedPoint c{};
  for (int32_t i = 1; i < n; ++i) {
    const FixedPoint& prev = in[i - 1];
    const FixedPoint& q = in[i];
    // The band lies outside a clockwise contour along its rising and falling stretches.
    Fixed t = (prev.v < q.v || (prev.v == q.v && prev.h > q.h)) ? tolerance : -tolerance;
    FixedPoint m{q.v, WrapAdd(q.h, t)};
    Fixed s1 = SlopeBetweenPoints(s, q), s2 = SlopeBetweenPoints(s, m);
    if (s1 > s2) std::swap(s1, s2);
    bool meets = s1 <= hi && s2 >= lo;
    if (meets && !(haveCandidate && OnBoundsEdge(c, bounds))) {
      hi = std::min(hi, s2);
      lo = std::max(lo, s1);
    } else {
      if (haveCandidate && !(c == s)) p[w++] = c;
      if (haveCandidate) s = c;
      lo = SlopeBetweenPoints(s, m);
      hi = SlopeBetweenPoints(s, q);
      if (lo > hi) std::swap(lo, hi);
    }
    haveCandidate = true;
    if (lo != kSlopeUnboundedLow && hi != kSlopeUnboundedHigh) {
      Fixed mid = static_cast<Fixed>((int64_t{lo} + hi) / 2);
      c = {q.v, WrapAdd(s.h, FixedMultiply(mid, WrapSubtract(q.v, s.v)))};
    } else {
      c = {q.v, WrapAdd(q.h, t / 2)};
    }
  }
  p[w++] = in[0];
  sp->pointCount = static_cast<int16_t>(w);
  return w;
}

}  // namespace

int32_t SimplifyPolygonPath(Handle path, Fixed tolerance) {
  if (!Usable(path)) return 0;
  if (tolerance != 0) RemoveStairSteps(path, Abs32(tolerance));
  FixedRect ignored;
  GetPathBounds(path, &ignored);
  int32_t total = 0;
  PathRecord* record = PathData(path);
  for (int16_t i = 0; i < record->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    // Point-type bytes would no longer match the points; Bezier triples are not thinned.
    if (sp->pointCount <= 5 || IsBezierSubPath(sp)) continue;
    if (sp->flags & kSubPathHasFlags) sp->flags &= ~kSubPathHasFlags;
    total += SimplifySubPath(sp, tolerance);
  }
  InvalidatePathCache(path, -1);
  return total;
}

void RemoveStairSteps(Handle path, Fixed tolerance) {
  if (!Usable(path)) return;
  PathRecord* record = PathData(path);
  for (int16_t i = 0; i < record->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    int32_t n = sp->pointCount;
    if (n <= 3 || IsBezierSubPath(sp)) continue;
    FixedPoint* p = SubPathPoints(sp);
    int32_t w = 1, k = 1;
    while (k < n - 2) {
      int dh1 = Sign(int64_t{p[k].h} - p[k - 1].h), dh2 = Sign(int64_t{p[k + 2].h} - p[k + 1].h);
      int dv1 = Sign(int64_t{p[k].v} - p[k - 1].v), dv2 = Sign(int64_t{p[k + 1].v} - p[k].v);
      bool jog = p[k].h == p[k + 1].h && dh1 != 0 && dh1 == dh2 && dv1 != 0 && dv1 == dv2;
      if (jog) {
        bool laterCorner = dh1 == dv1;
        Fixed distance = laterCorner ? PointToLineDistance(p[k].v, p[k].h, p[k + 2].v, p[k + 2].h, p[k + 1].v,
                                                           p[k + 1].h)
                                     : PointToLineDistance(p[k - 1].v, p[k - 1].h, p[k + 1].v, p[k + 1].h,
                                                           p[k].v, p[k].h);
        if (distance <= tolerance) {
          p[w++] = laterCorner ? p[k] : p[k + 1];
          k += 2;
          continue;
        }
      }
      p[w++] = p[k];
      ++k;
    }
    p[w++] = p[k];
    if (k + 1 < n) p[w++] = p[k + 1];
    if (w != n) {
      sp->pointCount = static_cast<int16_t>(w);
      sp->flags &= ~kSubPathHasFlags;
    }
  }
  InvalidatePathCache(path, -1);
}
