// Dragging an end of a straight line: the scratch line's end follows the
// mouse (Shift keeps to 45-degree steps, Shift with Alt to the line's
// angle, orthogonal lines stay level or upright), bounded at every step by
// the placement check, with an XOR outline as feedback; on release the
// real line takes the new ends with its undo state recorded.
//
// Called by selection by the mouse for presses on a line's end handles,
// with the press as the current event.
#pragma once

#include "geometry/paths/path_hit_test.h"

// Follows the mouse from the press while the hit's line end is dragged;
// on return the hit names the current item again. True when the line
// changed. creating: the caller built a new line in the scratch item, and
// it is left there.
bool TrackLineEnd(HandleHitRecord* hit, bool creating);
