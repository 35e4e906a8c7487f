// The readers of the picture formats that the program converts itself into
// converted picture data: Windows bitmaps, GIF and PCX. Each takes the open
// file, the result record and the import mode, and returns a result code
// of picture_file.h; a failed reader leaves no data behind.
//
// Called by the import road.
#pragma once

#include "pictures/picture_file.h"

std::int16_t ImportBitmapFile(PictureStream& file, PictureFileInfo* info, std::uint16_t mode);
std::int16_t ImportGifFile(PictureStream& file, PictureFileInfo* info, std::uint16_t mode);
std::int16_t ImportPcxFile(PictureStream& file, PictureFileInfo* info, std::uint16_t mode);
