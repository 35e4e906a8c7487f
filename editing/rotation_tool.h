// The Rotation tool: the press point is the centre; once the pointer is
// more than 10 view pixels away, the item turns to the lever's direction
// (right 0 degrees, up 90), in 45-degree steps with Shift, never beyond
// what the placement rules allow. An outline (or, held with Live Refresh,
// the item itself) follows; the release applies the turn with undo.
//
// Called by the document window's content click with the Rotation tool
// current, the press being the current event.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/item_placement.h"
#include "platform/fixed.h"
#include "platform/transform.h"

void TrackRotationTool();

// The angle nearest to the asked one that the placement check allows,
// bisected from the scratch item's present (valid) angle; with Shift in
// the modifiers the 45-degree step nearest to offset + angle, stepping
// back towards the present angle while refused. The scratch item is left
// turned to the answer.
Fixed FindAllowedAngle(Fixed angle, Fixed centreV, Fixed centreH, Fixed offset, PlacementCheck* check,
                       std::uint16_t modifiers);

// The lever's angle from the centre to a point, in Fixed degrees
// (counter-clockwise, the vertical axis pointing down).
Fixed LeverAngle(FixedPoint centre, FixedPoint point);
// The lever is active once the point lies more than 10 view pixels from
// the centre horizontally or vertically.
bool IsLeverActive(FixedPoint centre, FixedPoint point, Fixed viewScale);

// A new image of the item as the scratch item now stands: the unturned
// image of a held track (FeedbackImage) carried through the scratch item's
// place, turn and skew. None when there is no image or no memory.
Handle MakeRotatedItemImage(ItemRecord* rotated);
// A new image of the pixels carried through the transform (window pixels to
// window pixels), each taking the source pixel under its centre; what the
// turn uncovers is white. None without an inverse or memory.
Handle TransformImage(Handle from, const TransformRecord* forward);
