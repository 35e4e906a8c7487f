// The tool preferences of older preferences files (below version 0x400)
// and documents (versions 48 to 63): one 442-byte record of settings per
// group of tools and the Zoom values, turned into per-tool defaults.
//
// Called by the preferences upgrade (no record: the preferences file's
// `TLDF` 1) and the document reader (the record it read).
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/memory.h"

constexpr std::int32_t kOldToolDefaultsSize = 442;
constexpr std::int16_t kOldToolDefaultsId = 1;

// Block offsets of the old record.
constexpr std::int32_t kOldOrthogonalLineBlock = 0;
constexpr std::int32_t kOldLineBlock = 34;
constexpr std::int32_t kOldTextBoxBlock = 68;
constexpr std::int32_t kOldRectanglePictureBlock = 142;
constexpr std::int32_t kOldRoundedPictureBlock = 214;
constexpr std::int32_t kOldOvalPictureBlock = 286;
constexpr std::int32_t kOldPolygonPictureBlock = 358;
constexpr std::int32_t kOldZoomValues = 430;

// With no handle the preferences file's record is converted into the
// factory set copied there, and removed; with one (the caller keeps it)
// the current document's copy of the application defaults takes it in.
// Files of version 0x400 or later are left alone, and so is a record that
// is not 442 bytes long (0 when converted, else an error).
std::int16_t ConvertOldToolDefaults(std::uint16_t version, Handle oldRecord);

// Each reads the tool's current default, applies the block and stores it.
void ConvertOldLineDefaults(const std::uint8_t* block, std::int16_t tool, std::uint16_t version);
void ConvertOldTextBoxDefaults(const std::uint8_t* block, std::int16_t tool, std::uint16_t version);
void ConvertOldPictureBoxDefaults(const std::uint8_t* block, std::int16_t tool, std::uint16_t version);
// The 10-byte frame and 22-byte runaround sub-blocks, into an item record.
void ConvertOldFrame(const std::uint8_t* block, std::uint16_t version, ItemRecord* item);
void ConvertOldRunaround(const std::uint8_t* block, std::uint16_t version, ItemRecord* item);
