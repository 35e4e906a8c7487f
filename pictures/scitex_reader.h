// Scitex CT files (separate 8-bit colour planes of each row) and linework
// files (run-length rows naming a colour table) behind the same 1024-byte
// text header and 256-byte parameter block. The raster reader reads their
// header into its description; the row source then takes their rows from
// here, one at a time from the top, 4 bytes a pixel (cyan, magenta,
// yellow, black).
#pragma once

#include <cstdint>

#include "platform/fixed.h"

class PictureStream;

// Error of a file whose header or data cannot be what it says ("Bad file
// format.").
constexpr std::int16_t kScitexBadFormat = 70;

// Reads the parameter block of the open raster read's file and sets up the
// reading of a CT file (isCT) or a linework file: the description's size,
// resolutions, samples and photometric interpretation are set. 0, a file
// error, -108, or 70 for a header no picture can be read by.
std::int16_t ReadCtHeader(PictureStream& stream, bool isCT);
// The 14-character header number (sign, point, 8 digits, "E", exponent
// sign, 2 digits) as 16.16.
Fixed ParseCtNumber(const char* text);
// The next picture row of a CT file, 4 bytes a pixel.
std::int16_t ReadCtPlanes(std::uint8_t* dest);
// The next row of a linework file, one 32-bit value a pixel.
std::int16_t DecodeLineworkRow(std::uint8_t* dest);
// The separation count of the header read last.
std::int32_t GetCtSeparationCount();
// Back to the first row (the raster read's strips were reset).
void RewindCtRows();
// Frees the colour table and the parameter block copy.
void ReleaseCtBuffers();
