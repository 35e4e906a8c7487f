#include "geometry/paths/path_record.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/curves/bezier.h"
#include "geometry/geometry_internal.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/paths/path_orientation.h"
#include "geometry/paths/path_segments.h"

using namespace geometry_internal;

namespace {

int32_t g_pathError = 0;

void ClearError() { g_pathError = 0; }
void SetError(int32_t error) { g_pathError = error; }

}  // namespace

void geometry_internal::SetPathError(int32_t error) { g_pathError = error; }

bool geometry_internal::ResizeHandleExactly(Handle handle, int32_t size) {
  bool locked = IsHandleLocked(handle);
  if (locked) UnlockHandle(handle);
  bool ok = ResizeHandle(handle, size) && GetHandleSize(handle) == size;
  if (locked) LockHandle(handle);
  return ok;
}

namespace {

uint8_t* Bytes(Handle path) { return static_cast<uint8_t*>(DerefHandle(path)); }

bool Usable(Handle path) {
  return path != kNoHandle && DerefHandle(path) != nullptr && GetHandleSize(path) >= kPathHeaderSize;
}

SubPathRecord* SubPathOfRecord(PathRecord* record, int16_t index);

// Usable, answering the record (nullptr when not usable): a caller that goes
// on to read the record does not look the handle up again.
PathRecord* UsableRecord(Handle path) {
  if (path == kNoHandle) return nullptr;
  void* data = DerefHandle(path);
  if (!data || GetHandleSize(path) < kPathHeaderSize) return nullptr;
  return static_cast<PathRecord*>(data);
}


int16_t StepOf(const SubPathRecord* sp) { return IsBezierSubPath(sp) ? 3 : 1; }

int32_t FlagAreaSize(int32_t anchors) { return (anchors + 3) & ~3; }

bool IsClosedPath(Handle path) { return PathData(path)->flags & kPathClosed; }

// Checks the sub-path index; sets the error and answers nullptr when it is out of range.
SubPathRecord* CheckedSubPath(Handle path, int16_t index, PathRecord** recordOut = nullptr) {
  ClearError();
  PathRecord* record = UsableRecord(path);
  if (!record || index < 0 || index >= record->subPathCount) {
    SetError(kPathIndexOutOfRange);
    return nullptr;
  }
  if (recordOut) *recordOut = record;
  return SubPathOfRecord(record, index);
}

// Wraps an anchor index of a closed path and checks it.
bool ResolveAnchor(Handle path, const SubPathRecord* sp, int16_t* anchor) {
  int32_t anchors = SubPathAnchorCount(sp);
  int32_t index = *anchor;
  if (IsClosedPath(path) && anchors > 0) {
    if (index < 0)
      index += anchors - 1;
    else if (index >= anchors - 1)
      index -= anchors - 1;
  }
  if (index < 0 || index >= anchors) {
    SetError(kPathIndexOutOfRange);
    return false;
  }
  *anchor = static_cast<int16_t>(index);
  return true;
}

int32_t AnchorPointIndex(const SubPathRecord* sp, int32_t anchor) {
  return IsBezierSubPath(sp) ? 3 * anchor + 1 : anchor;
}

void SetPointRect(FixedRect* r, const FixedPoint& p) { *r = {p.v, p.h, p.v, p.h}; }

void GrowRect(FixedRect* r, const FixedRect& other) {
  r->top = std::min(r->top, other.top);
  r->left = std::min(r->left, other.left);
  r->bottom = std::max(r->bottom, other.bottom);
  r->right = std::max(r->right, other.right);
}

bool Inside(const FixedRect& r, const FixedPoint& p) {
  return p.v >= r.top && p.v <= r.bottom && p.h >= r.left && p.h <= r.right;
}

void WriteEmptyHeader(Handle path, uint16_t flags) {
  PathRecord* record = PathData(path);
  record->flags = flags;
  record->subPathCount = 0;
  record->bounds = kEmptyFixedRect;
}

// Distinct anchors: the closing repeat of a closed sub-path of a closed path is left out.
int32_t DistinctAnchors(Handle path, SubPathRecord* sp) {
  int32_t anchors = SubPathAnchorCount(sp);
  if (IsClosedPath(path) && IsSubPathClosed(sp) && anchors > 0) --anchors;
  return anchors;
}

bool AnySelectedAnchor(Handle path) {
  PathRecord* record = PathData(path);
  for (int16_t i = 0; i < record->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    uint8_t* flags = SubPathFlagBytes(sp);
    if (!flags) continue;
    int32_t n = DistinctAnchors(path, sp);
    for (int32_t k = 0; k < n; ++k)
      if (flags[k] & kSelectedPointFlag) return true;
  }
  return false;
}

}  // namespace

int32_t GetPathError() { return g_pathError; }

PathRecord* PathData(Handle path) { return static_cast<PathRecord*>(DerefHandle(path)); }

namespace {

// A sub-path of a record already looked up.
SubPathRecord* SubPathOfRecord(PathRecord* record, int16_t index) {
  return reinterpret_cast<SubPathRecord*>(reinterpret_cast<uint8_t*>(record) + PathOffsets(record)[index]);
}

}  // namespace

SubPathRecord* PathSubPath(Handle path, int16_t index) { return SubPathOfRecord(PathData(path), index); }

uint8_t* SubPathFlagBytes(SubPathRecord* sp) {
  if (!(sp->flags & kSubPathHasFlags)) return nullptr;
  return reinterpret_cast<uint8_t*>(sp) + kSubPathHeaderSize + 8 * sp->pointCount;
}

// ---------------------------------------------------------------------------
// Validation and byte order

namespace {

uint16_t Swap16(uint16_t x) { return static_cast<uint16_t>((x >> 8) | (x << 8)); }
uint32_t Swap32(uint32_t x) { return __builtin_bswap32(x); }

void Swap16At(uint8_t* p) { Store(p, Swap16(Load<uint16_t>(p))); }
void Swap32At(uint8_t* p) { Store(p, Swap32(Load<uint32_t>(p))); }

int32_t SizeOfSubPath(uint16_t flags, int32_t points) {
  int32_t anchors = (flags & kSubPathBezier) ? points / 3 : points;
  return kSubPathHeaderSize + 8 * points + ((flags & kSubPathHasFlags) ? FlagAreaSize(anchors) : 0);
}

// Walks the layout of a record of `size` bytes, checking that everything it
// names lies inside. With `swap`, converts each field; `toNative` says whether
// counts and offsets become readable after (reading) or before (writing) the swap.
bool WalkRecord(uint8_t* data, int64_t size, bool swap, bool toNative) {
  if (size < kPathHeaderSize) return false;
  auto field16 = [&](uint8_t* p) {
    uint16_t before = Load<uint16_t>(p);
    if (swap) Swap16At(p);
    return swap && toNative ? Load<uint16_t>(p) : before;
  };
  auto field32 = [&](uint8_t* p) {
    uint32_t before = Load<uint32_t>(p);
    if (swap) Swap32At(p);
    return swap && toNative ? Load<uint32_t>(p) : before;
  };
  uint16_t ignored = field16(data);
  (void)ignored;
  int16_t count = static_cast<int16_t>(field16(data + 2));
  for (int i = 0; i < 4; ++i) field32(data + 4 + 4 * i);
  if (count < 0) return false;
  int64_t tableEnd = kPathHeaderSize + 4 * int64_t{count};
  if (tableEnd > size) return false;
  int64_t previousEnd = tableEnd;
  for (int16_t i = 0; i < count; ++i) {
    int64_t offset = field32(data + kPathHeaderSize + 4 * i);
    if (offset % 4 != 0 || offset < previousEnd || offset + kSubPathHeaderSize > size) return false;
    uint8_t* sp = data + offset;
    uint16_t flags = field16(sp);
    int16_t points = static_cast<int16_t>(field16(sp + 2));
    if (points < 0 || ((flags & kSubPathBezier) && points % 3 != 0)) return false;
    int64_t end = offset + SizeOfSubPath(flags, points);
    if (end > size) return false;
    for (int k = 0; k < 4; ++k) field32(sp + 4 + 4 * k);
    for (int32_t k = 0; k < 2 * points; ++k) field32(sp + kSubPathHeaderSize + 4 * k);
    previousEnd = end;
  }
  return true;
}

int32_t SwapRecord(Handle path, bool toNative) {
  ClearError();
  if (!toNative && ValidatePathRecord(path) != 0) return kPathRecordDamaged;
  uint8_t* data = Usable(path) ? Bytes(path) : nullptr;
  if (!data) {
    SetError(kPathRecordDamaged);
    return kPathRecordDamaged;
  }
  int32_t size = GetHandleSize(path);
  std::vector<uint8_t> copy(data, data + size);
  if (!WalkRecord(copy.data(), size, true, toNative)) {
    SetError(kPathRecordDamaged);
    return kPathRecordDamaged;
  }
  std::memcpy(data, copy.data(), size);
  return 0;
}

}  // namespace

int32_t ValidatePathRecord(Handle path) {
  ClearError();
  if (!Usable(path) || !WalkRecord(Bytes(path), GetHandleSize(path), false, true)) {
    SetError(kPathRecordDamaged);
    return kPathRecordDamaged;
  }
  return 0;
}

int32_t SwapPathRecord(Handle path) { return SwapRecord(path, true); }

int32_t SwapPathRecordForWriting(Handle path) { return SwapRecord(path, false); }

// ---------------------------------------------------------------------------
// Creation and layout

Handle NewEmptyPath() {
  Handle path = AllocateHandle(kPathHeaderSize);
  if (!path) return kNoHandle;
  WriteEmptyHeader(path, 0x96E0);
  return path;
}

Handle NewPolygonPath(int16_t pointCount) {
  if (pointCount < 0) pointCount = 0;
  Handle path = AllocateHandleClear(44 + 8 * pointCount);
  if (!path) return kNoHandle;
  PathRecord* record = PathData(path);
  record->flags = 0x8080;
  record->subPathCount = 1;
  record->bounds = kEmptyFixedRect;
  PathOffsets(record)[0] = 24;
  SubPathRecord* sp = PathSubPath(path, 0);
  sp->flags = 0;
  sp->pointCount = pointCount;
  sp->bounds = kEmptyFixedRect;
  return path;
}

void MakePathEmpty(Handle path) {
  if (!Usable(path)) return;
  WriteEmptyHeader(path, 0x96E0);
  ResizeHandleExactly(path, kPathHeaderSize);
}

void SetPathToRect(Handle path, const FixedRect& r) {
  ClearError();
  if (!Usable(path)) return;
  if (IsFixedRectEmpty(r)) {
    MakePathEmpty(path);
    return;
  }
  if (!ResizeHandleExactly(path, 84)) {
    MakePathEmpty(path);
    SetError(kMemoryFull);
    return;
  }
  PathRecord* record = PathData(path);
  record->flags = 0x96E1;
  record->subPathCount = 1;
  record->bounds = r;
  PathOffsets(record)[0] = 24;
  SubPathRecord* sp = PathSubPath(path, 0);
  sp->flags = 0x030A;
  sp->pointCount = 5;
  sp->bounds = r;
  FixedPoint* p = SubPathPoints(sp);
  p[0] = {r.bottom, r.left};
  p[1] = {r.top, r.left};
  p[2] = {r.top, r.right};
  p[3] = {r.bottom, r.right};
  p[4] = {r.bottom, r.left};
}

void SetPathToRectEdges(Handle path, Fixed left, Fixed top, Fixed right, Fixed bottom) {
  SetPathToRect(path, FixedRect{top, left, bottom, right});
}

Handle NewRectPath(const FixedRect& rect) {
  Handle path = NewEmptyPath();
  if (path && !IsFixedRectEmpty(rect)) SetPathToRect(path, rect);
  return path;
}

Handle PolygonToPath(Handle polygon, const TransformRecord* transform, bool useViewScale, bool knownSimple) {
  int32_t n = polygon ? FixedPolygonPointCount(polygon) : 0;
  if (n < 4) return NewEmptyPath();
  FixedPoint first = FixedPolygonPoint(polygon, 0), last = FixedPolygonPoint(polygon, n - 1);
  if (first.v != last.v || first.h != last.h) return NewEmptyPath();

  Handle work = polygon;
  Fixed viewScale = GetGeometrySettings().viewScale;
  if (transform || useViewScale) {
    work = polygon;
    if (CloneHandleInPlace(&work) != kMemoryOk) return NewEmptyPath();
    TransformRecord view, combined;
    const TransformRecord* apply = transform;
    if (useViewScale) {
      MakeViewScaleTransform(viewScale, &view);
      apply = transform ? ConcatTransforms(transform, &view, &combined) : &view;
    }
    TransformPolygon(work, apply);
  }
  Handle path = AllocateHandle(44 + 8 * n);
  if (!path) {
    if (work != polygon) FreeHandle(work);
    return NewEmptyPath();
  }
  PathRecord* record = PathData(path);
  FixedRect bounds = Load<FixedRect>(static_cast<uint8_t*>(DerefHandle(work)) + 2);
  record->flags = 0x80A0;
  record->subPathCount = 1;
  record->bounds = bounds;
  PathOffsets(record)[0] = 24;
  SubPathRecord* sp = PathSubPath(path, 0);
  sp->flags = 0;
  sp->bounds = bounds;
  FixedPoint* out = SubPathPoints(sp);
  int32_t copied = 0;
  for (int32_t i = 0; i < n; ++i) {
    FixedPoint p = FixedPolygonPoint(work, i);
    if (copied > 0 && out[copied - 1].v == p.v && out[copied - 1].h == p.h) continue;
    out[copied++] = p;
  }
  sp->pointCount = static_cast<int16_t>(copied);
  if (knownSimple) {
    record->flags |= kPathSimple | kPathSimplicityValid;
    sp->flags |= kSubPathCrossingValid;
  }
  if (work != polygon) FreeHandle(work);
  if (!knownSimple && !IsPathRectangle(path)) NormalizePath(&path, kNormalizeEvenOdd, false, true);
  return path;
}

int32_t SubPathSize(const SubPathRecord* sp) { return SizeOfSubPath(sp->flags, sp->pointCount); }

int32_t SubPathEnd(Handle path, int16_t index) {
  PathRecord* record = PathData(path);
  if (index < 0) return kPathHeaderSize + 4 * record->subPathCount;
  return static_cast<int32_t>(PathOffsets(record)[index]) + SubPathSize(PathSubPath(path, index));
}

int32_t PathByteSize(Handle path) {
  if (!Usable(path)) return 0;
  PathRecord* record = PathData(path);
  int32_t size = kPathHeaderSize + 4 * record->subPathCount;
  for (int16_t i = 0; i < record->subPathCount; ++i) size += SubPathSize(PathSubPath(path, i));
  return size;
}

// ---------------------------------------------------------------------------
// Sub-paths

int16_t PathAddSubPath(Handle path, uint16_t subPathFlags) { return PathAddSubPathWithRoom(path, subPathFlags, 0); }

int16_t PathAddSubPathWithRoom(Handle path, uint16_t subPathFlags, int32_t extraBytes) {
  ClearError();
  if (!Usable(path) || PathData(path)->subPathCount == INT16_MAX || extraBytes < 0) {
    SetError(kPathIndexOutOfRange);
    return -1;
  }
  int16_t count = PathData(path)->subPathCount;
  int32_t tableEnd = SubPathEnd(path, -1);
  int32_t lastEnd = count ? SubPathEnd(path, count - 1) : 0;
  // Nothing is written before the handle has grown: a failure leaves the path untouched.
  int64_t size = int64_t{GetHandleSize(path)} + 24 + extraBytes;
  if (size > INT32_MAX || !ResizeHandleExactly(path, static_cast<int32_t>(size))) {
    SetError(kMemoryFull);
    return -1;
  }
  PathRecord* record = PathData(path);
  if (subPathFlags & kSubPathBezier) record->flags |= kPathHasCurves;
  uint32_t* offsets = PathOffsets(record);
  uint32_t offset;
  if (count == 0) {
    offset = 24;
  } else {
    MoveBytes(Bytes(path) + tableEnd, Bytes(path) + tableEnd + 4, lastEnd - tableEnd);
    for (int16_t i = 0; i < count; ++i) offsets[i] += 4;
    offset = static_cast<uint32_t>(lastEnd + 4);
  }
  offsets[count] = offset;
  record->flags &= ~(kPathBoundsValid | kPathClassValid);
  SubPathRecord* sp = PathSubPath(path, count);
  sp->flags = subPathFlags & ~kSubPathBoundsValid;
  sp->pointCount = 0;
  sp->bounds = kEmptyFixedRect;
  record->subPathCount = static_cast<int16_t>(count + 1);
  return count;
}

void PathRemoveSubPath(Handle path, int16_t index) {
  if (!CheckedSubPath(path, index)) return;
  PathRecord* record = PathData(path);
  int16_t count = record->subPathCount;
  uint32_t* offsets = PathOffsets(record);
  if (index < count - 1) {
    int32_t target = SubPathEnd(path, static_cast<int16_t>(index - 1));
    int32_t from = static_cast<int32_t>(offsets[index + 1]);
    int32_t end = SubPathEnd(path, static_cast<int16_t>(count - 1));
    int32_t distance = from - target;
    MoveBytes(Bytes(path) + from, Bytes(path) + target, end - from);
    for (int16_t i = index; i < count - 1; ++i) offsets[i] = offsets[i + 1] - distance;
  }
  record->subPathCount = static_cast<int16_t>(count - 1);
  record->flags &= ~(kPathBoundsValid | kPathClassValid);
  int32_t newSize = record->subPathCount ? SubPathEnd(path, static_cast<int16_t>(record->subPathCount - 1))
                                         : kPathHeaderSize;
  ResizeHandleExactly(path, newSize);
}

void CopySubPathInto(Handle path, int16_t index, void* destination) {
  SubPathRecord* sp = CheckedSubPath(path, index);
  if (!sp || !destination) return;
  std::memcpy(destination, sp, SubPathSize(sp));
}

bool IsSubPathClosed(const SubPathRecord* sp) {
  const FixedPoint* p = SubPathPoints(sp);
  int32_t n = sp->pointCount;
  if (IsBezierSubPath(sp)) return n >= 6 && p[n - 2].v == p[1].v && p[n - 2].h == p[1].h;
  return n >= 2 && p[n - 1].v == p[0].v && p[n - 1].h == p[0].h;
}

int32_t CountDistinctAnchors(Handle path, int16_t subPath) {
  SubPathRecord* sp = Usable(path) ? PathSubPath(path, subPath) : nullptr;
  return sp ? DistinctAnchors(path, sp) : 0;
}

bool AreAllSubPathsClosed(Handle path) {
  if (!Usable(path)) return true;
  for (int16_t i = 0; i < PathData(path)->subPathCount; ++i)
    if (!IsSubPathClosed(PathSubPath(path, i))) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Points

namespace {

enum class Which { kAnchor, kBefore, kAfter };

FixedPoint GetPart(Handle path, int16_t subPath, int16_t anchor, Which which) {
  SubPathRecord* sp = CheckedSubPath(path, subPath);
  if (!sp || !ResolveAnchor(path, sp, &anchor)) return {0, 0};
  const FixedPoint* p = SubPathPoints(sp);
  int32_t i = AnchorPointIndex(sp, anchor);
  if (IsBezierSubPath(sp)) i += which == Which::kBefore ? -1 : (which == Which::kAfter ? 1 : 0);
  return p[i];
}

void SetPart(Handle path, int16_t subPath, int16_t anchor, Which which, Fixed v, Fixed h) {
  SubPathRecord* sp = CheckedSubPath(path, subPath);
  if (!sp || !ResolveAnchor(path, sp, &anchor)) return;
  if (which != Which::kAnchor && !IsBezierSubPath(sp)) return;
  FixedPoint* p = SubPathPoints(sp);
  int32_t offset = which == Which::kBefore ? -1 : (which == Which::kAfter ? 1 : 0);
  p[AnchorPointIndex(sp, anchor) + offset] = {v, h};
  int32_t anchors = SubPathAnchorCount(sp);
  if (anchor == 0 && IsClosedPath(path) && anchors > 1)
    p[AnchorPointIndex(sp, anchors - 1) + offset] = {v, h};
  InvalidatePathCache(path, subPath);
}

}  // namespace

FixedPoint PathGetPoint(Handle path, int16_t subPath, int16_t anchor) {
  return GetPart(path, subPath, anchor, Which::kAnchor);
}

FixedPoint PathGetControlBefore(Handle path, int16_t subPath, int16_t anchor) {
  return GetPart(path, subPath, anchor, Which::kBefore);
}

FixedPoint PathGetControlAfter(Handle path, int16_t subPath, int16_t anchor) {
  return GetPart(path, subPath, anchor, Which::kAfter);
}

const FixedPoint* PathGetSegment(Handle path, int16_t subPath, int16_t anchor) {
  static FixedPoint polygonSegment[4];
  SubPathRecord* sp = CheckedSubPath(path, subPath);
  if (!sp || !ResolveAnchor(path, sp, &anchor)) return nullptr;
  if (anchor + 1 >= SubPathAnchorCount(sp)) {
    SetError(kPathIndexOutOfRange);
    return nullptr;
  }
  const FixedPoint* p = SubPathPoints(sp);
  if (IsBezierSubPath(sp)) return p + 3 * anchor + 1;
  polygonSegment[0] = polygonSegment[1] = p[anchor];
  polygonSegment[2] = polygonSegment[3] = p[anchor + 1];
  return polygonSegment;
}

void PathSetPoint(Handle path, int16_t subPath, int16_t anchor, Fixed v, Fixed h) {
  SetPart(path, subPath, anchor, Which::kAnchor, v, h);
}

void PathSetControlBefore(Handle path, int16_t subPath, int16_t anchor, Fixed v, Fixed h) {
  SetPart(path, subPath, anchor, Which::kBefore, v, h);
}

void PathSetControlAfter(Handle path, int16_t subPath, int16_t anchor, Fixed v, Fixed h) {
  SetPart(path, subPath, anchor, Which::kAfter, v, h);
}

int16_t PathInsertPoint(Handle path, int16_t subPath, int16_t position, uint8_t flagByte, Fixed beforeV,
                        Fixed beforeH, Fixed anchorV, Fixed anchorH, Fixed afterV, Fixed afterH) {
  SubPathRecord* sp = CheckedSubPath(path, subPath);
  if (!sp) return -1;
  int16_t step = StepOf(sp);
  int32_t anchors = SubPathAnchorCount(sp);
  if (position < 0) position = static_cast<int16_t>(anchors);
  if (position > anchors || sp->pointCount + step > INT16_MAX) {
    SetError(kPathIndexOutOfRange);
    return -1;
  }
  bool hasFlags = sp->flags & kSubPathHasFlags;
  int32_t growth = 8 * step + ((hasFlags && anchors % 4 == 0) ? 4 : 0);
  int32_t offset = static_cast<int32_t>(PathOffsets(PathData(path))[subPath]);
  int32_t subEnd = offset + SubPathSize(sp);
  int32_t insertAt = offset + kSubPathHeaderSize + 8 * position * step;
  int32_t oldSize = GetHandleSize(path);
  if (!ResizeHandleExactly(path, oldSize + growth)) {
    SetError(kMemoryFull);
    return kMemoryFull;
  }
  uint8_t* bytes = Bytes(path);
  // Later sub-paths (and spare bytes) move by the whole growth, the tail of this
  // sub-path (its later points and its flag bytes) by the points only.
  MoveBytes(bytes + subEnd, bytes + subEnd + growth, oldSize - subEnd);
  MoveBytes(bytes + insertAt, bytes + insertAt + 8 * step, subEnd - insertAt);
  PathRecord* record = PathData(path);
  for (int16_t i = subPath + 1; i < record->subPathCount; ++i) PathOffsets(record)[i] += growth;
  sp = PathSubPath(path, subPath);
  sp->pointCount = static_cast<int16_t>(sp->pointCount + step);
  if (hasFlags) {
    uint8_t* flags = SubPathFlagBytes(sp);
    if (position < anchors) std::memmove(flags + position + 1, flags + position, anchors - position);
    flags[position] = 0;
  }
  FixedPoint* p = SubPathPoints(sp);
  if (step == 3) {
    p[3 * position] = {beforeV, beforeH};
    p[3 * position + 1] = {anchorV, anchorH};
    p[3 * position + 2] = {afterV, afterH};
  } else {
    p[position] = {anchorV, anchorH};
  }
  if (hasFlags) {
    // Assigned directly: in a closed path the appended position would wrap.
    uint8_t* flags = SubPathFlagBytes(sp);
    flags[position] = flagByte;
    if (position == 0 && IsClosedPath(path) && anchors > 0) flags[anchors] = flagByte;
    if (flagByte == kSelectedPointFlag) PathData(path)->flags |= kPathHasSelection;
  }
  InvalidatePathCache(path, subPath);
  ClearError();
  return position;
}

void PathRemovePoint(Handle path, int16_t subPath, int16_t anchor) {
  SubPathRecord* sp = CheckedSubPath(path, subPath);
  if (!sp || !ResolveAnchor(path, sp, &anchor)) return;
  int16_t step = StepOf(sp);
  int32_t anchors = SubPathAnchorCount(sp);
  bool closed = IsClosedPath(path);
  bool refit = IsBezierSubPath(sp) && (closed || (anchor != 0 && anchor != anchors - 1));
  uint8_t* base = reinterpret_cast<uint8_t*>(sp);
  int32_t pointsEnd = kSubPathHeaderSize + 8 * sp->pointCount;
  int32_t removeAt = kSubPathHeaderSize + 8 * anchor * step;
  int32_t removed = 8 * step;
  uint8_t* flags = SubPathFlagBytes(sp);
  // Points after the removed ones, and flag bytes before the removed anchor's,
  // move down by the points' bytes; flag bytes after it by one more.
  std::memmove(base + removeAt, base + removeAt + removed, pointsEnd - removeAt - removed);
  if (flags) {
    std::memmove(flags - removed, flags, anchor);
    std::memmove(flags - removed + anchor, flags + anchor + 1, anchors - anchor - 1);
  }
  sp->pointCount = static_cast<int16_t>(sp->pointCount - step);
  int32_t left = anchors - 1;
  if (anchor == 0 && closed && left > 0) {
    FixedPoint* p = SubPathPoints(sp);
    for (int k = 0; k < step; ++k) p[(left - 1) * step + k] = p[k];
    if (uint8_t* f = SubPathFlagBytes(sp)) f[left - 1] = f[0];
  }
  if (refit && left > 1) {
    int16_t before = static_cast<int16_t>(anchor - 1);
    AdjustControlAfter(path, subPath, before);
    AdjustControlBefore(path, subPath, before);
    AdjustControlBefore(path, subPath, anchor);
    AdjustControlAfter(path, subPath, anchor);
  }
  InvalidatePathCache(path, subPath);
  ClearError();
}

uint8_t PathGetPointFlags(Handle path, int16_t subPath, int16_t anchor) {
  SubPathRecord* sp = CheckedSubPath(path, subPath);
  if (!sp || !ResolveAnchor(path, sp, &anchor)) return 0;
  uint8_t* flags = SubPathFlagBytes(sp);
  return flags ? flags[anchor] : kStraightSegmentFlag;
}

void PathSetPointFlags(Handle path, int16_t subPath, int16_t anchor, uint8_t value, int16_t mode) {
  SubPathRecord* sp = CheckedSubPath(path, subPath);
  if (!sp || !ResolveAnchor(path, sp, &anchor)) return;
  uint8_t* flags = SubPathFlagBytes(sp);
  if (!flags) return;
  uint8_t& byte = flags[anchor];
  if (value == 0 || value == kSmoothPointFlag || value == kSymmetricalPointFlag)
    byte &= static_cast<uint8_t>(~(kSmoothPointFlag | kSymmetricalPointFlag));
  if (mode == kPointFlagsClear)
    byte &= static_cast<uint8_t>(~value);
  else if (mode == kPointFlagsSet)
    byte |= value;
  else if (mode == kPointFlagsAssign)
    byte = value;
  int32_t anchors = SubPathAnchorCount(sp);
  if (anchor == 0 && IsClosedPath(path) && anchors > 1) flags[anchors - 1] = byte;
  if (value == kSelectedPointFlag) {
    PathRecord* record = PathData(path);
    if (mode == kPointFlagsSet || mode == kPointFlagsAssign) {
      record->flags |= kPathHasSelection;
    } else if (mode == kPointFlagsClear) {
      record->flags &= ~kPathHasSelection;
      if (AnySelectedAnchor(path)) record->flags |= kPathHasSelection;
    }
  }
}

// ---------------------------------------------------------------------------
// Bounds, classification and caches

void ComputeSubPathBounds(SubPathRecord* sp) {
  const FixedPoint* p = SubPathPoints(sp);
  int32_t n = sp->pointCount;
  FixedRect r = kEmptyFixedRect;
  if (!IsBezierSubPath(sp)) {
    if (n > 0) SetPointRect(&r, p[0]);
    for (int32_t i = 1; i < n; ++i) GrowRect(&r, FixedRect{p[i].v, p[i].h, p[i].v, p[i].h});
  } else if (n >= 3) {
    SetPointRect(&r, p[1]);
    for (int32_t i = 1; i + 3 < n; i += 3) {
      if (Inside(r, p[i + 1]) && Inside(r, p[i + 2]) && Inside(r, p[i + 3])) continue;
      BezierCurve c = {p[i], p[i + 1], p[i + 2], p[i + 3]};
      FixedRect cb;
      GetCurveBounds(c, &cb);
      GrowRect(&r, cb);
    }
  }
  sp->bounds = r;
  sp->flags |= kSubPathBoundsValid;
}

void GetSubPathBounds(SubPathRecord* sp, FixedRect* out) {
  if (!(sp->flags & kSubPathBoundsValid)) ComputeSubPathBounds(sp);
  *out = sp->bounds;
}

void UpdatePathBounds(Handle path) {
  if (!Usable(path)) return;
  PathRecord* record = PathData(path);
  if (record->flags & kPathBoundsValid) return;
  FixedRect r = kEmptyFixedRect;
  for (int16_t i = 0; i < record->subPathCount; ++i) {
    FixedRect b;
    GetSubPathBounds(PathSubPath(path, i), &b);
    UnionFixedRects(r, b, r);
  }
  record->bounds = r;
  record->flags |= kPathBoundsValid;
}

void GetPathBounds(Handle path, FixedRect* out) {
  // Kept bounds are read from the record looked up once.
  PathRecord* record = UsableRecord(path);
  if (!record) {
    *out = kEmptyFixedRect;
    return;
  }
  if (!(record->flags & kPathBoundsValid)) {
    UpdatePathBounds(path);
    record = PathData(path);
  }
  *out = record->bounds;
}

void ComputeSubPathPointBounds(SubPathRecord* sp, FixedRect* out) {
  if (!IsBezierSubPath(sp) || (sp->flags & kSubPathBoundsValid)) {
    GetSubPathBounds(sp, out);
    return;
  }
  const FixedPoint* p = SubPathPoints(sp);
  FixedRect r = kEmptyFixedRect;
  for (int32_t i = 0; i < sp->pointCount; ++i) {
    if (i == 0)
      SetPointRect(&r, p[0]);
    else
      GrowRect(&r, FixedRect{p[i].v, p[i].h, p[i].v, p[i].h});
  }
  sp->bounds = r;
  *out = r;
}

void GetPathHullBounds(Handle path, FixedRect* out) {
  PathRecord* record = UsableRecord(path);
  if (!record) {
    *out = kEmptyFixedRect;
    return;
  }
  if (record->flags & kPathBoundsValid) {
    *out = record->bounds;
    return;
  }
  if (PathHasCurves(path)) {
    FixedRect r = kEmptyFixedRect;
    for (int16_t i = 0; i < record->subPathCount; ++i) {
      FixedRect b;
      ComputeSubPathPointBounds(PathSubPath(path, i), &b);
      UnionFixedRects(r, b, r);
    }
    record->bounds = r;
    *out = r;
    return;
  }
  GetPathBounds(path, out);
}

void InvalidatePathCache(Handle path, int16_t subPath) {
  PathRecord* record = UsableRecord(path);
  if (!record) return;
  record->flags &= ~(kPathBoundsValid | kPathClassValid | kPathSimplicityValid);
  constexpr uint16_t kSubPathCaches = kSubPathBoundsValid | kSubPathClassValid | kSubPathCrossingValid;
  if (subPath < 0) {
    for (int16_t i = 0; i < record->subPathCount; ++i) SubPathOfRecord(record, i)->flags &= ~kSubPathCaches;
  } else if (subPath < record->subPathCount) {
    SubPathOfRecord(record, subPath)->flags &= ~kSubPathCaches;
  }
}

bool PathHasCurves(Handle path) {
  PathRecord* record = UsableRecord(path);
  if (!record) return false;
  if (record->flags & kPathClassValid) return record->flags & kPathHasCurves;
  for (int16_t i = 0; i < record->subPathCount; ++i)
    if (IsBezierSubPath(SubPathOfRecord(record, i))) return true;
  return false;
}

bool IsSubPathRectangle(SubPathRecord* sp) {
  if (sp->flags & kSubPathClassValid) return sp->flags & kSubPathRectangle;
  if (!IsSubPathClosed(sp)) return false;
  const FixedPoint* p = SubPathPoints(sp);
  FixedPoint a[5];
  if (IsBezierSubPath(sp)) {
    if (sp->pointCount != 15) return false;
    for (int k = 0; k < 5; ++k) a[k] = p[3 * k + 1];
    for (int k = 0; k < 4; ++k)
      if (!(p[3 * k] == a[k]) || !(p[3 * k + 2] == a[k])) return false;
  } else {
    if (sp->pointCount != 5) return false;
    for (int k = 0; k < 5; ++k) a[k] = p[k];
  }
  int k;
  if (a[1].v != a[0].v) {
    if (a[3].v != a[0].v || a[2].v != a[1].v || a[2].h != a[3].h || a[0].h != a[1].h) return false;
    k = a[3].v > a[1].v ? 1 : 3;
  } else {
    if (a[3].v != a[2].v || a[3].h != a[0].h || a[2].h != a[1].h) return false;
    k = a[2].v > a[0].v ? 0 : 2;
  }
  return a[k].h <= a[k + 1].h;
}

bool IsPathRectangle(Handle path) {
  PathRecord* record = UsableRecord(path);
  return record && IsPathRecordRectangle(record);
}

bool IsPathRecordRectangle(PathRecord* record) {
  if (record->flags & kPathClassValid) return record->flags & kPathIsRectangle;
  if (record->subPathCount == 1 && IsSubPathRectangle(SubPathOfRecord(record, 0))) {
    record->flags |= kPathSimple | kPathSimplicityValid;
    return true;
  }
  return false;
}

int8_t SubPathHoleTest(SubPathRecord* sp) {
  if ((sp->flags & kSubPathClassValid) && (sp->flags & kSubPathHole)) return 1;
  if (!IsSubPathClosed(sp) || SubPathSelfIntersects(sp)) return 0;
  return static_cast<int8_t>(-SubPathOrientation(SubPathPoints(sp), sp->pointCount, IsBezierSubPath(sp), nullptr));
}

namespace {

// ClassifySubPath on a sub-path of a record looked up already.
void ClassifySubPathOf(PathRecord* record, SubPathRecord* sp) {
  if ((sp->flags & (kSubPathClassValid | kSubPathCrossingValid)) == (kSubPathClassValid | kSubPathCrossingValid))
    return;
  if (!IsSubPathClosed(sp)) {
    sp->flags &= ~(kSubPathRectangle | kSubPathHole | kSubPathSelfCrossing);
    sp->flags |= kSubPathCrossingValid | kSubPathClassValid;
    return;
  }
  uint16_t header = record->flags;
  if ((header & (kPathSimple | kPathSimplicityValid)) == (kPathSimple | kPathSimplicityValid)) {
    if (-SubPathOrientation(SubPathPoints(sp), sp->pointCount, IsBezierSubPath(sp), nullptr) == 1) {
      sp->flags |= kSubPathHole | kSubPathClassValid;
      sp->flags &= ~kSubPathRectangle;
      return;
    }
    sp->flags &= ~(kSubPathClassValid | kSubPathHole);
  } else {
    sp->flags &= ~kSubPathHole;
  }
  // A stale rectangle bit is cleared as well as a new one set, so that a
  // rectangle whose corner moved stops classifying as one.
  if (IsSubPathRectangle(sp))
    sp->flags |= kSubPathRectangle;
  else
    sp->flags &= ~kSubPathRectangle;
  sp->flags |= kSubPathClassValid;
}

}  // namespace

void ClassifySubPath(Handle path, int16_t index) {
  PathRecord* record = nullptr;
  SubPathRecord* sp = CheckedSubPath(path, index, &record);
  if (sp) ClassifySubPathOf(record, sp);
}

uint16_t GetSubPathClass(Handle path, int16_t index) {
  SubPathRecord* sp = CheckedSubPath(path, index);
  if (!sp) return 0;
  if (!(sp->flags & kSubPathClassValid)) ClassifySubPath(path, index);
  return PathSubPath(path, index)->flags;
}

void ClassifyPath(Handle path) {
  PathRecord* record = UsableRecord(path);
  if (!record) return;
  record->flags |= kPathCreated | kPathStandard;
  // A simplicity already known is only read: the path is not looked at again.
  if (!(record->flags & kPathSimplicityValid)) {
    IsPathSimple(path);
    record = PathData(path);
  }
  record->flags &= ~(kPathHasSelection | kPathHasCurves);
  for (int16_t i = 0; i < record->subPathCount; ++i) {
    // Classifying a sub-path sets its flags and moves nothing: the record
    // looked up once serves every sub-path.
    SubPathRecord* sp = SubPathOfRecord(record, i);
    ClassifySubPathOf(record, sp);
    if (IsBezierSubPath(sp)) record->flags |= kPathHasCurves;
    if (!(record->flags & kPathHasSelection)) {
      if (uint8_t* flags = SubPathFlagBytes(sp)) {
        int32_t n = DistinctAnchors(path, sp);
        for (int32_t k = 0; k < n; ++k)
          if (flags[k] & kSelectedPointFlag) {
            record->flags |= kPathHasSelection;
            break;
          }
      }
    }
  }
  if (record->subPathCount == 1 && IsSubPathRectangle(SubPathOfRecord(record, 0)))
    record->flags |= kPathIsRectangle;
  else
    record->flags &= ~kPathIsRectangle;
  record->flags |= kPathClassValid;
  ClearError();
}

uint16_t ClassifyPathFlags(Handle path) {
  ClassifyPath(path);
  return Usable(path) ? PathData(path)->flags : 0;
}

// ---------------------------------------------------------------------------
// Copying, comparing and moving

void PathCopyInto(Handle source, Handle destination) {
  ClearError();
  if (source == destination || !Usable(source) || !Usable(destination)) return;
  int32_t packed = PathByteSize(source);
  if (!ResizeHandleExactly(destination, packed)) {
    MakePathEmpty(destination);
    SetError(kMemoryFull);
    return;
  }
  uint8_t* from = Bytes(source);
  uint8_t* to = Bytes(destination);
  if (GetHandleSize(source) == packed) {
    std::memcpy(to, from, packed);
    return;
  }
  std::memcpy(to, from, kPathHeaderSize);
  int16_t count = PathData(source)->subPathCount;
  uint32_t* offsets = PathOffsets(PathData(destination));
  int32_t at = kPathHeaderSize + 4 * count;
  for (int16_t i = 0; i < count; ++i) {
    SubPathRecord* sp = PathSubPath(source, i);
    int32_t size = SubPathSize(sp);
    offsets[i] = static_cast<uint32_t>(at);
    std::memcpy(to + at, sp, size);
    at += size;
  }
}

void PathPackInPlace(Handle path) {
  ClearError();
  PathRecord* record = UsableRecord(path);
  if (!record) return;
  uint8_t* data = reinterpret_cast<uint8_t*>(record);
  const int16_t count = record->subPathCount;
  uint32_t* offsets = PathOffsets(record);
  // The sub-paths move down one after another; that takes them in the order
  // of their offsets, none overlapping the next.
  int64_t end = kPathHeaderSize + 4 * int64_t{count};
  int32_t packed = static_cast<int32_t>(end);
  bool ordered = true;
  for (int16_t i = 0; i < count; ++i) {
    int32_t size = SubPathSize(reinterpret_cast<SubPathRecord*>(data + offsets[i]));
    ordered = ordered && offsets[i] >= end;
    end = int64_t{offsets[i]} + size;
    packed += size;
  }
  if (GetHandleSize(path) == packed) return;
  if (!ordered) {
    Handle copy = NewEmptyPath();
    if (copy) PathCopyInto(path, copy);
    if (!copy || GetPathError() != 0) {
      if (copy) FreeHandle(copy);
      MakePathEmpty(path);
      SetError(kMemoryFull);
      return;
    }
    PathCopyInto(copy, path);
    FreeHandle(copy);
    return;
  }
  int32_t at = kPathHeaderSize + 4 * count;
  for (int16_t i = 0; i < count; ++i) {
    int32_t size = SubPathSize(reinterpret_cast<SubPathRecord*>(data + offsets[i]));
    if (offsets[i] != static_cast<uint32_t>(at)) std::memmove(data + at, data + offsets[i], size);
    offsets[i] = static_cast<uint32_t>(at);
    at += size;
  }
  // Should the handle not shrink, the packed record stands with a tail.
  ResizeHandleExactly(path, packed);
}

void PathReplaceWithCopy(Handle* variable) {
  if (!variable) return;
  Handle copy = NewEmptyPath();
  if (copy && *variable) {
    PathCopyInto(*variable, copy);
    if (GetPathError() != 0) {
      FreeHandle(copy);
      copy = kNoHandle;
    }
  }
  *variable = copy;
}

bool IsPathEmpty(const Handle* variable) {
  PathRecord* record = variable ? UsableRecord(*variable) : nullptr;
  if (!record) return true;
  if (record->subPathCount == 0) return true;
  return record->subPathCount == 1 && SubPathOfRecord(record, 0)->pointCount == 0;
}

bool PathsHaveEqualPoints(Handle a, Handle b) {
  // Each record looked up once: comparing moves no data.
  PathRecord* ra = UsableRecord(a);
  PathRecord* rb = ra ? UsableRecord(b) : nullptr;
  return rb && PathRecordsHaveEqualPoints(ra, rb);
}

bool PathRecordsHaveEqualPoints(PathRecord* ra, PathRecord* rb) {
  int16_t count = ra->subPathCount;
  if (count != rb->subPathCount) return false;
  for (int16_t i = static_cast<int16_t>(count - 1); i >= 0; --i) {
    SubPathRecord* sa = SubPathOfRecord(ra, i);
    SubPathRecord* sb = SubPathOfRecord(rb, i);
    if (sa->pointCount != sb->pointCount) return false;
    if (std::memcmp(SubPathPoints(sa), SubPathPoints(sb), 8 * sa->pointCount) != 0) return false;
  }
  return true;
}

namespace {

template <typename F>
void ForEachPoint(Handle path, F&& f) {
  PathRecord* record = PathData(path);
  for (int16_t i = 0; i < record->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    FixedPoint* p = SubPathPoints(sp);
    for (int32_t k = 0; k < sp->pointCount; ++k) f(p[k]);
  }
}

}  // namespace

void PathTranslate(Handle path, Fixed dh, Fixed dv) {
  if (IsPathEmpty(&path)) return;
  ForEachPoint(path, [&](FixedPoint& p) {
    p.h = WrapAdd(p.h, dh);
    p.v = WrapAdd(p.v, dv);
  });
  PathRecord* record = PathData(path);
  for (int16_t i = 0; i < record->subPathCount; ++i) PathSubPath(path, i)->flags &= ~kSubPathBoundsValid;
  record->flags &= ~kPathBoundsValid;
}

void ScalePath(Handle path, Fixed scale) {
  if (IsPathEmpty(&path) || scale == kFixedOne) return;
  ForEachPoint(path, [&](FixedPoint& p) {
    p.v = WrapAdd(FixedMultiply(WrapSubtract(p.v, kFixedOne), scale), kFixedOne);
    p.h = WrapAdd(FixedMultiply(WrapSubtract(p.h, kFixedOne), scale), kFixedOne);
  });
  InvalidatePathCache(path, -1);
}

void MapPathRect(Handle path, const FixedRect& from, const FixedRect& to) {
  if (IsPathEmpty(&path) || EqualFixedRects(from, to)) return;
  ForEachPoint(path, [&](FixedPoint& p) { MapFixedPointBetweenRects(p, from, to); });
  InvalidatePathCache(path, -1);
}

Handle TransformPath(Handle path, const TransformRecord* transform) {
  if (!transform || IsPathEmpty(&path) || transform->kind == kTransformIdentity) return path;
  ForEachPoint(path, [&](FixedPoint& p) { p = TransformPoint(p.v, p.h, transform); });
  PathRecord* record = PathData(path);
  if (transform->kind == kTransformTranslate) {
    auto move = [&](FixedRect& r) {
      r.top = WrapAdd(r.top, transform->ty);
      r.bottom = WrapAdd(r.bottom, transform->ty);
      r.left = WrapAdd(r.left, transform->tx);
      r.right = WrapAdd(r.right, transform->tx);
    };
    if (record->flags & kPathBoundsValid) move(record->bounds);
    for (int16_t i = 0; i < record->subPathCount; ++i) {
      SubPathRecord* sp = PathSubPath(path, i);
      if (sp->flags & kSubPathBoundsValid) move(sp->bounds);
    }
  } else {
    InvalidatePathCache(path, -1);
  }
  return path;
}
