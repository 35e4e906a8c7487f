// The polygon clipping engine: a planar arrangement of the straight and cubic
// edges of the sub-paths that can interact (vertices shared within a
// tolerance, edges cut at every crossing, coincident pieces merged, the edge
// ends around each vertex in clockwise ring order), with every edge
// classified as inside or outside the other operand. The set operations drive
// it through BuildClipArrangement and TraceClipResult; normalisation uses its
// tables and edge operations for one path. One global state, not re-entrant.
#pragma once

#include <cstdint>

#include "geometry/curves/bezier.h"
#include "geometry/paths/path_record.h"

constexpr uint16_t kNoClipIndex = 0xFFFF;
constexpr int16_t kClipRingUndecided = 891;

// Edge flags.
constexpr uint16_t kEdgeOfA = 0x0001;
constexpr uint16_t kEdgeOfB = 0x0002;
constexpr uint16_t kEdgeOpposite = 0x0004;
constexpr uint16_t kEdgeBInsideA = 0x0008;
constexpr uint16_t kEdgeAInsideB = 0x0010;
constexpr uint16_t kEdgeSelected = 0x0020;
constexpr uint16_t kEdgeDone = 0x0040;
constexpr uint16_t kEdgeCurve = 0x0100;
constexpr uint16_t kEdgeCountUnit = 0x0200;
constexpr uint16_t kEdgeCountMask = 0xFE00;

// Query modes.
constexpr int16_t kClipBuildResult = 23;
constexpr int16_t kClipTestEmpty = 24;
constexpr int16_t kClipTestTouch = 25;

struct ClipEdgeEnd {
  uint16_t vertex;
  FixedPoint control;  // the curve's control next to this end; a straight edge's own vertex point
  uint16_t next, prev;  // neighbours around the vertex (clockwise, counter-clockwise)
  uint8_t nextEnd, prevEnd;
};

struct ClipEdge {
  uint16_t flags;  // 0: deleted
  uint16_t bucket;
  FixedRect bounds;
  uint16_t link;
  ClipEdgeEnd end[2];
};

struct ClipVertex {
  FixedPoint point;
  uint16_t firstEdge;
  uint16_t cell;
  uint8_t firstEnd;
};

struct ClipEngineState {
  Handle pathA, pathB;
  FixedRect workBounds;
  int16_t bucketWidth, bucketHeight;
  Handle bucketHeads;  // 18 edge indexes
  Handle vertices;
  uint16_t vertexCount;
  int32_t vertexCapacity;
  Handle edges;
  int16_t edgeCount;
  int32_t edgeCapacity;
  int32_t stripShift, stripCount;  // the strips of the work area that the vertex searches reach across
  int16_t queryMode;
  uint8_t busy;
  int8_t operandCurves = -1;  // whether the operands have curves, once the arrangement found it; -1 not yet
  // The trace mode whose edges the classification marked selected, and how
  // many; -1: none, the trace selects them itself.
  int8_t selectedFor = -1;
  int32_t selectedEdges = 0;
};

ClipEngineState& ClipEngine();
ClipEdge* ClipEdges();
ClipVertex* ClipVertices();
uint16_t* ClipBucketHeads();

// Tables for the given number of anchors: busy flag set, counts cleared, the
// strips and buckets laid out over the work bounds. False (everything
// released) when memory runs out.
bool AllocateClipTables(int32_t anchorCount);
void ReleaseClipTables();
// Bytes the tables hold, for the low-memory purge (8 more per block).
int32_t ClipTablesSize();

// The vertex within the tolerance (64 when large, else 16), or a new one; -1
// when memory runs out.
int32_t FindOrAddVertex(bool largeTolerance, FixedPoint point);
// Index of the new edge in *out (kNoClipIndex when none was added); 0 or -108.
int16_t AddLineEdge(uint16_t flags, uint16_t a, uint16_t b, bool keepCounts, uint16_t* out);
int16_t AddCurveEdge(uint16_t flags, uint16_t a, uint16_t b, FixedPoint controlA, FixedPoint controlB,
                     bool keepCounts, uint16_t* out);
int16_t IntersectLineEdges(uint16_t a, uint16_t b, bool noOverlapMerge, bool keepCounts, bool largeTolerance,
                           bool* touch);
// |d| >= kReach, without branches: d + kReach - 1 falls outside 0 ... 2 kReach - 2.
template <int64_t kReach>
[[gnu::always_inline]] inline bool ClipSpanBeyond(int64_t d) {
  return static_cast<uint64_t>(d + (kReach - 1)) >= static_cast<uint64_t>(2 * kReach - 1);
}
// Whether any of two segments' spans (h and v of each) reaches 2^29 units.
[[gnu::always_inline]] inline bool ClipSpansBeyondReach(int64_t adh, int64_t adv, int64_t bdh, int64_t bdv) {
  constexpr int64_t kReach = int64_t{1} << 29;
  return ClipSpanBeyond<kReach>(adh) | ClipSpanBeyond<kReach>(adv) | ClipSpanBeyond<kReach>(bdh) |
         ClipSpanBeyond<kReach>(bdv);
}
// ClipSegmentsClearOfParallel by the segments' spans, once these are known to
// lie within 2^29.
[[gnu::always_inline]] inline bool ClipSpansClearOfParallel(int64_t adh, int64_t adv, int64_t bdh, int64_t bdv) {
  double la2 = double(adh) * adh + double(adv) * adv, lb2 = double(bdh) * bdh + double(bdv) * bdv;
  constexpr double kPoint2 = 65536.0 * 65536.0;
  if (la2 < kPoint2 || lb2 < kPoint2) return false;
  // sine >= 0.005 (the tolerance is 200 / 65536, about 0.0031).
  double cross = double(adh) * bdv - double(adv) * bdh;
  return cross * cross >= 2.5e-5 * la2 * lb2;
}
// Whether straight segments lie far enough from parallel that
// IntersectSegments' slope tolerance cannot take them for parallel: more than
// 1.5 times the tolerance, each at least a point long and all within 2^29
// units (its approximate lengths, up to an eighth long, and its roundings
// cannot bring its sine under the tolerance).
inline bool ClipSegmentsClearOfParallel(const FixedPoint& a0, const FixedPoint& a1, const FixedPoint& b0,
                                        const FixedPoint& b1) {
  int64_t adh = int64_t{a1.h} - a0.h, adv = int64_t{a1.v} - a0.v;
  int64_t bdh = int64_t{b1.h} - b0.h, bdv = int64_t{b1.v} - b0.v;
  if (ClipSpansBeyondReach(adh, adv, bdh, bdv)) return false;
  return ClipSpansClearOfParallel(adh, adv, bdh, bdv);
}
// Whether straight segments sharing the end `at` are sure to meet only there,
// as IntersectSegments would find: IntersectLineEdges then passes them over.
bool ClipSegmentsMeetOnlyAtSharedEnd(const FixedPoint& a0, const FixedPoint& a1, const FixedPoint& b0,
                                     const FixedPoint& b1, const FixedPoint& at);
int16_t IntersectCurveEdges(uint16_t a, uint16_t b, bool noOverlapMerge, bool keepCounts, bool* touch);
// Skips pairs whose boxes are more than 16 units apart, or that share a vertex
// with merely touching boxes.
bool ClipEdgesMayMeet(uint16_t e, uint16_t f);
// For tests: with `always`, the set operations' touching-vertex pass runs even
// where the intersection walk vouches that it would find nothing, counting
// those times, the times it then cut an edge (a fault of the vouch), and the
// times it cut one where the walk did not vouch.
struct TouchingPassCheck {
  bool always = false;
  int32_t vouched = 0, vouchedButCut = 0, cutUnvouched = 0;
};
TouchingPassCheck& ClipTouchingPassCheck();
int16_t LinkAllEdges(bool keepCounts);
void DeleteEdge(uint16_t edge);
void ReverseEdge(uint16_t edge);
void InsertEdgeInBucket(uint16_t edge);
int16_t EdgeCount(uint16_t flags);  // the coincidence count
// The cubic of an edge (a straight edge with its controls on its ends).
void ClipEdgeCurve(uint16_t edge, BezierCurve* out);

// Moves a reference point along a curve away from the given end: first to the
// middle (a third for a closed loop), then a sixteenth at a time; false once it
// would pass the far side.
bool AdvanceCurveReference(const BezierCurve& curve, int fromEnd, FixedPoint* point, Fixed* t);

// Whether an edge with these flags bounds the result of `mode` (0
// intersection, 1 union, 2 a minus b, 3 exclusive or).
template <int16_t mode>
[[gnu::always_inline]] inline bool ClipEdgeBoundsResult(uint16_t flags) {
  uint16_t value = flags & ~(kEdgeSelected | kEdgeDone | kEdgeCurve);
  if constexpr (mode == 0) return (value & (kEdgeAInsideB | kEdgeBInsideA)) || (value & 7) == 3;
  if constexpr (mode == 1) return !(value & (kEdgeAInsideB | kEdgeBInsideA)) && value != 7;
  if constexpr (mode == 2) return value == 1 || value == 10 || value == 7;
  return (value & 3) != 3;
}

// Set operations: query mode first, then the arrangement of a and b (both
// left locked on success), then TraceClipResult (mode 0 intersection, 1
// union, 2 a minus b, 3 exclusive or), which ends the operation. A
// `traceMode` of 0 to 3 names the mode the trace will use, so that the
// classification can select its edges as it goes.
int16_t BuildClipArrangement(Handle a, Handle b, bool* touch, int16_t traceMode = -1);
int16_t TraceClipResult(int16_t mode, Handle result, bool* empty);

// Normalisation: cuts the live edges from firstEdge on against their partners
// with coincidence counts kept: edges of the other set, or (selfCrossing)
// edges carrying exactly the given set. progress(edge) may answer -27.
int16_t IntersectEdgesForNormalize(bool largeTolerance, int16_t (*progress)(int32_t), bool selfCrossing,
                                   uint16_t set, int32_t firstEdge);
