// Offsetting runs of consecutive cubics into a path under construction: the
// offsets of the cubics are joined at corners (miter, round, bevel), trimmed
// where they overlap on the inner side of a corner, cleaned of the small
// loops that offsetting a tight curve makes, and closed for closed runs.
// Stroke outlines call this once per side of a band; path outset and inset
// call it per contour.
#pragma once

#include <cstdint>

#include "geometry/paths/path_builder.h"
#include "geometry/stroke/curve_offset.h"

// Appends the offset of the run (3k + 1 points: anchor, control, control,
// anchor, …) by the signed distance to the builder's current sub-path. The
// appended points follow the run's direction, or run backwards with reverse,
// whatever the sign of the distance; a closed run ends exactly on its first
// appended point. Answers 0, the memory error when the builder cannot grow
// (the run is then partly written), or the error of an intersection search.
int16_t OffsetCurveRun(PathBuilder* builder, const FixedPoint* points, int16_t count, Fixed distance, int16_t join,
                       bool closed, bool reverse);

// Cuts the first loop out of a run of cubics in place: count shrinks by the
// points removed, found tells whether a loop was cut and remaining receives
// the number of points from the cubic that now follows the cut to the end.
// Answers 0 or the error of an intersection search.
int16_t RemoveRunLoops(FixedPoint* points, int16_t* count, bool* found, int16_t* remaining);

// Offsets a whole sub-path into the builder's current, just begun sub-path,
// with proper leading and trailing controls; a closed one is finished as a
// contour (its hole flag and reverse decide which way it must run). Answers
// 0 or the error of OffsetCurveRun, after which the caller removes the
// partly built sub-path.
int16_t OffsetSubPathInto(PathBuilder* builder, const SubPathRecord* subPath, Fixed distance, int16_t join,
                          bool closed, bool reverse);
