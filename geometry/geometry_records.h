// The shared records of path geometry that start-up allocates once: the
// work record and its buffer, the marker polygons of the handles, the work
// areas of curves and intersections and a scratch region.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "system/draw/draw.h"

struct GeometryWorkRecord {
    std::uint32_t fields[9];  // the fourth holds the work buffer, the fifth and sixth -1.0
};
static_assert(sizeof(GeometryWorkRecord) == 36);
constexpr std::int32_t kGeometryWorkBufferSize = 8000;
enum MarkerPolygon { kMarkerSmallSquare, kMarkerSquare, kMarkerDiamond, kMarkerTriangle, kMarkerMovable, kMarkerCount };
void AllocateGeometryRecords(bool monochrome);
void FreeGeometryBuffers();
const GeometryWorkRecord* GetGeometryWorkRecord();
std::uint8_t* GetGeometryWorkBuffer();
Handle GetMarkerPolygon(MarkerPolygon which);       // locked, polygon record
std::uint8_t* GetCurveWorkArea(int index);           // 0 to 2: 800, 800, 160 bytes
std::uint8_t* GetIntersectionWorkArea(int index);    // 0 to 3: 80 bytes each
sys::DrawObject GetGeometryRegion();
