// Regions and pixel maps carried through an affine transform, destination
// pixel by destination pixel through the inverse (nearest neighbour).
// Called by shape regions, rotated picture drawing and plug-in modules.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/pixel_map.h"
#include "platform/transform.h"
#include "system/draw/draw.h"

// A new region: the destination pixels whose centres map back into the
// source region. Empty for an empty source or destination; none when memory
// runs out.
sys::DrawObject TransformRegion(sys::DrawObject region, const ShortRect* source, const ShortRect* clip,
                                const TransformRecord& transform, const TransformRecord& inverse);

constexpr std::int16_t kPixelsDone = 0;
constexpr std::int16_t kPixelsNothingToDo = 1;
constexpr std::int16_t kPixelsUnsupportedDepth = -1;
// Copies source pixels through the transform into the destination map (both
// of one depth: 1, 4, 8, 16, 24 or 32). With `covered`, every copied span is
// added to that region.
std::int16_t TransformPixels(std::uint8_t* sourceBase, const PixelMapRecord& sourceMap, std::uint8_t* destinationBase,
                             const PixelMapRecord& destinationMap, const ShortRect* sourceRect,
                             const ShortRect* destinationRect, const ShortRect* clipRect,
                             const TransformRecord& transform, const TransformRecord& inverse,
                             sys::DrawObject covered);
