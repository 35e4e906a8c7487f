// Where a dragged handle may go: when the pointer takes a handle to a place
// where the item could not stand (off the pasteboard, across its
// constraining box, below its minimum size, a line too short), these find
// the farthest valid position between the last good one and the pointer,
// so that the item follows the pointer up to the limit.
//
// Both work on the hit's item (the scratch item of a track) and judge each
// probe with the placement check the caller prepared; they show nothing to
// the user. Called at every step of the line-end and box-handle tracks and
// of the drag of the selection (the whole item, handle 0).
#pragma once

#include <cstdint>

#include "geometry/paths/path_hit_test.h"
#include "model/item_placement.h"
#include "platform/fixed.h"

// The smallest probe step of the nudges (1/65536 point units).
constexpr Fixed kHandleNudgeStep = 300;

// The line end goes to *position (constrained by the modifiers: Shift
// gives 45-degree steps, Shift with Alt keeps the angle), or as near it as
// the check allows; answers the end's final position, also written back.
// The line is left with its end there.
FixedPoint SearchLineEndPosition(FixedPoint* position, const HandleHitRecord& hit, PlacementCheck* check,
                                 std::uint16_t modifiers);
// The handle goes to *position with the constrain mode and content flag,
// or as near it as the check allows; the position reached is written back.
// When no position near the last good one can be made valid, the item's
// saved start geometry is put back.
void SearchHandlePosition(FixedPoint* position, const HandleHitRecord& hit, PlacementCheck* check,
                          std::int16_t constrainMode, bool content);
