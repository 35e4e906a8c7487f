// Path outsets and insets: curve by curve for paths with curves, polygon by
// polygon for polygon paths, and the older united pieces and swept band kept
// for documents saved before file version 10, so that they keep their shapes.
#include "geometry/stroke/path_offset.h"

#include <algorithm>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/geometry_internal.h"
#include "geometry/geometry_work.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_orientation.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/stroke/offset_run.h"
#include "platform/resource_manager.h"
#include "ui/progress.h"

using namespace geometry_internal;

namespace {

constexpr int32_t kMostPolygonPoints = (0xFFFF - kFixedPolygonHeaderSize) / 8;
constexpr uint16_t kBuiltPathFlags = kPathCreated | kPathStandard | kPathClosed;

bool IsEmpty(Handle path) { return !path || PathData(path)->subPathCount == 0; }

int16_t CheckProgress(bool shown, int32_t done, int32_t total) {
  return shown ? GeometryCheckInterrupt(done, total) : 0;
}

void ShowNormalizing(bool shown) {
  if (shown) ShowProgressMessage(GetIndexedString(500, 412).c_str());
}

// A rectangle path becomes its bounds inset by the distance; an inset that
// swallows it leaves an empty path.
int16_t InsetRectanglePath(Handle path, Fixed distance) {
  FixedRect r;
  GetSubPathBounds(PathSubPath(path, 0), &r);
  InsetFixedRect(r, distance, distance);
  SetPathToRect(path, r);
  return GetPathError() == kMemoryFull ? kMemoryFull : 0;
}

// Normalises the offset pieces under the non-zero rule and, on success, puts
// them in the path. The pieces are freed.
int16_t NormalizeInto(Handle pieces, Handle path, bool keepOuterOnly, bool shown) {
  PathData(pieces)->flags &= ~kPathSimplicityValid;
  ShowNormalizing(shown);
  int16_t err = NormalizePath(&pieces, kNormalizePositive, keepOuterOnly, true);
  // The path is grown first, so that running out of memory leaves it whole.
  int32_t size = PathByteSize(pieces);
  if (err == 0 && size > GetHandleSize(path) && !ResizeHandle(path, size)) err = kMemoryFull;
  if (err == 0) PathCopyInto(pieces, path);
  FreeHandle(pieces);
  return err;
}

// The polygon of a polygon sub-path; 0 with *err set when it cannot be made.
Handle PolygonOf(SubPathRecord* sp, int16_t* err) {
  if (!IsBezierSubPath(sp) && sp->pointCount > kMostPolygonPoints) {
    *err = kPathTooLargeToOffset;
    return kNoHandle;
  }
  Handle polygon = SubPathToFixedPolygon(sp);
  *err = polygon ? 0 : (IsBezierSubPath(sp) ? kPathTooLargeToOffset : kMemoryFull);
  return polygon;
}

std::vector<FixedPoint> PolygonPoints(Handle polygon) {
  int32_t n = polygon ? FixedPolygonPointCount(polygon) : 0;
  std::vector<FixedPoint> p(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) p[static_cast<size_t>(i)] = FixedPolygonPoint(polygon, i);
  return p;
}

int16_t OffsetCurvePath(Handle path, Fixed distance, int16_t joinStyle, bool keepOuterOnly) {
  PathRecord* record = PathData(path);
  int16_t count = record->subPathCount;
  int32_t points = 0, largest = 0;
  for (int16_t i = 0; i < count; ++i) {
    int32_t n = PathSubPath(path, i)->pointCount;
    points += n;
    largest = std::max(largest, n);
  }
  // Larger paths are refused outright rather than left as they were under
  // a report of success.
  if (points > kMostOffsetPoints) return kPathTooLargeToOffset;
  PathBuilder b;
  if (!PathBuilderCreate(&b, count, 4 * points)) return kMemoryFull;
  bool wasLocked = IsHandleLocked(path);
  LockHandle(path);
  bool shown = GeometryProgressShown();
  Handle work = kNoHandle;
  int16_t err = 0;
  for (int16_t i = 0; i < count && err == 0; ++i) {
    if ((err = CheckProgress(shown, i + 1, count))) break;
    if ((err = PathBuilderBeginSubPath(&b, 500))) break;
    reinterpret_cast<SubPathRecord*>(b.current)->flags = kSubPathBezier;
    if ((err = PathBuilderAddPoint(&b, {0, 0}))) break;
    SubPathRecord* sp = PathSubPath(path, i);
    const FixedPoint* run = SubPathPoints(sp) + 1;
    int32_t runCount = sp->pointCount - 2;
    if (!IsBezierSubPath(sp)) {
      // A polygon is passed as cubics whose controls sit on their anchors.
      if (!work && !(work = AllocateHandle(24 * largest))) {
        err = kMemoryFull;
        break;
      }
      FixedPoint* triples = static_cast<FixedPoint*>(DerefHandle(work));
      const FixedPoint* p = SubPathPoints(sp);
      for (int32_t k = 0; k < sp->pointCount; ++k) triples[3 * k] = triples[3 * k + 1] = triples[3 * k + 2] = p[k];
      run = triples + 1;
      runCount = 3 * sp->pointCount - 2;
    }
    if (runCount < 4) {
      PathBuilderForgetSubPath(&b);
      continue;
    }
    if ((err = OffsetCurveRun(&b, run, static_cast<int16_t>(runCount), -distance, joinStyle, true, false))) break;
    // Anchor 0 takes the control before the closing anchor, and the closing
    // anchor the control after anchor 0: a closed Bezier sub-path.
    SubPathRecord* built = reinterpret_cast<SubPathRecord*>(b.current);
    FixedPoint* q = SubPathPoints(built);
    int32_t n = built->pointCount;
    q[0] = q[n - 2];
    err = PathBuilderAddPoint(&b, q[2]);
  }
  if (work) FreeHandle(work);
  if (!wasLocked) UnlockHandle(path);
  if (shown) CheckProgress(shown, 1, 1);
  if (err) {
    FreeHandle(b.path);
    return err;
  }
  PathBuilderFinish(&b);
  PathData(b.path)->flags = kBuiltPathFlags | kPathHasCurves;
  return NormalizeInto(b.path, path, keepOuterOnly, shown);
}

}  // namespace

int16_t PathOffset(Handle path, Fixed distance, bool exact, int16_t joinStyle, bool keepOuterOnly) {
  if (Abs32(distance) <= kSmallestOffset || IsEmpty(path)) return 0;
  if (!PathHasCurves(path)) {
    if (FileVersion() >= 10) return OffsetPolygonPath(path, distance, joinStyle, keepOuterOnly);
    return OffsetPolygonPathLegacy(path, distance, exact);
  }
  return OffsetCurvePath(path, distance, joinStyle, keepOuterOnly);
}

int16_t OffsetPolygonPath(Handle path, Fixed distance, int16_t /*joinStyle*/, bool keepOuterOnly) {
  if (IsEmpty(path)) return 0;
  if (IsPathRectangle(path)) return InsetRectanglePath(path, distance);
  Handle result = NewEmptyPath();
  if (!result) return kMemoryFull;
  bool shown = GeometryProgressShown();
  int16_t count = PathData(path)->subPathCount;
  for (int16_t i = 0; i < count; ++i) {
    int16_t err = CheckProgress(shown, i + 1, count);
    Handle polygon = err ? kNoHandle : PolygonOf(PathSubPath(path, i), &err);
    Handle offset = polygon ? OffsetFixedPolygon(polygon, distance, false) : kNoHandle;
    if (polygon) FreeHandle(polygon);
    if (!err && !offset) err = kMemoryFull;
    if (!err) {
      // A collapsed offset (too few points, or not closed) adds nothing.
      std::vector<FixedPoint> p = PolygonPoints(offset);
      size_t n = p.size();
      if (n >= 4 && p.front() == p.back())
        err = PathAddSubPathWithPoints(result, p.data(), static_cast<int16_t>(n), static_cast<int16_t>(n), 0, 0) < 0
                  ? kMemoryFull
                  : 0;
    }
    if (offset) FreeHandle(offset);
    if (err) {
      FreeHandle(result);
      if (shown) CheckProgress(shown, 1, 1);
      return err;
    }
  }
  PathData(result)->flags = kBuiltPathFlags;
  if (shown) CheckProgress(shown, 1, 1);
  return NormalizeInto(result, path, keepOuterOnly, shown);
}

int16_t OffsetPolygonPathLegacy(Handle path, Fixed distance, bool exact) {
  if (IsEmpty(path) || (distance == 0 && exact)) return 0;
  if (IsPathRectangle(path)) return InsetRectanglePath(path, distance);
  if (PathHasCurves(path)) FlattenPathInPlace(path);
  if (!AreAllSubPathsClosed(path)) CloseOpenSubPaths(path);
  if (IsEmpty(path)) return 0;
  int16_t count = PathData(path)->subPathCount;
  if (!exact) {
    // Contours whose offsets would meet are offset together by the band.
    Fixed reach = Clamp32(int64_t{Abs32(distance)} + kSmallestOffset);
    std::vector<FixedRect> grown(static_cast<size_t>(count));
    for (int16_t i = 0; i < count; ++i) {
      GetSubPathBounds(PathSubPath(path, i), &grown[static_cast<size_t>(i)]);
      grown[static_cast<size_t>(i)] = GrownRect(grown[static_cast<size_t>(i)], reach);
    }
    for (size_t i = 0; i < grown.size(); ++i)
      for (size_t j = i + 1; j < grown.size(); ++j)
        if (RectsMeet(grown[i], grown[j])) return OffsetPathBySweep(path, distance);
  }
  bool shown = GeometryProgressShown();
  int16_t progress = 0;
  Handle result = kNoHandle;
  bool holeSeen = false;
  for (int pass = 0; pass < 2 && (pass == 0 || holeSeen); ++pass) {
    for (int16_t i = 0; i < count; ++i) {
      SubPathRecord* sp = PathSubPath(path, i);
      bool hole = SubPathHoleTest(sp) == 1;
      if (hole != (pass == 1)) {
        holeSeen = holeSeen || hole;
        continue;
      }
      progress = pass == 0 ? CheckProgress(shown, i + 1, count) : CheckProgress(shown, (i + 1) * 2, count * 2);
      sp = PathSubPath(path, i);
      Handle piece = kNoHandle;
      if (IsSubPathRectangle(sp)) {
        FixedRect r;
        GetSubPathBounds(sp, &r);
        InsetFixedRect(r, distance, distance);
        if (IsFixedRectEmpty(r)) {
          if (result) FreeHandle(result);
          return OffsetPathBySweep(path, distance);
        }
        piece = NewRectPath(r);
      } else {
        int16_t err = 0;
        int8_t holeTest = SubPathHoleTest(sp);
        Handle polygon = PolygonOf(sp, &err);
        Handle offset = polygon ? OffsetFixedPolygon(polygon, distance, false) : kNoHandle;
        if (polygon) FreeHandle(polygon);
        if (!offset) {
          if (result) FreeHandle(result);
          return err ? err : kMemoryFull;
        }
        std::vector<FixedPoint> p = PolygonPoints(offset);
        bool good = CheckPolygonEdges(offset, true) &&
                    -SubPathOrientation(p.data(), static_cast<int32_t>(p.size()), false, nullptr) == holeTest;
        if (!good && !exact) {
          FreeHandle(offset);
          if (result) FreeHandle(result);
          return OffsetPathBySweep(path, distance);
        }
        piece = PolygonToPath(offset, nullptr, false, good);
        FreeHandle(offset);
      }
      if (!piece) {
        if (result) FreeHandle(result);
        return kMemoryFull;
      }
      if (!result) {
        result = piece;
        continue;
      }
      if (pass == 0) {
        PathUnion(piece, result, result);
      } else {
        ReversePath(piece);
        PathSubtract(result, piece, result);
      }
      FreeHandle(piece);
    }
  }
  if (!result) return progress;
  PathData(result)->flags &= ~kPathSimplicityValid;
  OrientSubPathsEvenOdd(&result, kNoHandle);
  PathCopyInto(result, path);
  FreeHandle(result);
  if (shown) CheckProgress(shown, 1, 1);
  return progress;
}

void CloseOpenSubPaths(Handle path) {
  if (IsEmpty(path) || AreAllSubPathsClosed(path)) return;
  Handle copy = NewEmptyPath();
  int16_t count = PathData(path)->subPathCount;
  for (int16_t i = 0; copy && i < count; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    if (IsSubPathClosed(sp)) {
      if (PathAppendSubPathCopy(copy, path, i) != 0) FreeHandle(copy), copy = kNoHandle;
      continue;
    }
    const FixedPoint* p = SubPathPoints(sp);
    int32_t n = sp->pointCount;
    std::vector<FixedPoint> out(p, p + n);
    if (IsBezierSubPath(sp)) {
      // Back along the same curves: each triple reversed, the turn made on
      // the last anchor and the contour closed on anchor 0.
      int32_t anchors = n / 3;
      if (anchors >= 1) {
        out[static_cast<size_t>(n - 1)] = p[n - 3];
        for (int32_t k = anchors - 2; k >= 0; --k) {
          out.push_back(p[3 * k + 2]);
          out.push_back(p[3 * k + 1]);
          out.push_back(p[3 * k]);
        }
        out.back() = p[2];
        out.front() = p[2];
      }
    } else {
      for (int32_t k = n - 2; k >= 0; --k) out.push_back(p[k]);
    }
    uint16_t flags = sp->flags & kSubPathBezier;
    int16_t total = static_cast<int16_t>(std::min<size_t>(out.size(), INT16_MAX));
    if (out.size() > static_cast<size_t>(INT16_MAX) ||
        PathAddSubPathWithPoints(copy, out.data(), total, total, 0, flags) < 0)
      FreeHandle(copy), copy = kNoHandle;
  }
  if (!copy) {
    MakePathEmpty(path);
    return;
  }
  PathData(copy)->flags = static_cast<uint16_t>((PathData(path)->flags & ~(kPathBoundsValid | kPathClassValid)) |
                                                kPathSimplicityValid | kPathSimple | kPathClosed);
  PathCopyInto(copy, path);
  FreeHandle(copy);
}

namespace {

struct Normal {
  Fixed v, h;
};

// The unit normal of the edge from p to r, to the right of its direction of
// travel on the page: exact for horizontal and vertical edges.
Normal UnitNormal(const FixedPoint& p, const FixedPoint& r) {
  Fixed dh = r.h - p.h, dv = r.v - p.v;
  Fixed length = ComputeVectorLength(dh, dv);
  if (length == 0) return {0, 0};
  return {FixedDivide(dh, length), FixedDivide(-dv, length)};
}

FixedPoint Moved(const FixedPoint& p, const Normal& n, Fixed d) {
  return {p.v + FixedMultiply(n.v, d), p.h + FixedMultiply(n.h, d)};
}

// p moved by length away from `from`.
FixedPoint AwayFrom(const FixedPoint& p, const FixedPoint& from, Fixed length) {
  Fixed dv = p.v - from.v, dh = p.h - from.h;
  Fixed l = ComputeVectorLength(dh, dv);
  if (l == 0) return p;
  return {p.v + MulDivSaturated(dv, length, l), p.h + MulDivSaturated(dh, length, l)};
}

bool WithinLimit(const FixedPoint& a, const FixedPoint& b, Fixed limit) {
  Fixed dv = Abs32(a.v - b.v), dh = Abs32(a.h - b.h);
  if (dv > limit || dh > limit) return false;
  if (int64_t{dv} + dh <= limit) return true;
  return ComputeVectorLength(dh, dv) <= limit;
}

// The swept piece at corner b of the edges a-b and b-c, closed, in the order
// the band is built in.
std::vector<FixedPoint> CornerPiece(const FixedPoint& a, const FixedPoint& b, const FixedPoint& c, Fixed d) {
  Normal nab = UnitNormal(a, b), nbc = UnitNormal(b, c);
  FixedPoint a1 = Moved(a, nab, d), b1 = Moved(b, nab, d), b2 = Moved(b, nbc, d), c2 = Moved(c, nbc, d);
  Fixed limit = std::max<Fixed>(Clamp32(int64_t{Abs32(d)} * 8), kFixedOne);
  int64_t cross = (int64_t{a.v} - b.v) * (int64_t{c.h} - b.h) - (int64_t{a.h} - b.h) * (int64_t{c.v} - b.v);
  Fixed ab = ComputeVectorLength(b.h - a.h, b.v - a.v), bc = ComputeVectorLength(c.h - b.h, c.v - b.v);
  // The sine of the turn; a shallow turn gets a join point on the bisector.
  Fixed sine = 0;
  if (ab != 0 && bc != 0) sine = FixedDivide(Clamp32(DivideInt64Saturated(cross, ab)), bc);
  FixedPoint j;
  if (Abs32(sine) >= 11000) {
    j = IntersectLines(a1, b1, b2, c2);
  } else {
    FixedPoint mid{static_cast<Fixed>((int64_t{b1.v} + b2.v) / 2), static_cast<Fixed>((int64_t{b1.h} + b2.h) / 2)};
    FixedPoint toward = mid == b ? FixedPoint{b.v + (b.v - a.v), b.h + (b.h - a.h)} : mid;
    j = AwayFrom(b, toward, -Abs32(d));
  }
  std::vector<FixedPoint> piece;
  auto add = [&](const FixedPoint& p) {
    if (piece.empty() || !(Abs32(p.v - piece.back().v) <= 16 && Abs32(p.h - piece.back().h) <= 16))
      piece.push_back(p);
  };
  bool inner = !IsNoPoint(j) && ((d > 0 && cross > 0) || (d < 0 && cross < 0));
  add(a1);
  add(a);
  add(b);
  if (inner) {
    add(b1);
  } else {
    add(b2);
    if (!IsNoPoint(j) && WithinLimit(j, b2, limit)) {
      add(j);
    } else {
      add(AwayFrom(b2, c2, limit));
      add(AwayFrom(b1, a1, limit));
    }
  }
  piece.push_back(a1);
  return piece;
}

}  // namespace

int16_t OffsetPathBySweep(Handle path, Fixed distance) {
  if (distance == 0 || IsEmpty(path)) return 0;
  if (IsPathRectangle(path)) return InsetRectanglePath(path, distance);
  Handle band = NewEmptyPath();
  if (!band) return kMemoryFull;
  bool shown = GeometryProgressShown();
  int16_t count = PathData(path)->subPathCount;
  int32_t total = 0, step = 0;
  for (int16_t i = 0; i < count; ++i) total += 5 * PathSubPath(path, i)->pointCount;
  int16_t progress = 0;
  for (int16_t i = 0; i < count; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    const FixedPoint* p = SubPathPoints(sp);
    std::vector<FixedPoint> corners(p, p + sp->pointCount);
    while (corners.size() > 1 && corners.back() == corners.front()) corners.pop_back();
    size_t n = corners.size();
    if (n < 2) continue;
    for (size_t k = 0; k < n; ++k) {
      if (shown) progress = GeometryCheckInterrupt(++step, total);
      std::vector<FixedPoint> piece = CornerPiece(corners[(k + n - 1) % n], corners[k], corners[(k + 1) % n], distance);
      if (piece.size() < 4) continue;
      Handle work = NewEmptyPath();
      int16_t size = static_cast<int16_t>(piece.size());
      if (!work || PathAddSubPathWithPoints(work, piece.data(), size, size, 0, kSubPathClassValid | kSubPathCrossingValid) < 0) {
        if (work) FreeHandle(work);
        FreeHandle(band);
        return kMemoryFull;
      }
      PathData(work)->flags &= ~(kPathBoundsValid | kPathSimplicityValid);
      if (distance < 0) ReversePath(work);
      PathUnion(work, band, band);
      FreeHandle(work);
    }
  }
  if (distance <= 0)
    PathUnion(path, band, path);
  else
    PathSubtract(path, band, path);
  FreeHandle(band);
  if (shown) progress = GeometryCheckInterrupt(20, 100);
  return progress;
}
