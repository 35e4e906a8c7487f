// The link of a picture to the file it came from: whether the file is there
// and unchanged, and updating pictures from their files.
//
// Called by the Usage dialog's Pictures panel, the document-open road,
// printing and Collect for Output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// While set, links that are not rooted (no drive, no leading separator)
// are looked for by their file name alone, where the record's volume and
// folder say, and a name the file system refuses counts as missing. Off
// at start.
void SetPictureFileNameOnly(bool on);
bool IsPictureFileNameOnly();
// The path a link is looked for at: the record's, or its file-name part
// while file names only are in use and the path is not rooted.
std::string PictureLinkLookupPath(const char* recordPath);

// A TIFF whose compression only an import module decodes (LZW): it can be
// placed again only with that module.
bool TiffNeedsImportModule(const char* path);

std::int16_t MapFileErrorToLinkStatus(std::int16_t fileError);
// A link managed by an import module (record flag and the module's "PDZV"
// content data): with status or update, the module is asked (callback 112)
// and the answer is whether it handled the request; without, true. name, if
// given, takes the module's display name. False for other links.
bool QueryModulePictureLink(PictureBoxRecord* box, std::string* name, std::int16_t* status, bool update);
// With refreshPath, a found file's full path is written back when it differs.
std::int16_t GetPictureLinkStatus(PictureBoxRecord* box, bool refreshPath);
// "OK", "Missing", ... (short) or the long explanation; false and "-" for
// values without a text.
bool GetLinkStatusText(std::int16_t status, std::string* text, bool longText);
// Re-imports the picture from its file, keeping its colour, placement,
// screen, flags, contrast curves and the size it is shown at; an earlier box
// that already shows the file's current picture lends its data instead.
// 0 or the error.
std::int16_t UpdatePictureFromFile(PictureBoxRecord* box);
// One picture, or with sameFile every picture box of the current document
// linked to the box's file (stopping at the first error). 0 or the error.
std::int16_t UpdatePictureLink(PictureBoxRecord* box, bool sameFile);
// After an open: every Modified picture of the current document (shared
// files all at once), or with all every picture that is OK or Modified.
void UpdateModifiedPictures(bool all);
// Some picture of the current document is Missing, Modified or of another
// type than it was imported as.
bool HasMissingPictures();
// The list of pictures found missing or not imported that the Usage
// dialog shows: each box with its page, its status (kLinkMissing or
// kLinkWrongType) and the type and name its picture record holds. The
// caller resets it before the first is added.
struct MissingPictureEntry {
    PictureBoxRecord* box;
    std::int32_t page;
    std::int16_t status;
    std::uint32_t type;
    std::string name;
};
void ResetMissingPictureList();
void AddMissingPicture(PictureBoxRecord* box, std::int32_t page, std::int16_t status);
const std::vector<MissingPictureEntry>& GetMissingPictureList();
// Another picture box of the current document links the same file.
bool IsPictureFileShared(PictureBoxRecord* box);
// Points every picture box of the spread linked to the old file at the new
// one, with its new type.
void RelinkSpreadPictures(SpreadRecord* spread, std::int16_t oldVolume, std::int32_t oldDirectory,
                          const char* oldPath, std::int16_t newVolume, std::int32_t newDirectory,
                          const char* newPath, std::uint32_t newType);
// "PhotoCD", "-" for no type, else the type's four characters; written into
// the shared text buffer, which the result points at.
const char* GetPictureTypeText(std::uint32_t type);
// The modification date a record keeps for its file (0 when it cannot be read).
std::uint32_t GetFileModificationDate(const char* path);
