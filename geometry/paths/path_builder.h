// The path builder: appends sub-paths and points to a locked path handle with
// a pointer bump per point, growing the handle in large steps and keeping
// spare offset slots so that new sub-paths rarely move the record. Also the
// small operations that put sub-paths together beside it: adding a ready
// sub-path, reversing sub-paths, orienting a sub-path clockwise.
#pragma once

#include <cstdint>

#include "geometry/paths/path_record.h"

struct PathBuilder {
  Handle path;          // locked for the life of the builder
  int32_t allocated;    // the handle's data size
  uint8_t* current;     // the sub-path record being built
  uint8_t* write;       // where the next point goes
  uint8_t* limit;       // the last address at which a point may still be written
  int16_t freeSlots;    // spare offset slots before the first sub-path
  bool wasLocked;       // the handle was locked before the builder took it
};

bool PathBuilderCreate(PathBuilder* builder, int16_t expectedSubPaths, int32_t expectedPoints);
// PathBuilderCreate into an existing path handle, whose contents are given up
// (the handle keeps its lock state); false, with the path unchanged, when it
// cannot take the room.
bool PathBuilderCreateIn(PathBuilder* builder, Handle path, int16_t expectedSubPaths, int32_t expectedPoints);
void PathBuilderAttach(PathBuilder* builder, Handle path);
// 0, or the memory error (-108 when none is recorded); the builder is unchanged on failure.
int16_t PathBuilderReserve(PathBuilder* builder, int32_t slots, int32_t points);
int16_t PathBuilderBeginSubPath(PathBuilder* builder, int32_t expectedPoints);
int16_t PathBuilderAddPoint(PathBuilder* builder, FixedPoint point);
int16_t PathBuilderAppendPoints(PathBuilder* builder, const FixedPoint* points, int32_t count);
// Drops the sub-path being built: its points are forgotten and the next
// sub-path takes its place.
void PathBuilderForgetSubPath(PathBuilder* builder);
// Ends building: every cache marked stale, the handle unlocked (unless it was
// locked before) and trimmed to what was written. Header flags are the caller's.
void PathBuilderFinish(PathBuilder* builder);
// PathBuilderFinish less the trimming, for a caller that packs the record
// (which trims the handle) straight afterwards.
void PathBuilderFinishUntrimmed(PathBuilder* builder);

// Adds a sub-path of total stored points, copying count of them from
// points[0] into positions start onwards; 0 or -108 (nothing added).
int16_t PathAddSubPathWithPoints(Handle path, const FixedPoint* points, int16_t total, int16_t count,
                                 int16_t start, uint16_t subPathFlags);
// Reverses the direction; answers whether the result is a rectangle.
bool ReverseSubPath(Handle path, int16_t index);
void ReversePath(Handle path);
int8_t OrientSubPathClockwise(Handle path, int16_t index);
