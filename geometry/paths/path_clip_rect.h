// Cutting a path down to an axis-aligned rectangle by clipping it against the
// rectangle's four edges in turn; offered to plug-in modules, not used by the
// program's own commands.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/paths/path_record.h"

// Stores the part of path inside rect into result (which may be path itself);
// with no result only answers whether anything is left. True when the clipped
// path has content. When memory runs out during the passes, result is left as
// it was and the answer is false.
bool PathClipToRect(const FixedRect& rect, Handle path, Handle result);

// Where a contour crosses the line of one side of the rectangle. position is
// first the index of the stored point that begins the crossing segment, and
// then the crossing's place in the work list; order sorts the crossings along
// the line.
struct SideCrossing {
  FixedPoint point;
  int32_t position;
  int32_t order;
};

// Sides: 0 top, 1 left, 2 bottom, 3 right.
// The next stored point from `from` on that lies beyond the band of the
// side's line on the other side from the first point outside the band; -1 when none.
int32_t FindNextSideCrossing(const FixedPoint* points, int32_t count, int32_t from, const FixedRect& rect,
                             int side);
// The contour's crossings of the side's line, in contour order.
void FindSideCrossings(const FixedPoint* points, int32_t count, int side, const FixedRect& rect,
                       std::vector<SideCrossing>* crossings);
