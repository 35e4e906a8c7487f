// Paths turned into system regions and one-bit masks and back, and a path
// drawn with one poly-polygon call. Regions and masks are in whole pixels of
// the current port; a Fixed coordinate becomes a pixel as (c + 0x8000) >> 16.
// Called by shape regions, item drawing, clipping and plug-in modules.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/transform.h"
#include "system/draw/draw.h"

struct MaskTracingOptions;

// A handle holding a zero-terminated array of 32-bit region objects.
using RegionList = Handle;

// An empty region for a missing or empty path; no region when memory runs out.
sys::DrawObject ConvertPathToRegion(Handle path, const TransformRecord* transform, bool useViewScale);
sys::DrawObject CreatePathRegion(Handle path, const TransformRecord* transform, bool useViewScale);
// The path (normalised even-odd first unless it is flagged simple) as the one
// region of a new list, limited to the clip region when one is given.
RegionList PathToRegionList(Handle path, const TransformRecord* transform, bool useViewScale,
                            sys::DrawObject clipRegion);
void PaintRegionList(RegionList list);
void DisposeRegionList(RegionList* list);

// A one-bit mask buffer (format 0x1041) in which the path is filled even-odd;
// its bounds are the path's pixels grown by 2 and widened to a multiple of 16.
// An empty path gives a mask with empty bounds; none when memory runs out.
Handle PathToMask(Handle path, const TransformRecord* transform, bool useViewScale, bool clipToPort);
// The outline of the region's pixels traced into a path in port pixels taken
// as points; none when the mask cannot be made.
Handle RegionToPath(sys::DrawObject region, const MaskTracingOptions* options, bool open);
// Fills and frames the path with the current port's pen, brush and fill mode.
bool DrawPathPolyPolygon(Handle path);
