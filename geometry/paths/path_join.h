// Joining the contours of a path into one contour through zero-width bridges,
// for plug-in modules that take single polygons. The even-odd area is kept.
#pragma once

#include <cstdint>

#include "geometry/paths/path_record.h"

// Replaces the path's contours by one contour in place; a path of fewer than
// two contours is left alone. The answer is always false: callers take the
// path as the result. When no bridge can be found between some contour and
// the rest, or memory runs out, the path is left unchanged.
bool JoinSubPathsIntoOne(Handle path);

// One draw of the program-wide generator behind the choice of bridges: 0 to k.
// Its seed starts at 0 when the program starts and is never reset, so the same
// sequence of calls gives the same bridges.
int32_t RandomUpTo(int32_t k);

// Whether the straight bridge from p1 to p2 meets any contour of the path
// (segments ending exactly on p1 or p2 are not tested).
bool BridgeCrossesPath(Handle path, const FixedPoint& p1, const FixedPoint& p2);
