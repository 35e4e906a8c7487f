// The runaround and clipping outline settings of items: how the outline that
// text wraps around (every item) and the outline a picture is clipped to
// (picture boxes) is obtained, and the path it gave. One record describes
// both: the item record holds its runaround settings as one, at bytes 64 to
// 111; a picture box keeps its clipping settings in its own fields (the
// source row and module type in its tagged data), which these routines read
// into the record and write back.
//
// Used by the Modify dialog's Runaround and Clipping panes and by what
// recomputes, previews and applies their outlines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"
#include "platform/memory.h"

// OutlineType: how the outline is obtained.
constexpr std::uint8_t kOutlineNone = 0;
constexpr std::uint8_t kOutlineItem = 1;
constexpr std::uint8_t kOutlinePictureBounds = 2;
constexpr std::uint8_t kOutlineEmbeddedPath = 3;
constexpr std::uint8_t kOutlineAlphaChannel = 4;
constexpr std::uint8_t kOutlineNonWhiteAreas = 5;
constexpr std::uint8_t kOutlineManual = 6;
constexpr std::uint8_t kOutlineSameAsClipping = 7;
constexpr std::uint8_t kOutlineAutoImage = 8;
constexpr std::uint8_t kOutlineModuleType = 9;
constexpr std::uint8_t kOutlineLastType = kOutlineModuleType;

// OutlineSettings flags.
constexpr std::uint16_t kOutlineUserEdited = 0x0001;     // changed by hand on the page
constexpr std::uint16_t kOutlineCropped = 0x0002;        // cropped to the box
constexpr std::uint16_t kOutlineNotRestricted = 0x0004;  // Restrict To Box is off
constexpr std::uint16_t kOutlineFileClipPath = 0x0010;   // the file's own clipping path is chosen

// The largest outset and edge value, in points.
constexpr Fixed kOutlineMostOutset = 288 * kFixedOne;

struct OutlineSettings {
    std::uint32_t moduleTypeId;   // 0: a module type's creator code
    std::uint8_t type;            // 4: OutlineType
    std::uint8_t innerEdges;      // 5: 0 = Outside Edges Only
    std::uint8_t invert;          // 6
    std::uint8_t sourceIndex;     // 7: row of the alpha channel or embedded path
    Fixed noise;                  // 8
    Fixed outset;                 // 12: also the Top edge value
    Fixed left;                   // 16
    Fixed bottom;                 // 20
    Fixed right;                  // 24
    Fixed smoothness;             // 28
    Handle path;                  // 32
    std::uint16_t flags;          // 36
    std::uint16_t moduleTypeIndex;// 38
    Fixed threshold;              // 40: 0 to 1.0
    std::int32_t purgeReference;  // 44: the path's place in a scratch file while purged
};
static_assert(sizeof(OutlineSettings) == 48);
static_assert(offsetof(OutlineSettings, type) == 4);
static_assert(offsetof(OutlineSettings, noise) == 8);
static_assert(offsetof(OutlineSettings, path) == 32);
static_assert(offsetof(OutlineSettings, flags) == 36);
static_assert(offsetof(OutlineSettings, threshold) == 40);
static_assert(offsetof(OutlineSettings, purgeReference) == 44);

// The item record's runaround block is this record, field for field.
constexpr std::size_t kRunaroundBlock = offsetof(ItemRecord, frameWord);
static_assert(offsetof(ItemRecord, runaroundType) == kRunaroundBlock + offsetof(OutlineSettings, type));
static_assert(offsetof(ItemRecord, runaroundBytes) == kRunaroundBlock + offsetof(OutlineSettings, innerEdges));
static_assert(offsetof(ItemRecord, runaroundWord) == kRunaroundBlock + offsetof(OutlineSettings, noise));
static_assert(offsetof(ItemRecord, runaroundOutsets) == kRunaroundBlock + offsetof(OutlineSettings, outset));
static_assert(offsetof(ItemRecord, runaroundWord2) == kRunaroundBlock + offsetof(OutlineSettings, smoothness));
static_assert(offsetof(ItemRecord, runaroundPath) == kRunaroundBlock + offsetof(OutlineSettings, path));
static_assert(offsetof(ItemRecord, runaroundFlags) == kRunaroundBlock + offsetof(OutlineSettings, flags));
static_assert(offsetof(ItemRecord, runaroundModuleIndex) == kRunaroundBlock + offsetof(OutlineSettings, moduleTypeIndex));
static_assert(offsetof(ItemRecord, runaroundLong) == kRunaroundBlock + offsetof(OutlineSettings, threshold));
static_assert(offsetof(ItemRecord, runaroundReference) == kRunaroundBlock + offsetof(OutlineSettings, purgeReference));
static_assert(offsetof(ItemRecord, geometry) == kRunaroundBlock + sizeof(OutlineSettings));

// The four edge values compared as one rectangle (Top, Left, Bottom, Right).
bool OutlineEdgesDiffer(const OutlineSettings& a, const OutlineSettings& b);

// The item's runaround settings and a picture box's clipping settings (an
// item of another kind has none: type None, no path). What comes from a
// document is made sound: a type beyond the last is Item, outsets and edges
// are held to +-288 points, noise to 0..288, smoothness to 0..100, the
// threshold to 0..1.0, and a source index the picture cannot have is 0.
OutlineSettings GetRunaroundSettings(const ItemRecord* item);
void SetRunaroundSettings(ItemRecord* item, const OutlineSettings& settings);
OutlineSettings GetClippingSettings(const ItemRecord* item);
void SetClippingSettings(ItemRecord* item, const OutlineSettings& settings);
// The same clamping on its own.
void ClampOutlineSettings(OutlineSettings* settings);
