// Between normalisation and its contour tracing; not part of the interface.
#pragma once

#include <cstdint>

#include "geometry/clip/path_normalize.h"

// Enters the flagged sub-paths of the path into the clipping engine, cut
// against each other with coincidence counts. 0, -27, -108 or 891.
int16_t BuildNormalizeArrangement(Handle path, bool dropOverlaps, int32_t anchors, bool largeTolerance,
                                  bool* allInEngine);
// Walks the arrangement into a new path and its order table. 0, -27 or -108.
int16_t TraceNormalizedContours(bool hasCurves, bool keepOuterOnly, int16_t mode, Handle* path, Handle* table);
// Inserts an entry in sorted position; false when memory runs out.
bool InsertOrderEntry(Handle table, const SubPathOrderEntry& entry);
// Progress of one normalisation: the last percentage reported, and whether
// a display is shown at all.
struct NormalizeProgress {
  bool shown;
  int32_t last;
};
NormalizeProgress& CurrentNormalizeProgress();
