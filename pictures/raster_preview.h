// The converted picture data a raster (TIFF) picture is shown from: its rows
// read from the open raster read into a Windows bitmap of 1, 8 or 24 bits.
//
// Called by the import road after the raster reader has opened the file.
#pragma once

#include <cstdint>

#include "pictures/picture_file.h"

// Pictures larger than this many pixels are previewed at a whole-number
// reduction that brings them within it.
constexpr std::int64_t kLargestRasterPreviewPixels = 16 * 1024 * 1024;

// Reads every row of the open read into new converted picture data (palette
// pictures keep their colour map as 8-bit indexes) in info->data and sets the resolution factors to the preview's pixels over
// the picture's size in points. Grey pictures keep 256 levels with fullGrey,
// else 16 levels reached by error diffusion. An interactive build shows its
// progress; Escape stops either form with kPreviewCancelled. 0, a reader
// error, or -108.
constexpr std::int16_t kPreviewCancelled = 1;
std::int16_t BuildRasterPreview(PictureFileInfo* info, bool fullGrey = true, bool interactive = false);
