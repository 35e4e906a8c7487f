// Picture data (a metafile or a bitmap in the image of its file) drawn into
// the current port. A metafile is played record by record through the port's
// metafile-record procedure, creating each drawing object only when it is
// selected and deleting objects as soon as nothing selects them, so that a
// picture with thousands of pens keeps only a few alive. Picture data comes
// from picture files and the clipboard: records are never read past the data,
// and a record larger than what is left ends the playback. Used by picture
// boxes, previews, printing (which replaces the record procedure) and
// plug-in modules.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/graphics_port.h"
#include "system/draw/metafile.h"

// The head of a picture-data record; the file image starts at byte 46.
#pragma pack(push, 2)
struct PictureDataHeader {
    std::uint32_t size;  // the whole record
    ShortRect bounds;
    std::uint16_t kind;   // non-zero metafile, 0 bitmap
    std::uint16_t flags;  // bit 0 dither a bitmap; bit 1 playback flag / direct run-length
    std::uint32_t unused; // the offset of data kept behind the picture, not read here
    std::int16_t mode;    // outside 0-79: 0
    std::uint8_t reserved[24];
};
#pragma pack(pop)
static_assert(sizeof(PictureDataHeader) == 46);
constexpr std::int32_t kPictureImageOffset = 46;

constexpr std::uint32_t kObjectNotMade = 0xFFFFFFFF;

struct MetafileObjectEntry {
    std::uint16_t kind;  // 1 brush, 2 pen, 3 font, 4 palette, 5 region; 0 free
    std::uint16_t useCount;
    const std::uint16_t* record;  // the creation record (size and function first)
    std::uint32_t recordWords;
};

struct MetafilePlayback {
    sys::DeviceContext dc;
    // Saved selections: per frame, per kind (1-5) the selected slot or -1.
    std::vector<std::array<std::int32_t, 6>> frames;
    std::vector<MetafileObjectEntry> objects;
    std::int32_t pendingDeletion[6];
    std::int32_t selectedPalette;
    bool playbackFlag;
};

void DrawPictureData(Handle picture, const ShortRect& destination);
void PlayMetafileRecords(const std::uint8_t* metafile, std::int32_t length, const ShortRect& frame,
                         const ShortRect& destination, bool playbackFlag);
bool DefaultMetafileRecordProc(sys::DrawObject* handles, const sys::MetafileRecord* record,
                               std::uint32_t objectCount, MetafilePlayback* context);
int PlayMetafileObjectRecord(sys::DrawObject* handles, const sys::MetafileRecord* record, std::uint32_t objectCount,
                             MetafilePlayback* context);
const std::uint16_t* FindMetafileObjectRecord(const MetafilePlayback* context, const sys::DrawObject* handles,
                                              std::uint32_t count, sys::DrawObject handle);
void DrawPictureComment(std::int16_t kind, std::int16_t size, Handle data);

// How many objects a playback has made at most at one time (for checks).
std::uint32_t PeakMetafileObjects();
