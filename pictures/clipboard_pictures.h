// Pictures from the clipboard: packed bitmaps turned into converted picture
// data, and the program's own record of a copied picture's settings read
// back with its parts.
//
// Called by pasting into picture boxes and by drops from other programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/picture_file.h"
#include "system/draw/draw.h"

// The converted data of a bitmap given as its header and bits; kNoHandle
// for an unknown header, unsupported masks or bits shorter than the rows.
Handle MakePictureDataFromDib(const std::uint8_t* header, std::size_t headerRoom, const std::uint8_t* bits,
                              std::size_t length);
// The same from a packed bitmap (header, colours, bits) of `size` bytes.
Handle MakePictureDataFromPackedDib(const std::uint8_t* dib, std::size_t size);

// The fields of "VPRS 4.0 Picture Data" that a paste restores, and where
// its parts lie.
struct ClipboardPictureRecord {
    std::uint8_t colorClass = 0;
    std::uint16_t colorId = 0;
    Fixed shade = 0, angle = 0, skew = 0;
    Fixed horizontalOffset = 0, verticalOffset = 0;
    Fixed horizontalScale = 0, verticalScale = 0;
    Fixed horizontalFactor = 0, verticalFactor = 0;
    std::uint8_t contrastKind = 0, contrastModel = 0;
    std::uint8_t contrast[2] = {};
    Fixed screenAngle = 0, screenFrequency = 0;
    std::uint8_t spare = 0;
    std::uint16_t pictureFlags = 0;
    std::uint16_t dataFlags = 0;
    // The parts in their order: file record, colour list, tagged data,
    // clipping (48-byte block and path), contrast table.
    const std::uint8_t* parts[5] = {};
    std::uint32_t partLengths[5] = {};
};
constexpr std::size_t kClipboardPictureRecordHead = 84;
constexpr std::size_t kClippingBlockBytes = 48;
// Reads the record; false when it is shorter than its head or its parts
// do not fit its size (then nothing of it is used).
bool ReadClipboardPictureRecord(const std::uint8_t* record, std::size_t size, ClipboardPictureRecord* out);

struct PictureBoxRecord;
// Clipboard formats a picture is pasted from.
constexpr std::uint32_t kPastedBitmapFormat = 8;     // a packed bitmap
constexpr std::uint32_t kPastedMetafileFormat = 3;   // {mapping mode, extents, handle} and the metafile
// Places the picture of a clipboard format (the bytes as the clipboard
// holds them) into the box, or the current item for none. With `keep` the
// box keeps its placement when the new picture is of its picture's class
// and frame. False, with message 110 shown, when the bytes give no picture;
// the box is then unchanged.
bool PasteClipboardPicture(PictureBoxRecord* box, std::uint32_t format, const std::uint8_t* bytes, std::size_t size,
                           bool keep);
// A bitmap object's pixels as a packed 24-bit bitmap; empty when they
// cannot be read. The object stays the caller's.
std::vector<std::uint8_t> PackedDibOfBitmap(std::uint64_t bitmap);
// The same without showing the message (its parameter is prepared).
bool PlaceClipboardPicture(PictureBoxRecord* box, std::uint32_t format, const std::uint8_t* bytes, std::size_t size,
                           bool keep);

// The clipping part of a copied picture's record: the 48-byte clipping
// block (type, options, 2 spare bytes, the four clipping outsets, 28 spare
// bytes) followed by the clipping path. Empty unless the box clips to a
// path of its own (a type above 1 with its path).
std::vector<std::uint8_t> MakeClippingPart(PictureBoxRecord* box);
// Gives the box the clipping of such a part, its old clipping path going;
// false, with the box unchanged, when the part is shorter than its block,
// names no path type or its path is damaged.
bool RestoreClippingPart(PictureBoxRecord* box, const std::uint8_t* part, std::size_t size);
