// The link of a picture to the file it came from: whether the file is there
// and unchanged, and updating pictures from their files.
//
// Called by the Usage dialog's Pictures panel, the document-open road,
// printing and Collect for Output.
#pragma once

#include <cstdint>
#include <string>

#include "pictures/picture_box.h"

enum PictureLinkStatus : std::int16_t {
    kLinkOk = 0,
    kLinkMissing = 1,
    kLinkModified = 2,
    kLinkInUse = 3,
    kLinkNoAccess = 4,
    kLinkCannotOpen = 5,
    kLinkWrongType = 6,
    kLinkEmbedded = 7,
    kLinkNoModule = 8,
};

std::int16_t MapFileErrorToLinkStatus(std::int16_t fileError);
// With refreshPath, a found file's full path is written back when it differs.
std::int16_t GetPictureLinkStatus(PictureBoxRecord* box, bool refreshPath);
// "OK", "Missing", ... (short) or the long explanation; false and "-" for
// values without a text.
bool GetLinkStatusText(std::int16_t status, std::string* text, bool longText);
// Re-imports the picture from its file, keeping its colour, placement,
// screen, flags and the size it is shown at. 0 or the error.
std::int16_t UpdatePictureFromFile(PictureBoxRecord* box);
// The modification date a record keeps for its file (0 when it cannot be read).
std::uint32_t GetFileModificationDate(const char* path);
