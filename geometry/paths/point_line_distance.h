// The distance of a point from the line through two points, for thinning
// traced contours and for hit tests on flattened curves.
#pragma once

#include "platform/fixed.h"

// Distance of (v, h) from the line through (va, ha) and (vb, hb); when the two
// line points coincide, the distance from that point.
Fixed PointToLineDistance(Fixed va, Fixed ha, Fixed vb, Fixed hb, Fixed v, Fixed h);
