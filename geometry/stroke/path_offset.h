// Growing and shrinking a path by a distance, in place: runaround and
// clipping outsets, frames inside or outside a shape, text insets of shaped
// boxes. A positive distance insets (the area shrinks), a negative one
// outsets. Paths with curves are offset curve by curve and normalised;
// polygon paths are offset per sub-path in current documents and by the
// older union-and-subtract method (with a swept band as its fallback) in
// documents of file versions before 10.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

// Distances of this size or less change nothing.
constexpr Fixed kSmallestOffset = 16;
// A path with curves of more stored points than this is not offset.
constexpr int32_t kMostOffsetPoints = 8000;
// The path is too large to offset: it is left as it was.
constexpr int16_t kPathTooLargeToOffset = 892;

// 0, -27 (the user interrupted; the path unchanged), -108 (memory; the path
// unchanged), kPathTooLargeToOffset, or the normalisation's error.
int16_t PathOffset(Handle path, Fixed distance, bool exact, int16_t joinStyle, bool keepOuterOnly);
// Polygon paths of current documents: each sub-path's polygon offset on its
// own, the pieces normalised together. The join style is not used.
int16_t OffsetPolygonPath(Handle path, Fixed distance, int16_t joinStyle, bool keepOuterOnly);
// Polygon paths of older documents: outer contours united, holes subtracted;
// unless exact, contours close to each other or offsets that cross
// themselves go to the swept band instead.
int16_t OffsetPolygonPathLegacy(Handle path, Fixed distance, bool exact);
// Every open sub-path becomes a closed contour running out and back along
// its points. The path is made empty when memory runs out.
void CloseOpenSubPaths(Handle path);
// The path united with (outset) or less (inset) a band swept along every
// edge, mitred or cut at the corners. Answers the last progress check.
int16_t OffsetPathBySweep(Handle path, Fixed distance);
