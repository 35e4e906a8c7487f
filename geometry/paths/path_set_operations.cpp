#include "geometry/paths/path_set_operations.h"

#include "geometry/clip/clip_engine.h"
#include "geometry/geometry_internal.h"
#include "geometry/geometry_work.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_conversions.h"

using namespace geometry_internal;

namespace {

constexpr Fixed kCover = 17;

bool Empty(Handle path) { return IsPathEmpty(&path); }

FixedRect Bounds(Handle path) {
  FixedRect r;
  GetPathBounds(path, &r);
  return r;
}

// outer covers inner within the tolerance.
bool Covers(const FixedRect& outer, const FixedRect& inner) {
  return int64_t{outer.left} - kCover <= inner.left && int64_t{outer.right} + kCover >= inner.right &&
         int64_t{outer.top} - kCover <= inner.top && int64_t{outer.bottom} + kCover >= inner.bottom;
}

// outer holds inner with a margin of the tolerance on every side.
bool Holds(const FixedRect& outer, const FixedRect& inner) {
  return int64_t{outer.left} + kCover <= inner.left && int64_t{outer.right} - kCover >= inner.right &&
         int64_t{outer.top} + kCover <= inner.top && int64_t{outer.bottom} - kCover >= inner.bottom;
}

void CopyTo(Handle from, Handle result) {
  if (result && result != from) PathCopyInto(from, result);
}

void EmptyResult(Handle result) {
  if (result) MakePathEmpty(result);
}

void MarkSimple(Handle path) { PathData(path)->flags |= kPathSimple | kPathSimplicityValid; }

// Where the rectangle B takes one whole side off the rectangle A (it spans A
// across and reaches past A's edge there): what is left of A, a rectangle.
bool RectLessRectAtAnEdge(const FixedRect& A, const FixedRect& B, FixedRect* r) {
  if (B.top > A.top && B.top < A.bottom && B.bottom >= A.bottom && B.left <= A.left && B.right >= A.right)
    *r = {A.top, A.left, B.top, A.right};
  else if (B.bottom < A.bottom && B.bottom > A.top && B.top <= A.top && B.left <= A.left && B.right >= A.right)
    *r = {B.bottom, A.left, A.bottom, A.right};
  else if (B.left < A.right && B.left > A.left && B.right >= A.right && B.top <= A.top && B.bottom >= A.bottom)
    *r = {A.top, A.left, A.bottom, B.left};
  else if (B.right < A.right && B.right > A.left && B.left <= A.left && B.top <= A.top && B.bottom >= A.bottom)
    *r = {A.top, B.right, A.bottom, A.right};
  else
    return false;
  return true;
}

// The hole punch: a reversed copy of the inner path followed by the outer one.
void Punch(Handle outer, Handle inner, Handle result) {
  if (!result) return;
  Handle hole = NewEmptyPath();
  if (!hole) return;
  PathCopyInto(inner, hole);
  ReversePath(hole);
  ConcatenatePaths(hole, outer, result);
  MarkSimple(result);
  FreeHandle(hole);
}

void Concatenated(Handle a, Handle b, Handle result) {
  if (!result) return;
  ConcatenatePaths(a, b, result);
  MarkSimple(result);
}

int16_t g_setOperationError = 0;

// The engine: the result built (query 23) or only its emptiness asked.
bool RunEngine(int16_t mode, Handle a, Handle b, Handle result) {
  ClipEngineState& s = ClipEngine();
  s.queryMode = result ? kClipBuildResult : kClipTestTouch;
  bool crossing = false, empty = true;
  int16_t err = BuildClipArrangement(a, b, &crossing, mode);
  if (err) {
    // The tables could not be had: the operands' plain combination, as when nothing interacts.
    s.edgeCount = 0;
    s.pathA = a;
    s.pathB = b;
  }
  if (!result && !crossing) s.queryMode = kClipTestEmpty;
  if (err && s.queryMode == kClipTestTouch) s.queryMode = kClipTestEmpty;
  const int16_t traced = TraceClipResult(mode, result, &empty);
  g_setOperationError = err ? err : traced;
  if (IsHandleLocked(a)) UnlockHandle(a);
  if (IsHandleLocked(b)) UnlockHandle(b);
  if (result) return !Empty(result);
  return crossing || !empty;
}

// PathsMayOverlap with the paths' bounds known.
bool MayOverlap(Handle a, Handle b, const FixedRect& boundsA, const FixedRect& boundsB);

// An operand of a set operation looked up once: the cheap cases ask several
// things of it, each of which would otherwise look the path up again. The
// record stays put while they are asked (bounds and class kept in the record
// are written in place).
struct Operand {
  explicit Operand(Handle handle) : path(handle) {
    if (handle == kNoHandle) return;
    void* data = DerefHandle(handle);
    if (data && GetHandleSize(handle) >= kPathHeaderSize) record = static_cast<PathRecord*>(data);
  }
  bool Empty() const {
    if (!record || record->subPathCount == 0) return true;
    return record->subPathCount == 1 &&
           reinterpret_cast<const SubPathRecord*>(reinterpret_cast<const uint8_t*>(record) + PathOffsets(record)[0])
                   ->pointCount == 0;
  }
  FixedRect Bounds() const {
    if (record && (record->flags & kPathBoundsValid)) return record->bounds;
    return ::Bounds(path);
  }
  bool Rectangle() const { return record && IsPathRecordRectangle(record); }
  Handle path;
  PathRecord* record = nullptr;  // nullptr: not a usable path
};

// MayOverlap for operands whose records are known, once their bounds meet.
bool SubPathsMayOverlap(PathRecord* recordA, PathRecord* recordB);

bool MayOverlap(const Operand& a, const Operand& b, const FixedRect& boundsA, const FixedRect& boundsB) {
  return RectsMeet(GrownRect(boundsA, 16), boundsB) && SubPathsMayOverlap(a.record, b.record);
}

}  // namespace

bool PathsMayOverlap(Handle a, Handle b) { return MayOverlap(a, b, Bounds(a), Bounds(b)); }

namespace {

bool MayOverlap(Handle a, Handle b, const FixedRect& boundsA, const FixedRect& boundsB) {
  if (!RectsMeet(GrownRect(boundsA, 16), boundsB)) return false;
  return SubPathsMayOverlap(PathData(a), PathData(b));
}

bool SubPathsMayOverlap(PathRecord* recordA, PathRecord* recordB) {
  // Reading sub-path bounds moves nothing.
  int16_t na = recordA->subPathCount, nb = recordB->subPathCount;
  if (na == 1 && nb == 1) return true;
  if (na == 0) return false;
  const uint32_t* offsetsA = PathOffsets(recordA);
  const uint32_t* offsetsB = PathOffsets(recordB);
  auto subPath = [](PathRecord* record, const uint32_t* offsets, int16_t index) {
    return reinterpret_cast<SubPathRecord*>(reinterpret_cast<uint8_t*>(record) + offsets[index]);
  };
  for (int16_t i = static_cast<int16_t>(na - 1); i >= 0; --i) {
    FixedRect ra;
    GetSubPathBounds(subPath(recordA, offsetsA, i), &ra);
    ra = GrownRect(ra, 16);
    for (int16_t j = static_cast<int16_t>(nb - 1); j >= 0; --j) {
      FixedRect rb;
      GetSubPathBounds(subPath(recordB, offsetsB, j), &rb);
      if (RectsMeet(ra, rb)) return true;
    }
  }
  return false;
}

}  // namespace

bool PathSubtract(Handle a, Handle b, Handle result) {
  g_setOperationError = 0;
  const Operand oa(a);
  if (oa.Empty()) {
    EmptyResult(result);
    return false;
  }
  const Operand ob(b);
  if (ob.Empty()) {
    CopyTo(a, result);
    return true;
  }
  FixedRect A = oa.Bounds(), B = ob.Bounds();
  if (!MayOverlap(oa, ob, A, B)) {
    CopyTo(a, result);
    return true;
  }
  bool ra = oa.Rectangle(), rb = ob.Rectangle();
  if (ra && rb && A == B) {
    EmptyResult(result);
    return false;
  }
  if (rb && Covers(B, A)) {
    EmptyResult(result);
    return false;
  }
  if (ra && rb) {
    FixedRect r;
    if (RectLessRectAtAnEdge(A, B, &r)) {
      if (result) SetPathToRect(result, r);
      return true;
    }
  }
  if (ra && Holds(A, B)) {
    Punch(a, b, result);
    return true;
  }
  if (PathRecordsHaveEqualPoints(oa.record, ob.record)) {
    EmptyResult(result);
    return false;
  }
  GeometryFlags() |= kGeometryNothingChanged;
  return RunEngine(2, a, b, result);
}

int RectLessRect(const FixedRect& A, const FixedRect& B, Handle result) {
  if (!result || !PathData(result) || IsFixedRectEmpty(A) || IsFixedRectEmpty(B)) return -1;
  g_setOperationError = 0;
  if (!RectsMeet(GrownRect(A, 16), B)) {
    SetPathToRect(result, A);
    return 1;
  }
  if (A == B || Covers(B, A)) {
    MakePathEmpty(result);
    return 0;
  }
  FixedRect r;
  if (RectLessRectAtAnEdge(A, B, &r)) {
    SetPathToRect(result, r);
    return 1;
  }
  if (!Holds(A, B)) return -1;
  // The punch of B's rectangle path in A's: B's sub-path reversed (a hole,
  // no longer known for a rectangle), then A's, as two rectangle paths
  // joined one after the other leave them.
  constexpr int32_t kRectSubPath = kSubPathHeaderSize + 5 * 8;
  constexpr int32_t kFirst = kPathHeaderSize + 2 * 4;
  // Without room for the punched path the result stays as it was.
  if (!ResizeHandleExactly(result, kFirst + 2 * kRectSubPath)) return -1;
  PathRecord* record = PathData(result);
  record->flags = 0x80A0 | kPathSimple | kPathSimplicityValid;
  record->subPathCount = 2;
  FixedRect bounds;
  UnionFixedRects(kEmptyFixedRect, B, bounds);
  UnionFixedRects(bounds, A, bounds);
  record->bounds = bounds;
  PathOffsets(record)[0] = kFirst;
  PathOffsets(record)[1] = kFirst + kRectSubPath;
  const auto subPath = [&](int32_t at, uint16_t flags, const FixedRect& b) {
    SubPathRecord* sp = reinterpret_cast<SubPathRecord*>(reinterpret_cast<uint8_t*>(record) + at);
    sp->flags = flags;
    sp->pointCount = 5;
    sp->bounds = b;
    return SubPathPoints(sp);
  };
  FixedPoint* hole = subPath(kFirst, (0x030A ^ kSubPathHole) & ~(kSubPathRectangle | kSubPathClassValid), B);
  hole[0] = {B.bottom, B.left};
  hole[1] = {B.bottom, B.right};
  hole[2] = {B.top, B.right};
  hole[3] = {B.top, B.left};
  hole[4] = {B.bottom, B.left};
  FixedPoint* outer = subPath(kFirst + kRectSubPath, 0x030A, A);
  outer[0] = {A.bottom, A.left};
  outer[1] = {A.top, A.left};
  outer[2] = {A.top, A.right};
  outer[3] = {A.bottom, A.right};
  outer[4] = {A.bottom, A.left};
  return 1;
}

bool PathIntersect(Handle a, Handle b, Handle result) {
  g_setOperationError = 0;
  Operand oa(a);
  if (oa.Empty()) {
    EmptyResult(result);
    return false;
  }
  Operand ob(b);
  if (ob.Empty()) {
    EmptyResult(result);
    return false;
  }
  FixedRect A = oa.Bounds(), B = ob.Bounds();
  if (!MayOverlap(oa, ob, A, B)) {
    EmptyResult(result);
    return false;
  }
  if (PathRecordsHaveEqualPoints(oa.record, ob.record)) {
    CopyTo(a, result);
    return true;
  }
  bool ra = oa.Rectangle(), rb = ob.Rectangle();
  if (ra && rb && A == B) {
    CopyTo(a, result);
    return true;
  }
  if (ra && Covers(A, B)) {
    CopyTo(b, result);
    return true;
  }
  if (rb && Covers(B, A)) {
    CopyTo(a, result);
    return true;
  }
  return RunEngine(0, a, b, result);
}

int16_t PathSetOperationError() { return g_setOperationError; }

bool PathUnion(Handle a, Handle b, Handle result) {
  g_setOperationError = 0;
  const Operand oa(a), ob(b);
  bool emptyA = oa.Empty(), emptyB = ob.Empty();
  bool any = !(emptyA && emptyB);
  if (!result) return any;
  if (emptyA) {
    CopyTo(b, result);
    return any;
  }
  if (emptyB) {
    CopyTo(a, result);
    return any;
  }
  FixedRect A = oa.Bounds(), B = ob.Bounds();
  bool ra = oa.Rectangle(), rb = ob.Rectangle();
  if (ra && Covers(A, B)) {
    CopyTo(a, result);
    return true;
  }
  if (rb && Covers(B, A)) {
    CopyTo(b, result);
    return true;
  }
  if (!MayOverlap(oa, ob, A, B)) {
    Concatenated(a, b, result);
    return true;
  }
  if (PathRecordsHaveEqualPoints(oa.record, ob.record)) {
    CopyTo(a, result);
    return true;
  }
  if (ra && rb && ((A.top == B.top && A.bottom == B.bottom) || (A.left == B.left && A.right == B.right))) {
    FixedRect r;
    UnionFixedRects(A, B, r);
    SetPathToRect(result, r);
    return true;
  }
  RunEngine(1, a, b, result);
  return true;
}

bool PathUnionOnlyJoins(const JoinedPathBounds& a, Handle b) {
  if (a.joined <= 0 || a.empty || Empty(b) || (a.joined > 1 && a.subPathCount <= 1)) return false;
  // PathUnion's tests in its order, up to the join of paths far apart.
  const FixedRect& A = a.bounds;
  const FixedRect B = Bounds(b);
  const bool rb = IsPathRectangle(b);
  if (a.rectangle && Covers(A, B)) return false;
  if (rb && Covers(B, A)) return false;
  if (!RectsMeet(GrownRect(A, 16), B)) return true;
  const int16_t nb = PathData(b)->subPathCount;
  if (a.subPathCount == 1 && nb == 1) return false;
  for (int16_t j = 0; j < nb; ++j) {
    FixedRect rb;
    GetSubPathBounds(PathSubPath(b, j), &rb);
    for (const FixedRect& grown : a.grownSubPathBounds)
      if (RectsMeet(grown, rb)) return false;
  }
  return true;
}

void JoinedPathBounds::Start(Handle path) {
  subPathBounds.clear();
  grownSubPathBounds.clear();
  subPathUnion = kEmptyFixedRect;
  subPathCount = 0;
  Add(path);
  empty = Empty(path);
  bounds = Bounds(path);
  rectangle = IsPathRectangle(path);
  joined = 1;
}

void JoinedPathBounds::Join(Handle path) {
  Add(path);
  // What a join of two paths leaves: bounds made anew from the sub-paths,
  // and no rectangle among several sub-paths.
  bounds = subPathUnion;
  rectangle = false;
  joined++;
}

void JoinedPathBounds::Add(Handle path) {
  const int16_t n = PathData(path)->subPathCount;
  for (int16_t i = 0; i < n; ++i) {
    FixedRect r;
    GetSubPathBounds(PathSubPath(path, i), &r);
    subPathBounds.push_back(r);
    grownSubPathBounds.push_back(GrownRect(r, 16));
    UnionFixedRects(subPathUnion, r, subPathUnion);
  }
  subPathCount += n;
}

bool PathExclusiveOr(Handle a, Handle b, Handle result) {
  g_setOperationError = 0;
  const Operand oa(a), ob(b);
  bool emptyA = oa.Empty(), emptyB = ob.Empty();
  bool any = !(emptyA && emptyB);
  if (emptyA || emptyB) {
    CopyTo(emptyA ? b : a, result);
    return any;
  }
  FixedRect A = oa.Bounds(), B = ob.Bounds();
  bool ra = oa.Rectangle(), rb = ob.Rectangle();
  if (ra && rb && A == B) {
    EmptyResult(result);
    return false;
  }
  if (ra && Holds(A, B)) {
    Punch(a, b, result);
    return true;
  }
  if (rb && Holds(B, A)) {
    Punch(b, a, result);
    return true;
  }
  if (!MayOverlap(oa, ob, A, B)) {
    Concatenated(a, b, result);
    return true;
  }
  if (PathRecordsHaveEqualPoints(oa.record, ob.record)) {
    EmptyResult(result);
    return false;
  }
  return RunEngine(3, a, b, result);
}

bool PathsCoverSameArea(Handle a, Handle b) {
  if (IsPathRectangle(a) && IsPathRectangle(b)) return EqualFixedRects(Bounds(a), Bounds(b));
  if (PathsHaveEqualPoints(a, b)) return true;
  return !PathExclusiveOr(a, b, kNoHandle);
}

bool PathIntersectsRect(const FixedRect& rect, Handle path) {
  if (IsPathRectangle(path)) {
    FixedRect bounds = Bounds(path);
    return IntersectFixedRects(rect, bounds, nullptr);
  }
  Handle r = NewRectPath(rect);
  if (!r) return false;
  bool meets = PathIntersect(path, r, kNoHandle);
  FreeHandle(r);
  return meets;
}
