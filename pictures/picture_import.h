// The import road: what kind of picture a file holds, by its extension's
// type and its first bytes, and the reader that turns it into converted
// picture data.
//
// Called by Get Picture, dropped files, the usage and relinking code and
// the file-type matching of the Open dialog's filters.
#pragma once

#include <string>

#include "pictures/picture_file.h"

// The category of a file; kCategoryUnreadable when it cannot be opened or
// holds fewer than 4 bytes. `referenceType` is the type the caller gives
// (the extension's, or the chosen filter's).
PictureCategory SniffPictureFile(const FileSpec& file, std::uint32_t referenceType);
// The file type of a file name for the filters: the category's type,
// "????" for unrecognised content with a registered extension, else 0.
std::uint32_t GetPictureFileType(const char* name);
// Imports the file; a result code of picture_file.h. The info is cleared
// first; a failure leaves no data in it.
std::int16_t ImportPictureFile(const FileSpec& file, std::uint32_t referenceType, PictureFileInfo* info,
                               std::uint16_t mode);
// The file error the last import left (-43 for a file that is not there).
FileError GetPictureFileError();

// The area in which a preview is to be shown, in pixels.
struct PicturePreviewArea {
    std::int32_t left, top, right, bottom;
};
// Describe flags: bit 0 also reads the picture data, bit 1 gives the
// resolution as " at ^ dpi" instead of "^ dpi".
constexpr std::uint16_t kDescribeReadData = 0x0001;
constexpr std::uint16_t kDescribeResolutionAt = 0x0002;
// The texts of a picture file for the usage list and the relinking dialogs.
// Every output but the colour depth may be null. With kDescribeReadData
// and a data pointer the converted picture is handed out (the caller frees
// it); any other data a reader produced is freed here. 0, or -43 when the
// file cannot be read as a picture.
std::int16_t DescribePictureFile(std::uint16_t flags, const FileSpec& file, std::uint32_t referenceType,
                                 std::string* format, std::string* size, std::string* date, std::string* dimensions,
                                 std::string* resolution, std::string& colorDepth, Handle* data,
                                 const PicturePreviewArea* preview);
// "Line Art", "^ Grays", "^ Colors", "True Color" or "Unknown" by the
// info's colour class and bits per pixel.
std::string PictureColorDepthText(const PictureFileInfo& info);
