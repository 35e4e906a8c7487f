// Rows and colour tables of the device-independent bitmap kept in converted
// picture data: rows read as plain pixel values (colour indexes, or red,
// green, blue), processed rows written back, and the colour table read,
// rewritten or copied in the program's own form.
//
// Used by colour processing, halftone simulation, printing and the picture
// display.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// Pixel formats of a bitmap's rows.
constexpr std::int16_t kRowsPlain = 0;
constexpr std::int16_t kRowsRle8 = 1;
constexpr std::int16_t kRowsRle4 = 2;
constexpr std::int16_t kRows555 = 3;
constexpr std::int16_t kRows565 = 4;
constexpr std::int16_t kRows32Masked = 5;

// What the rows of converted picture data are: taken from its bitmap
// header (at kBitmapInfoOffset).
struct BitmapRowLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int16_t bits = 0;
    std::int16_t format = kRowsPlain;
    std::int32_t rowBytes = 0;
    std::int32_t headerOffset = 0;  // of the bitmap information header in the data
    std::int32_t pixelOffset = 0;   // of the first (bottom) row
    std::int32_t dataSize = 0;
    std::int32_t colors = 0;        // entries of the colour table
};
// False when the data holds no well-formed bitmap.
bool GetBitmapRowLayout(Handle pictureData, BitmapRowLayout* out);
// The position before the top row, where ReadBitmapRow starts: past the
// last stored row for plain rows (stored bottom-up, read from the top), or
// -1 for run-length rows (read from the first stored row on).
std::int32_t FirstBitmapRowPosition(const BitmapRowLayout& layout);

// count pixels from first: one byte per pixel (the colour index) for 1, 4
// and 8 bits, red, green, blue for 16, 24 and 32 bits.
void UnpackBitmapRow(const std::uint8_t* row, std::uint8_t* destination, std::int32_t first, std::int32_t count,
                     std::int16_t bits, std::int16_t format, std::int32_t available = 0x7FFFFFFF);
// Moves *position to the next row and unpacks it; a count below 0 is the
// whole row. Answers the pixels unpacked (0 without a destination).
std::int32_t ReadBitmapRow(Handle pictureData, std::int32_t* position, std::int32_t first, std::int32_t count,
                           std::uint8_t* destination);
// Writes red, green, blue triples into the row at position (16-bit 5-5-5
// and 5-6-5, 24-bit, and 32-bit with masks); the row width, or 0 for a
// format it does not write.
std::int32_t WriteBitmapRow(const std::uint8_t* triples, Handle pictureData, std::int32_t position);

// The bitmap's colour table (blue, green, red, reserved) as red, green, blue.
void BitmapPaletteToRgb(const std::uint8_t* table, std::uint8_t* destination, std::int32_t count);
void PictureTableToRgb(Handle pictureData, std::uint8_t* destination);
// The ink of each entry: 255 - blue.
void PictureTableToGrey(Handle pictureData, std::uint8_t* destination);
void RgbToPictureTable(const std::uint8_t* triples, Handle pictureData);
// True when an entry's colour equals the colour's high bytes (red, green,
// blue of 16 bits each).
bool PictureTableContains(Handle pictureData, const std::uint16_t colour[3]);

// The program's form of a colour table: seed, flags, count - 1, then one
// entry per colour (value, red, green, blue, 16 bits each).
#pragma pack(push, 2)
struct ColorTableHeader {
    std::uint32_t seed;
    std::uint16_t flags;
    std::uint16_t lastEntry;
};
struct ColorTableEntry {
    std::uint16_t value, red, green, blue;
};
#pragma pack(pop)
static_assert(sizeof(ColorTableHeader) == 8 && sizeof(ColorTableEntry) == 8);
// A copy of table when one is given; otherwise the bitmap's table (8 bits or
// fewer) in the program's form; kNoHandle when there is none or memory is out.
Handle DuplicateColorTable(Handle table, Handle pictureData, std::int32_t headerOffset);

// Compresses an 8-bit row with PackBits in pieces of at most 128 bytes;
// *compressedLength is what was written (0 for other depths).
void PackBitsRow(const std::uint8_t* source, std::int32_t length, std::uint8_t* destination,
                 std::int32_t* compressedLength, std::int16_t bits);
