// The raster source: the program-wide description of the pixels of the
// current converted picture data (where the bitmap header and the rows lie,
// the row bytes, the pixel format and the colour class), derived from the
// data's own headers rather than from the informational bitmap file header.
// A metafile that only draws one bitmap is described as that bitmap.
//
// Used by every reader of converted bitmap rows, the colour classification
// of picture boxes and the import road; published to modules.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

#pragma pack(push, 2)
struct RasterSourceState {
    Fixed horizontalScale;
    Fixed verticalScale;
    std::uint16_t spare1;
    std::uint32_t infoHeaderOffset;  // of the bitmap information header, from the start of the data
    std::uint16_t colorClass;        // 0 not classified, 1 one-bit ... 5 direct colour
    std::uint16_t lineArtMode;
    std::uint16_t rowBytes;          // 0 for run-length rows
    std::uint16_t pixelFormat;       // kRasterFormat values
    std::uint16_t bitsPerPixel;
    std::uint16_t rowCounter;
    std::uint32_t largestRecord;     // metafiles: the header's largest record, in words
    std::uint32_t infoHeaderSize;
    std::int16_t sourceRect[4];      // left, top, width, height
    std::int16_t frameRect[4];
    std::uint32_t pixelOffset;       // of the first pixel byte, from the information header
    std::uint16_t spare2;
    std::uint8_t directFlag;
};
#pragma pack(pop)
static_assert(sizeof(RasterSourceState) == 58);

// Pixel formats of the source (the row formats of bitmap_rows.h).
constexpr std::uint16_t kRasterFormatPlain = 0;
constexpr std::uint16_t kRasterFormatRle8 = 1;
constexpr std::uint16_t kRasterFormatRle4 = 2;
constexpr std::uint16_t kRasterFormat555 = 3;
constexpr std::uint16_t kRasterFormat565 = 4;
constexpr std::uint16_t kRasterFormat32 = 5;
constexpr std::uint16_t kRasterFormatUnusable = 0xFFFF;

// Operations of SetupRasterSource.
constexpr std::int16_t kRasterSourceDescribe = 0;        // reset and describe
constexpr std::int16_t kRasterSourceReset = 1;           // reset only
constexpr std::int16_t kRasterSourceRefresh = 2;         // flags and colour class, no reset
constexpr std::int16_t kRasterSourceSetLineArt = 3;      // reset, store the argument as the display mode
constexpr std::int16_t kRasterSourceInfoOffset = 4;      // describe; *offset := info header offset when it held 0
constexpr std::int16_t kRasterSourceLastRowOffset = 5;   // describe; *offset := last stored row when it held 0

// Describes the data for the operation. Answers 0; the state says what was
// found (pixel format kRasterFormatUnusable for bit fields the program does
// not read; an unknown kind, or data too short for its headers, leaves the
// state as the reset made it).
std::uint32_t SetupRasterSource(Handle data, std::int16_t operation, std::int32_t argument, std::uint32_t* offset);
const RasterSourceState& GetRasterSourceState();
// The colour class of what is drawn next, when it is not the data's (a
// screen preview drawn in the data's place).
void SetRasterSourceColorClass(std::uint16_t colorClass);
