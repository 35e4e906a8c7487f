// Device-independent bitmaps: drawing them onto devices (with colour
// matching and the program's own depth converters where the system's
// stretching would give the wrong colours), converting them between depths,
// and small services for the picture code (sizes, headers, sections in
// handles, run-length streams, colour indexes). Called by the pixel copy,
// picture import, rendering, preview and export, and plug-in modules.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "platform/pixel_map.h"
#include "platform/transform.h"
#include "system/draw/draw.h"

// ---------------------------------------------------------------------------
// Output and colour matching

// Draws the source map's pixels (relative to the bitmap, rows from the top)
// into the destination rectangle of the context, limited to the clip.
// `rop`: bits 0-27 the raster operation, bit 31 dither, bit 30 let the
// system draw run-length sources directly.
void StretchDibToDevice(sys::DeviceContext dc, const PixelMapRecord* source, const PixelMapRecord* destination,
                        const ShortRect& sourceRect, const ShortRect& destinationRect, const ShortRect& clip,
                        std::uint32_t rop);
// The colour table of `description` mapped onto the target palette (a
// scratch description), or the description unchanged.
const sys::BitmapInfoHeader* MapDibColorTable(const sys::BitmapInfoHeader* description, int destinationDepth,
                                              bool usePaletteIndices);
int FindNearestColor(const sys::RgbQuad* table, int count, sys::RgbQuad color);
int FindNearestGrey(const sys::RgbQuad* table, int count, int level);
int FindNearestByLuminance(const sys::RgbQuad* table, int count, sys::RgbQuad color);
bool SkipRleRows(const std::uint8_t** source, const std::uint8_t* end, int rows, bool fourBit);
// Converts and scales the source bitmap into the destination bitmap in place.
void ConvertDibPixels(const std::uint8_t* sourcePixels, const sys::BitmapInfoHeader* sourceDescription,
                      std::size_t sourceSize, std::uint8_t* destinationPixels,
                      const sys::BitmapInfoHeader* destinationDescription, const ShortRect* sourceRect,
                      const ShortRect* destinationRect, const ShortRect* clip, bool dither);
// Decodes a 4- or 8-bit run-length stream into bottom-up padded rows; the
// number of rows decoded before the end, a position delta or a malformed code.
int DecodeRleRows(const sys::BitmapInfoHeader& header, const std::uint8_t* data, std::size_t size,
                  std::vector<std::uint8_t>& rows);
// How the last StretchDibToDevice was served (for checks): true when the
// system drew the bitmap itself.
bool LastDibOutputWasDirect();
// A copy of a run-length source as plain pixels (for recording procedures).
bool ExpandRlePixelMap(const PixelMapRecord& source, PixelMapRecord& out, std::vector<std::uint8_t>& storage);

// ---------------------------------------------------------------------------
// Depth converters

enum class PixelConverter : std::uint8_t {
    None,
    Copy1, Copy4, Copy8, Copy24, CopyRle4, CopyRle8,
    Map1To1, Map4To1, Map4To4, Map8To1, Map8To8, Map24To1, Map24ToIndexed,
    Rle4To1, Rle4To4, Rle8To1, Rle8To8,
    GreyDither, GreyDitherRle, ColorDither, ColorDitherRle, Dither24, Dither4, Dither4Rle,
};

struct PixelConversionState {
    const std::uint8_t* sourceRow = nullptr;
    std::uint8_t* output = nullptr;
    std::int32_t sourceRowBytes = 0;
    std::int32_t outputRowBytes = 0;
    std::uint32_t repeatLength = 0;
    std::int32_t outputOffset = 0;
    std::int32_t leftMargin = 0;
    std::int32_t pixelCount = 0;
    std::int32_t rows = 0;
    Fixed horizontalStart = 0;
    Fixed horizontalStep = 0x10000;
    Fixed verticalPosition = 0;
    Fixed verticalStep = 0x10000;
    std::uint8_t indexMap[256] = {};
    std::int32_t rightMargin = 0;
    // Tables that the selection prepares.
    std::vector<sys::RgbQuad> sourceColors;
    std::vector<sys::RgbQuad> outputColors;
    std::uint8_t inverse[4096] = {};
    std::vector<std::int32_t> errorRow;
    // Run-length sources: the stream and its end; rows are decoded on the fly.
    const std::uint8_t* rleEnd = nullptr;
    std::vector<std::uint8_t> rleRow;
    std::int32_t sourceWidth = 0;
    int sourceDepth = 0;
    int outputDepth = 0;
    bool ended = false;
    // Counters for checks: source rows converted, output rows copied.
    std::int32_t rowsConverted = 0;
    std::int32_t rowsRepeated = 0;
};

// Chooses the converter and prepares its tables. A null output table stands
// for the device's table (or the standard table of the output depth).
PixelConverter SelectPixelConverter(PixelConversionState& state, int sourceDepth, const sys::RgbQuad* sourceColors,
                                    int sourceColorCount, int outputDepth, const sys::RgbQuad* outputColors,
                                    int outputColorCount, int deviceDepth, bool runLength, bool dither,
                                    bool usePaletteIndices, bool luminance);
// Source pixels per output pixel as 16.16, rounded up so that a whole
// enlargement maps every output pixel to its own source pixel.
inline Fixed ScaleStep(std::int32_t source, std::int32_t destination) {
    return destination > 0 ? Fixed(((std::int64_t(source) << 16) + destination - 1) / destination) : 0;
}
// Produces state.rows output rows.
void RunPixelConverter(PixelConverter converter, PixelConversionState& state);

// ---------------------------------------------------------------------------
// Services

#pragma pack(push, 4)
struct DibRecord {
    sys::BitmapInfoHeader header;
    sys::RgbQuad colors[256];
    std::uint8_t* pixels;
    sys::DrawObject section;
};
#pragma pack(pop)

int RoundDibDepth(int depth);
std::int32_t GetDibSize(std::int32_t* width, std::int32_t* height, int depth, const TransformRecord* transform,
                        std::int32_t* rowBytes);
void FillDibHeader(sys::BitmapInfoHeader* header, std::int32_t width, std::int32_t height, int depth,
                   std::int32_t resolution);
// colorSource: kStandardDibColors for the standard table, a table of
// 2^depth entries, or null to leave the table unset.
inline const sys::RgbQuad* const kStandardDibColors = reinterpret_cast<const sys::RgbQuad*>(-1);
Handle NewDibHandle(std::int32_t width, std::int32_t height, int depth, std::int32_t resolution,
                    const TransformRecord* transform, const sys::RgbQuad* colorSource, std::int32_t* rowBytes);
void DisposeDibHandle(Handle dib);
Handle NewDibFromBitmap(sys::DeviceContext dc, sys::DrawObject bitmap, sys::DrawObject palette);
// The same bitmap as packed device-independent data in a plain handle: its
// information header, its colour table (depths up to 8) and its rows; 0
// when it cannot be made.
Handle BitmapToDibData(sys::DeviceContext dc, sys::DrawObject bitmap, sys::DrawObject palette);
// 0 invalid, 1 valid with position deltas, 2 valid without.
int CheckRleStream(sys::BitmapInfoHeader* header, const std::uint8_t* data, std::int32_t length);
std::int32_t CompressDibRle(const std::uint8_t* pixels, const sys::BitmapInfoHeader& header, std::uint8_t* output,
                            std::int32_t capacity, std::uint32_t* compression);
std::uint32_t FindDibColorIndex(const sys::RgbQuad* table, int depth, std::uint32_t color);
void FillRowsWithColor(std::uint8_t* pixels, std::int32_t rows, std::int32_t rowBytes, std::uint32_t color);
