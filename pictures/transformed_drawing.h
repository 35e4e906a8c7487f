// Raster buffers put on a page through an affine transform: drawn into a
// port, clipped and in bands small enough for memory, or produced as a new
// transformed buffer with the area outside the picture in the buffer's
// background colour. The pixels are sampled nearest-neighbour by the pixel
// transformer (TransformPixels); this decides bounds, bands, masks, clipping,
// screening and colour.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "platform/offscreen.h"
#include "platform/pixel_map.h"
#include "platform/transform.h"
#include "system/draw/draw.h"

// While drawing in bands the offscreen size limit is lowered to this.
constexpr std::int64_t kTransformedBandLimit = 100000;
// The masked transfer mode: copying through the source's mask.
constexpr std::int16_t kTransformedMaskedMode = 36;

// Draws the source into the port (the current one without one) under the
// transform, or with produce set returns a new buffer holding it. screen
// halftone-screens each band to one bit; fill, when given, is filled into
// each band first; the clip (a region or a one-bit mask buffer) limits what
// is drawn; formatHint is a depth code for a produced buffer's colour table.
// Drawing returns none.
Handle DrawTransformedPixels(Handle source, GraphicsPort* port, const TransformRecord& transform, bool screen,
                             const RGBColor* fill, const ShapeRegion& clip, std::int16_t mode, bool produce,
                             std::int16_t formatHint);
// The same with a plain region (0 none) as the clip.
Handle DrawTransformedBuffer(Handle source, GraphicsPort* port, const TransformRecord& transform, bool screen,
                             const RGBColor* fill, sys::DrawObject region, std::int16_t mode, bool produce,
                             std::int16_t formatHint);

// A new buffer: the source transformed, converted to the pixel format, the
// background outside the picture painted. The source is disposed when asked.
Handle TransformRasterBuffer(Handle source, const TransformRecord& transform, bool screen, PixelFormat format,
                             const RGBColor* fill, const ShapeRegion& clip, bool disposeSource,
                             std::int16_t paletteChoice);
// The same with a plain region as the clip.
Handle TransformRasterBufferInRegion(Handle source, const TransformRecord& transform, bool screen, PixelFormat format,
                                     const RGBColor* fill, sys::DrawObject region, bool disposeSource,
                                     std::int16_t paletteChoice);
// The modules' form: depth + 0x1400 (and 0x40 above 8 bits); palette choice
// 2 when flag is 0, else 1.
Handle TransformRasterBufferForModule(Handle source, const TransformRecord& transform, bool screen, std::int16_t depth,
                                      const RGBColor* fill, sys::DrawObject region, bool disposeSource,
                                      std::int16_t flag);

// The destination rectangle of a source rectangle under a transform: the
// bounding box of its corners rounded to whole pixels, limited to 16-bit
// coordinates first.
ShortRect TransformedDestinationRect(const ShortRect& source, const TransformRecord& transform);
// The next band height after a failure: halved, an odd height above 2
// rounded up.
std::int32_t NextBandHeight(std::int32_t height);

// What the last drawing decided of its bands.
struct TransformedBandInfo {
    std::int32_t bandHeight = 0;  // 0 when no band buffer could be made
    bool limitLowered = false;    // drawn under the 100,000-byte limit
    bool limitRestored = false;   // a band of one row needed the normal limit
    bool direct = false;
    std::int32_t bandsDrawn = 0;  // bands visible in the port, transformed and copied
};
const TransformedBandInfo& GetLastTransformedBands();
