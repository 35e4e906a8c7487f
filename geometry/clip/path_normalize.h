// Path normalisation: the simplicity test with its cached answer, and the
// turning of any path (open or repeated points, doubling back, self-crossing,
// touching or crossing sub-paths, contours running either way) into a simple
// one under a fill rule. Everything that needs a path's area asks first.
#pragma once

#include <cstdint>

#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_record.h"

// One contour in the order of extreme points (leftmost, ties topmost), so
// that every container is met before what it contains.
struct SubPathOrderEntry {
  uint16_t subPath;
  uint16_t testSegment;  // whose midpoint tests the inside; 0xFFFF: none
  FixedPoint extreme;
  int8_t orientation;  // +1 clockwise, -1 counter-clockwise, 0 undecided
  uint8_t dropped;
};

constexpr uint16_t kNoTestSegment = 0xFFFF;

// Modes of NormalizePath.
constexpr int16_t kNormalizeNonZero = 0;          // contours that run the wrong way are reversed
constexpr int16_t kNormalizePositive = 1;         // non-zero, positive winding only: they are dropped
constexpr int16_t kNormalizeEvenOdd = 2;
constexpr int16_t kNormalizeEvenOddClockwise = 3;  // even-odd, clockwise contours traced the other way round

bool IsPathSimple(Handle path);
// Replaces *path by a simple path: 0, -27 (cancelled), -108 (memory) or 891
// (the ring order around a vertex cannot be decided). On failure *path still
// holds the input, possibly cleaned of degenerate segments.
int16_t NormalizePath(Handle* path, int16_t mode, bool keepOuterOnly, bool orientAll);

bool RemoveDegenerateSegments(Handle path);
Handle BuildSubPathOrderTable(Handle path);
int32_t SubPathOrderCount(Handle table);
bool OrientSubPathsEvenOdd(Handle* path, Handle table);
bool OrientSubPathsNonZero(Handle* path, Handle table, bool reverseAllowed, bool keepOuterOnly);
bool SplitLoopingCurves(Handle path, int16_t subPath);
// True when a curve of the run of Bezier triples crosses, overlaps or touches
// any sub-path of the path.
bool BezierRunCrossesPath(const FixedPoint* points, int32_t count, Handle path);
bool SubPathsTouchOrCross(SubPathRecord* a, SubPathRecord* b);
// The sub-paths that cross anything get bit 0x0001; answers their anchors.
int32_t FindCrossingSubPaths(Handle path);
// Closes the sub-path the builder has just produced, for stroking, offsetting
// and outlines: with agreeing direction flags only clockwise contours stay,
// with differing ones only counter-clockwise ones; a self-crossing sub-path
// is replaced by its normalised pieces. 0 or an engine error.
int16_t FinishBuilderSubPath(PathBuilder* builder, int16_t directionA, int16_t directionB);
