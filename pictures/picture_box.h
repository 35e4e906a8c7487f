// The picture of a picture box: the picture fields of its item record, the
// picture file record that links it to its file, and the picture purge list
// that keeps boxes holding picture data, previews or caches in order of use.
//
// Called by the import road (Get Picture, dropped and pasted pictures), the
// screen display, the item copy and delete code of the model, the purge
// procedures and the link checks.
#pragma once

#include <cstdint>
#include <cstring>

#include "model/item.h"
#include "model/picture_fields.h"
#include "pictures/picture_file.h"
#include "platform/fixed.h"
#include "platform/memory.h"

// --- The picture file record --------------------------------------------------

#pragma pack(push, 2)
struct PictureFileRecordHead {
    std::uint32_t fileType;
    std::uint16_t flags;
    std::uint32_t modificationDate;  // seconds since 1 January 1904
    Fixed boundsTop, boundsLeft, boundsBottom, boundsRight;  // points at 100 %
    std::int16_t volume;
    std::int32_t directory;          // 0: the path is a full path
    std::uint32_t importInformation;
    std::uint16_t reserved;
    // then the NUL-terminated path
};
#pragma pack(pop)
static_assert(sizeof(PictureFileRecordHead) == 38);

constexpr std::uint16_t kPictureRecordKeptInDocument = 0x0080;
constexpr std::uint16_t kPictureRecordModuleLink = 0x2000;
constexpr std::uint16_t kPictureRecordAltHeld = 0x4000;
constexpr std::uint16_t kPictureRecordRaster = 0x8000;

// A new record of 39 + the path's length bytes; 0 when memory is out.
Handle NewPictureFileRecord(const PictureFileRecordHead& head, const char* path);
// The record's head and path (an empty path for a damaged record).
PictureFileRecordHead GetPictureFileRecordHead(Handle record);
const char* GetPictureFileRecordPath(Handle record);
// Replaces the path, resizing the record first; false when memory is out.
bool SetPictureFileRecordPath(Handle record, const char* path);

// --- The picture fields -------------------------------------------------------

// Their offsets and plain accessors are in model/picture_fields.h.
// The picture's frame in pixels as the box caches it, refreshed when it is
// empty: from the data header when the data is loaded, else from the start
// of its disk copy; a frame that cannot be found that way becomes
// kUnknownPictureFrame and is not looked for again. False for a box without
// data or disk copy (out is then empty), except for the tools' scratch item
// with a frame, or a box whose preview is kept.
constexpr ShortRect kUnknownPictureFrame{0, 0, 1000, 0};
bool GetPicturePixelFrame(PictureBoxRecord* box, ShortRect* out);

// The preview flags and preview word are caches: they live beside the
// cached screen rendering, not in the stored part of the record.
std::uint16_t& PreviewFlags(PictureBoxRecord* box);
std::uint16_t& PreviewWord(PictureBoxRecord* box);
Fixed& ClipCacheScale(PictureBoxRecord* box);
constexpr std::uint16_t kPreviewKept = 0x0001;
constexpr std::uint16_t kPreviewClassValid = 0x0008;
constexpr std::uint16_t kPreviewClassMask = 0x0070;
constexpr std::uint16_t kPreviewLevelMask = 0x0780;
constexpr std::uint16_t kPreviewCoarser = 0x0800;
constexpr std::uint16_t kPreviewUncheckedType = 0x2000;

// --- The purge list and the data ----------------------------------------------

// Makes sure the box's picture data is in memory, taking over identical data
// another box holds; returns the file error word (0 when there is simply
// nothing to load). The second argument is not read.
std::int16_t LoadPictureData(PictureBoxRecord* box, std::int32_t unused);
std::int16_t GetPictureFileErrorWord();
void SetPictureFileErrorWord(std::int16_t error);

// Picture data from a document of the other byte order is in that
// platform's own picture form (PICT): it is converted, a custom contrast's
// table carried over behind it; where the conversion fails (after its
// alert) the box gets a placeholder of the picture's size that names its
// file ("No Disk File" without one). The content then has no disk copy.
void ReplaceForeignPictureData(PictureBoxRecord* box);

void MarkPictureRecentlyUsed(PictureBoxRecord* box);
void RemoveFromPictureLru(PictureBoxRecord* box);
std::int16_t ClearRecentPictureMark();
Handle GetRecentPictureData();
PictureBoxRecord* GetPictureLruHead();
bool IsOnPictureLru(const PictureBoxRecord* box);

// Change flags of InvalidatePictureCaches.
constexpr std::uint16_t kPictureChangeGeometry = 0x0001;
constexpr std::uint16_t kPictureChangeOffset = 0x0004;
constexpr std::uint16_t kPictureChangeScale = 0x0008;
constexpr std::uint16_t kPictureChangeColor = 0x0010;
constexpr std::uint16_t kPictureChangeRunaround = 0x0040;
constexpr std::uint16_t kPictureChangeDocumentColors = 0x1000;
constexpr std::uint16_t kPictureChangeViewScale = 0x2000;
constexpr std::uint16_t kPictureReplaced = 0x0041;
constexpr std::uint16_t kPictureUpdated = 0x0049;
// Box 0: every box on the purge list.
void InvalidatePictureCaches(PictureBoxRecord* box, std::uint16_t flags);
void DisposeScreenPreview(PictureBoxRecord* box);

// The item is being deleted: everything of its picture goes.
void DisposePictureContent(PictureBoxRecord* box);
// The box stays but loses its picture; the fields go back to their defaults.
// The picture goes to the undo slots when the pending undo step is this
// box's, and is freed otherwise.
void ClearPictureFromBox(PictureBoxRecord* box);
// Picture data of a file before format 65 (of this byte order, the current
// document's): a metafile's frame is taken again from the metafile's own
// extent and limited as an imported metafile's is. True when the frame
// changed. Loading does it; so does the reader, which reads data itself.
bool RecomputeOlderMetafileFrame(Handle data);
// A runaround path drawn for the box (runaround flag bit 0, a type with a
// path) stays with the box when its picture changes: the old picture's
// removal leaves it in content coordinates and the new picture takes it
// into its own.
bool RunaroundFollowsNewPicture(const PictureBoxRecord* box);
// Maps the box's runaround path from picture to content coordinates, or
// back with intoPicture, under the box's present picture placement; false
// when it has none.
bool MapRunaroundPath(PictureBoxRecord* box, bool intoPicture);
// Resets the fields an imported picture starts from.
void ResetPictureFieldsForImport(PictureBoxRecord* box);
bool IsPictureLocked(ItemRecord* item);
// The pixel class of the picture (0 not raster, 1 one-bit, 2 grey, 3 indexed,
// 4 and 5 direct), cached in the preview flags.
std::uint16_t GetPictureColorClass(PictureBoxRecord* box);
void RefreshPictureColorClass(PictureBoxRecord* box);
// A grey or colour picture the box colourises: drawn from one bit per pixel
// in the picture colour over the box's background.
bool IsColoredPicture(PictureBoxRecord* box);

// The size of the picture at 100 %: the record's bounds, or for a picture
// without record its frame divided by the horizontal resolution factor.
FixedRect GetPictureBounds100(PictureBoxRecord* box);

// Puts the picture hooks of item geometry and item regions in place.
void InstallPictureBoxHooks();

// The picture's own rectangle in the coordinates the picture transform maps:
// its pixel frame moved to the origin.
FixedRect GetPictureLocalRect(PictureBoxRecord* box);
