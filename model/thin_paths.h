// Path bounds that reach the control handles of selected points, and the
// screen region of a thin path with its point marks: what must be redrawn
// when a path being edited changes. Called by point editing and by the item
// geometry (bounds, placement, path disposal, marks and item regions).
#pragma once

#include <cstdint>

#include "geometry/paths/path_hit_test.h"
#include "platform/fixed.h"
#include "platform/transform.h"
#include "system/draw/draw.h"

constexpr std::uint16_t kThinPathInDrawArea = 0x80;

// The bounds of the path's points under the transform (null or the identity:
// as they are), reaching the control points of every selected anchor, grown
// by 5 points (5 times the view scale above 100 %). Answers rect.
FixedRect* GetPathBoundsTransformed(FixedRect* rect, Handle path, const TransformRecord* transform);
// The first sub-path of the hit's path, through the item transform at the
// view scale, drawn as one-pixel lines with a mark at each anchor, as a
// region in window pixels grown by one pixel; with kThinPathInDrawArea only
// what lies in the drawable view. The caller deletes it.
sys::DrawObject MakeThinPathRegion(HandleHitRecord hit, std::uint16_t flags);
// The smallest rectangle holding the four points of a segment.
void GetSegmentControlBounds(const FixedPoint segment[4], FixedRect* out);
