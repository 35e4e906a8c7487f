// System regions of the two polygon records, and region scaling about the
// document origin of the view. Called by shape regions and item regions.
#pragma once

#include "platform/fixed.h"
#include "platform/memory.h"
#include "platform/transform.h"
#include "system/draw/draw.h"

// The even-odd region of a FixedPolygon, its points transformed when a
// transform is given and mapped to the view (about 1.0, 1.0) with the view
// flag, else rounded to whole pixels. None on failure.
sys::DrawObject MakeFixedPolygonRegion(Handle fixedPolygon, const TransformRecord* transform, bool viewMapping);
// The even-odd region of a PolygonRecord's points as they stand; none on failure.
sys::DrawObject MakePolygonRecordRegion(Handle polygonRecord);
// A new FixedPolygon with the PolygonRecord's points and bounds; 0 on failure.
Handle PolygonRecordToFixedPolygon(Handle polygonRecord);
// Maps the region's box c -> (c - 1) * scale + 1 and the region with it.
void ScaleRegion(sys::DrawObject region, Fixed scale);
