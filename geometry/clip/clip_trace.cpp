// Turns the classified arrangement into the result of a set operation: the
// edges that bound the result are selected by mode and walked into closed
// contours; operand sub-paths that took no part are added whole.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "geometry/clip/clip_engine.h"
#include "geometry/geometry_internal.h"
#include "geometry/geometry_work.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_orientation.h"

using namespace geometry_internal;

namespace {

// The engine's tables, looked up once per trace: tracing adds no edges or
// vertices, so they stay put.
ClipEdge* g_edges = nullptr;
ClipVertex* g_vertices = nullptr;

ClipEdge& E(uint16_t i) { return g_edges[i]; }
ClipVertex& V(uint16_t i) { return g_vertices[i]; }

// Marks the edges that bound the result of `mode` selected (clearing the
// marks of the last trace); answers how many, or -1 as soon as one is found
// when only the emptiness is asked. One copy per mode, the choice made once.
template <int16_t mode>
int32_t SelectEdges(ClipEdge* edges, int16_t count, bool stopAtFirst) {
  int32_t selected = 0;
  for (int16_t i = 0; i < count; ++i) {
    ClipEdge& e = edges[i];
    if (e.flags == 0) continue;
    e.flags &= ~(kEdgeSelected | kEdgeDone);
    if (!ClipEdgeBoundsResult<mode>(e.flags)) continue;
    e.flags |= kEdgeSelected;
    ++selected;
    if (stopAtFirst) return -1;
  }
  return selected;
}

bool Inside(uint16_t flags) { return flags & (kEdgeAInsideB | kEdgeBInsideA); }

int StartEnd(int16_t mode, uint16_t flags) {
  if (mode == 2) return (flags & kEdgeOfA) ? 0 : 1;
  if (mode == 3) return Inside(flags) ? 1 : 0;
  return 0;
}

[[gnu::always_inline]] inline bool MayEnter(int16_t mode, uint16_t flags, int end) {
  uint16_t value = flags & ~(kEdgeSelected | kEdgeDone | kEdgeCurve);
  switch (mode) {
    case 0:
    case 1: return end == 0;
    case 2: return value == 7 || ((flags & kEdgeOfA) ? end == 0 : end == 1);
    default: return Inside(flags) ? end == 1 : end == 0;
  }
}

// A sub-path of a path whose record was looked up once.
SubPathRecord* SubPathOf(PathRecord* record, int16_t index) {
  return reinterpret_cast<SubPathRecord*>(reinterpret_cast<uint8_t*>(record) + PathOffsets(record)[index]);
}

bool HasUntouchedSubPathOf(PathRecord* record) {
  if (!record) return false;
  for (int16_t i = 0; i < record->subPathCount; ++i)
    if (!(SubPathOf(record, i)->flags & kSubPathCrossesSomething)) return true;
  return false;
}

bool HasUntouchedSubPath(Handle path) { return HasUntouchedSubPathOf(path ? PathData(path) : nullptr); }

// EndOperation with the operands' records looked up already.
void EndOperationOf(PathRecord* recordA, PathRecord* recordB) {
  ClipEngineState& s = ClipEngine();
  for (PathRecord* record : {recordA, recordB}) {
    if (!record) continue;
    for (int16_t i = 0; i < record->subPathCount; ++i) SubPathOf(record, i)->flags &= ~kSubPathCrossesSomething;
  }
  s.pathA = s.pathB = kNoHandle;
  s.busy = 0;
  s.operandCurves = -1;
}

void EndOperation() {
  ClipEngineState& s = ClipEngine();
  EndOperationOf(s.pathA ? PathData(s.pathA) : nullptr, s.pathB ? PathData(s.pathB) : nullptr);
}

// Contours of a result written in one piece once traced: packed one after
// another as in the finished record, in storage kept from one operation to
// the next. The room for every selected edge is taken before the walk, so
// that no point needs more.
struct PackedContours {
  uint8_t* current;  // the contour being traced
  uint8_t* write;    // where the next point goes
  uint8_t* limit;    // the last address at which a point may still be written
  int32_t contours;  // begun and kept so far
};

std::vector<uint8_t> g_packed;   // the contours' bytes
std::vector<uint32_t> g_starts;  // where each contour begins in g_packed

bool BeginContour(PathBuilder& b, int32_t points) { return PathBuilderBeginSubPath(&b, points) == 0; }

bool BeginContour(PackedContours& c, int32_t) {
  g_starts[static_cast<size_t>(c.contours++)] = static_cast<uint32_t>(c.write - g_packed.data());
  c.current = c.write;
  SubPathRecord* sp = reinterpret_cast<SubPathRecord*>(c.current);
  sp->pointCount = 0;
  sp->flags = 0;
  c.write = c.current + kSubPathHeaderSize;
  return true;
}

bool AddPointPast(PathBuilder& b, const FixedPoint& p) { return PathBuilderAddPoint(&b, p) == 0; }

// Past the room taken, or at the point limit: refused.
bool AddPointPast(PackedContours&, const FixedPoint&) { return false; }

void ForgetContour(PathBuilder& b) { PathBuilderForgetSubPath(&b); }

void ForgetContour(PackedContours& c) {
  c.write = c.current;
  --c.contours;
}

template <class Out>
SubPathRecord* Current(Out& b) {
  return reinterpret_cast<SubPathRecord*>(b.current);
}

// Points between two others on one horizontal or vertical line say nothing.
template <class Out>
void DropCollinearAxisPoints(Out& b) {
  SubPathRecord* sp = Current(b);
  FixedPoint* p = SubPathPoints(sp);
  int32_t n = sp->pointCount;
  if (n < 5) return;
  int32_t w = 2;
  for (int32_t i = 2; i < n - 1; ++i) {
    const FixedPoint &prev = p[w - 1], &cur = p[i], &next = p[i + 1];
    if ((prev.h == cur.h && cur.h == next.h) || (prev.v == cur.v && cur.v == next.v)) continue;
    p[w++] = cur;
  }
  p[w++] = p[n - 1];
  sp->pointCount = static_cast<int16_t>(w);
  b.write = b.current + kSubPathHeaderSize + 8 * w;
}

bool ContourClosed(const SubPathRecord* sp, bool bezier) {
  const FixedPoint* p = SubPathPoints(sp);
  int32_t n = sp->pointCount;
  if (bezier) {
    if (n < 6) return false;
    for (int k = 0; k < 3; ++k)
      if (!Near64(p[k], p[n - 3 + k])) return false;
    return true;
  }
  return n >= 4 && p[0] == p[n - 1];
}

// One contour from a selected edge; false when memory ran out. `left`: the
// selected edges not yet walked, less those this contour walks.
template <class Out>
bool TraceContour(Out& b, int16_t mode, uint16_t edge, bool bezier, int32_t* left) {
  // A contour runs along selected edges, each once: three points an edge at
  // most, and three for its start (the builder grows past that if need be).
  if (!BeginContour(b, 3 * std::max<int32_t>(*left, 0) + 3)) return false;
  Current(b)->flags = bezier ? kSubPathBezier : 0;
  Current(b)->bounds = kEmptyFixedRect;
  int end = StartEnd(mode, E(edge).flags);
  uint16_t start = E(edge).end[end].vertex;
  FixedPoint remembered = E(edge).end[end].control;
  // The room reserved above takes the points in place; past it, or at the
  // point limit, the builder grows or refuses. The write position and the
  // count are kept here while the contour is walked, and handed back to the
  // builder before it is called and when the walk ends.
  uint8_t* write = b.write;
  const uint8_t* limit = b.limit;
  int32_t count = Current(b)->pointCount;
  auto handBack = [&] {
    b.write = write;
    Current(b)->pointCount = static_cast<int16_t>(count);
  };
  auto emit = [&](const FixedPoint& p) {
    if (write > limit || count == INT16_MAX) {
      handBack();
      bool ok = AddPointPast(b, p);
      write = b.write;
      limit = b.limit;
      count = Current(b)->pointCount;
      return ok;
    }
    std::memcpy(write, &p, sizeof p);
    write += 8;
    ++count;
    return true;
  };
  if (!emit(V(start).point) || (bezier && !emit(V(start).point))) return handBack(), false;
  uint16_t cur = edge;
  for (;;) {
    const ClipEdgeEnd& from = E(cur).end[end];
    int arrivalEnd = 1 - end;
    const ClipEdgeEnd& to = E(cur).end[arrivalEnd];
    if (bezier && (!emit(from.control) || !emit(to.control))) return handBack(), false;
    if (!emit(V(to.vertex).point)) return handBack(), false;
    E(cur).flags |= kEdgeDone;
    --*left;
    if (to.vertex == start) {
      if (bezier) {
        if (!emit(remembered)) return handBack(), false;
        handBack();
        SubPathRecord* sp = Current(b);
        SubPathPoints(sp)[0] = SubPathPoints(sp)[sp->pointCount - 3];
      }
      Current(b)->flags |= kSubPathCrossingValid;
      break;
    }
    uint16_t ne = to.next;
    int nn = to.nextEnd;
    bool found = false;
    while (ne != kNoClipIndex && !(ne == cur && nn == arrivalEnd)) {
      uint16_t f = E(ne).flags;
      if ((f & kEdgeSelected) && !(f & kEdgeDone) && MayEnter(mode, f, nn)) {
        found = true;
        break;
      }
      const ClipEdgeEnd& x = E(ne).end[nn];
      ne = x.next;
      nn = x.nextEnd;
    }
    if (!found) break;  // a dead end: the contour stays open and is dropped
    cur = ne;
    end = nn;
  }
  handBack();
  if (!ContourClosed(Current(b), bezier)) {
    ForgetContour(b);
    return true;
  }
  if (!bezier) DropCollinearAxisPoints(b);
  return true;
}

void AppendUntouched(Handle traced, Handle path) {
  // Appending grows the traced path alone: the operand's record stays put.
  PathRecord* record = PathData(path);
  for (int16_t i = static_cast<int16_t>(record->subPathCount - 1); i >= 0; --i)
    if (!(SubPathOf(record, i)->flags & kSubPathCrossesSomething)) PathAppendSubPathCopy(traced, path, i);
}

// A Bezier rectangle of an operand with curves comes back as a plain polygon.
void PlainRectangles(Handle path) {
  PathRecord* record = PathData(path);
  int converted = 0;
  for (int16_t i = 0; i < record->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    if ((sp->flags & (kSubPathRectangle | kSubPathBezier)) != (kSubPathRectangle | kSubPathBezier) ||
        sp->pointCount != 15)
      continue;
    FixedPoint* p = SubPathPoints(sp);
    for (int k = 0; k < 5; ++k) p[k] = p[3 * k + 1];
    sp->pointCount = 5;
    sp->flags &= ~(kSubPathBezier | kSubPathHasFlags);
    ++converted;
  }
  if (!converted) return;
  if (record->subPathCount == 1) {
    record->flags = (record->flags & ~kPathHasCurves) | kPathIsRectangle;
  } else {
    record->flags &= ~kPathClassValid;
  }
}


// The class a traced contour's sub-path takes from ClassifyPath in a simple
// path without flag bytes, its caches cleared: closed ones by their
// orientation (holes run counter-clockwise), rectangles among the rest.
void ClassifyPackedContour(SubPathRecord* sp) {
  if (!IsSubPathClosed(sp)) {
    sp->flags = static_cast<uint16_t>((sp->flags & ~(kSubPathRectangle | kSubPathHole | kSubPathSelfCrossing)) |
                                      kSubPathCrossingValid | kSubPathClassValid);
    return;
  }
  if (-SubPathOrientation(SubPathPoints(sp), sp->pointCount, IsBezierSubPath(sp), nullptr) == 1) {
    sp->flags = static_cast<uint16_t>((sp->flags & ~kSubPathRectangle) | kSubPathHole | kSubPathClassValid);
    return;
  }
  sp->flags &= ~(kSubPathClassValid | kSubPathHole);
  if (IsSubPathRectangle(sp))
    sp->flags |= kSubPathRectangle;
  else
    sp->flags &= ~kSubPathRectangle;
  sp->flags |= kSubPathClassValid;
}

// The result of a set operation whose contours are all traced (no operand
// sub-path is added whole), into a path that is neither operand: the
// contours are packed aside, and the result written once at its final size,
// with the bytes the path builder and packing would give it.
int16_t TracePacked(int16_t mode, Handle result, bool curves, int16_t count, int32_t selected, PathRecord* recordA,
                    PathRecord* recordB) {
  // A contour walks each of its edges once: a header, at most three points
  // an edge and three more for its start and end.
  size_t room = static_cast<size_t>(selected) * (kSubPathHeaderSize + 8 * 6) + 8;
  if (g_packed.size() < room) g_packed.resize(room);
  if (g_starts.size() < static_cast<size_t>(selected)) g_starts.resize(static_cast<size_t>(selected));
  PackedContours c{g_packed.data(), g_packed.data(), g_packed.data() + room - 8, 0};
  for (int16_t i = 0; i < count; ++i) {
    uint16_t f = E(static_cast<uint16_t>(i)).flags;
    if (!(f & kEdgeSelected) || (f & kEdgeDone)) continue;
    if (!TraceContour(c, mode, static_cast<uint16_t>(i), curves, &selected)) {
      MakePathEmpty(result);
      EndOperationOf(recordA, recordB);
      return kMemoryFull;
    }
  }
  const int32_t n = c.contours;
  const int32_t table = kPathHeaderSize + 4 * n;
  const int32_t bytes = static_cast<int32_t>(c.write - g_packed.data());
  if (n > INT16_MAX) {
    MakePathEmpty(result);
    EndOperationOf(recordA, recordB);
    return kMemoryFull;
  }
  // A result that cannot grow in place is written in a path of its own and
  // copied in, as a result built aside would be (the copy empties the result
  // when even that cannot be had).
  Handle target = result;
  if (!ResizeHandleExactly(result, table + bytes)) {
    target = AllocateHandle(table + bytes);
    if (!target) {
      MakePathEmpty(result);
      EndOperationOf(recordA, recordB);
      return kMemoryFull;
    }
  }
  uint8_t* data = static_cast<uint8_t*>(DerefHandle(target));
  PathRecord* record = reinterpret_cast<PathRecord*>(data);
  // The builder's header, its caches marked stale when it finishes, and the
  // contours' simplicity known.
  // The contours' classes and the header's are those ClassifyPath gives
  // them, set as they are packed: the path is simple and has no flag bytes.
  uint16_t flags = kPathCreated | kPathStandard | kPathClosed | kPathSimple | kPathSimplicityValid | kPathClassValid;
  record->subPathCount = static_cast<int16_t>(n);
  record->bounds = kEmptyFixedRect;
  uint32_t* offsets = PathOffsets(record);
  constexpr uint16_t kSubPathCaches = kSubPathBoundsValid | kSubPathClassValid | kSubPathCrossingValid;
  for (int32_t k = 0; k < n; ++k) {
    SubPathRecord* sp = reinterpret_cast<SubPathRecord*>(g_packed.data() + g_starts[static_cast<size_t>(k)]);
    sp->flags &= ~kSubPathCaches;
    ClassifyPackedContour(sp);
    if (IsBezierSubPath(sp)) flags |= kPathHasCurves;
    offsets[k] = static_cast<uint32_t>(table) + g_starts[static_cast<size_t>(k)];
  }
  if (n == 1 && (reinterpret_cast<SubPathRecord*>(g_packed.data() + g_starts[0])->flags & kSubPathRectangle))
    flags |= kPathIsRectangle;
  record->flags = flags;
  std::memcpy(data + table, g_packed.data(), static_cast<size_t>(bytes));
  ClearPathError();
  if (curves) PlainRectangles(target);
  PathData(target)->flags |= kPathSimple | kPathSimplicityValid;
  if (target != result) {
    PathCopyInto(target, result);
    FreeHandle(target);
  }
  EndOperationOf(recordA, recordB);
  return 0;
}

}  // namespace

int16_t TraceClipResult(int16_t mode, Handle result, bool* empty) {
  ClipEngineState& s = ClipEngine();
  g_edges = ClipEdges();
  g_vertices = ClipVertices();
  Handle a = s.pathA, b = s.pathB;
  if (s.queryMode == kClipTestTouch) {
    EndOperation();
    return 0;
  }
  if (empty) *empty = true;
  int16_t count = s.edgeCount;
  bool stopAtFirst = s.queryMode == kClipTestEmpty;
  // The classification selected the edges already when it knew the mode.
  int32_t selected = s.selectedFor == mode ? (stopAtFirst && s.selectedEdges > 0 ? -1 : s.selectedEdges)
                     : mode == 0           ? SelectEdges<0>(g_edges, count, stopAtFirst)
                     : mode == 1           ? SelectEdges<1>(g_edges, count, stopAtFirst)
                     : mode == 2           ? SelectEdges<2>(g_edges, count, stopAtFirst)
                                           : SelectEdges<3>(g_edges, count, stopAtFirst);
  s.selectedFor = -1;
  if (selected < 0) {
    if (empty) *empty = false;
    EndOperation();
    return 0;
  }
  if (s.queryMode == kClipTestEmpty) {
    if (empty && ((mode >= 1 && HasUntouchedSubPath(a)) || ((mode == 1 || mode == 3) && HasUntouchedSubPath(b))))
      *empty = false;
    EndOperation();
    return 0;
  }
  bool curves = s.operandCurves >= 0 ? s.operandCurves != 0 : PathHasCurves(a) || PathHasCurves(b);
  // With every contour traced and none of an operand's sub-paths to add, the
  // result is written once, packed. The operands stay locked while it is
  // traced: their records are looked up once.
  if (result && result != a && result != b && mode != 2 && count > 0 && FileVersion() >= 8) {
    PathRecord* recordA = a ? PathData(a) : nullptr;
    PathRecord* recordB = b ? PathData(b) : nullptr;
    if (!(mode >= 1 && HasUntouchedSubPathOf(recordA)) && !((mode == 1 || mode == 3) && HasUntouchedSubPathOf(recordB)))
      return TracePacked(mode, result, curves, count, selected, recordA, recordB);
  }
  // The contours are traced straight into a result that is neither operand,
  // and packed there as a copy would be; a subtraction compares its new
  // result with the old one, so it traces into a path of its own.
  PathBuilder builder;
  bool inPlace = result && result != a && result != b && mode != 2 &&
                 PathBuilderCreateIn(&builder, result, 20, 3 * count + 20);
  if (!inPlace && !PathBuilderCreate(&builder, 20, 3 * count + 20)) {
    if (result) MakePathEmpty(result);
    EndOperation();
    return kMemoryFull;
  }
  PathData(builder.path)->flags |= kPathClosed | (curves ? kPathHasCurves : 0);
  for (int16_t i = 0; i < count; ++i) {
    uint16_t f = E(static_cast<uint16_t>(i)).flags;
    if (!(f & kEdgeSelected) || (f & kEdgeDone)) continue;
    if (!TraceContour(builder, mode, static_cast<uint16_t>(i), curves, &selected)) {
      if (inPlace) {
        if (!builder.wasLocked) UnlockHandle(result);
      } else {
        FreeHandle(builder.path);
      }
      if (result) MakePathEmpty(result);
      EndOperation();
      return kMemoryFull;
    }
  }
  // A result traced in place is packed at the end, which trims it once.
  if (inPlace)
    PathBuilderFinishUntrimmed(&builder);
  else
    PathBuilderFinish(&builder);
  Handle traced = builder.path;
  PathData(traced)->flags |= kPathSimple | kPathSimplicityValid;
  bool old = FileVersion() < 8;
  if (old) ClassifyPath(traced);
  if (result) {
    bool noEdges = count == 0;
    if (noEdges && mode != 0) {
      if (mode == 2) {
        if (result != a) PathCopyInto(a, result);
      } else {
        ConcatenatePaths(a, b, result);
        PathData(result)->flags |= kPathSimple | kPathSimplicityValid;
      }
      if (!inPlace) FreeHandle(traced);
      EndOperation();
      return 0;
    }
    if (mode >= 1) AppendUntouched(traced, a);
    if (mode == 1 || mode == 3) AppendUntouched(traced, b);
    if (!old) {
      ClassifyPath(traced);
      if (curves) PlainRectangles(traced);
    }
    if (mode == 2 && (GeometryFlags() & kGeometryNothingChanged) && !PathsHaveEqualPoints(traced, result))
      GeometryFlags() &= static_cast<uint8_t>(~kGeometryNothingChanged);
    PathData(traced)->flags |= kPathSimple | kPathSimplicityValid;
    if (inPlace)
      PathPackInPlace(result);
    else
      PathCopyInto(traced, result);
  }
  if (!inPlace) FreeHandle(traced);
  EndOperation();
  return 0;
}
