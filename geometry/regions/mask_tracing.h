// Tracing the set pixels of a one-bit mask into a path: each edge between a
// set pixel and a clear one (or the mask's border) becomes part of a contour,
// outer contours clockwise and holes counter-clockwise, in pixel units of the
// mask taken as points from its top-left pixel. Called by region-to-path
// conversion and clipping paths traced from pictures.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

struct MaskTracingOptions {
    Fixed tolerance;  // corners within this distance of a straight run are dropped; 0 keeps every corner
    Fixed smoothing;  // reserved for curve fitting; 0
};

// A new path, or none when the mask is missing or memory runs out.
Handle TraceMaskToPath(Handle mask, Fixed tolerance, Fixed smoothing, bool closed, std::uint16_t flags);
