// The import road: what kind of picture a file holds, by its extension's
// type and its first bytes, and the reader that turns it into converted
// picture data.
//
// Called by Get Picture, dropped files, the usage and relinking code and
// the file-type matching of the Open dialog's filters.
#pragma once

#include <cstddef>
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
void SetPictureFileError(FileError error);

// Import modules: the parameter record of callbacks 377 (describe), 378
// (read) and 379 (place into a box), sent to the module of a filter entry
// of the picture import list whose type is the reference's.
#pragma pack(push, 1)
struct PictureImportFilterRecord {
    std::uint32_t callbackId;
    std::uint32_t result;
    std::uint32_t recordSize;  // 466
    std::uint32_t fileType;    // the module may change it
    std::int16_t volume;       // the file, as the file layer names it
    std::int32_t directoryId;
    char name[256];
    std::int16_t previewArea[4];  // left, top, right, bottom; read without placing only
    std::int16_t screenResolution;
    std::uint8_t spare1[2];
    std::uint32_t modificationDate;
    char displayName[64];
    char format[64];
    std::uint32_t fileLength;
    std::int16_t resolution;
    std::int16_t bitsPerPixel;
    Handle data;
    Fixed bounds[4];  // top, left, bottom, right, points
    Fixed horizontalScale;
    Fixed verticalScale;
    std::uint32_t colorModel;  // 0 keeps the program's choice
    std::uint8_t postScriptKept;
    std::uint8_t dataComplete;
    std::uint8_t handled;      // nonzero: the module took the file
    std::uint8_t spare2;
};
#pragma pack(pop)
static_assert(sizeof(PictureImportFilterRecord) == 466);
static_assert(offsetof(PictureImportFilterRecord, previewArea) == 278);
static_assert(offsetof(PictureImportFilterRecord, screenResolution) == 286);
static_assert(offsetof(PictureImportFilterRecord, modificationDate) == 290);
static_assert(offsetof(PictureImportFilterRecord, fileLength) == 422);
static_assert(offsetof(PictureImportFilterRecord, data) == 430);
static_assert(offsetof(PictureImportFilterRecord, bounds) == 434);
static_assert(offsetof(PictureImportFilterRecord, colorModel) == 458);
static_assert(offsetof(PictureImportFilterRecord, handled) == 464);
constexpr std::int32_t kCallbackPictureFilterDescribe = 377;
constexpr std::int32_t kCallbackPictureFilterRead = 378;
constexpr std::int32_t kCallbackPictureFilterPlace = 379;

// Callback 86, told to every module after a file was imported.
struct PictureImportedRecord {
    std::uint32_t callbackId;
    std::uint32_t result;
    std::uint32_t fileType;
    std::uint32_t colorModel;
    std::uint32_t zero;
};
static_assert(sizeof(PictureImportedRecord) == 20);
constexpr std::int32_t kCallbackPictureImported = 86;

// Filter-entry flag: the module hands decoded rows to the raster reader
// rather than converting the file itself.
constexpr std::uint32_t kImportFilterDecodesRows = 0x0001;

// Offers the file to the import modules registered for the reference's
// type, in the list's order: 0 when one took it (the info filled from its
// answer), kPictureNoReader otherwise.
std::int16_t CallPictureImportFilters(const FileSpec& file, std::uint32_t referenceType, PictureFileInfo* info,
                                      std::uint16_t mode);
// True when a module's filter of the type decodes rows for the raster reader.
bool IsImportFilterEnabled(std::uint32_t fileType);

// How placed raster pictures are previewed, from the preferences: full
// previews (the application's or the current document's choice; Shift at
// placing gives the other one), previews at the screen's resolution (a
// reduced one at half of it) or at the two resolutions the application
// keeps (full, reduced), and grey in all its levels for the document.
constexpr std::uint16_t kAppFlagsFullPreviews = 0x0004;     // application flags24
constexpr std::uint16_t kAppFlagsScreenPreviews = 0x0100;   // application flags24
constexpr std::uint16_t kDocFlagsFullPreviews = 0x0080;     // document preferenceFlags
constexpr std::uint16_t kDocFlagsAllGreyLevels = 0x0100;    // document preferenceFlags
// The resolution, in dots per inch, a placed raster picture's preview is
// built at: reduced or not by the preferences and Shift; 0 while no
// preferences are loaded (the picture's own resolution is used then).
std::int32_t PlacedPreviewResolution(bool shiftHeld);
// Whether the preferences give full previews unless Shift is held.
bool FullPreviewsPreferred();
// The colour class a raster picture is placed with (1 line art, 2 grey, 3
// indexed, 5 direct), by the modifier keys held (kModifierAlt, Control).
struct RasterReadSummary;
std::uint16_t GetRasterColorClass(const RasterReadSummary& s, std::uint16_t modifiers);
// The Shift an update gives the import so that the picture comes back at
// the kind of preview (full or reduced) it has, by its resolution factors.
bool PreviewShiftForFactors(Fixed factorH, Fixed factorV);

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
