// Pixel maps and the one pixel copy everything goes through.
//
// A PixelMapRecord describes an image: the pixels of a system bitmap, of a
// bitmap section in memory, or the drawing surface of the current port.
// CopyPixelRect copies a rectangle of one map into a rectangle of another,
// scaling, combining by a transfer mode and limiting by a mask region; the
// masked variants add a one-bit mask map. All end in TransferPixels. Used by
// pictures, previews, the glyph cache, drag feedback, offscreen buffers and
// worlds, metafile playback and plug-in modules.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "system/draw/draw.h"

// One colour of a colour table: each component holds its 8-bit level in the
// high byte.
struct ColorSpec {
    std::uint16_t value;
    std::uint16_t red;
    std::uint16_t green;
    std::uint16_t blue;
    bool operator==(const ColorSpec&) const = default;
};
static_assert(sizeof(ColorSpec) == 8);

// The head of a colour table handle; `count` + 1 ColorSpec entries follow.
struct PixelColorTable {
    std::uint32_t seed;
    std::uint16_t flags;  // kDeviceColorTable: belongs to a device, shared
    std::uint16_t count;  // entry count - 1
    ColorSpec entries[1];
};
constexpr std::int32_t kColorTableHeaderSize = 8;
constexpr std::uint16_t kDeviceColorTable = 0x8000;
constexpr std::int32_t ColorTableSize(std::int32_t entries) { return kColorTableHeaderSize + 8 * entries; }

struct RGBColor {
    std::uint16_t red;
    std::uint16_t green;
    std::uint16_t blue;
    bool operator==(const RGBColor&) const = default;
};
static_assert(sizeof(RGBColor) == 6);

// The row-bytes word: the count in the low 14 bits, bit 15 for a pixel map
// with a colour table (clear for a plain one-bit bitmap).
constexpr std::uint16_t kRowBytesMask = 0x3FFF;
constexpr std::uint16_t kPixelMapFlag = 0x8000;

struct PixelMapRecord {
    std::uint8_t* baseAddress;  // pixels in memory, or null
    std::uint16_t rowBytes;
    ShortRect bounds;
    Fixed hResolution;
    Fixed vResolution;
    std::uint16_t pixelSize;
    Handle colorTable;
    sys::DrawObject systemBitmap;
    // The 40-byte information header followed by its colour table (blue,
    // green, red, reserved); for a packed bitmap the pixels follow.
    sys::BitmapInfoHeader* bitmapDescription;
};

inline std::int32_t PixelMapRowBytes(const PixelMapRecord& map) { return map.rowBytes & kRowBytesMask; }
inline bool IsPlainBitmap(const PixelMapRecord& map) { return !(map.rowBytes & kPixelMapFlag); }

// Transfer modes of CopyPixelRect.
constexpr std::int16_t kCopyMode = 0;
constexpr std::int16_t kOrMode = 1;        // where the source is black the destination becomes black
constexpr std::int16_t kXorMode = 2;       // where the source is black the destination is inverted
constexpr std::int16_t kBicMode = 3;       // where the source is black the destination becomes white
constexpr std::int16_t kNotCopyMode = 4;
constexpr std::int16_t kNotOrMode = 5;
constexpr std::int16_t kNotXorMode = 6;
constexpr std::int16_t kNotBicMode = 7;
constexpr std::int16_t kDitherCopyMode = 64;
// A copy limited to the source's mask region; with kModeDither it is
// dithered as well.
constexpr std::int16_t kTransparentMode = 36;
constexpr std::uint16_t kModeDither = 0x40;
constexpr std::uint16_t kModeRawRop = 0x8000;
constexpr std::uint16_t kModeDirectRle = 0x4000;

void CopyPixelRect(const PixelMapRecord* source, const PixelMapRecord* destination, const ShortRect& sourceRect,
                   const ShortRect& destinationRect, std::int16_t mode, sys::DrawObject maskRegion);
// The core. The mask map corresponds to the source rectangle through the mask
// rectangle; the mask region is in source coordinates; the destination mask
// is a one-bit map placed by its bounds; the clip region is in destination
// coordinates. Any of them may be null.
void TransferPixels(const PixelMapRecord* source, const PixelMapRecord* destination, const ShortRect& sourceRect,
                    const ShortRect& destinationRect, const PixelMapRecord* maskMap, const ShortRect* maskRect,
                    sys::DrawObject maskRegion, std::uint16_t mode, const PixelMapRecord* destinationMask,
                    sys::DrawObject clipRegion);
void CopyMaskedPixels(const PixelMapRecord* source, const PixelMapRecord* mask, const PixelMapRecord* destination,
                      const ShortRect& sourceRect, const ShortRect& maskRect, const ShortRect& destinationRect);
void CopyMaskedPixelsWithMode(const PixelMapRecord* source, const PixelMapRecord* mask,
                              const PixelMapRecord* destination, const ShortRect& sourceRect,
                              const ShortRect& maskRect, const ShortRect& destinationRect, std::int16_t mode,
                              sys::DrawObject clipRegion);

// Aligns a scaled copy to its clip so that a partly visible copy draws the
// same pixels as a whole one: `source` and `destination` are the full
// rectangles, `clip` the visible part of the destination; the adjusted
// rectangles are written out.
void AlignStretchRects(const ShortRect& source, const ShortRect& destination, const ShortRect& clip,
                       ShortRect& adjustedSource, ShortRect& adjustedDestination);

// The system raster operation of a normalised transfer mode (no one-bit
// colour handling), as the table of the eight modes gives it.
std::uint32_t TransferModeRop(std::uint16_t mode);

// The largest work bitmap (in bytes) the copy may make before it draws in
// bands; 0 = no limit. Stands for the system refusing large bitmaps when
// memory is short, so that the band path can be exercised.
void SetWorkBitmapByteLimit(std::int64_t bytes);
