// FixedPolygon handles (FixedPolygonHeader, platform/transform.h, then points
// {v, h}): the points start at byte 18, so they are read and written through
// these accessors. The count is taken from the recorded size, bounded by the
// handle's.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "platform/transform.h"

constexpr std::int32_t kFixedPolygonHeaderSize = 18;

std::int32_t FixedPolygonPointCount(Handle polygon);
FixedPoint FixedPolygonPoint(Handle polygon, std::int32_t index);
void SetFixedPolygonPoint(Handle polygon, std::int32_t index, FixedPoint point);
// The header's bounds computed again from the points.
void ComputeFixedPolygonBounds(Handle polygon);
