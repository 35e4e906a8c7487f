// Stroking one sub-path with a line's dash or stripe style: the entry point
// that item outlines, frames, trapping and text on a path use. It draws the
// stroke solid, dashed, dashed from corner to corner or striped, converting
// polygons to Bezier form first, and makes the offset of a stretch of a
// sub-path between two arc lengths (or the band between two such offsets).
#pragma once

#include <cstdint>

#include "geometry/paths/path_builder.h"
#include "geometry/stroke/dash_stripe.h"

// Appends the stroke outline of the sub-path to destination (stripe bands
// too thin to fill go to extra, when given). cap and join come from the
// style's settings; lineEnds is the line's arrowhead style, whose heads are
// appended to destination and whose room is cut off the centre line first.
// measureOnPage measures at the view scale; widen asks for the display form.
// Answers 0 or the first error; the destination keeps what was appended.
int16_t StrokePathWithStyle(Handle path, int16_t subPath, Fixed width, const DashStyleRecord& style, int32_t cap,
                            int16_t join, int16_t lineEnds, Handle destination, Handle extra, bool measureOnPage,
                            bool widen);
// Dashes laid out from corner to corner: a dash centred on every corner and
// the pattern fitted between them. With strokeDashes clear the dashes' centre
// lines themselves are appended.
int16_t DashSubPathAtCorners(Handle path, int16_t subPath, const DashStyleRecord& style, Fixed width,
                             bool strokeDashes, PathBuilder* destination, bool measureOnPage);
// destination becomes a path of the source's header and one Bezier sub-path
// whose controls lie on its anchors. 0 or the memory error.
int16_t ConvertSubPathToBezier(Handle path, int16_t subPath, Handle destination);
// The offset by d1 of the stretch between two arc lengths as an open curve,
// or, when d2 differs, the closed band between the offsets by d1 and d2. A
// new path (empty when end < start), or none when memory runs out.
Handle MakeStretchOffsetPath(Handle path, int16_t subPath, bool reverse, Fixed d1, Fixed start, Fixed d2, Fixed end);
// The chain of cubics between two arc lengths (0 to 0x7FFFFFFF: the whole
// sub-path) as a new pointer block of *count points, or none.
FixedPoint* ExtractSubPathStretch(Handle path, int16_t subPath, Fixed start, Fixed end, bool reverse, int16_t* count);
// True when the path turns at the anchor (by more than about 8 degrees).
bool IsCornerAnchor(Handle path, int16_t subPath, int16_t anchor);
