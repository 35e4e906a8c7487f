// Whether a path's area is negligible, as the geometry and item code ask.
//
// Used by path normalisation and outline building.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// True when the path's signed area, in units of 2^-32 square points, has
// -1, 0 or 1 as its upper 32 bits (from -1 up to 2 square points).
bool IsPathAreaNegligible(Handle path);
// True when the magnitude of the path's signed area is below 2 square points.
bool IsPathNearlyEmpty(Handle path);
