// The import road: what kind of picture a file holds, by its extension's
// type and its first bytes, and the reader that turns it into converted
// picture data.
//
// Called by Get Picture, dropped files, the usage and relinking code and
// the file-type matching of the Open dialog's filters.
#pragma once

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
