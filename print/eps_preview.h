// The container of an exported EPS file with a preview: a 30-byte binary
// header (little-endian), a TIFF image of the page, then the PostScript.
// The TIFF writer turns an offscreen pixel buffer (1 or 8 bits per pixel)
// into a TIFF 6.0 image ("II") at the file's current position.
#pragma once

#include <array>
#include <cstdint>

#include "platform/memory.h"
#include "platform/pixel_map.h"

constexpr std::int32_t kEpsPreviewHeaderSize = 30;
constexpr std::uint32_t kEpsPreviewMagic = 0xC6D3D0C5;

// The binary header's fields; the metafile fields are always 0 and the
// checksum 0xFFFF (none).
struct EpsPreviewHeader {
    std::uint32_t postScriptStart = kEpsPreviewHeaderSize;
    std::uint32_t postScriptLength = 0;
    std::uint32_t tiffStart = 0;
    std::uint32_t tiffLength = 0;
};
std::array<std::uint8_t, kEpsPreviewHeaderSize> EncodeEpsPreviewHeader(const EpsPreviewHeader& header);
// Writes the header at offset 0 and moves back to the end of the file; 0 or
// the file error.
std::int16_t WriteEpsPreviewHeader(std::int16_t fileRef, const EpsPreviewHeader& header);

// Rows of the TIFF are gathered into strips of at most this many buffer
// bytes.
constexpr std::int32_t kTiffStripBytes = 8000;

// Writes the buffer as a TIFF at the current position; 0 on success, 1 on
// failure with the PostScript output's error word set (the file error, or
// -108 when memory ran out or the buffer cannot be written). A failure
// moves back to where the TIFF began. compress: PackBits, row by row.
std::int16_t WriteTiffPreview(std::int16_t fileRef, Handle buffer, bool compress);
// The same for a pixel map that is already at hand (rows bottom-up in
// memory unless its bitmap description's height is negative).
std::int16_t WriteTiffPixelMap(std::int16_t fileRef, const PixelMapRecord* map, bool compress);
