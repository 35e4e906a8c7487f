// The runaround areas of the items anchored in a range of a box's text,
// taken out of the area the box's redrawn text may paint, so that a line
// drawn again leaves the items standing in it alone. Called by the text
// line drawer before a line's area is cleared.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "system/draw/draw.h"

// Removes from area (a system region in view pixels of the current spread
// origin) the view-scale runaround regions of the shown anchored items
// whose anchors lie in [from, to], leaving out text boxes shaped as lines
// and picture boxes whose clipping or runaround path has more than one
// point. Nothing changes for a null area.
// A clipping or runaround path of more than one point: a picture's own
// shape, which the box's text is already clipped against.
bool HasShapedPath(Handle path);

void SubtractAnchoredRunarounds(TextBoxRecord* box, std::int32_t from, std::int32_t to, sys::DrawObject area);
