// Set operations on paths (subtract, intersect, union, exclusive or) and the
// even-odd point-in-path test. Cheap cases (empty operands, rectangles,
// disjoint or nested bounds, equal paths) are answered from bounds with a
// tolerance of 17 units; the rest go to the polygon clipping engine.
// Called by Merge and Split, runaround and clipping, text wrap, shape regions
// and plug-in modules.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/paths/path_record.h"

// The result may be an operand; without one (kNoHandle) the operation only
// answers whether the result would be non-empty.
bool PathSubtract(Handle a, Handle b, Handle result);
// PathSubtract(NewRectPath(a), NewRectPath(b), result) for two rectangles
// with area, made from the rectangles without their paths where the answer
// is read from them: the same path in result and the same answer (1 or 0).
// -1, result untouched, where the clipping engine is needed (or a rectangle
// has no area, or there is no memory for the result): ask PathSubtract.
int RectLessRect(const FixedRect& a, const FixedRect& b, Handle result);
bool PathIntersect(Handle a, Handle b, Handle result);
bool PathUnion(Handle a, Handle b, Handle result);
// What PathUnion reads of its first path, for a path that is one path or
// the sub-paths of several joined one after another (not yet made): Start
// with the first, Join each next one.
struct JoinedPathBounds {
  FixedRect bounds{};
  bool rectangle = false, empty = true;
  int32_t subPathCount = 0, joined = 0;
  std::vector<FixedRect> subPathBounds, grownSubPathBounds;
  // The sub-paths' bounds united in their order, kept as they come.
  FixedRect subPathUnion{};
  void Start(Handle path);
  void Join(Handle path);

 private:
  void Add(Handle path);
};
// Whether PathUnion(a, b, a) would only add b's sub-paths after a's.
bool PathUnionOnlyJoins(const JoinedPathBounds& a, Handle b);
bool PathExclusiveOr(Handle a, Handle b, Handle result);
// The error of the last of the four operations above: 0, or -108 when its
// edges did not fit the clipping engine's tables or the result could not be
// built. The result is then the operands' plain combination (an intersection
// empty, a difference the first operand, a union or exclusive or both side by
// side), which is not the answer: callers that show the result to the user
// report the error instead.
int16_t PathSetOperationError();
bool PathsCoverSameArea(Handle a, Handle b);
// Bounds prefilter: false when no sub-paths' bounds (grown by 16) meet.
bool PathsMayOverlap(Handle a, Handle b);
bool PathIntersectsRect(const FixedRect& rect, Handle path);

// Even-odd containment, the ray cast towards smaller h. In doubled mode the
// path's coordinates are doubled, so that callers can test sums of two points
// (exact midpoints). With subPathIndex, stops at the first sub-path (from the
// last) that makes the parity odd and names it.
bool PathContainsPoint(Fixed v, Fixed h, Handle path, int16_t* subPathIndex, bool* anyInside, bool doubled);
bool SubPathContainsPoint(Fixed v, Fixed h, Handle path, int16_t index, bool doubled);
struct DoubledPoint {
  int64_t v, h;
};
// The same tests for a doubled point given in 64 bits: the sum of two points
// of 16,384 points or more does not fit a Fixed.
bool PathContainsDoubledPoint(int64_t v, int64_t h, Handle path, int16_t* subPathIndex, bool* anyInside);
bool SubPathContainsDoubledPoint(int64_t v, int64_t h, Handle path, int16_t index);
// For many doubled points tested against one sub-path that does not change
// meanwhile: the reach of each segment's doubled points, made once, lets a
// segment a point cannot cross be passed over without being looked at.
// SubPathRecordContainsDoubledPoint answers as SubPathContainsDoubledPoint.
struct SegmentReach {
  int64_t minH, minV, maxV;
  bool known;  // false: the segment is always looked at
};
void GetSegmentReaches(const SubPathRecord* sp, std::vector<SegmentReach>* reaches);
bool SubPathRecordContainsDoubledPoint(int64_t v, int64_t h, const SubPathRecord* sp,
                                       const std::vector<SegmentReach>& reaches);
// PathContainsDoubledPoint(v, h, path, nullptr, nullptr) for a path that has
// not changed since GetPathHullBounds gave `hull`.
bool PathContainsDoubledPointInHull(int64_t v, int64_t h, Handle path, const FixedRect& hull);
// The same for the record of a locked path known to hold a whole header.
bool PathRecordContainsDoubledPointInHull(int64_t v, int64_t h, PathRecord* record, const FixedRect& hull);
// The same question for many points at once: inside[i] is set to 1 or 0 for
// points[i]. The points are sorted once and each polygon edge finds the
// points level with it, so that the path's edges are read once rather than
// once a point. False (nothing set) when memory runs out.
bool PathRecordContainsDoubledPoints(PathRecord* record, const FixedRect& hull, const DoubledPoint* points,
                                     int32_t count, uint8_t* inside);

// Many doubled-point questions about one path that does not change meanwhile:
// its polygon edges filed by their vertical ranges, so that a question looks
// only at the edges level with the point. Contains gives the answer of
// PathContainsDoubledPoint(v, h, path, nullptr, nullptr). Build answers false
// (and the index stays unused) when memory runs out.
class DoubledPointIndex {
 public:
  bool Build(Handle path);
  bool Contains(int64_t v, int64_t h) const;
  Handle path() const { return path_; }
  void Clear() { path_ = kNoHandle; }

 private:
  struct Edge {
    int32_t subPath, point;
  };
  Handle path_ = kNoHandle;
  FixedRect hull_{};
  int64_t top_ = 0;
  int shift_ = 0;
  std::vector<FixedRect> bounds_;
  std::vector<bool> curved_;
  std::vector<int32_t> stripStart_;
  std::vector<Edge> edges_;
  mutable std::vector<uint8_t> parity_;
};

// True when some segment of the path passes nearer than tolerance to the
// point. The mode is accepted for callers that pass one; the nearest-point
// search does not depend on it.
bool IsPointNearPath(Fixed v, Fixed h, Fixed tolerance, Handle path, int16_t mode);
