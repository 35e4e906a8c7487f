#include "geometry/paths/path_builder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "geometry/geometry_internal.h"
#include "geometry/paths/path_orientation.h"

using namespace geometry_internal;

namespace {

uint8_t* DataOf(Handle path) { return static_cast<uint8_t*>(DerefHandle(path)); }

int16_t MemoryErrorOr108() {
  MemoryError error = GetMemoryError();
  return error != kMemoryOk ? error : kMemoryFull;
}

// Recomputes the builder's addresses from the handle after it may have moved.
void Reposition(PathBuilder* b) {
  uint8_t* data = DataOf(b->path);
  b->limit = data + b->allocated - 8;
  PathRecord* record = PathData(b->path);
  if (record->subPathCount > 0) {
    int16_t last = static_cast<int16_t>(record->subPathCount - 1);
    b->current = data + PathOffsets(record)[last];
    b->write = data + SubPathEnd(b->path, last);
  } else {
    b->current = b->write = data + kPathHeaderSize + 4 * b->freeSlots;
  }
}

bool ValidIndex(Handle path, int16_t index) {
  ClearPathError();
  if (path && PathData(path) && index >= 0 && index < PathData(path)->subPathCount) return true;
  SetPathError(kPathIndexOutOfRange);
  return false;
}

}  // namespace

namespace {

// The room PathBuilderCreate gives for the expected sub-paths and points.
int32_t BuilderRoom(int16_t s, int32_t p) { return 4 * ((s + p) / 12 + 2 * (p + 4 * s) + 6); }

// An empty record at the start of a locked handle of `size` bytes.
void StartBuilding(PathBuilder* b, Handle path, int32_t size, int16_t s) {
  PathRecord* record = PathData(path);
  record->flags = 0x8080;
  record->subPathCount = 0;
  record->bounds = kEmptyFixedRect;
  b->path = path;
  b->allocated = size;
  b->freeSlots = s;
  b->current = b->write = DataOf(path) + kPathHeaderSize + 4 * s;
  b->limit = DataOf(path) + size - 8;
}

}  // namespace

bool PathBuilderCreateIn(PathBuilder* b, Handle path, int16_t s, int32_t p) {
  if (!path) return false;
  int32_t size = BuilderRoom(s, p);
  bool locked = IsHandleLocked(path);
  if (locked) UnlockHandle(path);
  bool ok = GetHandleSize(path) == size || (ResizeHandle(path, size) && GetHandleSize(path) == size);
  LockHandle(path);
  if (!ok) {
    if (!locked) UnlockHandle(path);
    return false;
  }
  StartBuilding(b, path, size, s);
  b->wasLocked = locked;
  return true;
}

bool PathBuilderCreate(PathBuilder* b, int16_t s, int32_t p) {
  int32_t size = BuilderRoom(s, p);
  Handle path = AllocateHandle(size);
  if (!path) return false;
  LockHandle(path);
  StartBuilding(b, path, size, s);
  b->wasLocked = false;
  return true;
}

void PathBuilderAttach(PathBuilder* b, Handle path) {
  b->path = path;
  b->wasLocked = IsHandleLocked(path);
  if (!b->wasLocked) LockHandle(path);
  b->allocated = GetHandleSize(path);
  PathRecord* record = PathData(path);
  if (record->subPathCount > 0) {
    b->freeSlots = static_cast<int16_t>((PathOffsets(record)[0] - kPathHeaderSize - 4 * record->subPathCount) / 4);
  } else {
    record->flags = 0x8080;
    record->bounds = kEmptyFixedRect;
    int32_t spare = b->allocated - 28;
    b->freeSlots = static_cast<int16_t>(spare >= 424 ? std::min(spare / 424, 0x7FFF) : 0);
  }
  Reposition(b);
}

int16_t PathBuilderReserve(PathBuilder* b, int32_t slots, int32_t points) {
  int64_t wanted = int64_t{b->allocated} + 24 * int64_t{slots} + 8 * int64_t{points};
  if (wanted > INT32_MAX) return kMemoryFull;
  int32_t size = static_cast<int32_t>(wanted);
  // Positions survive the move as offsets.
  int32_t writeAt = static_cast<int32_t>(b->write - DataOf(b->path));
  UnlockHandle(b->path);
  bool ok = ResizeHandle(b->path, size) && GetHandleSize(b->path) == size;
  int16_t error = ok ? 0 : MemoryErrorOr108();
  LockHandle(b->path);
  if (!ok) return error;
  b->allocated = size;
  uint8_t* data = DataOf(b->path);
  PathRecord* record = PathData(b->path);
  if (slots > 0) {
    if (record->subPathCount > 0) {
      uint32_t* offsets = PathOffsets(record);
      int32_t first = static_cast<int32_t>(offsets[0]);
      MoveBytes(data + first, data + first + 4 * slots, writeAt - first);
      for (int16_t i = 0; i < record->subPathCount; ++i) offsets[i] += 4 * slots;
      b->freeSlots = static_cast<int16_t>((offsets[0] - kPathHeaderSize - 4 * record->subPathCount) / 4);
    } else {
      b->freeSlots = static_cast<int16_t>(slots);
    }
  }
  Reposition(b);
  return 0;
}

int16_t PathBuilderBeginSubPath(PathBuilder* b, int32_t p) {
  PathRecord* record = PathData(b->path);
  // A header that would not fit counts as needing room even when no points
  // are expected, so that it is never written past the handle.
  bool roomNeeded = b->write + kSubPathHeaderSize + 8 * int64_t{p} > b->limit;
  int32_t points = roomNeeded ? p : 0;
  int32_t slots = record->subPathCount < b->freeSlots ? 0 : 20;
  if (record->subPathCount == INT16_MAX) return kMemoryFull;
  if (roomNeeded || slots) {
    int16_t error = PathBuilderReserve(b, slots, points + (slots ? 0 : 3));
    if (error) return error;
    record = PathData(b->path);
  }
  b->current = b->write;
  SubPathRecord* sp = reinterpret_cast<SubPathRecord*>(b->current);
  sp->pointCount = 0;
  sp->flags = 0;
  PathOffsets(record)[record->subPathCount] = static_cast<uint32_t>(b->current - DataOf(b->path));
  record->subPathCount = static_cast<int16_t>(record->subPathCount + 1);
  --b->freeSlots;
  b->write = b->current + kSubPathHeaderSize;
  return 0;
}

void PathBuilderForgetSubPath(PathBuilder* b) {
  PathRecord* record = PathData(b->path);
  if (record->subPathCount == 0) return;
  record->subPathCount = static_cast<int16_t>(record->subPathCount - 1);
  ++b->freeSlots;
  Reposition(b);
  if (record->subPathCount > 0) b->write = DataOf(b->path) + SubPathEnd(b->path, static_cast<int16_t>(record->subPathCount - 1));
}

int16_t PathBuilderAddPoint(PathBuilder* b, FixedPoint point) {
  SubPathRecord* sp = reinterpret_cast<SubPathRecord*>(b->current);
  if (sp->pointCount == INT16_MAX) return kMemoryFull;
  if (b->write > b->limit) {
    int16_t error = PathBuilderReserve(b, 0, 500);
    if (error) return error;
    sp = reinterpret_cast<SubPathRecord*>(b->current);
  }
  std::memcpy(b->write, &point, sizeof point);
  b->write += 8;
  ++sp->pointCount;
  return 0;
}

int16_t PathBuilderAppendPoints(PathBuilder* b, const FixedPoint* points, int32_t n) {
  if (n <= 0) return 0;
  if (reinterpret_cast<SubPathRecord*>(b->current)->pointCount + int64_t{n} > INT16_MAX) return kMemoryFull;
  int64_t room = b->write <= b->limit ? (b->limit - b->write) / 8 : -1;
  if (room < n) {
    int16_t error = PathBuilderReserve(b, 0, static_cast<int32_t>(std::max<int64_t>(n - room, 500)));
    if (error) return error;
  }
  std::memcpy(b->write, points, 8 * static_cast<size_t>(n));
  SubPathRecord* sp = reinterpret_cast<SubPathRecord*>(b->current);
  sp->pointCount = static_cast<int16_t>(sp->pointCount + n);
  b->write += 8 * n;
  return 0;
}

void PathBuilderFinish(PathBuilder* b) {
  InvalidatePathCache(b->path, -1);
  int32_t used = static_cast<int32_t>(b->write - DataOf(b->path));
  UnlockHandle(b->path);
  if (used < GetHandleSize(b->path)) ResizeHandle(b->path, used);
  if (b->wasLocked) LockHandle(b->path);
  b->allocated = GetHandleSize(b->path);
}

void PathBuilderFinishUntrimmed(PathBuilder* b) {
  InvalidatePathCache(b->path, -1);
  UnlockHandle(b->path);
  if (b->wasLocked) LockHandle(b->path);
}

int16_t PathAddSubPathWithPoints(Handle path, const FixedPoint* points, int16_t total, int16_t count,
                                 int16_t start, uint16_t subPathFlags) {
  if (total < 0 || count < 0 || start < 0 || start + count > total) return -1;
  int16_t index = PathAddSubPathWithRoom(path, subPathFlags, 8 * int32_t{total});
  if (index < 0) return GetPathError() == kMemoryFull ? kMemoryFull : -1;
  SubPathRecord* sp = PathSubPath(path, index);
  sp->pointCount = total;
  if (count) std::memcpy(SubPathPoints(sp) + start, points, 8 * static_cast<size_t>(count));
  PathRecord* record = PathData(path);
  record->flags &= ~kPathBoundsValid;
  if (!(subPathFlags & kSubPathClassValid)) record->flags &= ~kPathClassValid;
  return 0;
}

bool ReverseSubPath(Handle path, int16_t index) {
  if (!ValidIndex(path, index)) return false;
  SubPathRecord* sp = PathSubPath(path, index);
  FixedPoint* p = SubPathPoints(sp);
  std::reverse(p, p + sp->pointCount);
  if (uint8_t* flags = SubPathFlagBytes(sp)) {
    int32_t anchors = SubPathAnchorCount(sp);
    std::reverse(flags, flags + anchors);
    if (anchors > 0) {
      // The straight bit describes the segment leaving an anchor, which now
      // leaves the next one.
      uint8_t first = flags[0] & kStraightSegmentFlag;
      for (int32_t j = 0; j + 1 < anchors; ++j)
        flags[j] = static_cast<uint8_t>((flags[j] & ~kStraightSegmentFlag) | (flags[j + 1] & kStraightSegmentFlag));
      flags[anchors - 1] = static_cast<uint8_t>((flags[anchors - 1] & ~kStraightSegmentFlag) | first);
    }
  }
  if (PathData(path)->flags & kPathClosed) sp->flags ^= kSubPathHole;
  sp->flags &= ~(kSubPathRectangle | kSubPathClassValid);
  bool rectangle = IsSubPathRectangle(sp);
  if (rectangle) sp->flags |= kSubPathRectangle;
  return rectangle;
}

void ReversePath(Handle path) {
  Handle variable = path;
  if (IsPathEmpty(&variable)) return;
  PathRecord* record = PathData(path);
  for (int16_t i = 0; i < record->subPathCount; ++i) {
    ReverseSubPath(path, i);
    SubPathRecord* sp = PathSubPath(path, i);
    if (IsBezierSubPath(sp)) {
      sp->flags &= ~kSubPathBoundsValid;
      record->flags &= ~kPathBoundsValid;
    }
  }
}

int8_t OrientSubPathClockwise(Handle path, int16_t index) {
  if (!ValidIndex(path, index)) return 0;
  SubPathRecord* sp = PathSubPath(path, index);
  int8_t negated = static_cast<int8_t>(-SubPathOrientation(SubPathPoints(sp), sp->pointCount, IsBezierSubPath(sp), nullptr));
  if (negated == 1) return ReverseSubPath(path, index) ? 1 : 0;
  return negated;
}

int16_t PathAppendSubPathCopy(Handle destination, Handle source, int16_t index) {
  if (!ValidIndex(source, index) || !PathData(destination)) return -1;
  SubPathRecord* sp = PathSubPath(source, index);
  std::vector<uint8_t> copy(reinterpret_cast<uint8_t*>(sp), reinterpret_cast<uint8_t*>(sp) + SubPathSize(sp));
  PathBuilder b;
  PathBuilderAttach(&b, destination);
  int16_t error = PathBuilderBeginSubPath(&b, static_cast<int32_t>((copy.size() - kSubPathHeaderSize + 7) / 8));
  if (error == 0) {
    std::memcpy(b.current, copy.data(), copy.size());
    b.write = b.current + copy.size();
    PathRecord* record = PathData(destination);
    if (copy.size() >= 2 && (reinterpret_cast<SubPathRecord*>(copy.data())->flags & kSubPathBezier))
      record->flags |= kPathHasCurves;
  }
  PathBuilderFinish(&b);
  return error;
}
