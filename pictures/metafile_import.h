// Windows metafiles that arrive without a file (from the clipboard or drawn
// by the program itself) turned into picture data that the picture drawing
// (platform/metafile_playback.h) shows: the 46-byte data header, the
// placeable header with the picture's extent and units, then the metafile.
//
// Used by the clipboard window and by pasting pictures from the clipboard.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

// Mapping modes of a metafile picture.
constexpr std::int32_t kMapModeLoMetric = 2;
constexpr std::int32_t kMapModeHiMetric = 3;
constexpr std::int32_t kMapModeLoEnglish = 4;
constexpr std::int32_t kMapModeHiEnglish = 5;
constexpr std::int32_t kMapModeTwips = 6;
constexpr std::int32_t kMapModeIsotropic = 7;
constexpr std::int32_t kMapModeAnisotropic = 8;

// The units per inch of a metafile picture's mapping mode; the two scalable
// modes may adjust the extents (a zero or negative extent only suggests the
// shape).
std::int32_t MetafileUnitsPerInch(std::int32_t mode, std::int32_t* width, std::int32_t* height);
// The metafile (its header and records) as picture data of the given extent
// in those units; kNoHandle when the metafile is malformed or memory runs
// out. A metafile without a window extent of its own gets one of the
// extent, so that it fills the picture's frame.
Handle ImportMetafilePicture(const std::uint8_t* metafile, std::size_t size, std::int32_t unitsPerInch,
                             std::int32_t width, std::int32_t height);

// A grey box of the rectangle's size (in points) with two labels on white
// rounded tags, the first above the centre line and the second below it
// (an empty label is left out): what stands in for a picture that cannot
// be shown. kNoHandle when memory runs out.
Handle MakePlaceholderPicture(const ShortRect& rect, const char* label1, const char* label2);
