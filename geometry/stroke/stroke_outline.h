// Stroke outlines: one sub-path and a line width become the filled outlines
// that draw its stroke. An open sub-path gives one closed outline of its two
// offset sides and two end caps, a closed one an outer and an inner contour,
// a sub-path with corners can be stroked as smooth stretches with wedge
// patches filling the corners, and a stripe style gives one outline per ink
// band, with bands under two device pixels drawn as centre lines instead.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/paths/path_builder.h"
#include "geometry/stroke/dash_stripe.h"

// The sub-path's anchors and controls from its first anchor to its last
// (3k + 1 points); a polygon comes back as the chain of straight cubics
// whose controls lie on its anchors.
std::vector<FixedPoint> SubPathChain(Handle path, int16_t subPath);

// Appends the outline(s) of one sub-path of path (which must not be the
// builder's own path). cap is a cap style of the dash and stripe records,
// join a join style of the offset runs. With splitAtCorners the stretches
// between corners are stroked apart and the corners filled with wedges.
// measureOnPage measures the dot test and the round cap's smoothness at the
// view scale; widen adds the display widening to the half width.
int16_t StrokeSubPathOutline(Handle path, Fixed width, int32_t cap, int16_t join, int16_t subPath,
                             bool splitAtCorners, PathBuilder* builder, bool measureOnPage, bool widen);
// Appends the cap from the side the outline has reached (left of the
// direction out of the stroke) round to the other side.
int16_t AddStrokeCap(PathBuilder* builder, const FixedPoint& tangentPoint, const FixedPoint& endAnchor, bool atStart,
                     Fixed halfWidth, int32_t cap, bool measureOnPage);
int16_t StrokeClosedSubPath(Handle path, int16_t subPath, Fixed width, int16_t join, PathBuilder* builder);

// Appends the outlines of the ink bands of a stripe style to inkPath and the
// centre lines of bands thinner than two device pixels to hairlinePath (when
// given). outlineOnly gives the outline of the whole width instead. On an
// error both paths are left empty.
int16_t BuildStripeOutlines(Handle path, int16_t subPath, Fixed width, const DashStyleRecord& record, int16_t join,
                            Handle inkPath, Handle hairlinePath, bool outlineOnly);
// Cuts out the loops smaller than size that offsetting makes where two
// consecutive cubics of the sub-path meet.
void RemoveSmallJointLoops(Handle path, int16_t subPath, Fixed size);
