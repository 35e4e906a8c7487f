// The runaround and clipping outline settings of items: how the outline that
// text wraps around (every item) and the outline a picture is clipped to
// (picture boxes) is obtained, and the path it gave. One record describes
// both: the item record holds its runaround settings as one, at bytes 64 to
// 111, and a picture box its clipping settings as another, at bytes 364 to
// 411.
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

// OutlineSettings itself is declared with the item records (model/item.h).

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

// A picture box's clipping block is one too.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr std::size_t kClippingBlock = offsetof(PictureBoxRecord, clipModuleTypeId);
static_assert(kClippingBlock == 364);
static_assert(offsetof(PictureBoxRecord, clippingType) == kClippingBlock + offsetof(OutlineSettings, type));
static_assert(offsetof(PictureBoxRecord, clipInnerEdges) == kClippingBlock + offsetof(OutlineSettings, innerEdges));
static_assert(offsetof(PictureBoxRecord, clipInvert) == kClippingBlock + offsetof(OutlineSettings, invert));
static_assert(offsetof(PictureBoxRecord, clipSourceIndex) == kClippingBlock + offsetof(OutlineSettings, sourceIndex));
static_assert(offsetof(PictureBoxRecord, clipNoise) == kClippingBlock + offsetof(OutlineSettings, noise));
static_assert(offsetof(PictureBoxRecord, clipOutsets) == kClippingBlock + offsetof(OutlineSettings, outset));
static_assert(offsetof(PictureBoxRecord, clipSmoothness) == kClippingBlock + offsetof(OutlineSettings, smoothness));
static_assert(offsetof(PictureBoxRecord, clippingPath) == kClippingBlock + offsetof(OutlineSettings, path));
static_assert(offsetof(PictureBoxRecord, clipOptions) == kClippingBlock + offsetof(OutlineSettings, flags));
static_assert(offsetof(PictureBoxRecord, clipModuleTypeIndex) == kClippingBlock + offsetof(OutlineSettings, moduleTypeIndex));
static_assert(offsetof(PictureBoxRecord, clipThreshold) == kClippingBlock + offsetof(OutlineSettings, threshold));
static_assert(offsetof(PictureBoxRecord, clippingReference) == kClippingBlock + offsetof(OutlineSettings, purgeReference));
#pragma GCC diagnostic pop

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

// A picture box read from a document written before its clipping became
// one record kept the clipping's source row and module type in its tagged
// data: they are taken into the record and the entry goes.
void AdoptStoredClipExtras(PictureBoxRecord* box);
