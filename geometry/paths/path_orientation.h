// Orientation and self-crossing of single sub-paths, and the cached
// simplicity answer of a path, as the path record's classification needs them.
#pragma once

#include <cstdint>

#include "geometry/paths/path_record.h"

// +1 when the contour runs clockwise on the page (v grows downwards), -1 when
// counter-clockwise, 0 when undecided. Decided at the leftmost point (ties:
// topmost), which is handed back when asked for.
int8_t SubPathOrientation(const FixedPoint* points, int32_t count, bool isBezier, FixedPoint* extreme);

// The cached self-crossing answer (sub-path bit 0x0010 under 0x0200), computed
// when it is not cached. Bezier sub-paths whose curved segments would need the
// curve intersection search are answered as not crossing and left uncached.
bool SubPathSelfIntersects(SubPathRecord* subPath);

// Refreshes the cached simplicity bits where the answer is cheap and sure (a
// cached answer, an empty path, a single rectangle); otherwise leaves them
// unknown for the full simplicity test.
void RefreshPathSimplicity(Handle path);
