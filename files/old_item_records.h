// Item records of format versions 48 to 63 in the current stored layout.
// An old item is kept as one work record: its stored common part at work
// offsets 0-39 and its kind part from work offset 132 (an old box record is
// spread over 132-239 by ConvertOldBoxRecord). ConvertOldItemRecord then
// builds the item record as version 64 stores it (head 0-147, kind tail
// from 296), and ConvertOldTaggedData widens the entries of an old
// tagged-data list. For the item reader of older documents.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr std::int32_t kOldItemWorkSize = 248;
constexpr std::int32_t kOldItemCommonSize = 34;         // versions 48-62
constexpr std::int32_t kOldItemCommonSize63 = 40;       // version 63
constexpr std::int32_t kConvertedItemRecordSize = 452;  // the largest kind

// The item class, sub-code and conversion code of a stored item code of
// versions 48-62; false for a code past the table.
struct OldItemCode {
    std::uint8_t itemClass;
    std::uint8_t subCode;
    std::uint8_t conversionCode;
};
bool DecodeOldItemCode(std::uint8_t storedCode, OldItemCode* out);
// The length of an item class's kind part (boxes of classes 4 and 5 store
// an old box record instead); -1 past the classes.
std::int32_t OldItemKindPartLength(std::uint8_t itemClass);

// The item kind and shape of a conversion code (the shape of rounded boxes
// from bits 9-10 of the work record's flags at 32). Codes without an
// assignment give kind 0 and shape 0.
void OldItemKindAndShape(const std::uint8_t* work, std::uint8_t* kind, std::uint8_t* shape);

// An old box record of 104, 108 or 112 bytes (the missing last fields read
// as 0) into the kind part and the corner radius and flags of the work
// record.
void ConvertOldBoxRecord(const std::uint8_t oldBox[112], std::uint8_t work[kOldItemWorkSize]);

// The work record into the stored item record. Fields of a text box, a
// module item or a spread that the old kind part does not carry keep what
// `item` holds (the caller fills it with a new item of that kind first);
// every other field is written. `tags` is the item's tagged-data list in
// the current form, or none: its first "VZBK" attachment keeps only the low
// byte of its second colour, and a "Vnan" attachment gives its number to
// item offset 8 and becomes a "Vnam" attachment of its 32 name bytes. 0 or
// the memory error.
std::int16_t ConvertOldItemRecord(const std::uint8_t work[kOldItemWorkSize], Handle tags,
                                  std::uint8_t item[kConvertedItemRecordSize]);

// An old tagged-data list ({16-bit length, tag, data padded to even} per
// entry) into the current form ({32-bit length, tag, kind 3, data padded
// to even}) in the same handle. 0, the memory error, or -1 for a list whose
// entries do not fit it (nothing changed).
std::int16_t ConvertOldTaggedData(Handle list);

// The program keeps the tails of text boxes and picture boxes in a layout of
// its own (the picture settings block, the clipping and content fields after
// it): the record ConvertOldItemRecord built is placed into that layout.
// The common part is the same in both but for the trap codes (kept at 100,
// where the stored layout has a runaround word, the stored 140 holding
// them) and the geometry words at 132, which are the program's own; the
// tails of groups and module items are the same in both. Where the stored layout holds the picture record, clipping path and
// content tagged-data references, the placed record holds them at the
// program's fields (296, 400, 408), where the item reader looks for them.
// Fields the program keeps nowhere (a picture box's byte at 299 and its
// contrast bytes at 352-353, a text box's bytes at 356-363) are dropped.
void PlaceConvertedItemRecord(const std::uint8_t converted[kConvertedItemRecordSize],
                              std::uint8_t record[kConvertedItemRecordSize]);
