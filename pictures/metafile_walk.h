// The one walk that every metafile entering the program goes through: old
// font names replaced, palette-relative and malformed bitmaps refused; and
// the reading of metafile files (with or without the placeable header) into
// converted picture data.
//
// Called by the import road, the clipboard paste and the EPS preview reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "pictures/picture_file.h"

// Walk results.
constexpr int kMetafileWalkComplete = 0;
constexpr int kMetafileWalkTruncated = 1;
constexpr int kMetafileWalkStopped = 2;

// A record: its bytes (size field, function, parameters) and their count.
using MetafileRecordProcedure = std::function<bool(std::uint8_t* record, std::size_t bytes)>;
// Walks the records behind the 18-byte header at `metafile` (`size` bytes
// in all). A record of fewer than 3 words, or one that passes the header's
// size or the bytes there are, ends the walk as truncated.
int WalkMetafileRecords(std::uint8_t* metafile, std::size_t size, const MetafileRecordProcedure& procedure);
// The record procedure of every imported metafile.
bool MapMetafileFontName(std::uint8_t* record, std::size_t bytes);
// Whether the last walk met run-length bitmaps that need the careful decoder.
bool MetafileNeedsCarefulDecoder();

// The window extent the records set (the largest seen, made positive), or
// false when none.
bool FindMetafileExtent(const std::uint8_t* metafile, std::size_t size, std::int32_t* width, std::int32_t* height);

std::int16_t ImportMetafileFile(PictureStream& file, PictureFileInfo* info, std::uint16_t mode);
// Reads the metafile at `offset` (`length` bytes) into the info's data;
// `bounds` (left, top, right, bottom) and `unitsPerInch` stand in for a
// missing placeable header (null and 0: the extent and the screen's).
bool ReadMetafileFromFile(PictureStream& file, PictureFileInfo* info, std::int64_t offset, std::int64_t length,
                          const std::int16_t* bounds, std::int32_t unitsPerInch, std::uint16_t mode);
// Keeps the preview of a metafile picture at 600 pixels per inch at most.
bool LimitMetafileFrame(Handle data);
