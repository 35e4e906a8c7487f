// Drawing an offscreen image through its own mask and a clip shape.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "platform/pixel_map.h"

// Transfer modes: copy, OR (black wins) and the masked copy, each possibly
// with the dither flag (kModeDither).
constexpr std::int16_t kImageCopy = 0;
constexpr std::int16_t kImageOr = 1;
constexpr std::int16_t kImageMaskedCopy = 36;

// Copies the source rectangle of the image to the destination rectangle of
// the destination map. The image's mask (none, a system region in image
// coordinates, or a one-bit mask buffer laid over the source through the mask
// rectangle) limits what is copied; so does the clip, given by its kind
// (kShapeRegionNone, kShapeRegionSystem: a region in destination
// coordinates, kShapeRegionMask: a mask buffer placed by its bounds) and
// handle. False, drawing nothing, for other modes or kinds (path clips
// must be made regions first) or missing maps.
bool DrawMaskedImage(const PixelMapRecord* image, const ShapeRegion& imageMask, const PixelMapRecord* destination,
                     const ShortRect& sourceRect, const ShortRect& maskRect, const ShortRect& destinationRect,
                     std::int16_t mode, std::uint16_t clipKind, std::uint32_t clipHandle);
