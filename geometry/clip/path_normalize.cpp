#include "geometry/clip/path_normalize.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "geometry/clip/clip_engine.h"
#include "geometry/clip/normalize_internal.h"
#include "geometry/curves/curve_intersection.h"
#include "geometry/geometry_internal.h"
#include "geometry/geometry_work.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_orientation.h"
#include "geometry/paths/path_segments.h"
#include "geometry/paths/path_set_operations.h"
#include "ui/progress.h"

using namespace geometry_internal;

namespace {

constexpr uint16_t kSimpleBits = kPathSimple | kPathSimplicityValid;
constexpr Fixed kCurveScale = 1024 << 16;

bool Usable(Handle path) {
  return path != kNoHandle && DerefHandle(path) != nullptr && GetHandleSize(path) >= kPathHeaderSize;
}

BezierCurve SegmentOf(const SubPathRecord* sp, int32_t k) {
  const FixedPoint* p = SubPathPoints(sp);
  if (IsBezierSubPath(sp)) return {p[3 * k + 1], p[3 * k + 2], p[3 * k + 3], p[3 * k + 4]};
  return {p[k], p[k], p[k + 1], p[k + 1]};
}

int32_t Segments(const SubPathRecord* sp) { return std::max<int32_t>(SubPathAnchorCount(sp) - 1, 0); }

FixedRect SegmentBox(const BezierCurve& c) {
  FixedRect r;
  GetCurveBounds(c, &r);
  return r;
}

// Two segments of different sub-paths meet, overlap or touch.
bool SegmentsMeet(const BezierCurve& a, bool aPolygon, const BezierCurve& b, bool bPolygon) {
  FixedPoint at;
  if (aPolygon && bPolygon)
    return IntersectSegments(a.p0.v, a.p0.h, a.p3.v, a.p3.h, b.p0.v, b.p0.h, b.p3.v, b.p3.h, &at) != 0;
  if (CurveEndsMeet(a, b)) return true;
  bool sa = IsCurveStraight(a), sb = IsCurveStraight(b);
  if (sa && sb) return IntersectSegments(a.p0.v, a.p0.h, a.p3.v, a.p3.h, b.p0.v, b.p0.h, b.p3.v, b.p3.h, &at) != 0;
  if (!sa && !sb && FindCurveOverlap(a, nullptr, b, nullptr, nullptr, nullptr, nullptr, nullptr)) return true;
  int16_t count = 0;
  IntersectCurves(a, nullptr, b, nullptr, kCurveScale, &count);
  return count > 0;
}

bool HasLoopingCurve(const SubPathRecord* sp) {
  if (!IsBezierSubPath(sp)) return false;
  for (int32_t k = 0; k < Segments(sp); ++k) {
    BezierCurve c = SegmentOf(sp, k);
    FixedPoint pieces[10];
    if (!IsCurveStraight(c) && SplitCurveAtLoop(c, pieces)) return true;
  }
  return false;
}

bool HasDegenerateSegment(const SubPathRecord* sp) {
  const FixedPoint* p = SubPathPoints(sp);
  if (!IsBezierSubPath(sp)) {
    for (int32_t i = 0; i + 1 < sp->pointCount; ++i)
      if (PointsNearlyEqual(p[i], p[i + 1])) return true;
    return false;
  }
  for (int32_t k = 0; k < Segments(sp); ++k) {
    BezierCurve c = SegmentOf(sp, k);
    if (Near64(c.p0, c.p3) && IsCurveStraight(c)) return true;
  }
  return false;
}

DoubledPoint DoubledMidpoint(const SubPathRecord* sp, int32_t segment) {
  const FixedPoint* p = SubPathPoints(sp);
  if (!IsBezierSubPath(sp))
    return {int64_t{p[segment].v} + p[segment + 1].v, int64_t{p[segment].h} + p[segment + 1].h};
  DoubledPoint m;
  GetCurveMidpointDoubled64(SegmentOf(sp, segment), &m.v, &m.h);
  return m;
}

SubPathOrderEntry* Entries(Handle table) { return DerefHandleAs<SubPathOrderEntry>(table); }

// The bounds a sub-path's points give (a curved one's control points too),
// as a copy of it in a path whose hull is asked for has them: a polygon's
// bounds made again, a curved sub-path's point bounds.
FixedRect PointBounds(const SubPathRecord* sp) {
  const FixedPoint* p = SubPathPoints(sp);
  FixedRect r = kEmptyFixedRect;
  if (sp->pointCount > 0) r = {p[0].v, p[0].h, p[0].v, p[0].h};
  for (int32_t i = 1; i < sp->pointCount; ++i) {
    r.top = std::min(r.top, p[i].v);
    r.left = std::min(r.left, p[i].h);
    r.bottom = std::max(r.bottom, p[i].v);
    r.right = std::max(r.right, p[i].h);
  }
  return r;
}

bool InDoubledRect(const DoubledPoint& m, const FixedRect& r) {
  return m.v >= 2 * int64_t{r.top} && m.v <= 2 * int64_t{r.bottom} && m.h >= 2 * int64_t{r.left} &&
         m.h <= 2 * int64_t{r.right};
}

// The nesting test: each sub-path's midpoint is tested against the
// sub-paths before it in the table where they stand, each with the bounds
// its points give and their union for the hull, which is what the test
// against a growing copy of them answers, without copying them and making
// the copy's hull again for every sub-path.
bool NestingIsInconsistentIn(Handle path, Handle table) {
  std::vector<int16_t> earlier;
  std::vector<FixedRect> bounds;
  // The reaches of an earlier curved sub-path's segments, made when a
  // midpoint is first tested against it.
  std::vector<std::vector<SegmentReach>> reaches;
  std::vector<bool> reached;
  FixedRect hull = kEmptyFixedRect;
  for (int32_t i = 0; i < SubPathOrderCount(table); ++i) {
    const SubPathOrderEntry e = Entries(table)[i];
    const int16_t index = static_cast<int16_t>(e.subPath);
    SubPathRecord* sp = PathSubPath(path, index);
    const DoubledPoint m = DoubledMidpoint(sp, 0);
    bool inside = false;
    if (!earlier.empty() && InDoubledRect(m, hull))
      for (std::size_t k = earlier.size(); k-- > 0;) {
        if (!InDoubledRect(m, bounds[k])) continue;
        const SubPathRecord* other = PathSubPath(path, earlier[k]);
        if (!IsBezierSubPath(other)) {
          if (SubPathContainsDoubledPoint(m.v, m.h, path, earlier[k])) inside = !inside;
          continue;
        }
        if (!reached[k]) GetSegmentReaches(other, &reaches[k]), reached[k] = true;
        if (SubPathRecordContainsDoubledPoint(m.v, m.h, other, reaches[k])) inside = !inside;
      }
    if (e.orientation == 0 || (e.orientation == 1) == inside) return true;
    earlier.push_back(index);
    bounds.push_back(PointBounds(sp));
    reaches.emplace_back();
    reached.push_back(false);
    UnionFixedRects(hull, bounds.back(), hull);
  }
  return false;
}

bool NestingIsInconsistent(Handle path) {
  int16_t count = PathData(path)->subPathCount;
  if (count == 1) {
    SubPathRecord* sp = PathSubPath(path, 0);
    return SubPathOrientation(SubPathPoints(sp), sp->pointCount, IsBezierSubPath(sp), nullptr) != 1;
  }
  Handle table = BuildSubPathOrderTable(path);
  if (!table) return true;  // as when the copy could not be had
  bool inconsistent = false;
  try {
    inconsistent = NestingIsInconsistentIn(path, table);
  } catch (const std::bad_alloc&) {
    inconsistent = true;
  }
  FreeHandle(table);
  return inconsistent;
}

void ClearRectangleBitAndRecompute(SubPathRecord* sp) {
  sp->flags &= ~(kSubPathClassValid | kSubPathRectangle);
  if (IsSubPathRectangle(sp)) sp->flags |= kSubPathRectangle;
  sp->flags |= kSubPathClassValid;
}

// A new working path for the orientation passes.
Handle NewPassPath(Handle old) {
  Handle path = NewEmptyPath();
  if (!path) return kNoHandle;
  PathData(path)->flags = 0x92E0 | (PathHasCurves(old) ? kPathHasCurves : 0);
  return path;
}

void ShrinkSpare(Handle path) {
  int32_t packed = PathByteSize(path);
  if (GetHandleSize(path) - packed > 200) {
    Handle copy = NewEmptyPath();
    if (!copy) return;
    PathCopyInto(path, copy);
    if (GetPathError() == 0) PathCopyInto(copy, path);
    FreeHandle(copy);
  }
}

// The path rebuilt from the kept entries, in table order.
Handle RebuildFromEntries(Handle path, Handle table, const std::vector<bool>& keep) {
  Handle out = NewPassPath(path);
  if (!out) return kNoHandle;
  uint16_t header = PathData(out)->flags;
  for (int32_t i = 0; i < SubPathOrderCount(table); ++i) {
    if (!keep[i]) continue;
    if (PathAppendSubPathCopy(out, path, static_cast<int16_t>(Entries(table)[i].subPath)) != 0) {
      FreeHandle(out);
      return kNoHandle;
    }
  }
  PathData(out)->flags = header | (PathData(out)->flags & kPathHasCurves);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Order tables

int32_t SubPathOrderCount(Handle table) {
  return table ? GetHandleSize(table) / static_cast<int32_t>(sizeof(SubPathOrderEntry)) : 0;
}

bool InsertOrderEntry(Handle table, const SubPathOrderEntry& entry) {
  int32_t n = SubPathOrderCount(table);
  if (!ResizeHandle(table, (n + 1) * static_cast<int32_t>(sizeof(SubPathOrderEntry)))) return false;
  SubPathOrderEntry* e = Entries(table);
  int32_t at = n;
  for (int32_t i = 0; i < n; ++i) {
    const FixedPoint& x = e[i].extreme;
    if (x.h > entry.extreme.h || (x.h == entry.extreme.h && x.v > entry.extreme.v)) {
      at = i;
      break;
    }
  }
  std::memmove(e + at + 1, e + at, (n - at) * sizeof(SubPathOrderEntry));
  e[at] = entry;
  return true;
}

Handle BuildSubPathOrderTable(Handle path) {
  Handle table = AllocateHandle(0);
  if (!table) return kNoHandle;
  for (int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    SubPathOrderEntry e{static_cast<uint16_t>(i), 0, {}, 0, 0};
    e.orientation = SubPathOrientation(SubPathPoints(sp), sp->pointCount, IsBezierSubPath(sp), &e.extreme);
    if (!InsertOrderEntry(table, e)) {
      FreeHandle(table);
      return kNoHandle;
    }
  }
  return table;
}

// ---------------------------------------------------------------------------
// Simplicity

namespace {

// Two long polygons: the segments of b are filed in a grid of their boxes, so
// that each segment of a is tested only against the segments of b whose boxes
// meet its own (the others lie beyond one side of it and are skipped by the
// plain scan too). The answer is the plain scan's: whether any pair meets.
bool PolygonsTouchOrCross(const SubPathRecord* a, const SubPathRecord* b) {
  static std::vector<FixedRect> boxes;
  static std::vector<int32_t> heads, next, cellOf, mark;
  const FixedPoint* pb = SubPathPoints(b);
  int32_t nb = Segments(b);
  boxes.resize(nb);
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN, extent = 0;
  for (int32_t j = 0; j < nb; ++j) {
    FixedRect& r = boxes[j];
    r = {std::min(pb[j].v, pb[j + 1].v), std::min(pb[j].h, pb[j + 1].h), std::max(pb[j].v, pb[j + 1].v),
         std::max(pb[j].h, pb[j + 1].h)};
    left = std::min<int64_t>(left, r.left), top = std::min<int64_t>(top, r.top);
    right = std::max<int64_t>(right, r.right), bottom = std::max<int64_t>(bottom, r.bottom);
    extent += std::max(int64_t{r.right} - r.left, int64_t{r.bottom} - r.top);
  }
  int64_t width = right - left + 1, height = bottom - top + 1;
  int shift = 0;
  while ((int64_t{1} << shift) < std::max<int64_t>(extent / nb, 1)) ++shift;
  auto across = [&](int64_t size) { return (size + (int64_t{1} << shift) - 1) >> shift; };
  while (across(width) * across(height) > 4 * int64_t{nb} + 16) ++shift;
  int32_t columns = static_cast<int32_t>(across(width)), rows = static_cast<int32_t>(across(height));
  auto column = [&](int64_t h) { return static_cast<int32_t>(std::clamp<int64_t>((h - left) >> shift, 0, columns - 1)); };
  auto row = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>((v - top) >> shift, 0, rows - 1)); };
  heads.assign(static_cast<size_t>(columns) * rows, -1);
  next.clear();
  cellOf.clear();
  mark.assign(nb, -1);
  for (int32_t j = 0; j < nb; ++j) {
    const FixedRect& r = boxes[j];
    for (int32_t y = row(r.top); y <= row(r.bottom); ++y)
      for (int32_t x = column(r.left); x <= column(r.right); ++x) {
        int32_t cell = x + y * columns;
        next.push_back(heads[cell]);
        cellOf.push_back(j);
        heads[cell] = static_cast<int32_t>(next.size() - 1);
      }
  }
  for (int32_t i = 0; i < Segments(a); ++i) {
    BezierCurve ca = SegmentOf(a, i);
    FixedRect box = GrownRect(SegmentBox(ca), 16);
    for (int32_t y = row(box.top); y <= row(box.bottom); ++y)
      for (int32_t x = column(box.left); x <= column(box.right); ++x)
        for (int32_t k = heads[x + y * columns]; k >= 0; k = next[k]) {
          int32_t j = cellOf[k];
          if (mark[j] == i) continue;
          mark[j] = i;
          BezierCurve cb = SegmentOf(b, j);
          if (CurveLiesBeyond(cb, box)) continue;
          if (SegmentsMeet(ca, true, cb, true)) return true;
        }
  }
  return false;
}

// The grown boxes of a sub-path's segments and their union, which the test
// against each other sub-path reads.
struct SegmentBoxes {
  std::vector<FixedRect> boxes;
  FixedRect all{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};

  void Build(const SubPathRecord* a) {
    const int32_t na = Segments(a);
    boxes.resize(static_cast<size_t>(na));
    all = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t i = 0; i < na; ++i) {
      boxes[i] = GrownRect(SegmentBox(SegmentOf(a, i)), 16);
      all.top = std::min(all.top, boxes[i].top), all.bottom = std::max(all.bottom, boxes[i].bottom);
      all.left = std::min(all.left, boxes[i].left), all.right = std::max(all.right, boxes[i].right);
    }
  }
};

// The plain scan's answer (whether any segment of a meets one of b), with
// only the segments of b near a looked at; a's boxes made already.
bool NearSegmentsTouchOrCross(const SubPathRecord* a, const SegmentBoxes& boxesOfA, bool pa, const SubPathRecord* b,
                              bool pb) {
  // A segment of b beyond one side of the union of a's segment boxes lies
  // beyond that side of each of them: only the others are tested, and a
  // segment of a whose box they all lie beyond one side of is passed over.
  static std::vector<BezierCurve> near;
  const int32_t na = Segments(a), nb = Segments(b);
  const std::vector<FixedRect>& boxes = boxesOfA.boxes;
  const FixedRect& all = boxesOfA.all;
  near.clear();
  FixedRect hull{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t j = 0; j < nb; ++j) {
    const BezierCurve cb = SegmentOf(b, j);
    if (CurveLiesBeyond(cb, all)) continue;
    near.push_back(cb);
    for (const FixedPoint* q : {&cb.p0, &cb.p1, &cb.p2, &cb.p3}) {
      hull.top = std::min(hull.top, q->v), hull.bottom = std::max(hull.bottom, q->v);
      hull.left = std::min(hull.left, q->h), hull.right = std::max(hull.right, q->h);
    }
  }
  if (near.empty()) return false;
  for (int32_t i = 0; i < na; ++i) {
    const FixedRect& box = boxes[i];
    if (hull.top > box.bottom || hull.bottom < box.top || hull.left > box.right || hull.right < box.left) continue;
    const BezierCurve ca = SegmentOf(a, i);
    for (const BezierCurve& cb : near) {
      if (CurveLiesBeyond(cb, box)) continue;
      if (SegmentsMeet(ca, pa, cb, pb)) return true;
    }
  }
  return false;
}

bool NearSegmentsTouchOrCross(const SubPathRecord* a, bool pa, const SubPathRecord* b, bool pb) {
  static SegmentBoxes boxes;
  boxes.Build(a);
  return NearSegmentsTouchOrCross(a, boxes, pa, b, pb);
}

// The plain scan: every segment of a against each of b near it.
bool PlainTouchOrCross(const SubPathRecord* a, bool pa, const SubPathRecord* b, bool pb) {
  for (int32_t i = 0; i < Segments(a); ++i) {
    BezierCurve ca = SegmentOf(a, i);
    FixedRect box = GrownRect(SegmentBox(ca), 16);
    for (int32_t j = 0; j < Segments(b); ++j) {
      BezierCurve cb = SegmentOf(b, j);
      if (CurveLiesBeyond(cb, box)) continue;
      if (SegmentsMeet(ca, pa, cb, pb)) return true;
    }
  }
  return false;
}

// SubPathsTouchOrCross for one sub-path against several others in turn: its
// segment boxes are made once, when the first pair needs them.
class TouchOrCrossFrom {
 public:
  explicit TouchOrCrossFrom(SubPathRecord* a) : a_(a) {}
  bool With(SubPathRecord* b) {
    const bool pa = !IsBezierSubPath(a_), pb = !IsBezierSubPath(b);
    if (pa && pb && int64_t{Segments(a_)} * Segments(b) > 4096) return SubPathsTouchOrCross(a_, b);
    try {
      if (!built_) boxes_.Build(a_), built_ = true;
      return NearSegmentsTouchOrCross(a_, boxes_, pa, b, pb);
    } catch (const std::bad_alloc&) {
      // Out of memory for the lists: the plain scan gives the same answer.
      built_ = false;
    }
    return PlainTouchOrCross(a_, pa, b, pb);
  }

 private:
  SubPathRecord* a_;
  SegmentBoxes boxes_;
  bool built_ = false;
};

}  // namespace

bool SubPathsTouchOrCross(SubPathRecord* a, SubPathRecord* b) {
  bool pa = !IsBezierSubPath(a), pb = !IsBezierSubPath(b);
  if (pa && pb && int64_t{Segments(a)} * Segments(b) > 4096) {
    try {
      return PolygonsTouchOrCross(a, b);
    } catch (const std::bad_alloc&) {
      // Out of memory for the grid: the plain scan below gives the same answer.
    }
  }
  try {
    return NearSegmentsTouchOrCross(a, pa, b, pb);
  } catch (const std::bad_alloc&) {
    // Out of memory for the lists: the plain scan below gives the same answer.
  }
  return PlainTouchOrCross(a, pa, b, pb);
}

bool IsPathSimple(Handle path) {
  if (!Usable(path)) return true;
  PathRecord* record = PathData(path);
  if (record->flags & kPathSimplicityValid) return record->flags & kPathSimple;
  if (record->subPathCount == 0) {
    MakePathEmpty(path);
    return true;
  }
  if (record->subPathCount == 1) {
    SubPathRecord* sp = PathSubPath(path, 0);
    sp->flags &= ~kSubPathClassValid;
    if (IsSubPathRectangle(sp)) {
      sp->flags |= kSubPathRectangle;
      record->flags |= kSimpleBits;
      return true;
    }
    sp->flags &= ~kSubPathRectangle;
  }
  record->flags = static_cast<uint16_t>((record->flags | kPathSimplicityValid) & ~kPathSimple);
  int16_t count = record->subPathCount;
  for (int16_t i = 0; i < count; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    if (sp->pointCount < (IsBezierSubPath(sp) ? 6 : 4) || !IsSubPathClosed(sp) || HasDegenerateSegment(sp) ||
        SubPathSelfIntersectsRemembered(sp) || HasLoopingCurve(sp))
      return false;
  }
  // Every pair whose bounds meet (the later one's grown): the first round
  // works out the bounds, which the later rounds read as stored. The
  // sub-paths do not move meanwhile, so they and their stored bounds are
  // looked up once (each time again when there is no memory for the lists).
  static std::vector<SubPathRecord*> subPaths;
  static std::vector<FixedRect> stored;
  bool listed = true;
  try {
    subPaths.resize(static_cast<size_t>(count));
    stored.resize(static_cast<size_t>(count));
    for (int16_t i = 0; i < count; ++i) subPaths[i] = PathSubPath(path, i);
  } catch (const std::bad_alloc&) {
    listed = false;
  }
  const auto subPathAt = [&](int16_t i) { return listed ? subPaths[i] : PathSubPath(path, i); };
  const auto storedAt = [&](int16_t i) { return listed ? stored[i] : FixedRect(PathSubPath(path, i)->bounds); };
  for (int16_t i = static_cast<int16_t>(count - 1); i > 0; --i) {
    SubPathRecord* later = subPathAt(i);
    FixedRect rl;
    if (i == count - 1)
      ComputeSubPathPointBounds(later, &rl);
    else
      rl = storedAt(i);
    FixedRect grown = GrownRect(rl, 16);
    TouchOrCrossFrom fromLater(later);
    for (int16_t j = 0; j < i; ++j) {
      SubPathRecord* earlier = subPathAt(j);
      FixedRect re;
      if (i == count - 1)
        ComputeSubPathPointBounds(earlier, &re);
      else
        re = storedAt(j);
      if (RectsMeet(grown, re) && fromLater.With(earlier)) return false;
    }
    if (i == count - 1 && listed)
      for (int16_t k = 0; k < count; ++k) stored[k] = subPaths[k]->bounds;
  }
  if (NestingIsInconsistent(path)) return false;
  PathData(path)->flags |= kPathSimple;
  return true;
}

// ---------------------------------------------------------------------------
// Cleaning

bool RemoveDegenerateSegments(Handle path) {
  if (!Usable(path)) return false;
  bool changed = false;
  bool closedPath = PathData(path)->flags & kPathClosed;
  for (int16_t i = static_cast<int16_t>(PathData(path)->subPathCount - 1); i >= 0; --i) {
    SubPathRecord* sp = PathSubPath(path, i);
    FixedPoint* p = SubPathPoints(sp);
    int32_t n = sp->pointCount;
    int32_t w = 0;
    if (IsBezierSubPath(sp)) {
      // A dropped segment takes its start anchor with that anchor's outgoing
      // control and the next incoming control; the triples close up.
      int32_t anchors = n / 3;
      std::vector<bool> removed(n, false);
      for (int32_t k = 0; k + 1 < anchors; ++k) {
        BezierCurve c{p[3 * k + 1], p[3 * k + 2], p[3 * k + 3], p[3 * k + 4]};
        if (Near64(c.p0, c.p3) && IsCurveStraight(c)) removed[3 * k + 1] = removed[3 * k + 2] = removed[3 * k + 3] = true;
      }
      for (int32_t k = 0; k < n; ++k)
        if (!removed[k]) p[w++] = p[k];
      if (w != n && closedPath && w >= 6) p[1] = p[w - 2];
    } else {
      bool kept = false;
      for (int32_t k = 0; k + 1 < n; ++k) {
        if (PointsNearlyEqual(p[k], p[k + 1])) continue;
        p[w++] = p[k];
        kept = true;
      }
      if (kept && n > 0) p[w++] = p[n - 1];
      if (closedPath && w < 4) w = 0;
    }
    if (w != n) {
      sp->pointCount = static_cast<int16_t>(w);
      sp->flags &= ~(kSubPathHasFlags | kSubPathBoundsValid | kSubPathCrossingValid | kSubPathClassValid);
      changed = true;
    }
    if (w < (IsBezierSubPath(sp) ? 6 : 3)) {
      PathRemoveSubPath(path, i);
      changed = true;
    }
  }
  if (changed) {
    PathData(path)->flags &= ~(kPathPointTypesDerived | kPathBoundsValid | kPathClassValid | kPathSimplicityValid);
  }
  return changed;
}

bool SplitLoopingCurves(Handle path, int16_t index) {
  if (!Usable(path) || index < 0 || index >= PathData(path)->subPathCount) return false;
  bool split = false;
  for (int32_t k = 0; k < Segments(PathSubPath(path, index)); ++k) {
    SubPathRecord* sp = PathSubPath(path, index);
    if (!IsBezierSubPath(sp)) return split;
    BezierCurve c = SegmentOf(sp, k);
    FixedPoint pieces[10];
    if (IsCurveStraight(c) || !SplitCurveAtLoop(c, pieces)) continue;
    FixedPoint* p = SubPathPoints(sp);
    p[3 * k + 2] = pieces[1];  // the first piece's first control
    p[3 * k + 3] = pieces[8];  // the third piece's second control
    const FixedPoint& at = pieces[3];
    if (PathInsertPoint(path, index, static_cast<int16_t>(k + 1), 0, pieces[2].v, pieces[2].h, at.v, at.h,
                        pieces[7].v, pieces[7].h) < 0)
      return split;
    int16_t loop = PathAddSubPath(path, kSubPathBezier);
    if (loop < 0) return split;
    const FixedPoint loopPoints[6] = {pieces[5], at, pieces[4], pieces[5], at, pieces[4]};
    // Two anchors at the loop point carrying the loop's controls.
    for (int a = 0; a < 2; ++a)
      PathInsertPoint(path, loop, -1, 0, loopPoints[3 * a].v, loopPoints[3 * a].h, loopPoints[3 * a + 1].v,
                      loopPoints[3 * a + 1].h, loopPoints[3 * a + 2].v, loopPoints[3 * a + 2].h);
    split = true;
    ++k;  // go on after the inserted anchor's second segment
  }
  return split;
}

int32_t FindCrossingSubPaths(Handle path) {
  ClipEngineState& engine = ClipEngine();
  engine.workBounds = {kFixedMax, kFixedMax, kFixedMin, kFixedMin};
  int16_t count = PathData(path)->subPathCount;
  for (int16_t i = 0; i < count; ++i) PathSubPath(path, i)->flags &= ~kSubPathCrossesSomething;
  for (int16_t i = static_cast<int16_t>(count - 1); i > 0; --i) {
    SubPathRecord* later = PathSubPath(path, i);
    FixedRect rl;
    ComputeSubPathPointBounds(later, &rl);
    FixedRect grown = GrownRect(rl, 16);
    TouchOrCrossFrom fromLater(later);
    for (int16_t j = 0; j < i; ++j) {
      SubPathRecord* earlier = PathSubPath(path, j);
      FixedRect re;
      ComputeSubPathPointBounds(earlier, &re);
      if (!RectsMeet(grown, re)) continue;
      if ((later->flags & earlier->flags & kSubPathCrossesSomething)) continue;
      if (SubPathsTouchOrCross(later, earlier)) {
        later->flags |= kSubPathCrossesSomething;
        earlier->flags |= kSubPathCrossesSomething;
      }
    }
  }
  int32_t total = 0;
  for (int16_t i = 0; i < count; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    if (SubPathSelfIntersects(sp) || HasLoopingCurve(sp)) sp->flags |= kSubPathCrossesSomething;
    if (!(sp->flags & kSubPathCrossesSomething)) continue;
    FixedRect r;
    ComputeSubPathPointBounds(sp, &r);
    FixedRect g = GrownRect(r, 16);
    FixedRect& w = engine.workBounds;
    w = {std::min(w.top, g.top), std::min(w.left, g.left), std::max(w.bottom, g.bottom), std::max(w.right, g.right)};
    total += SubPathAnchorCount(sp);
  }
  return total;
}

bool BezierRunCrossesPath(const FixedPoint* points, int32_t count, Handle path) {
  int32_t curves = count / 3 - 1;
  if (curves < 1 || !Usable(path)) return false;
  FixedRect all = kEmptyFixedRect;
  std::vector<BezierCurve> run;
  for (int32_t k = 0; k < curves; ++k) {
    BezierCurve c{points[3 * k + 1], points[3 * k + 2], points[3 * k + 3], points[3 * k + 4]};
    run.push_back(c);
    UnionFixedRects(all, SegmentBox(c), all);
  }
  FixedRect bounds;
  GetPathBounds(path, &bounds);
  if (!RectsMeet(all, GrownRect(bounds, 16))) return false;
  for (int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    FixedRect r;
    GetSubPathBounds(sp, &r);
    if (!RectsMeet(GrownRect(r, 16), all)) continue;
    for (int32_t s = 0; s < Segments(sp); ++s) {
      BezierCurve seg = SegmentOf(sp, s);
      FixedRect sb = SegmentBox(seg);
      for (const BezierCurve& c : run) {
        if (!RectsMeet(SegmentBox(c), GrownRect(sb, 16))) continue;
        bool sa = IsCurveStraight(c), ss = IsCurveStraight(seg);
        FixedPoint at;
        if (sa && ss) {
          if (IntersectSegments(c.p0.v, c.p0.h, c.p3.v, c.p3.h, seg.p0.v, seg.p0.h, seg.p3.v, seg.p3.h, &at)) return true;
          continue;
        }
        if (!sa && !ss && FindCurveOverlap(c, nullptr, seg, nullptr, nullptr, nullptr, nullptr, nullptr)) return true;
        int16_t n = 0;
        IntersectCurves(c, nullptr, seg, nullptr, kCurveScale, &n);
        if (n > 0) return true;
      }
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Orientation passes

bool OrientSubPathsEvenOdd(Handle* variable, Handle given) {
  Handle path = *variable;
  if (PathData(path)->subPathCount == 0) {
    MakePathEmpty(path);
    return false;
  }
  Handle table = given ? given : BuildSubPathOrderTable(path);
  Handle accepted = table ? NewPassPath(path) : kNoHandle;
  if (!accepted) {
    if (table && !given) FreeHandle(table);
    return true;
  }
  uint16_t header = PathData(accepted)->flags;
  bool changed = false, holes = false;
  int32_t n = SubPathOrderCount(table);
  std::vector<bool> keep(n, false);
  bool anyKept = false;
  for (int32_t i = 0; i < n; ++i) {
    SubPathOrderEntry e = Entries(table)[i];
    if (e.orientation == 0 || e.testSegment == kNoTestSegment) {
      changed = true;
      continue;
    }
    int16_t index = static_cast<int16_t>(e.subPath);
    SubPathRecord* sp = PathSubPath(path, index);
    DoubledPoint m = DoubledMidpoint(sp, e.testSegment);
    bool any = false;
    bool inside = PathContainsDoubledPoint(m.v, m.h, accepted, nullptr, &any);
    if ((e.orientation == 1) == inside) {
      ReverseSubPath(path, index);
      sp = PathSubPath(path, index);
      sp->flags &= ~kSubPathBoundsValid;
      PathData(path)->flags &= ~kPathBoundsValid;
      changed = true;
    }
    if (inside) {
      sp->flags |= kSubPathHole;
      holes = true;
    } else {
      sp->flags &= ~kSubPathHole;
    }
    if (!any)
      sp->flags |= kSubPathOutermost;
    else
      sp->flags &= ~kSubPathOutermost;
    ClearRectangleBitAndRecompute(sp);
    sp->flags |= kSubPathClassValid | kSubPathCrossingValid;
    keep[i] = true;
    anyKept = true;
    if (PathAppendSubPathCopy(accepted, path, index) != 0) {
      FreeHandle(accepted);
      if (!given) FreeHandle(table);
      return true;
    }
    PathData(accepted)->flags &= ~kPathBoundsValid;
  }
  (void)header;
  Handle result = path;
  if (!anyKept) {
    FreeHandle(accepted);
    MakePathEmpty(path);
    if (!given) FreeHandle(table);
    return true;
  }
  bool dropped = std::find(keep.begin(), keep.end(), false) != keep.end();
  FreeHandle(accepted);
  if (dropped) {
    Handle rebuilt = RebuildFromEntries(path, table, keep);
    if (rebuilt) {
      FreeHandle(path);
      result = rebuilt;
      *variable = rebuilt;
    }
  }
  PathRecord* record = PathData(result);
  if (holes) record->flags |= kPathHasHoles;
  record->flags |= 0x1060;
  if (record->flags & kPathClassValid) {
    if (record->subPathCount == 1 && IsSubPathRectangle(PathSubPath(result, 0)))
      record->flags |= kPathIsRectangle;
    else
      record->flags &= ~kPathIsRectangle;
  }
  if (!given) FreeHandle(table);
  return changed;
}

bool OrientSubPathsNonZero(Handle* variable, Handle given, bool reverseAllowed, bool keepOuterOnly) {
  Handle path = *variable;
  if (PathData(path)->subPathCount == 0) {
    MakePathEmpty(path);
    return false;
  }
  if (given && SubPathOrderCount(given) > 0 && Entries(given)[0].testSegment == kNoTestSegment) {
    // The whole path is its first contour traced more than once.
    int16_t first = static_cast<int16_t>(Entries(given)[0].subPath);
    for (int16_t i = static_cast<int16_t>(PathData(path)->subPathCount - 1); i >= 0; --i)
      if (i != first) PathRemoveSubPath(path, i);
    PathData(path)->flags |= 0x1060;
    return true;
  }
  Handle table = given ? given : BuildSubPathOrderTable(path);
  Handle copied = table ? NewPassPath(path) : kNoHandle;
  if (!copied) {
    if (table && !given) FreeHandle(table);
    return false;
  }
  int32_t n = SubPathOrderCount(table);
  std::vector<int> depth(n, 0);
  std::vector<bool> keep(n, false);
  bool changed = false;
  for (int32_t i = 0; i < n; ++i) {
    SubPathOrderEntry e = Entries(table)[i];
    int16_t index = static_cast<int16_t>(e.subPath);
    SubPathRecord* sp = PathSubPath(path, index);
    bool usable = e.orientation != 0 && e.testSegment != kNoTestSegment;
    if (usable) {
      DoubledPoint m = DoubledMidpoint(sp, e.testSegment);
      int16_t j = -1;
      PathContainsDoubledPoint(m.v, m.h, copied, &j, nullptr);
      if (j < 0) {
        depth[i] = e.orientation;
        if (e.orientation == 1) {
          sp->flags = static_cast<uint16_t>((sp->flags & ~0x0106) | 0x0308);
          keep[i] = true;
        } else if (reverseAllowed) {
          ReverseSubPath(path, index);
          sp = PathSubPath(path, index);
          sp->flags = static_cast<uint16_t>((sp->flags & ~(kSubPathBoundsValid | kSubPathHole)) | 0x0308);
          PathData(path)->flags &= ~kPathBoundsValid;
          keep[i] = true;
          changed = true;
        }
      } else if (Entries(table)[j].orientation != 0) {
        depth[i] = e.orientation + depth[j];
        if (depth[j] != 0 && depth[i] != 0) {
          // Inside the filled area: it separates nothing.
        } else if (depth[j] + depth[i] < 0) {
          if (reverseAllowed) {
            ReverseSubPath(path, index);
            sp = PathSubPath(path, index);
            sp->flags &= ~(kSubPathBoundsValid | kSubPathOutermost);
            if (e.orientation == -1)
              sp->flags &= ~kSubPathHole;
            else
              sp->flags |= kSubPathHole;
            sp->flags |= 0x0300;
            PathData(path)->flags &= ~kPathBoundsValid;
            keep[i] = true;
            changed = true;
          }
        } else {
          sp->flags = static_cast<uint16_t>((sp->flags & ~kSubPathOutermost) | 0x0300);
          if (e.orientation != 1) sp->flags |= kSubPathHole;
          keep[i] = true;
        }
      }
    }
    if (!keep[i]) changed = true;
    if (PathAppendSubPathCopy(copied, path, index) != 0) {
      FreeHandle(copied);
      if (!given) FreeHandle(table);
      return changed;
    }
  }
  FreeHandle(copied);
  bool anyKept = std::find(keep.begin(), keep.end(), true) != keep.end();
  if (!anyKept) {
    MakePathEmpty(path);
    if (!given) FreeHandle(table);
    return true;
  }
  for (int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    if (!(sp->flags & kSubPathHole)) ClearRectangleBitAndRecompute(sp);
  }
  bool dropped = std::find(keep.begin(), keep.end(), false) != keep.end();
  if (keepOuterOnly)
    for (int32_t i = 0; i < n; ++i)
      if (keep[i] && !(PathSubPath(path, static_cast<int16_t>(Entries(table)[i].subPath))->flags & kSubPathOutermost))
        keep[i] = false, dropped = true;
  if (!dropped) {
    PathData(path)->flags |= 0x1060;
  } else {
    Handle rebuilt = RebuildFromEntries(path, table, keep);
    if (rebuilt) {
      PathData(rebuilt)->flags = static_cast<uint16_t>((PathData(rebuilt)->flags | 0x1060) & ~kPathBoundsValid);
      ShrinkSpare(rebuilt);
      FreeHandle(path);
      *variable = rebuilt;
    }
  }
  if (!given) FreeHandle(table);
  return changed;
}

// ---------------------------------------------------------------------------
// Normalisation

namespace {

void AppendUntouchedSubPaths(Handle traced, Handle input, Handle table) {
  for (int16_t i = 0; i < PathData(input)->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(input, i);
    if (sp->flags & kSubPathCrossesSomething) continue;
    if (PathAppendSubPathCopy(traced, input, i) != 0) return;
    int16_t added = static_cast<int16_t>(PathData(traced)->subPathCount - 1);
    SubPathRecord* copy = PathSubPath(traced, added);
    copy->flags &= ~kSubPathHasFlags;
    if (table) {
      SubPathOrderEntry e{static_cast<uint16_t>(added), 0, {}, 0, 0};
      e.orientation = SubPathOrientation(SubPathPoints(copy), copy->pointCount, IsBezierSubPath(copy), &e.extreme);
      InsertOrderEntry(table, e);
    }
  }
  PathData(traced)->flags &= ~(kPathSimplicityValid | kPathBoundsValid);
}

bool Interrupted(bool shown, int32_t percent) { return shown && GeometryCheckInterrupt(percent, 100) != 0; }

}  // namespace

int16_t NormalizePath(Handle* variable, int16_t mode, bool keepOuterOnly, bool orientAll) {
  if (!variable || !Usable(*variable)) return 0;
  if (GeometryFlags() & kGeometrySuspendNormalize) return 0;
  Handle path = *variable;
  PathRecord* record = PathData(path);
  if ((record->flags & kSimpleBits) == kSimpleBits) return 0;
  if (record->subPathCount == 0) {
    MakePathEmpty(path);
    return 0;
  }
  if (IsPathRectangle(path)) {
    PathData(path)->flags |= kSimpleBits;
    return 0;
  }
  bool shown = GeometryProgressShown();
  CurrentNormalizeProgress() = {shown, 0};
  RemoveDegenerateSegments(path);
  if (Interrupted(shown, 25)) return kUserInterrupted;
  if (PathData(path)->subPathCount == 0) {
    MakePathEmpty(path);
    return 0;
  }
  bool hasCurves = PathHasCurves(path);
  int32_t total = FindCrossingSubPaths(path);
  // The crossing marks are working bits: the input keeps none of them.
  struct ClearMarks {
    Handle path;
    ~ClearMarks() {
      if (!DerefHandle(path)) return;
      for (int16_t i = 0; i < PathData(path)->subPathCount; ++i)
        PathSubPath(path, i)->flags &= ~kSubPathCrossesSomething;
    }
  } clearMarks{path};
  auto orient = [&](Handle* target, Handle table) {
    if (mode >= kNormalizeEvenOdd)
      OrientSubPathsEvenOdd(target, table);
    else
      OrientSubPathsNonZero(target, table, mode == kNormalizeNonZero, keepOuterOnly);
  };
  if (total == 0) {
    if (!orientAll) {
      PathData(path)->flags |= kSimpleBits;
      if (shown) GeometryCheckInterrupt(100, 100);
      return 0;
    }
    int16_t count = PathData(path)->subPathCount;
    for (int16_t i = 0; i < count; ++i)
      if (IsBezierSubPath(PathSubPath(path, i))) SplitLoopingCurves(path, i);
    if (Interrupted(shown, 50)) return kUserInterrupted;
    orient(variable, kNoHandle);
    if (shown) GeometryCheckInterrupt(100, 100);
    return 0;
  }
  bool allIn = false;
  if (int16_t err = BuildNormalizeArrangement(path, false, total, hasCurves, &allIn)) {
    ClipEngine().busy = 0;
    return err;
  }
  if (Interrupted(shown, 65)) {
    ClipEngine().busy = 0;
    return kUserInterrupted;
  }
  Handle traced = kNoHandle, table = kNoHandle;
  if (int16_t err = TraceNormalizedContours(hasCurves, keepOuterOnly, mode, &traced, &table)) return err;
  auto discard = [&] {
    FreeHandle(traced);
    FreeHandle(table);
  };
  if (Interrupted(shown, 90)) {
    discard();
    return kUserInterrupted;
  }
  if (!allIn && orientAll) AppendUntouchedSubPaths(traced, path, table);
  if (PathData(traced)->subPathCount == 0 && orientAll) {
    discard();
    MakePathEmpty(path);
    return 0;
  }
  orient(&traced, table);
  if (Interrupted(shown, 100)) {
    discard();
    return kUserInterrupted;
  }
  if (!allIn && !orientAll) {
    AppendUntouchedSubPaths(traced, path, kNoHandle);
    PathData(traced)->flags |= kSimpleBits;
  }
  FreeHandle(table);
  clearMarks.path = kNoHandle;
  FreeHandle(path);
  *variable = traced;
  return 0;
}
