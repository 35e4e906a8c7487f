// Box records of the older module interface and their conversion to and
// from item copy records (plugins/item_copy_records.h). A box record names
// its item by a type code (kind and shape in one); a shaped record gives
// kind and shape in a header of its own. Handles the host puts into a
// record are new and the module's to free; handles a module hands in are
// checked before they are read.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/memory.h"
#include "vennar_published_records.h"

// The type code of an item of the kind and shape; -1 for none.
std::int16_t BoxTypeCode(std::uint8_t kind, std::uint8_t shape);

// The record from the copy; with keepType set the type code is the
// caller's. The live item the copy was made of, when given, supplies what
// the copy cannot: the runaround area of a picture whose runaround follows a
// clipping of type 2 and up. 0 or the memory error.
std::int16_t BoxRecordFromCopy(const std::uint8_t* copy, PublishedBoxRecord* box, bool keepType,
                               ItemRecord* live = nullptr);
// The item fields of a zero-filled copy record (456 bytes) from the record;
// -50 for a type code that names no item or a handle in the record that is
// no record of its kind (the copy then holds no handle of the record's).
std::int16_t CopyFromBoxRecord(const PublishedBoxRecord* box, std::uint8_t* copy, bool flag);
std::int16_t ShapedBoxRecordFromCopy(const std::uint8_t* copy, ShapedBoxRecord* shaped);
std::int16_t CopyFromShapedBoxRecord(const ShapedBoxRecord* shaped, std::uint8_t* copy);
// Frees what a converted copy holds of its own (its path and runaround
// path); for copies made by the two readers above only.
void ReleaseCopyHandles(std::uint8_t* copy);
// Frees the handles the host put into a box record (or a shaped one) and
// clears their fields.
void ReleaseBoxRecordHandles(PublishedBoxRecord* box);
void ReleaseShapedRecordHandles(ShapedBoxRecord* shaped);

// A spread's page array in 60-byte entries and back (each entry's last
// 32-bit value 0); a published array whose count passes its size is
// refused (-50), the destination unchanged.
std::int16_t PublishPageArray(Handle pages, Handle destination);
std::int16_t PageArrayFromPublished(Handle published, Handle destination);

// A frame's line style reference {flag byte, kind byte, 16-bit entry} as
// the published 8-bit code and back.
std::uint8_t PublishLineStyle(const std::uint8_t reference[4], bool flag);
void LineStyleFromPublished(std::uint8_t code, std::uint8_t reference[4], bool flag);
