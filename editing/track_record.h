// The mouse-tracking record of item editing: what part of which item's path
// the mouse last found (the current edit reference). Start-up and the end of
// each drag reset it; the handle tests and point editing read and fill it.
#pragma once

#include "geometry/paths/path_hit_test.h"

// No sub-path and no point (-1), the anchor-or-segment part (2), no item,
// no path, no hit kind; everything else 0.
void InitTrackRecord(HandleHitRecord* record);
HandleHitRecord& CurrentTrackRecord();
