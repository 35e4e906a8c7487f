// The path record: any number of polygon and Bezier sub-paths in one
// relocatable handle. Its bytes are both the document file form of a path and
// what plug-in modules receive, so every offset and flag below is fixed.
//
//   PathRecord     flags, sub-path count, bounds, then a 32-bit offset per
//                  sub-path (bytes from the start of the record), free offset
//                  slots, and the sub-path records in index order.
//   SubPathRecord  flags, stored point count, bounds, the points {v, h}, and
//                  (flag 0x0040) one flag byte per anchor padded to 4 bytes.
//
// A Bezier sub-path stores a triple {control before, anchor, control after}
// per anchor. In a closed path (header 0x0020) the last anchor of every
// sub-path repeats anchor 0 and anchor indexes wrap.
//
// Every operation that takes indexes checks them against the record and, when
// one is out of range, changes nothing and leaves kPathIndexOutOfRange in
// GetPathError (plug-in modules call these operations directly). Operations
// that may grow the handle report the memory error instead of writing past it.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "platform/transform.h"

struct PathRecord {
  uint16_t flags;
  int16_t subPathCount;
  FixedRect bounds;
};
static_assert(sizeof(PathRecord) == 20);

struct SubPathRecord {
  uint16_t flags;
  int16_t pointCount;
  FixedRect bounds;
};
static_assert(sizeof(SubPathRecord) == 20);

constexpr int32_t kPathHeaderSize = 20;
constexpr int32_t kSubPathHeaderSize = 20;

// Header flags.
constexpr uint16_t kPathIsRectangle = 0x0001;
constexpr uint16_t kPathHasCurves = 0x0004;
constexpr uint16_t kPathHasHoles = 0x0008;
constexpr uint16_t kPathClosed = 0x0020;
constexpr uint16_t kPathSimple = 0x0040;
constexpr uint16_t kPathStandard = 0x0080;
constexpr uint16_t kPathPointTypesDerived = 0x0100;
constexpr uint16_t kPathBoundsValid = 0x0200;
constexpr uint16_t kPathClassValid = 0x0400;
constexpr uint16_t kPathFillOpen = 0x0800;
constexpr uint16_t kPathSimplicityValid = 0x1000;
constexpr uint16_t kPathHasSelection = 0x2000;
constexpr uint16_t kPathCreated = 0x8000;

// Sub-path flags.
constexpr uint16_t kSubPathCrossesSomething = 0x0001;
constexpr uint16_t kSubPathRectangle = 0x0002;
constexpr uint16_t kSubPathHole = 0x0004;
constexpr uint16_t kSubPathOutermost = 0x0008;
constexpr uint16_t kSubPathSelfCrossing = 0x0010;
constexpr uint16_t kSubPathBezier = 0x0020;
constexpr uint16_t kSubPathHasFlags = 0x0040;
constexpr uint16_t kSubPathBoundsValid = 0x0080;
constexpr uint16_t kSubPathClassValid = 0x0100;
constexpr uint16_t kSubPathCrossingValid = 0x0200;

// Point flag bytes.
constexpr uint8_t kStraightSegmentFlag = 0x01;
constexpr uint8_t kSmoothPointFlag = 0x02;
constexpr uint8_t kSymmetricalPointFlag = 0x04;
constexpr uint8_t kSelectedPointFlag = 0x10;

// Modes of PathSetPointFlags.
constexpr int16_t kPointFlagsClear = 0;
constexpr int16_t kPointFlagsSet = 1;
constexpr int16_t kPointFlagsAssign = 2;

constexpr FixedRect kEmptyFixedRect = {0x7FFFFFFF, 0x7FFFFFFF, static_cast<Fixed>(0x80000000),
                                       static_cast<Fixed>(0x80000000)};

// Errors left by the last checked path operation (0 when it succeeded).
constexpr int32_t kPathIndexOutOfRange = 0x5A000412;
constexpr int32_t kPathRecordDamaged = 0x5A000412;
int32_t GetPathError();

// Direct access to a record, for code that walks or edits points in loops.
// The addresses stay valid only until the next call that can resize the handle.
PathRecord* PathData(Handle path);
// The offsets follow the header, and a sub-path's points its header: inline,
// so that the loops over them keep their registers.
inline uint32_t* PathOffsets(PathRecord* record) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(record) + kPathHeaderSize);
}
SubPathRecord* PathSubPath(Handle path, int16_t index);
inline FixedPoint* SubPathPoints(SubPathRecord* subPath) {
  return reinterpret_cast<FixedPoint*>(reinterpret_cast<uint8_t*>(subPath) + kSubPathHeaderSize);
}
inline const FixedPoint* SubPathPoints(const SubPathRecord* subPath) {
  return reinterpret_cast<const FixedPoint*>(reinterpret_cast<const uint8_t*>(subPath) + kSubPathHeaderSize);
}
uint8_t* SubPathFlagBytes(SubPathRecord* subPath);  // nullptr without flag bytes
inline bool IsBezierSubPath(const SubPathRecord* subPath) { return subPath->flags & kSubPathBezier; }
inline int32_t SubPathAnchorCount(const SubPathRecord* subPath) {
  return IsBezierSubPath(subPath) ? subPath->pointCount / 3 : subPath->pointCount;
}

// Checks that a record read from a file or handed back by a module fits its
// handle: sizes, counts, offsets in order and inside the data, Bezier point
// counts in whole triples. 0 or kPathRecordDamaged.
int32_t ValidatePathRecord(Handle path);
// Converts a record read from a document of the other byte order in place
// (flag bytes stay); validates first and changes nothing when it is damaged.
int32_t SwapPathRecord(Handle path);
// The reverse, for writing a document in the other byte order.
int32_t SwapPathRecordForWriting(Handle path);

// Creation and layout.
Handle NewEmptyPath();
Handle NewPolygonPath(int16_t pointCount);
void MakePathEmpty(Handle path);
void SetPathToRect(Handle path, const FixedRect& rect);
void SetPathToRectEdges(Handle path, Fixed left, Fixed top, Fixed right, Fixed bottom);
Handle NewRectPath(const FixedRect& rect);
Handle PolygonToPath(Handle polygon, const TransformRecord* transform, bool useViewScale, bool knownSimple);
int32_t SubPathSize(const SubPathRecord* subPath);
int32_t SubPathEnd(Handle path, int16_t index);
int32_t PathByteSize(Handle path);

// Sub-paths.
int16_t PathAddSubPath(Handle path, uint16_t subPathFlags);
// PathAddSubPath that also makes room for extraBytes after the new sub-path's
// header in the same growth, so that a failure leaves the path as it was.
int16_t PathAddSubPathWithRoom(Handle path, uint16_t subPathFlags, int32_t extraBytes);
void PathRemoveSubPath(Handle path, int16_t index);
int16_t PathAppendSubPathCopy(Handle destination, Handle source, int16_t index);
void CopySubPathInto(Handle path, int16_t index, void* destination);
bool IsSubPathClosed(const SubPathRecord* subPath);
// The anchors of a sub-path without the repeat of its first anchor that
// closes it in a closed path (0 for an index out of range); the anchors that
// point editing visits and marks.
int32_t CountDistinctAnchors(Handle path, int16_t subPath);
bool AreAllSubPathsClosed(Handle path);

// Points. Anchor indexes count anchors, not stored points.
FixedPoint PathGetPoint(Handle path, int16_t subPath, int16_t anchor);
FixedPoint PathGetControlBefore(Handle path, int16_t subPath, int16_t anchor);
FixedPoint PathGetControlAfter(Handle path, int16_t subPath, int16_t anchor);
// Four points of the segment leaving the anchor; nullptr when it has none.
const FixedPoint* PathGetSegment(Handle path, int16_t subPath, int16_t anchor);
void PathSetPoint(Handle path, int16_t subPath, int16_t anchor, Fixed v, Fixed h);
void PathSetControlBefore(Handle path, int16_t subPath, int16_t anchor, Fixed v, Fixed h);
void PathSetControlAfter(Handle path, int16_t subPath, int16_t anchor, Fixed v, Fixed h);
// The position inserted at, or a negative error: -108 when the handle could
// not grow, -1 for an index out of range (GetPathError tells which).
int16_t PathInsertPoint(Handle path, int16_t subPath, int16_t position, uint8_t flagByte, Fixed beforeV,
                        Fixed beforeH, Fixed anchorV, Fixed anchorH, Fixed afterV, Fixed afterH);
void PathRemovePoint(Handle path, int16_t subPath, int16_t anchor);
uint8_t PathGetPointFlags(Handle path, int16_t subPath, int16_t anchor);
void PathSetPointFlags(Handle path, int16_t subPath, int16_t anchor, uint8_t value, int16_t mode);

// Bounds, classification and caches.
void GetPathBounds(Handle path, FixedRect* out);
void UpdatePathBounds(Handle path);
void GetSubPathBounds(SubPathRecord* subPath, FixedRect* out);
void ComputeSubPathBounds(SubPathRecord* subPath);
void GetPathHullBounds(Handle path, FixedRect* out);
void ComputeSubPathPointBounds(SubPathRecord* subPath, FixedRect* out);
void InvalidatePathCache(Handle path, int16_t subPath);
bool PathHasCurves(Handle path);
bool IsPathRectangle(Handle path);
// The same for the record of a usable path, looked up already.
bool IsPathRecordRectangle(PathRecord* record);
bool IsSubPathRectangle(SubPathRecord* subPath);
int8_t SubPathHoleTest(SubPathRecord* subPath);
void ClassifySubPath(Handle path, int16_t index);
uint16_t GetSubPathClass(Handle path, int16_t index);
void ClassifyPath(Handle path);
uint16_t ClassifyPathFlags(Handle path);

// Copying, comparing and moving.
void PathCopyInto(Handle source, Handle destination);
// Gives a path the packed layout a copy of it would have (no spare offset
// slots, gaps or tail), in place; the record's bytes are those of the copy.
void PathPackInPlace(Handle path);
void PathReplaceWithCopy(Handle* variable);
bool IsPathEmpty(const Handle* variable);
bool PathsHaveEqualPoints(Handle a, Handle b);
// The same for the records of two usable paths, looked up already.
bool PathRecordsHaveEqualPoints(PathRecord* a, PathRecord* b);
void PathTranslate(Handle path, Fixed dh, Fixed dv);
void ScalePath(Handle path, Fixed scale);
void MapPathRect(Handle path, const FixedRect& from, const FixedRect& to);
// Every point through the transform; a translation moves the stored bounds,
// anything else marks bounds and classification for recomputation.
Handle TransformPath(Handle path, const TransformRecord* transform);
